/*
 * Holds one shared flag without counting, so raises do not nest.
 */
#include "physics/queries/ai_ray_marker.h"

namespace {
bool g_aiRayMarker = false;
}  // namespace

void AIRayMarker_Set(bool raised) { g_aiRayMarker = raised; }
bool AIRayMarker_IsSet() { return g_aiRayMarker; }
