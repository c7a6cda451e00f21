// The segment of the bullet's path that the running shot follows, shared by
// the director and every shot: its start, direction and length, the spline
// through its thinned points, and the orbit the shots lay around it (a
// table of radii by distance and up to 15 smooth angle curves). Shots
// sample it by distance along the segment.
//
//   BulletCamPath_SetSegment(path, first, last, &direction, spline);
//   BulletCamPath_AddOrbitCurve(0.0f, 10.0f, 0.0f, 1.5f);
//   Vec3 p;
//   BulletCamPath_Sample(&p, true, 4.0f);   // on the orbit around the segment
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class Spline;
struct BulletPathEvent;

constexpr uint32_t kBulletCamThinMax = 20;
constexpr float kBulletCamThinSpacingSq = 225.0f;  // 15 units
constexpr uint32_t kBulletCamMaxOrbitCurves = 15;
constexpr uint32_t kBulletCamMaxOrbitRadii = 16;

// A value that eases from `from` to `to` between two distances. Kinds: 0
// linear, 1 smoothstep, 2 smootherstep, 3 and 4 their square roots
// (variant 1) or mirrored square roots (variant 2).
struct SmoothCurve {
  uint32_t disabled = 0;  // 0: usable
  uint32_t kind = 0;
  uint32_t variant = 0;
  float start = 0.0f;
  float end = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  uint16_t endFlag = 0;
};

// The orbit radius between two distances.
struct BulletCamOrbitRadius {
  float fromDistance = 0.0f;
  float toDistance = 0.0f;
  float fromRadius = 0.0f;
  float toRadius = 0.0f;
};

struct BulletCamSegment {
  Vec3 start{0, 0, 0};
  Vec3 direction{0, 0, 0};
  float length = 0.0f;
  const Spline* spline = nullptr;  // the director's; not owned
  BulletCamOrbitRadius radii[kBulletCamMaxOrbitRadii];
  uint32_t radiusCount = 0;
  SmoothCurve curves[kBulletCamMaxOrbitCurves];
  uint32_t curveCount = 0;
  float orbitRadius = 0.0f;
  float orbitAngle = 0.0f;
};

BulletCamSegment* BulletCamPath_Segment();
// Publishes a segment and clears its orbit (counts, radius and angle 0).
void BulletCamPath_Publish(const Vec3& start, const Vec3& direction, float length, const Spline* spline);
// Forgets the spline and the orbit (the end of a shot).
void BulletCamPath_Clear();

// Points first..last at least 15 units apart, the last point always kept
// (replacing the last kept one when it lies closer, unless only the first
// was kept); at most 20 written. Returns the count.
uint32_t BulletPath_Thin(Vec3* out, const BulletPathEvent* path, uint32_t first, uint32_t last);
// The segment of events first..last: the spline through the thinned points
// (`spline` may be null), the unit direction from first to last (zero when
// they meet) and its length, which is returned; the orbit is cleared.
float BulletCamPath_SetSegment(const BulletPathEvent* path, uint32_t first, uint32_t last, Vec3* direction,
                               Spline* spline);
// The point at a distance along the segment (clamped to its length), on
// the orbit around it when orbit is set.
void BulletCamPath_Sample(Vec3* out, bool orbit, float distance);
// Appends a usable smootherstep-root curve (kind 4, variant 1); ignored
// once 15 exist.
void BulletCamPath_AddOrbitCurve(float start, float end, float from, float to);
float SmoothCurve_Evaluate(const SmoothCurve& curve, float x);
