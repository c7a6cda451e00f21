#include "render/effects/fullscreen/fsfx_install.h"

#include "app/console_registry.h"
#include "app/engine.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "render/effects/fullscreen/fsfx_preset.h"

namespace {
void CreateEngineMix() { FSFXPresetMix_Create(kFsfxEngineMixKey); }

void FsfxVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.FSFX.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(FSFX_TraceSwitch()));
}
}  // namespace

void FSFX_InitStep() { FSFX_Init(); }

void FSFX_ShutdownEngineMixStep() { FSFXPresetMix_Destroy(FSFXPresetMix_Find(kFsfxEngineMixKey)); }

void FSFX_ReleaseStep() {
  FSFX_Release();
  FSFX_ResetColourTableCache();
}

void FSFX_ClearPresetTableStep() { FSFXPresetTable_Clear(FSFXPresetTable_Get()); }

void RenderEffectsFullscreen_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Fsfx_Init", &FSFX_InitStep);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "FSFXPresetMix_Create", &CreateEngineMix);
  Engine_AddStep(kEnginePhaseInitSecond, 6062, "FSFX variables", &FsfxVariables);
  Engine_AddStep(kEnginePhaseShutdown, 0, "FSFXPresetMix_Destroy", &FSFX_ShutdownEngineMixStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Fsfx_Release", &FSFX_ReleaseStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "FsfxPresetTables_Clear", &FSFX_ClearPresetTableStep);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "FsfxPresets_LevelReset", &FSFX_Reset);
}
