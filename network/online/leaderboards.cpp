/*
 * Serves pages of ranked scores to the console, keeping an all-players and a friends board per
 * index and loading one window of rows at a time from the store. Paging calls only move the page
 * inside the loaded rows or mark the board for a refresh; Leaderboards_Update then polls the open
 * request and starts the next. At most one request is tracked as open across the boards, in the
 * shared state g_lb. Finding the logged-in user asks for the position first, then reads a range
 * around it if those rows are not loaded. Until Leaderboards_Init builds the boards, there is no
 * current board to page.
 */
#include "network/online/leaderboards.h"

#include <cstring>
#include <initializer_list>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/utf8.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_platform.h"
#include "platform/store.h"

namespace {

// Each count includes the score in column 0 and the flag in the last column. Board 0 has 13, so
// ColumnCmd prints values for columns 0 to 11 and reads column 12 as the flag.
const uint32_t kColumnCounts[kLeaderboardCount] = {13, 10, 10, 9, 10, 9, 9, 12, 10, 10, 10, 10};

// The two arrays own the boards; current and inFlight only point into them. These two can differ,
// because choosing another board does not cancel a request already open.
struct Browser {
  bool initialised = false;
  LeaderboardBoard* all[kLeaderboardCount] = {};
  LeaderboardBoard* friends[kLeaderboardCount] = {};
  int32_t currentIndex = 0;
  bool friendsOnly = false;
  bool error = false;
  LeaderboardBoard* current = nullptr;
  LeaderboardBoard* inFlight = nullptr;
  bool findUserMode = false;
};
Browser g_lb;
LeaderboardValueFormatter g_formatter = nullptr;

LeaderboardBoard* BoardOf(uint32_t index, bool friendsOnly) {
  if (!g_lb.initialised || index >= kLeaderboardCount) return nullptr;
  return friendsOnly ? g_lb.friends[index] : g_lb.all[index];
}

// Walks the all-players boards only; an error on a friends board stays set here.
void ClearAllPlayerErrors() {
  for (LeaderboardBoard* b : g_lb.all)
    if (b) b->error = false;
}

// The row of the current page when it exists.
const LeaderboardRow* PageRow(uint32_t row) {
  const LeaderboardBoard* b = g_lb.current;
  // ShownRows is at most rowCount - pageOffset, so a row that passes this test indexes loaded data
  // once pageOffset is added.
  if (!b || !b->valid || b->total == 0 || row >= LeaderboardBoard_ShownRows(b)) return nullptr;
  return &b->rows[row + b->pageOffset];
}

// Finishes the open request, whichever board it belongs to. A position lookup leads on to a range
// read here: SetWindow or the not-found branch marks the refresh, and BoardUpdate can send it in
// the same update.
void PollInFlight() {
  LeaderboardBoard* b = g_lb.inFlight;
  if (!b || !b->pending || !b->Poll()) return;
  b->pending = false;
  b->valid = !b->error;
  g_lb.inFlight = nullptr;
  if (b->findUserWanted) {
    // -1 means the user has no entry, so the board goes back to its top. Clearing findUserWanted
    // makes the next request a range read instead of another lookup.
    if (b->loggedInPosition == -1) {
      b->windowStart = 0;
      b->pageOffset = 0;
      b->refreshWanted = true;
      b->findUserWanted = false;
    } else {
      const uint32_t pos = static_cast<uint32_t>(b->loggedInPosition);
      // Leaves 12 rows above the user where the board has them: position 40 gives target 28, while
      // positions 0 to 12 give 0. The subtraction is skipped below 13 because it would wrap.
      LeaderboardBoard_SetWindow(b, pos < 13 ? 0 : pos - 12, 0);
    }
    b->findUserDone = true;
  }
}

void BoardUpdate(LeaderboardBoard* b) {
  // A failed board is not asked again until its error flag is cleared.
  if (b->error) return;
  if (g_lb.inFlight) PollInFlight();
  // Polling may just have finished this board, so its state is tested afresh. A new error without
  // a wanted refresh stops here and stays visible to Leaderboards_Update. A board that is not
  // valid loads even when no refresh was asked for.
  if (b->pending || (!b->refreshWanted && (b->valid || b->error)) || g_lb.inFlight) return;
  b->pending = b->Request();
  b->refreshWanted = false;
  if (b->pending) g_lb.inFlight = b;
  // The old rows are hidden while the answer is awaited: PageRow returns null and IsDataPendingCmd
  // prints 1.
  b->valid = false;
  b->error = false;
}

// ---- console

bool InitCmd(bool) {
  Leaderboards_Init();
  return true;
}
bool UpdateCmd(bool) {
  Leaderboards_Update();
  return true;
}
bool ShutdownCmd(bool) {
  Leaderboards_Shutdown();
  return true;
}
bool ResetErrorCmd(bool) {
  Leaderboards_ResetErrorFlag();
  return true;
}
bool NumEntriesCmd(bool) {
  if (!g_lb.current) return false;
  Console_PrintfNarrow("%d", g_lb.current->total);
  return true;
}
bool IsDataPendingCmd(bool) {
  // An error counts as finished, so it prints 0. Having no current board, without an error, prints
  // 1.
  const bool pending = !g_lb.error && !(g_lb.current && g_lb.current->valid);
  Console_PrintfNarrow("%d", pending ? 1 : 0);
  return true;
}
bool SetCurrentCmd(uint32_t value, bool noArgument, bool help) {
  if (noArgument || help) return false;
  return Leaderboards_SetCurrent(value);
}
bool ToggleCmd(bool) { return Leaderboards_ToggleFriendsOnly(); }
bool PageUpCmd(bool) {
  Leaderboards_PageUp();
  return true;
}
bool PageDownCmd(bool) {
  Leaderboards_PageDown();
  return true;
}
bool FirstPageCmd(bool) {
  const LeaderboardBoard* b = g_lb.current;
  Console_PrintfNarrow("%d", (!b || b->windowStart + b->pageOffset == 0) ? 1 : 0);
  return true;
}
bool LastPageCmd(bool) {
  const LeaderboardBoard* b = g_lb.current;
  bool last = true;
  if (b) {
    // Widened to 64 bits so that the sum cannot wrap and a negative total compares correctly.
    // Start 100, offset 20 and 15 shown rows reach 135, the last page of a board with a total of
    // 135.
    const int64_t seen = int64_t(b->windowStart) + b->pageOffset + LeaderboardBoard_ShownRows(b);
    last = seen >= b->total;
  }
  Console_PrintfNarrow("%d", last ? 1 : 0);
  return true;
}
bool GotoTopCmd(bool) {
  if (g_lb.current) LeaderboardBoard_SetWindow(g_lb.current, 0, 0);
  return true;
}
bool FindUserCmd(bool) {
  Leaderboards_FindLoggedInUser();
  return true;
}
bool NotFoundCmd(bool) {
  const LeaderboardBoard* b = g_lb.current;
  // The findUserDone test keeps a position of -1 from being reported as "not found" before a
  // search has finished.
  Console_PrintfNarrow("%d", (b && b->findUserDone && b->loggedInPosition == -1) ? 1 : 0);
  return true;
}
bool RankCmd(uint32_t row, bool noArgument, bool help) {
  if (noArgument || help) return false;
  const LeaderboardRow* r = PageRow(row);
  if (!r) return false;
  Console_PrintfNarrow("%u", r->rank);
  return true;
}
bool NameCmd(uint32_t row, bool noArgument, bool help) {
  if (noArgument || help) return false;
  const LeaderboardRow* r = PageRow(row);
  if (!r) return false;
  Console_Printf(u"%s", r->name);
  return true;
}
bool ColumnCmd(void* context, uint32_t row, bool noArgument, bool help) {
  if (noArgument || help) return false;
  // The column number travels in the context pointer, as Leaderboards_RegisterCommands packed it,
  // so one handler serves all the column commands.
  const uint32_t k = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
  const LeaderboardBoard* b = g_lb.current;
  // The last column is the flag and is not printed. Written as k + 1 so that a columnCount of 0
  // does not wrap.
  if (!b || k + 1 >= b->columnCount) {
    Console_Print(u"");
    return PageRow(row) != nullptr;
  }
  const LeaderboardRow* r = PageRow(row);
  float value = r ? r->columns[k] : 0.0f;
  const float flag = r ? r->columns[b->columnCount - 1] : 0.0f;
  // Column 0 prints regardless of the flag; the other columns read as 0 unless the flag is exactly
  // 1.
  if (k > 0 && flag != 1.0f) value = 0.0f;
  // A formatter that returns true replaces the plain print; otherwise the value is printed without
  // decimals.
  if (!g_formatter || !g_formatter(b->index, row, k, value)) Console_PrintfNarrow("%.f", value);
  return r != nullptr;
}
bool PlayerListCmd(uint32_t row, bool noArgument, bool help) {
  if (noArgument || help) return false;
  (void)PageRow(row);  // the store's player-list action is empty
  return true;
}
bool UserVisCmd(uint32_t row, bool noArgument, bool help) {
  if (noArgument || help) {
    Console_PrintfNarrow(
        "Can be used as the Visibility function in a listbox, to highlight the logged-in user in a leaderboard");
    return false;
  }
  const LeaderboardBoard* b = g_lb.current;
  if (!g_lb.findUserMode || !PageRow(row)) return false;
  // Both sides count from 0 at the top of the board, not of the page: start 100, offset 20 and row
  // 5 match position 125.
  const bool on = int64_t(b->windowStart) + b->pageOffset + row == b->loggedInPosition;
  Console_PrintfNarrow("%d", on ? 1 : 0);
  return on;
}

void AddNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void AddUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

// The row buffer is allocated once at full capacity and reused for each window, so Poll must cap
// what it copies at kLeaderboardRows.
LeaderboardBoard::LeaderboardBoard(uint32_t boardIndex, bool friends)
    : friendsOnly(friends), index(boardIndex), columnCount(Leaderboard_ColumnCount(boardIndex)),
      rows(new LeaderboardRow[kLeaderboardRows]) {}

LeaderboardBoard::~LeaderboardBoard() {
  delete[] rows;
  // Without this, the next poll would call into a deleted board.
  if (g_lb.inFlight == this) g_lb.inFlight = nullptr;
}

uint32_t Leaderboard_ColumnCount(uint32_t index) { return index < kLeaderboardCount ? kColumnCounts[index] : 0; }

bool Leaderboards_PageRowWord(uint32_t row, uint32_t word, float* out) {
  const LeaderboardRow* r = PageRow(row);
  // The columns start at word 18 of a row, so word 20 reads columns[2]. A null out turns the call
  // into a test for existence.
  if (!r || word < 18 || word >= 18 + kLeaderboardColumns) return false;
  if (out) *out = r->columns[word - 18];
  return true;
}

void Leaderboards_SetValueFormatter(LeaderboardValueFormatter formatter) { g_formatter = formatter; }

uint32_t LeaderboardBoard_ShownRows(const LeaderboardBoard* b) {
  // The rowCount test also guards the subtraction below, which would wrap if pageOffset lay past
  // the loaded rows.
  if (!b || !b->valid || b->total == 0 || b->rowCount <= b->pageOffset) return 0;
  const uint32_t left = b->rowCount - b->pageOffset;
  return left < kLeaderboardPageRows ? left : kLeaderboardPageRows;
}

// ---- the store's board

StoreLeaderboardBoard::~StoreLeaderboardBoard() { Stop(); }

// Without an initialised store the reader stays null, and Request then returns false. The null
// checks keep a repeated call from allocating twice.
void StoreLeaderboardBoard::Start() {
  if (!Galaxy_State().initialised) return;
  if (!reader) reader = LeaderboardReader_Create(index, friendsOnly);
  if (!userIds) userIds = new uint64_t[kLeaderboardRows]();
}

// Runs twice at shutdown, once directly and once from the destructor, so the pointers are cleared
// to avoid freeing the same memory again.
void StoreLeaderboardBoard::Stop() {
  LeaderboardReader_Destroy(reader);
  reader = nullptr;
  delete[] userIds;
  userIds = nullptr;
}

bool StoreLeaderboardBoard::Request() {
  if (!reader) return false;
  // A wanted user search takes priority over the range read; SetWindow clears it whenever it
  // schedules a new window.
  const bool out =
      findUserWanted ? LeaderboardReader_RequestOwn(reader) : LeaderboardReader_RequestRange(reader, windowStart);
  // A request that failed at once is answered by the next poll (the error),
  // not asked again every frame.
  return out || reader->state == kReaderFailed;
}

bool StoreLeaderboardBoard::Poll() {
  if (!reader) {
    error = true;
    return true;
  }
  // Still waiting in both states; false leaves the board pending for the next update.
  if (reader->state == kReaderFinding || reader->state == kReaderRequested) return false;
  if (reader->state == kReaderFailed) {
    error = true;
    return true;
  }
  PlatStore::IUser* user = Galaxy_State().initialised ? PlatStore::User() : nullptr;
  const uint64_t me = user ? user->GetUserId() : 0;
  if (findUserWanted) {
    // A lookup updates the position only. The rows and total of the last range read stay, so
    // SetWindow can still find the target among them.
    loggedInPosition = reader->ownIndex;
  } else {
    total = reader->total;
    // A finished read without entries leaves zero rows and is still a valid, empty board.
    rowCount = reader->state == kReaderRead && reader->entries ? reader->entryCount : 0;
    if (rowCount > kLeaderboardRows) rowCount = kLeaderboardRows;
    PlatStore::IFriends* friends = Galaxy_State().initialised ? PlatStore::Friends() : nullptr;
    for (uint32_t i = 0; i < rowCount; ++i) {
      const LeaderboardEntry& e = reader->entries[i];
      LeaderboardRow& row = rows[i];
      row = LeaderboardRow();
      if (userIds) userIds[i] = e.userId;
      if (friends) friends->RequestUserInformation(e.userId);
      row.rank = e.rank;
      char name[kGalaxyPersonaBytes] = {};
      if (friends) friends->GetFriendPersonaName(e.userId, name, sizeof name);
      name[sizeof name - 1] = 0;
      Utf8_ToWideStrict(name, row.name, kLeaderboardNameChars);
      row.columns[0] = static_cast<float>(e.score);
      // detailSize is in bytes and each detail takes 4. Column j reads details[j - 1], so 12 bytes
      // fill columns 1 to 3 and the remaining ones become 0.
      const uint32_t details = e.detailSize / 4;
      for (uint32_t j = 1; j < columnCount && j < kLeaderboardColumns; ++j)
        row.columns[j] = j - 1 < details ? static_cast<float>(e.details[j - 1]) : 0.0f;
      // An id of 0 stands for no user and must not match an entry.
      if (e.userId == me && me != 0) {
        // The friends board uses the index among the loaded rows, the full board the rank less
        // one: rank 28 at index 3 gives 3 or 27. The range check keeps rank 0 and values beyond
        // int32_t out.
        if (friendsOnly) loggedInPosition = static_cast<int32_t>(i);
        else if (e.rank >= 1 && e.rank <= 0x7FFFFFFFu) loggedInPosition = static_cast<int32_t>(e.rank - 1);
      }
    }
    (void)PlatStore::GetError();
  }
  // The rows hold their own copies by now, so the reader's entries can go.
  LeaderboardReader_FreeEntries(reader);
  return true;
}

// ---- the browser

void LeaderboardBoard_SetWindow(LeaderboardBoard* b, uint32_t target, uint32_t before) {
  // target is the board row to put at the top of the page; before is how many rows ahead of it to
  // load. Nothing is requested here, only marked for BoardUpdate.
  if (!b) return;
  if (b->valid) {
    if (b->total > 0 && target > static_cast<uint32_t>(b->total - 1)) target = static_cast<uint32_t>(b->total - 1);
    // The last row the page needs, cut at the total, so a short final page still counts as loaded.
    const int64_t need = int64_t(target) + kLeaderboardPageRows < b->total ? int64_t(target) + kLeaderboardPageRows
                                                                           : int64_t(b->total);
    if (target >= b->windowStart && int64_t(b->windowStart) + b->rowCount >= need) {
      // The rows are already here, so the page just slides: start 100 and target 130 give offset
      // 30, with no request.
      b->pageOffset = target - b->windowStart;
      return;
    }
  }
  b->pageOffset = 0;
  // The window already starts at the target, so no new read is marked.
  if (target == b->windowStart) return;
  int64_t start = int64_t(target) - before;
  // Compared unsigned: an unknown total (-1) never pulls the window back.
  if (start > 0 && static_cast<uint32_t>(b->total) < static_cast<uint64_t>(start) + kLeaderboardRows) {
    start = int64_t(b->total) - kLeaderboardRows;
    if (start < 0) start = 0;
  }
  if (start < 0) start = 0;
  b->refreshWanted = true;
  b->findUserWanted = false;
  // With before 50, target 200 loads from 150 and shows from offset 50, provided the window fits
  // the total and holds more than 50 rows. If the target would fall outside the window, the window
  // starts at the target itself.
  if (int64_t(target) < start + kLeaderboardRows) {
    b->windowStart = static_cast<uint32_t>(start);
    b->pageOffset = target - static_cast<uint32_t>(start);
  } else {
    b->windowStart = target;
    b->pageOffset = 0;
  }
}

void Leaderboards_Init() {
  if (g_lb.initialised) return;
  if (LeaderboardService* s = LeaderboardService_Get()) s->Init();
  for (uint32_t i = 0; i < kLeaderboardCount; ++i) {
    g_lb.all[i] = new StoreLeaderboardBoard(i, false);
    g_lb.friends[i] = new StoreLeaderboardBoard(i, true);
    g_lb.all[i]->Start();
    g_lb.friends[i]->Start();
  }
  // Must precede BoardOf, which returns null while this is false. The index and friends choice
  // survive a shutdown, so a new Init opens the same board.
  g_lb.initialised = true;
  g_lb.current = BoardOf(static_cast<uint32_t>(g_lb.currentIndex), g_lb.friendsOnly);
  g_lb.error = false;
  ClearAllPlayerErrors();
}

void Leaderboards_Update() {
  if (LeaderboardService* s = LeaderboardService_Get()) s->Update();
  if (!g_lb.current) return;
  BoardUpdate(g_lb.current);
  // Latched: a later good read does not clear it; SetCurrent, ResetErrorFlag or a new Init does.
  if (g_lb.current->error) g_lb.error = true;
}

void Leaderboards_Shutdown() {
  if (!g_lb.initialised) return;
  for (uint32_t i = 0; i < kLeaderboardCount; ++i) {
    for (LeaderboardBoard** slot : {&g_lb.all[i], &g_lb.friends[i]}) {
      if (*slot) (*slot)->Stop();
      delete *slot;
      *slot = nullptr;
    }
  }
  g_lb.current = nullptr;
  g_lb.inFlight = nullptr;
  g_lb.initialised = false;
  if (LeaderboardService* s = LeaderboardService_Get()) s->ShutDown();
}

bool Leaderboards_Initialised() { return g_lb.initialised; }

bool Leaderboards_SetCurrent(uint32_t index) {
  // Choosing the board already shown succeeds without clearing its error.
  if (g_lb.initialised && index == static_cast<uint32_t>(g_lb.currentIndex)) return true;
  if (!g_lb.initialised || index >= kLeaderboardCount) return false;
  g_lb.currentIndex = static_cast<int32_t>(index);
  g_lb.current = BoardOf(index, g_lb.friendsOnly);
  g_lb.error = false;
  if (g_lb.current) g_lb.current->error = false;
  return true;
}

bool Leaderboards_ToggleFriendsOnly() {
  if (!g_lb.initialised || static_cast<uint32_t>(g_lb.currentIndex) >= kLeaderboardCount) return false;
  g_lb.friendsOnly = !g_lb.friendsOnly;
  // The two boards of an index keep separate windows, so toggling back returns to the earlier
  // page.
  g_lb.current = BoardOf(static_cast<uint32_t>(g_lb.currentIndex), g_lb.friendsOnly);
  return true;
}

void Leaderboards_PageUp() {
  g_lb.findUserMode = false;
  LeaderboardBoard* b = g_lb.current;
  if (!b) return;
  const uint32_t first = b->windowStart + b->pageOffset;
  // Loads up to 50 rows ahead of the new page, so further steps up can be served from memory.
  if (first > kLeaderboardPageRows) LeaderboardBoard_SetWindow(b, first - kLeaderboardPageRows, 50);
  else if (first >= 1) LeaderboardBoard_SetWindow(b, 0, 0);
}

void Leaderboards_PageDown() {
  g_lb.findUserMode = false;
  LeaderboardBoard* b = g_lb.current;
  // A negative total is unknown, so there is no end to page towards.
  if (!b || b->total < 0) return;
  const uint32_t shown = LeaderboardBoard_ShownRows(b);
  const uint32_t first = b->windowStart + b->pageOffset;
  if (int64_t(shown) + first < b->total) {
    const uint32_t last = static_cast<uint32_t>(b->total - 1);
    const uint32_t next = first + kLeaderboardPageRows;
    // Keeps one page before the target loaded for a step back up, and stops the target at the last
    // row.
    LeaderboardBoard_SetWindow(b, next < last ? next : last, kLeaderboardPageRows);
  }
}

void Leaderboards_FindLoggedInUser() {
  if (!g_lb.current) return;
  // Only marks the search; the next updates carry it out. Paging ends findUserMode and with it the
  // highlight from UserVisCmd.
  g_lb.current->refreshWanted = true;
  g_lb.current->findUserWanted = true;
  g_lb.findUserMode = true;
}

LeaderboardBoard* Leaderboards_Current() { return g_lb.current; }
uint32_t Leaderboards_CurrentIndex() { return static_cast<uint32_t>(g_lb.currentIndex); }
bool Leaderboards_FriendsOnly() { return g_lb.friendsOnly; }
bool Leaderboards_Error() { return g_lb.error; }
void Leaderboards_ResetErrorFlag() {
  g_lb.error = false;
  ClearAllPlayerErrors();
}

void Leaderboards_RegisterCommands() {
  // The first command's presence shows that the set is registered, so a second call adds nothing.
  if (Console_FindCommand(u"Network.Leaderboards.Init")) return;
  AddNoArg(u"Network.Leaderboards.Init", &InitCmd);
  AddNoArg(u"Network.Leaderboards.Update", &UpdateCmd);
  AddNoArg(u"Network.Leaderboards.Shutdown", &ShutdownCmd);
  ConsoleVariable* v = Console_RegisterVariable(u"Network.Leaderboards.Current", kConsoleVarInt,
                                                ConsoleVarDesc_Int(&g_lb.currentIndex, 0, 2147483647));
  // Writing the index alone would leave g_lb.current on the old board; Leaderboards_SetCurrent
  // changes both together.
  v->readOnly = 1;
  v = Console_RegisterVariable(u"Network.Leaderboards.Error", kConsoleVarBool, ConsoleVarDesc_Bool(&g_lb.error));
  v->readOnly = 1;
  v = Console_RegisterVariable(u"Network.Leaderboards.FriendsOnly", kConsoleVarBool,
                               ConsoleVarDesc_Bool(&g_lb.friendsOnly));
  v->readOnly = 1;
  AddNoArg(u"Network.Leaderboards.ResetErrorFlag", &ResetErrorCmd);
  AddNoArg(u"Network.Leaderboards.NumEntries", &NumEntriesCmd);
  AddNoArg(u"Network.Leaderboards.IsDataPending", &IsDataPendingCmd);
  AddUInt(u"Network.Leaderboards.SetCurrent", &SetCurrentCmd);
  AddNoArg(u"Network.Leaderboards.ToggleFriendsOnly", &ToggleCmd);
  AddNoArg(u"Network.Leaderboards.PageUp", &PageUpCmd);
  AddNoArg(u"Network.Leaderboards.PageDown", &PageDownCmd);
  AddNoArg(u"Network.Leaderboards.IsOnFirstPage", &FirstPageCmd);
  AddNoArg(u"Network.Leaderboards.IsOnLastPage", &LastPageCmd);
  AddNoArg(u"Network.Leaderboards.GotoTop", &GotoTopCmd);
  AddNoArg(u"Network.Leaderboards.FindLoggedInUser", &FindUserCmd);
  AddNoArg(u"Network.Leaderboards.LoggedInUserNotFound", &NotFoundCmd);
  AddUInt(u"Network.Leaderboards.Rank", &RankCmd);
  AddUInt(u"Network.Leaderboards.Name", &NameCmd);
  static const char16_t* const kColumns[kLeaderboardColumns] = {
      u"Network.Leaderboards.Col0",  u"Network.Leaderboards.Col1",  u"Network.Leaderboards.Col2",
      u"Network.Leaderboards.Col3",  u"Network.Leaderboards.Col4",  u"Network.Leaderboards.Col5",
      u"Network.Leaderboards.Col6",  u"Network.Leaderboards.Col7",  u"Network.Leaderboards.Col8",
      u"Network.Leaderboards.Col9",  u"Network.Leaderboards.Col10", u"Network.Leaderboards.Col11",
      u"Network.Leaderboards.Col12", u"Network.Leaderboards.Col13", u"Network.Leaderboards.Col14",
  };
  for (uint32_t k = 0; k < kLeaderboardColumns; ++k)
    Console_RegisterNewCommand(kColumns[k], ConsoleCommand_InitUIntArg(new ConsoleCommand, kColumns[k], &ColumnCmd,
                                                                       reinterpret_cast<void*>(uintptr_t(k))));
  AddUInt(u"Network.Leaderboards.DoPlayerListAction", &PlayerListCmd);
  AddUInt(u"Network.Leaderboards.LoggedInUserVis", &UserVisCmd);
}
