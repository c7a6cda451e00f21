#include "physics/physics_init.h"

#include "app/engine.h"
#include "entity/manager/entity_manager_hooks.h"
#include "foundation/tasks/stage_list.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/characters/box_shapes.h"
#include "physics/lighting/lighting.h"
#include "physics/queries/shape_cast.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {
void PhysicsInitStep() {
  Physics_Init();
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kPhysicsUpdateStage, FunctionFunctor(&Physics_Update));
  Broadphase_InstallAreaEffectQuery();
}

// The light tree is rebuilt or refitted once a frame, after the entities
// have placed their lights and before anything draws or gathers them.
void LightTreeStep() {
  StageList_InsertBefore(Engine_StageList(kStageListUpdate), kLightTreeUpdateBeforeStage, kLightTreeUpdateStage,
                         FunctionFunctor(&LightTree_Update));
}
}  // namespace

void Physics_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Physics_Init", &PhysicsInitStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "Physics_Reset", &Physics_Reset);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Physics_Shutdown", &Physics_Shutdown);
  // A level clear empties the grids before the entities go.
  EntityManagerHook_Install(kEntityManagerHookClearBroadphase, &Physics_ClearBroadphaseGrids);
  RagdollDefs_Install();
  WorldCollision_Install();
  // Extrapolated motion of placed objects stops where a swept box meets the world.
  ShapeCast_InstallTransformSweep();
  BoxShapeCache_InstallEngineSteps();
  Engine_AddStep(kEnginePhaseInitSecond, 0, "LightSystem_Init", &LightSystem_Init);
  Engine_AddStep(kEnginePhaseInitSecond, 1040, "LightTree_Update step", &LightTreeStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "LightSystem_Clear", &LightSystem_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 0, "LightSystem_Shutdown", &LightSystem_Shutdown);
}
