// The keyframed path a cutscene actor follows ("CTTR"): key positions joined
// by a uniform Catmull-Rom spline or straight segments, key times with
// optional holds, key rotations, and arc-length and speed tables computed
// once at load so that motion can be spaced evenly along the path or eased
// between keys. An actor owns its tracks in time order; a track with flag
// 0x01 blends into the next one after its end.
//
//   CutsceneTransformTrack t;
//   CutsceneTransformTrack_SetKeys(&t, 3);           // or _Read from a chunk
//   t.points[1] = ...; t.times[1] = ...;             // key i is point i + 1
//   CutsceneTransformTrack_Precompute(&t);
//   Vec3 p;
//   CutsceneTransformTrack_GetPosition(&t, 1.5f, &p, next);
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/containers/string.h"
#include "foundation/math/quat.h"

class ChunkReader;

// Track flags.
constexpr uint8_t kTrackBlendToNext = 0x01;
constexpr uint8_t kTrackKeyRotation = 0x02;
constexpr uint8_t kTrackPathRotation = 0x04;
constexpr uint8_t kTrackKeepPitch = 0x08;
constexpr uint8_t kTrackLoop = 0x10;
constexpr uint8_t kTrackClosed = 0x20;
constexpr uint8_t kTrackArcLength = 0x40;
constexpr uint8_t kTrackEased = 0x80;
// Segment flags.
constexpr int32_t kSegmentStraight = 0x1;
constexpr int32_t kSegmentNoSpeed = 0x2;
constexpr uint32_t kTrackSamplesPerSegment = 20;

struct CutsceneTransformTrack {
  uint32_t keyCount = 0;
  // k + 2 control points (0 and k + 1 the extra end points, i + 1 key i), or
  // the one key.
  std::vector<Vec3> points;
  std::vector<float> times;        // k, ascending
  std::vector<float> holds;        // k (zeros when the track stores none)
  std::vector<int32_t> segmentFlags;  // k
  std::vector<float> speeds;       // k, flag 0x80 only
  uint8_t flags = 0;
  int32_t lastKey = -1;
  std::vector<float> arc;          // k: path length from key 0 to key i
  float totalLength = 0.0f;
  std::vector<Quat> rotations;     // k
  std::vector<float> samples;      // 20 (k - 1) + 1, flag 0x40 only
  String name;
};

// Sizes the track for k keys (k >= 1) with the defaults: times 0, 1, 2...,
// no holds, segment flags 0, identity rotations.
void CutsceneTransformTrack_SetKeys(CutsceneTransformTrack* t, uint32_t keyCount);
// Reads a "CTTR" body (header version and flags, key count from the header
// or, for version 7 and above, from the body) and precomputes. False, with
// a console line, when a count does not fit in what is left of the chunk or
// the key count is 0; the track is then empty.
bool CutsceneTransformTrack_Read(CutsceneTransformTrack* t, ChunkReader* r, uint32_t keyCount, uint32_t version,
                                 uint32_t headerFlags);
void CutsceneTransformTrack_SetEndPoints(CutsceneTransformTrack* t);
void CutsceneTransformTrack_Precompute(CutsceneTransformTrack* t);

inline float CutsceneTransformTrack_StartTime(const CutsceneTransformTrack* t) {
  return t->keyCount ? t->times[0] : 0.0f;
}
inline float CutsceneTransformTrack_EndTime(const CutsceneTransformTrack* t) {
  return t->keyCount ? t->times[t->lastKey] + t->holds[t->lastKey] : 0.0f;
}

float CutsceneTransformTrack_WrapTime(const CutsceneTransformTrack* t, float time);
// The segment and its fraction at a time; `ignore` masks flags 0x40, 0x80.
void CutsceneTransformTrack_FindSegment(const CutsceneTransformTrack* t, float time, uint8_t ignore, int32_t* segment,
                                        float* fraction);
void CutsceneTransformTrack_FindByDistance(const CutsceneTransformTrack* t, float distance, int32_t* segment,
                                           float* fraction);
Vec3 CutsceneTransformTrack_EvaluateSegment(const CutsceneTransformTrack* t, int32_t segment, float fraction);
// Position and rotation at a time, blended towards `next` (null: none).
void CutsceneTransformTrack_GetPosition(const CutsceneTransformTrack* t, float time, Vec3* out,
                                        const CutsceneTransformTrack* next);
void CutsceneTransformTrack_GetRotationRaw(const CutsceneTransformTrack* t, float time, Matrix3* out);
void CutsceneTransformTrack_GetRotation(const CutsceneTransformTrack* t, float time, Matrix3* out,
                                        const CutsceneTransformTrack* next);
Vec3 CutsceneTransformTrack_GetDirection(const CutsceneTransformTrack* t, float distance);
// Path length per second at a time.
float CutsceneTransformTrack_GetSpeed(const CutsceneTransformTrack* t, float time);

// 0.5 ((P2 - P0) u + (2 P0 - 5 P1 + 4 P2 - P3) u^2 + (3 P1 - P0 - 3 P2 + P3) u^3) + P1.
Vec3 CatmullRom_Evaluate(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u);
