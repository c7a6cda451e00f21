// MoveBody: what the moves of a body ask of it and tell it. The Actor
// answers through its own view of itself; tests and bodies without an
// Actor give their own. Every answer of this base is that of a living
// AI body with nothing attached: no physics wrapper, no animation
// controller, no weapon, no component.
//
//   class MyBody : public MoveBody { float Health() override { return hp; } ... };
//   MoveController* c = MoveController_Create(object, actor, &myBody);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class CharPhysics;
class ObjectAnimComponent;

// The body's collision box as the moves sweep it: the shape's bounds in the
// body's frame, the body's placement, its physics body id (-1 none) and its
// collision group.
struct MoveBodyBox {
  Vec3 boundsMin{0, 0, 0};
  Vec3 boundsMax{0, 0, 0};
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
  int32_t bodyId = -1;
  uint16_t group = 0;
};

class MoveBody {
 public:
  virtual ~MoveBody() = default;
  // 0 or less: dead.
  virtual float Health() { return 1.0f; }
  virtual bool IsAIBody() { return true; }
  virtual bool IsPlayerControlled() { return false; }
  // The body's entity waits for its destruction.
  virtual bool IsPendingDestruction() { return false; }
  // The body's flag word (bit 0x1000: the animations ask for the
  // alternative animation table).
  virtual uint32_t FlagWord() { return 0; }
  // The state of facing slot 0..2, and slot 0's reference direction (w 0)
  // and its four limits, all set to the cone.
  virtual void SetAttachSlotState(uint32_t /*slot*/, int32_t /*state*/) {}
  virtual void SetFacingSlot(uint32_t /*slot*/, const Vec3& /*direction*/, float /*cone*/) {}
  // The character physics wrapper the moves drive: the owning Character's,
  // else the body's own; null without one.
  virtual CharPhysics* PhysicsWrapper() { return nullptr; }
  // The object-animation component of the body when it has one enabled.
  virtual ObjectAnimComponent* AnimComponent() { return nullptr; }
  // The collision box; false when the body has no collision shape.
  virtual bool CollisionBox(MoveBodyBox* /*out*/) { return false; }

  // ---- the animation controller
  virtual bool HasAnimController() { return false; }
  // A new random variation value of the controller.
  virtual void SetAnimVariation(float /*value*/) {}
  // The weapon animation provider's animation-table keys (the normal one,
  // and the alternative one); false without a provider.
  virtual bool WeaponAnimKeys(uint32_t* /*normal*/, uint32_t* /*alternate*/) { return false; }
  // The weapon-hold pose animation of the current weapon kind for the five
  // state keys, and the pose the controller proposes itself; 0 without a
  // controller, a weapon or a pose.
  virtual uint32_t WeaponPose(const uint32_t /*keys*/[5]) { return 0; }
  virtual uint32_t ProposedWeaponPose() { return 0; }
  // Prepares the controller to take over a move's animation (blend-in,
  // blend flag; its hand-over blend-out and flags; whether its state node
  // keeps the clip's last frame) and answers the id of its current state
  // node, 0 when none.
  virtual uint32_t PrepareHandover(float /*blendIn*/, bool /*blendFlag*/, float /*blendOut*/, bool /*holdsEnd*/) {
    return 0;
  }
  // Hands a blend node over to the controller with the weapon pose.
  virtual void TakeOverNode(uint32_t /*nodeId*/, uint32_t /*pose*/, bool /*layerPresent*/) {}
  // Plays the body's animation-event effects of the bits.
  virtual void TriggerAnimEvents(uint32_t /*bits*/) {}
};

// The answers of the base, for a controller made without a body.
MoveBody* MoveBody_Null();
