// The clear-arc search of the orbiting shots: before a shot swings the
// camera around a point by a yaw angle, the yaw is swept in steps of 0.05
// radians on one or both sides and the runs of steps from which the point
// is seen unobstructed (both rays clear, the box probe free along the chord
// to the next step) are kept as arcs; the side with more clear samples is
// chosen and its widest arc handed back.
//
//   BulletCamClearArc_Probe(centre, offset, 1.2f, 3.0f, 6.0f, targetId, true, true);
//   if (const BulletCamClearArc* arc = BulletCamClearArc_Widest()) ...
//   BulletCamClearArc_Clear();   // the end of the shot
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr float kClearArcStep = 0.05f;
constexpr float kClearArcFullTurn = 6.2831853f;
// A side holds at most this many arcs (a full turn of samples makes at most
// half as many runs).
constexpr uint32_t kClearArcMaxPerSide = 128;

struct BulletCamClearArc {
  float startAngle = 0.0f;
  float endAngle = 0.0f;
  float startDistance = 0.0f;
  float endDistance = 0.0f;
  uint32_t sampleCount = 0;  // clear samples of the run plus one
};

struct BulletCamClearArcList {
  BulletCamClearArc arcs[kClearArcMaxPerSide];
  uint32_t count = 0;
};

// The positive (sweeps of 0 or more) and negative sides' arcs.
const BulletCamClearArcList& BulletCamClearArc_Side(bool positive);
void BulletCamClearArc_Probe(const Vec3& centre, const Vec3& offset, float sweep, float nearDistance,
                             float farDistance, uint32_t subjectId, bool positive, bool negative);
void BulletCamClearArc_ProbeSide(const Vec3& centre, const Vec3& offset, float sweep, float nearDistance,
                                 float farDistance, uint32_t subjectId);
// Chooses the side with the larger sum of sample counts (a tie: bit 1 of a
// generator value, set for the negative side).
void BulletCamClearArc_PickSide();
// The chosen side's widest arc (the first on ties); null without a side or
// arcs.
const BulletCamClearArc* BulletCamClearArc_Widest();
void BulletCamClearArc_Clear();

// The sample angles of a sweep of |sweep|: 0, 0.05, ... and |sweep| itself
// (written up to max; returns the count).
uint32_t BulletCamClearArc_Samples(float sweep, float* out, uint32_t max);
