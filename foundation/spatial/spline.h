// Cubic spline paths through control points, with corner (straight) flags,
// a cumulative length table and their stream record. The path owners
// (navigation splines, spline entities, oriented splines) build on it.
//
//   Spline s;
//   Vec3 pts[3] = {...};
//   Spline_SetPoints(&s, 3, pts);       // 5 control points: a phantom at each end
//   Vec3 p;
//   Spline_EvaluateSegment(&s, 0, 0.5f, &p);
//
// With m control points there are m - 3 segments; segment i runs from point
// i + 1 to point i + 2 and is shaped by points i and i + 3. Flag i (bit 0)
// marks the segment that starts at given point i as straight.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/math/vec.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

class Spline {
 public:
  Spline() = default;
  Spline(const Spline&) = delete;
  Spline& operator=(const Spline&) = delete;
  virtual ~Spline();
  // The stream record (see Spline_Read); true on success.
  virtual bool Read(ChunkReader* stream);
  virtual bool Write(ChunkWriter* stream) const;
  // The editing slots (Spline_SetPoints .. Spline_Update below).
  virtual bool SetPoints(uint32_t n, const Vec3* points);
  virtual void ExtrapolateEnds();
  virtual bool InsertPoint(uint32_t index, const Vec3& point);
  virtual void RemovePoint(uint32_t index);
  virtual void Update();

  uint32_t controlPointCount = 0;
  Array<Vec3> points;
  ByteArray flags;
  FloatArray lengths;        // cumulative: 0 first, the total length last
  float inverseLength = 0.0f;
};

// Frees the arrays and zeroes the counts and the inverse length.
void Spline_Clear(Spline* s);
// Stores n given points with a phantom point before and after (count n + 2),
// n zero flags, then extrapolates the ends and computes the lengths.
// Nothing happens for n = 0 or null points; false without memory.
bool Spline_SetPoints(Spline* s, uint32_t n, const Vec3* points);
// Point of segment i at t in [0, 1]; a corner segment is the straight line
// between its inner points, and corners beside a segment bend its weights so
// the path reaches them without overshooting. False (out unchanged) for a
// segment the spline does not have: i below 0 or i + 3 not below the control
// point count, bounded by the points stored.
bool Spline_EvaluateSegment(const Spline* s, int32_t i, float t, Vec3* out);
// The cumulative length table (21 samples per curved segment); nothing for
// fewer than 4 control points.
bool Spline_ComputeLengths(Spline* s);
// The total length (0 without segments).
float Spline_TotalLength(const Spline* s);
// Walks by arc length: the distance is clamped to [0, total], the segment
// found in the cumulative length table and the parameter taken as the
// fraction of that segment's length (0 for a segment of no length). The
// point there, and the tangent (the derivative by the segment parameter,
// not normalised; a straight segment gives its chord). Both return the
// distance as given. A spline without a segment gives its first control
// point (the origin when it has none) and a zero tangent.
float Spline_PointAtDistance(const Spline* s, float distance, Vec3* out);
float Spline_TangentAtDistance(const Spline* s, float distance, Vec3* out);

// Stream record: u32 format (0 plain, 1 array blocks; 1 is written), u32
// control point count m; format 1: points, lengths and flags as arrays in
// their stream form; format 0: m points, m - 2 lengths, m - 2 flag bytes;
// then the f32 inverse length as stored. The spline is cleared first. A
// record whose arrays do not match its count is refused (spline cleared).
bool Spline_Read(Spline* s, ChunkReader* stream);
bool Spline_Write(const Spline* s, ChunkWriter* stream);

// ---- editing --------------------------------------------------------------
// With at least 4 control points: point 0 = 2 * point 1 - point 2 and the
// last = 2 * the second to last - the third to last; else nothing.
void Spline_ExtrapolateEnds(Spline* s);
// Inserts p as control point i + 1 with a zero flag at i, then updates.
// The arrays do not grow here: false, nothing changed, when the point or the
// flag array is full or i + 1 lies past the points.
bool Spline_InsertPoint(Spline* s, uint32_t i, const Vec3& p);
// With at least 4 control points: removes control point i and flag i, then
// updates; nothing for an index past the points.
void Spline_RemovePoint(Spline* s, uint32_t i);
// The ends, then the length table (nothing below 4 control points).
void Spline_Update(Spline* s);
