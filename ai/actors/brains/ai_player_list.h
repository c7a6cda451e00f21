// The AI system's player list: one entry per player's Character, with the
// player's number (1000 or 1001 for the two co-op players, 999 for any
// other) and the Character's id, in the order of the Character registry.
// The soldiers' brains and the record their Characters send read it
// instead of walking the registry each. It is made again on the first read
// of each AI frame and whenever the registry has gained or lost a
// Character since; between those reads it keeps what it found.
//
//   for (const AIPlayerEntry& e : AIPlayerList_Current()) use(e.player, e.characterId);
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"

struct AIPlayerEntry {
  uint32_t player = 999;                     // 1000, 1001 or 999
  uint32_t characterId = kEntityGuidNone;
};

struct AIPlayerList {
  static constexpr uint32_t kCapacity = 32;
  AIPlayerEntry entries[kCapacity];
  uint32_t count = 0;
  const AIPlayerEntry* begin() const { return entries; }
  const AIPlayerEntry* end() const { return entries + count; }
};

// The list as of now (made again when stale).
const AIPlayerList& AIPlayerList_Current();
// The next read makes the list again (the AI module's frame start, a level
// start, tests).
void AIPlayerList_Invalidate();

// Whether this machine decides what its soldiers know: every machine but a
// client of a networked game, whose soldiers' bodies show the host's
// knowledge (their Characters' records from the host carry it).
bool AIAwareness_DecidedHere();
