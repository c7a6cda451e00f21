/*
 * Drives three things on a character's animation controller: a single override clip above the
 * controller's layers, a root offset, and the blend node that carries a move's clip. The override
 * and the move node are remembered by id, not by pointer, and looked up in the model's animation
 * set on use, so an id whose instance has gone simply finds nothing. Zero stands for "none" in
 * these ids and in the returned ones. Most functions do nothing, or return an empty result, when
 * the controller or its model is null.
 */
#include "animation/character/char_move_support.h"

#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/character/group_fade_link.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"

namespace {
constexpr uint32_t kOverridePlayFlags = 0x3;      // enabled, removed when finished
constexpr uint32_t kOverrideSortKey = 0x10000000;  // above every layer of the controller
constexpr uint32_t kNoRegion = 0xFFFFFFFFu;

AnimInstance* OverrideInstance(const CharAnimCtrl* c) {
  if (!c->model || !c->overrideAnimId) return nullptr;
  return AnimSet_FindInstance(&c->model->animSet, c->overrideAnimId);
}
}  // namespace

const AnimSetEntry* CharAnimCtrl_GetAnimSet(const CharAnimCtrl* c, uint32_t gridId, uint32_t stateKey,
                                            uint32_t postureKey, uint32_t speedKey) {
  // The cell itself: no directional region or item of it.
  return c ? c->GetGridCellEntry(gridId, stateKey, postureKey, speedKey, kNoRegion, kNoRegion) : nullptr;
}

// Packs the pair and the direction into one index: pair 1 with positive set gives 1 * 2 + 1 = 3,
// hence the fourth word. Pair 3 gives 6 or 7 and yields 0.
uint32_t CharAnimSet_TurnAnim(const AnimSetEntry* cell, uint32_t pair, bool positive) {
  if (!cell) return 0;
  switch (pair * 2 + (positive ? 1 : 0)) {
    case 0: return cell->GetExtraWord1();
    case 1: return cell->GetExtraWord2();
    case 2: return cell->GetExtraWord3();
    case 3: return cell->GetExtraWord4();
    case 4: return cell->GetExtraWord5();
    case 5: return cell->GetExtraWord6();
    default: return 0;
  }
}

bool CharAnimCtrl_StartOverride(CharAnimCtrl* c, uint32_t animHash) {
  if (!c || !c->model || !animHash) return false;
  // Must come before the new id is stored, since the field holds only one and the old instance
  // could no longer be found. If the play call then returns 0, the former override is gone all the
  // same.
  CharAnimCtrl_ResetOverrideLayer(c, true);
  c->overrideAnimId =
      CharAnimCtrl_PlayByHash(c, kOverridePlayFlags, kOverrideSortKey, animHash, new BlendLink(), nullptr, 0.0f);
  return c->overrideAnimId != 0;
}

bool CharAnimCtrl_IsOverridePlaying(const CharAnimCtrl* c) {
  const AnimInstance* a = c ? OverrideInstance(c) : nullptr;
  return a && !a->IsFinished();
}

// Immediate removes the instance at once; otherwise it is only asked to stop. The id is forgotten
// either way, so CharAnimCtrl_IsOverridePlaying reports false from here on, even if the stopped
// instance is still in the set.
void CharAnimCtrl_ResetOverrideLayer(CharAnimCtrl* c, bool immediate) {
  if (!c) return;
  if (AnimInstance* a = OverrideInstance(c)) {
    if (immediate)
      AnimSet_RemoveById(&c->model->animSet, a->id);
    else
      CharAnimCtrl_RequestStop(a);
  }
  c->overrideAnimId = 0;
}

void CharAnimCtrl_StartRootOffset(CharAnimCtrl* c, float offset, float blendTime) {
  if (!c) return;
  // State 2 is kept, so a new offset arriving then changes only the target and blend time.
  if (c->rootOffsetState != 2) c->rootOffsetState = 1;
  c->rootOffset = offset;
  c->rootOffsetBlendTime = blendTime;
}

void CharAnimCtrl_ClearRootOffset(CharAnimCtrl* c) {
  // Only the offset changes here; state and blend time stay as they were.
  if (c) c->rootOffset = 1e30f;
}

uint32_t CharAnimCtrl_PrepareHandover(CharAnimCtrl* c, float blendIn, bool blendFlag, float blendOut, bool holdsEnd) {
  if (!c || !c->model) return 0;
  // A held pose before gives way: it fades out beneath the new node.
  AnimBlendNode* previous = c->stateNodeId ? AnimSet_FindBlendNode(&c->model->animSet, c->stateNodeId) : nullptr;
  // The type id is checked first because the static_cast below does no check of its own.
  if (previous && previous->inLink && previous->inLink->TypeId() == kLinkGroupFade) {
    auto* held = static_cast<GroupFadeLink*>(previous->inLink);
    if (held->holdsEnd) {
      // Clearing the flag also keeps a later handover from resetting this link's fade times. The
      // old pose fades out over the new node's blend-in time, with negatives taken as 0.
      held->holdsEnd = 0;
      BlendLink_SetFadeTimes(held, held->fadeInTime, blendIn > 0.0f ? blendIn : 0.0f);
    }
  }
  GroupFadeLink* link = new GroupFadeLink();
  BlendLink_SetFadeTimes(link, blendIn > 0.0f ? blendIn : 0.0f, blendOut > 0.0f ? blendOut : 0.0f);
  // Without a blend-in the node starts at full weight; with 0.2 it starts at 0.
  link->fadeWeight = blendIn > 0.0f ? 0.0f : 1.0f;
  link->needTimeLeft = 1;
  link->keepAlive = 1;
  link->holdsEnd = holdsEnd ? 1 : 0;
  link->playOnFadeIn = blendFlag ? 0 : 1;
  if (blendFlag) link->stageWord |= kFadePlayOnIn;
  // Enabled, removed once empty, a fresh id: the node of the move before
  // fades out beneath the new one on its own.
  AnimBlendNode* node = AnimSet_AddBlendNode(&c->model->animSet, kCharMoveStateGroup, 0x7, kCharMoveStateSortKey,
                                             link, nullptr, c->model);
  if (!node) return 0;
  // The root's first child has no link to blend it (nothing lies beneath):
  // the clip then plays as the move's own.
  if (!node->inLink) {
    AnimSet_RemoveById(&c->model->animSet, node->id);
    return 0;
  }
  // Stored only on success: after a return of 0 the controller still names the previous node,
  // though its hold has already been released.
  c->stateNodeId = node->id;
  c->handoverBlendOut = blendOut;
  c->handoverFlags = (c->handoverFlags & ~kCharHandoverKept) | kCharHandoverBlendsOut | kCharHandoverMoveClip;
  return node->id;
}

void CharAnimCtrl_TakeOverNode(CharAnimCtrl* c, uint32_t nodeId, bool layerPresent) {
  if (!c || !c->model || !nodeId) return;
  if (AnimBlendNode* node = AnimSet_FindBlendNode(&c->model->animSet, nodeId))
    c->PlayCellOverlays(c->GetCurrentCellEntry(), node, layerPresent);
}
