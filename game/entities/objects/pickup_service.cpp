// The game entities' service answers of the pickups: what the characters
// read of a pickup body when they touch, take, claim or carry it, and the
// host's entity taking the touch and the return of a flag to its base.
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "entity/core/entity_core.h"
#include "entity/objects/pickups/pickup_entity.h"
#include "entity/objects/pickups/pickup_object.h"
#include "foundation/math/aabb.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/objects/pickup.h"

namespace {
uint32_t PickupDefinitionWord(const CorvanePickupObjectBody* b) {
  return b->kind == kPickupKindItem ? b->itemKey : b->kind == kPickupKindAmmunition ? b->ammoKey : b->weaponKey;
}
}  // namespace

bool GameEntitiesService::Pickup_Find(uint32_t pickupId, uint32_t* kind, bool* taken) {
  CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(pickupId);
  if (!b) return false;
  *kind = uint32_t(b->kind);
  *taken = (b->state & kPickupStateTaken) != 0;
  return true;
}

bool GameEntitiesService::Pickup_Describe(uint32_t pickupId, PickupView* out) {
  CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(pickupId);
  if (!b) return false;
  out->kind = uint32_t(b->kind);
  out->taken = (b->state & kPickupStateTaken) != 0;
  out->atBase = (b->bodyPickupFlags & kPickupBodyUnowned) != 0;
  out->teamIndex = CorvanePickupObjectBody_Team(b);
  out->value = uint32_t(b->valueA);
  out->itemKey = b->itemKey;
  out->definition = b->weaponKey;
  out->ammoKey = b->ammoKey;
  out->count = b->quantity;
  out->forced = (b->bodyPickupFlags & kPickupBodyBoolB) != 0;
  out->ownerId = b->ownerId;
  CorvanePickupObject* e = CorvanePickupObjectRegistry_Find(pickupId);
  out->extra = e ? e->killerPlayerId : kEntityGuidNone;
  return true;
}

void GameEntitiesService::Pickup_Touch(uint32_t pickupId, uint32_t /*characterId*/) {
  // The host's entity is taken; its state record hides the body everywhere.
  CorvanePickupObject* e = CorvanePickupObjectRegistry_Find(pickupId);
  if (e && !(e->pickupFlags & kPickupCollected)) PickupPart_Collect(e, e);
}

void GameEntitiesService::Pickup_PlaceAtBase(uint32_t pickupId, const Vec3& position) {
  CorvanePickupObject* e = CorvanePickupObjectRegistry_Find(pickupId);
  if (!e) return;
  e->SetTransform(position, Matrix3_Identity(), true);
  e->gamePickupFlags |= kPickupUnowned;
  e->ownerId = kEntityGuidNone;
}

bool GameEntitiesService::Pickup_View(uint32_t pickupId, PickupSearchView* out) {
  CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(pickupId);
  if (!b) return false;
  out->guid = b->guid;
  out->kind = uint32_t(b->kind);
  out->definition = PickupDefinitionWord(b);
  out->count = b->quantity;
  out->ownerPlayerId = b->ownerId;
  out->lastUseTime = b->claimTime;
  out->flags = b->bodyPickupFlags;
  out->takeSound = b->pickupSoundKey;
  out->remoteTakeSound = b->altPickupSoundKey;
  out->position = b->GetPosition();
  const Matrix3& m = b->GetOrientation();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->orientation[r * 3 + c] = m.m[r][c];
  // The model's own box, in the model's space: the search places it by the
  // pickup's orientation and position. (The game object's bounds are the
  // world's: placed again by the position they would lie twice as far out.)
  Aabb box = Aabb_Empty();
  if (ModelInstance* model = AttachNode_AsModelInstance(b->GetModelInstance())) {
    ModelBounds_UpdateBox(&model->bounds, model);
    box = model->bounds.box;
  }
  if (box.minX <= box.maxX) {
    out->boundsMin = Vec3{box.minX, box.minY, box.minZ};
    out->boundsMax = Vec3{box.maxX, box.maxY, box.maxZ};
  }
  out->accepted = !EntityCore_IsPending(b) && !(b->state & kPickupStateTaken);
  return true;
}

void GameEntitiesService::Pickup_Claim(uint32_t pickupId, uint32_t claimerId, bool onlyClaim, float time) {
  CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(pickupId);
  if (!b) return;
  b->bodyPickupFlags |= kPickupBodyClaimed;
  if (b->kind == kPickupKindFlag) b->claimerId = claimerId;
  if (!onlyClaim) b->claimTime = time;
}

void GameEntitiesService::Pickup_SetCarried(uint32_t pickupId, bool carried) {
  if (CorvanePickupObjectBody* b = CorvanePickupObjectBodyRegistry_Find(pickupId))
    CorvanePickupObjectBody_OnPickedUp(b, carried ? 1u : 0u);
}

uint32_t GameEntitiesService::InteractionTree_Query(const Vec3& lo, const Vec3& hi, uint32_t* ids, uint32_t max) {
  // The game's bodies are walked directly: a body meets the box with its
  // bounds, or with its position while it has none.
  CorvanePickupObjectBody* bodies[256];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, 256);
  uint32_t found = 0;
  for (uint32_t i = 0; i < n && found < max; ++i) {
    Aabb box = Aabb_Empty();
    bodies[i]->GetBounds(&box);
    if (!(box.minX <= box.maxX)) {
      const Vec3 p = bodies[i]->GetPosition();
      box = Aabb{p.x, p.x, p.y, p.y, p.z, p.z};
    }
    if (box.maxX < lo.x || box.minX > hi.x || box.maxY < lo.y || box.minY > hi.y || box.maxZ < lo.z || box.minZ > hi.z)
      continue;
    ids[found++] = bodies[i]->guid;
  }
  return found;
}
