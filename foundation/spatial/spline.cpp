/*
 * Evaluates, measures, edits and streams spline paths. The virtual methods forward to the free
 * functions, which work on the public arrays directly. Setting points or editing them ends by
 * rebuilding the cumulative length table, and the distance functions search that table for a
 * segment and a parameter before weighting its four control points. Code that changes points or
 * flags directly must call the update itself, or distances will follow the old shape. A loaded
 * spline uses the lengths stored in its record and does not recompute them.
 */
#include "foundation/spatial/spline.h"

#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

Spline::~Spline() { Spline_Clear(this); }
bool Spline::Read(ChunkReader* stream) { return Spline_Read(this, stream); }
bool Spline::Write(ChunkWriter* stream) const { return Spline_Write(this, stream); }

void Spline_Clear(Spline* s) {
  Array_Free(s->points);
  Array_Free(s->flags);
  Array_Free(s->lengths);
  s->controlPointCount = 0;
  s->inverseLength = 0.0f;
}

namespace {
// A flag past the end of the array counts as clear, so a spline with fewer flags than segments
// treats the rest as curved.
bool Spline_IsCorner(const Spline* s, uint32_t i) { return i < s->flags.count && (s->flags[i] & 1u) != 0; }
}  // namespace

// `pts` must not point into this spline's own array, which is freed before the copy. Three given
// points make 5 control points, 3 flags, 2 segments and 3 length entries.
bool Spline_SetPoints(Spline* s, uint32_t n, const Vec3* pts) {
  if (n == 0 || !pts) return true;
  Spline_Clear(s);
  // The limit on n keeps n + 2 from wrapping. With all the room reserved up front, the appends
  // below need not be checked.
  if (n > 0x3FFFFFFFu || !Array_Reserve(s->points, n + 2) || !Array_Reserve(s->flags, n) ||
      !Array_Reserve(s->lengths, n)) {
    Spline_Clear(s);
    return false;
  }
  s->controlPointCount = n + 2;
  // The end points are doubled as placeholders for the phantoms. With a single given point there
  // are only 3 control points, so the copies stay and no length table is made.
  Array_Append(s->points, pts[0]);
  for (uint32_t i = 0; i < n; ++i) Array_Append(s->points, pts[i]);
  Array_Append(s->points, pts[n - 1]);
  for (uint32_t i = 0; i < n; ++i) Array_Append(s->flags, uint8_t(0));
  uint32_t m = s->controlPointCount;
  if (m >= 4) {
    s->points[0] = Vec3_Sub(Vec3_Scale(s->points[1], 2.0f), s->points[2]);
    s->points[m - 1] = Vec3_Sub(Vec3_Scale(s->points[m - 2], 2.0f), s->points[m - 3]);
  }
  return Spline_ComputeLengths(s);
}

bool Spline_EvaluateSegment(const Spline* s, int32_t segment, float t, Vec3* out) {
  const uint32_t n = s->controlPointCount < s->points.count ? s->controlPointCount : s->points.count;
  // The sum is taken in 64 bits so that a large segment number cannot wrap past the test.
  if (segment < 0 || uint64_t(segment) + 3 >= n) return false;
  const uint32_t i = uint32_t(segment);
  const Vec3* p = s->points.items + i;
  if (Spline_IsCorner(s, i)) {
    *out = Vec3_Lerp(p[1], p[2], t);
    return true;
  }
  bool prev = i > 0 && Spline_IsCorner(s, i - 1);
  // There is one flag more than there are segments. The last flag starts no segment, but it still
  // counts here as the corner after the final one.
  bool next = i + 3 < n && Spline_IsCorner(s, i + 1);
  float t2 = t * t, t3 = t2 * t;
  // The weights add up to 1 in all four cases and give exactly p[1] at t = 0 and p[2] at t = 1.
  // Without corners, t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625. Next to a corner, the tangent
  // at the shared end becomes half the straight segment's chord instead of half the span between
  // the two neighbouring points, so the curve joins the line in its direction.
  float w0 = -0.5f * t3 + t2 - 0.5f * t;
  float w3 = 0.5f * t3 - 0.5f * t2;
  float w1, w2;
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
  *out = Vec3{w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
              w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
              w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z};
  return true;
}

bool Spline_ComputeLengths(Spline* s) {
  uint32_t m = s->controlPointCount;
  if (m < 4 || s->points.count < m) return true;
  // Only the count is reset; the table is then refilled with a leading 0 and one running total per
  // segment, m - 2 entries in all.
  s->lengths.count = 0;
  if (!Array_Reserve(s->lengths, m - 2)) return false;
  Array_Append(s->lengths, 0.0f);
  float total = 0.0f;
  for (uint32_t i = 0; i + 3 < m; ++i) {
    float len = 0.0f;
    if (Spline_IsCorner(s, i)) {
      len = Vec3_Length(Vec3_Sub(s->points[i + 2], s->points[i + 1]));
    } else {
      Vec3 last;
      Spline_EvaluateSegment(s, int32_t(i), 0.0f, &last);
      // Twenty chords stand in for the arc, so the length of a bent segment comes out slightly
      // short.
      for (int k = 1; k <= 20; ++k) {
        Vec3 p;
        Spline_EvaluateSegment(s, int32_t(i), float(k) * 0.05f, &p);
        len += Vec3_Length(Vec3_Sub(p, last));
        last = p;
      }
    }
    total += len;
    Array_Append(s->lengths, total);
  }
  // Points that all coincide give a total of 0; the inverse is then 0 rather than a division by
  // zero.
  s->inverseLength = total > 0.0f ? 1.0f / total : 0.0f;
  return true;
}

float Spline_TotalLength(const Spline* s) { return s->lengths.count ? s->lengths[s->lengths.count - 1] : 0.0f; }

namespace {
// The segment and parameter at an arc-length distance; false without a
// segment (fewer than four control points or a short length table).
bool Spline_Locate(const Spline* s, float d, uint32_t* segment, float* t) {
  const uint32_t n = s->controlPointCount < s->points.count ? s->controlPointCount : s->points.count;
  if (n < 4 || s->lengths.count < n - 2) return false;
  const float* len = s->lengths.items;
  const float total = len[n - 3];
  if (!(d > 0.0f)) d = 0.0f;  // a distance that is no number starts at 0
  if (d > total) d = total;
  // With lengths 0, 4, 10, a distance of 7 passes entry 4 and lands in segment 1 at t = (7 - 4) /
  // 6 = 0.5. A distance of exactly 4 stays in segment 0 at t = 1.
  uint32_t i = 0;
  while (i + 1 < n - 2 && d > len[i + 1]) ++i;
  const float span = len[i + 1] - len[i];
  *segment = i;
  *t = span > 0.0f && d > len[i] ? (d - len[i]) / span : 0.0f;
  return true;
}
}  // namespace

float Spline_PointAtDistance(const Spline* s, float distance, Vec3* out) {
  uint32_t i = 0;
  float t = 0.0f;
  if (!Spline_Locate(s, distance, &i, &t)) {
    *out = s->points.count ? s->points[0] : Vec3{0, 0, 0};
    return distance;
  }
  // t is a share of the segment's length used directly as the curve parameter, so equal distances
  // within a bent segment give only roughly equal steps.
  Spline_EvaluateSegment(s, int32_t(i), t, out);
  return distance;
}

float Spline_TangentAtDistance(const Spline* s, float distance, Vec3* out) {
  uint32_t i = 0;
  float t = 0.0f;
  if (!Spline_Locate(s, distance, &i, &t)) {
    *out = Vec3{0, 0, 0};
    return distance;
  }
  const uint32_t n = s->controlPointCount;
  const Vec3* p = s->points.items + i;
  if (Spline_IsCorner(s, i)) {
    *out = Vec3_Sub(p[2], p[1]);
    return distance;
  }
  const bool prev = i > 0 && Spline_IsCorner(s, i - 1);
  const bool next = i < n - 3 && Spline_IsCorner(s, i + 1);
  const float t2 = t * t;
  // These are the derivatives of the weights in Spline_EvaluateSegment, case by case; the two sets
  // must be changed together.
  const float w0 = -1.5f * t2 + 2.0f * t - 0.5f;
  const float w3 = 1.5f * t2 - t;
  float w1, w2;
  if (!prev && !next) {
    w1 = 4.5f * t2 - 5.0f * t;
    w2 = -4.5f * t2 + 4.0f * t + 0.5f;
  } else if (!prev) {
    w1 = 6.0f * t2 - 6.0f * t;
    w2 = -6.0f * t2 + 5.0f * t + 0.5f;
  } else if (!next) {
    w1 = 6.0f * t2 - 7.0f * t + 0.5f;
    w2 = -6.0f * t2 + 6.0f * t;
  } else {
    w1 = 7.5f * t2 - 8.0f * t + 0.5f;
    w2 = -7.5f * t2 + 7.0f * t;
  }
  *out = Vec3{w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
              w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
              w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z};
  return distance;
}

bool Spline_Read(Spline* s, ChunkReader* r) {
  Spline_Clear(s);
  uint32_t format = 0, m = 0;
  ChunkReader_ReadU32(r, &format);
  ChunkReader_ReadU32(r, &m);
  // Each point takes 12 bytes in either format, so a count the stream cannot hold is refused
  // before any memory is reserved. At least 2 points are needed to keep m - 2 from wrapping.
  if (format > 1 || m < 2 || uint64_t(m) * 12 > ChunkReader_BytesAvailable(r)) {
    Log_Printf("spline: format %u with %u points refused\n", format, m);
    return false;
  }
  bool ok = true;
  if (format == 1) {
    // The array readers append to what is there; the clear at the top is what makes their counts
    // comparable with m.
    ok = Array12Byte_Read(s->points, r) && FloatArray_Read(s->lengths, r) && ByteArray_Read(s->flags, r);
  } else {
    ok = Array_Reserve(s->points, m) && Array_Reserve(s->lengths, m - 2) && Array_Reserve(s->flags, m - 2);
    for (uint32_t i = 0; ok && i < m; ++i) {
      Vec3 p{};
      ok = ChunkReader_ReadChecked(r, &p, 12) && Array_Append(s->points, p);
    }
    for (uint32_t i = 0; ok && i + 2 < m; ++i) {
      float f = 0.0f;
      ok = ChunkReader_ReadChecked(r, &f, 4) && Array_Append(s->lengths, f);
    }
    for (uint32_t i = 0; ok && i + 2 < m; ++i) {
      uint8_t b = 0;
      ok = ChunkReader_ReadChecked(r, &b, 1) && Array_Append(s->flags, b);
    }
  }
  float inverse = 0.0f;
  if (ok) ok = ChunkReader_ReadChecked(r, &inverse, 4);
  // Evaluation indexes points and lengths by the count: they must match it.
  if (ok && (s->points.count != m || s->lengths.count != m - 2 || s->flags.count > m - 2)) {
    Log_Printf("spline: %u points and %u lengths for a count of %u\n", s->points.count, s->lengths.count, m);
    ok = false;
  }
  if (!ok) {
    Spline_Clear(s);
    return false;
  }
  // Set only once all checks have passed, so a refused record leaves a count of 0.
  s->controlPointCount = m;
  s->inverseLength = inverse;
  return true;
}

bool Spline_Write(const Spline* s, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, s->controlPointCount);
  bool ok = Array12Byte_Write(s->points, w) && FloatArray_Write(s->lengths, w) && ByteArray_Write(s->flags, w);
  ChunkWriter_WriteF32(w, s->inverseLength);
  // The single words are written without a check of their own; the writer's state is tested at the
  // end instead.
  return ok && w->state != kChunkFailed;
}

// ---- editing --------------------------------------------------------------

bool Spline::SetPoints(uint32_t n, const Vec3* pts) { return Spline_SetPoints(this, n, pts); }
void Spline::ExtrapolateEnds() { Spline_ExtrapolateEnds(this); }
bool Spline::InsertPoint(uint32_t index, const Vec3& point) { return Spline_InsertPoint(this, index, point); }
void Spline::RemovePoint(uint32_t index) { Spline_RemovePoint(this, index); }
void Spline::Update() { Spline_Update(this); }

void Spline_ExtrapolateEnds(Spline* s) {
  const uint32_t m = s->controlPointCount;
  if (m < 4 || s->points.count < m) return;
  // Mirrors the second point about the first: x values 2 and 5 put the phantom at -1. The path
  // then leaves its first point in the direction of the second.
  s->points[0] = Vec3_Sub(Vec3_Scale(s->points[1], 2.0f), s->points[2]);
  s->points[m - 1] = Vec3_Sub(Vec3_Scale(s->points[m - 2], 2.0f), s->points[m - 3]);
}

bool Spline_InsertPoint(Spline* s, uint32_t i, const Vec3& p) {
  // Both arrays are checked first, so a refused insert leaves no half edit.
  if (s->points.count >= s->points.capacity || s->flags.count >= s->flags.capacity) return false;
  if (uint64_t(i) + 1 > s->points.count || i > s->flags.count) return false;
  Vec3* pts = s->points.items;
  // Shifts from the back so that no element is overwritten before it has moved. Index 0 puts the
  // new point right after the leading phantom, making it the path's first point.
  for (uint32_t k = s->points.count; k > i + 1; --k) pts[k] = pts[k - 1];
  pts[i + 1] = p;
  ++s->points.count;
  uint8_t* f = s->flags.items;
  for (uint32_t k = s->flags.count; k > i; --k) f[k] = f[k - 1];
  f[i] = 0;
  ++s->flags.count;
  ++s->controlPointCount;
  s->lengths.count = 0;
  Spline_Update(s);
  return true;
}

void Spline_RemovePoint(Spline* s, uint32_t i) {
  if (s->controlPointCount < 4 || i >= s->points.count) return;
  Vec3* pts = s->points.items;
  for (uint32_t k = i; k + 1 < s->points.count; ++k) pts[k] = pts[k + 1];
  --s->points.count;
  if (i < s->flags.count) {
    uint8_t* f = s->flags.items;
    for (uint32_t k = i; k + 1 < s->flags.count; ++k) f[k] = f[k + 1];
    --s->flags.count;
  }
  --s->controlPointCount;
  // Emptied here because the update does nothing below 4 control points: taking one from a path of
  // 4 must leave a total length of 0, not the old table.
  s->lengths.count = 0;
  Spline_Update(s);
}

void Spline_Update(Spline* s) {
  // The ends come first, since the phantoms shape the first and last segments that are then
  // measured.
  Spline_ExtrapolateEnds(s);
  Spline_ComputeLengths(s);
}
