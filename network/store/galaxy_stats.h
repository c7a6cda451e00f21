// The user's store statistics and achievements, and the readers of the
// twelve store leaderboards.
//
//   Galaxy_UpdateStats();              // once a frame from the store pump
//   Galaxy_UnlockAchievement(11);      // marks the stats dirty
//   LeaderboardReader* r = LeaderboardReader_Create(8, false);
//   LeaderboardReader_RequestRange(r, 0);   // results arrive in the pump
//   ... r->state == kReaderRead: r->entries[0 .. entryCount)
//   LeaderboardReader_Destroy(r);
//
// Store replies are outside input: at most kReaderMaxEntries entries are
// kept and each entry's details are held to the board's detail words.
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kAchievementCount = 71;
constexpr uint32_t kLeaderboardCount = 12;
constexpr uint32_t kReaderMaxEntries = 100;
constexpr uint32_t kReaderMaxDetailWords = 12;

struct GalaxyStatsState {
  bool requested = false;
  bool retrieved = false;
  bool dirty = false;
  uint32_t storeRequests = 0;  // stores asked of the platform
};
GalaxyStatsState& GalaxyStats_State();

// The store API name of achievement `index` (null from 71 on).
const char* Achievement_ApiName(uint32_t index);
// The board's API name and detail words (null and 0 from 12 on).
const char* Leaderboard_ApiName(uint32_t index);
uint32_t Leaderboard_DetailWords(uint32_t index);

// The stats-retrieved and stats-stored listeners: made after sign-in,
// deleted at store shutdown (they are the store start-up's hooks).
void Galaxy_CreateStatsListeners();
void Galaxy_DeleteStatsListeners();
// The statistics have arrived, or there is nothing to wait for (the store
// is down or nobody is signed in).
bool Galaxy_StatsArrived();

void Galaxy_UpdateStats();
void Galaxy_UnlockAchievement(uint32_t index);
bool Galaxy_IsAchievementUnlocked(uint32_t index);
// Cached store texts by API name (null when there is none).
const char16_t* Galaxy_GetAchievementName(const char* apiName);
const char16_t* Galaxy_GetAchievementDescription(const char* apiName);
// Empties both text caches (engine shutdown).
void Galaxy_ClearAchievementTexts();
// How often the platform was asked for a text (the cache's tests).
uint32_t Galaxy_AchievementTextLookups();

enum LeaderboardReaderState : uint32_t {
  kReaderIdle = 0,
  kReaderFinding = 1,
  kReaderRequested = 2,
  kReaderRead = 3,
  kReaderFailed = 4,
  kReaderFreed = 5,
};

struct LeaderboardEntry {
  uint64_t userId = 0;
  uint32_t rank = 0;
  int32_t score = 0;
  uint32_t detailSize = 0;  // bytes
  int32_t details[kReaderMaxDetailWords] = {};
};

class LeaderboardReaderListeners;
struct LeaderboardReader {
  LeaderboardReaderListeners* listeners = nullptr;
  uint32_t index = 0;
  uint32_t state = kReaderIdle;
  bool friendsMode = false;
  uint32_t rangeStart = 0;
  LeaderboardEntry* entries = nullptr;  // kReaderMaxEntries
  uint32_t entryCount = 0;
  uint32_t detailWords = 0;
  int32_t total = -1;
  bool aroundUser = false;
  int32_t ownIndex = -1;
  uint64_t friendIds[101] = {};
  uint32_t friendIdCount = 0;
};

LeaderboardReader* LeaderboardReader_Create(uint32_t index, bool friendsMode);
void LeaderboardReader_Destroy(LeaderboardReader* reader);
bool LeaderboardReader_RequestOwn(LeaderboardReader* reader);
bool LeaderboardReader_RequestRange(LeaderboardReader* reader, uint32_t start);
void LeaderboardReader_FreeEntries(LeaderboardReader* reader);
// The store's results (the listeners call them; tests call them directly).
void LeaderboardReader_OnRetrieved(LeaderboardReader* reader, const char* name, bool failed);
void LeaderboardReader_OnEntries(LeaderboardReader* reader, const char* name, uint32_t count);
void LeaderboardReader_OnEntriesFailed(LeaderboardReader* reader, const char* name);
void LeaderboardReader_OnFriendList(LeaderboardReader* reader);

// ---- the scores of the game just played

// The game's rules (unset: no board applies, every value 0): whether board
// `index` belongs to the game being played, and the value to submit for a
// column (0 the score, 1 and up the detail words), which may compare with
// the user's entry the board's reader holds (null when none).
struct GalaxyLeaderboardRules {
  bool (*appliesNow)(uint32_t index) = nullptr;
  int32_t (*columnValue)(uint32_t index, uint32_t column, const LeaderboardReader* reader) = nullptr;
};
GalaxyLeaderboardRules& Galaxy_LeaderboardRules();

class LeaderboardWriterListeners;
struct LeaderboardWriter {
  LeaderboardWriterListeners* listeners = nullptr;
  uint32_t index = 0;
  int32_t score = 0;
  int32_t details[kReaderMaxDetailWords] = {};
  uint32_t detailCount = 0;
  bool done = false;
  bool failed = false;
};
LeaderboardWriter* LeaderboardWriter_Create(uint32_t index, int32_t score, const int32_t* details, uint32_t count);
void LeaderboardWriter_Destroy(LeaderboardWriter* writer);
void LeaderboardWriter_OnRetrieved(LeaderboardWriter* writer, const char* name, bool failed);
void LeaderboardWriter_OnScoreUpdated(LeaderboardWriter* writer, const char* name, bool success);

// The pass: begin chooses the boards of the game being played (nothing
// before the stats have arrived), update drives reads and submissions until
// it answers true, end frees every reader and writer.
void Galaxy_LeaderboardsBegin();
bool Galaxy_LeaderboardsUpdate();
void Galaxy_LeaderboardsEnd();
uint32_t Galaxy_LeaderboardsChosen();
// While the pass asks the rules for a board's values: the user's entry on
// that board as read (null when the user has none).
const LeaderboardEntry* Galaxy_LeaderboardsCareerEntry();

// "Corvane.Stats.IsInitComplete" and "Corvane.Stats.ResetAllStats".
void Stats_RegisterCommands();
// What "Corvane.Stats.ResetAllStats" resets first: the game's career
// statistic records (null: none).
void Stats_SetCareerRecordsReset(void (*reset)());
