/*
 * Reads, builds and evaluates piecewise-linear curves held in a fixed array of points. Evaluation
 * relies on ascending x. Loading keeps the file's order and insertion by index trusts the caller's
 * position; SoundCurve_AddPoint is the one that sorts.
 */
#include "resources/sound/sound_curve.h"

#include <cmath>

#include "foundation/streams/curve.h"
#include "resources/chunk_body.h"

bool SoundCurve_Load(SoundCurve* curve, ChunkReader* r) {
  curve->count = 0;
  const uint32_t version = ChunkBody_U32(r);
  if (!ChunkBody_Ok(r)) return false;
  if (version != 0) return true;
  uint32_t count = 0;
  // The 4 is the least a stored point takes, its version word alone, so an impossible count is
  // refused before the loop.
  if (!ChunkBody_ReadCount(r, 4, &count, "curve point count larger than the chunk; refused")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    SoundCurvePoint p;
    if (ChunkBody_U32(r) == 0) {
      p.x = ChunkBody_F32(r);
      p.y = ChunkBody_F32(r);
      if (ChunkBody_U8(r) != 0) ChunkBody_Skip(r, 2);
    }
    if (!ChunkBody_Ok(r)) return false;
    if (curve->count < kSoundCurveMaxPoints) curve->points[curve->count++] = p;
  }
  return true;
}

void SoundCurve_FromCurve(SoundCurve* out, const Curve* curve, float xScale) {
  out->count = 0;
  const float x0 = curve->t0, x1 = curve->t1;
  for (uint32_t i = 0; i < 8; ++i) {
    // Dividing by 7 puts samples on both ends. For a domain of 0 to 14 and xScale 2, i = 1
    // evaluates at 2 and stores x = 4.
    const float x = x0 + (x1 - x0) * float(i) / 7.0f;
    out->points[out->count++] = {x * xScale, Curve_Evaluate(curve, x)};
  }
}

float SoundCurve_Evaluate(const SoundCurve* curve, float x) {
  const uint32_t n = curve->count;
  if (n == 0) return 0.0f;
  const SoundCurvePoint* p = curve->points;
  if (x <= p[0].x) return p[0].y;
  if (x >= p[n - 1].x) return p[n - 1].y;
  uint32_t i = 1;
  while (i < n - 1 && x > p[i].x) ++i;
  const SoundCurvePoint& a = p[i - 1];
  const SoundCurvePoint& b = p[i];
  const float span = b.x - a.x;
  const float t = span != 0.0f ? (x - a.x) / span : 1.0f;
  if (a.y == b.y || t <= 0.0f) return a.y;
  if (t >= 1.0f) return b.y;
  return a.y + (b.y - a.y) * t;
}

float SoundCurve_SettledX(const SoundCurve* curve) {
  const uint32_t n = curve->count;
  if (n < 2) return 0.0f;
  const float last = curve->points[n - 1].y;
  // With y values 1, 0, 0 at x 0, 10, 20 the walk back stops at i = 0 and the result is 10.
  int32_t i = int32_t(n) - 2;
  while (i > 0 && std::fabs(curve->points[i].y - last) < 1e-6f) --i;
  return curve->points[i + 1].x;
}

const SoundCurvePoint* SoundCurve_AddPoint(SoundCurve* curve, float x, float y) {
  if (curve->count >= kSoundCurveMaxPoints) return nullptr;
  SoundCurvePoint* p = curve->points;
  uint32_t i = curve->count++;
  // Insertion into the sorted points: the new one goes after equal x.
  while (i > 0 && p[i - 1].x > x) {
    p[i] = p[i - 1];
    --i;
  }
  p[i] = {x, y};
  return &p[curve->count - 1];
}

const SoundCurvePoint* SoundCurve_InsertPoint(SoundCurve* curve, uint32_t index, const SoundCurvePoint& point) {
  if (curve->count >= kSoundCurveMaxPoints || index > curve->count) return nullptr;
  // Shifts from the back so that no point is overwritten before it is moved. x is not compared, so
  // the index must suit the order.
  for (uint32_t i = curve->count; i > index; --i) curve->points[i] = curve->points[i - 1];
  curve->points[index] = point;
  curve->count++;
  return &curve->points[index];
}
