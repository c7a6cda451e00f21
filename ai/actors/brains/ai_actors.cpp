#include "ai/actors/brains/ai_actors.h"

#include "ai/actors/brains/ai_module.h"

namespace {
AIActorsService g_aiActorsService;
}  // namespace

void AIActorsService::AIStimulus_Post(uint32_t sourceId, const Vec3& position, uint32_t kind, float value) {
  ::AIStimulus_Post(sourceId, position, kind, value);
}

void AIActorsService::AIModule_Reset() { ::AIModule_Reset(); }

uint32_t AIActorsService::AIActorBrain_GetTargetId(BTInstance* /*brain*/) { return 999; }

AIActorsService* AIActors_Service() { return &g_aiActorsService; }

void AIActors_Install() {
  // The engine's AI start-up step makes the game's module instead of the
  // base one; its place, frame stages and shutdown stay the base's.
  AISystem_SetFactory(&AIModule_Make);
  AiService_Install(&g_aiActorsService);
}
