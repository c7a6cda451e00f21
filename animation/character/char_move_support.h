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

// The vertical root offset: a start blends towards offset over blendTime
// (state 1, unless it is held already, state 2); the clear makes the offset
// unset (1e30).
void CharAnimCtrl_StartRootOffset(CharAnimCtrl* c, float offset, float blendTime);
void CharAnimCtrl_ClearRootOffset(CharAnimCtrl* c);
