// The body's side of damage and death: the reaction to a hit (camera
// shake, ragdoll push, blood decal, pain voice, the reaction animation),
// the kill (statistics of the local player, held bodies, the death voice,
// the stored ragdoll impulse), the ragdoll entry and exit, the ragdoll
// clean-up test, and the local player's health sound mixes.
//
//   Actor_OnDamaged(body, record, lethal);   // from the body's damage message
//   if (lethal) Actor_OnKilled(body, record);
//
// Records with a non-finite amount, point or direction are dropped.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct DamageRecord;

// Bits of the Actor's flag word used by death and reactions.
constexpr uint32_t kActorFlagSelfHitFalls = 0x800u;          // bit 11: a self-inflicted hit is a fall
constexpr uint32_t kActorFlagDeathReleased = 0x8000u;        // bit 15
constexpr uint32_t kActorFlagExternalRagdoll = 0x10000u;     // bit 16: ragdoll though placed
constexpr uint32_t kActorFlagDeathReactionSent = 0x20000u;   // bit 17
constexpr uint32_t kActorFlagRagdollKept = 0x4000000u;       // bit 26
constexpr uint32_t kActorFlagCheckpointDeath = 0x10000000u;  // bit 28

constexpr uint32_t kHitReactionBlueprint = 0xAA552ABCu;  // "HitReaction"
constexpr uint32_t kHitReactionImpulseModifier = 0xCBB9E2CCu;
constexpr uint32_t kDamageTypeShake = 0x06854F06u;
constexpr uint32_t kBloodDecalBlueprint = 0xBCA00068u;
constexpr uint32_t kBloodDecalSet = 0x05B097ADu;
constexpr uint32_t kBloodDecalTestDistance = 0x37EB1E87u;
constexpr uint32_t kBloodDecalRoll = 0x44A340B9u;
constexpr uint32_t kStealthKilledMove = 0x3D4CC7C9u;  // "Corvane_Move_StealthKilled"

void Actor_OnDamaged(Actor* actor, const DamageRecord& record, bool lethal);
void Actor_OnKilled(Actor* actor, const DamageRecord& record);
// The statistics a kill by the local player counts (at most 16 indexes,
// in order); Actor_CountKillStats adds each once and raises the events.
uint32_t Actor_KillStats(const DamageRecord& record, int32_t* out);
void Actor_CountKillStats(Actor* actor, const DamageRecord& record);
// Slot 4: true when the body is (now) a ragdoll. Null rotation and position
// take the body's own.
bool Actor_StartRagdoll(Actor* actor, const Vec3& impulse, const Vec3& point, const Matrix3* rotation,
                        const Vec3* position);
// A fall only just begun (its ragdoll awake and at most kFreshFallAge of
// simulation old) is moved as a whole so that it begins at `place` instead
// of where it began, at most kFreshFallShift away; false when nothing moved.
// A copy whose fall began before the record of where the soldier died
// arrived falls from there all the same.
constexpr float kFreshFallAge = 0.25f;
constexpr float kFreshFallShift = 3.0f;
bool Actor_MoveFreshFall(Actor* actor, const Vec3& place);
// Actor_IsRagdolled and Actor_LeaveRagdoll (the carry moves' exit from a
// ragdoll) are declared with the carry moves (moves/carry_moves.h).
void Actor_StartDeadBody(Actor* actor);
// The game flow's ragdoll clean-up test.
bool Actor_MayReleaseRagdoll(Actor* actor, bool crowded, bool forced);
void Actor_UpdateLowHealthMix(Actor* actor);
// Slot 91: the dead pose of a dead body that is no ragdoll.
void Actor_PlayDeadPose(Actor* actor);
// The GameObject part's activity event: the local player's idle mix goes
// off and the activity is counted (statistic 30).
void Actor_OnActivityEvent(Actor* actor);
