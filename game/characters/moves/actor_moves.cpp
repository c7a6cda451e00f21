#include "game/characters/moves/actor_moves.h"

#include "animation/assets/object_anim_component.h"
#include "animation/character/anim_event_effects.h"
#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/char_move_support.h"
#include "animation/services/game_weapons_hands.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/character/character.h"
#include "game/characters/moves/move_controller.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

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
// The shape of the body's physics handle, placed by the Actor's transform.
bool ActorMoveBody::CollisionBox(MoveBodyBox* out) {
  const PhysicsHandle* h = actor->physicsHandle;
  if (!h || !h->body || !h->shape) return false;
  const Aabb& b = h->shape->box;
  if (!(b.minX <= b.maxX && b.minY <= b.maxY && b.minZ <= b.maxZ)) return false;
  out->boundsMin = Vec3{b.minX, b.minY, b.minZ};
  out->boundsMax = Vec3{b.maxX, b.maxY, b.maxZ};
  out->position = actor->GetPosition();
  out->orientation = actor->GetOrientation();
  out->bodyId = h->body->id;
  out->group = actor->collisionGroup;
  return true;
}
bool ActorMoveBody::HasAnimController() { return actor->animController != nullptr; }
void ActorMoveBody::SetAnimVariation(float value) {
  if (actor->animController) actor->animController->variety = value;
}
// The animation controller's current animation-set cell provides the
// weapon's animation tables: its first clip word names the normal table,
// its second the alternative one.
// The move's own animation's event bits (its footsteps): the body's
// effects of each, through the stance's footstep table.
void ActorMoveBody::TriggerAnimEvents(uint32_t bits) { CharAnim_FireEvents(actor, bits); }

// The controller's state node of the move's clip: the clip blends in and
// out with it over the controller's own layers.
uint32_t ActorMoveBody::PrepareHandover(float blendIn, bool blendFlag, float blendOut, bool holdsEnd) {
  return CharAnimCtrl_PrepareHandover(actor->animController, blendIn, blendFlag, blendOut, holdsEnd);
}
void ActorMoveBody::TakeOverNode(uint32_t nodeId, uint32_t, bool layerPresent) {
  CharAnimCtrl_TakeOverNode(actor->animController, nodeId, layerPresent);
}

// The weapon-hold pose of the held weapon's pose grid: the cell (or the
// directional entry of it) the state keys name, in the order state,
// posture, speed, region, entry. A cell's pose is its item pose clip, the
// clip the controller freezes at a phase of the pose range: it is that
// clip the move's weapon-hold layer plays (with the layer the controller
// leaves its own item pose out, TakeOverNode).
uint32_t ActorMoveBody::WeaponPose(const uint32_t keys[5]) {
  if (!actor->animController || !Actor_GetWeaponItem(actor)) return 0;
  const uint32_t grid = GameWeaponsHands_Get()->Item_GridId(actor);
  const AnimSetEntry* pose = actor->animController->GetGridCellEntry(grid, keys[0], keys[1], keys[2], keys[3], keys[4]);
  return pose ? pose->GetItemPoseAnim() : 0;
}
// The pose the controller proposes itself: its current cell's.
uint32_t ActorMoveBody::ProposedWeaponPose() {
  const AnimSetEntry* cell = Actor_QueryAnimController(actor);
  return cell ? cell->GetItemPoseAnim() : 0;
}

bool ActorMoveBody::WeaponAnimKeys(uint32_t* normal, uint32_t* alternate) {
  const AnimSetEntry* cell = Actor_QueryAnimController(actor);
  if (!cell) return false;
  *normal = cell->GetClipWord1();
  *alternate = cell->GetClipWord2();
  return true;
}
