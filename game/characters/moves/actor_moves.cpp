#include "game/characters/moves/actor_moves.h"

#include "animation/assets/object_anim_component.h"
#include "animation/character/char_anim_ctrl.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/moves/move_controller.h"

float ActorMoveBody::Health() { return actor->health; }
bool ActorMoveBody::IsAIBody() { return Actor_IsAIBody(actor); }
bool ActorMoveBody::IsPlayerControlled() { return Actor_IsPlayerControlled(actor); }
bool ActorMoveBody::IsPendingDestruction() { return EntityCore_IsPending(actor); }
uint32_t ActorMoveBody::FlagWord() { return actor->flags; }

void ActorMoveBody::SetAttachSlotState(uint32_t slot, int32_t state) {
  if (slot < 3) actor->facing[slot].state = uint32_t(state);
}

void ActorMoveBody::SetFacingSlot(uint32_t slot, const Vec3& d, float cone) {
  if (slot >= 3) return;
  FacingSlot& f = actor->facing[slot];
  f.direction[0] = d.x;
  f.direction[1] = d.y;
  f.direction[2] = d.z;
  f.direction[3] = 0.0f;
  for (float& limit : f.limits) limit = cone;
}

// The wrapper of the Character under the body's GUID, else the body's own.
CharPhysics* ActorMoveBody::PhysicsWrapper() {
  const Character* character = CharacterRegistry_Find(actor->guid);
  return character && character->physics ? character->physics : actor->charPhysics;
}
// A body's component is made by GameEntityBody_CreateAnimComponent: an
// object-animation component.
ObjectAnimComponent* ActorMoveBody::AnimComponent() { return static_cast<ObjectAnimComponent*>(actor->animComponent); }
bool ActorMoveBody::HasAnimController() { return actor->animController != nullptr; }
void ActorMoveBody::SetAnimVariation(float value) {
  if (actor->animController) actor->animController->variety = value;
}
