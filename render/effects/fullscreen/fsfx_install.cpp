/*
 * Hooks the full-screen effects into the engine's life cycle. The second initialisation creates
 * the shared GPU objects and the engine mix and adds a trace switch and an activation command to
 * the console. Shutdown destroys the mix, releases the GPU objects with the colour table cache,
 * and clears the preset table. Unloading a level runs the reset. No mix pointer is kept here: the
 * command and the shutdown step look the engine mix up by its key.
 */
#include "render/effects/fullscreen/fsfx_install.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "foundation/text/name_hash.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "render/effects/fullscreen/fsfx_preset.h"

namespace {
void CreateEngineMix() { FSFXPresetMix_Create(kFsfxEngineMixKey); }

// The game's kinds draw no pass, so the trace shows what they read.
void TraceGameEffects(const char* name, const FSFXPreset* preset) {
  if (!preset) return;
  for (const FSFXEffect* e : preset->effects) {
    if (const FSFXGameTexture* t = FSFXEffect_As<FSFXGameTexture>(e))
      Console_PrintfNarrow("FSFX: preset \"%s\" texture %08X slot %d extra %u", name, t->textureHash,
                           t->GetTextureSlot(), t->extra);
    else if (const FSFXGameSwitch* w = FSFXEffect_As<FSFXGameSwitch>(e))
      Console_PrintfNarrow("FSFX: preset \"%s\" switches %d %d", name, int(w->switch1), int(w->switch2));
  }
}

// "Render.FSFX.Activate <preset name>": the preset at full weight in the
// engine mix, at once (a look at a preset without its game event).
bool ActivateCommand(const char* name, bool noArgument, bool helpRequested) {
  // The result depends on noArgument alone, so a help request that comes with a name still answers
  // true.
  if (helpRequested || noArgument || !name) {
    Console_PrintfNarrow("Render.FSFX.Activate <preset name>: the preset at full weight in the engine mix");
    return !noArgument;
  }
  const uint32_t id = NameHash_Compute(name);
  // Both lookups are tested here because FSFXPresetMix_Activate answers 0 for a failure and also
  // for a new entry, whose previous weight is 0.
  FSFXPresetMix* mix = FSFXPresetMix_Find(kFsfxEngineMixKey);
  if (!mix || !FSFX_FindPreset(id)) {
    Console_PrintfNarrow("Render.FSFX.Activate: no preset \"%s\"", name);
    return false;
  }
  // A fade of 0 gives an envelope of no length: the entry takes weight 1 at the mix's next
  // advance, not inside this call.
  FSFXPresetMix_Activate(mix, id, 1.0f, 0.0f);
  Console_PrintfNarrow("FSFX: preset \"%s\" on", name);
  if (*FSFX_TraceSwitch()) TraceGameEffects(name, FSFX_FindPreset(id));
  return true;
}

void FsfxVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.FSFX.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(FSFX_TraceSwitch()));
  Console_RegisterNewCommand(u"Render.FSFX.Activate",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Render.FSFX.Activate", &ActivateCommand));
}
}  // namespace

void FSFX_InitStep() { FSFX_Init(); }

// Find answers null when the mix is already gone and Destroy accepts null, so a second run does
// nothing.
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
