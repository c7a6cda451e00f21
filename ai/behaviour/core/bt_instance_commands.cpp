// The base instance's actor commands the steering leaves use: positions,
// orientation and velocity go to the owner; facing is the brains' (the base
// has none); waypoint queries and the navigation defaults.
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "foundation/navigation/waypoint_filter.h"

void BTInstance::GetActorPosition(Vec3* out, uint32_t boneHash) {
  *out = owner ? owner->GetPosition(boneHash) : Vec3{0.0f, 0.0f, 0.0f};
}

void BTInstance::GetFacingTarget(Vec3* out) { *out = Vec3{0.0f, 0.0f, 0.0f}; }

void BTInstance::GetActorOrientation(Matrix3* out) { *out = owner ? owner->GetOrientation() : Matrix3_Identity(); }

void BTInstance::SetActorOrientation(const Matrix3& orientation, const BTCommandPriority&) {
  if (owner) owner->SetOrientation(orientation);
}

void BTInstance::SetActorVelocity(const Vec3& velocity, const BTCommandPriority&) {
  if (owner) owner->SetVelocity(velocity);
}

void BTInstance::DestroyWaypointQuery(WaypointQuery* query) { delete query; }

const WaypointFilter* BTInstance::GetNavFilter() {
  static const WaypointFilter filter;
  return &filter;
}

const NavTargetRegion* BTInstance::GetNavTargetRegion() {
  static const NavTargetRegion region;
  return &region;
}
