// Statistics blocks: 61 counters and 3 values that the game counts into,
// one block per game kind in the profile, one for every kind together, and
// one for the level or match in progress. Menus and end screens read them
// back through statistic codes (Stats_GetValue).
//
//   Stats_Add(34, seconds);               // game-kind, all-kinds and level block
//   int32_t v = Stats_GetValue(1015, false, false, false);
//   Stats_WriteBlock(block, key, &writer); // enciphered, hash-checked
//
// Counters 6 and 42 and value 1 are records: they combine by maximum when a
// record is offered (Stats_SetMax, Stats_SetMaxValue1) and when game-kind
// blocks are loaded into the all-kinds block; everything else sums.
//
// Main thread only.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;
struct TeaKey;

constexpr uint32_t kStatsCounterCount = 61;
constexpr uint32_t kStatsValueCount = 3;

struct StatsBlock {
  uint32_t counters[kStatsCounterCount];
  float values[kStatsValueCount];
};

// The stored form: {u32 version 1, u32 length 272, 272 enciphered payload
// bytes, u32 check word over the plaintext}.
constexpr uint32_t kStatsBlockVersion = 1;
constexpr uint32_t kStatsPayloadSize = 272;

// Achievement events raised by every change of the all-kinds block.
constexpr uint32_t kStatsCounterChangedEvent = 0x6B455C24;
constexpr uint32_t kStatsValueChangedEvent = 0x03642F45;

// The blocks the game keeps (the game-kind ones live in the profile).
enum StatsBlockId : uint32_t {
  kStatsAllKinds = 0,
  kStatsSinglePlayer = 1,
  kStatsCoop = 2,
  kStatsAdversarial = 3,
};
StatsBlock& Stats_ProfileBlock(uint32_t id);  // Profile_Get().stats[id]
StatsBlock& Stats_LevelBlock();
StatsBlock& Stats_PreviousAllKinds();
StatsBlock& Stats_PreviousLevel();
// The block of the running game kind: single-player, else adversarial when
// that flag is set, else co-op.
StatsBlock& Stats_GameKindBlock();

void Stats_Clear(StatsBlock& block);
void Stats_Add(int32_t counter, int32_t amount);
void Stats_SetMax(int32_t counter, uint32_t value);
void Stats_AddValue(int32_t index, float amount);
void Stats_SetMaxValue1(float value);
int32_t Stats_GetValue(uint32_t code, bool singlePlayer, bool adversarial, bool coop);
int32_t Stats_GetCareerTierValue(uint32_t category, uint32_t tier, uint32_t user);
// Tiers of a career category (0..11); 0 for any other.
uint32_t Stats_CareerTierCount(uint32_t category);

// The stored form, enciphered under the key given (the game's start-up key,
// GameFlow_StartupKey; never the shared key store, which the loader thread
// changes). Write: false when the writer refused bytes.
bool Stats_WriteBlock(const StatsBlock& block, const TeaKey& key, ChunkWriter& writer);
// Reads one stored block into `block` (emptied first). A damaged or foreign
// payload and an unknown version leave it empty; nothing is reported. When
// `block` is one of the profile's game-kind blocks, the items read are
// combined into the all-kinds block. False when the block stayed empty
// because of the data (bad version, check word, short stream).
bool Stats_ReadBlock(StatsBlock& block, const TeaKey& key, ChunkReader& reader);
// The combination rule for one item: counters 6 and 42 and value 1 by
// maximum, the rest by sum.
void Stats_CombineInto(StatsBlock& into, const StatsBlock& from);

// The running count the achievement handlers keep (code 1034) and the
// local-player-won test (1037, 1038) come from the multiplayer rules
// (the multiplayer seams); the career record from the network service.
