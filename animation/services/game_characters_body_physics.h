// A body's physics and entity side as its animation controller hands it over:
// the ragdoll start and its marks, the body's flags, collision mask and
// attachment transform, the ragdoll clean-up, the release of the controller,
// messages to itself and the debris spawn height. The characters answer it;
// the null default has no body (nothing is set, nothing released).
//
//   GameCharactersBodyPhysics_Get()->Actor_StartRagdoll(body, position, orientation);
#pragma once
#include <cstdint>
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;

class GameCharactersBodyPhysics {
 public:
  virtual ~GameCharactersBodyPhysics() = default;
  // The actor switches its body to ragdoll.
  virtual void Actor_StartRagdoll(Actor* /*actor*/, const Vec3& /*position*/, const Matrix3& /*orientation*/) {}
  // The ragdoll hand-over: the owner's velocity (world axes, per second),
  // its ragdolled mark (flag 0x200), its dead flag, the ragdoll-body flag
  // (0x400) of its physics, its physics body's flags (set, or replaced) and
  // its collision mask.
  virtual bool Actor_Velocity(Actor* /*actor*/, Vec3* /*out*/) { return false; }
  virtual void Actor_SetRagdolled(Actor* /*actor*/) {}
  virtual bool Actor_IsFlaggedDead(Actor* /*actor*/) { return false; }
  virtual void Actor_SetRagdollBodyFlag(Actor* /*actor*/, bool /*on*/) {}
  virtual void Actor_SetBodyFlags(Actor* /*actor*/, uint32_t /*flags*/, bool /*replace*/) {}
  virtual uint32_t Actor_CollisionMask(Actor* /*actor*/) { return 0; }
  // The world transform of the owner's physics attachment.
  virtual void Actor_SetPhysicsAttachTransform(Actor* /*actor*/, const Vec3& /*position*/,
                                               const Matrix3& /*orientation*/) {}
  // The game flow's ragdoll clean-up: the actor's ragdoll may be released
  // (crowded: more than 9 ragdolls remain; forced: whatever its last update).
  virtual bool Actor_MayReleaseRagdoll(Actor* /*actor*/, bool /*crowded*/, bool /*forced*/) { return false; }
  // The animation controller lets go of the actor: its move controller is
  // told, and its entity side is reset with the game time.
  virtual void Actor_AnimCtrlReleased(Actor* /*actor*/) {}
  virtual void Actor_ResetEntitySide(Actor* /*actor*/, float /*gameTime*/) {}
  // Hands an entity message to the actor itself (type, payload by length).
  virtual void Actor_SendToSelf(Actor* /*actor*/, uint32_t /*type*/, const void* /*payload*/, uint32_t /*size*/) {}
  // The height answer for a debris spawn position (the owner's first query).
  virtual float Actor_SpawnAnswer(Actor* /*actor*/, const Vec3& /*position*/) { return 0.0f; }
};

GameCharactersBodyPhysics* GameCharactersBodyPhysics_Get();
void GameCharactersBodyPhysics_Install(GameCharactersBodyPhysics* service);
