// What the character moves ask of the animation controller beyond its own
// frame: the animation-set cell of a weapon pose (with its six turn clips),
// the full-body override animation with its finished test and the reset of
// its layer, and the vertical root offset a paired move lines a body up
// with.
//
//   const AnimSetEntry* cell = CharAnimCtrl_GetAnimSet(c, gridId, state, posture, 0);
//   uint32_t clip = cell ? CharAnimSet_TurnAnim(cell, 1, angle >= 0) : 0;
//   CharAnimCtrl_StartRootOffset(c, 0.03f, 0.2f);
#pragma once
#include <cstdint>

class AnimSetEntry;
class CharAnimCtrl;

// The cell of a weapon's pose grid for the state, posture and speed keys;
// null without the grid or the cell.
const AnimSetEntry* CharAnimCtrl_GetAnimSet(const CharAnimCtrl* c, uint32_t gridId, uint32_t stateKey,
                                            uint32_t postureKey, uint32_t speedKey);
// The cell's turn clip of a pair (0 the 45-degree turns, 1 the 90, 2 the
// 180) in the positive or negative direction; 0 when the cell has none.
uint32_t CharAnimSet_TurnAnim(const AnimSetEntry* cell, uint32_t pair, bool positive);

// Starts animHash under the model's root as the full-body override (the
// previous one stops at once); false when it cannot play.
bool CharAnimCtrl_StartOverride(CharAnimCtrl* c, uint32_t animHash);
// The override exists in the model's animation set and has not finished.
bool CharAnimCtrl_IsOverridePlaying(const CharAnimCtrl* c);
// Stops the override (at once when immediate, else it fades out) and
// forgets it: the override layer is empty afterwards.
void CharAnimCtrl_ResetOverrideLayer(CharAnimCtrl* c, bool immediate);

// The hand-over of a move's clip. Prepare makes a new state node at the
// model's root, over the controller's locomotion and reactions, whose link
// fades it in over blendIn (with the blend flag the clip under it holds
// still until the fade-in is done, else it plays from the start) and fades
// it out over blendOut once its clip has no more than that left; the faded
// node's clips are stopped and the empty node leaves the model. Answers the
// node's id, 0 without a model. With holdsEnd the node keeps its clip's
// last frame once it has played (a dead body's held pose, which none of
// the controller's own replaces) until the next hand-over comes over it,
// which fades it out beneath over its own blend-in. The move plays its clip
// under the node and hands the node over (TakeOverNode): the cell's holding
// clip and item pose (unless the move plays a weapon layer of its own) play
// under it too.
constexpr uint32_t kCharMoveStateGroup = 0x4D4F5645;
constexpr uint32_t kCharMoveStateSortKey = 0x8000;  // where a move's own clip plays
constexpr uint32_t kCharHandoverKept = 0x1, kCharHandoverBlendsOut = 0x4, kCharHandoverMoveClip = 0x8;
uint32_t CharAnimCtrl_PrepareHandover(CharAnimCtrl* c, float blendIn, bool blendFlag, float blendOut,
                                      bool holdsEnd = false);
void CharAnimCtrl_TakeOverNode(CharAnimCtrl* c, uint32_t nodeId, bool layerPresent);

// The vertical root offset: a start blends towards offset over blendTime
// (state 1, unless it is held already, state 2); the clear makes the offset
// unset (1e30).
void CharAnimCtrl_StartRootOffset(CharAnimCtrl* c, float offset, float blendTime);
void CharAnimCtrl_ClearRootOffset(CharAnimCtrl* c);
