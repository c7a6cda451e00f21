// The player body's interaction search: walk-over pickups, weapon crates
// opened with the use action, and corpses it searches. The search runs in
// the body's frame; a taken pickup is announced to every machine with
// message 32880 {pickup GUID, carriesFlag}.
//
//   Actor_UpdateInteraction(body);   // the frame's interaction step
//   Actor_UpdatePickup(body);        // a running crate opening
#pragma once
#include <cstdint>

#include "animation/services/game_entities_views.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "game/flow/game_message_kinds.h"

struct Actor;
struct NetMessage;

constexpr uint16_t kPickupTakenType = kGameMsgPickupTaken;
constexpr uint16_t kCorpseClaimType = kGameMsgCorpseClaim;
constexpr float kPickupRestTime = 5.0f;

// Boxes A (half extents 0.55, 0.65, 0.6) and B (0.35, 0.65, 0.35) in front
// of a body at `position` whose facing has the columns c0, c1, c2: centred
// at + 0.1 c0 - 0.55 c1 + 0.6 c2 (A) and + 0.35 c2 (B).
void Interaction_BuildBoxes(const Vec3& position, const Matrix3& facing, OrientedBox* a, OrientedBox* b);

void Actor_UpdateInteraction(Actor* actor);
void Actor_UpdatePickup(Actor* actor);
// Posts message 32880 for the pickup (reliable, to every machine).
void Actor_SendPickupMessage(Actor* actor, uint32_t pickupId);
// Takes a walk-over pickup, or (checkOnly) tests whether it is handled;
// true means handled.
bool Actor_TryPickup(Actor* actor, const PickupSearchView& pickup, bool checkOnly);
// Message 32880 on every machine: the taken pickup's sound, its goods on
// the player's own body, the flag's carry step.
void Actor_HandlePickupMessage(Actor* actor, const NetMessage* message);
// A sound on the body at its place (volume 1.0, no handle kept).
void Actor_PlayBodySound(Actor* actor, uint32_t sound);
