// The scoreboard of one team in a match: the live list refreshed every
// frame from the lobby members' custom data, the display list frozen when
// the match ends, and the rank list that orders players by score and
// places the ID markers above teammates' heads. Exactly two exist, team 0
// and team 1 (every player of a free-for-all is in roster 0).
//
//   TeamRoster* r = TeamRoster_Create(0, 16);
//   TeamRoster_AddPlayer(r, 1000);
//   TeamRoster_Update(r);     // every frame of an adversarial match
//   TeamRoster_Snapshot(r);   // at its end
//   TeamRoster_Destroy(r);
#pragma once
#include <cstdint>

constexpr uint32_t kTeamRosterCapacity = 16;
constexpr uint32_t kTeamRosterNameLength = 33;  // 32 characters and the terminator
constexpr uint32_t kMarkerHeadBone = 0x002FBC62u;
constexpr uint32_t kPlayerCardPage = 0x7CF2BD71u;

struct TeamRosterEntry {
  uint32_t PlayerId = 999;
  int32_t Score = -1;
  int32_t Kills = -1;
  int32_t Deaths = -1;
  int32_t TagsCollected = -1;
  int32_t TagsLost = -1;
  float LongestShot = 0.0f;
  char16_t* Name = nullptr;  // owned, kTeamRosterNameLength units
};

struct RankEntry {
  uint32_t PlayerId = 999;
  uint32_t RankScore = 0;
  uint8_t MarkerVisible = 0;
  uint8_t LookedAt = 0;
};

struct TeamRoster {
  uint8_t Changed = 0;
  uint32_t Team = 0;
  uint32_t Capacity = 0;
  uint32_t LiveCount = 0;
  uint32_t Points = 0;
  uint32_t Colour = 0;
  RankEntry* Ranks = nullptr;
  TeamRosterEntry* Live = nullptr;
  TeamRosterEntry* Display = nullptr;
  uint32_t DisplayCount = 0;
};

// Scoreboard order: negative when a sorts before b.
int TeamRosterEntry_Compare(const TeamRosterEntry& a, const TeamRosterEntry& b);
int RankEntry_Compare(const RankEntry& a, const RankEntry& b);
void TeamRosterEntry_SetName(TeamRosterEntry* entry, const char16_t* name);

TeamRoster* TeamRoster_Create(uint32_t team, uint32_t capacity);
void TeamRoster_Destroy(TeamRoster* roster);
// The process-wide rosters (null when absent); a team above 1 answers
// roster 0's slot.
TeamRoster*& TeamRoster_Get(uint32_t team);

void TeamRoster_AddPlayer(TeamRoster* roster, uint32_t playerId);
void TeamRoster_RemovePlayer(TeamRoster* roster, uint32_t playerId);
void TeamRoster_RemovePlayerFromTeam(uint32_t team, uint32_t playerId);
uint32_t TeamRoster_GetPlayerAt(const TeamRoster* roster, uint32_t index);
uint32_t TeamRoster_GetTeamPoints(uint32_t team);
uint32_t TeamRoster_GetTeamSize(uint32_t team);
uint32_t TeamRoster_GetCount(const TeamRoster* roster);
// The shown list (live while a match runs, else the display list).
const TeamRosterEntry* TeamRoster_Shown(const TeamRoster* roster);
int32_t TeamRoster_SumOtherKills(const TeamRoster* roster);
void TeamRoster_Update(TeamRoster* roster);
void TeamRoster_RankByScore(TeamRoster* roster);
void TeamRoster_RefreshEntries(TeamRoster* roster);
void TeamRoster_Snapshot(TeamRoster* roster);
void TeamRoster_PurgeDeparted(TeamRoster* roster);
void TeamRoster_RemoveDisplayEntry(TeamRoster* roster, uint32_t playerId);

// What the ID markers need of the world: the head point of a player's
// body (false: no living body or no head), whether a sphere is in view,
// and the point on screen in pixels with the screen width. The default
// asks the game's services; tests install their own.
struct MarkerView {
  bool (*headPoint)(uint32_t playerId, float out[3]) = nullptr;
  bool (*sphereInView)(const float centre[3], float radius) = nullptr;
  bool (*project)(const float point[3], float* x, float* y) = nullptr;
  int32_t (*screenWidth)() = nullptr;
  // The local player's team (4 none).
  uint32_t (*localTeam)() = nullptr;
  // Places the marker widget of (team number, rank number), both from 1,
  // centred above the screen point; false when the page has no such widget.
  bool (*placeWidget)(uint32_t teamNumber, uint32_t rankNumber, float x, float y) = nullptr;
};
// The marker widget's id: the name hash of "IDMarkers/IDMarker_Team<t>_Player<r>".
uint32_t TeamRoster_MarkerWidgetId(uint32_t teamNumber, uint32_t rankNumber);
void TeamRoster_SetMarkerView(const MarkerView* view);  // null: the game's own
// Places the markers of the shown ranks (team games).
void TeamRoster_UpdateMarkers(TeamRoster* roster);
