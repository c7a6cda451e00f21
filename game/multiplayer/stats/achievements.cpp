/*
 * Turns game events, named by 32-bit keys, into store unlocks, statistic counts, HUD progress
 * entries and level conditions. AchievementEvent_RegisterAll fills the bucket table and hooks a
 * few keys into the event registry; AchievementEvent_Dispatch then finds a key's handler and runs
 * it with the event's value. The statistic-changed keys go through the same table, with the
 * statistic's number as the value, so a count added by one handler can reach an unlock through
 * another. Handlers share the progress queue, which AchievementProgress_ShowNext drains from the
 * front, and the level conditions, which the level-start event must reset before play and the
 * level-complete event judges.
 */
#include "game/multiplayer/stats/achievements.h"

#include <cmath>
#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/events/event_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/team_roster.h"
#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_stats.h"

namespace {

// ---- the event table

struct AchEventNode {
  // Nodes are allocated in AchievementEvent_Add and owned by their bucket until
  // AchievementEvent_Clear deletes them.
  AchEventNode* next;
  uint32_t key;
  AchievementHandler handler;
};
// Must stay a power of two, because the bucket is picked with key & (kAchBuckets - 1): 0xBD8CB8DA
// goes to bucket 26.
constexpr uint32_t kAchBuckets = 32;
AchEventNode* g_achBuckets[kAchBuckets] = {};

bool g_achTrace = false;

// ---- the progress queue and the level's conditions

AchievementProgressEntry g_achQueue[kAchievementProgressCapacity];
// Entries 0 to g_achQueued - 1 are valid, oldest first. Clearing resets this count and leaves the
// entries in place.
uint32_t g_achQueued = 0;
// Its flags are all false until a level start or a restored checkpoint fills them.
LevelAchievementState g_achLevel;

void AchTrace(const char* what, uint32_t index) {
  if (g_achTrace) Console_PrintfNarrow("Achievements: %s %u (%s)", what, index, Achievement_ApiName(index));
}

bool AchStoreUp() { return Galaxy_State().initialised; }

// Entries are not merged: two pushes for one achievement take two places. isFloat does not change
// how the numbers are kept, as both kinds are stored as float; it is passed on to the HUD.
void AchPush(uint32_t index, bool isFloat, float value, float maximum) {
  if (index >= kAchievementCount || !AchStoreUp() || !GalaxyStats_State().retrieved) return;
  if (g_achQueued >= kAchievementProgressCapacity) {
    if (g_achTrace) Console_PrintfNarrow("Achievements: progress of %u dropped, the queue is full", index);
    return;
  }
  g_achQueue[g_achQueued++] = AchievementProgressEntry{index, isFloat ? 1u : 0u, value, maximum};
  if (g_achTrace) {
    if (isFloat) Console_PrintfNarrow("Achievements: progress %u %.1f / %.1f queued", index, double(value), double(maximum));
    else Console_PrintfNarrow("Achievements: progress %u %u / %u queued", index, uint32_t(value), uint32_t(maximum));
  }
}

bool AchUnlocked(uint32_t index) { return Galaxy_IsAchievementUnlocked(index); }

// Handlers compare the raised distance with their thresholds, so the exponent moves the real range
// needed. With exponent 1, 11900 cm gives 119: enough for the grenade's 100, too short for the
// head shot's 150.
float AchExponent() { return GameMultiplayerScores_Get()->Match_DistanceExponent(); }
// A distance in centimetres, in metres raised to the shot exponent.
float AchShotDistance(uint32_t centimetres) { return std::pow(float(centimetres) * 0.01f, AchExponent()); }

const StatsBlock& AchCareer() { return Stats_ProfileBlock(kStatsAllKinds); }
// A statistic outside the counters reads as 0, here and in AchPreviousCounter, so the step rule
// then neither unlocks nor queues anything.
uint32_t AchCareerCounter(uint32_t s) { return s < kStatsCounterCount ? AchCareer().counters[s] : 0; }
uint32_t AchPreviousCounter(uint32_t s) { return s < kStatsCounterCount ? Stats_PreviousAllKinds().counters[s] : 0; }

// ---- statistic steps

struct AchStepRow {
  uint32_t statistic, achievement, target, step;
};
// One statistic may feed several rows, as 15 does for achievements 67 and 50. The step is a
// divisor and must not be 0. Where step equals target, as for 34, 36 and 55, no progress is
// queued: below the target the rounded count is still 0.
constexpr AchStepRow kAchSteps[] = {
    {4, 9, 506, 100},   {7, 11, 100, 25},   {15, 67, 25, 5},   {15, 50, 25, 5},  {17, 50, 25, 5},
    {20, 39, 50, 10},   {21, 68, 50, 25},   {24, 10, 100, 25}, {25, 36, 50, 25}, {26, 35, 50, 25},
    {27, 37, 10, 5},    {28, 4, 25, 5},     {34, 65, 144000, 144000},            {36, 56, 5, 5},
    {39, 38, 10, 5},    {51, 66, 10, 5},    {53, 47, 20, 5},   {54, 48, 50, 25}, {55, 51, 3, 3},
    {56, 54, 100, 25},  {57, 57, 25, 5},    {58, 59, 12, 6},   {59, 61, 20, 5},  {60, 70, 12, 6},
};

// Compares the career count with the count before the change, so a pop-up appears when a multiple
// of the step is crossed and not on each increase.
void AchStepRule(uint32_t achievement, uint32_t target, uint32_t step, uint32_t statistic) {
  if (AchUnlocked(achievement)) return;
  const uint32_t d = AchCareerCounter(statistic);
  const uint32_t p = AchPreviousCounter(statistic);
  // At or above, not equal, so a count that jumps past the target still unlocks. If the store was
  // down, the next event for this statistic tries again.
  if (d >= target) {
    Achievement_Unlock(achievement);
    return;
  }
  // Rounds down to a multiple of the step. With step 25, going from 24 to 26 gives 25, above 24,
  // and queues 25; going from 26 to 27 also gives 25, not above 26, and queues nothing. A jump
  // from 24 to 60 queues 50 alone.
  const uint32_t m = step * (d / step);
  if (m > p) AchPush(achievement, false, float(m), float(target));
}

void AchOnStatistic(uint32_t s) {
  for (const AchStepRow& row : kAchSteps)
    if (row.statistic == s) AchStepRule(row.achievement, row.target, row.step, s);
  // Statistic 32 has no row in the table; its rule is the same, with target 100 and step 25.
  if (s == 32 && !AchUnlocked(8)) {
    const uint32_t d = AchCareerCounter(32);
    if (d >= 100) {
      Achievement_Unlock(8);
    } else {
      // The factor 0.04 is 1/25: a count of 60 gives 2.4, floored to 2, so 50.
      const uint32_t m = 25 * uint32_t(std::floor(float(d) * 0.04f));
      if (m > AchPreviousCounter(32)) AchPush(8, false, float(m), 100.0f);
    }
  }
}

// ---- distance totals (the float statistics 61 to 63 are values 0 to 2)

constexpr uint32_t kAchAlpineLevel = 0x819A09BE;

// v is the position in the block's float values. Position 1 has no rule here.
void AchOnDistance(uint32_t v) {
  if (v == 0 && !AchUnlocked(6)) {
    const float b = AchCareer().values[0];
    const float p = Stats_PreviousAllKinds().values[0];
    if (b >= 42195.0f) {
      Achievement_Unlock(6);
    } else {
      // Going from 9990 to 12500 gives 10000 and queues it. Going from 900 to 1100 gives 0, so the
      // second test queues a single early entry at 1000; otherwise the first one would wait for
      // 10000.
      const float m = 10000.0f * std::floor(b / 10000.0f);
      if (m > p) AchPush(6, true, m, 42195.0f);
      else if (p < 1000.0f && b >= 1000.0f) AchPush(6, true, 1000.0f, 42195.0f);
    }
  }
  if (v == 0 && !AchUnlocked(46) && (GameType_IsSinglePlayer() || !GameType_IsAdversarial()) &&
      Level_CurrentId() == kAchAlpineLevel && GameType_Current() == 15) {
    // This rule measures the current level's block, not the career. Passing a multiple of 500
    // queues the distance itself: from 990 to 1020 queues 1020. Achievement 46 can also be
    // unlocked by event 0xE8CA4660.
    const float b = Stats_LevelBlock().values[0];
    if (b >= 4000.0f) Achievement_Unlock(46);
    else if (500.0f * std::floor(b / 500.0f) > Stats_PreviousLevel().values[0]) AchPush(46, true, b, 4000.0f);
  }
  if (v == 2 && !AchUnlocked(7)) {
    const float b = AchCareer().values[2];
    if (b >= 30.0f) {
      Achievement_Unlock(7);
    } else {
      // Steps of 5 towards 30: going from 9 to 11 queues 10.
      const float m = 5.0f * std::floor(b / 5.0f);
      if (m > Stats_PreviousAllKinds().values[2]) AchPush(7, true, m, 30.0f);
    }
  }
}

// ---- collections

void AchCollect(uint8_t* flags, uint32_t n, uint32_t achievement, uint32_t value) {
  // Values that are negative as signed numbers are ignored. A value of n or more marks nothing,
  // but the flags are still counted and reported below.
  if (int32_t(value) < 0) return;
  // An item found again leaves the profile unchanged, though its progress is queued again.
  if (value < n && !flags[value]) {
    flags[value] = 1;
    Profile_Get().changed = 1;
  }
  // Counted from the flags each time, so the total cannot drift from what the profile holds.
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) count += flags[i] ? 1 : 0;
  if (count < n) AchPush(achievement, false, float(count), float(n));
  else Achievement_Unlock(achievement);
}

// ---- level complete and match end

bool AchAllSet(const uint8_t* flags, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (!flags[i]) return false;
  return true;
}

// The profile keeps the eleven hard-completion flags first in its level
// flags; the co-op completion flags are its last five.
constexpr uint32_t kAchHardFlags = 11;
// Used as an offset back from kProfileLevelFlagCount, so flags appended to the profile's array
// would shift which five are tested.
constexpr uint32_t kAchCoopFlags = 5;

// Reads the result from the rules state, which must still hold the finished match when the
// level-complete event arrives.
void AchMatchEnd() {
  const MpRulesState& rules = MpRules_State();
  const uint32_t local = Game_GetLocalPlayerId();
  const uint32_t type = GameType_Current();
  // Without the kMpPlayerNone test, a missing local player would match a rules field that also
  // holds kMpPlayerNone.
  if (local != kMpPlayerNone && rules.LongestShotPlayerId == local) Stats_Add(51, 1);
  if (!GameType_IsTeamGame(type)) {
    if (local != kMpPlayerNone && rules.LeaderPlayerId == local) {
      Stats_Add(48, 1);
      if (type == 7 && ServerSettings_Active()->WindStrength == 3) Achievement_Unlock(52);
    }
    if (type == 5) Stats_Add(55, 1);
  } else if (local != kMpPlayerNone) {
    // A team match with no leading team falls to the else branch and counts in statistic 50, like
    // a loss.
    if (rules.LocalTeamLeads && rules.LeadingTeam != kMpTeamNone) {
      Stats_Add(49, 1);
      if (rules.LeadingTeam <= 1) {
        TeamRoster* roster = TeamRoster_Get(rules.LeadingTeam);
        // The count is tested first so that position 0 exists.
        if (roster && TeamRoster_GetCount(roster) > 0 && TeamRoster_GetPlayerAt(roster, 0) == local)
          Achievement_Unlock(63);
      }
    } else {
      Stats_Add(50, 1);
    }
    if (type == 5) Stats_Add(55, 1);
  }
  // Reached after each adversarial match, whatever its result.
  if (NetService_Get()->Lobby_IsHost()) Achievement_Unlock(60);
}

// Statistic 47 counts each completion, adversarial matches included; these then leave through
// AchMatchEnd and skip the level conditions below.
void AchLevelComplete() {
  Stats_Add(47, 1);
  const uint32_t type = GameType_Current();
  if (g_achTrace)
    Console_PrintfNarrow("Achievements: level complete in game type %u: rifle %d, no miss %d, undamaged %d", type,
                         g_achLevel.RifleUsed, g_achLevel.NoMiss, g_achLevel.Undamaged);
  if (!GameType_IsSinglePlayer()) {
    if (GameType_IsAdversarial()) {
      AchMatchEnd();
      return;
    }
    if (type == 0) Achievement_Unlock(64);
  }
  const ProfileProgress& progress = Profile_Get().progress;
  if (type == 0 || type == 14 || type == 15) {
    // NoMiss starts true, so a level finished without a shot would pass on it alone; RifleUsed
    // closes that case.
    if (g_achLevel.NoMiss && g_achLevel.RifleUsed) Achievement_Unlock(17);
    if (g_achLevel.Undamaged) Achievement_Unlock(18);
    // The flag of the level just won counts here only if the profile was updated before this
    // event.
    if (AchAllSet(progress.levelFlags, kAchHardFlags)) Achievement_Unlock(30);
  }
  if (type == 3 && AchAllSet(progress.levelFlags + kProfileLevelFlagCount - kAchCoopFlags, kAchCoopFlags))
    Achievement_Unlock(40);
}

// ---- the handlers

void AchUnlockGoal(uint32_t v) {
  // Maps 1 to 11 onto achievements 19 to 29; other values do nothing.
  if (v >= 1 && v <= 11) Achievement_Unlock(18 + v);
}
void AchHeadShot(uint32_t v) {
  if (AchShotDistance(v) >= 150.0f) Achievement_Unlock(0);
}
void AchMultiKill(uint32_t v) {
  if (v >= 2) Achievement_Unlock(15);
}
void AchGrenade(uint32_t v) {
  // Only the unlock depends on distance; statistic 60 grows on each such event.
  if (AchShotDistance(v) >= 100.0f) Achievement_Unlock(16);
  Stats_Add(60, 1);
}
void AchLevelStart(uint32_t) {
  // The values follow the field order of LevelAchievementState. Conditions that events can break
  // start true, while RifleUsed has to be earned.
  g_achLevel = LevelAchievementState{false, true, true, true, true, 0};
  if (g_achTrace) Console_PrintfNarrow("Achievements: level conditions reset");
}
void AchUseWeapon(uint32_t v) {
  if (v == 1) g_achLevel.RifleUsed = true;
  // Using a weapon of a kind other than 1 or 10 ends NoMiss, even if its shots hit.
  if (v != 1 && v != 10) g_achLevel.NoMiss = false;
  if (g_achTrace) Console_PrintfNarrow("Achievements: weapon of kind %u used", v);
}
void AchMissed(uint32_t v) {
  g_achLevel.NoMiss = false;
  // A value of 0 still ends NoMiss but is not added to the level's misses.
  if (v != 0) ++g_achLevel.Misses;
  if (g_achTrace) Console_PrintfNarrow("Achievements: a shot missed");
}

struct AchEventRow {
  uint32_t key;
  AchievementHandler handler;
};
// Keys with an empty handler are still taken, so a later AchievementEvent_Add for them returns
// false. The lambdas must stay without captures to convert to the plain function pointer.
const AchEventRow kAchEvents[] = {
    {0x00307F13, &AchUnlockGoal},
    {0xBD8CB8DA, &AchHeadShot},
    {0xB4D1595D, &AchMultiKill},
    {kStatsCounterChangedEvent, &AchOnStatistic},
    {kStatsValueChangedEvent, &AchOnDistance},
    {0x664C29C9, [](uint32_t) { Stats_Add(20, 1); }},
    {0x0EF70C21, [](uint32_t) {}},
    {0x8E1F9148, &AchGrenade},
    {0xA9A20669,
     [](uint32_t) {
       Achievement_Unlock(2);
       Stats_Add(29, 1);
     }},
    {0x9D869B15, [](uint32_t) { Achievement_Unlock(14); }},
    {0x22796758, [](uint32_t) { Achievement_Unlock(1); }},
    {0x1ABE3CFE, [](uint32_t) { Achievement_Unlock(3); }},
    {0x0C013840, [](uint32_t) {}},
    {0xB314E4AB, [](uint32_t) { Achievement_Unlock(5); }},
    {0x0D71BB5E, &AchLevelStart},
    {0x13E508BD, [](uint32_t) { AchLevelComplete(); }},
    {0x906B0112, [](uint32_t) { g_achLevel.Undamaged = false; }},
    {0x1D110663, &AchUseWeapon},
    {0xF2FAF815, &AchMissed},
    {0x4144404F, [](uint32_t) {}},
    {0x4024831E, [](uint32_t) { Stats_Add(39, 1); }},
    {0x0A419BB8,
     [](uint32_t) {
       // Flag5 is true from level start until event 0x022C9730 clears it.
       if (g_achLevel.Flag5) Stats_Add(38, 1);
     }},
    {0x963521C0, [](uint32_t v) { AchCollect(Profile_Get().progress.collectedA, kProfileCollectedACount, 12, v); }},
    {0xFA2DB6E9, [](uint32_t v) { AchCollect(Profile_Get().progress.collectedB, kProfileCollectedBCount, 13, v); }},
    {0x4BD0487B, [](uint32_t) { Stats_Add(28, 1); }},
    {0xCF447174,
     [](uint32_t v) {
       // Maps 1 to 4 onto achievements 31 to 34.
       if (v >= 1 && v <= 4) Achievement_Unlock(30 + v);
     }},
    {0x88DE0FD1, [](uint32_t) { g_achLevel.Fourth = false; }},
    {0x022C9730, [](uint32_t) { g_achLevel.Flag5 = false; }},
    {0xB06ABE54, [](uint32_t) { Achievement_Unlock(41); }},
    {0xCAC10DE9, [](uint32_t) { Achievement_Unlock(42); }},
    {0xE5F17E4C, [](uint32_t) { Achievement_Unlock(43); }},
    {0x207E7AA7, [](uint32_t) { Achievement_Unlock(44); }},
    {0x92639205, [](uint32_t) { Achievement_Unlock(45); }},
    {0xE8CA4660,
     [](uint32_t v) {
       if (v >= 4000) Achievement_Unlock(46);
     }},
    {0x003D4D57,
     [](uint32_t v) {
       if (v == 100145) Achievement_Unlock(49);
     }},
    {0x07F8360E, [](uint32_t) { Achievement_Unlock(53); }},
    {0xDD1959EA, [](uint32_t) { Achievement_Unlock(55); }},
    {0x340DC1CD, [](uint32_t) { Achievement_Unlock(58); }},
    {0x2A477434, [](uint32_t) { Achievement_Unlock(62); }},
    {0xD7B659C8, [](uint32_t) { Achievement_Unlock(69); }},
};

// The game raises some of the keys through its event registry (the level
// set up and won, a weapon used, a shot missed): they are passed on here.
constexpr uint32_t kAchRegistryKeys[] = {0x0D71BB5E, 0x13E508BD, 0x1D110663, 0xF2FAF815};
void AchFromRegistry(void* context) {
  // The registry's callback has no key argument, so the key travels as the context pointer's
  // value, as set in AchievementEvent_RegisterAll. It is a number and must not be dereferenced.
  AchievementEvent_Dispatch(uint32_t(reinterpret_cast<uintptr_t>(context)), uint32_t(EventRegistry_Value()));
}

}  // namespace

bool AchievementEvent_Add(uint32_t key, AchievementHandler handler) {
  // Dispatch calls handlers without a null test, so null is refused here.
  if (!handler) return false;
  // A reference to the bucket itself, so that the assignment below links the new node in.
  AchEventNode*& head = g_achBuckets[key & (kAchBuckets - 1)];
  for (AchEventNode* n = head; n; n = n->next)
    if (n->key == key) return false;
  head = new AchEventNode{head, key, handler};
  return true;
}

void AchievementEvent_RegisterAll() {
  // A second call changes nothing: present keys are refused here, and registered ones are skipped
  // below.
  for (const AchEventRow& row : kAchEvents) AchievementEvent_Add(row.key, row.handler);
  for (uint32_t key : kAchRegistryKeys)
    if (!EventRegistry_IsRegistered(key))
      EventRegistry_Register(key, &AchFromRegistry, reinterpret_cast<void*>(uintptr_t(key)));
}

void AchievementEvent_Dispatch(uint32_t key, uint32_t value) {
  for (AchEventNode* n = g_achBuckets[key & (kAchBuckets - 1)]; n; n = n->next) {
    if (n->key == key) {
      n->handler(value);
      // A key occurs once, so the walk can stop. The node is not read again after its handler
      // returns, and a handler may itself dispatch.
      return;
    }
  }
}

// The registry hooks stay in place; until the table is filled again, their events find no handler.
void AchievementEvent_Clear() {
  for (AchEventNode*& head : g_achBuckets) {
    while (head) {
      AchEventNode* next = head->next;
      delete head;
      head = next;
    }
  }
}

void AchievementProgress_PushFloat(uint32_t index, float value, float maximum) { AchPush(index, true, value, maximum); }
void AchievementProgress_PushInt(uint32_t index, uint32_t value, uint32_t maximum) {
  AchPush(index, false, float(value), float(maximum));
}
uint32_t AchievementProgress_Count() { return g_achQueued; }
// The pointer refers to a queue slot, whose content changes when AchievementProgress_ShowNext
// moves the entries down.
const AchievementProgressEntry* AchievementProgress_At(uint32_t position) {
  return position < g_achQueued ? &g_achQueue[position] : nullptr;
}
void AchievementProgress_Clear() { g_achQueued = 0; }

void AchievementProgress_ShowNext() {
  if (g_achQueued == 0) return;
  HudNotices* hud = HudNotices_Get();
  if (Game_GetLocalPlayerId() == kMpPlayerNone || !hud->Hud_ProgressPopupIdle()) return;
  // Copied, because the move below overwrites slot 0 and the trace still needs the index.
  const AchievementProgressEntry e = g_achQueue[0];
  const char16_t* title = Galaxy_GetAchievementName(Achievement_ApiName(e.index));
  // If the HUD refuses, the entry stays first and the next call tries it again.
  if (!hud->Hud_ShowProgressPopup(title ? title : u"", e.isFloat != 0, e.value, e.maximum)) return;
  // The queue is not empty here, so the count less one cannot wrap; with one entry, no bytes are
  // moved.
  std::memmove(g_achQueue, g_achQueue + 1, sizeof(g_achQueue[0]) * (g_achQueued - 1));
  --g_achQueued;
  if (g_achTrace) Console_PrintfNarrow("Achievements: progress of %u shown", e.index);
}

LevelAchievementState& LevelAchievementState_Get() { return g_achLevel; }

void LevelAchievementState_Write(ChunkWriter* writer) {
  ChunkWriter_WriteU32(writer, kLevelAchievementStateVersion);
  // This order fixes bytes 4 to 8 of the payload and must match LevelAchievementState_Read. A
  // change of layout needs a new version number.
  const bool flags[5] = {g_achLevel.RifleUsed, g_achLevel.NoMiss, g_achLevel.Undamaged, g_achLevel.Fourth, g_achLevel.Flag5};
  for (bool f : flags) ChunkWriter_WriteU8(writer, f ? 1 : 0);
  ChunkWriter_WriteU32(writer, g_achLevel.Misses);
  if (g_achTrace)
    Console_PrintfNarrow("Achievements: level conditions saved: rifle %d, no miss %d, undamaged %d, misses %u",
                         g_achLevel.RifleUsed, g_achLevel.NoMiss, g_achLevel.Undamaged, g_achLevel.Misses);
}

bool LevelAchievementState_Read(ChunkReader* reader) {
  // Read into a local buffer first, so a failure leaves g_achLevel untouched.
  uint8_t bytes[kLevelAchievementStateBytes];
  if (ChunkReader_BytesLeft(reader) < kLevelAchievementStateBytes ||
      !ChunkReader_ReadChecked(reader, bytes, kLevelAchievementStateBytes)) {
    Console_PrintfNarrow("Achievements: the level conditions' chunk is short; kept as they were");
    return false;
  }
  uint32_t version = 0, misses = 0;
  std::memcpy(&version, bytes, 4);
  // The misses start at byte 9, after the 4-byte version and five flags; memcpy copes with the
  // unaligned position.
  std::memcpy(&misses, bytes + 9, 4);
  if (version != kLevelAchievementStateVersion) {
    Console_PrintfNarrow("Achievements: level conditions of version %u, not %u; kept as they were", version,
                         kLevelAchievementStateVersion);
    return false;
  }
  g_achLevel = LevelAchievementState{bytes[4] != 0, bytes[5] != 0, bytes[6] != 0, bytes[7] != 0, bytes[8] != 0, misses};
  if (g_achTrace)
    Console_PrintfNarrow("Achievements: level conditions restored: rifle %d, no miss %d, undamaged %d, misses %u",
                         g_achLevel.RifleUsed, g_achLevel.NoMiss, g_achLevel.Undamaged, g_achLevel.Misses);
  return true;
}

void Achievement_Unlock(uint32_t index) {
  // The index is checked before the store is asked. Unlocking again does nothing, so handlers may
  // call this on each event.
  if (index >= kAchievementCount || !AchStoreUp() || Galaxy_IsAchievementUnlocked(index)) return;
  Galaxy_UnlockAchievement(index);
  // Traced as the store now reports it.
  if (Galaxy_IsAchievementUnlocked(index)) AchTrace("unlocked", index);
}

void Achievements_RegisterConsoleNames() {
  // The variable is bound to g_achTrace's address, so console changes and Achievements_SetTracing
  // act on the same flag.
  if (!Console_FindVariable(u"Corvane.TraceAchievements"))
    Console_RegisterVariable(u"Corvane.TraceAchievements", kConsoleVarBool, ConsoleVarDesc_Bool(&g_achTrace));
}
bool Achievements_Tracing() { return g_achTrace; }
void Achievements_SetTracing(bool on) { g_achTrace = on; }
