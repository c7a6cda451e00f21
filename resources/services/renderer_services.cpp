#include "resources/services/renderer_services.h"

#include <atomic>

namespace {
RendererServices g_rendererAbsent;
std::atomic<RendererServices*> g_rendererServices{&g_rendererAbsent};
}  // namespace

void Renderer_SetServices(RendererServices* services) {
  g_rendererServices.store(services ? services : &g_rendererAbsent, std::memory_order_release);
}

RendererServices* Renderer_Services() { return g_rendererServices.load(std::memory_order_acquire); }
