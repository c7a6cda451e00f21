/*
 * Steers a group node's fade from the state of its children. Update first decides whether the
 * group has an active child and, if need be, rewrites stageWord and elapsed, then hands over to
 * the inherited update to move the weight. EnterStage issues the play, pause and stop commands
 * that go with a stage. The wasFadingOut flag links the two: a fade-in that interrupts a fade-out
 * skips the play or pause on reaching hold.
 */
#include "animation/character/group_fade_link.h"

#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"

namespace {
void GroupLinkSetStage(FadeLink* link, uint32_t stage) {
  // Clearing both low bytes and the pending bit drops a queued stage change; the option bits above
  // them survive.
  link->stageWord = (link->stageWord & ~(0xFFu | 0xFF00u | kFadePending)) | stage;
}

bool GroupLinkHasActiveChild(const AnimBlendNode* node, bool needTimeLeft, float fadeOutTime) {
  for (const AnimNode* n = node->firstChild; n; n = n->outLink ? n->outLink->next : nullptr) {
    if (n->IsFinished()) continue;
    if (!needTimeLeft || n->GetRemainingTime() >= fadeOutTime) return true;
  }
  return false;
}
}  // namespace

GroupFadeLink::GroupFadeLink() = default;

BlendLink* GroupFadeLink::Clone() const {
  GroupFadeLink* l = new GroupFadeLink();
  CopyFadeFieldsTo(l);
  l->playOnFadeIn = playOnFadeIn;
  l->needTimeLeft = needTimeLeft;
  l->keepAlive = keepAlive;
  l->holdsEnd = holdsEnd;
  l->wasFadingOut = wasFadingOut;
  return l;
}

void GroupFadeLink::Update(float dt, AnimNode* prev) {
  AnimNode* node = next;
  if (node && node->IsA(kAnimNodeBlend)) {
    AnimBlendNode* group = static_cast<AnimBlendNode*>(node);
    if (group->ChildCount() == 0) {
      GroupLinkSetStage(this, kFadeStageIdle);
      fadeWeight = 0.0f;
    } else {
      const bool active = holdsEnd || GroupLinkHasActiveChild(group, needTimeLeft != 0, fadeOutTime);
      const uint32_t stage = (stageWord & kFadePending) ? NextStage() : Stage();
      if (active && (stage == kFadeStageIdle || stage == kFadeStageOut)) {
        wasFadingOut = stage == kFadeStageOut;
        GroupLinkSetStage(this, kFadeStageIn);
        // Elapsed is set back from the weight so the fade resumes where it stands: weight 0.25
        // with a 0.2 s fade-in gives 0.05 s, and a 0.2 s fade-out gives 0.15 s.
        elapsed = fadeInTime * fadeWeight;
        EnterStage(kFadeStageIn, node);
      } else if (!active && (stage == kFadeStageIn || stage == kFadeStageHold)) {
        GroupLinkSetStage(this, kFadeStageOut);
        elapsed = fadeOutTime * (1.0f - fadeWeight);
      }
    }
  }
  if (Stage() == kFadeStageIdle && !(stageWord & kFadePending)) {
    PlainUpdate(dt, prev);
    return;
  }
  FadeLink::Update(dt, prev);
}

bool GroupFadeLink::EnterStage(uint32_t stage, AnimNode* node) {
  if (stage > kFadeStageOut) return false;
  if (!node) return true;
  switch (stage) {
    case kFadeStageIdle: {
      // The fade-out ended: the group's children stop, the group stays.
      const uint32_t loop = node->flags & kNodeLoop;
      // The loop flag is off only while the stop command runs, then regains its former value.
      node->flags &= ~kNodeLoop;
      node->HandleCommand(kAnimCmdStopRemove, nullptr);
      node->flags |= loop;
      break;
    }
    case kFadeStageIn:
      if (playOnFadeIn) node->HandleCommand(kAnimCmdPlay, nullptr);
      break;
    case kFadeStageHold:
      if (!wasFadingOut) {
        if (stageWord & kFadePauseOnIn) node->HandleCommand(kAnimCmdPause, nullptr);
        else if ((flags & kLinkSync) || (stageWord & kFadePlayOnIn)) node->HandleCommand(kAnimCmdPlay, nullptr);
      }
      if (!keepAlive && !node->IsComplete() && node->owner) {
        AnimBlendNode* parent = AnimSet_ParentOf(&node->owner->animSet, node);
        if (parent) parent->HandleCommand(kAnimCmdStopBeneath, node);
      }
      wasFadingOut = false;
      break;
    default: break;
  }
  return true;
}
