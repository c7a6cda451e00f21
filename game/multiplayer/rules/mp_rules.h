// The rules of a multiplayer match: the state of the running level, the
// per-frame standings (team points and progress, the leader, the longest
// shot), the host's decision when and why a match ends, sudden death, and
// the co-op score words every member publishes. Scores live in the lobby
// members' custom data (`MpPlayerStats`); a game without a lobby keeps none.
//
//   MpRules_ResetForLevel();           // level set-up
//   MpRules_BeginMatch();              // play begins
//   MpRules_Update();                  // every frame (frame task)
//   if (MpRules_CheckMatchEnd()) ...   // host, every frame of play
//   MpRules_EndMatch(false);           // play stops
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

#include "game/multiplayer/base/mp_rules_hooks.h"

constexpr uint32_t kMpPlayerNone = kEntityGuidNone;
constexpr uint32_t kMpTeamNone = 4;
constexpr uint32_t kMatchEndMessageType = 32774;
constexpr uint32_t kMatchEndMessageSize = 16;
constexpr uint32_t kMatchPageId = 0x960D01FEu;
constexpr float kSuddenDeathHoldSeconds = 30.0f;

enum MatchEndReason : uint32_t {
  kMatchEndTimeLimit = 1,
  kMatchEndScoreLimit = 2,
  kMatchEndTooFewPlayers = 3,
  kMatchEndRequested = 4,
  kMatchEndCoopPlayerLost = 5,
  kMatchEndCoopAllDown = 6,
  kMatchEndNone = 9,
};

// The 44 bytes of custom data of every lobby member: eleven little-endian
// u32 words in this order.
struct MpPlayerStats {
  uint32_t Score = 0;
  uint32_t Team0Points = 0;
  uint32_t Team1Points = 0;
  uint32_t LongestShotTenths = 0;
  uint32_t Kills = 0;
  uint32_t Deaths = 0;
  uint32_t TagAssistKills = 0;
  uint32_t TagsInHand = 0;
  uint32_t TagsLost = 0;
  uint32_t TagsCollected = 0;
  uint32_t Unused = 0;
};
void MpPlayerStats_Read(const uint8_t* bytes44, MpPlayerStats* out);
void MpPlayerStats_Write(const MpPlayerStats& stats, uint8_t* bytes44);

struct MpRulesState {
  bool MatchActive = false;
  uint32_t EndReason = kMatchEndNone;
  bool EndMessageSent = false;
  // The reason was decided but no message could be had yet: sent again on
  // later frames until one is.
  bool EndMessagePending = false;
  bool EndRequested = false;
  bool AllPlayersPresent = false;
  bool EndGameStatsCalculated = false;
  bool StatsResetPending = false;
  int32_t RemainingHostileEnemies = -1;
  bool TimerNearlyComplete = false;
  uint32_t LeadingTeam = kMpTeamNone;
  bool LocalTeamLeads = false;
  uint32_t LeaderPlayerId = kMpPlayerNone;
  uint32_t LeaderTeam = kMpTeamNone;
  uint32_t LeaderScore = 0;
  uint32_t LongestShotPlayerId = kMpPlayerNone;
  float LongestShot = 0.0f;
  // The match's most valuable player as the end pages print it (no rule
  // fills it yet: empty and 0).
  char16_t MvpName[33] = {};
  float MvpScore = 0.0f;
  int32_t LocalScore = 0;
  int32_t OpposingScore = 0;
  float LocalScoreProgress = 0.0f;
  float OpposingScoreProgress = 0.0f;
  uint32_t LocalKills = 0;
  uint32_t CoopScoreHigh = 0;
  bool SuddenDeathActive = false;
  uint32_t SuddenDeathPrevLeader = kMpTeamNone;
  float SuddenDeathDeadline = 0.0f;
  bool MarkersEnabled = true;
  bool ChangeTeamPending = false;
  float BalanceDeadline = 0.0f;
  bool BalanceNoticePending = false;
  float FlagRespawnCountdown = 0.0f;
  // A client's last one-flag defence notice: the placement time it told
  // (0: none), so that one defence posts one notice.
  float DefenceNoticePlacement = 0.0f;
  bool MatchEndTimeoutSkipped = false;
  uint32_t CardPlayerId = kMpPlayerNone;
  bool CanViewProfile = false;
  uint32_t MatchMemberCount = 0;
};

MpRulesState& MpRules_State();

void MpRules_ResetForLevel();
void MpRules_Shutdown();
bool MpRules_BeginMatch();
bool MpRules_CheckMatchEnd();
// The host, as a player's play starts (its start time sent): what the
// player's machine cleared as it set up its level and match while it took
// the world's state goes to it again, the LAN score table and, once the
// match has ended, its end.
void MpRules_CatchUpJoiner(uint32_t playerId);
bool MpRules_EvaluateMatchEnd();
void MpRules_EndMatch(bool leaveLevel);
void MpRules_Update();
// The standings trace starts afresh (a new level).
void MpRules_ForgetTracedStandings();
void MpRules_UpdateFlagRespawn();
// The one-flag game's defence (game type 12, from MpRules_Update): a flag
// that stood untaken for the defence time scores its side a point on the
// host, goes off the level and comes back after the respawn time.
void MpRules_UpdateFlagDefence();
void MpRules_AddPlayerPoint(uint32_t playerId);
void MpRules_AddTeamPoint(uint32_t team);
// Tag Harvest (game types 9 and 10): collected tags join the player's hand
// and count as collected; every whole hand of the session's limit is
// banked into the score (and, in type 10, the team's points). The count
// banked; false without the player's record.
bool MpRules_AddTags(uint32_t playerId, uint32_t quantity, uint32_t* banked);
// A dying player's hand goes into the score the same way: the count taken.
bool MpRules_BankTags(uint32_t playerId, uint32_t* taken);
bool MpRules_IsLocalPlayerLeading();
void MpRules_FreezeScoreboards();

// The pieces of the frame, for the callers that need one alone.
bool MpRules_IsTimeLimitReached();
bool MpRules_IsScoreLimitReached();
bool MpRules_HasTooFewPlayers();
void MpRules_UpdateTeamStanding();
void MpRules_UpdateLeader();
void MpRules_UpdateLongestShot(bool validate);
void MpRules_UpdateCoopScoreWords();
void MpRules_CheckSoleScorerAchievement();
void MpRules_ClearCoopScoreWords();
void MpRules_ResetPlayerStats();

// The per-type tables (15 and out-of-range types read as the campaign).
uint32_t MpRules_ScoreScale(int32_t gameType);
uint32_t MpRules_MinimumPlayers(int32_t gameType);

// The lobby as the rules see it: its members in lobby order (false past the
// last), their custom data read and written by network player id.
bool MpLobby_MemberAt(uint32_t index, uint32_t* playerId, bool* local);
uint32_t MpLobby_MemberCount();
bool MpLobby_Stats(uint32_t playerId, MpPlayerStats* out);
// Stores the record when it differs from the member's: true when it did.
bool MpLobby_PutStats(uint32_t playerId, const MpPlayerStats& stats);
bool MpLobby_HasMember(uint32_t playerId);
// The team the lobby (or a LAN match's table) gives a member: false for none.
bool MpLobby_Team(uint32_t playerId, uint8_t* team);
// A match without a lobby (a LAN match) reads its members from the table
// the host keeps and sends in game message kGameMsgLanScores: {u32 count (at most 16),
// count x {u32 player id, u8 team, 3 zero bytes, the 44 bytes of
// MpPlayerStats}}. MpLobby_Exists: a lobby or that table.
constexpr uint32_t kMpLanScoreEntryBytes = 52;
bool MpLobby_IsLanTable();
bool MpLobby_Exists();
void MpLobby_ResetLanTable();
// A client takes the host's table whole; a table that does not hold whole
// records is dropped with a console line (false).
bool MpLobby_ReceiveLanTable(const uint8_t* payload, uint32_t size);

// Whether this machine decides the match (the host, or a game alone).
bool MpRules_IsHost();
// The events of the level's sudden-death entity (10015..10019) go to the
// sink instead while one is set (tests; null: the entity's own links).
using MpRulesEventSink = void (*)(uint16_t eventKey);
void MpRules_SetEventSink(MpRulesEventSink sink);
// "Corvane.TraceRules": match begin and end, end reasons and standings
// changes are printed while it is set.
void MpRules_RegisterConsoleNames();
bool MpRules_Tracing();
void MpRules_SetTracing(bool on);
