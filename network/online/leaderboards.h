// The leaderboard browser behind the front end's leaderboard pages: twelve
// boards, each for all players or friends only, read from the store in
// windows of up to 100 rows and shown 25 rows a page. Everything is driven
// by the "Network.Leaderboards." console names.
//
//   Leaderboards_RegisterCommands();        // engine initialisation
//   "Network.Leaderboards.Init", "Network.Leaderboards.SetCurrent 8",
//   "Network.Leaderboards.Update" each frame, then
//   "Network.Leaderboards.NumEntries", "Network.Leaderboards.Name 0"
//
// Only one board has a request in flight at a time. Main thread only.
#pragma once
#include <cstdint>

#include "network/store/galaxy_stats.h"

constexpr uint32_t kLeaderboardRows = 100;
constexpr uint32_t kLeaderboardPageRows = 25;
constexpr uint32_t kLeaderboardColumns = 15;
constexpr uint32_t kLeaderboardNameChars = 33;

struct LeaderboardRow {
  uint32_t rank = 0;
  char16_t name[kLeaderboardNameChars + 1] = {};
  float columns[kLeaderboardColumns] = {};
};

class LeaderboardBoard {
 public:
  LeaderboardBoard(uint32_t index, bool friendsOnly);
  virtual ~LeaderboardBoard();
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Poll() = 0;     // true: done
  virtual bool Request() = 0;  // true: a request is out

  bool friendsOnly;
  uint32_t index;
  uint32_t columnCount;
  LeaderboardRow* rows;  // kLeaderboardRows
  uint32_t rowCount = 0;
  uint32_t windowStart = 0;
  uint32_t pageOffset = 0;
  int32_t total = -1;
  bool valid = false;
  bool error = false;
  bool pending = false;
  bool refreshWanted = false;
  bool findUserWanted = false;
  bool findUserDone = false;
  int32_t loggedInPosition = -1;
};

// The store's board: rows from a LeaderboardReader.
class StoreLeaderboardBoard final : public LeaderboardBoard {
 public:
  StoreLeaderboardBoard(uint32_t index, bool friendsOnly) : LeaderboardBoard(index, friendsOnly) {}
  ~StoreLeaderboardBoard() override;
  void Start() override;
  void Stop() override;
  bool Poll() override;
  bool Request() override;
  LeaderboardReader* reader = nullptr;
  uint64_t* userIds = nullptr;  // kLeaderboardRows
};

// The column count of a board (0 from 12 on).
uint32_t Leaderboard_ColumnCount(uint32_t index);

// The game's formatter of a cell (board, page row, column, value): true
// when it printed the cell itself. Null: every value is printed as "%.f".
using LeaderboardValueFormatter = bool (*)(uint32_t board, uint32_t row, uint32_t column, float value);
void Leaderboards_SetValueFormatter(LeaderboardValueFormatter formatter);

void Leaderboards_RegisterCommands();
void Leaderboards_Init();
void Leaderboards_Update();
void Leaderboards_Shutdown();
bool Leaderboards_Initialised();
bool Leaderboards_SetCurrent(uint32_t index);
bool Leaderboards_ToggleFriendsOnly();
void Leaderboards_PageUp();
void Leaderboards_PageDown();
void Leaderboards_FindLoggedInUser();
void LeaderboardBoard_SetWindow(LeaderboardBoard* board, uint32_t target, uint32_t before);
// The current board (null before Init or after Shutdown), and the browser's
// flags.
LeaderboardBoard* Leaderboards_Current();
uint32_t Leaderboards_CurrentIndex();
bool Leaderboards_FriendsOnly();
bool Leaderboards_Error();
void Leaderboards_ResetErrorFlag();
// Shown rows of the current page (0 without data).
uint32_t LeaderboardBoard_ShownRows(const LeaderboardBoard* board);
// Word `word` (18..32: the columns) of row `row` of the current page.
bool Leaderboards_PageRowWord(uint32_t row, uint32_t word, float* out);
