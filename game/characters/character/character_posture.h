// The Character's posture (crouch 0, prone 1, stand 2, incapacitated 3),
// the room a wounded soldier has to lie on either side, its wounded and
// revived states, health regeneration, the health-over-time effect and the
// soldiers' duck timer.
//
//   Character_SetPosture(c, 3);               // character.h; soldiers test both sides
//   Character_GetProneSidePointA(c, &point);  // zero without room on side A
//   Character_StartRevive(c, reviverId, true, sendTime);
//   Character_UpdateRevive(c);   // per frame (character_frame_steps.h)
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class Character;

constexpr uint32_t kCharPostureIncapacitated = 3;
// stateFlags bits 6 and 7: room to lie on side A and on side B.
constexpr uint32_t kCharStateRoomSideA = 0x40u;
constexpr uint32_t kCharStateRoomSideB = 0x80u;
// The room-to-lie test: the ray reaches this far past the side point, and
// the ground probes start this far above a point and find ground within
// the reach.
constexpr float kProneSideReach = 1.5f;
constexpr float kProneGroundProbeLift = 0.1f;
constexpr float kProneGroundProbeReach = 0.15f;

// The offset (in the Character's frame) is clear of anything up to 1.5
// beyond it, and there is ground under it and 1.5 beyond it.
bool Character_HasRoomToLie(Character* c, const Vec3& localOffset);
// The world point of the side's takedown offset, or the zero vector when
// the side has no room; the far points lie 1.5 further out.
void Character_GetProneSidePointA(Character* c, Vec3* out);
void Character_GetProneSidePointB(Character* c, Vec3* out);
void Character_GetProneSideFarPointA(Character* c, Vec3* out);
void Character_GetProneSideFarPointB(Character* c, Vec3* out);
// Full health; an incapacitated Character crouches again.
void Character_ResetPosture(Character* c);
// The player's Character takes no damage while its revive delay runs,
// while it lies wounded with time left, or during a bullet-camera shot of
// its own or its partner's outside adversarial games.
bool Character_IsDamageIgnored(Character* c);
// The player's physics body back in collision class 2.
void Character_RestorePhysicsClass(Character* c);

constexpr float kReviveStandUpDelay = 0.6f;
constexpr float kRegenDelayDefault = 5.0f;
constexpr float kRegenRateDefault = 1.0f;

void Character_StartRevive(Character* c, uint32_t reviverId, bool useFirst, float sendTime);
// The life state the AI's tasks read: kCharLifeDowned while the Character
// lies wounded (its incapacitated posture), else 0.
constexpr uint32_t kCharLifeDowned = 3;
uint32_t Character_LifeState(const Character* c);
// Health and revive delay from the blueprint entry (0xb2973869, 50;
// 0xf9f0d1d7, 5); with stateFlags bit 9 set, message 32790 to itself.
void Character_EnterIncapacitated(Character* c);
void Character_SetIncapacitatedTime(Character* c);
