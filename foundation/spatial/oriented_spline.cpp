/*
 * Finds a position and a rotation at a distance along a spline, with one rotation key per inner
 * control point. The Spline functions handle the base data and this code adds the keys. Reading
 * and writing share one order: keyed word, spline, then keys.
 */
#include "foundation/spatial/oriented_spline.h"

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

OrientedSpline::~OrientedSpline() { Array_Free(keys); }
bool OrientedSpline::Read(ChunkReader* stream) { return OrientedSpline_Read(this, stream); }
bool OrientedSpline::Write(ChunkWriter* stream) const { return OrientedSpline_Write(this, stream); }

float OrientedSpline_Evaluate(const OrientedSpline* path, float distance, Vec3* position, Quat* rotation) {
  uint32_t m = path->controlPointCount;
  // m points need m - 2 lengths and keys; with too few of them 0 is returned and the outputs stay
  // untouched.
  if (m < 4 || path->keys.count < m - 2 || path->lengths.count < m - 2 || path->points.count < m) return 0.0f;
  const float* L = path->lengths.items;
  uint32_t last = m - 4;  // the last segment
  float total = L[m - 3];
  float d = distance;
  // The negated test also sends a NaN distance to 0.
  if (!(d > 0.0f)) d = 0.0f;
  if (d > total) d = total;
  uint32_t i = 0;
  while (i < last && !(d <= L[i + 1])) ++i;
  // With L = {0, 2, 6} and d = 3, segment 1 is chosen and a = (3 - 2) / 4 = 0.25. A segment of
  // zero length gives a = 0 instead of a division by 0.
  float span = L[i + 1] - L[i];
  float a = (span > 0.0f && d > L[i]) ? (d - L[i]) / span : 0.0f;
  Spline_EvaluateSegment(path, int32_t(i), a, position);
  Quat_Slerp(rotation, path->keys[i], path->keys[i + 1], a);
  return d;
}

namespace {
bool OrientedSpline_ReadKeys(OrientedSpline* path, ChunkReader* r, uint32_t n) {
  if (uint64_t(n) * 16 > ChunkReader_BytesAvailable(r)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    Quat q{};
    if (!ChunkReader_ReadChecked(r, &q, 16) || !Array_Append(path->keys, q)) return false;
  }
  return true;
}
}  // namespace

bool OrientedSpline_Read(OrientedSpline* path, ChunkReader* r) {
  Array_Free(path->keys);
  uint32_t keyed = 0;
  ChunkReader_ReadU32(r, &keyed);
  if (!Spline_Read(path, r)) return false;
  uint32_t room = path->controlPointCount >= 2 ? path->controlPointCount - 2 : 0;
  if (!Array_Reserve(path->keys, room)) return false;
  bool ok;
  if (keyed != 0) {
    uint32_t version = 0, count = 0;
    ChunkReader_ReadU32(r, &version);
    if (version != 1) {
      Log_Printf("oriented spline: key version %u not read\n", version);
      return false;
    }
    ChunkReader_ReadU32(r, &count);
    // Fewer keys than inner points are accepted, but OrientedSpline_Evaluate then returns 0.
    if (count > room) {
      Log_Printf("oriented spline: %u keys for %u inner points\n", count, room);
      return false;
    }
    ok = OrientedSpline_ReadKeys(path, r, count);
  } else {
    ok = OrientedSpline_ReadKeys(path, r, room);
  }
  // Drops the keys appended before a failure.
  if (!ok) Array_Free(path->keys);
  return ok;
}

bool OrientedSpline_Write(const OrientedSpline* path, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 1);
  bool ok = Spline_Write(path, w);
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, path->keys.count);
  for (uint32_t i = 0; i < path->keys.count; ++i) ChunkWriter_WriteVec4(w, &path->keys[i].x);
  // The key writes are not checked one by one; the stream state tells of a failure among them.
  return ok && w->state != kChunkFailed;
}
