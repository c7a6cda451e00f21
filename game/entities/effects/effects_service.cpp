// The effects' answers of the game entities' service.
#include "game/entities/effects/plane_probe.h"
#include "game/entities/game_entities_service.h"

bool GameEntitiesService::PlaneProbe_Check(PlaneProbe* probe) { return probe && ::PlaneProbe_Check(probe); }

void GameEntitiesService::PlaneEffect_Stop(PlaneProbe* probe) { ::PlaneEffect_Stop(probe); }

void GameEntitiesService::PlaneProbe_QueueDraw(PlaneProbe* probe, ModelInstance* model) {
  if (probe && model) ::PlaneProbe_QueueDraw(probe, model);
}

void GameEntitiesService::PlaneProbe_Destroy(PlaneProbe* probe) { ::PlaneProbe_Destroy(probe); }
