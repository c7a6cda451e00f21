// The visibility module's place in the engine: occlusion's life cycle and
// frame stages with the "OCMH" chunk handler, and the level's corona list
// with the "CRNA" reader (cleared before the render world resets or stops),
// and the light-shaft pool made, emptied and freed in its places.
#include "app/engine.h"
#include "foundation/tasks/stage_list.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/visibility/light_shafts.h"
#include "render/scene/visibility/occlusion.h"

namespace {

void VisibilityBindSteps() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kOcclusionSubmitStage, FunctionFunctor(&Occlusion_SubmitJob));
  StageList_SetFunctor(update, kOcclusionWaitStage, FunctionFunctor(&Occlusion_WaitJob));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kOcclusionDebugStage, FunctionFunctor(&Occlusion_DebugStage));
  StageList_SetFunctor(Engine_StageList(kStageListSecond), kOcclusionDebugStage,
                       FunctionFunctor(&Occlusion_DebugStage));
}

}  // namespace

void RenderSceneVisibility_Install() {
  Engine_AddStep(kEnginePhaseInitFirst, 0, "OcclusionCulling_Init", &Occlusion_Init);
  Engine_AddStep(kEnginePhaseInitSecond, 1040, "Visibility steps", &VisibilityBindSteps);
  Engine_AddStep(kEnginePhaseShutdown, 0, "OcclusionCulling_Release", &Occlusion_Release);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "OcclusionCulling_FreeLevel", &Occlusion_FreeLevel);
  Occlusion_InstallChunkHandler();
  Engine_AddStep(kEnginePhaseShutdown, 10010, "LevelCoronas_Clear", &LevelCoronas_Clear);
  Engine_AddStep(kEnginePhaseUnloadLevel, 7010, "LevelCoronas_Clear", &LevelCoronas_Clear);
  LevelCoronas_Install();
  Engine_AddStep(kEnginePhaseInitFirst, 0, "VisibilityTree_Create", &LightShafts_CreatePool);
  Engine_AddStep(kEnginePhaseShutdown, 0, "VisibilityTree_Free", &LightShafts_FreePool);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "VisibilityTree_Empty", &LightShafts_EmptyPool);
}
