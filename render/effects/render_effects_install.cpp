#include "render/effects/render_effects.h"

#include "render/effects/particles/particle_effects_install.h"

namespace {
bool g_installed = false;
}  // namespace

void RenderEffects_Install() {
  RenderEffectsParticles_Install();
  g_installed = true;
}

bool RenderEffects_Installed() { return g_installed; }
