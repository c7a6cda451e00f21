/*
 * Keeps one record per player id in a process-wide list and turns hit reports into a merged
 * history and score statistics. PlayerRecord_AddHitReport merges a decoded report into the
 * record's ring by key, then scores the change in the merged amount. Team changes go through
 * PlayerRecord_SetTeam so that the multiplayer rosters follow the record. The list owns its
 * records and holds pointers, so growth does not move a record, but PlayerRecordTable_Clear
 * invalidates every pointer to one held elsewhere.
 */
#include <cstdint>
#include "game/entities/players/player_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "game/flow/levels/current_level.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_scores.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "game/flow/services/game_multiplayer_teams.h"
#include "foundation/time/clock.h"

namespace {
// A value rounded already, kept within the 32-bit range (NaN gives 0).
int32_t ClampToInt32(double v) {
  if (!(v == v)) return 0;
  // Converting an out-of-range double to int32_t is undefined, so both limits are caught before
  // the cast.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}
}  // namespace

namespace {

// The table is small (one record per network player) and keyed by id; a
// plain list keeps it in join order. Records outlive their players, so it
// grows with every distinct player of a session: a fixed size would refuse
// (and so kick) a late joiner once enough players had come and gone.
std::vector<PlayerRecord*>& Records() {
  static std::vector<PlayerRecord*> records;
  return records;
}

bool KindIsScored(int32_t kind) { return kind >= 7 && kind <= 10; }

}  // namespace

bool PlayerHitReport_Read(const void* payload, uint32_t length, PlayerHitReport* out) {
  if (!payload || length < kPlayerHitReportBytes) return false;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  std::memcpy(&out->subjectId, p + 0, 4);
  std::memcpy(&out->key, p + 4, 4);
  std::memcpy(&out->amount, p + 8, 4);
  std::memcpy(&out->maximum, p + 12, 4);
  std::memcpy(&out->a, p + 16, 4);
  std::memcpy(&out->b, p + 20, 4);
  std::memcpy(&out->kind, p + 24, 4);
  // The single bytes lie in the order e, f, d, c, g, not by letter; a sender must write the same
  // order.
  out->e = p[28];
  out->f = p[29];
  out->d = p[30];
  out->c = p[31];
  out->g = p[32];
  out->subjectFlag = p[33];
  return true;
}

PlayerHitEntry* PlayerHitHistory_Add(PlayerHitHistory* h, const PlayerHitReport& r, uint8_t subjectFlag, float time,
                                     float* previousAmount) {
  *previousAmount = 0.0f;
  if (!h || r.key == 0) return nullptr;
  if (h->writeIndex >= kPlayerHitEntries) h->writeIndex = 0;
  // Newest first: from the entry before the write index back round the ring.
  PlayerHitEntry* found = nullptr;
  for (uint32_t step = 1; step <= kPlayerHitEntries && !found; ++step) {
    // Adding the ring size before subtracting keeps the unsigned index from wrapping: write index
    // 0 and step 1 give the last slot.
    PlayerHitEntry* e = &h->entries[(h->writeIndex + kPlayerHitEntries - step) % kPlayerHitEntries];
    if (e->key == r.key) found = e;
  }
  // Built aside because old, below, refers to the slot that is overwritten at the end.
  PlayerHitEntry merged;
  merged.subjectId = r.subjectId;
  merged.key = r.key;
  merged.amount = r.amount;
  merged.maximum = r.maximum;
  merged.a = r.a;
  merged.b = r.b;
  merged.c = r.c;
  merged.e = r.e;
  merged.f = r.f;
  merged.g = r.g;
  merged.d = r.d;
  merged.subjectFlag = subjectFlag;
  merged.mergedKind = kPlayerHitKindNone;
  merged.firstKind = r.kind;
  merged.time = time;
  PlayerHitEntry* target = found;
  if (!found) {
    target = &h->entries[h->writeIndex];
    // Only a new key advances the ring. A merge stays in its slot, so slots are reused by the age
    // of their first report, not their latest.
    h->writeIndex = (h->writeIndex + 1) % kPlayerHitEntries;
  } else {
    const PlayerHitEntry& old = *found;
    bool summing = true;
    // Here a and b stay those of the new report instead of being summed. Old kind 8 with b 50,
    // then kind 2 with b 0, gives mergedKind 8, d 0 and b 0.
    if (r.kind <= 4 && r.b == 0 && KindIsScored(old.firstKind) && old.b > 0) {
      merged.mergedKind = old.firstKind;
      merged.d = 0;
      summing = false;
    }
    // The mirror case: old kind 2 with b 0, then kind 8 with b 30, gives mergedKind 8 and b 30,
    // while firstKind stays 2.
    if (old.firstKind <= 4 && old.b == 0 && KindIsScored(r.kind) && r.b != 0) {
      merged.mergedKind = r.kind;
      merged.d = 0;
      summing = false;
    }
    if (r.kind >= 7 && old.firstKind >= 7) {
      if (old.b != 0 && r.b == 0) {
        merged.mergedKind = old.firstKind;
        merged.d = 0;
        summing = false;
      } else if (old.b == 0 && r.b != 0) {
        merged.mergedKind = r.kind;
      }
    }
    if (summing) {
      if (!r.subjectFlag) merged.d |= old.d;
      // Added as doubles so that large values saturate instead of overflowing: 2000000000 twice
      // gives 2147483647.
      merged.a = ClampToInt32(double(merged.a) + double(old.a));
      merged.b = ClampToInt32(double(merged.b) + double(old.b));
    }
    merged.e |= old.e;
    *previousAmount = old.amount;
    // Amounts accumulate whether or not a and b were summed.
    merged.amount = r.amount + old.amount;
    merged.maximum = std::fmax(r.maximum, old.maximum);
    merged.firstKind = old.firstKind;
  }
  *target = merged;
  return target;
}

void PlayerHitScore_Apply(float amount, float previousAmount, float step, bool flagE) {
  // A step of zero or less (an untuned blueprint) would divide by zero:
  // such a step scores nothing.
  if (!(step > 0.0f)) return;
  const double n = std::trunc(double(step));
  // Amounts from a peer may be anything: every value is kept within the
  // statistics' 32-bit range before it is converted.
  const int32_t total = ClampToInt32(std::round(double(amount) / step) * n);
  const int32_t previous = ClampToInt32(std::round(double(previousAmount) / step) * n);
  const int32_t gained = ClampToInt32(double(total) - double(previous));
  GameMultiplayerStats* mp = GameMultiplayerStats_Get();
  mp->Stats_Add(41, gained);
  mp->Stats_RaiseTo(42, total);
  if (flagE) {
    mp->Stats_Add(5, gained);
    mp->Stats_RaiseTo(6, total);
  }
}

// The record remembers the level that was current when it was made.
PlayerRecord* PlayerRecord_Create(uint32_t playerId) {
  PlayerRecord* r = new (std::nothrow) PlayerRecord;
  if (!r) return nullptr;
  r->playerId = playerId;
  const char* path = Level_CurrentPath();
  // The cast through uint8_t keeps a byte such as 0xE9 at 0x00E9; a signed char would widen to
  // 0xFFE9.
  for (uint32_t i = 0; path && path[i] && i + 1 < kPlayerRecordNameLength; ++i)
    r->levelName[i] = char16_t(uint8_t(path[i]));
  return r;
}

void PlayerRecordTable_StampLevel(const char16_t* levelFile) {
  for (PlayerRecord* r : Records()) {
    uint32_t i = 0;
    for (; levelFile && levelFile[i] && i + 1 < kPlayerRecordNameLength; ++i) r->levelName[i] = levelFile[i];
    // Clears the rest, so a shorter name leaves no tail of the former one; a null levelFile
    // empties the name.
    for (; i < kPlayerRecordNameLength; ++i) r->levelName[i] = 0;
  }
}

void PlayerRecord_Destroy(PlayerRecord* record) {
  if (!record) return;
  // The table is not told, so a record still listed there would leave a dangling pointer behind.
  delete record->hits;
  delete record;
}

PlayerRecord* PlayerRecordTable_Find(uint32_t playerId) {
  for (PlayerRecord* r : Records())
    if (r->playerId == playerId) return r;
  return nullptr;
}

bool PlayerRecordTable_Insert(PlayerRecord* record) {
  // On false the caller still owns the record; PlayerRecordTable_FindOrCreate destroys it then.
  if (!record || PlayerRecordTable_Find(record->playerId)) return false;
  Records().push_back(record);
  return true;
}

PlayerRecord* PlayerRecordTable_FindOrCreate(uint32_t playerId) {
  if (PlayerRecord* r = PlayerRecordTable_Find(playerId)) return r;
  PlayerRecord* r = PlayerRecord_Create(playerId);
  if (r && !PlayerRecordTable_Insert(r)) {
    PlayerRecord_Destroy(r);
    return nullptr;
  }
  return r;
}

uint32_t PlayerRecordTable_Count() { return uint32_t(Records().size()); }
PlayerRecord* PlayerRecordTable_At(uint32_t index) { return index < Records().size() ? Records()[index] : nullptr; }

void PlayerRecordTable_Clear() {
  for (PlayerRecord* r : Records()) PlayerRecord_Destroy(r);
  Records().clear();
}

void PlayerRecord_SetTeam(PlayerRecord* record, uint32_t team) {
  if (!record || record->team == team) return;
  GameMultiplayerTeams* mp = GameMultiplayerTeams_Get();
  // Must run before record->team is overwritten, which still names the roster to leave. A move
  // from 0 to 1 leaves one roster and joins the other; from 1 to 4 it only leaves.
  if (record->team < 4) mp->TeamRoster_Remove(record->team, record->playerId);
  record->team = team;
  if (team == 0 || team == 1) mp->TeamRoster_Add(team, record->playerId);
}

void PlayerRecord_SetDisplayName(PlayerRecord* record, const char16_t* name) {
  if (!record || !name) return;
  uint32_t n = 0;
  while (n + 1 < kPlayerRecordNameLength && name[n]) {
    record->displayName[n] = name[n];
    ++n;
  }
  record->displayName[n] = 0;
}

void PlayerRecord_AddHitReport(PlayerRecord* record, const PlayerHitReport& report, bool subjectIsVehicle) {
  if (!record) return;
  // Allocated at the first report; if that fails, the report is dropped unscored.
  if (!record->hits) {
    record->hits = new (std::nothrow) PlayerHitHistory;
    if (!record->hits) return;
  }
  const uint8_t subjectFlag = (subjectIsVehicle || report.subjectFlag) ? 1 : 0;
  float previous = 0.0f;
  PlayerHitEntry* e = PlayerHitHistory_Add(record->hits, report, subjectFlag, GameClock_Time(), &previous);
  if (!e) return;
  PlayerHitScore_Apply(e->amount, previous, GameMultiplayerScores_Get()->HitScore_Step(), e->e != 0);
}
