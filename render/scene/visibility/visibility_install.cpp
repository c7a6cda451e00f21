// The visibility module's place in the engine: occlusion's life cycle and
// frame stages with the "OCMH" chunk handler, and the level's corona list
// with the "CRNA" reader (cleared before the render world resets or stops),
// and the light-shaft pool made, emptied and freed in its places.
#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "foundation/containers/id_pool.h"
#include "foundation/tasks/stage_list.h"
#include "render/scene/visibility/coronas.h"
#include "render/scene/visibility/light_shafts.h"
#include "render/scene/visibility/occlusion.h"

namespace {

bool g_traceVisibility = false;

uint32_t LiveEntries(IdPool* pool) {
  uint32_t n = 0;
  for (const IdPoolNode* node = pool->head; node; node = node->next) n += uint32_t(node->block.used);
  return n;
}

// After the wait the buffer is this frame's: the trace tells what the
// culling works with.
void WaitAndTrace() {
  Occlusion_WaitJob();
  if (!g_traceVisibility) return;
  const OcclusionBuffer* buffer = Occlusion_Buffer();
  Console_PrintfNarrow("Visibility: %u occluder vertices, buffer %s, %u coronas, %u light shafts",
                       Occlusion_OccluderVertexCount(), !buffer ? "none" : buffer->empty ? "empty" : "drawn",
                       LiveEntries(Coronas_Pool()), LiveEntries(LightShaft_Pool()));
}

void VisibilityBindSteps() {
  StageList* update = Engine_StageList(kStageListUpdate);
  StageList_SetFunctor(update, kOcclusionSubmitStage, FunctionFunctor(&Occlusion_SubmitJob));
  StageList_SetFunctor(update, kOcclusionWaitStage, FunctionFunctor(&WaitAndTrace));
  StageList_SetFunctor(Engine_StageList(kStageListFirst), kOcclusionDebugStage, FunctionFunctor(&Occlusion_DebugStage));
  StageList_SetFunctor(Engine_StageList(kStageListSecond), kOcclusionDebugStage,
                       FunctionFunctor(&Occlusion_DebugStage));
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Visibility.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traceVisibility));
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
