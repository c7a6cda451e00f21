// Playing an animation asset as the animation part of a move.
#include "animation/moves/move_anim_asset.h"

#include "animation/assets/anim_tag_query.h"
#include "animation/assets/object_anim_component.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_manager.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "foundation/time/random.h"
#include "resources/animation/animation.h"

namespace {

constexpr uint32_t kMoveAnimStageWord = 0x100100;

// The clip's fade link: kind 0 (and unknown kinds) a frozen fade of time 0,
// 1 a frozen fade, 2 a playing fade, 3 a playing fade of scaled weight.
FadeLink* MoveAnim_MakeLink(const AnimAssetClip* clip) {
  FadeLink* link = nullptr;
  float fade = clip->blendTime;
  switch (clip->blendKind) {
    case 1:
      link = new FadeLink();
      link->stageWord = kMoveAnimStageWord | kFadePlayOnIn;
      break;
    case 2:
      link = new PlayingFadeLink();
      link->stageWord = kMoveAnimStageWord;
      break;
    case 3: {
      auto* scaled = new ScaledFadeLink();
      const float u = Random_ToFloat01(Random_Next());
      // Picks a weight between the clip's limits: 0.8 and 1.2 with u = 0.25 give 0.9. Each time
      // the clip is played a new value is drawn.
      scaled->weightScale = clip->weightMin + u * (clip->weightMax - clip->weightMin);
      scaled->stageWord = kMoveAnimStageWord;
      link = scaled;
      break;
    }
    default:
      link = new FadeLink();
      link->stageWord = kMoveAnimStageWord | kFadePlayOnIn;
      // The clip's blend time is ignored for this kind, so the weight below starts at full.
      fade = 0.0f;
      break;
  }
  link->fadeInTime = fade;
  link->fadeOutTime = clip->fadeOutTime;
  link->SetShapes(clip->fadeInEase, clip->fadeOutEase);
  // Without a fade-in the clip starts at full weight; otherwise it starts at 0 and the fade raises
  // it.
  link->fadeWeight = fade <= 0.0f ? 1.0f : 0.0f;
  return link;
}

}  // namespace

void MoveAnim_Construct(AssetMoveAnim* p, ObjectAnimComponent* component, uint32_t assetId, uint32_t layer,
                        uint32_t value, const AnimTagQuery* tags) {
  p->component = component;
  p->layer = layer;
  p->value = value;
  AnimLayerList_Default(&p->tagQuery);
  p->asset = AnimAsset_FindById(assetId);
  if (p->asset) {
    // The tags must be in place before the duration is taken, since the total depends on them.
    // Without an asset the duration isn't touched, and NormalisedTime answers 0 while it is 0.
    if (tags) p->tagQuery = *tags;
    p->duration = AnimAsset_TotalDuration(p->asset, p->tagQuery);
  }
}

bool MoveAnim_PlayClip(AssetMoveAnim* p, const AnimAssetClip* clip, float timeInClip, ModelInstance* model) {
  // Checked before the link is allocated, so this refusal leaves nothing behind.
  if (!clip || !model) return false;
  FadeLink* link = MoveAnim_MakeLink(clip);
  uint32_t playFlags = 0xD;
  if (clip->flags & 0x1) playFlags += 0x10000;
  if (clip->flags & 0x4) playFlags += 0x20000;
  if (clip->flags & 0x20) playFlags += 0x40000;
  if (!(p->flags & kMoveAnimNoRootChannelsA)) playFlags += 0x1400050;
  if (!(p->flags & kMoveAnimNoRootChannelsB)) playFlags += 0x1800060;
  AnimBlendNode* parent = p->component ? ObjectAnimComponent_GetNode(p->component, true) : nullptr;
  p->animHash = AnimClip_ResolveAnimId(clip, p->tagQuery);
  // When the tags resolve to no animation, kAnimDefaultClipHash is played instead, while animHash
  // stays 0 and MoveAnim_GetClip answers null.
  AnimInstance* inst = AnimSet_PlayAnim(&model->animSet, p->animHash ? p->animHash : kAnimDefaultClipHash, playFlags,
                                        p->layer, p->animHash, link, parent, model);
  if (!inst) {
    p->instanceId = 0;
    return false;
  }
  if (!inst->clip) {
    // An instance without a clip has nothing to play, so it is taken out again and the id cleared,
    // which makes later lookups answer null.
    AnimSet_RemoveById(&model->animSet, inst->id);
    p->instanceId = 0;
    return false;
  }
  if (inst->clip->timeValue > 0.0f) {
    // Instance time is a phase from 0 to 1, not seconds: 0.5 into a clip with a timeValue of 2
    // gives 0.25 before wrapping. This lets a part that enters a clip late start at the right
    // place.
    const float phase = AnimClip_WrapStartPhase(timeInClip / inst->clip->timeValue);
    if (phase >= 0.0f && phase <= 1.0f) {
      inst->time = phase;
      AnimInstance_UpdatePhase(inst, false);
    }
  }
  p->instanceId = inst->id;
  // Reset clears ownerMove, so it has to be set again before each start; without it the body
  // animation plays but no face clip is started.
  if (p->ownerMove && p->ownerMove->manager) {
    FaceAnimSet* face = FaceAnimSet_FindById(p->ownerMove->manager->ownerGuid);
    if (face && FaceClip_Find(p->animHash)) FaceAnimSet_GetOrCreateInstance(face, p->animHash, false);
  }
  // The node being faded from loses its root channels, so it doesn't add its own root motion to
  // the new clip's during the fade.
  if (inst->inLink && inst->inLink->previous)
    inst->inLink->previous->flags &= ~(kNodeRootTranslation | kNodeRootTurn | kNodeRootTransform);
  return true;
}

bool MoveAnim_Start(AssetMoveAnim* p, bool, ModelInstance* model) {
  p->model = model;
  if (!p->asset) return false;
  float timeInClip = 0.0f;
  // Starts at the elapsed time, which is 0 for a new or reset part. A failed start leaves the
  // state idle, and EngineMove_StartAnimation then stops the move.
  const AnimAssetClip* clip = AnimAsset_ClipAt(p->asset, p->elapsed, p->tagQuery, &timeInClip);
  p->currentClip = clip;
  if (clip && MoveAnim_PlayClip(p, clip, timeInClip, model)) {
    p->SetState(kPartRunning);
    return true;
  }
  return false;
}

bool MoveAnim_Advance(AssetMoveAnim* p, float dt) {
  if (!p->model) return false;
  p->elapsed += dt;
  if (p->asset) {
    float timeInClip = 0.0f;
    const AnimAssetClip* clip = AnimAsset_ClipAt(p->asset, p->elapsed, p->tagQuery, &timeInClip);
    // A new instance is played just when the asset's clip changes. No clip at this time leaves the
    // last instance playing.
    if (clip && clip != p->currentClip) {
      p->currentClip = clip;
      if (!MoveAnim_PlayClip(p, clip, timeInClip, p->model)) return false;
    }
  }
  // Without this flag the first Advance already reports the part as over. With it, the part lasts
  // as long as the instance of the latest clip is found and unfinished.
  if (!(p->flags & kMoveAnimReportPlayState)) return false;
  AnimInstance* inst = AnimSet_FindInstance(&p->model->animSet, p->instanceId);
  return inst && !inst->IsFinished();
}

void MoveAnim_Reset(AssetMoveAnim* p) {
  p->ownerMove = nullptr;
  // Needs model and instanceId, so it precedes their clearing. With kMoveAnimKeepInstance the
  // instance stays on the model and a fade begun by Release can go on. Asset, tags and duration
  // are kept, so the part can be started again without another Construct.
  if (p->model && !(p->flags & kMoveAnimKeepInstance) && p->instanceId)
    AnimSet_RemoveById(&p->model->animSet, p->instanceId);
  p->SetState(kPartIdle);
  p->model = nullptr;
  p->instanceId = 0;
  p->elapsed = 0.0f;
}

void MoveAnim_Release(AssetMoveAnim* p) {
  // A component that doesn't stop automatically, or has a main play pending, keeps the animation
  // as it is. A part without a component always goes on to the stop below.
  if (p->component && (!p->component->autoStop || p->component->mainPlayPending)) return;
  AnimInstance* inst = MoveAnim_GetInstance(p);
  if (!inst) return;
  const float fadeOut = p->currentClip && p->currentClip->blendKind != 0 ? p->currentClip->fadeOutTime : 0.0f;
  if (fadeOut > 0.0f && inst->inLink) {
    auto* out = new FadeOutLink();
    out->fadeTime = fadeOut;
    // The fade-out begins at the weight in effect now, so there is no jump: 0.5 times 0.8 starts
    // it at 0.4. It is read before the old link is replaced.
    out->startWeight = inst->inLink->fadeWeight * inst->inLink->distanceWeight;
    out->trigger = 1;
    AnimNode_ReplaceInLink(inst, out);
    // Looping ends, and removal on finishing is switched off while the fade-out link is in charge.
    inst->flags = (inst->flags & ~(kNodeLoop | kNodeRemoveWhenFinished)) | kNodeRemovableByStop;
  } else {
    inst->flags = (inst->flags & ~kNodeLoop) | kNodeRemoveWhenFinished;
    // A pending state above 3 is left alone, so a release can't set it back.
    if (inst->PendingState() <= 3) inst->SetPending(3);
  }
}

bool MoveAnim_SampleRoot(AssetMoveAnim* p, float t, Vec3* position, Quat* rotation) {
  if (!p->asset) return false;
  // Turns normalised time into asset time: 0.5 of a 3 second asset is 1.5 seconds. With a duration
  // of 0, any t samples the start.
  return AnimAsset_RootMotion(p->asset, t * p->duration, p->tagQuery, position, rotation);
}

bool MoveAnim_RootVelocity(AssetMoveAnim* p, float t, Vec3* out) {
  if (!p->asset) return false;
  float value = 0.0f;
  return AnimAsset_RootVelocityAt(p->asset, t * p->duration, p->tagQuery, out, &value);
}

AnimInstance* MoveAnim_GetInstance(const AssetMoveAnim* p) {
  // Looked up by id on each call, so an instance that has since been removed gives null and not a
  // stale pointer.
  return p->model && p->instanceId ? AnimSet_FindInstance(&p->model->animSet, p->instanceId) : nullptr;
}

const AnimClip* MoveAnim_GetClip(const AssetMoveAnim* p) { return p->animHash ? Animations_FindById(p->animHash) : nullptr; }

// Not clamped: 3.3 seconds elapsed of 3 gives 1.1, so callers can receive values above 1.
float MoveAnim_NormalisedTime(const AssetMoveAnim* p) { return p->duration > 0.0f ? p->elapsed / p->duration : 0.0f; }

void MoveAnim_SetFadeTimes(AssetMoveAnim* p) {
  AnimInstance* inst = MoveAnim_GetInstance(p);
  // Replaces the clip's fade times on the playing link with the part's own. The type test guards
  // the cast, as the link may be of another kind.
  if (inst && inst->inLink && inst->inLink->IsFadeLink())
    BlendLink_SetFadeTimes(static_cast<FadeLink*>(inst->inLink), p->fadeInTime, p->fadeOutTime);
}

// ---- The move's side ---------------------------------------------------------------

void AssetMoveAnim::Reset() { MoveAnim_Reset(this); }
// The two arguments change places between the virtual and the free function; MoveAnim_Start
// ignores the persistent flag.
bool AssetMoveAnim::Start(ModelInstance* m, bool persistent) { return MoveAnim_Start(this, persistent, m); }
bool AssetMoveAnim::Advance(float dt) { return MoveAnim_Advance(this, dt); }
void AssetMoveAnim::Release() { MoveAnim_Release(this); }
float AssetMoveAnim::NormalisedTime() const { return MoveAnim_NormalisedTime(this); }
bool AssetMoveAnim::SampleRoot(float t, Vec3* p, Quat* r) { return MoveAnim_SampleRoot(this, t, p, r); }
// The assets carry no root turn of their own.
bool AssetMoveAnim::RootAngularVelocity(float, Vec3*, float*) { return false; }
// Normalised time is multiplied by the duration again inside, so the velocity is taken at the
// elapsed time: 1.2 of 3 seconds gives 0.4, then 1.2 again.
bool AssetMoveAnim::RootVelocity(Vec3* v) { return MoveAnim_RootVelocity(this, NormalisedTime(), v); }
