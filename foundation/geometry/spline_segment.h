// Spline segments through control points, some of them corners. A segment
// between two points is a cubic (uniform Catmull-Rom without corners) shaped
// by the points on either side; corners bend its weights so that the path
// reaches a corner without overshooting, and a segment that starts at a
// corner is a straight line. The spline objects that own the points (and
// their lookups by distance) belong to their subsystems; they hold this
// record.
//
//   Spline s;                      // points, flags and count filled by its owner
//   Spline_ComputeLengths(&s);     // lengths = {0, L0, L0 + L1, ...}
//   ProvVec3 p;
//   Spline_EvaluateSegment(&s, 0, 0.5f, &p);
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/geometry/provisional_math.h"

constexpr uint8_t kSplinePointCorner = 1;  // bit 0 of a point's flags

struct Spline {
  int32_t pointCount = 0;
  ByteArray flags;          // per point
  Array<ProvVec3> points;   // control points
  FloatArray lengths;       // cumulative: 0, then the running total per segment
  float inverseLength = 0;  // 1 / total, 0 when the total is 0
};

// Points the spline really has: the count, bounded by the stored points.
uint32_t Spline_UsablePoints(const Spline* spline);
// Segment i (0 .. points - 4) at t in [0, 1], from point i + 1 to i + 2 with
// i and i + 3 as outer neighbours. False (out unchanged) for a segment the
// spline does not have.
bool Spline_EvaluateSegment(const Spline* spline, int32_t segment, float t, ProvVec3* out);
// Rebuilds the cumulative length table: corner segments by their straight
// length, others from 21 samples. Nothing with fewer than 4 points; false
// when the table cannot be reserved (it is left empty).
bool Spline_ComputeLengths(Spline* spline);
