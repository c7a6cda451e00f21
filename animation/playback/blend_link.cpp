/*
 * Works out how strongly an animation node is laid over the ones before it, and takes faded nodes
 * through fade-in, hold, fade-out and removal. Update receives the time step and the previous
 * node; it sets the distance weight from the camera and, in the fading links, the fade weight too.
 * Fade links pack stage, requested stage and curve choices into stageWord. A stage is first
 * requested as pending, then entered on a pass of Update, which sends the node its command.
 * Subclasses vary those commands, the end of the hold and the scaling.
 */
#include "animation/playback/blend_link.h"

#include <cmath>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/camera_service.h"
#include "foundation/geometry/easing.h"

BlendLink::~BlendLink() {
  // next is cleared before the delete, so code reached from the node's destructor finds this link
  // already empty.
  AnimNode* n = next;
  next = nullptr;
  delete n;
}

// Leaves out next and previous, so a clone never shares ownership of a node.
void BlendLink::CopyFieldsTo(BlendLink* other) const {
  other->fadeWeight = fadeWeight;
  other->distanceWeight = distanceWeight;
  other->fadeDistance = fadeDistance;
  other->distanceScale = distanceScale;
  other->flags = flags;
}

BlendLink* BlendLink::Clone() const {
  BlendLink* l = new BlendLink();
  CopyFieldsTo(l);
  return l;
}

void BlendLink::PlainUpdate(float dt, AnimNode* prev) {
  if ((flags & kLinkSync) && next && prev) {
    const AnimFollowArg arg{prev->id, dt};
    next->HandleCommand(kAnimCmdFollow, &arg);
  }
  Vec3 camera;
  float halfAngle = 0.0f, scale = 1.0f;
  if (prev && prev->owner && CameraService_Get()->ActiveCamera(&camera, &halfAngle, &scale)) {
    // With fadeDistance 10, distanceScale 0.5 and halfAngle 0.5, distance 9 gives (10 - 9) * 0.5 =
    // 0.5. The default pair of 1e30 overflows to infinity and is clamped to 1, so such a link does
    // not fade by distance.
    const float d = std::sqrt(Vec3_DistanceSq(camera, prev->owner->position));
    float w = (fadeDistance - d * 2.0f * halfAngle) * distanceScale;
    if (!(w > 0.0f)) w = 0.0f;  // also NaN
    distanceWeight = w > 1.0f ? 1.0f : w;
  } else {
    distanceWeight = 1.0f;
  }
}

void BlendLink::Update(float dt, AnimNode* prev) { PlainUpdate(dt, prev); }

float BlendLink_Shape(float x, uint32_t shape) {
  switch (shape) {
    case 1: return x * x;
    case 2: return (2.0f - x) * x;
    case 3: return (3.0f - 2.0f * x) * x * x;
    default: return x;
  }
}

// ---- Fade links ------------------------------------------------------------------------

FadeLink::FadeLink() {
  // The fade-in is only requested here; the first Update enters it, when next can already be
  // attached to receive the command.
  fadeWeight = 0.0f;
  distanceWeight = 1.0f;
  SetPendingStage(kFadeStageIn);
}

// stageWord is copied whole, pending flag included, so the clone goes on from the same point of
// the fade.
void FadeLink::CopyFadeFieldsTo(FadeLink* other) const {
  CopyFieldsTo(other);
  other->stageWord = stageWord;
  other->elapsed = elapsed;
  other->fadeInTime = fadeInTime;
  other->fadeOutTime = fadeOutTime;
}

BlendLink* FadeLink::Clone() const {
  FadeLink* l = new FadeLink();
  CopyFadeFieldsTo(l);
  return l;
}

BlendLink* PlayingFadeLink::Clone() const {
  PlayingFadeLink* l = new PlayingFadeLink();
  CopyFadeFieldsTo(l);
  return l;
}

BlendLink* ScaledFadeLink::Clone() const {
  ScaledFadeLink* l = new ScaledFadeLink();
  CopyFadeFieldsTo(l);
  l->weightScale = weightScale;
  return l;
}

// During fade-out x falls from 1 to 0 and the curve is applied to the part already faded: a
// quarter of the way with shape 1, x is 0.75, the curve gives 0.0625 and the weight is 0.9375.
void FadeLink::SetFadeProgress(float x) {
  if (Stage() != kFadeStageOut) fadeWeight = BlendLink_Shape(x, (stageWord >> 16) & 3);
  else fadeWeight = 1.0f - BlendLink_Shape(1.0f - x, (stageWord >> 18) & 3);
}

void ScaledFadeLink::SetFadeProgress(float x) {
  FadeLink::SetFadeProgress(x);
  fadeWeight *= weightScale;
}

int32_t FadeLink::StageOneCommand() const { return kAnimCmdPause; }
int32_t PlayingFadeLink::StageOneCommand() const { return kAnimCmdPlay; }

float FadeLink::HoldEnds(float remaining, float dt) const {
  if (remaining < dt && fadeOutTime > 0.0f) return remaining;
  return -1.0f;
}

float PlayingFadeLink::HoldEnds(float remaining, float dt) const {
  if (remaining < fadeOutTime) {
    const float part = remaining - fadeOutTime;
    return part < 0.0f ? 0.0f : (part < dt ? part : dt);
  }
  return -1.0f;
}

// False, for an unknown stage, leaves the request pending. A missing node counts as entered, so
// the stages advance without one.
bool FadeLink::EnterStage(uint32_t stage, AnimNode* node) {
  if (stage > kFadeStageOut) return false;
  if (!node) return true;
  switch (stage) {
    case kFadeStageIdle: node->HandleCommand(kAnimCmdStopRemove, nullptr); break;
    case kFadeStageIn: node->HandleCommand(StageOneCommand(), nullptr); break;
    case kFadeStageHold:
      // Pause wins when both are asked for. With neither flag nor kLinkSync, the node stays as the
      // fade-in command left it.
      if (stageWord & kFadePauseOnIn) node->HandleCommand(kAnimCmdPause, nullptr);
      else if ((flags & kLinkSync) || (stageWord & kFadePlayOnIn)) node->HandleCommand(kAnimCmdPlay, nullptr);
      if (!node->IsComplete() && node->owner) {
        AnimBlendNode* parent = AnimSet_ParentOf(&node->owner->animSet, node);
        if (parent) parent->HandleCommand(kAnimCmdStopBeneath, node);
      }
      break;
    default: break;
  }
  return true;
}

bool ScaledFadeLink::EnterStage(uint32_t stage, AnimNode* node) {
  // A scaled link may hold below full weight, so nothing beneath it is stopped; returning true
  // still lets the stage begin.
  if (stage == kFadeStageHold) return true;
  return FadeLink::EnterStage(stage, node);
}

void FadeLink::Update(float dt, AnimNode* prev) {
  // Each pass spends part of dt in one stage and carries the rest on. With fadeInTime 0.2, elapsed
  // 0.15 and dt 0.1, the first pass spends 0.05 and sets the full weight, and the second enters
  // the hold with 0.05 left. A pending stage gets its pass even at dt 0; the guard bounds the
  // passes of one call.
  for (int guard = 0; (dt > 0.0f || (stageWord & kFadePending)) && guard < 16; ++guard) {
    if ((stageWord & kFadePending) && EnterStage(NextStage(), next)) {
      // Written after EnterStage returns, so the commands it sends must not destroy this link
      // while they run.
      stageWord = (stageWord & ~(0xFFu | kFadePending)) | NextStage();
      elapsed = 0.0f;
    }
    PlainUpdate(dt, prev);
    const float t = elapsed + dt;
    float used = dt;
    switch (Stage()) {
      case kFadeStageIn:
        if (t >= fadeInTime) {
          fadeWeight = (TypeId() == kLinkScaled) ? static_cast<ScaledFadeLink*>(this)->weightScale : 1.0f;
          SetPendingStage(kFadeStageHold);
          used = fadeInTime - elapsed;
        } else if (fadeInTime > 0.0f) {
          SetFadeProgress(t / fadeInTime);
        }
        break;
      case kFadeStageHold: {
        const float ends = next ? HoldEnds(next->GetRemainingTime(), dt) : -1.0f;
        if (ends >= 0.0f) {
          SetPendingStage(kFadeStageOut);
          used = ends < dt ? ends : dt;
        }
        break;
      }
      case kFadeStageOut:
        if (fadeOutTime > 0.0f) {
          if (t >= fadeOutTime) {
            fadeWeight = 0.0f;
            SetPendingStage(kFadeStageIdle);
            used = fadeOutTime - elapsed;
          } else {
            SetFadeProgress(1.0f - t / fadeOutTime);
          }
        } else {
          fadeWeight = 0.0f;
          SetPendingStage(kFadeStageIdle);
          used = 0.0f;
        }
        break;
      default:
        if (!(stageWord & kFadePending)) used = dt;
        break;
    }
    // If elapsed already exceeds the fade time, used is negative; without the clamp dt would grow
    // instead of shrink.
    if (used < 0.0f) used = 0.0f;
    if (used > dt) used = dt;
    elapsed += used;
    dt -= used;
    if (Stage() == kFadeStageIdle && !(stageWord & kFadePending)) break;
  }
}

void FadeLink::OnDetach() {
  const bool fadingIn = Stage() == kFadeStageIn || ((stageWord & kFadePending) && NextStage() == kFadeStageIn);
  if (fadingIn && previous) EnterStage(kFadeStageHold, next);
}

void BlendLink_SetFadeTimes(FadeLink* link, float fadeInTime, float fadeOutTime) {
  link->fadeInTime = fadeInTime;
  link->fadeOutTime = fadeOutTime;
  // Only a running fade measures elapsed against these times, so only that is re-based; a pending
  // stage resets elapsed on entry.
  if (link->Stage() == kFadeStageIn)
    link->elapsed = Ease(link->fadeWeight, int32_t((link->stageWord >> 16) & 3)) * fadeInTime;
  else if (link->Stage() == kFadeStageOut)
    link->elapsed = Ease(1.0f - link->fadeWeight, int32_t((link->stageWord >> 18) & 3)) * fadeOutTime;
}

// ---- Fade-out link ----------------------------------------------------------------------

BlendLink* FadeOutLink::Clone() const {
  FadeOutLink* l = new FadeOutLink();
  CopyFieldsTo(l);
  l->elapsed = elapsed;
  l->fadeTime = fadeTime;
  l->startWeight = startWeight;
  l->trigger = trigger;
  l->shape = shape;
  return l;
}

void FadeOutLink::Update(float dt, AnimNode* prev) {
  PlainUpdate(dt, prev);
  if (!(next && next->IsFinished()) && !trigger) return;
  // A negative startWeight means the fade has not begun, and the weight of this moment becomes its
  // starting level. From 0.8 with shape 0, elapsed 0.1 of 0.4 gives 0.75 * 0.8 = 0.6.
  if (startWeight < 0.0f) startWeight = fadeWeight;
  elapsed += dt;
  if (elapsed >= fadeTime) {
    if (next) next->HandleCommand(kAnimCmdStopRemove, nullptr);
    fadeWeight = 0.0f;
  } else {
    fadeWeight = (1.0f - BlendLink_Shape(elapsed / fadeTime, uint32_t(shape))) * startWeight;
  }
}
