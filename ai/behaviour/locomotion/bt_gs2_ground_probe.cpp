// The ground probe of the GS2 steps (declared with their shared helpers).
#include "ai/behaviour/locomotion/bt_gs2_step_common.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"

bool GroundProbe(const Vec3& point, const Vec3& axis, float* distance, Vec3* normal) {
  RayQuery q{};
  q.direction = axis;
  if (!(Vec3_Normalize(&q.direction) > 1e-6f)) return false;
  q.origin = Vec3_Sub(point, axis);
  q.maxDistance = 10.0f;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  const bool world = WorldCollision_RayCast(q, &hit);
  const bool scenery = Instances_RayCast(q, &hit);
  if (!world && !scenery) return false;
  *distance = hit.distance - 1.0f;
  *normal = hit.normal;
  return true;
}
