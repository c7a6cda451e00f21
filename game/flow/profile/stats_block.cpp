/*
 * Counts play into several statistics blocks at once, then turns them into menu numbers and a
 * stored byte form. A change reaches the running game kind's block, the all-kinds block and the
 * level block; the last two are copied before they change, and an achievement event goes out once
 * the all-kinds block holds the new figure. Queries choose a block by code and flags, and career
 * tiers join such a figure with the network service's record. Loading a game-kind block also feeds
 * the all-kinds block, which therefore has to be empty before the kinds are loaded.
 */
#include "game/flow/profile/stats_block.h"

#include <cmath>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/streams/block_cipher.h"
#include "foundation/streams/byte_hash.h"
#include "foundation/streams/chunk_stream.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/leaderboards.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "game/flow/services/game_multiplayer_stats.h"

namespace {

StatsBlock g_statsLevel;
// Copies of the all-kinds and level blocks from just before their latest change. The record
// setters refresh each copy only when its own block changes, so the two can date from different
// moments.
StatsBlock g_statsPreviousAllKinds;
StatsBlock g_statsPreviousLevel;

bool StatsCounterIsRecord(uint32_t counter) { return counter == 6 || counter == 42; }

// Compares addresses, not contents: a copy of a profile block, the level block and the all-kinds
// block itself all give false, which keeps the all-kinds block from being combined into itself on
// load.
bool StatsIsGameKindBlock(const StatsBlock* block) {
  const Profile& p = Profile_Get();
  return block == &p.stats[kStatsSinglePlayer] || block == &p.stats[kStatsCoop] ||
         block == &p.stats[kStatsAdversarial];
}

// Offering 5 to a record that holds 8 leaves 8, while any other counter goes from 8 to 13. Sums
// are unsigned and wrap at 2^32.
void StatsCombineCounter(StatsBlock& into, uint32_t counter, uint32_t value) {
  if (StatsCounterIsRecord(counter)) {
    if (value > into.counters[counter]) into.counters[counter] = value;
  } else {
    into.counters[counter] += value;
  }
}

void StatsCombineValue(StatsBlock& into, uint32_t index, float value) {
  if (index == 1) {
    if (value > into.values[1]) into.values[1] = value;
  } else {
    into.values[index] += value;
  }
}

void StatsRaise(uint32_t eventId, int32_t index, float value) {
  GameMultiplayerStats_Get()->AchievementEvent_Dispatch(eventId, index, value);
}

// Any non-zero byte counts as one, so a flag stored as 2 does not distort the total.
uint32_t StatsCountSet(const uint8_t* flags, uint32_t count) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) n += flags[i] ? 1 : 0;
  return n;
}

// Writes the low byte first whatever the machine's own byte order, so the stored form is fixed:
// 272 (0x110) becomes 10 01 00 00.
void StatsPutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t StatsGetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// An id outside 0..3 falls back to the all-kinds block, so the reference always lies inside the
// array.
StatsBlock& Stats_ProfileBlock(uint32_t id) { return Profile_Get().stats[id < 4 ? id : 0]; }
StatsBlock& Stats_LevelBlock() { return g_statsLevel; }
StatsBlock& Stats_PreviousAllKinds() { return g_statsPreviousAllKinds; }
StatsBlock& Stats_PreviousLevel() { return g_statsPreviousLevel; }

StatsBlock& Stats_GameKindBlock() {
  if (GameType_IsSinglePlayer()) return Stats_ProfileBlock(kStatsSinglePlayer);
  if (GameType_IsAdversarial()) return Stats_ProfileBlock(kStatsAdversarial);
  return Stats_ProfileBlock(kStatsCoop);
}

void Stats_Clear(StatsBlock& block) { std::memset(&block, 0, sizeof(block)); }

// Only merges: unlike the functions that count, it takes no previous copies and raises no event.
void Stats_CombineInto(StatsBlock& into, const StatsBlock& from) {
  for (uint32_t i = 0; i < kStatsCounterCount; ++i) StatsCombineCounter(into, i, from.counters[i]);
  for (uint32_t i = 0; i < kStatsValueCount; ++i) StatsCombineValue(into, i, from.values[i]);
}

// A negative amount subtracts, because the cast and the unsigned addition work modulo 2^32: 10
// plus -3 gives 7. An index out of range changes no block but still refreshes both copies and
// raises the event with that index.
void Stats_Add(int32_t counter, int32_t amount) {
  const bool inRange = counter >= 0 && counter < int32_t(kStatsCounterCount);
  if (inRange) Stats_GameKindBlock().counters[counter] += uint32_t(amount);
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  // Both copies must be taken before the additions below; afterwards old and new totals could no
  // longer be told apart when the event goes out.
  g_statsPreviousAllKinds = all;
  g_statsPreviousLevel = g_statsLevel;
  if (inRange) {
    all.counters[counter] += uint32_t(amount);
    g_statsLevel.counters[counter] += uint32_t(amount);
  }
  StatsRaise(kStatsCounterChangedEvent, counter, 0.0f);
}

// Each block is compared on its own. With 50 in the all-kinds block and 10 in the level block, a
// value of 20 raises only the level record and sends no event, since the event belongs to the
// all-kinds block.
void Stats_SetMax(int32_t counter, uint32_t value) {
  if (counter < 0 || counter >= int32_t(kStatsCounterCount)) return;  // reads as 0, never stored
  StatsBlock& kind = Stats_GameKindBlock();
  if (value > kind.counters[counter]) kind.counters[counter] = value;
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  if (value > all.counters[counter]) {
    g_statsPreviousAllKinds = all;
    all.counters[counter] = value;
    StatsRaise(kStatsCounterChangedEvent, counter, 0.0f);
  }
  if (value > g_statsLevel.counters[counter]) {
    g_statsPreviousLevel = g_statsLevel;
    g_statsLevel.counters[counter] = value;
  }
}

void Stats_AddValue(int32_t index, float amount) {
  const bool inRange = index >= 0 && index < int32_t(kStatsValueCount);
  if (inRange) Stats_GameKindBlock().values[index] += amount;
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  g_statsPreviousAllKinds = all;
  g_statsPreviousLevel = g_statsLevel;
  if (inRange) {
    all.values[index] += amount;
    g_statsLevel.values[index] += amount;
  }
  StatsRaise(kStatsValueChangedEvent, index, 0.0f);
}

// A NaN fails every comparison here and is never stored. Unlike the other changes, the event
// carries the new value itself.
void Stats_SetMaxValue1(float value) {
  StatsBlock& kind = Stats_GameKindBlock();
  if (value > kind.values[1]) kind.values[1] = value;
  if (value > g_statsLevel.values[1]) {
    g_statsPreviousLevel = g_statsLevel;
    g_statsLevel.values[1] = value;
  }
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  if (value > all.values[1]) {
    g_statsPreviousAllKinds = all;
    all.values[1] = value;
    StatsRaise(kStatsValueChangedEvent, 1, value);
  }
}

int32_t Stats_GetValue(uint32_t code, bool singlePlayer, bool adversarial, bool coop) {
  // The first flag set wins, in the order single-player, co-op, adversarial; with none set the
  // all-kinds block is used. Codes that read the level block ignore this choice.
  const StatsBlock& b = singlePlayer ? Stats_ProfileBlock(kStatsSinglePlayer)
                        : coop       ? Stats_ProfileBlock(kStatsCoop)
                        : adversarial ? Stats_ProfileBlock(kStatsAdversarial)
                                      : Stats_ProfileBlock(kStatsAllKinds);
  const StatsBlock& l = g_statsLevel;
  const ProfileProgress& progress = Profile_Get().progress;
  switch (code) {
    case 1004: return int32_t(l.counters[0]);
    case 1005: case 1035: return int32_t(l.counters[30]);
    case 1006: case 1008: case 1018: return 0;
    case 1007: return int32_t(l.counters[45]);
    case 1009: case 1036: return 1;
    case 1010: case 1011: return int32_t(l.counters[41]);
    case 1012: return int32_t(l.counters[6]);
    case 1013: return int32_t(l.counters[5]);
    // The same value in two forms: 12.34 gives 13 here, rounded up, and 123 under the next code,
    // which counts tenths rounded to the nearest.
    case 1014: return int32_t(std::ceil(l.values[1]));
    case 1015: return int32_t(std::lround(l.values[1] * 10.0f));
    case 1016: return int32_t(std::ceil(l.values[0]));
    case 1017: return int32_t(l.counters[28]);
    case 1019: return int32_t(l.counters[7]);
    case 1020: return int32_t(l.counters[32]);
    case 1021: return int32_t(l.counters[33]);
    case 1022: return int32_t(l.counters[25]);
    case 1023: case 1026: return int32_t(l.counters[34]);
    case 1024: return int32_t(l.counters[35]);
    case 1025: return int32_t(l.counters[36]);
    case 1027: return int32_t(l.counters[27]);
    case 1028: return int32_t(l.counters[37]);
    case 1029: return int32_t(l.counters[38]);
    case 1030: return int32_t(l.counters[18]);
    case 1031: return int32_t(l.counters[20]);
    case 1032: return int32_t(l.counters[43]);
    case 1033: return int32_t(l.counters[1]);
    // The share of t left after taking off n, as a percentage rounded down: t = 8 and n = 3 give
    // 500 / 8 = 62. Testing t > n prevents both an unsigned wrap and a division by zero.
    case 1034: {
      const uint32_t t = l.counters[3];
      const uint32_t n = GameMultiplayerStats_Get()->Achievements_RunningCount();
      // 64-bit product: (t - n) x 100 must not wrap for large counts.
      return t > n ? int32_t(uint64_t(t - n) * 100u / t) : 0;
    }
    case 1037:
      return GameMultiplayerSetup_Get()->Mp_LocalPlayerWon() ? 1 : 0;
    case 1038:
      return GameMultiplayerSetup_Get()->Mp_LocalPlayerWon() ? 0 : 1;
    case 1039: return int32_t(l.counters[46]);
    case 1040: return int32_t(b.counters[0]);
    case 1041: return int32_t(b.counters[1]);
    case 1042: return int32_t(b.counters[52]);
    case 1076: return adversarial ? 0 : int32_t(StatsCountSet(progress.collectedA, kProfileCollectedACount));
    case 1085: return adversarial ? 0 : int32_t(StatsCountSet(progress.collectedB, kProfileCollectedBCount));
    case 1086: return int32_t(std::ceil(b.values[1]));
    case 1087: return int32_t(std::ceil(b.values[0]));
    default: break;
  }
  // These codes map straight onto counters 2 to 51: 1043 reads counter 2 and 1092 reads counter
  // 51. The gaps in the ranges are codes answered by the switch above.
  if ((code >= 1043 && code <= 1075) || (code >= 1077 && code <= 1084) || (code >= 1088 && code <= 1092)) {
    return int32_t(b.counters[code - 1041]);
  }
  return 0;
}

// A career category's tiers are the columns of its leaderboard.
uint32_t Stats_CareerTierCount(uint32_t category) { return LeaderboardCategory_ColumnCount(category); }

// Joins the carried career figure with the current one, by maximum or by sum: carried 5 and
// current 3 give 5 or 8. An unknown category has no tiers and returns 0 before the subtraction
// below could wrap.
int32_t Stats_GetCareerTierValue(uint32_t category, uint32_t tier, uint32_t user) {
  const uint32_t tiers = Stats_CareerTierCount(category);
  if (tiers == 0 || tier >= tiers) return 0;
  const uint32_t last = tiers - 1;
  const uint32_t code = LeaderboardCategory_ColumnStat(category, tier);
  NetService* net = NetService_Get();
  int32_t carried = 0;
  if (net->StoreCareer_Exists(user)) {
    if (tier == 0) {
      carried = net->StoreCareer_FirstValue(user);
    } else {
      int32_t flag = 0;
      // Entries are numbered one below their tier, so last - 1 is the last tier's entry. It serves
      // as a marker: unless it reads 1, the carried value stays 0. A tier above 0 implies at least
      // two tiers, so the index cannot wrap.
      if (net->StoreCareer_TierEntry(user, last - 1, &flag) && flag == 1) {
        if (!net->StoreCareer_TierEntry(user, tier - 1, &carried)) carried = 0;
      }
    }
  }
  bool useMax = !((code == 1004 && GameType_IsAdversarial()) || code == 1011 || code == 1023 ||
                  (code >= 1034 && code <= 1039));
  // Category 0 replaces the rule above entirely: only code 1010 takes the maximum, the rest add
  // up.
  if (category == 0) useMax = code == 1010;
  // The last tier is always 1, the marker value tested above, whatever was counted.
  if (tier == last) return 1;
  const int32_t v = Stats_GetValue(code, false, false, false);
  if (useMax) return carried > v ? carried : v;
  return v + carried;
}

// The payload is 8 bytes of counts, 244 of counters, 12 of values and 8 of zeros, 272 in all; with
// the header and check word a block takes 284 bytes.
bool Stats_WriteBlock(const StatsBlock& block, const TeaKey& key, ChunkWriter& writer) {
  uint8_t payload[kStatsPayloadSize] = {};
  StatsPutU32(payload, kStatsCounterCount);
  StatsPutU32(payload + 4, kStatsValueCount);
  for (uint32_t i = 0; i < kStatsCounterCount; ++i) StatsPutU32(payload + 8 + 4 * i, block.counters[i]);
  for (uint32_t i = 0; i < kStatsValueCount; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &block.values[i], 4);
    StatsPutU32(payload + 8 + 4 * kStatsCounterCount + 4 * i, bits);
  }
  // The last 8 bytes stay zero.
  const uint32_t check = ByteHash_Compute(payload, sizeof(payload));
  // Enciphering works in place, so the check word has to be computed first; the reader compares it
  // with the deciphered bytes.
  Tea_EncryptWithKey(key, payload, sizeof(payload));
  uint8_t head[8];
  StatsPutU32(head, kStatsBlockVersion);
  StatsPutU32(head + 4, kStatsPayloadSize);
  uint8_t tail[4];
  StatsPutU32(tail, check);
  // The first refused write stops the rest, which can leave a partial block in the stream.
  bool ok = writer.Write(8, head) == 8;
  ok = ok && writer.Write(kStatsPayloadSize, payload) == kStatsPayloadSize;
  ok = ok && writer.Write(4, tail) == 4;
  std::memset(payload, 0, sizeof(payload));
  return ok;
}

// Emptying the block first means that every early return leaves it at zero. The all-kinds block is
// touched only after the check word matches, so a damaged block adds nothing to it.
bool Stats_ReadBlock(StatsBlock& block, const TeaKey& key, ChunkReader& reader) {
  Stats_Clear(block);
  uint8_t word[4];
  if (reader.Read(4, word) != 4) return false;
  const uint32_t version = StatsGetU32(word);
  if (version > kStatsBlockVersion) return false;  // nothing more consumed
  if (reader.Read(4, word) != 4) return false;
  const uint32_t length = StatsGetU32(word);
  // The length comes from the file: never more than the stream still holds
  // (with the check word behind it), and no allocation for it. A block of
  // this version is never longer than its payload; anything longer is read
  // past and refused.
  if (ChunkReader_BytesAvailable(&reader) < uint64_t(length) + 4) return false;
  uint8_t payload[kStatsPayloadSize];
  // The check word is consumed too, leaving the reader at whatever follows the oversized block.
  if (length > kStatsPayloadSize) {
    ChunkReader_SkipChecked(&reader, length);
    reader.Read(4, word);
    return false;
  }
  if (reader.Read(length, payload) != length) return false;
  if (reader.Read(4, word) != 4) return false;
  const uint32_t check = StatsGetU32(word);
  // Tested only now so that the whole block has been consumed and the reader stands behind it.
  if (version == 0) return false;  // dropped
  Tea_DecryptWithKey(key, payload, length);
  // Deciphering under a different key also ends here, since the hash covers the plaintext.
  if (ByteHash_Compute(payload, length) != check) {
    std::memset(payload, 0, sizeof(payload));
    return false;
  }
  const bool combine = StatsIsGameKindBlock(&block);
  StatsBlock& all = Stats_ProfileBlock(kStatsAllKinds);
  // Counts come from the payload: stop at its end.
  uint32_t at = 0;
  uint32_t n = 0;
  uint32_t m = 0;
  if (length >= 4) n = StatsGetU32(payload);
  if (length >= 8) m = StatsGetU32(payload + 4);
  at = length >= 8 ? 8 : length;
  // Counters beyond the known 61 are stepped over, not stored, so that the position still ends at
  // the first value. With fewer counters stored, the remaining ones keep 0.
  for (uint32_t i = 0; i < n && at + 4 <= length; ++i, at += 4) {
    if (i >= kStatsCounterCount) continue;
    const uint32_t v = StatsGetU32(payload + at);
    block.counters[i] = v;
    if (combine) StatsCombineCounter(all, i, v);
  }
  for (uint32_t i = 0; i < m && at + 4 <= length; ++i, at += 4) {
    if (i >= kStatsValueCount) continue;
    const uint32_t bits = StatsGetU32(payload + at);
    float v;
    std::memcpy(&v, &bits, 4);
    if (!std::isfinite(v)) {
      // Sums and records of a damaged block would stay NaN or infinite for
      // good: the value starts again from the empty block's 0.
      Console_PrintfNarrow("Statistics: stored value %u is not a finite number; 0 is used", i);
      v = 0.0f;
    }
    block.values[i] = v;
    if (combine) StatsCombineValue(all, i, v);
  }
  std::memset(payload, 0, sizeof(payload));
  return true;
}
