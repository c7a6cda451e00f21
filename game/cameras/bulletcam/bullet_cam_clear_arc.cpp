/*
 * Turns a camera offset around a centre in small steps and stores the stretches with a clear view
 * as arcs, in one list per turning direction. ProbeSide fills a list, PickSide compares the two,
 * and Widest searches the chosen one; Probe runs the first two in that order. Lists and choice are
 * shared state, and probing appends to what is there, so Clear has to come before an independent
 * search.
 */
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"

#include <cmath>

#include "foundation/math/quat.h"
#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"

namespace {
BulletCamClearArcList g_sides[2];  // 0 positive, 1 negative
int32_t g_chosen = -1;

// The point of a sample: offset turned by the signed angle about the
// vertical, at the distance the angle gives between near and far.
Vec3 ArcPoint(const Vec3& centre, const Vec3& offset, float signedAngle, float length) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, signedAngle);
  // The offset is not normalised here, so its own length multiplies the distance.
  return Vec3_Add(centre, Vec3_Scale(Quat_Rotated(q, offset), length));
}

// |sweep|, at most one full turn (a larger sweep would only sample the
// same points again, and a huge one would never end).
float ArcSweep(float sweep) {
  const float a = std::fabs(sweep);
  return a < kClearArcFullTurn ? a : kClearArcFullTurn;
}

// The sample after angle: 0.05 on, at most a.
float ArcNext(float angle, float a) {
  const float next = angle + kClearArcStep;
  // Clamping to a puts the last sample exactly on the end: a sweep of 0.12 gives 0, 0.05, 0.10,
  // 0.12.
  return next < a ? next : a;
}

float ArcLength(float angle, float a, float nearDistance, float farDistance) {
  // A near-zero sweep would divide by almost nothing, so it stays at the near distance. From 3 to
  // 6 over 1.2, angle 0.6 gives 4.5.
  return a <= 1e-6f ? nearDistance : nearDistance + (farDistance - nearDistance) * angle / a;
}
}  // namespace

const BulletCamClearArcList& BulletCamClearArc_Side(bool positive) { return g_sides[positive ? 0 : 1]; }

uint32_t BulletCamClearArc_Samples(float sweep, float* out, uint32_t max) {
  const float a = ArcSweep(sweep);
  uint32_t n = 0;
  for (float angle = 0.0f; n < max; angle = ArcNext(angle, a)) {
    out[n++] = angle;
    if (angle >= a) break;
  }
  return n;
}

void BulletCamClearArc_ProbeSide(const Vec3& centre, const Vec3& offset, float sweep, float nearDistance,
                                 float farDistance, uint32_t subjectId) {
  if (!std::isfinite(sweep) || !std::isfinite(nearDistance) || !std::isfinite(farDistance)) return;
  const int32_t ignoreBody = BulletCam_CollisionIdOf(subjectId);
  const float s = sweep > 0.0f ? 1.0f : sweep < 0.0f ? -1.0f : 0.0f;
  const float a = ArcSweep(sweep);
  BulletCamClearArcList& side = g_sides[sweep >= 0.0f ? 0 : 1];
  BulletCamClearArc* open = nullptr;
  for (float angle = 0.0f;; angle = ArcNext(angle, a)) {
    const float length = ArcLength(angle, a, nearDistance, farDistance);
    const Vec3 dir = ArcPoint(Vec3{0, 0, 0}, offset, angle * s, 1.0f);
    const Vec3 at = Vec3_Add(centre, Vec3_Scale(dir, length));
    bool clear = BulletCam_SeesBothWays(centre, at, subjectId);
    if (clear) {
      // The sample also needs a free way to the next one and back. At the last sample next equals
      // angle, so that probe has no distance to cover.
      const float next = ArcNext(angle, a);
      const Vec3 nextAt = ArcPoint(centre, offset, next * s, ArcLength(next, a, nearDistance, farDistance));
      Vec3 travelled;
      clear = BulletCam_SweepProbe(at, nextAt, ignoreBody, &travelled) &&
              BulletCam_SweepProbe(nextAt, at, ignoreBody, &travelled);
    }
    if (!clear) {
      open = nullptr;
    } else {
      if (!open && side.count < kClearArcMaxPerSide) {
        // The count starts at 1 and the block below adds the first sample as well, so a run of
        // three ends at 4. When the list is full the run is dropped.
        open = &side.arcs[side.count++];
        *open = BulletCamClearArc{angle, angle, length, length, 1};
      }
      if (open) {
        open->sampleCount += 1;
        // Angles are kept without their sign; the list an arc sits in tells its direction.
        open->endAngle = angle;
        open->endDistance = length;
      }
    }
    if (angle >= a) break;
  }
}

void BulletCamClearArc_Probe(const Vec3& centre, const Vec3& offset, float sweep, float nearDistance,
                             float farDistance, uint32_t subjectId, bool positive, bool negative) {
  sweep = std::fabs(sweep);
  if (positive) BulletCamClearArc_ProbeSide(centre, offset, sweep, nearDistance, farDistance, subjectId);
  if (negative) BulletCamClearArc_ProbeSide(centre, offset, -sweep, nearDistance, farDistance, subjectId);
  BulletCamClearArc_PickSide();
}

// Two runs of three samples weigh 8 while one run of six weighs 7, because a run counts one extra.
// Two empty sides tie as well, so a side is chosen even then and Widest returns null.
void BulletCamClearArc_PickSide() {
  uint32_t sums[2] = {0, 0};
  for (int side = 0; side < 2; ++side)
    for (uint32_t i = 0; i < g_sides[side].count; ++i) sums[side] += g_sides[side].arcs[i].sampleCount;
  if (sums[0] != sums[1]) g_chosen = sums[0] > sums[1] ? 0 : 1;
  else g_chosen = (Random_Next() & 2u) ? 1 : 0;
}

const BulletCamClearArc* BulletCamClearArc_Widest() {
  if (g_chosen < 0) return nullptr;
  const BulletCamClearArcList& list = g_sides[g_chosen];
  const BulletCamClearArc* best = nullptr;
  for (uint32_t i = 0; i < list.count; ++i) {
    const BulletCamClearArc& arc = list.arcs[i];
    // A one-sample arc has width 0 and is taken through the null test alone.
    if (!best || std::fabs(arc.endAngle - arc.startAngle) > std::fabs(best->endAngle - best->startAngle)) best = &arc;
  }
  return best;
}

void BulletCamClearArc_Clear() {
  g_sides[0].count = g_sides[1].count = 0;
  g_chosen = -1;
}
