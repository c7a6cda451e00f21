// The Character's wounded and revived states, health regeneration and the
// soldiers' duck timer.
//
//   Character_StartRevive(c, reviverId, true, sendTime);
//   Character_UpdateRevive(c);   // per frame (character_frame_steps.h)
#pragma once
#include <cstdint>

class Character;

constexpr float kReviveStandUpDelay = 0.6f;
constexpr float kRegenDelayDefault = 5.0f;
constexpr float kRegenRateDefault = 1.0f;

void Character_StartRevive(Character* c, uint32_t reviverId, bool useFirst, float sendTime);
// Health and revive delay from the blueprint entry (0xb2973869, 50;
// 0xf9f0d1d7, 5); with stateFlags bit 9 set, message 32790 to itself.
void Character_EnterIncapacitated(Character* c);
void Character_SetIncapacitatedTime(Character* c);
