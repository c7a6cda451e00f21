/*
 * Reads animation clips in two layouts, a plain one with full key arrays and a packed one with
 * per-track headers and quantised times, behind one set of key accessors. The accessors recheck
 * the track and key against the clip's arrays on every call, so evaluation and the root queries
 * need no layout knowledge of their own. Evaluation finds the two keys around a time, through a
 * cursor if one is given, and interpolates between them. The root queries run on the extra track
 * stored after the bone tracks and derive position, velocity or turn from it, with optional
 * scaling, mirroring and reversal.
 */
#include "animation/playback/anim_clip.h"

#include <cmath>
#include <cstring>

#include "resources/models/skinned_model.h"

namespace {
float ClipBitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A packed track's header {key count, first rotation/time, translation kind,
// first translation}, validated against the clip's arrays.
struct ClipPackedTrack {
  uint32_t keys, first, shared, firstTranslation;
};

// A track with no keys succeeds before its array ranges are checked, so first and firstTranslation
// may then be out of range. Callers stay in bounds by testing the key against keys before
// indexing.
bool ClipPackedTrackGet(const AnimClip* clip, int32_t track, ClipPackedTrack* out) {
  if (!clip->trackHeaders || track < 0 || uint32_t(track) >= AnimClip_TrackTotal(clip)) return false;
  const uint16_t* h = clip->trackHeaders[track];
  // With header {4, 10, 1, 7} the rotations and times are entries 10 to 13 and the one translation
  // is entry 7, so the clip needs 14 rotations and 8 positions. With a third value other than 1
  // the translations are 7 to 10 and 11 positions are needed.
  out->keys = h[0];
  out->first = h[1];
  out->shared = int16_t(h[2]) == 1 ? 1u : 0u;
  out->firstTranslation = h[3];
  if (out->keys == 0) return true;
  if (uint64_t(out->first) + out->keys > clip->rotationCount || !clip->compressedRotations || !clip->rotationIndices)
    return false;
  const uint64_t translations = out->shared ? 1 : out->keys;
  return uint64_t(out->firstTranslation) + translations <= clip->positionCount && clip->compressedPositions;
}

// Returns null for a bad index or for keys without arrays. An empty track comes back even if its
// arrays are null, so compare the key with keyCount before reading.
const AnimTrack* ClipPlainTrack(const AnimClip* clip, int32_t track) {
  if (!clip->tracks || track < 0 || uint32_t(track) >= AnimClip_TrackTotal(clip)) return nullptr;
  const AnimTrack* t = &clip->tracks[track];
  if (t->keyCount > 0 && (!t->rotations || !t->positions)) return nullptr;
  return t;
}

// Key times of a usable track never run backwards.
bool ClipKeyTimesOrdered(const AnimClip* clip, int32_t track, int32_t keys) {
  float prev = -1e30f;
  for (int32_t k = 0; k < keys; ++k) {
    const float t = AnimClip_GetKeyTime(clip, track, k);
    // Equal neighbouring times pass; the interpolation handles a segment of zero length.
    if (!(t >= prev)) return false;  // also NaN
    prev = t;
  }
  return true;
}

// The segment [k, k + 1] whose start is the last key at or below the phase
// (linear scan, stopping at the second-to-last key).
int32_t ClipRootSegment(const AnimClip* clip, int32_t track, int32_t keys, float phase) {
  // Needs at least two keys, so that k + 1 exists; callers handle a single key themselves. With
  // times 0, 0.25, 0.5, 1 and phase 0.5, k steps to 2 and the segment is [2, 3]. A NaN phase
  // becomes 0, because fmax returns its other operand.
  const float p = std::fmin(std::fmax(phase, 0.0f), 1.0f);
  int32_t k = 0;
  while (k < keys - 2 && !(AnimClip_GetKeyTime(clip, track, k + 1) > p)) ++k;
  return k;
}
}  // namespace

// 0xFFFF is handled apart so that the last key lands on 1 without rounding; 0x8000 gives about
// 0.500008.
float AnimClip_DecodeKeyTime(uint16_t v) { return v == 0xFFFF ? 1.0f : float(v) * 1.5259022e-5f; }

// The root track, when present, has index trackCount. A null clip has no tracks, which makes the
// range checks built on this fail.
uint32_t AnimClip_TrackTotal(const AnimClip* clip) {
  return clip ? clip->trackCount + (clip->extraRoot ? 1u : 0u) : 0u;
}

bool AnimClip_IsCompressed(const AnimClip* clip) { return clip && clip->trackHeaders && !clip->tracks; }

int32_t AnimClip_KeyCount(const AnimClip* clip, int32_t track) {
  if (!clip) return 0;
  int32_t keys = 0;
  if (AnimClip_IsCompressed(clip)) {
    ClipPackedTrack p;
    if (!ClipPackedTrackGet(clip, track, &p)) return 0;
    keys = int32_t(p.keys);
  } else {
    const AnimTrack* t = ClipPlainTrack(clip, track);
    // The count is returned signed, so a larger one would turn negative.
    if (!t || t->keyCount > 0x7FFFFFFF) return 0;
    keys = int32_t(t->keyCount);
  }
  return keys;
}

// A bad key yields 0, which looks like a real key at time 0; check AnimClip_KeyCount first where
// the difference matters.
float AnimClip_GetKeyTime(const AnimClip* clip, int32_t track, int32_t key) {
  if (AnimClip_IsCompressed(clip)) {
    ClipPackedTrack p;
    if (!ClipPackedTrackGet(clip, track, &p) || key < 0 || uint32_t(key) >= p.keys) return 0.0f;
    return AnimClip_DecodeKeyTime(clip->rotationIndices[p.first + uint32_t(key)]);
  }
  const AnimTrack* t = ClipPlainTrack(clip, track);
  if (!t || key < 0 || uint32_t(key) >= t->keyCount) return 0.0f;
  // The plain layout keeps a key's time as float bits beside its rotation; the packed one has a
  // separate array indexed like the rotations.
  return ClipBitsToFloat(t->rotations[key].word);
}

// On false, out is left as it was.
bool AnimClip_GetRotationKey(const AnimClip* clip, Quat* out, int32_t track, int32_t key) {
  if (AnimClip_IsCompressed(clip)) {
    ClipPackedTrack p;
    if (!ClipPackedTrackGet(clip, track, &p) || key < 0 || uint32_t(key) >= p.keys) return false;
    Quat_Decompress32(clip->compressedRotations[p.first + uint32_t(key)], out);
    return true;
  }
  const AnimTrack* t = ClipPlainTrack(clip, track);
  if (!t || key < 0 || uint32_t(key) >= t->keyCount) return false;
  *out = t->rotations[key].rotation;
  return true;
}

Vec3 AnimClip_GetTranslationKey(const AnimClip* clip, int32_t track, int32_t key) {
  if (AnimClip_IsCompressed(clip)) {
    ClipPackedTrack p;
    if (!ClipPackedTrackGet(clip, track, &p) || key < 0 || uint32_t(key) >= p.keys) return Vec3{0, 0, 0};
    return clip->compressedPositions[p.firstTranslation + (p.shared ? 0u : uint32_t(key))];
  }
  const AnimTrack* t = ClipPlainTrack(clip, track);
  if (!t || key < 0 || uint32_t(key) >= t->keyCount) return Vec3{0, 0, 0};
  // A constant track stores one translation for all its keys, so any valid key reads entry 0.
  return t->positions[t->constantPosition ? 0 : key];
}

bool AnimClip_EvaluateTrack(const AnimClip* clip, int32_t track, float t, Vec3* outTranslation, Quat* outRotation,
                            KeyCursor* cursor) {
  // A cursor belongs to one clip and one track, since its cached keys are used without looking at
  // either. Its key is -1 before the first search, -2 after a refusal, otherwise the index of the
  // cached segment's first key. Without a cursor the order check and the search run again on every
  // call.
  const int32_t keys = AnimClip_KeyCount(clip, track);
  if (keys <= 0) return false;
  // Key times running backwards refuse the track. A cursor checks once, on
  // its first search, and remembers a refusal as key -2.
  if (cursor && cursor->key == -2) return false;
  if ((!cursor || cursor->key == -1) && !ClipKeyTimesOrdered(clip, track, keys)) {
    if (cursor) cursor->key = -2;
    return false;
  }
  // A single key holds at every time, and the cursor is left untouched.
  if (keys == 1) {
    Quat q;
    AnimClip_GetRotationKey(clip, &q, track, 0);
    if (outRotation) *outRotation = q;
    if (outTranslation) *outTranslation = AnimClip_GetTranslationKey(clip, track, 0);
    return true;
  }
  Quat a, b;
  Vec3 ta, tb;
  float lower = 0.0f, upper = 1.0f;
  // Both ends are inclusive, so a time on a key shared by two segments stays in the cached one,
  // where it gives that same key.
  if (cursor && cursor->key >= 0 && t >= cursor->t0 && t <= cursor->t1) {
    a = cursor->rotationA;
    b = cursor->rotationB;
    ta = cursor->translationA;
    tb = cursor->translationB;
    lower = cursor->t0;
    upper = cursor->t1;
  } else if (cursor && cursor->key >= 0 && cursor->key + 2 < keys && t >= cursor->t1 && t <= cursor->t2) {
    // One step on: the next segment.
    const int32_t k = ++cursor->key;
    // The old end key becomes the start, so one key is read from the clip instead of two. A must
    // be taken before B is overwritten, and likewise t0 and t1 before t2 is refilled.
    cursor->rotationA = cursor->rotationB;
    cursor->translationA = cursor->translationB;
    AnimClip_GetRotationKey(clip, &cursor->rotationB, track, k + 1);
    cursor->translationB = AnimClip_GetTranslationKey(clip, track, k + 1);
    cursor->t0 = cursor->t1;
    cursor->t1 = cursor->t2;
    // t2 is the end of the segment after the cached one, which lets the next call test for a
    // single step. Past the last key it is 1, and the key + 2 < keys test above stops a step
    // there.
    cursor->t2 = k + 2 < keys ? AnimClip_GetKeyTime(clip, track, k + 2) : 1.0f;
    a = cursor->rotationA;
    b = cursor->rotationB;
    ta = cursor->translationA;
    tb = cursor->translationB;
    lower = cursor->t0;
    upper = cursor->t1;
  } else {
    // The first and last keys count as times 0 and 1: the search never
    // reads them.
    int32_t lo = 0, hi = keys - 1, mid = hi / 2;
    // Bisects until lo and hi are neighbours. With times 0, 0.2, 0.4, 0.7, 1 and t = 0.5, mid 2
    // raises lo to 2 and mid 3 lowers hi to 3, giving segment [2, 3] and x = 0.1 / 0.3, about
    // 0.33. With two keys the loop doesn't run.
    while (lo != mid) {
      const float d = AnimClip_GetKeyTime(clip, track, mid);
      if (t >= d) {
        lo = mid;
        lower = d;
      } else {
        hi = mid;
        upper = d;
      }
      mid = (lo + hi) / 2;
    }
    AnimClip_GetRotationKey(clip, &a, track, lo);
    AnimClip_GetRotationKey(clip, &b, track, hi);
    ta = AnimClip_GetTranslationKey(clip, track, lo);
    tb = AnimClip_GetTranslationKey(clip, track, hi);
    if (cursor) {
      cursor->key = lo;
      cursor->rotationA = a;
      cursor->rotationB = b;
      cursor->translationA = ta;
      cursor->translationB = tb;
      cursor->t0 = AnimClip_GetKeyTime(clip, track, lo);
      cursor->t1 = AnimClip_GetKeyTime(clip, track, hi);
      cursor->t2 = hi + 1 < keys ? AnimClip_GetKeyTime(clip, track, hi + 1) : 1.0f;
    }
  }
  const float span = upper - lower;
  // Two keys at the same time would divide by zero, so the first of them is taken. The clamp below
  // holds the end keys for a t outside the segment.
  float x = span != 0.0f ? (t - lower) / span : 0.0f;
  x = std::fmin(std::fmax(x, 0.0f), 1.0f);
  if (outRotation) Quat_Slerp(outRotation, a, b, x);
  if (outTranslation) *outTranslation = Vec3_Lerp(ta, tb, x);
  return true;
}

float AnimClip_RootScale(const AnimClip* clip, const SkinnedModel* skeleton) {
  if (!clip || !skeleton || !skeleton->local || skeleton->boneCount <= 0) return 1.0f;
  // The bind translations are the skeleton's bone offsets.
  Vec3 offsets[128];
  // Bones past 128 are left out of the scale, as the offsets live in a fixed array on the stack.
  const int32_t n = skeleton->boneCount < 128 ? skeleton->boneCount : 128;
  for (int32_t i = 0; i < n; ++i) offsets[i] = skeleton->local[i].position;
  const ModelInstanceBones bones{n, offsets};
  return Animation_ScaleFor(clip, &bones);
}

float AnimClip_RootSpeed(const AnimClip* clip) { return clip ? ClipBitsToFloat(clip->wordA) : 0.0f; }

bool AnimClip_SampleRootTrack(const AnimClip* clip, const SkinnedModel* skeleton, float phase, Vec3* outTranslation,
                              Quat* outRotation, bool mirrored) {
  if (!clip || !clip->extraRoot) return false;
  Vec3 t{0, 0, 0};
  Quat q = Quat_Identity();
  // No cursor is passed, so each sample pays for the order check and a fresh search.
  if (!AnimClip_EvaluateTrack(clip, int32_t(clip->trackCount), phase, &t, &q, nullptr)) return false;
  // The scale fits the translation to the skeleton's size; rotations don't depend on size.
  if (skeleton) t = Vec3_Scale(t, AnimClip_RootScale(clip, skeleton));
  // A reflection across x = 0 keeps the rotation's x and w and negates y and z, so a left turn
  // about the vertical becomes a right turn.
  if (mirrored) {
    t.x = -t.x;
    q.y = -q.y;
    q.z = -q.z;
  }
  if (outTranslation) *outTranslation = t;
  if (outRotation) *outRotation = q;
  return true;
}

bool AnimClip_RootVelocity(const AnimClip* clip, const SkinnedModel* skeleton, float phase, float duration, Vec3* out,
                           bool mirrored, bool reversed) {
  if (!clip || !clip->extraRoot || !out || duration == 0.0f) return false;
  const int32_t track = int32_t(clip->trackCount);
  const int32_t keys = AnimClip_KeyCount(clip, track);
  if (keys <= 0 || !ClipKeyTimesOrdered(clip, track, keys)) return false;
  Vec3 v{0, 0, 0};
  if (keys > 1) {
    const int32_t k = ClipRootSegment(clip, track, keys, phase);
    const float dt = (AnimClip_GetKeyTime(clip, track, k + 1) - AnimClip_GetKeyTime(clip, track, k)) * duration;
    if (dt != 0.0f)
      v = Vec3_Scale(Vec3_Sub(AnimClip_GetTranslationKey(clip, track, k + 1), AnimClip_GetTranslationKey(clip, track, k)),
                     1.0f / dt);
    if (skeleton) v = Vec3_Scale(v, AnimClip_RootScale(clip, skeleton));
  }
  if (reversed) v = Vec3_Neg(v);
  if (mirrored) v.x = -v.x;
  *out = v;
  return true;
}

// Gives the turn between the segment's two keys as an axis and a signed rate in radians per unit
// of duration. As with the velocity, a single key succeeds, here with rate 0 about the y axis.
bool AnimClip_RootTurn(const AnimClip* clip, float phase, float duration, Vec3* outAxis, float* outRate, bool mirrored,
                       bool reversed) {
  if (!clip || !clip->extraRoot || !outAxis || !outRate || duration == 0.0f) return false;
  const int32_t track = int32_t(clip->trackCount);
  const int32_t keys = AnimClip_KeyCount(clip, track);
  if (keys <= 0 || !ClipKeyTimesOrdered(clip, track, keys)) return false;
  Vec3 axis{0, 1, 0};
  float rate = 0.0f;
  if (keys > 1) {
    const int32_t k = ClipRootSegment(clip, track, keys, phase);
    Quat a, b, d;
    AnimClip_GetRotationKey(clip, &a, track, k);
    AnimClip_GetRotationKey(clip, &b, track, k + 1);
    // d is the rotation that leads from key k to key k + 1, with the first key's orientation taken
    // out.
    Quat_Mul(Quat_Conjugate(a), &d, b);
    const Vec3 v{d.x, d.y, d.z};
    float angle = 0.0f;
    // Below this the vector part is too short to normalise reliably, so the segment counts as no
    // turn and keeps the default axis.
    if (Vec3_LengthSq(v) >= 1e-6f) {
      axis = Vec3_Normalized(v);
      // Rounding can push w slightly past 1, where acos returns NaN.
      const float w = std::fmin(std::fmax(d.w, -1.0f), 1.0f);
      angle = 2.0f * std::acos(w);
      // Takes the shorter way round: w = -0.5 gives an angle of 4.19, which becomes -2.09 about
      // the same axis.
      if (angle > 3.14159265f) angle -= 6.28318531f;
    }
    const float dt = (AnimClip_GetKeyTime(clip, track, k + 1) - AnimClip_GetKeyTime(clip, track, k)) * duration;
    rate = dt != 0.0f ? angle / dt : 0.0f;
  }
  if (reversed) rate = -rate;
  // Flipping y and z of the axis reverses a turn about the vertical while the rate keeps its sign.
  if (mirrored) {
    axis.y = -axis.y;
    axis.z = -axis.z;
  }
  *outAxis = axis;
  *outRate = rate;
  return true;
}

uint32_t AnimClip_MarkerCount(const AnimClip* clip) { return clip && clip->events ? clip->eventCount : 0; }

// Neither clip nor index is checked here; index must be below AnimClip_MarkerCount, which is 0 for
// a null clip.
ClipMarker AnimClip_Marker(const AnimClip* clip, uint32_t index) {
  const AnimEvent& e = clip->events[index];
  return ClipMarker{uint32_t(e.key), ClipBitsToFloat(e.words[0]), ClipBitsToFloat(e.words[1]), e.fourth};
}
