// A sniper point (class 32777) as the sniper tasks read it through the game
// entity service: its two activity bytes (usable while both are 1), flag
// word (bit 1 occupied), position, own facing and up to ten linked sniper
// points (packed, 999 after the last), and what the utility choices score.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr uint32_t kSniperPointClass = 32777;
constexpr uint32_t kSniperPointOccupied = 0x2u;
constexpr uint32_t kSniperPointLinks = 10;
// A slot number of none (each posture index has eight look slots).
constexpr uint32_t kSniperNoSlot = 8;

struct SniperPointView {
  uint32_t id = 999;
  uint8_t state[2] = {0, 0};
  uint32_t flags = 0;
  Vec3 position{0, 0, 0};
  Vec3 facing{0, 0, 1};
  uint32_t links[kSniperPointLinks] = {999, 999, 999, 999, 999, 999, 999, 999, 999, 999};
  // As the AI's choices score it: its percentage, its two counters and its
  // base rating.
  float percentage = 0.0f;
  int32_t counterA = 0;
  int32_t counterB = 0;
  float baseRating = 20.0f;
};

inline bool SniperPoint_IsUsable(const SniperPointView& p) { return p.state[0] == 1 && p.state[1] == 1; }
inline bool SniperPoint_IsOccupied(const SniperPointView& p) { return (p.flags & kSniperPointOccupied) != 0; }
