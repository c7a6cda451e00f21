// Who drives a body and how it stands: the switch to a player's body or an
// AI body (physics kind, collision category and mask, transform history
// mode), the release of control, the stance with its collision shape and
// incapacitated facing limits, the posture code and the held state.
//
//   Actor_SetStance(a, 0, false);      // crouch (a local change)
//   Actor_SetPostureCode(a, 11);
//   Actor_BecomeAIBody(a, 999);
#pragma once
#include <cstdint>

struct Actor;

// Collision shapes by stance (player-controlled body, other bodies).
constexpr uint32_t kShapeStandPlayer = 0xD1FC336Fu;
constexpr uint32_t kShapeStandOther = 0x86294217u;
constexpr uint32_t kShapeCrouchPlayer = 0x49FB7D25u;
constexpr uint32_t kShapeCrouchOther = 0xF12BBFA1u;
constexpr uint32_t kShapeLow = 0xF159DCE1u;  // prone and incapacitated
constexpr uint32_t kPlayerBodyCategory = 2;
constexpr uint32_t kPlayerBodyMask = 0xFFFFFFB7u;
constexpr uint32_t kAiBodyCategory = 32;
constexpr uint32_t kAiBodyMask = 0xFFFFFF87u;
constexpr uint32_t kIncapacitatedCategory = 16;
constexpr uint32_t kTriggerPostureLeft = 0x0E2A75CFu;
constexpr uint32_t kTriggerOnCover = 0x6D53A157u;
constexpr uint32_t kIncapacitatedLimitsEntry = 0x786E82C3u;
constexpr float kLocalHistoryPeriod = 0.044444446f;

// The stance's shape key for this body, 0 for a stance without one.
uint32_t Actor_StanceShapeKey(const Actor* actor, uint32_t stance);
void Actor_SetStance(Actor* actor, uint32_t stance, bool fromNetwork);
uint32_t Actor_GetStance(const Actor* actor, bool usePrevious);
void Actor_SetPostureCode(Actor* actor, uint32_t code);
// The sample period of the local player's body's history (1/22.5 s); other
// bodies' histories keep the default period.
constexpr float kLocalBodyHistoryPeriod = 0.044444446f;
// Held state 3 (being dropped) of a ragdoll attaches its holder's child
// object kAttachedRagdollChild, when the holder has one.
constexpr uint32_t kHeldStateDropping = 3;
constexpr uint32_t kAttachedRagdollChild = 0x8174B13Fu;  // NameHash("AttachedRagdoll")
void Actor_SetHeldState(Actor* actor, uint32_t state);
// The crouch and prone buttons' tests: true when the change may go ahead.
bool Actor_CanToggleCrouch(Actor* actor);
bool Actor_CanToggleProne(Actor* actor);
void Actor_BecomePlayerBody(Actor* actor, uint32_t playerId);
void Actor_BecomeAIBody(Actor* actor, uint32_t playerId);
void Actor_ReleaseControl(Actor* actor);
// The player record whose body is this one makes it that player's body.
void Actor_BindToPlayerRecord(Actor* actor);
// Sets the collision category and mask of the body's physics body.
void Actor_SetCollision(Actor* actor, uint32_t category, uint32_t mask);

// The HUD stance flags: "Corvane.HUD.CanNotCrouch", "...CanNotProne",
// "...CanNotStand" and "Corvane.HUD.PlayerIsCrouch", "...PlayerIsProne",
// "...PlayerIsStanding" (and a spare byte), with the indicator time.
struct ActorHudStanceFlags {
  uint8_t canNot[3];
  uint8_t playerIs[4];
  float indicatorTime;
};
ActorHudStanceFlags* Actor_HudStanceFlags();
