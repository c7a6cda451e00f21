/*
 * Registers the effects' console switches and update stages as engine start-up steps, and rebuilds
 * the effect limit groups when a level is set up. The steps only store function pointers here; the
 * binding happens when the engine runs them.
 */
#include "render/effects/particles/particle_effects_install.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "foundation/containers/resource_registry.h"
#include "render/effects/base/fx_groups.h"
#include "render/effects/particles/fx_worker.h"
#include "resources/effects/fx_templates.h"

namespace {

// Gates the summary line of the level set-up below; the per-pass traces read their own flags,
// reached through Fx_TraceFlag and Fx_ParticleTraceFlag.
bool g_trace = false;

void ParticleEffectsBindVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Effects.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_trace));
  Console_RegisterVariable(u"Render.Effects.TraceFrames", kConsoleVarBool, ConsoleVarDesc_Bool(Fx_TraceFlag()));
  Console_RegisterVariable(u"Render.Effects.TraceParticles", kConsoleVarBool,
                           ConsoleVarDesc_Bool(Fx_ParticleTraceFlag()));
}

uint32_t StoreCount(FxStoreKind kind) { return FxAssetStore_Get(kind)->registry->count; }

}  // namespace

void ParticleEffects_LevelSetup() {
  FxGroups_Build();
  if (!g_trace) return;
  uint32_t members = 0;
  // The sum adds up group sizes, so a template listed in two groups counts twice: groups of 3 and
  // 4 give 7 even if they share one.
  for (uint32_t i = 0; i < FxGroups_Count(); ++i) members += uint32_t(FxGroups_Get(i)->templates.size());
  Console_PrintfNarrow(
      "Effects: %u templates, %u emitter, %u particle and %u trail definitions; %u limit groups over %u templates",
      StoreCount(kFxStoreTemplate), StoreCount(kFxStoreEmitter), StoreCount(kFxStoreParticle),
      StoreCount(kFxStoreTrail), FxGroups_Count(), members);
}

void RenderEffectsParticles_Install() {
  Engine_AddStep(kEnginePhaseInitSecond, 6160, "Particle effect variables", &ParticleEffectsBindVariables);
  // The frame pass and the job's start on their update stages; the render
  // world starts the job's module (Fx_Init) and draws the layers.
  Engine_AddStep(kEnginePhaseInitSecond, 6170, "Particle effect stages", &Fx_BindStages);
}
