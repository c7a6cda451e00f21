/*
 * Puts the flags of the flag game types on the level's controlled zones and keeps the record of
 * the last placement. MpFlags_Place picks zones, spawns a flag on each and records the zone as the
 * team's base, partly through MpFlags_SetBase and partly in g_placement. The host's placement time
 * travels as a raw word and its side with the flag; clients copy both into the same record and the
 * host ignores them. Other functions gather the flags for the spawn choice, or take unheld ones
 * off the level.
 */
#include "game/multiplayer/messages/flag_placement.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_globals.h"
#include "entity/engine_classes/nodes/start_point.h"
#include "entity/objects/pickups/pickup_object.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/rules/mp_rules.h"

namespace {
constexpr uint32_t kFpTeams = 4;
constexpr uint32_t kFpMostZones = 256;

// The defaults describe a level before any placement, so assigning a fresh value is a full reset.
// The side starts one past the last valid team index.
struct FlagPlacement {
  uint8_t baseTeam[kFpTeams] = {};
  float time = 0.0f;
  uint32_t side = kMpFlagNoSide;
  bool taken = false;
};
FlagPlacement g_placement;

// The shift drops the lowest bit, so a modulo on the result depends on the higher bits.
uint32_t FpDraw() { return Random_Next() >> 1; }

// Capped so that a team index always fits the per-team arrays. It may be 0, which callers must
// check before using it as a divisor.
uint32_t FpTeamCount() {
  const uint32_t n = GameType_GetTeamCount();
  return n < kFpTeams ? n : kFpTeams;
}

// A flag of `team` at `at`, unowned and at rest: at its base.
void FpSpawn(uint32_t team, const Vec3& at, int32_t quantity) {
  const EntityGuid id = EntityGuid_TakeDynamic();
  CorvanePickupObject* flag = CorvanePickupObject_Spawn(id, at, Matrix3_Identity(), Vec3{0, 0, 0}, Vec3{0, 0, 0},
                                                        kMpFlagPickupDefinition, quantity, team, false, false,
                                                        kEntityGuidNone);
  if (MpRules_Tracing()) {
    if (flag)
      Console_PrintfNarrow("Corvane.TraceRules: flag of team %u placed at (%.2f %.2f %.2f)", team, double(at.x),
                           double(at.y), double(at.z));
    else
      Console_PrintfNarrow("Corvane.TraceRules: flag of team %u not placed (no flag definition)", team);
  }
}

// A base is stored in two places, the position with the rules and the zone's team byte here, and
// both have to be written together.
void FpKeepBase(uint32_t team, const ControlledZone* zone) {
  if (team >= kFpTeams) return;
  MpFlags_SetBase(team, zone->zone.position);
  g_placement.baseTeam[team] = zone->teamFlag;
}
}  // namespace

// Unsuitable zones are filtered out before the draw, so one draw is enough: with 5 candidates a
// draw of 13 picks index 3.
ControlledZone* MpFlags_PickRandomBase() {
  ControlledZone* zones[kFpMostZones];
  const uint32_t n = ControlledZones_List(zones, kFpMostZones);
  const bool linked = GameType_Current() == 8;
  ControlledZone* candidates[kFpMostZones];
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!zones[i]->selectable) continue;
    // In this type the next team's base is found through the link, so a zone without one cannot
    // start the chain.
    if (linked && zones[i]->linkedZone == kEntityGuidNone) continue;
    candidates[count++] = zones[i];
  }
  // Has to come before the modulo, which would otherwise divide by zero.
  if (count == 0) return nullptr;
  return candidates[FpDraw() % count];
}

void MpFlags_Place(bool initial) {
  if (!StartPoint_FindNthRunning(0)) return;
  const uint32_t teams = FpTeamCount();
  if (GameType_Current() == 8) {
    if (!initial) {
      for (uint32_t t = 0; t < teams; ++t) {
        Vec3 base;
        if (MpFlags_GetBase(t, &base)) FpSpawn(t, base, 0);
      }
      return;
    }
    ControlledZone* zone = MpFlags_PickRandomBase();
    if (!zone) return;
    // Cleared after a zone was found, so a failed pick keeps the old bases. A chain that ends
    // early then leaves no stale base for the teams it did not reach.
    MpFlags_ClearBases();
    FpSpawn(0, zone->zone.position, 0);
    FpKeepBase(0, zone);
    // The further teams' bases follow the chain of linked zones; a chain
    // that runs out (or comes back to a base already used) places no more.
    ControlledZone* used[kFpTeams] = {zone};
    for (uint32_t j = 1; j < teams; ++j) {
      zone = ControlledZone_Find(zone->linkedZone);
      if (!zone) break;
      bool again = false;
      // Compares with every base chosen so far. If A links to B and B back to A, team 1 gets B,
      // and team 2 finds A again and stops the loop.
      for (uint32_t k = 0; k < j; ++k) again = again || used[k] == zone;
      if (again) break;
      used[j] = zone;
      FpSpawn(j, zone->zone.position, int32_t(j));
      FpKeepBase(j, zone);
    }
    return;
  }
  // One flag: a side's, at a random base.
  uint32_t side = 0;
  // The start draws a side at random; later placements go round the teams, so with two teams side
  // 0 is followed by 1 and then by 0 again.
  if (initial) side = FpDraw() % (teams ? teams : 1);
  else side = teams ? (g_placement.side + 1) % teams : 0;
  g_placement.side = side;
  // At the start of play the time is the agreed start, which includes the warmup: a start set at
  // 12 s with 30 s of warmup records 42, even if the flag is spawned earlier.
  g_placement.time = initial ? JoinStart_Get().StartTime : GameClock_Time();
  g_placement.taken = false;
  ControlledZone* zone = MpFlags_PickRandomBase();
  if (!zone) return;
  FpSpawn(side, zone->zone.position, 1);
  FpKeepBase(side, zone);
}

// Rebuilds the list from the pickup bodies on each call, looking at no more than 256 of them.
void SpawnWorld_GatherFlags(SpawnWorld* world) {
  world->flags.clear();
  CorvanePickupObjectBody* bodies[256];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, 256);
  for (uint32_t i = 0; i < n; ++i) {
    const CorvanePickupObjectBody* b = bodies[i];
    if (b->kind != kPickupKindFlag) continue;
    SpawnFlag f;
    f.position = const_cast<CorvanePickupObjectBody*>(b)->GetPosition();
    f.team = CorvanePickupObjectBody_Team(b);
    f.atBase = (b->bodyPickupFlags & kPickupBodyUnowned) != 0;
    f.disabled = (b->state & kPickupStateTaken) != 0;
    world->flags.push_back(f);
  }
}

uint8_t MpFlags_BaseTeamByte(uint32_t team) { return team < kFpTeams ? g_placement.baseTeam[team] : 0; }
float MpFlags_PlacementTime() { return g_placement.time; }
void MpFlags_SetPlacementTime(float time) { g_placement.time = time; }
uint32_t MpFlags_PlacementSide() { return g_placement.side; }
void MpFlags_SetPlacementSide(uint32_t side) { g_placement.side = side; }
bool MpFlags_Taken() { return g_placement.taken; }
void MpFlags_MarkTaken() { g_placement.taken = true; }

uint32_t MpFlags_PlacementWord() {
  uint32_t word = 0;
  // Copies the bits without converting the value: 1.0 becomes 0x3F800000.
  std::memcpy(&word, &g_placement.time, 4);
  return word;
}

bool MpFlags_TakeHostPlacementWord(uint32_t word) {
  if (MpRules_IsHost()) return true;
  float time = 0.0f;
  std::memcpy(&time, &word, 4);
  // NaN, infinity and negative times are refused before the record is touched; 0xBF800000, which
  // is -1.0, is one such word.
  if (!std::isfinite(time) || time < 0.0f) {
    Console_PrintfNarrow("Flag placement word 0x%08x refused: not a game time", word);
    return false;
  }
  // Every flag's state carries the word, so repeats are common; they return here without another
  // trace line. Exact comparison works because the bits were copied unchanged.
  if (time == g_placement.time) return true;
  g_placement.time = time;
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: the host's flag placement: %.2f s", double(time));
  return true;
}

void MpFlags_TakeHostFlag(uint32_t team, bool setOut) {
  if (MpRules_IsHost()) return;
  g_placement.side = team;
  if (setOut) g_placement.taken = false;
}

// Flags that nobody holds are removed even when another one is held. Guids are collected instead
// of pointers, and each is looked up again before its removal.
bool MpFlags_RemoveStanding() {
  CorvanePickupObjectBody* bodies[256];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, 256);
  EntityGuid standing[256];
  uint32_t count = 0;
  bool held = false;
  for (uint32_t i = 0; i < n; ++i) {
    const CorvanePickupObjectBody* b = bodies[i];
    if (b->kind != kPickupKindFlag) continue;
    if ((b->state & kPickupStateTaken) || b->claimerId != kEntityGuidNone) held = true;
    else standing[count++] = b->guid;
  }
  // Removed after the walk: a removal takes the body out of the list.
  for (uint32_t i = 0; i < count; ++i)
    if (CorvanePickupObject* flag = CorvanePickupObjectRegistry_Find(standing[i])) Entity_DestroyAndReplicate(flag);
  // Also true when the level had no flags at all.
  return !held;
}

// Clears both places that hold a base, the record here and the positions kept with the rules.
void MpFlags_Reset() {
  g_placement = FlagPlacement{};
  MpFlags_ClearBases();
}
