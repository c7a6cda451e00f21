// Clip evaluation over the clips the resource reader keeps in the animation
// registry (resources/animation/animation.h): key times, rotation and
// translation keys of the plain and compressed layouts, track evaluation
// with a per-instance key cursor, and the root-motion queries.
//
//   KeyCursor cursor;                                   // searches on first use
//   Vec3 t; Quat q;
//   AnimClip_EvaluateTrack(clip, track, phase, &t, &q, &cursor);
//
// Clip data comes from files: every track, key, rotation and translation
// index is checked against the clip's arrays and a bad one yields nothing.
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "resources/animation/animation.h"

struct SkinnedModel;

// A clip in memory is the registry's Animation record.
using AnimClip = Animation;

// Clip flags: additive data, keys relative to the bind pose, rotations too.
constexpr uint32_t kClipAdditive = kAnimFlag1;
constexpr uint32_t kClipBindRelative = kAnimFlag2;
constexpr uint32_t kClipBindRelativeRotation = kAnimFlag4;

// The time of a compressed key: 0xFFFF is exactly 1, else v x 1/65535-ish.
float AnimClip_DecodeKeyTime(uint16_t v);

struct KeyCursor {
  Quat rotationA{0, 0, 0, 1}, rotationB{0, 0, 0, 1};
  Vec3 translationA{0, 0, 0}, translationB{0, 0, 0};
  float t0 = -1.0f, t1 = -1.0f, t2 = -1.0f;
  int32_t key = -1;
};

// Tracks of the clip including the root track.
uint32_t AnimClip_TrackTotal(const AnimClip* clip);
bool AnimClip_IsCompressed(const AnimClip* clip);
// Keys of a track; 0 for a bad index or a track whose keys lie outside the
// clip's arrays.
int32_t AnimClip_KeyCount(const AnimClip* clip, int32_t track);
float AnimClip_GetKeyTime(const AnimClip* clip, int32_t track, int32_t key);
bool AnimClip_GetRotationKey(const AnimClip* clip, Quat* out, int32_t track, int32_t key);
Vec3 AnimClip_GetTranslationKey(const AnimClip* clip, int32_t track, int32_t key);
// True when something was written.
bool AnimClip_EvaluateTrack(const AnimClip* clip, int32_t track, float t, Vec3* outTranslation, Quat* outRotation,
                            KeyCursor* cursor);

// The clip's root scale for a skeleton (1 without one).
float AnimClip_RootScale(const AnimClip* clip, const SkinnedModel* skeleton);
// Root speed in units per second (the clip's second header word as a float).
float AnimClip_RootSpeed(const AnimClip* clip);

bool AnimClip_SampleRootTrack(const AnimClip* clip, const SkinnedModel* skeleton, float phase, Vec3* outTranslation,
                              Quat* outRotation, bool mirrored);
bool AnimClip_RootVelocity(const AnimClip* clip, const SkinnedModel* skeleton, float phase, float duration, Vec3* out,
                           bool mirrored, bool reversed);
bool AnimClip_RootTurn(const AnimClip* clip, float phase, float duration, Vec3* outAxis, float* outRate, bool mirrored,
                       bool reversed);

// Markers ({bits, start, end, direction flags 2 forward / 4 reversed}) and
// effect events ({start, end, event hash, flags, bone hash}) as stored.
struct ClipMarker {
  uint32_t bits;
  float start, end;
  uint32_t directions;
};
uint32_t AnimClip_MarkerCount(const AnimClip* clip);
ClipMarker AnimClip_Marker(const AnimClip* clip, uint32_t index);
