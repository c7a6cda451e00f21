// Face clip instances, their per-channel combination and the face node on
// the owner's model.
#include "animation/face/face_anim_set.h"

#include <cmath>
#include <cstring>

#include "animation/face/face_data.h"
#include "animation/face/face_look.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "animation/services/game_entities_phys_objects.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/updates/engine_messages.h"
#include "resources/async_loader.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_device_voices.h"

namespace {

// Plays facial clips on a model by mixing them into one weight and one phase per rig channel, then
// writing those to paused channel clips under a node of the model's animation set. UpdateAll walks
// the registered sets; each set's Update finds its model and calls Evaluate, which builds the rig
// on first use, advances the clip instances, applies the channels and feeds the eye look modifier.
// Removal during a walk is deferred: the map queues the key and the instance waits in a list that
// is freed after the walk.
AvlMap g_faceSets;  // owner key -> FaceAnimSet* (not owned)

// Sample a key list at t: the interpolated values, the first key's values
// past the last key; false when the list is empty or starts after t.
bool FaceAnim_Sample(const float* keys, uint32_t count, uint32_t stride, float t, float* out, uint32_t values) {
  // Each key is stride floats long: its time first, then the values.
  if (count == 0 || keys[0] > t) return false;
  for (uint32_t k = 0; k < count; ++k) {
    const float* key = keys + k * stride;
    // The first key at or after t closes the segment. Keys at 0 and 1 with values 0 and 10 give
    // 2.5 at t = 0.25. Of two keys at the same time, the earlier ends one segment and the later
    // begins the next, which makes a jump.
    if (key[0] < t) continue;
    if (k == 0) {
      for (uint32_t v = 0; v < values; ++v) out[v] = key[1 + v];
      return true;
    }
    const float* prev = key - stride;
    const float span = key[0] - prev[0];
    const float f = span > 0.0f ? (t - prev[0]) / span : 1.0f;
    for (uint32_t v = 0; v < values; ++v) out[v] = prev[1 + v] + (key[1 + v] - prev[1 + v]) * f;
    return true;
  }
  for (uint32_t v = 0; v < values; ++v) out[v] = keys[1 + v];
  return true;
}

// Compares magnitudes but keeps the sign: 0.3 against -0.5 leaves -0.5. Starting from 0, the
// result of several clips does not depend on their order, except for opposite values of equal
// size.
void FaceAnim_TakeLarger(float* slot, float v) {
  if (std::fabs(v) > std::fabs(*slot)) *slot = v;
}
void FaceAnim_TakeSmaller(float* slot, float v) {
  if (std::fabs(v) < std::fabs(*slot)) *slot = v;
}

// Evaluate a clip at t into the set's values; false past the clip's end.
bool FaceAnim_EvaluateClip(FaceAnimSet* s, const FaceClip* clip, float t) {
  // A time equal to the duration still counts, so the final frame is shown before a clip ends.
  if (t > clip->duration) return false;
  for (uint32_t i = 0; i < clip->trackCount && i < s->valueCount; ++i) {
    const FaceClipTrack& track = clip->tracks[i];
    float v[2];
    // The keys are read as a flat float array, so a track key has to stay exactly three floats,
    // and a look key below exactly two. Weight and phase are then mixed separately and may come
    // from different clips.
    if (!track.keys || !FaceAnim_Sample(&track.keys[0].time, track.keyCount, 3, t, v, 2)) continue;
    FaceAnim_TakeLarger(&s->weights[i], v[0]);
    FaceAnim_TakeLarger(&s->phases[i], v[1]);
  }
  if (s->hasLookValues && clip->lookTracks) {
    for (uint32_t i = 0; i < kFaceLookTrackCount; ++i) {
      const FaceClipLookTrack& track = clip->lookTracks[i];
      float v = 0.0f;
      if (!track.keys || !FaceAnim_Sample(&track.keys[0].time, track.keyCount, 2, t, &v, 1)) continue;
      // These two start at 1 after a reset, so the smallest value wins; the others start at 0 and
      // the largest wins.
      if (i == kFaceLookLidBlend || i == kFaceLookOwnWeight)
        FaceAnim_TakeSmaller(&s->lookValues[i], v);
      else
        FaceAnim_TakeLarger(&s->lookValues[i], v);
    }
  }
  return true;
}

// Advance an instance; false when it ended and must go.
bool FaceAnim_Advance(FaceAnimSet* s, FaceAnimInstance* inst, float dt) {
  const FaceClip* clip = FaceClip_Find(inst->clipId);
  if (!clip) return false;
  bool advance = true;
  if (inst->voiceHandle != -1) {
    AudioDeviceVoices* audio = AudioDeviceVoices_Get();
    // With a voice attached, time stands still while the device is shut down or the voice is
    // missing or busy; the clip is still evaluated at the held time.
    advance = !audio->DeviceShutDown() && audio->VoiceExists(inst->voiceHandle) && !audio->VoiceBusy(inst->voiceHandle);
  }
  if (advance) inst->time += dt;
  // Wraps instead of restarting, which keeps the overshoot: 2.3 s in a 2 s clip becomes 0.3. A
  // clip without length stays at 0.
  if (inst->looping && inst->time > clip->duration) {
    if (clip->duration > 0.0f) {
      inst->time = std::fmod(inst->time, clip->duration);
      inst->time = inst->time < 0.0f ? 0.0f : (inst->time > clip->duration ? clip->duration : inst->time);
    } else {
      inst->time = 0.0f;
    }
  }
  // A one-shot past its end adds nothing to the channels and is reported as finished; a looping
  // one ends only when its clip can no longer be found.
  if (!FaceAnim_EvaluateClip(s, clip, inst->time)) {
    if (!inst->looping) return false;
    inst->time = 0.0f;
  }
  return true;
}

void FaceAnim_Bury(FaceAnimSet* s, FaceAnimInstance* inst) {
  // Grows 4, 8, 16 and so on; just the pointers are copied, the instances stay where they are.
  if (s->removedCount == s->removedCapacity) {
    const uint32_t cap = s->removedCapacity ? s->removedCapacity * 2 : 4;
    auto** grown = new FaceAnimInstance*[cap];
    if (s->removed) std::memcpy(grown, s->removed, sizeof(FaceAnimInstance*) * s->removedCount);
    delete[] s->removed;
    s->removed = grown;
    s->removedCapacity = cap;
  }
  s->removed[s->removedCount++] = inst;
}

// May run only when no walk is under way, since a snapshot can still lead to these instances.
void FaceAnim_FreeBuried(FaceAnimSet* s) {
  for (uint32_t i = 0; i < s->removedCount; ++i) delete s->removed[i];
  s->removedCount = 0;
}

// The weight handed out sits on the link after this instance, which is also the link leading into
// its neighbour. It is set even when that neighbour is not an instance.
AnimInstance* FaceAnim_Next(AnimInstance* a, float** weight) {
  *weight = nullptr;
  if (!a->outLink) return nullptr;
  *weight = &a->outLink->fadeWeight;
  AnimNode* n = a->outLink->next;
  return n && n->IsA(kAnimNodeInstance) ? static_cast<AnimInstance*>(n) : nullptr;
}

void FaceAnim_SetPhase(AnimInstance* a, float p) {
  if (!a) return;
  a->time = p;
  AnimInstance_UpdatePhase(a, false);
}

// Kinds 0 and 2 drive a single clip. Kinds 1 and 3 use the sign to choose between two, relying on
// the second clip standing right after the first in the chain. Kinds 2 and 3 also scrub the chosen
// clip by the phase.
void FaceAnim_ApplyChannels(FaceAnimSet* s, const FaceRig* rig, ModelInstance* model) {
  for (uint32_t i = 0; i < rig->channelCount && i < s->valueCount; ++i) {
    const FaceChannel& ch = rig->channels[i];
    AnimInstance* first = ch.animCount ? AnimSet_FindInstance(&model->animSet, ch.animIds[0]) : nullptr;
    if (!first || !first->inLink) continue;
    float* otherWeight = nullptr;
    FaceAnim_Next(first, &otherWeight);
    const float a = s->weights[i];
    // Maps a phase of -1..1 to a clip time of 0..1, so 0.5 becomes 0.75. A result outside that
    // range leaves the clip's time alone.
    const float p = (s->phases[i] + 1.0f) * 0.5f;
    const bool phaseOk = p >= 0.0f && p <= 1.0f;
    switch (ch.kind) {
      case 0:
      case 2:
        first->inLink->fadeWeight = a;
        if (ch.kind == 2 && a > 0.0f && phaseOk) FaceAnim_SetPhase(first, p);
        break;
      case 1:
      case 3: {
        // A value of -0.4 gives the first clip 0.4 and the second 0; +0.4 does the reverse.
        const float fw = a < 0.0f ? -a : 0.0f;
        const float ow = a > 0.0f ? a : 0.0f;
        first->inLink->fadeWeight = fw;
        if (otherWeight) *otherWeight = ow;
        if (ch.kind == 3 && a != 0.0f && phaseOk) {
          AnimInstance* target =
              a < 0.0f ? first : (ch.animCount > 1 ? AnimSet_FindInstance(&model->animSet, ch.animIds[1]) : nullptr);
          FaceAnim_SetPhase(target, p);
        }
        break;
      }
      default:
        break;
    }
  }
}

// Here w is the share of the set's own value: 0.2 blended with an own value of 1 at w = 0.25 gives
// 0.15 + 0.25 = 0.4. The ends return their input exactly.
float FaceAnim_BlendOwn(float value, float own, float w) {
  if (w == 0.0f || value == own) return value;
  if (w >= 1.0f) return own;
  return (1.0f - w) * value + w * own;
}

float FaceAnim_LargerOrOwn(float value, float own) { return std::fabs(value) > std::fabs(own) ? value : own; }

void FaceAnim_UpdateAllHandler(uint32_t) { FaceAnimSet_UpdateAll(FrameClock_Get().frameDelta); }

}  // namespace

// ---- Sets ------------------------------------------------------------------------

FaceAnimSet::FaceAnimSet(uint32_t rig, const char* name, uint32_t param) : rigId(rig), nodeParam(param) {
  // Leaves the last byte untouched, so the array has to start out zeroed. The name matters later:
  // its hash becomes the id of the face node.
  std::strncpy(nodeName, name ? name : "", sizeof(nodeName) - 1);
  AvlMap_Init(&instances, true);
}

FaceAnimSet::~FaceAnimSet() {
  // The face node on the model is not removed here; the derived destructors do that first through
  // ReleaseRig. That also nulls both arrays, so deleting them again does nothing, and when there
  // was no model left they are freed here.
  delete lookModifier;
  delete[] weights;
  delete[] phases;
  AvlMap_ForEachAll(&instances, [](uint32_t, void** v, void*) { delete static_cast<FaceAnimInstance*>(*v); });
  AvlMap_Destroy(&instances);
  FaceAnim_FreeBuried(this);
  delete[] removed;
}

void FaceAnimSet::ResetChannels() { FaceAnimSet_ResetChannels(this); }

CutsceneFaceAnimSet::CutsceneFaceAnimSet(uint32_t rig, ModelInstance* actorModel)
    : FaceAnimSet(rig, "FaceAnim", 0), model(actorModel) {
  // The smaller lid blend wins in Evaluate, so an own value of 1 leaves the clips in charge.
  ownLidBlend = 1.0f;
}

CutsceneFaceAnimSet::~CutsceneFaceAnimSet() {
  // The model is a plain pointer, so it has to be alive here, or cleared beforehand.
  if (model) FaceAnimSet_ReleaseRig(this, model);
}

void CutsceneFaceAnimSet::Update(float) {
  const float c = cutsceneTime;
  float dt = 0.0f;
  // Time comes from the cutscene clock, not from the frame. With a clip start of 5, going from 4.9
  // to 5.1 yields 0.1, counted from the start; the next step to 5.2 yields 0.1, counted from the
  // last time. Jumping back from 8 to 6 yields -2, so the clip rewinds along with the cutscene.
  if (clipStartTime < c) dt = clipStartTime < lastTime ? c - lastTime : c - clipStartTime;
  if (model) FaceAnimSet_Evaluate(this, dt, model);
  lastTime = c;
}

CharacterFaceAnimSet::CharacterFaceAnimSet(uint32_t rig, uint32_t guid)
    : FaceAnimSet(rig, "FacialAnimation", 128), ownerGuid(guid) {
  maxDistanceSq = kFaceCharacterMaxDistanceSq;
  enabled = true;
}

CharacterFaceAnimSet::~CharacterFaceAnimSet() {
  if (ModelInstance* m = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(ownerGuid))
    FaceAnimSet_ReleaseRig(this, m);
}

void CharacterFaceAnimSet::Update(float dt) {
  // The model is looked up anew each frame rather than kept, so an owner whose model has gone just
  // skips the update.
  if (ModelInstance* m = GameEntitiesPhysObjects_Get()->ObjectTable_FindModelById(ownerGuid))
    FaceAnimSet_Evaluate(this, dt, m);
}

// ---- Registry ----------------------------------------------------------------------

bool FaceAnimSet_Register(uint32_t key, FaceAnimSet* set) {
  // Refused during a walk and for a key already taken, so a set is not silently replaced. The map
  // keeps a bare pointer: unregister a set before deleting it.
  if (!set || AvlMap_IsIterated(&g_faceSets) || AvlMap_Find(&g_faceSets, key)) return false;
  return AvlMap_Insert(&g_faceSets, key, set) != nullptr;
}

bool FaceAnimSet_Unregister(uint32_t key) {
  if (!AvlMap_Find(&g_faceSets, key)) return false;
  return AvlMap_Remove(&g_faceSets, key);
}

FaceAnimSet* FaceAnimSet_FindById(uint32_t key) {
  void** slot = AvlMap_Find(&g_faceSets, key);
  return slot ? static_cast<FaceAnimSet*>(*slot) : nullptr;
}

void FaceAnimSet_UpdateAll(float dt) {
  AvlMapSnapshot snap;
  // Walks a snapshot, so that a set's Update may unregister itself or others.
  AvlMapSnapshot_Take(&snap, &g_faceSets);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    // A set unregistered earlier in this walk is only queued: skip it.
    bool queued = false;
    for (uint32_t i = 0; i < g_faceSets.queueLength; ++i) queued = queued || g_faceSets.removalQueue[i] == n->key;
    if (!queued) static_cast<FaceAnimSet*>(n->value)->Update(dt);
  }
  AvlMapSnapshot_Release(&snap);
}

void FaceAnimSet_ClearRegistry() { AvlMap_Destroy(&g_faceSets); }

bool FaceAnimSet_InstallUpdateHandler() {
  return EngineMessageHandlers_Register(kFaceUpdateMessage, &FaceAnim_UpdateAllHandler);
}

// ---- Instances -----------------------------------------------------------------------

bool FaceAnimSet_GetOrCreateInstance(FaceAnimSet* s, uint32_t clipId, bool looping) {
  // Returns true only for a new instance. A clip already present keeps its time and looping
  // setting and yields false, as do an unknown clip and any call made during a walk of the
  // instances.
  if (clipId == 0 || AvlMap_Find(&s->instances, clipId)) return false;
  if (!FaceClip_Find(clipId) || AvlMap_IsIterated(&s->instances)) return false;
  auto* inst = new FaceAnimInstance;
  inst->clipId = clipId;
  inst->looping = looping;
  if (!AvlMap_Insert(&s->instances, clipId, inst)) {
    delete inst;
    return false;
  }
  return true;
}

FaceAnimInstance* FaceAnimSet_FindInstance(FaceAnimSet* s, uint32_t clipId) {
  void** slot = AvlMap_Find(&s->instances, clipId);
  return slot ? static_cast<FaceAnimInstance*>(*slot) : nullptr;
}

bool FaceAnimSet_RemoveInstance(FaceAnimSet* s, uint32_t clipId) {
  void** slot = AvlMap_Find(&s->instances, clipId);
  if (!slot) return false;
  auto* inst = static_cast<FaceAnimInstance*>(*slot);
  // During a walk the map only queues the removal, so the same clip can be found and removed
  // twice. The check keeps it from being buried, and later deleted, a second time.
  if (AvlMap_IsIterated(&s->instances)) {
    for (uint32_t i = 0; i < s->removedCount; ++i)
      if (s->removed[i] == inst) return true;  // already on its way out
    FaceAnim_Bury(s, inst);
    return AvlMap_Remove(&s->instances, clipId);
  }
  AvlMap_Remove(&s->instances, clipId);
  delete inst;
  return true;
}

void FaceAnimSet_ResetChannels(FaceAnimSet* s) {
  for (uint32_t i = 0; i < s->valueCount; ++i) {
    if (s->weights) s->weights[i] = 0.0f;
    if (s->phases) s->phases[i] = 0.0f;
  }
  if (s->hasLookValues) {
    for (float& v : s->lookValues) v = 0.0f;
    // Because the smallest value wins for these two, they have to start at 1: clips with 0.4 and
    // 0.7 then give 0.4, while a start at 0 would stay 0.
    s->lookValues[kFaceLookLidBlend] = 1.0f;
    s->lookValues[kFaceLookOwnWeight] = 1.0f;
  }
}

void FaceAnimSet_SetUpRig(FaceAnimSet* s, ModelInstance* model) {
  const FaceRig* rig = FaceRig_Find(s->rigId);
  // Leaving early keeps nodeId at 0, so Evaluate tries again on its next call.
  if (!rig || !model) return;
  auto* link = new BlendLink();
  link->fadeWeight = 1.0f;
  AnimBlendNode* parent = s->parentNodeId ? AnimSet_FindBlendNode(&model->animSet, s->parentNodeId) : nullptr;
  const uint32_t id = NameHash_Compute(s->nodeName);
  AnimBlendNode* node = AnimSet_AddBlendNode(&model->animSet, id, kNodeEnabled, s->nodeParam, link, parent, model);
  if (!node) return;
  AnimInstance* base =
      AnimSet_PlayAnim(&model->animSet, kFaceBaseAnim, 0x80001, 0x8000, kFaceBaseAnim, new BlendLink(), node, model);
  if (base && !base->clip) base->flags |= 0x20000;
  uint32_t values = 0;
  for (uint32_t c = 0; c < rig->channelCount; ++c) {
    const FaceChannel& ch = rig->channels[c];
    for (uint32_t k = 0; k < ch.animCount && k < 2; ++k) {
      auto* chLink = new BlendLink();
      chLink->fadeWeight = 0.0f;
      // The stored id doubles as the instance's id, by which FaceAnim_ApplyChannels finds it
      // again; only the clip falls back to the default when it is 0.
      const uint32_t stored = ch.animIds[k];
      AnimInstance* a = AnimSet_PlayAnim(&model->animSet, stored, 0x80005, 0x8000, stored ? stored : kFaceDefaultAnim,
                                         chLink, node, model);
      if (a) {
        // Started and paused at once: time and weight are set from the channels, not by playback.
        AnimInstance_Play(a);
        AnimInstance_Pause(a);
      }
    }
    // Counts clips, whereas the arrays are indexed by channel; that is why loops over channels or
    // tracks also stop at valueCount.
    values += ch.animCount;
  }
  s->nodeId = node->id;
  s->enabled = true;
  delete[] s->weights;
  delete[] s->phases;
  s->valueCount = values;
  s->weights = values ? new float[values] : nullptr;
  s->phases = values ? new float[values] : nullptr;
  s->hasLookValues = rig->lookRowCount > 0;
  // The new arrays hold no defined values until this reset, which needs valueCount and
  // hasLookValues already set.
  FaceAnimSet_ResetChannels(s);
}

void FaceAnimSet_ReleaseRig(FaceAnimSet* s, ModelInstance* model) {
  // The node is looked up first because the model may have lost it already. The look modifier
  // stays until the set is destroyed.
  if (model && s->nodeId && AnimSet_FindBlendNode(&model->animSet, s->nodeId)) AnimSet_RemoveById(&model->animSet, s->nodeId);
  delete[] s->weights;
  delete[] s->phases;
  s->weights = nullptr;
  s->phases = nullptr;
  s->valueCount = 0;
  s->nodeId = 0;
  s->enabled = false;
}

void FaceAnimSet_Evaluate(FaceAnimSet* s, float dt, ModelInstance* model) {
  // The records are read under the loader's table lock: a re-read swaps
  // their tables under the same lock.
  LoaderTablesScope lock;
  const FaceRig* rig = FaceRig_Find(s->rigId);
  if (!rig || !model) return;
  AnimBlendNode* node = s->nodeId ? AnimSet_FindBlendNode(&model->animSet, s->nodeId) : nullptr;
  // The rig is built on first use, even for a disabled set, and building it enables the set. A
  // nonzero id whose node has vanished does not rebuild it; the channel part is then skipped.
  if (!s->nodeId) {
    FaceAnimSet_SetUpRig(s, model);
    node = s->nodeId ? AnimSet_FindBlendNode(&model->animSet, s->nodeId) : nullptr;
  }
  if (node) {
    const bool nodeOn = (node->flags & kNodeEnabled) != 0;
    Vec3 camera{0, 0, 0};
    float halfFov = 0.0f, scale = 1.0f;
    float distSq = 0.0f;
    // Distance is scaled by the camera: at scale 0.5 the factor is 1, and at 0.25 a model 10 away
    // counts as 5, or 25 squared. Without a camera it stays 0.
    if (CameraService_Get()->ActiveCamera(&camera, &halfFov, &scale)) {
      const Vec3 d = Vec3_Sub(model->position, camera);
      distSq = Vec3_LengthSq(d) * (2.0f * scale) * (2.0f * scale);
    }
    // The limit itself already counts as too far, so a maximum of 0 keeps the node off. Clips do
    // not advance while it is off; they resume where they stopped.
    if (!s->enabled || s->maxDistanceSq <= distSq || s->instances.count == 0) {
      if (nodeOn) node->Disable();
    } else {
      if (!nodeOn) node->Enable();
      // Needed before each walk: the clips only raise or lower what is already there, so last
      // frame's values would otherwise stick.
      s->ResetChannels();
      AvlMapSnapshot snap;
      AvlMapSnapshot_Take(&snap, &s->instances);
      while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
        auto* inst = static_cast<FaceAnimInstance*>(n->value);
        bool buried = false;
        for (uint32_t i = 0; i < s->removedCount; ++i) buried = buried || s->removed[i] == inst;
        if (buried) continue;
        if (!FaceAnim_Advance(s, inst, dt)) FaceAnimSet_RemoveInstance(s, inst->clipId);
      }
      AvlMapSnapshot_Release(&snap);
      // Only after the snapshot is released, because its nodes still point at the instances buried
      // during the walk.
      FaceAnim_FreeBuried(s);
      FaceAnim_ApplyChannels(s, rig, model);
    }
  }
  // Made on demand and tried again each frame while it is null.
  if (!s->lookModifier) s->lookModifier = FaceLookModifier_Construct(model, s->rigId);
  if (s->hasLookValues && s->lookModifier) {
    FaceLookModifier* m = s->lookModifier;
    const float* v = s->lookValues;
    // Equals 1 when no clip lowers it, so the set's own eye values rule by default; a clip takes
    // over by bringing it toward 0.
    const float w = v[kFaceLookOwnWeight];
    m->weight = 1.0f;
    m->yawInput = FaceAnim_BlendOwn(v[kFaceLookYaw], s->ownYaw, w);
    m->pitchInput = FaceAnim_BlendOwn(v[kFaceLookPitch], s->ownPitch, w);
    m->vergence = FaceAnim_BlendOwn(v[kFaceLookVergence], s->ownVergence, w);
    m->closure = FaceAnim_LargerOrOwn(v[kFaceLookClosure], s->ownClosure);
    m->lidBlend = v[kFaceLookLidBlend] < s->ownLidBlend ? v[kFaceLookLidBlend] : s->ownLidBlend;
    m->balance = FaceAnim_LargerOrOwn(v[kFaceLookBalance], s->ownBalance);
  }
}

bool CutsceneFaceAnimSet_StartClip(CutsceneFaceAnimSet* s, uint32_t clipId, bool looping, float startTime) {
  if (!s->enabled) {
    s->ResetChannels();
    s->enabled = true;
  }
  // Removing the former clip first lets the same id start afresh instead of being refused as
  // already present. It is gone even when the new clip then fails to start.
  if (s->currentClip) FaceAnimSet_RemoveInstance(s, s->currentClip);
  if (!FaceAnimSet_GetOrCreateInstance(s, clipId, looping)) return false;
  s->clipStartTime = startTime;
  s->currentClip = clipId;
  return true;
}
