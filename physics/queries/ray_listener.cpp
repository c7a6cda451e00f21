/*
 * Holds one callback with its data and forwards each reported ray to it.
 */
#include "physics/queries/ray_listener.h"

namespace {
RayListenerFn g_fn = nullptr;
void* g_data = nullptr;
}  // namespace

void RayListener_Install(RayListenerFn fn, void* data) {
  g_fn = fn;
  // A null fn drops the data pointer as well.
  g_data = fn ? data : nullptr;
}

bool RayListener_Installed() { return g_fn != nullptr; }

void RayListener_Notify(const RayQuery& query, const RayHit& hit, const uint32_t* classes, uint32_t classCount) {
  if (g_fn) g_fn(g_data, query, hit, classes, classCount);
}
