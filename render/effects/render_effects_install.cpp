#include "render/effects/render_effects.h"

namespace {
bool g_installed = false;
}  // namespace

void RenderEffects_Install() { g_installed = true; }

bool RenderEffects_Installed() { return g_installed; }
