// The effects' answers of the game entities' service.
#include "game/entities/effects/plane_probe.h"
#include "game/entities/effects/timed_phys_object.h"
#include "game/entities/game_entities_service.h"

bool GameEntitiesService::PlaneProbe_Check(PlaneProbe* probe) { return probe && ::PlaneProbe_Check(probe); }

void GameEntitiesService::PlaneEffect_Stop(PlaneProbe* probe) { ::PlaneEffect_Stop(probe); }

void GameEntitiesService::PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) {
  if (probe && model) ::PlaneProbe_QueueDraw(probe, model);
}

void GameEntitiesService::PlaneProbe_Destroy(PlaneProbe* probe) { ::PlaneProbe_Destroy(probe); }

void GameEntitiesService::TimedPhysObject_SpawnAt(const Vec3& position, const Vec3& velocity, const Vec3& normal,
                                                  uint32_t effectKey, uint32_t tableKey, uint32_t decalSurface,
                                                  uint32_t sourceGuid, uint32_t targetGuid, uint32_t kind,
                                                  int32_t boneHash, bool alternativeSound) {
  ::TimedPhysObject_SpawnAt(position, velocity, normal, effectKey, tableKey, decalSurface, sourceGuid, targetGuid,
                            kind, boneHash, alternativeSound);
}

uint32_t GameEntitiesService::Material_PhysObjectValue(uint32_t materialId) {
  return ::Material_ContactEffectTableKey(materialId);
}

uint32_t GameEntitiesService::DefaultPhysObjectValue() { return ::ContactEffects_DefaultTableKey(); }
