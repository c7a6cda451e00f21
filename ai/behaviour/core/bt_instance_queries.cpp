// The instance's actor and navigation queries in the base: the owner's
// answers and the engine's default filter and target region.
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/navigation/waypoint_filter.h"

namespace {
// Mask 11, agent radius 0.25 and height 2, fallback on, up (0, -1, 0), any
// area, the search box +-10.
const WaypointFilter g_btDefaultNavFilter;
const NavTargetRegion g_btDefaultNavRegion;
}  // namespace

void BTInstance::GetActorPosition(Vec3* out, uint32_t boneHash) {
  *out = owner ? owner->GetPosition(boneHash) : Vec3{0.0f, 0.0f, 0.0f};
}

void BTInstance::GetActorOrientation(Matrix3* out) { *out = owner ? owner->GetOrientation() : Matrix3_Identity(); }

bool BTInstance::GetActorBounds(Aabb* out) { return owner && owner->GetShapeBox(out); }

void BTInstance::GetActorShapeInfo(int32_t out[2]) {
  out[0] = 0;
  out[1] = -1;
  if (owner) owner->GetShapeInfo(out);
}

const WaypointFilter* BTInstance_DefaultNavFilter() { return &g_btDefaultNavFilter; }
const WaypointFilter* BTInstance::GetNavFilter() { return &g_btDefaultNavFilter; }
const NavTargetRegion* BTInstance::GetNavTargetRegion() { return &g_btDefaultNavRegion; }
