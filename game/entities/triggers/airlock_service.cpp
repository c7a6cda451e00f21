// The game entities' answers for the airlocks: the player's movement and
// cover walk the airlock runtime objects by index.
#include "entity/core/entity_core.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/triggers/airlock.h"

uint32_t GameEntitiesService::Airlock_Count() { return AirlockRuntime_Count(); }

// Returns false and leaves out untouched when the index is past the end, so a caller can walk from
// 0 until the first false.
bool GameEntitiesService::Airlock_Get(uint32_t index, AirlockView* out) {
  AirlockRuntime* o = AirlockRuntime_At(index);
  if (!o || !out) return false;
  out->keepOut = o->locked != 0;
  out->open = o->fired != 0;
  out->disabled = !EntityCore_IsRunning(o);
  // A volume without shapes counts as none, the same rule Airlock_IntersectsBox keeps before it
  // tests the box.
  out->hasVolume = o->volume && o->volume->shapeCount > 0;
  out->inward = o->blockDirection;
  return true;
}

// A missing object answers 1e30, farther than any real distance, so a search for the nearest
// airlock passes over it.
float GameEntitiesService::Airlock_SignedDistance(uint32_t index, const Vec3& point) {
  AirlockRuntime* o = AirlockRuntime_At(index);
  return o ? Volume_SignedDistance(o->volume, point) : 1e30f;
}

float GameEntitiesService::Airlock_RayCast(uint32_t index, const Vec3& origin, const Vec3& direction, Vec3* normal) {
  AirlockRuntime* o = AirlockRuntime_At(index);
  return o ? AirlockRuntime_RayCast(o, origin, direction, normal) : 1e30f;
}

bool GameEntitiesService::Airlock_Contains(uint32_t index, const Vec3& point) {
  AirlockRuntime* o = AirlockRuntime_At(index);
  return o && o->ContainsPoint(point);
}

bool GameEntitiesService::Airlock_IntersectsBox(uint32_t index, const Vec3& lo, const Vec3& hi) {
  AirlockRuntime* o = AirlockRuntime_At(index);
  if (!o || !o->volume || o->volume->shapeCount == 0) return false;
  // Aabb takes its bounds axis by axis, not corner by corner: lo (0,1,2) and hi (3,4,5) become
  // {0,3,1,4,2,5}.
  return Volume_IntersectsBox(o->volume, Aabb{lo.x, hi.x, lo.y, hi.y, lo.z, hi.z});
}
