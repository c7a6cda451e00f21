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

// The cutscene's X-ray state: a probe of the default definition.
PlaneProbe* GameEntitiesService::PlaneProbe_CreateForModel(ModelInstance* model) {
  return ::PlaneProbe_Create(nullptr, model);
}
void GameEntitiesService::PlaneProbe_SetFirstPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->firstPoint = point;
}
void GameEntitiesService::PlaneProbe_SetSecondPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->secondPoint = point;
}
void GameEntitiesService::PlaneProbe_SetSecondValue(PlaneProbe* probe, float value) {
  if (probe) probe->secondValue = value;
}
void GameEntitiesService::PlaneProbe_SetActive(PlaneProbe* probe, bool active) {
  if (probe) probe->active = active ? 1 : 0;
}
void GameEntitiesService::PlaneProbe_SetOrigin(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->origin = point;
}
void GameEntitiesService::PlaneProbe_SetDirectionPoint(PlaneProbe* probe, const Vec3& point) {
  if (probe) probe->directionPoint = point;
}
void GameEntitiesService::PlaneProbe_SetRotation(PlaneProbe* probe, const Matrix3& rotation) {
  if (probe) probe->rotation = rotation;
}
void GameEntitiesService::PlaneProbe_SetFirstValue(PlaneProbe* probe, float value) {
  if (probe) probe->firstValue = value;
}
void GameEntitiesService::PlaneProbe_SetModel(PlaneProbe* probe, ModelInstance* model) {
  if (probe) probe->model = model;
}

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
