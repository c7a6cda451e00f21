/*
 * Keeps the current renderer services in one atomic pointer; the release store and acquire load
 * let other threads see the installed object's earlier writes.
 */
#include "resources/services/renderer_services.h"

#include <atomic>

namespace {
RendererServices g_rendererAbsent;
std::atomic<RendererServices*> g_rendererServices{&g_rendererAbsent};
}  // namespace

void RendererServices_Install(RendererServices* services) {
  g_rendererServices.store(services ? services : &g_rendererAbsent, std::memory_order_release);
}

RendererServices* RendererServices_Get() { return g_rendererServices.load(std::memory_order_acquire); }
