#include "render/effects/particles/particle_effects_install.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "foundation/containers/resource_registry.h"
#include "render/effects/base/fx_groups.h"
#include "resources/effects/fx_templates.h"
#include "resources/services/render_service.h"

namespace {

bool g_trace = false;

class ParticleEffectService : public EffectService {
 public:
  // The in-game set-up: the level's effect limit groups from the blueprint.
  void Templates_Init() override {
    FxGroups_Build();
    if (!g_trace) return;
    uint32_t members = 0;
    for (uint32_t i = 0; i < FxGroups_Count(); ++i) members += uint32_t(FxGroups_Get(i)->templates.size());
    Console_PrintfNarrow("Effects: %u templates, %u emitter, %u particle and %u trail definitions; %u limit groups over %u templates",
                         FxAssetStore_Get(kFxStoreTemplate)->registry->count,
                         FxAssetStore_Get(kFxStoreEmitter)->registry->count,
                         FxAssetStore_Get(kFxStoreParticle)->registry->count,
                         FxAssetStore_Get(kFxStoreTrail)->registry->count, FxGroups_Count(), members);
  }
  // The in-game tear-down: the groups go with the level.
  void ResetEffects() override { FxGroups_Release(); }
};

ParticleEffectService g_service;

void ParticleEffectsBindVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterVariable(u"Render.Effects.Trace", kConsoleVarBool, ConsoleVarDesc_Bool(&g_trace));
}

}  // namespace

void RenderEffectsParticles_Install() {
  EffectService_Set(&g_service);
  Engine_AddStep(kEnginePhaseInitSecond, 6160, "Particle effect variables", &ParticleEffectsBindVariables);
}

EffectService* RenderEffectsParticles_Service() { return &g_service; }
