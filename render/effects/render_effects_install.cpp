#include "render/effects/render_effects.h"

#include "render/effects/render_effect_service.h"

namespace {
bool g_installed = false;
RenderEffectService g_effectService;
}  // namespace

RenderEffectService* RenderEffectService_Get() { return &g_effectService; }

void RenderEffectsDecals_Install();

void RenderEffects_Install() {
  EffectService_Set(&g_effectService);
  RenderEffectsDecals_Install();  // decal definitions, static decals and their placement
  g_installed = true;
}

bool RenderEffects_Installed() { return g_installed; }
