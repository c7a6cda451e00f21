// Sound curves: piecewise-linear functions of at most 16 (x, y) points
// sorted by x, for distance attenuation and sound definitions.
//
//   SoundCurve c;
//   SoundCurve_AddPoint(&c, 0.0f, 1.0f);
//   SoundCurve_AddPoint(&c, 30.0f, 0.0f);
//   float gain = SoundCurve_Evaluate(&c, distance);
#pragma once
#include <cstdint>

class ChunkReader;
struct Curve;

constexpr uint32_t kSoundCurveMaxPoints = 16;

struct SoundCurvePoint {
  float x = 0.0f, y = 0.0f;
};

struct SoundCurve {
  uint32_t count = 0;
  SoundCurvePoint points[kSoundCurveMaxPoints];
};

// A stored curve: u32 version 0 (any other reads nothing more and leaves the
// curve empty), u32 count, then per point u32 point version and, for
// version 0, f32 x, f32 y and a byte (2 more bytes follow when it is not
// 0). Points past 16 are read and dropped. False when the stream failed.
bool SoundCurve_Load(SoundCurve* curve, ChunkReader* r);
// 8 points of an engine curve over its own domain, x scaled by `xScale`.
void SoundCurve_FromCurve(SoundCurve* out, const Curve* curve, float xScale);
// Clamped to the end points; 0 without points.
float SoundCurve_Evaluate(const SoundCurve* curve, float x);
// The x from which the curve keeps its final value (0 with fewer than 2
// points).
float SoundCurve_SettledX(const SoundCurve* curve);
// Appends and sorts by x; null (nothing added) when the curve is full.
const SoundCurvePoint* SoundCurve_AddPoint(SoundCurve* curve, float x, float y);
// Inserts at index (<= count); null when full or the index is beyond the count.
const SoundCurvePoint* SoundCurve_InsertPoint(SoundCurve* curve, uint32_t index, const SoundCurvePoint& point);
