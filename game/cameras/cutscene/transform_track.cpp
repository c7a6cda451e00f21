// Evaluation of the cutscene transform track: the spline, the arc-length
// and speed tables, time wrapping and the rotations.
#include "game/cameras/cutscene/transform_track.h"

#include <cmath>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"

namespace {
inline float TrackClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Hold(const CutsceneTransformTrack* t, int32_t i) { return t->holds[uint32_t(i)]; }
// Key i sits at points[i + 1], as the slots before the first key and after the last hold outer
// control points. A track with one key has no such slots and keeps its point at index 0.
inline Vec3 Key(const CutsceneTransformTrack* t, int32_t i) { return t->points[uint32_t(i) + 1]; }
inline bool Straight(const CutsceneTransformTrack* t, int32_t s) { return (t->segmentFlags[uint32_t(s)] & kSegmentStraight) != 0; }

// The sample-table refinement of a fraction on a curved segment: the
// fraction at which the path has run `distance`.
float RefineBySamples(const CutsceneTransformTrack* t, int32_t s, float distance, float u) {
  // Straight segments need no table, since distance and fraction grow together there.
  if (t->samples.empty() || Straight(t, s)) return u;
  // The samples are distances from the start of the track, not of the segment. The entry just past
  // this segment's block is the next segment's first sample, or the closing total.
  const float* sm = &t->samples[kTrackSamplesPerSegment * uint32_t(s)];
  uint32_t j = 0;
  while (j < kTrackSamplesPerSegment && !(distance <= sm[j + 1])) ++j;
  // Each sample stands for a step of 0.05 in u. With sm[3] = 6, sm[4] = 8 and a distance of 7, j
  // is 3 and u becomes 0.15 + 0.05 * 0.5 = 0.175.
  u = float(j) * 0.05f;
  if (j < kTrackSamplesPerSegment) {
    const float a = distance - sm[j], b = sm[j + 1] - sm[j];
    if (a > 0.0f && b > 0.0f) u += 0.05f * (a / b);
  }
  return u > 1.0f ? 1.0f : u;
}
}  // namespace

// The curve passes through p1 at u = 0 and p2 at u = 1; p0 and p3 only shape the tangents, which
// are (p2 - p0) / 2 at p1 and (p3 - p1) / 2 at p2.
Vec3 CatmullRom_Evaluate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
  const float u2 = u * u, u3 = u2 * u;
  auto c = [&](float a0, float a1, float a2, float a3) {
    return 0.5f * ((a2 - a0) * u + (2 * a0 - 5 * a1 + 4 * a2 - a3) * u2 + (3 * a1 - a0 - 3 * a2 + a3) * u3) + a1;
  };
  return Vec3{c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y), c(p0.z, p1.z, p2.z, p3.z)};
}

// Leaves a usable blank track with keys one time unit apart. The arc lengths stay zero until
// CutsceneTransformTrack_Precompute runs, which must follow once the keys are filled in.
void CutsceneTransformTrack_SetKeys(CutsceneTransformTrack* t, uint32_t k) {
  t->keyCount = k;
  t->lastKey = int32_t(k) - 1;
  t->points.assign(k == 1 ? 1 : k + 2, Vec3{0, 0, 0});
  t->times.resize(k);
  for (uint32_t i = 0; i < k; ++i) t->times[i] = float(i);
  t->holds.assign(k, 0.0f);
  t->segmentFlags.assign(k, 0);
  t->rotations.assign(k, Quat_Identity());
  t->arc.assign(k, 0.0f);
  t->speeds.clear();
  t->samples.clear();
  t->totalLength = 0.0f;
}

bool CutsceneTransformTrack_Read(CutsceneTransformTrack* t, ChunkReader* r, uint32_t k, uint32_t version,
                                 uint32_t headerFlags) {
  *t = CutsceneTransformTrack();
  // From version 7 on the chunk carries its own version and key count, which replace the arguments
  // for the rest of the read.
  if (version >= 7) {
    ChunkReader_ReadU32(r, &version);
    ChunkReader_ReadU32(r, &k);
  }
  char name[512];
  ChunkReader_ReadString(r, name, sizeof name);
  // Positions, times, segment flags and rotations: 36 bytes a key.
  if (k == 0 || uint64_t(k) * 36u > ChunkReader_BytesLeft(r) || r->state == kChunkFailed) {
    Console_PrintfNarrow("Cutscene: transform track '%s' has a key count (%u) its chunk cannot hold", name, k);
    return false;
  }
  CutsceneTransformTrack_SetKeys(t, k);
  String_Assign(&t->name, name);
  for (uint32_t i = 0; i < k; ++i) ChunkReader_ReadVec3(r, &t->points[k == 1 ? 0 : i + 1].x);
  for (uint32_t i = 0; i < k; ++i) ChunkReader_ReadF32(r, &t->times[i]);
  for (uint32_t i = 0; i < k; ++i) ChunkReader_ReadI32(r, &t->segmentFlags[i]);
  uint32_t holds = 0;
  // Newer data stores a hold count; older data has either one hold per key or none, depending on
  // bit 0 of the header flags.
  if (version >= 7) {
    ChunkReader_ReadU32(r, &holds);
  } else if (headerFlags & 1u) {
    holds = k;
  }
  // Checks the holds, the flags word and the rotations together, in 64 bits so that a huge count
  // cannot wrap round.
  if (uint64_t(holds) * 4u + 4u + uint64_t(k) * 16u > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("Cutscene: transform track '%s' has a hold count (%u) its chunk cannot hold", name, holds);
    *t = CutsceneTransformTrack();
    return false;
  }
  // One hold per key: a longer list is read and dropped, a shorter one
  // leaves the other keys without hold.
  for (uint32_t i = 0; i < holds; ++i) {
    float h = 0.0f;
    ChunkReader_ReadF32(r, &h);
    if (i < k) t->holds[i] = h;
  }
  uint32_t flags = 0;
  ChunkReader_ReadU32(r, &flags);
  t->flags = uint8_t(flags);
  for (uint32_t i = 0; i < k; ++i) ChunkReader_ReadVec4(r, &t->rotations[i].x);
  if (r->state == kChunkFailed) {
    *t = CutsceneTransformTrack();
    return false;
  }
  // Has to wait until the points, times, holds and flags are all in place, as the tables are
  // derived from them.
  CutsceneTransformTrack_Precompute(t);
  return true;
}

// Gives the first and last segments the outer neighbours their curves need. A closed path treats
// its last key as the same place as its first, so the neighbours are taken from the far end. An
// open path mirrors instead: keys at 1 and 3 put the outer point at -1.
void CutsceneTransformTrack_SetEndPoints(CutsceneTransformTrack* t) {
  const uint32_t k = t->keyCount;
  if (k < 2) return;
  std::vector<Vec3>& p = t->points;
  if ((t->flags & kTrackClosed) && k > 2) {
    p[0] = p[k - 1];  // key k - 2
    p[k + 1] = p[2];  // key 1
  } else {
    p[0] = Vec3_Sub(Vec3_Scale(p[1], 2.0f), p[2]);
    p[k + 1] = Vec3_Sub(Vec3_Scale(p[k], 2.0f), p[k - 1]);
  }
}

Vec3 CutsceneTransformTrack_EvaluateSegment(const CutsceneTransformTrack* t, int32_t s, float u) {
  if (t->keyCount == 1) return t->points[0];
  const Vec3 p1 = Key(t, s), p2 = Key(t, s + 1);
  if (Straight(t, s)) return Vec3_Lerp(p1, p2, u);
  // These are keys s - 1 and s + 2, or the outer points at either end of the track.
  Vec3 p0 = t->points[uint32_t(s)], p3 = t->points[uint32_t(s) + 3];
  // A straight neighbour bends the outer point so that the curve leaves
  // along the line.
  if (s > 0 && Straight(t, s - 1)) p0 = Vec3_Add(p0, Vec3_Sub(p2, p1));
  // The tangent at p2 is (p3 - p1) / 2, so adding p1 - p2 turns it into (p3 - p2) / 2, which is
  // parallel to the straight segment that follows. The line above does the same at p1.
  if (s + 1 < t->lastKey && Straight(t, s + 1)) p3 = Vec3_Add(p3, Vec3_Sub(p1, p2));
  return CatmullRom_Evaluate(p0, p1, p2, p3, u);
}

// Must run again after a change to the points, times, holds or flags. The outer points come first
// because curve evaluation reads them, and the speeds come last because they need the arc lengths.
void CutsceneTransformTrack_Precompute(CutsceneTransformTrack* t) {
  const uint32_t k = t->keyCount;
  if (k < 2) return;
  CutsceneTransformTrack_SetEndPoints(t);
  const int32_t last = t->lastKey;
  t->arc.assign(k, 0.0f);
  const bool sampled = (t->flags & kTrackArcLength) != 0;
  // The extra entry closes the last segment, so that a search can read one sample past its block.
  if (sampled) t->samples.assign(kTrackSamplesPerSegment * (k - 1) + 1, 0.0f);
  else t->samples.clear();
  for (int32_t s = 0; s < last; ++s) {
    float* sm = sampled ? &t->samples[kTrackSamplesPerSegment * uint32_t(s)] : nullptr;
    float length = 0.0f;
    if (Straight(t, s)) {
      length = Vec3_Length(Vec3_Sub(Key(t, s + 1), Key(t, s)));
      // Straight segments are sampled too, because a curved segment before them reads their first
      // entry as its own end.
      if (sm)
        for (uint32_t j = 0; j < kTrackSamplesPerSegment; ++j) sm[j] = t->arc[uint32_t(s)] + float(j) * length * 0.05f;
    } else {
      Vec3 prev = CutsceneTransformTrack_EvaluateSegment(t, s, 0.0f);
      for (uint32_t j = 0; j < kTrackSamplesPerSegment; ++j) {
        // Stored before the step is added, so entry 0 equals the arc length at the segment's
        // start.
        if (sm) sm[j] = t->arc[uint32_t(s)] + length;
        const Vec3 p = CutsceneTransformTrack_EvaluateSegment(t, s, float(j + 1) * 0.05f);
        length += Vec3_Length(Vec3_Sub(p, prev));
        prev = p;
      }
    }
    t->arc[uint32_t(s) + 1] = t->arc[uint32_t(s)] + length;
  }
  t->totalLength = t->arc[uint32_t(last)];
  if (sampled) t->samples.back() = t->totalLength;

  if (!(t->flags & kTrackEased)) {
    // An empty table means there is no easing to apply.
    t->speeds.clear();
    return;
  }
  std::vector<float>& v = t->speeds;
  v.assign(k, 0.0f);
  const std::vector<float>& tm = t->times;
  const std::vector<float>& a = t->arc;
  // First estimate: the mean speed between the neighbouring keys, less the hold at the earlier
  // one. With times 0, 1, 2 and arc lengths 0, 2, 6 the speeds are 2, 3 and 4. Keys marked
  // kSegmentNoSpeed stay at 0, so eased motion comes to rest there.
  for (int32_t i = 0; i <= last; ++i) {
    if (t->segmentFlags[uint32_t(i)] & kSegmentNoSpeed) continue;
    const int32_t lo = i > 0 ? i - 1 : 0, hi = i < last ? i + 1 : last;
    const float dt = tm[uint32_t(hi)] - tm[uint32_t(lo)] - Hold(t, lo);
    v[uint32_t(i)] = dt != 0.0f ? (a[uint32_t(hi)] - a[uint32_t(lo)]) / dt : 0.0f;
  }
  // Second pass: b and c are the speeds at which the two ends of each adjoining segment would
  // average to its mean speed, and the key takes their mean. It works in place, so the earlier key
  // is already refined: 2, 3, 4 becomes 1.5, 3.25, 4.375.
  for (int32_t i = 0; i <= last; ++i) {
    if (t->segmentFlags[uint32_t(i)] & kSegmentNoSpeed) continue;
    const uint32_t u = uint32_t(i);
    float b = v[u], c = v[u];
    if (i > 0) {
      const float dtPrev = tm[u] - tm[u - 1] - t->holds[u - 1];
      if (dtPrev != 0.0f) b = std::fmax(2.0f * (a[u] - a[u - 1]) / dtPrev - v[u - 1], 0.0f);
    }
    if (i < last) {
      const float dtNext = tm[u + 1] - tm[u] - t->holds[u];
      if (dtNext != 0.0f) c = std::fmax(2.0f * (a[u + 1] - a[u]) / dtNext - v[u + 1], 0.0f);
    }
    v[u] = (c + b) * 0.5f;
  }
  // The first and last key form the seam of a closed loop, so they share one speed to avoid a
  // jump. A stop at either one stops both.
  if ((t->flags & kTrackLoop) && (t->flags & kTrackClosed)) {
    const uint32_t l = uint32_t(last);
    if (v[0] != 0.0f && v[l] != 0.0f) v[0] = v[l] = (v[0] + v[l]) * 0.5f;
    else v[0] = v[l] = 0.0f;
  }
}

// Times before the start are clamped and never wrapped, and a time exactly at the end stays there.
// For a loop from 2 to 6, time 9 gives q = 1.75 and so 2 + 0.75 * 4 = 5.
float CutsceneTransformTrack_WrapTime(const CutsceneTransformTrack* t, float time) {
  if (!t->keyCount) return time;
  const float start = CutsceneTransformTrack_StartTime(t), end = CutsceneTransformTrack_EndTime(t);
  if (time < start) return start;
  if (time <= end) return time;
  if ((t->flags & kTrackLoop) && end > start) {
    const float span = end - start;
    const float q = (time - start) / span;
    return TrackClamp(start + (q - std::floor(q)) * span, start, end);
  }
  return end;
}

// Turns a time into a segment and a fraction: first linear in time after the hold, then eased,
// then corrected for arc length. Flags set in ignore leave out the later stages. A time exactly on
// an inner key belongs to the segment that ends there.
void CutsceneTransformTrack_FindSegment(const CutsceneTransformTrack* t, float time, uint8_t ignore, int32_t* segment,
                                        float* fraction) {
  *segment = 0;
  *fraction = 0.0f;
  if (t->keyCount < 2) return;
  const int32_t last = t->lastKey;
  float tt = TrackClamp(CutsceneTransformTrack_WrapTime(t, time), t->times[0], t->times[uint32_t(last)]);
  int32_t s = 0;
  while (s < last - 1 && !(tt <= t->times[uint32_t(s) + 1])) ++s;
  // The hold delays departure from key s. With the key at 2, a hold of 1 and the next key at 5,
  // the fraction stays 0 until 3 and is 0.5 at 4.
  const float begin = t->times[uint32_t(s)] + Hold(t, s);
  const float span = t->times[uint32_t(s) + 1] - begin;
  float u = (span > 0.0f && tt > begin) ? (tt - begin) / span : 0.0f;
  const uint8_t flags = uint8_t(t->flags & ~ignore);
  const float d = t->arc[uint32_t(s) + 1] - t->arc[uint32_t(s)];
  if ((flags & kTrackEased) && !t->speeds.empty() && span > 0.0f && d > 0.0f) {
    const float h0 = span * t->speeds[uint32_t(s)], h1 = span * t->speeds[uint32_t(s) + 1];
    // A cubic for the share of distance covered, running from 0 to 1 with the keys' speeds at its
    // ends. With both speeds 0, a quarter of the time covers 0.15625 of the distance.
    u = TrackClamp((((2 * h0 + 2 * h1 - 4 * d) * u + (6 * d - 4 * h0 - 2 * h1)) * u + 2 * h0) * u / (2 * d), 0.0f, 1.0f);
  }
  // Until here u is a share of the distance; this finds the curve parameter at which that distance
  // has been run.
  if (flags & kTrackArcLength) u = RefineBySamples(t, s, t->arc[uint32_t(s)] + d * u, u);
  *segment = s;
  *fraction = u;
}

void CutsceneTransformTrack_FindByDistance(const CutsceneTransformTrack* t, float distance, int32_t* segment,
                                           float* fraction) {
  *segment = 0;
  *fraction = 0.0f;
  if (t->keyCount < 2) return;
  const int32_t last = t->lastKey;
  const float d = TrackClamp(distance, t->arc[0], t->arc[uint32_t(last)]);
  int32_t s = 0;
  while (s < last - 1 && !(d <= t->arc[uint32_t(s) + 1])) ++s;
  const float len = t->arc[uint32_t(s) + 1] - t->arc[uint32_t(s)];
  // The linear share is the final answer when the segment is straight or the track has no samples.
  const float u = len > 0.0f ? (d - t->arc[uint32_t(s)]) / len : 0.0f;
  *segment = s;
  *fraction = RefineBySamples(t, s, d, u);
}

namespace {
// Blend weight towards the next track past this one's end, or -1.
float BlendWeight(const CutsceneTransformTrack* t, float time, const CutsceneTransformTrack* next, float* nextStart) {
  if (!(t->flags & kTrackBlendToNext) || !next || !next->keyCount) return -1.0f;
  const float e = CutsceneTransformTrack_EndTime(t), n = CutsceneTransformTrack_StartTime(next);
  // Blending covers the gap between the two tracks. If this one ends at 4 and the next starts at
  // 6, time 5 gives 0.5, and from 6 on the weight stays 1.
  if (!(time > e) || !(n > e)) return -1.0f;
  *nextStart = n;
  return std::fmin((time - e) / (n - e), 1.0f);
}
}  // namespace

void CutsceneTransformTrack_GetPosition(const CutsceneTransformTrack* t, float time, Vec3* out,
                                        const CutsceneTransformTrack* next) {
  if (!t->keyCount) {
    *out = Vec3{0, 0, 0};
    return;
  }
  if (t->keyCount == 1) {
    *out = t->points[0];
  } else {
    int32_t s;
    float u;
    CutsceneTransformTrack_FindSegment(t, time, 0, &s, &u);
    *out = CutsceneTransformTrack_EvaluateSegment(t, s, u);
  }
  float n = 0.0f;
  const float w = BlendWeight(t, time, next, &n);
  if (w >= 0.0f) {
    Vec3 target;
    // Passing null for the next track keeps the blend from running on into a third one.
    CutsceneTransformTrack_GetPosition(next, n, &target, nullptr);
    *out = Vec3_Lerp(*out, target, w);
  }
}

Vec3 CutsceneTransformTrack_GetDirection(const CutsceneTransformTrack* t, float distance) {
  if (t->keyCount < 2) {
    Matrix3 m;
    Quat_ToMatrix3(t->rotations.empty() ? Quat_Identity() : t->rotations[0], &m);
    return Matrix3_Column(m, 2);
  }
  int32_t s;
  float u;
  // Takes the chord between points 0.1 units either side. Near an end the lookup clamps the
  // distance, which shortens the chord. If both points coincide, the result is a zero vector.
  CutsceneTransformTrack_FindByDistance(t, distance + 0.1f, &s, &u);
  const Vec3 ahead = CutsceneTransformTrack_EvaluateSegment(t, s, u);
  CutsceneTransformTrack_FindByDistance(t, distance - 0.1f, &s, &u);
  Vec3 d = Vec3_Sub(ahead, CutsceneTransformTrack_EvaluateSegment(t, s, u));
  if (Vec3_LengthSq(d) > 0.0f) Vec3_Normalize(&d);
  return d;
}

// Key rotation returns the interpolated keys directly. Otherwise the track faces along its path,
// and path rotation takes just the roll from the keys.
void CutsceneTransformTrack_GetRotationRaw(const CutsceneTransformTrack* t, float time, Matrix3* out) {
  if (!t->keyCount) {
    *out = Matrix3_Identity();
    return;
  }
  float roll = 0.0f;
  if (t->flags & (kTrackKeyRotation | kTrackPathRotation)) {
    Quat q = t->rotations[0];
    if (t->keyCount > 1) {
      int32_t s;
      float u;
      CutsceneTransformTrack_FindSegment(t, time, 0, &s, &u);
      Quat_Slerp(&q, t->rotations[uint32_t(s)], t->rotations[uint32_t(s) + 1], u);
    }
    Matrix3 r;
    Quat_ToMatrix3(q, &r);
    if (t->flags & kTrackKeyRotation) {
      *out = r;
      return;
    }
    // When this element reaches 1 in size, both atan2 arguments are zero and the roll has no
    // defined value, so it stays 0.
    if (std::fabs(r.m[1][2]) < 1.0f) roll = std::atan2(r.m[1][0], r.m[1][1]);
  }
  float distance = 0.0f;
  if (t->keyCount > 1) {
    int32_t s;
    float u;
    // Arc-length correction is left out because the next line needs the share of distance, not the
    // curve parameter.
    CutsceneTransformTrack_FindSegment(t, time, kTrackArcLength, &s, &u);
    distance = t->arc[uint32_t(s)] + (t->arc[uint32_t(s) + 1] - t->arc[uint32_t(s)]) * u;
  }
  Vec3 dir = CutsceneTransformTrack_GetDirection(t, distance);
  if (!(t->flags & kTrackKeepPitch)) {
    dir.y = 0.0f;
    // A purely vertical or zero direction has no heading; falling back to the x axis avoids a
    // division by zero.
    if (dir.x == 0.0f && dir.z == 0.0f) dir.x = 1.0f;
    const float l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    dir.x /= l;
    dir.z /= l;
  }
  Matrix3 m;
  Matrix3_FromDirection(&m, dir);
  if (t->flags & kTrackPathRotation) {
    Vec3 angles = Matrix3_ToEuler(m);
    angles.z = roll;
    Matrix3_FromEuler(angles, out);
    return;
  }
  *out = m;
}

void CutsceneTransformTrack_GetRotation(const CutsceneTransformTrack* t, float time, Matrix3* out,
                                        const CutsceneTransformTrack* next) {
  CutsceneTransformTrack_GetRotationRaw(t, time, out);
  float n = 0.0f;
  const float w = BlendWeight(t, time, next, &n);
  // A negative weight means no blend, and the rotation already in out stands.
  if (w < 0.0f) return;
  Matrix3 target;
  CutsceneTransformTrack_GetRotationRaw(next, n, &target);
  Quat a, b, q;
  Matrix3_ToQuat(&a, *out);
  Matrix3_ToQuat(&b, target);
  Quat_Slerp(&q, a, b, w);
  Quat_ToMatrix3(q, out);
}

float CutsceneTransformTrack_GetSpeed(const CutsceneTransformTrack* t, float time) {
  if (t->keyCount < 2) return 0.0f;
  const float tt = CutsceneTransformTrack_WrapTime(t, time);
  if (tt >= t->times[uint32_t(t->lastKey)]) return 0.0f;
  int32_t s;
  float u;
  // Both later stages are left out because the formulas below need the plain share of time.
  CutsceneTransformTrack_FindSegment(t, tt, kTrackEased | kTrackArcLength, &s, &u);
  if (tt < t->times[uint32_t(s)] + Hold(t, s)) return 0.0f;
  const float span = t->times[uint32_t(s) + 1] - t->times[uint32_t(s)] - Hold(t, s);
  const float d = t->arc[uint32_t(s) + 1] - t->arc[uint32_t(s)];
  if (t->flags & kTrackEased) {
    if (t->speeds.empty() || !(d > 0.0f) || !(span > 0.0f)) return 0.0f;
    const float h0 = span * t->speeds[uint32_t(s)], h1 = span * t->speeds[uint32_t(s) + 1];
    // The derivative of the easing cubic in CutsceneTransformTrack_FindSegment, scaled to distance
    // per unit of time. It gives the first key's speed at u = 0 and the second key's at u = 1.
    return ((3 * (2 * h0 + 2 * h1 - 4 * d) * u + 2 * (6 * d - 4 * h0 - 2 * h1)) * u + 2 * h0) / (2 * span);
  }
  // Without easing the speed is constant over the segment: 6 units in a span of 2 give 3.
  return span != 0.0f ? d / span : 0.0f;
}
