/*
 * Fires a clip's timed events as an instance's phase moves, dates a marker on the game clock, and
 * freezes a pose into a clip that can be blended like any other. Event firing compares the
 * previous and current phase, so it depends on the instance having been updated first. Playing a
 * stored pose creates an instance without a registry clip, captures the pose into a clip the
 * instance owns, enters it in the set's table and then links it under the root node. A failure at
 * any of these steps deletes what was built so far.
 */
#include <cstring>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "resources/models/skinned_model.h"

namespace {
float AnimEventBitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A point event at t on a forward sweep from p to q over the window [s, e].
bool AnimEventPointFires(float t, float p, float q, float s, float e, bool loops) {
  // The sweep excludes its end, so an event on a frame boundary fires once, in the next sweep; at
  // the window's end of a clip that doesn't loop there is no next sweep, so it fires now. When p >
  // q the sweep has wrapped: from 0.9 to 0.1 over [0, 1], events at 0.95 and 0.05 fire and one at
  // 0.1 waits.
  if (p <= q) return (p <= t && t < q) || (t == q && t == e && !loops);
  return (p <= t && t <= e) || (s <= t && t < q);
}
}  // namespace

void AnimInstance_FireEffectEvents(AnimInstance* a) {
  const AnimClip* clip = a->clip;
  ModelInstance* m = a->owner;
  if (!clip || !m || !(a->playWord & kPlayEvents) || !clip->timed) return;
  // Events are placed at the model's origin, or at bone 0 once a complete pose exists. A pose not
  // in world space is first turned and moved by the model's placement.
  Vec3 position = m->position;
  const PoseBuffer* pose = ModelInstance_Pose(m);
  if (pose && (pose->header & kPoseComplete) && pose->bones) {
    position = pose->bones[0].position;
    if (!(pose->header & kPoseWorldSpace)) {
      Vec3 r;
      Quat_RotateVec3(m->orientation, &r, position);
      position = Vec3_Add(r, m->position);
    }
  }
  const bool reversed = (a->flags & kNodeReversed) != 0;
  const bool loops = (a->flags & kNodeLoop) != 0;
  for (uint32_t i = 0; i < clip->timedCount; ++i) {
    const uint32_t* w = clip->timed[i].words;
    const float start = AnimEventBitsToFloat(w[0]), end = AnimEventBitsToFloat(w[1]);
    const uint32_t hash = w[2], flags = w[3];
    // Bit 2 admits an event in forward play and bit 4 in reversed play; an event with neither
    // doesn't fire.
    if (!(flags & (reversed ? 4u : 2u))) continue;
    // An event with a length is a state, not a moment: its sound call is repeated on every pass
    // while the instance plays within the range.
    if (start != end) {
      if (a->PlayState() == kPlayPlaying && start <= a->phase && a->phase <= end)
        ModelInstance_StartEventSound(m, hash, a, flags);
      continue;
    }
    // Without this, an instance resting at the window's end would fire an event there on every
    // call, because the end rule above holds for p = q too.
    if (a->phase == a->previousPhase) continue;
    bool fires;
    // In reverse, everything is mirrored about 0.5 so that the forward test serves both ways:
    // moving from 0.6 to 0.4 past an event at 0.5 becomes a sweep from 0.4 to 0.6 past 0.5. The
    // window's two ends swap roles.
    if (!reversed) {
      fires = AnimEventPointFires(start, a->previousPhase, a->phase, a->windowStart, a->windowEnd, loops);
    } else {
      // The mirrored window, swept forwards.
      fires = AnimEventPointFires(1.0f - start, 1.0f - a->previousPhase, 1.0f - a->phase, 1.0f - a->windowEnd,
                                  1.0f - a->windowStart, loops);
    }
    // Bone positions by name come with the bone cache; the default stands in.
    if (fires) m->TriggerEvent(hash, a, &position, flags);
  }
}

// Stops at the first marker found, so with several candidates the table's order decides.
bool AnimTable_StampMarkerTime(const HashTable* table, float* outTimeStamp) {
  HashTableIterator it;
  for (HashTableIterator_Begin(&it, table); it.node; HashTableIterator_Next(&it)) {
    const AnimInstance* a = static_cast<const AnimInstance*>(HashTable_FindValue(table, it.node->key));
    if (!a) continue;
    const uint32_t n = AnimClip_MarkerCount(a->clip);
    for (uint32_t i = 0; i < n; ++i) {
      const ClipMarker mk = AnimClip_Marker(a->clip, i);
      if (!(mk.bits & 0x8000000)) continue;
      // Converts the distance past the marker into clock time: at time 0.75 with a marker at 0.25,
      // duration 2 and a clock of 100, the stamp is 99. A marker still ahead gives a stamp later
      // than now.
      if (outTimeStamp) *outTimeStamp = FrameClock_Get().gameTotal - (a->time - mk.start) * a->duration;
      return true;
    }
  }
  return false;
}

// ---- Stored pose ------------------------------------------------------------------------

bool AnimClip_CaptureStoredPose(AnimInstance* a, const PoseBuffer* pose, const ModelInstance* model, Vec3* outPosition,
                                Quat* outRotation, PosePlacement* hook) {
  // The instance isn't touched until the whole clip is built, so on failure it keeps its old clip
  // and cursors.
  const uint32_t n = PoseBuffer_BoneCount(pose);
  AnimClip* clip = Animation_Construct();
  if (!clip) return false;
  String_Assign(&clip->name, "Stored Pose");
  clip->id = 0;
  if (!Animation_InitTracks(clip, n, 0.0f, false)) {
    Animation_Release(clip);
    return false;
  }
  Vec3 refPos = model ? model->position : Vec3{0, 0, 0};
  Quat refRot = model ? model->orientation : Quat_Identity();
  if (hook) {
    Vec3 p;
    Quat q;
    // The hook's placement replaces the model's only when Place reports success.
    if (hook->Place(pose, &p, &q)) {
      refPos = p;
      refRot = q;
    }
  }
  const bool world = (pose->header & kPoseWorldSpace) != 0;
  const Skeleton* skeleton = model ? model->skeletons[0] : nullptr;
  for (uint32_t b = 0; b < n && pose->bones; ++b) {
    if (!PoseBuffer_IsSet(pose, b)) continue;
    AnimTrack* t = &clip->tracks[b];
    if (!AnimTrack_Init(t, 1, false)) {
      Animation_Release(clip);
      return false;
    }
    BoneTransform x = pose->bones[b];
    // In a world-space pose, bones are rewritten relative to their parent, and bone 0 relative to
    // the reference placement. Other poses are copied as they are.
    const bool relative = world && (b == 0 || skeleton);
    if (relative) {
      Vec3 basePos = refPos;
      Quat baseRot = refRot;
      // A bone without a usable parent has no base and keeps its world transform.
      bool hasBase = b == 0;
      if (b > 0 && skeleton && skeleton->parents && int32_t(b) < skeleton->boneCount) {
        const int32_t parent = skeleton->parents[b];
        if (parent >= 0 && uint32_t(parent) < n) {
          // The parent is read from the source pose, which stays unmodified since x is a copy, so
          // the order of the bones doesn't matter.
          basePos = pose->bones[parent].position;
          baseRot = pose->bones[parent].rotation;
          hasBase = true;
        }
      }
      if (hasBase) {
        // The conjugate is the inverse only for unit rotations. With no rotation, a bone at (5, 0,
        // 3) and a base at (5, 0, 1) give (0, 0, 2).
        const Quat inv = Quat_Conjugate(baseRot);
        Vec3 p;
        Quat_RotateVec3(inv, &p, Vec3_Sub(x.position, basePos));
        Quat q;
        Quat_Mul(inv, &q, x.rotation);
        x = BoneTransform{p, q};
      }
    }
    t->rotations[0].rotation = x.rotation;
    t->rotations[0].word = 0;
    t->positions[0] = x.position;
  }
  if (outPosition) *outPosition = refPos;
  if (outRotation) *outRotation = refRot;
  // Only an owned clip is released; one from the registry is merely let go.
  if (a->ownsClip && a->clip) Animation_Release(a->clip);
  a->clip = clip;
  a->ownsClip = true;
  a->playWord &= ~kPlayAdditive;
  // Zero rate keeps the time still: the pose has one key per track and nothing to play.
  a->duration = a->rate = 0.0f;
  // The old cursors hold keys of the previous clip and may be too few for the new one.
  delete[] a->cursors;
  a->cursorCount = n;
  a->cursors = n ? new KeyCursor[n] : nullptr;
  return true;
}

// Takes over link: it is deleted on the early failures and belongs to AnimBlendNode_AddChild from
// that call on, so the caller must not use it after a null return. A set holds one stored pose at
// a time, and a second request is refused.
AnimInstance* AnimSet_PlayStoredPose(AnimSet* set, BlendLink* link, ModelInstance* instance, Vec3* outPosition,
                                     Quat* outRotation, PosePlacement* captureHook) {
  if (AnimSet_FindInstance(set, kAnimStoredPoseId) || !set->root) {
    delete link;
    return nullptr;
  }
  AnimInstance* a = new AnimInstance(kAnimStoredPoseId, 0x9, 0x10000000, 0);
  Vec3 p;
  Quat q;
  // A return equal to the bucket count means that the insert failed.
  if (!AnimClip_CaptureStoredPose(a, set->root->pose, instance, &p, &q, captureHook) ||
      HashTable_Insert(&set->instances, kAnimStoredPoseId, a) == set->instances.bucketCount) {
    delete a;
    delete link;
    return nullptr;
  }
  // The destructor finds the table entry through owner, so owner must be set before the delete
  // below for the entry to go with the instance.
  a->owner = instance;
  // Written before the link is made, so a null return can still leave both changed.
  if (outPosition) *outPosition = p;
  if (outRotation) *outRotation = q;
  if (!AnimBlendNode_AddChild(set->root, a, link)) {
    delete a;
    return nullptr;
  }
  return a;
}
