// The moves of an Actor: the view of the body its moves use (ActorMoveBody)
// and the building and release of the body's move set with its controller.
// The set itself is actor_move_set.h.
//
//   Actor_BuildMoveSet(actor);     // actor->moveController and moveManager
//   ...
//   Actor_DestroyMoveSet(actor);   // deletes the controller and its moves
#pragma once
#include "game/characters/moves/move_body.h"

struct Actor;
class MoveController;

class ActorMoveBody : public MoveBody {
 public:
  explicit ActorMoveBody(Actor* actor) : actor(actor) {}
  float Health() override;
  bool IsAIBody() override;
  bool IsPlayerControlled() override;
  bool IsPendingDestruction() override;
  uint32_t FlagWord() override;
  void SetAttachSlotState(uint32_t slot, int32_t state) override;
  void SetFacingSlot(uint32_t slot, const Vec3& direction, float cone) override;
  CharPhysics* PhysicsWrapper() override;
  ObjectAnimComponent* AnimComponent() override;
  bool CollisionBox(MoveBodyBox* out) override;
  bool HasAnimController() override;
  void SetAnimVariation(float value) override;
  bool WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) override;
  uint32_t WeaponPose(const uint32_t keys[5]) override;
  uint32_t ProposedWeaponPose() override;
  uint32_t PrepareHandover(float blendIn, bool blendFlag, float blendOut, bool holdsEnd) override;
  void TakeOverNode(uint32_t nodeId, uint32_t pose, bool layerPresent) override;
  void TriggerAnimEvents(uint32_t bits) override;

  Actor* actor;
};

// Makes the controller (which owns its body view) and the moves; false when
// the body has a controller already.
bool Actor_BuildMoveSet(Actor* actor);
// Actor_DestroyMoveSet (actor/actor.h) deletes the controller and its moves.
