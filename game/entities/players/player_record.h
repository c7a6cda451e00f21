// The shared record of a network player, kept in the player-record table by
// player id: display and level names, role, team and the local player's hit
// history. It outlives the player's PLAYERINFO entity and PlayerInfo record
// (both point at it) and is found again when they are made anew.
//
//   PlayerRecord* r = PlayerRecordTable_FindOrCreate(1001);
//   PlayerRecord_SetTeam(r, 1);                   // leaves team 4, joins team 1
//   PlayerRecord_AddHitReport(r, report, false);  // merged, scored into the stats
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

constexpr uint32_t kPlayerRecordNameLength = 64;
constexpr uint32_t kPlayerRoleNone = 2;
constexpr uint32_t kPlayerTeamNone = 4;
constexpr uint32_t kPlayerHitEntries = 32;
constexpr int32_t kPlayerHitKindNone = 13;
constexpr uint32_t kPlayerHitReportBytes = 34;

// What the sender of message 32893 reports of one hit (payload offsets in
// the comments).
struct PlayerHitReport {
  uint32_t subjectId = 0;  // 0
  uint32_t key = 0;        // 4
  float amount = 0.0f;     // 8
  float maximum = 0.0f;    // 12
  int32_t a = 0;           // 16
  int32_t b = 0;           // 20
  int32_t kind = 0;        // 24
  uint8_t e = 0;           // 28
  uint8_t f = 0;           // 29
  uint8_t d = 0;           // 30
  uint8_t c = 0;           // 31
  uint8_t g = 0;           // 32
  uint8_t subjectFlag = 0; // 33
};
// False (nothing read) when the payload is shorter than the 34 bytes.
bool PlayerHitReport_Read(const void* payload, uint32_t length, PlayerHitReport* out);

struct PlayerHitEntry {
  uint32_t subjectId = 0;
  uint32_t key = 0;
  float amount = 0.0f;
  float maximum = 0.0f;
  int32_t a = 0;
  int32_t b = 0;
  uint8_t c = 0;
  uint8_t e = 0;
  uint8_t f = 0;
  uint8_t subjectFlag = 0;
  int32_t mergedKind = 0;
  uint8_t d = 0;
  uint8_t g = 0;
  int32_t firstKind = 0;
  float time = 0.0f;
};

struct PlayerHitHistory {
  PlayerHitEntry entries[kPlayerHitEntries];
  uint32_t writeIndex = 0;
};

// Merges a report (its subject flag already decided) into the history at
// game time `time`: the newest entry with the report's key takes it, else
// the entry at the write index. Answers the entry written (null for key 0)
// and the entry's amount before the merge (0 for a new entry).
PlayerHitEntry* PlayerHitHistory_Add(PlayerHitHistory* history, const PlayerHitReport& report, uint8_t subjectFlag,
                                     float time, float* previousAmount);
// The score of a merge with step s: round(amount / s) * trunc(s) against
// the same of the previous amount, added to statistic 41 (5 when E) and
// raising 42 (6 when E). A step of 0 or less scores nothing.
void PlayerHitScore_Apply(float amount, float previousAmount, float step, bool flagE);

struct PlayerRecord {
  PlayerHitHistory* hits = nullptr;  // owned; null until the first hit report
  uint32_t playerId = kEntityGuidNone;
  char16_t levelName[kPlayerRecordNameLength] = {};
  char16_t displayName[kPlayerRecordNameLength] = {};
  uint32_t role = kPlayerRoleNone;
  uint32_t team = kPlayerTeamNone;
};

// A new record of the id (not in the table yet); null when out of memory.
PlayerRecord* PlayerRecord_Create(uint32_t playerId);
void PlayerRecord_Destroy(PlayerRecord* record);
PlayerRecord* PlayerRecordTable_Find(uint32_t playerId);
// False (the caller keeps the record) for a second record of an id or a
// full table.
bool PlayerRecordTable_Insert(PlayerRecord* record);
PlayerRecord* PlayerRecordTable_FindOrCreate(uint32_t playerId);
uint32_t PlayerRecordTable_Count();
// The record at a place of the table (null past its end).
PlayerRecord* PlayerRecordTable_At(uint32_t index);
// A restart on the host: every record takes the level's file name (at most
// 63 characters, terminated).
void PlayerRecordTable_StampLevel(const char16_t* levelFile);
void PlayerRecordTable_Clear();

// Moves the player between the team lists: leaves the old team (below 4),
// joins the new one when it is 0 or 1.
void PlayerRecord_SetTeam(PlayerRecord* record, uint32_t team);
// Copies at most 63 characters of a terminated name into the display name.
void PlayerRecord_SetDisplayName(PlayerRecord* record, const char16_t* name);
// The local player's hit report: the subject flag is set for a vehicle
// subject or by the report; merged, then scored with the rules' step.
void PlayerRecord_AddHitReport(PlayerRecord* record, const PlayerHitReport& report, bool subjectIsVehicle);
