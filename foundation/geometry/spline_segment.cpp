/*
 * Evaluates segments from four neighbouring control points and sums their lengths into a table.
 * Flag i decides whether segment i, which runs from point i + 1 to i + 2, is straight. The length
 * pass samples the same evaluation, so table and path agree on shape.
 */
#include "foundation/geometry/spline_segment.h"

namespace {
bool SplineIsCorner(const Spline* s, uint32_t point) {
  return point < s->flags.count && (s->flags.items[point] & kSplinePointCorner);
}
}  // namespace

uint32_t Spline_UsablePoints(const Spline* spline) {
  if (spline->pointCount <= 0) return 0;
  const uint32_t n = uint32_t(spline->pointCount);
  return n < spline->points.count ? n : spline->points.count;
}

bool Spline_EvaluateSegment(const Spline* spline, int32_t segment, float t, ProvVec3* out) {
  const uint32_t n = Spline_UsablePoints(spline);
  // Testing n < 4 first keeps n - 4 from wrapping below zero. Five points allow segments 0 and 1.
  if (segment < 0 || n < 4 || uint32_t(segment) > n - 4) return false;
  const uint32_t i = uint32_t(segment);
  const ProvVec3* p = spline->points.items + i;
  if (SplineIsCorner(spline, i)) {
    *out = ProvVec3_Add(ProvVec3_Scale(p[1], 1.0f - t), ProvVec3_Scale(p[2], t));
    return true;
  }
  const bool prev = i > 0 && SplineIsCorner(spline, i - 1);
  const bool next = i < n - 3 && SplineIsCorner(spline, i + 1);
  const float t2 = t * t, t3 = t2 * t;
  const float w0 = -0.5f * t3 + t2 - 0.5f * t;
  const float w3 = 0.5f * t3 - 0.5f * t2;
  float w1, w2;
  // In all four cases the weights add up to 1 and give exactly p[1] at t = 0 and p[2] at t = 1, so
  // segments join without gaps. Next to a straight segment the tangent at the shared point is half
  // of that segment's vector, so the curve meets the line in its own direction.
  if (!prev && !next) {
    w1 = 1.5f * t3 - 2.5f * t2 + 1.0f;
    w2 = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
  } else if (!prev) {
    w1 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    w2 = -2.0f * t3 + 2.5f * t2 + 0.5f * t;
  } else if (!next) {
    w1 = 2.0f * t3 - 3.5f * t2 + 0.5f * t + 1.0f;
    w2 = -2.0f * t3 + 3.0f * t2;
  } else {
    w1 = 2.5f * t3 - 4.0f * t2 + 0.5f * t + 1.0f;
    w2 = -2.5f * t3 + 3.5f * t2;
  }
  ProvVec3 r = ProvVec3_Scale(p[0], w0);
  r = ProvVec3_Add(r, ProvVec3_Scale(p[1], w1));
  r = ProvVec3_Add(r, ProvVec3_Scale(p[2], w2));
  *out = ProvVec3_Add(r, ProvVec3_Scale(p[3], w3));
  return true;
}

bool Spline_ComputeLengths(Spline* spline) {
  const uint32_t n = Spline_UsablePoints(spline);
  // Too few points leave the earlier table and inverse length untouched.
  if (n < 4) return true;
  spline->lengths.count = 0;
  // One leading 0 plus n - 3 segments makes n - 2 entries. With five points and lengths 3 and 4
  // the table is {0, 3, 7} and the inverse 1/7.
  if (!Array_Reserve(spline->lengths, n - 2)) {
    spline->inverseLength = 0.0f;
    return false;
  }
  Array_Append(spline->lengths, 0.0f);
  float total = 0.0f;
  for (uint32_t i = 0; i + 3 < n; ++i) {
    const ProvVec3* p = spline->points.items + i;
    float length = 0.0f;
    if (SplineIsCorner(spline, i)) {
      length = ProvVec3_Length(ProvVec3_Sub(p[2], p[1]));
    } else {
      ProvVec3 last, cur;
      Spline_EvaluateSegment(spline, int32_t(i), 0.0f, &last);
      // Twenty chords in steps of 0.05 approximate the arc, so a bent segment measures slightly
      // short.
      for (int k = 1; k <= 20; ++k) {
        Spline_EvaluateSegment(spline, int32_t(i), float(k) * 0.05f, &cur);
        length += ProvVec3_Length(ProvVec3_Sub(cur, last));
        last = cur;
      }
    }
    total += length;
    Array_Append(spline->lengths, total);
  }
  spline->inverseLength = total > 0.0f ? 1.0f / total : 0.0f;
  return true;
}
