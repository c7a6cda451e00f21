#include "render/scene/render_scene.h"

namespace {
bool g_installed = false;
}  // namespace

void RenderScene_Install() { g_installed = true; }

bool RenderScene_Installed() { return g_installed; }
