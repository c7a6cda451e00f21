/*
 * Serves the leaderboard, achievement and career statistics pages through console commands that
 * print text or a 0 or 1 for the widgets. Leaderboard commands share one state, with the selected
 * board going through BoardsSelect to the net service and the per-frame update watching connection
 * and errors. Career commands share a page number that picks one of the fixed tables of statistic
 * ids. Handlers generally return true without work for help or a missing argument, and many return
 * false for a row that does not exist. The register functions attach the commands, and
 * StatsPages_UnregisterConsole removes them by name from lists that must match.
 */
#include "frontend/multiplayer/stats_pages.h"

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/levels/leaderboards.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "gui/manager/gui_menu.h"
#include "resources/text/text_table.h"

namespace {

// Three of its fields are the storage of the Network.Leaderboards variables, so this object must
// stay in place while they are registered.
LeaderboardsPageState g_boards;
// Stays below kCareerPageCount, because each change resets it or takes a remainder; the handlers
// index the page table with it unchecked.
uint32_t g_careerPage = 0;

// ---- the career statistics tables

constexpr uint32_t kPlayedTimeStat = 1075;
constexpr uint32_t kHeaderPlayerTitle = 0x56F5D17Du;

// The order of ids is the order of rows on the page. The played-time id comes first in each of the
// four tables.
const uint16_t kCareerPage0[] = {1075, 1040, 1071, 1064, 1049, 1050, 1051, 1052, 1044, 1045, 1048, 1065, 1086, 1087, 1073,
                                 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1041, 1074, 1042, 1082, 1046, 1047};
const uint16_t kCareerPage1[] = {1075, 1040, 1071, 1064, 1049, 1050, 1051, 1052, 1044, 1045, 1048, 1065, 1070,
                                 1086, 1087, 1073, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1069,
                                 1062, 1063, 1043, 1041, 1074, 1082, 1046, 1047, 1077, 1076, 1085};
const uint16_t kCareerPage2[] = {1075, 1040, 1071, 1064, 1049, 1050, 1051, 1052, 1044, 1045, 1048, 1065, 1070, 1086,
                                 1087, 1073, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1069, 1062, 1063,
                                 1043, 1041, 1074, 1042, 1082, 1046, 1047, 1077, 1084, 1067, 1068, 1066, 1076, 1085};
const uint16_t kCareerPage3[] = {1075, 1040, 1071, 1064, 1049, 1050, 1044, 1045, 1048, 1065, 1086,
                                 1087, 1073, 1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061,
                                 1041, 1074, 1042, 1082, 1046, 1047, 1088, 1089, 1090, 1091, 1092};

// One career page: its id table and length, the number its first row has across all pages, and the
// text id of its heading.
struct CareerPageDesc {
  const uint16_t* ids;
  uint32_t rows;
  uint32_t firstGlobalIndex;
  uint32_t heading;
};
// Row counts follow the tables, but the first indexes are written by hand and leave one number
// unused between pages: page 0 has 30 rows, 0 to 29, and page 1 starts at 31. Changing a table's
// length means adjusting the later pages.
const CareerPageDesc kCareerPages[kCareerPageCount] = {
    {kCareerPage0, sizeof(kCareerPage0) / sizeof(kCareerPage0[0]), 0, 0xB9260EDEu},
    {kCareerPage1, sizeof(kCareerPage1) / sizeof(kCareerPage1[0]), 31, 0x96153D9Eu},
    {kCareerPage2, sizeof(kCareerPage2) / sizeof(kCareerPage2[0]), 69, 0xD1D77CF1u},
    {kCareerPage3, sizeof(kCareerPage3) / sizeof(kCareerPage3[0]), 112, 0x199F524Bu},
};

NetService* StatsNet() { return NetService_Get(); }

// The four helpers differ only in the argument type the handler takes. A name registered through
// them also belongs in kStatsCommandNames, or it will not be unregistered.
void StatsNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void StatsUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
void StatsInt(const char16_t* name, ConsoleIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn));
}
void StatsString(const char16_t* name, ConsoleStringArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitStringArg(new ConsoleCommand, name, fn));
}

// The name of a statistic, or the narrow "Stat %d (ID: %d)" of its index.
void StatsPrintName(uint32_t index, uint32_t id) {
  // A statistic without a name still prints something recognisable, built from its index and id.
  if (const char16_t* name = GameMultiplayerStats_Get()->Stats_GetName(id)) {
    Console_Print(name);
    return;
  }
  Console_PrintfNarrow("Stat %d (ID: %d)", int32_t(index), int32_t(id));
}

// ---- leaderboards

bool BoardsViewsExist() { return StatsNet()->Leaderboards_Exist(); }

// Single route for the commands that change board: it records the choice and tells the net
// service. Callers keep the board in range; selecting the current board, or having no views,
// changes nothing.
void BoardsSelect(uint32_t board) {
  if (int32_t(board) == g_boards.current || !BoardsViewsExist()) return;
  g_boards.current = int32_t(board);
  // An error belongs to the board that was shown, so a new selection starts without one.
  g_boards.error = false;
  StatsNet()->Leaderboards_SelectView(g_boards.friendsOnly, board);
}

// The cast turns a negative board into a very large one, so the callers' single upper-bound test
// covers both ends.
uint32_t BoardsCurrent() { return uint32_t(g_boards.current); }

// The rows the page shows: the fetched entries, at most 25; 0 while the
// current view is not loaded or has no entries.
uint32_t BoardsPageRows() {
  LeaderboardViewInfo view;
  // The view is read only after the call reports success; the order of the tests matters because
  // it is not initialised here.
  if (!StatsNet()->Leaderboards_CurrentView(&view) || !view.loaded || view.total == 0) return 0;
  return view.fetched < kLeaderboardPageRows ? view.fetched : kLeaderboardPageRows;
}

// Needs a sign-in state of 5 or more and no invitation waiting.
bool BoardsSignedIn() { return StatsNet()->PlatformSignInState() > 4 && !StatsNet()->InvitationPending(); }

// The page lost its link while open: every open page closes at once and
// the user goes back where the leaderboards page came from.
void BoardsLeaveLostPage() {
  uint32_t ids[64];
  uint32_t count = 0;
  // The ids are collected first, so the loop does not walk the open-page list while pages are
  // being closed. At most 64 are taken.
  for (uint32_t i = 0; i < GUIMenu_OpenPageCount() && count < 64; ++i) ids[count++] = GUIMenu_OpenPageIdAt(i);
  for (uint32_t i = 0; i < count; ++i)
    if (!FrontendMenuPages_Get()->GUIMenu_IsPageClosing(ids[i]))
      FrontendMenuPages_Get()->GUIMenu_ClosePage(ids[i], true);
  if (FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kLeaderboardsPage)) {
    // The return page selects the transition. For a return page other than these two the pages are
    // closed but no transition or go-back follows.
    const uint32_t back = FrontendMenuPages_Get()->MenuPage_GetReturnPageId(kLeaderboardsPage);
    const char* name = back == kFrontEndMainPage ? "leaderboards-mainmenu"
                       : back == kExtrasReturnPage ? "careerstats-extras"
                                                   : nullptr;
    if (name) {
      // Asked for twice: once ahead of the transition and again ahead of the go-back.
      FrontEnd_SetSkipNextCutscene();
      FrontEnd_Transition(name, false, false);
      FrontEnd_SetSkipNextCutscene();
      FrontendMenuPages_Get()->GUIMenu_GoBack(kLeaderboardsPage);
    }
  }
  // Makes this a one-time action, since the update only comes here while the page counts as
  // opened.
  g_boards.opened = false;
}

bool BoardsOnInit(const char* transition, bool noArgument, bool help) {
  if (help) return true;
  // Offline, the service is not opened and the page is not marked as opened, but the transition
  // still runs.
  if (FrontEnd_OnlineConnected()) {
    StatsNet()->Leaderboards_Open();
    g_boards.opened = true;
  }
  return FrontEnd_Transition(noArgument ? "" : transition, noArgument, false);
}

bool BoardsOnUpdate(bool help) {
  if (help) return true;
  // All three conditions must hold for the boards to be updated; losing any one of them is treated
  // as a lost link.
  if (BoardsViewsExist() && FrontEnd_OnlineConnected() && BoardsSignedIn()) {
    NetService* net = StatsNet();
    net->Leaderboards_Update();
    LeaderboardViewInfo view;
    if (net->Leaderboards_CurrentView(&view)) {
      net->Leaderboards_RequestCurrent();
      // The view is read again because the request may have changed it. The error is only ever set
      // here, and remains until another board is selected or the state is reset.
      if (net->Leaderboards_CurrentView(&view) && view.error) g_boards.error = true;
    }
    return true;
  }
  // A page that was never opened online has no link to lose, so it stays up.
  if (g_boards.opened) BoardsLeaveLostPage();
  return true;
}

bool BoardsOnDeInit(bool help) {
  if (help) return true;
  // The service is closed only while connected, but the opened mark is cleared either way so that
  // later updates do not try to leave the page.
  if (FrontEnd_OnlineConnected()) StatsNet()->Leaderboards_Close();
  g_boards.opened = false;
  return true;
}

// The argument is ignored; back always plays the same transition.
bool BoardsOnBack(const char*, bool, bool help) {
  if (help) return true;
  return FrontEnd_Transition("extras-careerstats", false, false);
}

bool BoardsToggle(bool help) {
  // The remainder takes the last board round to board 0.
  if (!help) BoardsSelect((BoardsCurrent() + 1) % kLeaderboardBoardCount);
  return true;
}

bool BoardsToggleBack(bool help) {
  // Adding the count before taking 1 away keeps the unsigned value from going below zero: board 0
  // leads to the last board.
  if (!help) BoardsSelect((BoardsCurrent() + kLeaderboardBoardCount - 1) % kLeaderboardBoardCount);
  return true;
}

bool BoardsOnSelect(uint32_t board, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // An unknown board is ignored but still reported as handled.
  if (board < kLeaderboardBoardCount) BoardsSelect(board);
  return true;
}

bool BoardsStatName(uint32_t column, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const uint32_t board = BoardsCurrent();
  if (board >= kLeaderboardBoardCount) return false;
  const uint32_t columns = LeaderboardCategory_ColumnCount(board);
  // The last column has no name on the page: with 5 columns, 0 to 3 are valid. Zero columns must
  // be tested first, because subtracting 1 from an unsigned 0 would give a huge limit.
  if (columns == 0 || column >= columns - 1) return false;
  StatsPrintName(column, LeaderboardCategory_ColumnStat(board, column));
  return true;
}

bool BoardsPrintTitle(uint32_t board) {
  if (board >= kLeaderboardBoardCount) return false;
  const char16_t* title = LeaderboardCategory_Title(board);
  // A board without a title prints empty text and still counts as a valid entry.
  Console_Print(title ? title : u"");
  return true;
}

// Titles the current board whatever row is asked for, unlike BoardsListEntry, which takes the
// board from its argument.
bool BoardsTitle(uint32_t, bool, bool help) { return help || BoardsPrintTitle(BoardsCurrent()); }

bool BoardsListEntry(uint32_t board, bool noArgument, bool help) {
  if (help || noArgument) return true;
  return BoardsPrintTitle(board);
}

// Answers both the selected and the not-selected question for one row. Rows beyond those shown
// return false and print nothing.
bool BoardsRowVisible(uint32_t row, bool noArgument, bool help, bool selected) {
  if (help || noArgument) return true;
  if (row >= BoardsPageRows()) return false;
  int32_t selectedRow = 0;
  // The selected row is read from the console variable on each call. If the variable is absent,
  // not an integer or without storage, row 0 counts as selected.
  if (const ConsoleVariable* v = Console_FindVariable(u"FrontEnd.Leaderboards.Row"))
    if (v->type == kConsoleVarInt && v->desc.storage) selectedRow = *static_cast<const int32_t*>(v->desc.storage);
  const bool same = int32_t(row) == selectedRow;
  // With row 3 selected, asking about row 3 prints 1 for the selected form and 0 for the other;
  // for row 4 it is the reverse.
  Console_PrintfNarrow("%d", int32_t(same == selected));
  return true;
}
bool BoardsPlayerSelected(uint32_t row, bool noArgument, bool help) {
  return BoardsRowVisible(row, noArgument, help, true);
}
bool BoardsPlayerNotSelected(uint32_t row, bool noArgument, bool help) {
  return BoardsRowVisible(row, noArgument, help, false);
}

// Same scheme as BoardsRowVisible, comparing a board with the current one, so exactly one of the
// two forms prints 1.
bool BoardsCurrentVisible(uint32_t board, bool noArgument, bool help, bool current) {
  if (help || noArgument) return true;
  if (board >= kLeaderboardBoardCount) return false;
  Console_PrintfNarrow("%d", int32_t((board == BoardsCurrent()) == current));
  return true;
}
bool BoardsIsCurrent(uint32_t board, bool noArgument, bool help) {
  return BoardsCurrentVisible(board, noArgument, help, true);
}
bool BoardsIsNotCurrent(uint32_t board, bool noArgument, bool help) {
  return BoardsCurrentVisible(board, noArgument, help, false);
}

bool BoardsHeaderPlayerTitle(bool help) {
  if (help) return true;
  // A missing text prints nothing, and the command still succeeds.
  if (const char16_t* text = TextTable_Find(kPopupMenuTable, kHeaderPlayerTitle)) Console_Print(text);
  return true;
}

bool BoardsStatsOpen(bool help) {
  if (help) return true;
  // Loaded is checked first, so the open test runs only for a page that is loaded.
  const bool open = FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kLeaderboardsStatsPage) &&
                    FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kLeaderboardsStatsPage);
  Console_Print(open ? u"1" : u"0");
  return true;
}

// ---- achievements

bool AchievementName(int32_t index, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // The cast makes -1 a very large number, so one comparison rejects negative and too large
  // indexes alike.
  if (uint32_t(index) >= kAchievementCount) {
    Console_Print(u"");
    return false;
  }
  const char16_t* name = StatsNet()->Achievement_GetName(uint32_t(index));
  Console_Print(name ? name : u"");
  return true;
}

bool AchievementDescription(int32_t index, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (uint32_t(index) >= kAchievementCount) {
    Console_Print(u"");
    return false;
  }
  const char16_t* text = StatsNet()->Achievement_GetDescription(uint32_t(index));
  Console_Print(text ? text : u"");
  return true;
}

// Prints nothing and reports false for a real row; only help or a missing argument gives true.
bool AchievementIcon(int32_t, bool noArgument, bool help) { return help || noArgument ? true : false; }

// Shared by the unlocked and locked commands; unlockedShows tells which state should print 1.
bool AchievementVisibility(int32_t index, bool noArgument, bool help, bool unlockedShows) {
  if (help || noArgument) return true;
  if (uint32_t(index) >= kAchievementCount) {
    // Out of range reads as locked.
    Console_Print(unlockedShows ? u"0" : u"1");
    return false;
  }
  const bool unlocked = StatsNet()->Galaxy_IsAchievementUnlocked(uint32_t(index));
  // An unlocked achievement prints 1 for the unlocked command and 0 for the locked one, so just
  // one of the two widgets shows.
  Console_Print(unlocked == unlockedShows ? u"1" : u"0");
  return true;
}
bool AchievementUnlocked(int32_t index, bool noArgument, bool help) {
  return AchievementVisibility(index, noArgument, help, true);
}
bool AchievementLocked(int32_t index, bool noArgument, bool help) {
  return AchievementVisibility(index, noArgument, help, false);
}

// ---- career statistics

bool CareerOnInit(bool help) {
  // Opening the page starts from the first table, not from the one last viewed.
  if (!help) g_careerPage = 0;
  return true;
}
bool CareerNext(bool help) {
  if (!help) g_careerPage = (g_careerPage + 1) % kCareerPageCount;
  return true;
}
bool CareerPrev(bool help) {
  // Steps back with the count added first, as for the boards, so page 0 leads to the last page.
  if (!help) g_careerPage = (g_careerPage + kCareerPageCount - 1) % kCareerPageCount;
  return true;
}

bool CareerHeading(bool help) {
  if (help) return true;
  if (const char16_t* text = TextTable_Find(kPopupMenuTable, kCareerPages[g_careerPage].heading)) Console_Print(text);
  return true;
}

// The index passed on matters only when the statistic has no name. Page 2, row 5 would then print
// "Stat 74 (ID: 1050)", from 69 + 5 and the sixth id of that table.
bool CareerStatName(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const CareerPageDesc& page = kCareerPages[g_careerPage];
  if (row >= page.rows) return false;
  StatsPrintName(row + page.firstGlobalIndex, page.ids[row]);
  return true;
}

bool CareerStatValue(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const CareerPageDesc& page = kCareerPages[g_careerPage];
  if (row >= page.rows) return false;
  const uint32_t id = page.ids[row];
  // The three flags stand for pages 1, 3 and 2, in that order; page 0 is the case where all are
  // false.
  const int32_t value = Stats_GetValue(id, g_careerPage == 1, g_careerPage == 3, g_careerPage == 2);
  // Played time is stored in seconds and shown as hours, minutes and seconds: 3725 prints
  // 01:02:05. Hours are not wrapped into days, so 360000 prints 100:00:00.
  if (id == kPlayedTimeStat) {
    const uint32_t seconds = uint32_t(value);
    Console_PrintfNarrow("%02d:%02d:%02d", int32_t(seconds / 3600), int32_t(seconds % 3600 / 60),
                         int32_t(seconds % 60));
  } else {
    Console_PrintfNarrow("%d", value);
  }
  return true;
}

// No career row is a heading, so each real row gets false.
bool CareerIsHeading(uint32_t, bool noArgument, bool help) { return help || noArgument; }

// The commands StatsPages_UnregisterConsole removes, spelled exactly as in the register functions,
// including the two capitalisations of the first word. A new command has to be added in both
// places.
const char16_t* const kStatsCommandNames[] = {
    u"FrontEnd.Leaderboards.OnInit",
    u"FrontEnd.Leaderboards.OnUpdate",
    u"FrontEnd.Leaderboards.OnDeInit",
    u"FrontEnd.Leaderboards.OnBack",
    u"FrontEnd.Leaderboards.ToggleLeaderboards",
    u"FrontEnd.Leaderboards.ToggleLeaderboardsBack",
    u"FrontEnd.Leaderboards.OnSelectLeaderboard",
    u"FrontEnd.Leaderboards.PopulateStatName",
    u"FrontEnd.Leaderboards.PopulateLeaderboardTitle",
    u"FrontEnd.Leaderboards.PopulateLeaderboardList",
    u"FrontEnd.Leaderboards.IsPlayerSelectedVis",
    u"FrontEnd.Leaderboards.IsPlayerNotSelectedVis",
    u"FrontEnd.Leaderboards.IsCurrentLeaderboardVis",
    u"FrontEnd.Leaderboards.IsNotCurrentLeaderboardVis",
    u"FrontEnd.Leaderboards.PopulateLeaderboardHeaderPlayerTitle",
    u"FrontEnd.Leaderboards.IsLeaderboardsStatsOpen",
    u"Frontend.Achievements.PopulateAchievementName",
    u"Frontend.Achievements.PopulateAchievementDescription",
    u"Frontend.Achievements.PopulateAchievementIcon",
    u"Frontend.Achievements.VisibilityAchievementUnlocked",
    u"Frontend.Achievements.VisibilityAchievementLocked",
    u"FrontEnd.CareerStats.OnInit",
    u"FrontEnd.CareerStats.NextPage",
    u"FrontEnd.CareerStats.PrevPage",
    u"FrontEnd.CareerStats.PopulateHeading",
    u"FrontEnd.CareerStats.PopulateStatName",
    u"FrontEnd.CareerStats.PopulateStatValue",
    u"FrontEnd.CareerStats.IsHeading",
};

// Leaderboards_Register picks these by position, so the order must stay board, friends filter,
// error.
const char16_t* const kBoardVariableNames[] = {
    u"Network.Leaderboards.Current",
    u"Network.Leaderboards.FriendsOnly",
    u"Network.Leaderboards.Error",
};

}  // namespace

LeaderboardsPageState& LeaderboardsPage_State() { return g_boards; }

uint32_t CareerStats_Page() { return g_careerPage; }
uint32_t CareerStats_RowCount(uint32_t page) { return page < kCareerPageCount ? kCareerPages[page].rows : 0; }
// A page or row out of range gives 0, which is not an id in any of the tables.
uint32_t CareerStats_StatId(uint32_t page, uint32_t row) {
  return page < kCareerPageCount && row < kCareerPages[page].rows ? kCareerPages[page].ids[row] : 0;
}

void Leaderboards_Register() {
  // The leaderboard system's variables (the first registration stands).
  Console_RegisterVariable(kBoardVariableNames[0], kConsoleVarInt, ConsoleVarDesc_Int(&g_boards.current, 0, 11));
  Console_RegisterVariable(kBoardVariableNames[1], kConsoleVarBool, ConsoleVarDesc_Bool(&g_boards.friendsOnly));
  Console_RegisterVariable(kBoardVariableNames[2], kConsoleVarBool, ConsoleVarDesc_Bool(&g_boards.error));
  StatsString(u"FrontEnd.Leaderboards.OnInit", &BoardsOnInit);
  StatsNoArg(u"FrontEnd.Leaderboards.OnUpdate", &BoardsOnUpdate);
  StatsNoArg(u"FrontEnd.Leaderboards.OnDeInit", &BoardsOnDeInit);
  StatsString(u"FrontEnd.Leaderboards.OnBack", &BoardsOnBack);
  StatsNoArg(u"FrontEnd.Leaderboards.ToggleLeaderboards", &BoardsToggle);
  StatsNoArg(u"FrontEnd.Leaderboards.ToggleLeaderboardsBack", &BoardsToggleBack);
  StatsUInt(u"FrontEnd.Leaderboards.OnSelectLeaderboard", &BoardsOnSelect);
  StatsUInt(u"FrontEnd.Leaderboards.PopulateStatName", &BoardsStatName);
  StatsUInt(u"FrontEnd.Leaderboards.PopulateLeaderboardTitle", &BoardsTitle);
  StatsUInt(u"FrontEnd.Leaderboards.PopulateLeaderboardList", &BoardsListEntry);
  StatsUInt(u"FrontEnd.Leaderboards.IsPlayerSelectedVis", &BoardsPlayerSelected);
  StatsUInt(u"FrontEnd.Leaderboards.IsPlayerNotSelectedVis", &BoardsPlayerNotSelected);
  StatsUInt(u"FrontEnd.Leaderboards.IsCurrentLeaderboardVis", &BoardsIsCurrent);
  StatsUInt(u"FrontEnd.Leaderboards.IsNotCurrentLeaderboardVis", &BoardsIsNotCurrent);
  StatsNoArg(u"FrontEnd.Leaderboards.PopulateLeaderboardHeaderPlayerTitle", &BoardsHeaderPlayerTitle);
  StatsNoArg(u"FrontEnd.Leaderboards.IsLeaderboardsStatsOpen", &BoardsStatsOpen);
}

// These handlers take signed indexes, so negative ones reach them and are rejected there.
void Achievements_Register() {
  StatsInt(u"Frontend.Achievements.PopulateAchievementName", &AchievementName);
  StatsInt(u"Frontend.Achievements.PopulateAchievementDescription", &AchievementDescription);
  StatsInt(u"Frontend.Achievements.PopulateAchievementIcon", &AchievementIcon);
  StatsInt(u"Frontend.Achievements.VisibilityAchievementUnlocked", &AchievementUnlocked);
  StatsInt(u"Frontend.Achievements.VisibilityAchievementLocked", &AchievementLocked);
}

void CareerStats_Register() {
  StatsNoArg(u"FrontEnd.CareerStats.OnInit", &CareerOnInit);
  StatsNoArg(u"FrontEnd.CareerStats.NextPage", &CareerNext);
  StatsNoArg(u"FrontEnd.CareerStats.PrevPage", &CareerPrev);
  StatsNoArg(u"FrontEnd.CareerStats.PopulateHeading", &CareerHeading);
  StatsUInt(u"FrontEnd.CareerStats.PopulateStatName", &CareerStatName);
  StatsUInt(u"FrontEnd.CareerStats.PopulateStatValue", &CareerStatValue);
  StatsUInt(u"FrontEnd.CareerStats.IsHeading", &CareerIsHeading);
}

void StatsPages_UnregisterConsole() {
  // Each command is looked up first, so names that were never registered are passed over.
  for (const char16_t* name : kStatsCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kBoardVariableNames) Console_UnregisterVariable(name);
}

void StatsPages_Reset() {
  // Assigned in place, so the variables bound to these fields keep valid addresses. The net
  // service is not told, and the commands stay registered.
  g_boards = LeaderboardsPageState{};
  g_careerPage = 0;
}
