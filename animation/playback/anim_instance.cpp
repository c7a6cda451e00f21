/*
 * Runs one playing clip inside a blend tree: it advances normalised time, derives the phase,
 * reports markers and writes bones and root motion into the parent node's pose. Play, pause and
 * stop are requests held in a pending field, which the next update applies before it moves time.
 * Time runs forwards within a window even in reversed play, and the phase is what the clip is
 * sampled at. Every change of time must therefore be followed by a phase update, which also
 * refreshes the remaining time.
 */
#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "resources/models/skinned_model.h"

namespace {
float AnimInstClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool AnimInstCounted(const AnimInstance* a) { return (a->playWord & kPlayCountedLoop) != 0; }

// The bind transform of a bone, identity past the skeleton's arrays.
BoneTransform AnimInstBind(const SkinnedModel* s, int32_t bone) {
  if (s && s->local && bone >= 0 && bone < s->boneCount) return s->local[bone];
  return BoneTransform{Vec3{0, 0, 0}, Quat_Identity()};
}

// The mirror of a transform across the model's x = 0 plane.
void AnimInstMirror(BoneTransform* t, bool /*additive*/) {
  t->position.x = -t->position.x;
  t->rotation.y = -t->rotation.y;
  t->rotation.z = -t->rotation.z;
}

// Closed intervals that merely touch count as a hit: [0.2, 0.3] and [0.3, 0.4] do.
bool AnimInstMarkerHit(float a, float b, float s, float e) { return a <= e && b >= s; }
}  // namespace

// The result of the binding is dropped, so a caller has to look at clip to learn whether the hash
// was found.
AnimInstance::AnimInstance(uint32_t id, uint32_t flags, uint32_t sortKey, uint32_t clipHash)
    : AnimNode(id, flags, sortKey), clipHash(clipHash) {
  AnimInstance_BindClip(this);
}

AnimInstance::~AnimInstance() {
  delete[] cursors;
  cursors = nullptr;
  if (ownsClip && clip) Animation_Release(clip);
  // The entry goes only if it still points here; another instance may be registered under the same
  // id.
  if (owner && AnimSet_FindInstance(&owner->animSet, id) == this) HashTable_RemoveKey(&owner->animSet.instances, id);
}

// Puts playback back to the start: full window, no delay, no loop count. An unknown hash returns
// false before any field changes. Hash 0 is valid and means no clip from the registry, with zero
// duration.
bool AnimInstance_BindClip(AnimInstance* a) {
  bool result = true;
  if (a->clipHash == 0) {
    a->playWord &= ~kPlayAdditive;
    a->duration = a->rate = 0.0f;
  } else {
    AnimClip* clip = Animations_FindById(a->clipHash);
    if (!clip) return false;
    a->clip = clip;
    a->playWord = (clip->flags & kClipAdditive) ? (a->playWord | kPlayAdditive) : (a->playWord & ~kPlayAdditive);
    a->duration = clip->timeValue;
    // A clip without length gets rate 0, not a division by zero, and its time then stands still.
    a->rate = a->duration > 0.0f ? 1.0f / a->duration : 0.0f;
    // Cached keys refer to the old clip, so the cursors are replaced, one per track including the
    // root track.
    delete[] a->cursors;
    a->cursorCount = AnimClip_TrackTotal(clip);
    a->cursors = a->cursorCount ? new KeyCursor[a->cursorCount] : nullptr;
  }
  a->playWord &= ~kPlayCountedLoop;
  a->delay = 0.0f;
  a->windowStart = 0.0f;
  a->windowEnd = 1.0f;
  a->time = 0.0f;
  a->loopTarget = 0.0f;
  // 1e30 stands for no end in sight.
  a->remainingTime = (a->flags & kNodeLoop) ? 1e30f : a->duration;
  // Reversed play starts at phase 1 although time starts at 0.
  a->phase = a->previousPhase = (a->flags & kNodeReversed) ? 1.0f : 0.0f;
  return result;
}

// A pending request counts before the current state, since it will replace that state. Requests
// above 3 can't be overridden, and the call then fails. True means the instance plays or will
// after its next update.
bool AnimInstance_Play(AnimInstance* a) {
  const uint32_t p = a->PendingState();
  if (p >= 1 && p <= 3) {
    a->SetPending(kPlayPlaying);
    return true;
  }
  if (p > 3) return false;
  const uint32_t s = a->PlayState();
  if (s == kPlayPlaying) return true;
  if (s == kPlayPaused || s == kPlayFinished) {
    a->SetPending(kPlayPlaying);
    return true;
  }
  return false;
}

bool AnimInstance_Pause(AnimInstance* a) {
  // A clip that could not start (not loaded) leaves no instance to pause.
  if (!a) return false;
  const uint32_t p = a->PendingState();
  if (p == 1 || p == 2) {
    a->SetPending(kPlayPaused);
    return true;
  }
  if (p == 3) return true;
  if (p > 3) return false;
  const uint32_t s = a->PlayState();
  if (s == kPlayPaused) return true;
  if (s == kPlayPlaying) {
    a->SetPending(kPlayPaused);
    return true;
  }
  return false;
}

// loopTarget is in units of time, so 2.5 means two and a half passes over a full window. It is not
// reset later but counted down as passes complete.
void AnimInstance_SetLoopCount(AnimInstance* a, float loopTarget) {
  a->playWord |= kPlayCountedLoop;
  a->loopTarget = loopTarget;
  AnimInstance_UpdatePhase(a, false);
}

// keepPrevious is for the frame update: previousPhase then marks where the frame began, which the
// marker and event sweeps rely on. Jumps in time pass false and leave it alone.
void AnimInstance_UpdatePhase(AnimInstance* a, bool keepPrevious) {
  float t = AnimInstClamp(a->time, a->windowStart, a->windowEnd);
  const bool counted = AnimInstCounted(a);
  if (counted && t > a->loopTarget) t = a->loopTarget;
  if (keepPrevious) a->previousPhase = a->phase;
  a->phase = (a->flags & kNodeReversed) ? 1.0f - t : t;
  float r;
  if (counted) {
    const float start = a->windowStart, end = a->windowEnd;
    if (start == 0.0f && end == 1.0f) {
      // With target 2.5, phase 0.5 and duration 2, four time units remain.
      r = (a->loopTarget - a->phase) * a->duration;
    } else if (a->loopTarget < end) {
      r = (a->loopTarget - a->phase) * a->duration;
    } else {
      // For a partial window, adds the rest of this pass, the whole passes after it and the final
      // fraction. With window [0.2, 0.6], target 2.3, phase 0.4 and duration 1 that is 0.2 + 0.4 +
      // 0.1 = 0.7.
      const int32_t n = int32_t(a->loopTarget);
      r = end - a->phase;
      if (n > 1) r += (end - start) * float(n - 1);
      r += AnimInstClamp(a->loopTarget - float(n) - start, 0.0f, end - start);
      r *= a->duration;
    }
    if (r < 0.0f) r = 0.0f;
  } else {
    r = (a->flags & kNodeLoop) ? 1e30f : (a->windowEnd - t) * a->duration;
  }
  a->remainingTime = r;
}

namespace {
// Wraps the time into the window after it passed the end (looping).
void AnimInstWrap(AnimInstance* a) {
  const float start = a->windowStart, end = a->windowEnd, span = end - start;
  if (span > 0.0f) {
    // Removes all completed passes at once, so a long frame can skip several. With window [0.2,
    // 0.6] and time 1.1, n is 2 and time becomes 0.3. The clamp below absorbs rounding.
    const int32_t n = int32_t((a->time - start) / span);
    a->time = AnimInstClamp(a->time - float(n) * span, start, end);
    // Lowering the target by the same passes keeps it comparable with the wrapped time.
    if (AnimInstCounted(a)) a->loopTarget -= float(n);
  } else {
    // An empty window has no span to divide by; a counted loop jumps to its target and so ends in
    // this update.
    a->time = AnimInstCounted(a) ? a->loopTarget : start;
  }
}

void AnimInstStop(AnimInstance* a) {
  // Leaves a pending request above 3 in place. The stop takes effect in the next update, so the
  // last pose is still evaluated as playing.
  if (a->PendingState() <= 3) a->SetPending(kPlayFinished);
}
}  // namespace

// The sign selects the meaning: zero or more is a delay before playback moves, negative is time
// already elapsed. With duration 2, -0.5 gives u = 0.25.
void AnimInstance_SetTime(AnimInstance* a, float t) {
  if (t >= 0.0f) {
    a->delay = t;
    return;
  }
  const float u = -t * a->rate;
  if (AnimInstCounted(a)) {
    if (a->windowEnd - a->windowStart <= 0.0f) return;
    // A counted loop moves on from its current time, while the other two cases set the time
    // afresh.
    a->time += u;
    if (a->time >= a->windowEnd) AnimInstWrap(a);
  } else if (a->flags & kNodeLoop) {
    const float span = a->windowEnd - a->windowStart;
    // With window [0.2, 0.6] and u = 0.9 the remainder is 0.1 and time becomes 0.3.
    a->time = span > 0.0f ? a->windowStart + std::fmod(u, span) : a->windowStart;
  } else {
    a->time = AnimInstClamp(u, a->windowStart, a->windowEnd);
  }
  a->delay = 0.0f;
  AnimInstance_UpdatePhase(a, false);
}

void AnimInstance_MatchSpeed(AnimInstance* a, const SkinnedModel* skeleton, float speed) {
  if (!a->clip || speed == 0.0f) return;
  const float rootSpeed = AnimClip_RootSpeed(a->clip);
  if (rootSpeed == 0.0f) return;
  // Stretches the duration so that the scaled root speed equals speed: root speed 2 over 1.5 at
  // scale 1, matched to 3, gives 1. Starting from the clip's own length keeps repeated calls from
  // compounding.
  const float d = AnimClip_RootScale(a->clip, skeleton) * rootSpeed * a->clip->timeValue / speed;
  // A speed of opposite sign would give a negative duration; the old timing stays.
  if (d > 0.0f) {
    a->duration = d;
    a->rate = 1.0f / d;
  }
}

float AnimInstance_WrappedPhase(const AnimInstance* a) {
  if (a->flags & kNodeLoop) {
    float p = std::fmod(a->phase, 1.0f);
    // fmod keeps the sign of its argument, so -0.25 has to be lifted to 0.75.
    if (p < 0.0f) p += 1.0f;
    return p;
  }
  return AnimInstClamp(a->phase, 0.0f, 1.0f);
}

// Any shared bit matches, the first stored marker wins and play direction is ignored. outStart is
// untouched when none is found.
bool AnimInstance_FindMarker(const AnimInstance* a, uint32_t mask, float* outStart) {
  const uint32_t n = AnimClip_MarkerCount(a->clip);
  for (uint32_t i = 0; i < n; ++i) {
    const ClipMarker m = AnimClip_Marker(a->clip, i);
    if (m.bits & mask) {
      if (outStart) *outStart = m.start;
      return true;
    }
  }
  return false;
}

void AnimInstance::Update(float dt, bool /*force*/) {
  const uint32_t pending = PendingState();
  if (pending >= 1 && pending <= 3) playWord = (playWord & ~0xFFu) | pending;
  // Cleared before time moves, so a stop requested further down survives until the next update.
  SetPending(0);
  // Higher requests end the update here, leaving time and both phases as they were.
  if (pending > 3) return;
  if (PlayState() == kPlayPlaying) {
    if (delay > 0.0f) {
      if (delay > dt) {
        delay -= dt;
        dt = 0.0f;
      } else {
        // The rest of the frame is played after the delay runs out: with dt 0.1 and delay 0.04,
        // 0.06 is left.
        dt -= delay;
        delay = 0.0f;
      }
    }
    if (delay == 0.0f) {
      // Wrapping lowers loopTarget, and the end test below needs its value from before.
      const float targetBefore = loopTarget;
      time += dt * rate;
      if (time >= windowEnd) {
        if (!(flags & kNodeLoop) && !AnimInstCounted(this)) {
          AnimInstStop(this);
          time = windowEnd;
        } else {
          AnimInstWrap(this);
        }
      }
      // A counted loop ends when time reaches what is left of the target. Target 2 over a full
      // window is down to 0 after the second wrap; its fraction is 0, so time is set to windowEnd
      // and the clip rests on its last frame, not its first. Target 2.5 ends at 0.5.
      if (AnimInstCounted(this) && !(loopTarget > time)) {
        float t = std::fmod(loopTarget, 1.0f);
        if (t < 0.0f) t += 1.0f;
        if (targetBefore > 0.0f && t == 0.0f) t = windowEnd;
        time = t;
        loopTarget = t;
        AnimInstStop(this);
      }
    }
  }
  AnimInstance_UpdatePhase(this, true);
  // The removable bit moves to the previous bit before it is recomputed, so the two together show
  // whether it was already set an update ago.
  const bool was = (playWord & kPlayRemovable) != 0;
  playWord = was ? (playWord | kPlayRemovablePrev) : (playWord & ~kPlayRemovablePrev);
  if ((flags & kNodeRemoveWhenFinished) && IsFinished()) playWord |= kPlayRemovable;
  else playWord &= ~kPlayRemovable;
}

bool AnimInstance::HandleCommand(int32_t code, const void* arg) {
  switch (code) {
    case kAnimCmdPlay:
      if (PlayState() != kPlayPlaying) AnimInstance_Play(this);
      return true;
    case kAnimCmdPause:
      if (PlayState() == kPlayPlaying) AnimInstance_Pause(this);
      return true;
    case kAnimCmdStop:
      if (!IsFinished()) AnimInstStop(this);
      return true;
    case kAnimCmdStopRemove:
    case kAnimCmdStopBeneath:
      // Without either flag the instance keeps playing, and the two commands differ only in what
      // they return.
      if (!(flags & (kNodeRemoveWhenFinished | kNodeRemovableByStop))) return code == kAnimCmdStopBeneath;
      // Makes Update mark the instance removable once it has finished.
      flags |= kNodeRemoveWhenFinished;
      if (!IsFinished()) AnimInstStop(this);
      return true;
    // While the leader exists, this instance copies its time and is paused, so it doesn't advance
    // by itself; the pause is applied before the next step. Once the leader is gone it plays
    // again.
    case kAnimCmdFollow: {
      if (IsFinished() || PendingState() == kPlayFinished || !arg) return true;
      const AnimFollowArg* f = static_cast<const AnimFollowArg*>(arg);
      AnimInstance* leader = owner ? AnimSet_FindInstance(&owner->animSet, f->id) : nullptr;
      if (leader) {
        if (leader->time >= 0.0f && leader->time <= 1.0f) {
          time = leader->time;
          AnimInstance_UpdatePhase(this, false);
        }
        if (PlayState() == kPlayPlaying) AnimInstance_Pause(this);
      } else if (PlayState() == kPlayPaused) {
        AnimInstance_Play(this);
      }
      return true;
    }
    default:
      return false;
  }
}

// Collects the bits of markers touched between the previous and the current phase, so it is meant
// to be read after Update.
uint32_t AnimInstance::GetMarkerBits() {
  const uint32_t n = AnimClip_MarkerCount(clip);
  const float a = previousPhase, b = phase;
  const bool reversed = (flags & kNodeReversed) != 0;
  uint32_t bits = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const ClipMarker m = AnimClip_Marker(clip, i);
    if (!(m.directions & (reversed ? 4u : 2u))) continue;
    bool hit = false;
    if (a != b) {
      // A point marker exactly at the current phase waits, since the next sweep starts there and
      // would report it twice. When the instance is about to finish there is no next sweep, so it
      // counts now.
      if (m.start == m.end && m.start == b && PendingState() != kPlayFinished) continue;
      if (!reversed) {
        // A falling phase in forward play means a wrap, tested as two pieces: from 0.9 to 0.1 a
        // marker [0.95, 0.98] is hit and [0.4, 0.5] is not.
        hit = a <= b ? AnimInstMarkerHit(a, b, m.start, m.end)
                     : AnimInstMarkerHit(a, windowEnd, m.start, m.end) || AnimInstMarkerHit(windowStart, b, m.start, m.end);
      } else {
        // In reverse the roles swap: a rising phase is the wrap.
        hit = b <= a ? AnimInstMarkerHit(b, a, m.start, m.end)
                     : AnimInstMarkerHit(windowStart, a, m.start, m.end) || AnimInstMarkerHit(b, windowEnd, m.start, m.end);
      }
    } else {
      // At rest only markers with a length count, so a paused instance doesn't repeat a point
      // marker.
      hit = m.start < m.end && m.start <= b && b <= m.end;
    }
    if (hit) bits |= m.bits;
  }
  return bits;
}

// False means that nothing was sampled and out must not be used. Without a track, a normal clip
// falls back to the bind pose, while an additive one has nothing to add.
bool AnimInstance_SampleBone(AnimInstance* a, const SkinnedModel* skeleton, int32_t bone, BoneTransform* out) {
  const bool mirrored = (a->flags & kNodeMirrored) != 0;
  // A mirrored bone is sampled from its mapped counterpart; from here on bone names that one, for
  // the bind pose as well.
  if (mirrored) bone = SkinnedModel_MapBone(skeleton, bone);
  int32_t track = bone;
  // The unsigned compare also rejects a negative bone.
  if (a->boneMap) track = uint32_t(bone) < a->boneMap->count ? a->boneMap->items[bone] : -1;
  // Map entries past the clip's tracks come from files: no track.
  if (a->clip && (track < 0 || uint32_t(track) >= a->clip->trackCount)) track = -1;
  if (!a->clip || track < 0) {
    if (a->IsAdditive()) return false;
    *out = AnimInstBind(skeleton, bone);
    if (mirrored && a->clip && track >= 0) AnimInstMirror(out, false);
    return true;
  }
  if (AnimClip_KeyCount(a->clip, track) <= 0) return false;
  Vec3 t{0, 0, 0};
  Quat q = Quat_Identity();
  // A track beyond the cursors is still evaluated, only with a full search every time.
  KeyCursor* cursor = uint32_t(track) < a->cursorCount ? &a->cursors[track] : nullptr;
  if (!AnimClip_EvaluateTrack(a->clip, track, a->phase, &t, &q, cursor)) return false;
  const BoneTransform bind = AnimInstBind(skeleton, bone);
  if (a->clip->referenceLengths) {
    const float ref = a->clip->referenceLengths[track];
    // Fits the translation to this skeleton's bone length: a bind length of 0.3 against a
    // reference of 0.25 scales by 1.2. References near zero are skipped, as dividing by them would
    // blow the translation up.
    if (ref > 0.01f) t = Vec3_Scale(t, Vec3_Length(bind.position) / ref);
  }
  if (a->clip->flags & kClipBindRelative) {
    // With relative rotations the translation is in the bind pose's frame too, so it is rotated
    // before the bind offset is added.
    if (a->clip->flags & kClipBindRelativeRotation) {
      Quat r;
      Quat_Mul(bind.rotation, &r, q);
      q = r;
      Vec3 v;
      Quat_RotateVec3(bind.rotation, &v, t);
      t = v;
    }
    t = Vec3_Add(t, bind.position);
  }
  *out = BoneTransform{t, q};
  // Comes last, so that the bind offset and rotation are reflected along with the keys.
  if (mirrored) AnimInstMirror(out, a->IsAdditive());
  return true;
}

int32_t AnimInstance::EvaluateBones(const SkinnedModel* skeleton, int32_t first, int32_t last, int32_t, float weight,
                                    bool layerBlend, AnimBlendNode* parent) {
  if (!skeleton || !parent || !parent->pose) return 0;
  if (last > skeleton->boneCount - 1) last = skeleton->boneCount - 1;
  // Without a bone map the clip's tracks bound the bones: an instance
  // without a clip (the default animation under a component's node) adds
  // nothing, rather than the bind pose over the layers beneath it.
  const int32_t tracks = clip ? int32_t(clip->trackCount) : 0;
  if (!boneMap && last > tracks - 1) last = tracks - 1;
  PoseBuffer* pose = parent->pose;
  const bool additive = IsAdditive();
  for (int32_t b = first < 0 ? 0 : first; b <= last; ++b) {
    BoneTransform s;
    const uint32_t ub = uint32_t(b);
    if (!AnimInstance_SampleBone(this, skeleton, b, &s)) {
      // Blending onto an additive bone, a missing track counts as no change, so the bone's earlier
      // contribution fades with the weight instead of staying whole.
      if (additive && layerBlend && PoseBuffer_IsSet(pose, ub) && PoseBuffer_IsAdditive(pose, ub))
        s = BoneTransform{Vec3{0, 0, 0}, Quat_Identity()};
      else
        continue;
    }
    // An additive clip blends only with a bone that is itself additive within a layer blend;
    // otherwise it is added on top. The root bone can ignore the weight through its own flags.
    if (!additive || (layerBlend && PoseBuffer_IsSet(pose, ub) && PoseBuffer_IsAdditive(pose, ub))) {
      PoseBuffer_BlendTranslation(pose, ub, s.position, additive,
                                  (b == 0 && (flags & kNodeFullRootBoneTranslation)) ? 1.0f : weight);
      PoseBuffer_BlendRotation(pose, ub, s.rotation, additive,
                               (b == 0 && (flags & kNodeFullRootBoneRotation)) ? 1.0f : weight);
    } else {
      PoseBuffer_AddTranslation(pose, ub, s.position,
                                (b == 0 && (flags & kNodeFullRootBoneTranslation)) ? 1.0f : weight);
      PoseBuffer_AddRotation(pose, ub, s.rotation, (b == 0 && (flags & kNodeFullRootBoneRotation)) ? 1.0f : weight);
    }
  }
  return 1;
}

int32_t AnimInstance::GetBounds(Aabb* box) {
  // Additive bounds are left out because the clip's keys are offsets, not places.
  if (clip && clip->bounds && !IsAdditive() && box) Aabb_AddBox(box, *clip->bounds);
  return 1;
}

int32_t AnimInstance::EvaluateRootMotion(const SkinnedModel* skeleton, float weight, bool layerBlend, bool spherical,
                                         AnimBlendNode* parent) {
  if (!clip || !parent || !parent->pose) return 1;
  PoseBuffer* pose = parent->pose;
  const bool mirrored = (flags & kNodeMirrored) != 0, reversed = (flags & kNodeReversed) != 0;
  // Each kind of root motion has its own flag for ignoring the weight.
  const float wt = (flags & kNodeFullRootTranslation) ? 1.0f : weight;
  const float wr = (flags & kNodeFullRootTurn) ? 1.0f : weight;
  const float wx = (flags & kNodeFullRootTransform) ? 1.0f : weight;
  const bool additive = IsAdditive();
  const bool add = additive && !(layerBlend && PoseBuffer_IsAdditive(pose, 0));
  // The adding path samples at the raw phase; the blending path wraps it, so a looping phase of
  // exactly 1 reads the clip's start.
  const float p = add ? phase : AnimInstance_WrappedPhase(this);
  // Turns the pose's whole root translation by the inverse of the clip's root rotation, scaled by
  // the weight. It has to run after the velocity was put into the pose.
  auto rotateByRoot = [&]() {
    Quat r;
    if (!(flags & kNodeRotateRootTranslation) || !AnimClip_SampleRootTrack(clip, nullptr, p, nullptr, &r, false)) return;
    if (mirrored) r.x = -r.x;
    if (!(flags & kNodeFullRootTransform)) {
      Quat s;
      Quat_Slerp(&s, Quat_Identity(), r, wt);
      r = s;
    }
    Vec3 v;
    Quat_RotateVec3(Quat_Conjugate(r), &v, pose->translation);
    pose->translation = v;
  };
  Vec3 v;
  Vec3 axis;
  float turnRate = 0.0f;
  Quat q;
  if (add) {
    if ((flags & kNodeRootTranslation) && AnimClip_RootVelocity(clip, skeleton, p, duration, &v, mirrored, reversed)) {
      PoseBuffer_AddRootTranslation(pose, v, wt);
      rotateByRoot();
    }
    if ((flags & kNodeRootTurn) && AnimClip_RootTurn(clip, p, duration, &axis, &turnRate, mirrored, reversed))
      PoseBuffer_AddRootTurn(pose, axis, turnRate, wr);
    if ((flags & kNodeRootTransform) && AnimClip_SampleRootTrack(clip, skeleton, p, &v, &q, mirrored))
      PoseBuffer_AddRootTransform(pose, v, q, wx);
    return 1;
  }
  if (flags & kNodeRootTranslation) {
    // With no duration there is no velocity, so the pose's translation is blended towards zero;
    // skipping it would leave earlier motion at full strength. The turn below follows the same
    // rule.
    if (duration != 0.0f && AnimClip_RootVelocity(clip, skeleton, p, duration, &v, mirrored, reversed)) {
      PoseBuffer_BlendRootTranslation(pose, v, additive, wt, spherical);
      rotateByRoot();
    } else {
      PoseBuffer_BlendRootTranslationToZero(pose, wt);
    }
  }
  if (flags & kNodeRootTurn) {
    if (duration != 0.0f && AnimClip_RootTurn(clip, p, duration, &axis, &turnRate, mirrored, reversed))
      PoseBuffer_BlendRootTurn(pose, axis, turnRate, additive, wr);
    else
      PoseBuffer_BlendRootTurnToZero(pose, wr);
  }
  if (flags & kNodeRootTransform) {
    // A transform is a sample and not a rate, so it needs no duration.
    if (AnimClip_SampleRootTrack(clip, skeleton, p, &v, &q, mirrored))
      PoseBuffer_BlendRootTransform(pose, v, q, additive, wx);
    else
      PoseBuffer_BlendRootTransformToIdentity(pose, wx);
  }
  return 1;
}

// Starts the same clip on target under the node with the same parent id, then copies the playback
// state. Cursors are not copied; the new instance searches on first use.
bool AnimInstance::CloneInto(ModelInstance* target) {
  BlendLink* link = inLink ? inLink->Clone() : nullptr;
  AnimSet* set = &target->animSet;
  AnimBlendNode* parent = AnimSet_FindBlendNode(set, parentId);
  AnimInstance* a = AnimSet_PlayAnim(set, id, flags, sortKey, clipHash, link ? link : new BlendLink(), parent, target);
  if (!a) return false;
  // These must follow the play call, because binding the clip resets most of them.
  a->userValue = userValue;
  a->duration = duration;
  a->rate = rate;
  a->delay = delay;
  a->windowStart = windowStart;
  a->windowEnd = windowEnd;
  a->time = time;
  a->loopTarget = loopTarget;
  a->phase = phase;
  a->previousPhase = previousPhase;
  a->remainingTime = remainingTime;
  a->playWord = playWord;
  return true;
}
