// Playing a game move's clip: the weight links, the layer, the hand-over,
// the phase range and the release of a looping clip.
#include "game/characters/moves/game_move_anim.h"

#include "animation/character/group_fade_link.h"
#include "animation/face/face_anim_set.h"
#include "animation/face/face_data.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_manager.h"
#include "animation/playback/anim_clip.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "foundation/time/random.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_body.h"
#include "resources/animation/animation.h"

namespace {

constexpr uint32_t kWeightModePlaying = 0x400000;  // plays the instance once the fade-in is done

// The blend weight of a clip: with the blend flag the fade-in holds the
// instance paused (the first kind), else it plays while it fades in. Either
// kind plays it once the fade-in is done: a clip held paused for good would
// never reach the phases its move waits for, nor its end. The new link's
// pending change to the fade-in stays: a stage word written whole would
// make the change go to stage 0, which removes the clip at its first update.
FadeLink* GameMoveAnimWeight(bool blendFlag, float in, float out) {
  FadeLink* link = blendFlag ? new FadeLink() : new PlayingFadeLink();
  link->stageWord |= kWeightModePlaying;
  link->fadeInTime = in;
  link->fadeOutTime = out;
  link->fadeWeight = in > 0.0f ? 0.0f : 1.0f;
  return link;
}

const Skeleton* GameMoveAnimSkeleton(const GameMoveAnim* a) { return a->model ? a->model->skeletons[0] : nullptr; }

const Animation* GameMoveAnimClip(const GameMoveAnim* a) {
  const AnimInstance* inst = GameMoveAnim_GetInstance(a);
  if (inst && inst->clip) return inst->clip;
  return GameMoveAnim_FindAnimResource(a);
}

MoveBody* GameMoveAnimBody(const GameMoveAnim* a) { return a->body ? a->body : MoveBody_Null(); }

// The first weapon-hold window of the clip's markers: fade-in end and
// fade-out start.
bool GameMoveAnimLayerWindow(const Animation* clip, float* fadeInEnd, float* fadeOutStart) {
  const uint32_t n = clip ? AnimClip_MarkerCount(clip) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const ClipMarker m = AnimClip_Marker(clip, i);
    if (m.bits & kAnimMarkerWeaponLayer) {
      *fadeInEnd = m.start;
      *fadeOutStart = m.end;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t GameMoveAnim_GetInstanceId(const GameMoveAnim* a) { return a->instanceId; }

AnimInstance* GameMoveAnim_GetInstance(const GameMoveAnim* a) {
  return a->model && a->instanceId ? AnimSet_FindInstance(&a->model->animSet, a->instanceId) : nullptr;
}

const Animation* GameMoveAnim_FindAnimResource(const GameMoveAnim* a) {
  return Animations_FindById(a->animId ? a->animId : kGameMoveAnimFallbackId);
}

float GameMoveAnim_GetAnimLength(const GameMoveAnim* a) {
  const Animation* clip = GameMoveAnim_FindAnimResource(a);
  return clip ? clip->timeValue : 0.0f;
}

void GameMoveAnim_SetAnimId(GameMoveAnim* a, uint32_t id) { a->animId = id; }
bool GameMoveAnim_HasAnim(const GameMoveAnim* a) { return a->animId != 0; }

uint32_t GameMoveAnim_GetWeaponPose(GameMoveAnim* a) {
  if (!a->usePose) return 0;
  const uint32_t keys[5] = {a->poseKeys[1], a->poseKeys[2], a->poseKeys[0], a->poseKeys[3], a->poseKeys[4]};
  return GameMoveAnimBody(a)->WeaponPose(keys);
}

bool GameMoveAnim::Start(ModelInstance* m, bool loop) {
  if (!m) return false;
  AnimSet* set = &m->animSet;
  MoveBody* b = GameMoveAnimBody(this);
  AnimBlendNode* parent = parentNodeId ? AnimSet_FindBlendNode(set, parentNodeId) : nullptr;
  const uint32_t clipId = animId ? animId : kGameMoveAnimFallbackId;

  // The weapon-hold layer, when the clip has its window.
  uint32_t layer = 0;
  float fadeInEnd = 0.0f, fadeOutStart = 1.0f;
  if (GameMoveAnimLayerWindow(Animations_FindById(clipId), &fadeInEnd, &fadeOutStart)) {
    layer = GameMoveAnim_GetWeaponPose(this);
    if (!layer) layer = b->ProposedWeaponPose();
  }

  const bool blendFlag = (flags & kGameMoveAnimBlend) != 0;
  bool hold = (flags & kGameMoveAnimHold) != 0;
  uint32_t option = playOption;
  float in = blendIn, out = blendOut;
  // A dead body's held clip without a blend-out is its last pose (the
  // vehicle deaths): nothing of the controller's comes after it.
  const bool holdsEnd = hold && !loop && blendOut <= 0.0f && b->Health() <= 0.0f;
  const uint32_t handoverNode = controllerHandover && b->HasAnimController()
                                    ? b->PrepareHandover(blendIn, blendFlag, blendOut, holdsEnd)
                                    : 0;
  AnimBlendNode* handoverParent = handoverNode ? AnimSet_FindBlendNode(set, handoverNode) : nullptr;
  if (controllerHandover && b->HasAnimController() && (handoverParent || keepWithoutHandoverNode)) {
    parent = handoverParent;
    option = 0x30000;
    hold = true;
    in = out = 0.0f;
    if (parent) b->TakeOverNode(handoverNode, layer, layer != 0);
  } else if (layer) {
    FadeLink* pair = GameMoveAnimWeight(blendFlag, blendIn, blendOut);
    AnimBlendNode* node = AnimSet_AddBlendNode(set, kGameMoveAnimLayerNodeId, 15, 0, pair, parent, m);
    if (node) {
      parent = node;
      b->TakeOverNode(node->id, layer, true);
      option = 0x30000;
      hold = true;
      in = out = 0.0f;
    } else {
      layer = 0;
    }
  }

  uint32_t playFlags = extraPlayFlags | 1;
  if (!(flags & kGameMoveAnimNoRootA)) playFlags += 0x1400000;
  if (!(flags & kGameMoveAnimNoRootB)) playFlags += 0x1800000;
  if (loop) playFlags += 0x10000;
  playFlags += (blendOut > 0.0f || loop || hold) ? 8 : 2;
  playFlags += 4;

  FadeLink* weight = GameMoveAnimWeight(blendFlag, in, out);
  AnimInstance* inst = AnimSet_PlayAnim(set, clipId, playFlags, option, clipId, weight, parent, m);
  if (!inst) {
    instanceId = 0;
    return false;
  }
  if (!inst->clip) {
    AnimSet_RemoveById(set, inst->id);
    instanceId = 0;
    return false;
  }
  if (durationOverride > 0.0f) {
    inst->duration = durationOverride;
    inst->rate = 1.0f / durationOverride;
    durationOverride = -1.0f;
  }
  if (startPhase <= inst->windowEnd) inst->windowStart = startPhase;
  if (endPhase >= inst->windowStart) inst->windowEnd = endPhase;
  if (startPhase > 0.0f && startPhase <= 1.0f) {
    inst->time = startPhase;
    AnimInstance_UpdatePhase(inst, false);
  }
  // With the blend flag the clip holds still while it fades in; one without
  // a fade-in is in at once and plays (a rider's seated loop).
  if (blendFlag && blendIn > 0.0f) AnimInstance_Pause(inst);

  if (layer) {
    FadeLink* layerWeight = GameMoveAnimWeight(true, 0.0f, 0.0f);
    AnimInstance* l = AnimSet_PlayAnim(set, layer, 0x8000D, 0x28000, layer, layerWeight, parent, m);
    if (l && l->clip) {
      const float r = Random_Float01() * 0.5f;
      l->time = r;
      AnimInstance_UpdatePhase(l, false);
      if (l->windowEnd < r) l->windowEnd = r;
      AnimInstance_Pause(l);
      layerInstanceId = l->id;
      layerFadeInEnd = fadeInEnd;
      layerFadeOutStart = fadeOutStart;
    } else if (l) {
      AnimSet_RemoveById(set, l->id);
    }
  }

  if (owner && owner->manager)
    if (FaceAnimSet* face = FaceAnimSet_FindById(owner->manager->ownerGuid))
      if (FaceClip_Find(clipId)) FaceAnimSet_GetOrCreateInstance(face, clipId, false);

  model = m;
  SetState(kPartRunning);
  instanceId = inst->id;
  return true;
}

bool GameMoveAnim::Advance(float) {
  AnimInstance* inst = GameMoveAnim_GetInstance(this);
  bool playing = model && (flags & kGameMoveAnimTracking) && inst && !inst->IsFinished();
  // Handed over with a blend-out: the move ends when only the blend-out remains.
  if (playing && controllerHandover && (flags & kGameMoveAnimBlend)) playing = inst->GetRemainingTime() > blendOut;
  AnimInstance* l = layerInstanceId && model ? AnimSet_FindInstance(&model->animSet, layerInstanceId) : nullptr;
  if (l && l->inLink && inst) {
    const float p = inst->time;
    float w = 1.0f;
    if (p < layerFadeInEnd) w = p / layerFadeInEnd;
    else if (p > layerFadeOutStart) w = layerFadeOutStart < 1.0f ? (1.0f - p) / (1.0f - layerFadeOutStart) : 0.0f;
    l->inLink->fadeWeight = w;
  }
  return playing;
}

namespace {
// The weight a looping clip ends by: its own, or, for a clip handed over
// without one, its state node's link.
const BlendLink* GameMoveAnimReleaseWeight(const GameMoveAnim* a, const AnimInstance* inst) {
  if (inst->inLink || !a->controllerHandover || !a->model || inst->parentId == kAnimRootNodeId) return inst->inLink;
  const AnimBlendNode* node = AnimSet_FindBlendNode(&a->model->animSet, inst->parentId);
  return node ? node->inLink : nullptr;
}
}  // namespace

void GameMoveAnim::Release() {
  AnimInstance* inst = GameMoveAnim_GetInstance(this);
  if (!inst || !(inst->flags & kNodeLoop)) return;
  const BlendLink* link = GameMoveAnimReleaseWeight(this, inst);
  if (!link || !link->IsFadeLink()) return;
  const auto* weight = static_cast<const FadeLink*>(link);
  if (weight->fadeOutTime <= 0.0f) {
    if (inst->PendingState() <= kPlayFinished) inst->SetPending(kPlayFinished);
    return;
  }
  // Ends one blend-out after the present phase; a clip without length ends
  // at its end.
  const float duration = inst->duration;
  const float b = (flags & kGameMoveAnimBlend) ? weight->fadeOutTime : 0.0f;
  AnimInstance_SetLoopCount(inst, duration > 0.0f ? (b + duration * inst->time) / duration : 1.0f);
}

void GameMoveAnim::Reset() {
  layerFadeOutStart = 1.0f;
  layerInstanceId = 0;
  layerFadeInEnd = 0.0f;
  owner = nullptr;
  if (model && !(flags & kGameMoveAnimHold) && instanceId) AnimSet_RemoveById(&model->animSet, instanceId);
  SetState(kPartIdle);
  model = nullptr;
  instanceId = 0;
}

float GameMoveAnim::NormalisedTime() const {
  const AnimInstance* inst = GameMoveAnim_GetInstance(this);
  return inst ? inst->time : 0.0f;
}

bool GameMoveAnim::SampleRoot(float phase, Vec3* position, Quat* rotation) {
  if (!model || !instanceId) return false;
  return AnimClip_SampleRootTrack(GameMoveAnimClip(this), GameMoveAnimSkeleton(this), phase, position, rotation, false);
}

bool GameMoveAnim::SampleDisplacement(float phase, Vec3* out) {
  Vec3 a{0, 0, 0}, b{0, 0, 0};
  if (!SampleRoot(0.0f, &a, nullptr) || !SampleRoot(phase, &b, nullptr)) return false;
  *out = Vec3_Sub(b, a);
  return true;
}

bool GameMoveAnim::RootAngularVelocity(float phase, Vec3* axis, float* angle) {
  const AnimInstance* inst = GameMoveAnim_GetInstance(this);
  if (!inst) return false;
  return AnimClip_RootTurn(inst->clip, phase, inst->duration, axis, angle, false, false);
}

bool GameMoveAnim::RootVelocity(Vec3* velocity) {
  const AnimInstance* inst = GameMoveAnim_GetInstance(this);
  if (!inst) return false;
  return AnimClip_RootVelocity(inst->clip, GameMoveAnimSkeleton(this), inst->time, inst->duration, velocity, false,
                               false);
}

void GameMoveAnim_ApplyBlendTimes(GameMoveAnim* a) {
  if (!a->model) return;
  AnimNode* node = GameMoveAnim_GetInstance(a);
  if (a->layerInstanceId && !a->controllerHandover)
    node = AnimSet_FindBlendNode(&a->model->animSet, kGameMoveAnimLayerNodeId);
  // A handed-over clip is its state node's first child, without a weight of
  // its own: the node's link blends it.
  else if (node && !node->inLink && a->controllerHandover && node->parentId != kAnimRootNodeId)
    node = AnimSet_FindBlendNode(&a->model->animSet, node->parentId);
  if (!node || !node->inLink || !node->inLink->IsFadeLink()) return;
  BlendLink_SetFadeTimes(static_cast<FadeLink*>(node->inLink), a->blendIn, a->blendOut);
  // A forced blend-out takes a held last pose away too.
  if (node->inLink->TypeId() == kLinkGroupFade && a->blendOut > 0.0f)
    static_cast<GroupFadeLink*>(node->inLink)->holdsEnd = 0;
}
