/*
 * Holds the stretch of bullet path being replayed and turns a distance along it into a point,
 * either on the path or circling around it. SetSegment thins the recorded points, fits the
 * optional spline and publishes the result into one shared segment, which Sample reads. Publishing
 * empties the orbit ranges, so AddOrbitCurve has to come after it. The spline is borrowed, and its
 * owner must clear the segment before deleting it.
 */
#include "game/cameras/bulletcam/bullet_cam_path.h"

#include <cmath>

#include "foundation/math/matrix3.h"
#include "foundation/spatial/spline.h"
#include "game/weapons/damage/bullet_path.h"

namespace {
BulletCamSegment g_segment;

// Both curves run from 0 to 1 and pass 0.5 halfway; at 0.25 this one gives about 0.156 and the
// next about 0.104.
float CurveSmoothstep(float t) { return t * t * (3.0f - 2.0f * t); }
float CurveSmootherstep(float t) { return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f); }
}  // namespace

BulletCamSegment* BulletCamPath_Segment() { return &g_segment; }

void BulletCamPath_Publish(const Vec3& start, const Vec3& direction, float length, const Spline* spline) {
  g_segment.start = start;
  g_segment.direction = direction;
  g_segment.length = length;
  g_segment.spline = spline;
  g_segment.radiusCount = 0;
  g_segment.curveCount = 0;
  g_segment.orbitRadius = 0.0f;
  g_segment.orbitAngle = 0.0f;
}

// Start, direction and length stay, so sampling afterwards still follows the old straight line.
void BulletCamPath_Clear() {
  g_segment.spline = nullptr;
  g_segment.radiusCount = 0;
  g_segment.curveCount = 0;
}

// The out array needs room for kBulletCamThinMax points. A single-point range gives one point, and
// a reversed range gives none.
uint32_t BulletPath_Thin(Vec3* out, const BulletPathEvent* path, uint32_t first, uint32_t last) {
  uint32_t n = 0;
  if (first > last) return 0;
  for (uint32_t i = first; i <= last; ++i) {
    const Vec3 p = path[i].position;
    // The first point is kept without a distance test, as there is no earlier one to measure from.
    const bool far = n == 0 || Vec3_LengthSq(Vec3_Sub(p, out[n - 1])) >= kBulletCamThinSpacingSq;
    if (i == last && !far) {
      // The end point always stays: beside the first point kept, or in
      // place of the last one.
      if (n == 1) out[n++] = p;
      else out[n - 1] = p;
      break;
    }
    if (!far) continue;
    // When the array is full, its last slot is given to the end point and the points between are
    // skipped.
    if (n == kBulletCamThinMax) {
      out[n - 1] = path[last].position;
      break;
    }
    out[n++] = p;
  }
  return n;
}

float BulletCamPath_SetSegment(const BulletPathEvent* path, uint32_t first, uint32_t last, Vec3* direction,
                               Spline* spline) {
  Vec3 points[kBulletCamThinMax];
  const uint32_t n = BulletPath_Thin(points, path, first, last);
  if (spline && n) Spline_SetPoints(spline, n, points);
  Vec3 d = Vec3_Sub(path[last].position, path[first].position);
  // The straight distance between the end points, even when a spline bends through others.
  // Coinciding ends give a zero direction instead of a division by zero.
  const float length = Vec3_Length(d);
  if (length > 0.0f) d = Vec3_Scale(d, 1.0f / length);
  else d = Vec3{0, 0, 0};
  *direction = d;
  BulletCamPath_Publish(path[first].position, d, length, spline);
  return length;
}

void BulletCamPath_Sample(Vec3* out, bool orbit, float distance) {
  const BulletCamSegment& s = g_segment;
  if (!orbit) {
    // Written as a negation so that NaN also gives the start.
    if (!(distance > 0.0f)) {
      *out = s.start;
      return;
    }
    if (distance > s.length) distance = s.length;
    if (s.spline) Spline_PointAtDistance(s.spline, distance, out);
    else *out = Vec3_Add(s.start, Vec3_Scale(s.direction, distance));
    return;
  }
  for (uint32_t i = 0; i < s.radiusCount; ++i) {
    const BulletCamOrbitRadius& r = s.radii[i];
    // The half-open range rules out a zero width in the division and gives a shared border to the
    // later range. Outside the ranges the last radius is kept, starting from the 0 that Publish
    // sets.
    if (r.fromDistance <= distance && distance < r.toDistance) {
      const float t = (distance - r.fromDistance) / (r.toDistance - r.fromDistance);
      g_segment.orbitRadius = r.fromRadius + (r.toRadius - r.fromRadius) * t;
      break;
    }
  }
  for (uint32_t i = 0; i < s.curveCount; ++i) {
    const SmoothCurve& c = s.curves[i];
    if (c.disabled == 0 && c.start <= distance && distance < c.end) {
      g_segment.orbitAngle = SmoothCurve_Evaluate(c, distance);
      break;
    }
  }
  Vec3 centre;
  BulletCamPath_Sample(&centre, false, distance);
  Matrix3 frame;
  Matrix3_FromDirection(&frame, s.direction);
  // Reads back the radius and angle just stored, since s refers to the same segment. Angle 0 lies
  // along the frame's z axis and a quarter turn along its x axis.
  const Vec3 local{s.orbitRadius * std::sin(s.orbitAngle), 0.0f, s.orbitRadius * std::cos(s.orbitAngle)};
  *out = Vec3_Add(centre, Matrix3_MulVec3(frame, local));
}

void BulletCamPath_AddOrbitCurve(float start, float end, float from, float to) {
  // A curve beyond the limit is silently ignored.
  if (g_segment.curveCount >= kBulletCamMaxOrbitCurves) return;
  SmoothCurve& c = g_segment.curves[g_segment.curveCount++];
  // The slot may hold an older curve, as clearing resets just the count.
  c = SmoothCurve{};
  c.kind = 4;
  c.variant = 1;
  c.start = start;
  c.end = end;
  c.from = from;
  c.to = to;
}

float SmoothCurve_Evaluate(const SmoothCurve& c, float x) {
  // The two tests leave start <= x < end, so the division below cannot be by zero.
  if (x < c.start) return c.from;
  if (x >= c.end) return c.to;
  const float t = (x - c.start) / (c.end - c.start);
  float f = t;
  switch (c.kind) {
    case 0: break;
    case 1: f = CurveSmoothstep(t); break;
    case 2: f = CurveSmootherstep(t); break;
    case 3:
    case 4: {
      const bool smoother = c.kind == 4;
      if (c.variant == 1) {
        // The square root lifts the curve: from 0 to 2, halfway gives about 1.41. Variant 2 is the
        // mirror image and gives about 0.59 there.
        f = std::sqrt(smoother ? CurveSmootherstep(t) : CurveSmoothstep(t));
      } else if (c.variant == 2) {
        const float u = 1.0f - t;
        return c.to + (c.from - c.to) * std::sqrt(smoother ? CurveSmootherstep(u) : CurveSmoothstep(u));
      }
      // With another variant f is still t, so the curve is linear.
      break;
    }
    default: return c.from;
  }
  return c.from + (c.to - c.from) * f;
}
