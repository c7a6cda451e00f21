// Overlap and distance tests the volume shapes are made of: boxes with
// their own axes (separating axes), points and segments against them.
#pragma once

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"

struct VolumeObb {
  Vec3 centre;
  Vec3 half;
  Vec3 axes[3];  // unit axes
};

VolumeObb VolumeObb_FromAabb(const Aabb& box);
// The box turned by q about its own centre.
VolumeObb VolumeObb_FromBox(const Aabb& box, const Quat& q);
VolumeObb VolumeObb_FromOriented(const OrientedBox& box);
// Touching boxes overlap.
bool VolumeObb_Overlap(const VolumeObb& a, const VolumeObb& b);
float VolumeObb_DistanceSq(const VolumeObb& box, const Vec3& point);
float VolumeAabb_DistanceSq(const Aabb& box, const Vec3& point);
float VolumeSegment_PointDistanceSq(const Vec3& a, const Vec3& b, const Vec3& point);
// The smallest squared distance between the segment a..b and the box.
float VolumeSegment_ObbDistanceSq(const VolumeObb& box, const Vec3& a, const Vec3& b);
