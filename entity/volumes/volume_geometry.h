// Distance tests the volume shapes are made of that the shared geometry does
// not offer: a point against an oriented box, and a segment against a point
// or an oriented box. The overlap of two oriented boxes and of a turned box
// with an axis-aligned one are the shared Obb_Overlaps and
// RotatedBox_OverlapsAabb; the point-to-box distance of an axis-aligned box
// is Aabb_DistanceSquaredToPoint.
#pragma once

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"

// The box turned by q about its own centre (q = identity: the box itself).
OrientedBox VolumeOriented_FromBox(const Aabb& box, const Quat& q);
// 0 inside (boundaries included).
float VolumeOriented_DistanceSq(const OrientedBox& box, const Vec3& point);
float VolumeSegment_PointDistanceSq(const Vec3& a, const Vec3& b, const Vec3& point);
// The smallest squared distance between the segment a..b and the box.
float VolumeSegment_OrientedDistanceSq(const OrientedBox& box, const Vec3& a, const Vec3& b);
