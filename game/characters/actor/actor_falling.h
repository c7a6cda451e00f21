// Falling: a locally simulated body counts how long it has moved away from
// its ground contact, is airborne (flag bit 6) after 0.2 s, starts its fall
// move on that rising edge, screams after its scream delay, and on landing
// takes damage and a camera shake by the height it fell, by the player
// blueprint's five-level feedback table (the highest level exceeded wins).
//
//   Actor_TrackAirborne(actor);   // each frame, from the body's movement
#pragma once
#include <cstdint>

struct Actor;
class GameMove;
struct Vec3;

constexpr uint32_t kActorFlagFallKilled = 0x800u;       // bit 11: the landing kills
constexpr uint32_t kActorFlagNetworkDriven = 0x40000u;  // bit 18
constexpr uint32_t kFallDamageType = 0x002FD77B;         // NameHash("fall")
constexpr uint32_t kFallDeathSound = 0x1D97E319;
constexpr float kFallAirborneTime = 0.2f;
constexpr float kFallInFlightDistance = 100.0f;

void Actor_UpdateAirborne(Actor* actor, GameMove* currentMove);
// The body's movement step of a locally simulated body: the airborne
// update with the current move, the fall move requested when the body
// becomes airborne and the landing when it stops being so.
void Actor_TrackAirborne(Actor* actor);
// The direction towards the ground the body's physics body last touched
// (unit length), (0, 1, 0) without a contact.
Vec3 Actor_GroundNormal(const Actor* actor);
// A player-controlled body that is not network driven posts the start of
// its fall move to itself.
void Actor_RequestFallMove(Actor* actor);
void Actor_OnLanded(Actor* actor);
void Actor_ForwardFallDamage(Actor* actor, float distance);
void Actor_ApplyFallDamage(Actor* actor, float distance);
