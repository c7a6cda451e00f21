// Corpse loot and team markers. A searched corpse (flag bit 23) gives its
// searcher, once, one choice drawn by weight from its loadout's loot list:
// ammunition, an item, or ammunition for the searcher's own weapon; an
// empty main weapon is refilled first and alone. Team markers are child
// objects of a body that game types 8 and 12 attach to show its side.
//
//   Actor_SearchCorpse(searcher);            // at the search move's event
//   Actor_UpdateTeamMarkers(body);
#pragma once
#include <cstdint>
#include "game/flow/game_message_kinds.h"

struct Actor;

constexpr uint32_t kLootPlayerBlueprint = 0xC53E9AE1u;  // "Player"
constexpr uint32_t kLootPlayerEntry = 0x0F08F1AFu;
constexpr uint32_t kLootRefillAmount = 0xCEC7196Du;
constexpr uint32_t kLootList = 0xD5ABFEBAu;
constexpr uint32_t kLootWeightBase = 0x5294F150u;
constexpr uint32_t kLootLowBase = 0xDFD8C084u;
constexpr uint32_t kLootHighBase = 0xDFD8A3B2u;
constexpr uint32_t kLootExtraWeight = 0x6DD64832u;
constexpr uint32_t kLootExtraLow = 0x7BC1A366u;
constexpr uint32_t kLootExtraHigh = 0x5F7A7894u;
constexpr uint32_t kLootItemBlueprint = 0x2D6282F8u;
constexpr uint32_t kLootItemWeaponType = 0x51DDE356u;
constexpr uint16_t kCorpseSearchedType = kGameMsgCorpseSearched;

constexpr uint32_t kMarkerBlueprint = 0x843A3731u;
constexpr uint32_t kMarkerSameSide = 0x13143305u;
constexpr uint32_t kMarkerOtherSide = 0xD1C597A4u;
constexpr uint32_t kMarkerUndetermined = 0xD32EED26u;
constexpr uint32_t kMarkerEffect = 0xA62FA13Fu;
constexpr uint32_t kMarkerAnimation = 0xD09D9165u;

// The weighted draw over `count` choices with the generator value x: r =
// (x >> 1) x 2^-31 x (sum - 0.0001), the first choice whose weight reaches
// r (a negative weight counts as 0 and is passed over like 0). -1 when the
// weights sum to 0 or none is reached.
int32_t Loot_Pick(const float* weights, uint32_t count, uint32_t x);
// lo + ((x >> 1) mod (hi - lo + 1)) with hi raised to lo, in 64 bits.
int32_t Loot_Count(int32_t lo, int32_t hi, uint32_t x);

void Actor_SearchCorpse(Actor* searcher);
void Actor_UpdateTeamMarkers(Actor* actor);
void Actor_ClearTeamMarkers(Actor* actor);
void Actor_RefreshTeamMarker(Actor* actor);
