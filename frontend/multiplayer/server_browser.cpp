/*
 * Answers the console commands with which menu data drives the lobby browser page: searching,
 * sorting, showing rows and joining. Page state sits in g_browser, while results, display order,
 * search state and join texts live in the network service's search slots. A displayed row becomes
 * a result index through the order array, which sorting rewrites and a refresh or join resets.
 * Init must come first, since it allocates the ping stamps that a refresh requires and installs
 * the comparator that sorting requires. A join cancels the running search, and one that needs a
 * password waits for a popup and a later step.
 */
#include "frontend/multiplayer/server_browser.h"
#include "frontend/popups/multiplayer_popups.h"

#include <cstdlib>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/multiplayer/lobby_filters.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_social.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"
#include "resources/text/text_table.h"

namespace {

ServerBrowserState g_browser;
uint32_t (*g_browserClock)() = nullptr;
constexpr uint32_t kBrowserMenuTable = 3347807u;

// The count is cut to 32 bits, so it wraps after about 49.7 days.
uint32_t BrNow() { return g_browserClock ? g_browserClock() : uint32_t(FrameClock_Get().milliseconds); }
NetService* BrNet() { return NetService_Get(); }
LobbySearchSlots* BrSlots() { return BrNet()->LobbySearch_Slots(); }
// States 1 to 3 count as a running search, which blocks a refresh and can be cancelled. BrListing
// leaves out state 3, so in that state the page no longer reports refreshing and may already
// report that there are no results.
bool BrSearching() {
  const int32_t s = BrSlots()->state;
  return s >= 1 && s <= 3;
}
bool BrListing() {
  const int32_t s = BrSlots()->state;
  return s == 1 || s == 2;
}
// Restores the identity order, in which row n shows result n.
void BrResetOrder() {
  uint16_t* order = BrSlots()->order;
  for (uint32_t i = 0; i < kLobbySearchCapacity; ++i) order[i] = uint16_t(i);
}
// Looks at the slot state to decide whether there is anything to cancel. Callers that set the
// state to 0 must therefore do so after this call, or the cancel would be skipped.
void BrCancelSearch() {
  if (!BrSearching()) return;
  BrNet()->LobbySearch_Cancel();
  BrNet()->LobbySearch_Changed();
}
// Translates a display row into a result index. With order {2, 0, 1}, row 0 gives result 2. A row
// past the capacity or an entry past the current count falls back to 0, even when the list is
// empty, so callers check the row against the count first.
uint32_t BrResultIndex(uint32_t row) {
  const uint32_t count = BrNet()->LobbySearch_ResultCount();
  const uint32_t index = row < kLobbySearchCapacity ? BrSlots()->order[row] : 0;
  return index < count ? index : 0;
}
void BrClear(char16_t* text) { text[0] = 0; }
// Copies at most capacity - 1 characters and terminates the text; null gives an empty string. The
// capacity must be at least 1, because the terminator is written in every case.
void BrCopy(char16_t* out, uint32_t capacity, const char16_t* text) {
  uint32_t i = 0;
  for (; text && text[i] && i + 1 < capacity; ++i) out[i] = text[i];
  out[i] = 0;
}
// The answer to a query is the printed text, "1" or "0". The return value only says that the
// command worked, so a "0" from here still returns true, whereas BrFail prints its text and
// returns false.
bool BrAnswer(bool on) {
  Console_Print(on ? u"1" : u"0");
  return true;
}
bool BrFail(const char16_t* text) {
  Console_Print(text);
  return false;
}

// The selected row's result; null in a lobby, for a row out of range or a
// negative one.
LobbySearchResult* BrSelected() {
  if (g_browser.selectedRow < 0) return nullptr;
  return ServerBrowser_GetResult(uint32_t(g_browser.selectedRow));
}

// A missing name compares equal to anything, so null never reaches the string compare.
int BrCompareNames(const char16_t* a, const char16_t* b) {
  if (!a || !b) return 0;
  return WString_CompareNoCase(a, b);
}

// The qsort callback: the elements are result indices, not results, so both are looked up in the
// network service before comparing. The null check is needed because ServerBrowser_Compare
// dereferences both arguments.
int BrSortEntries(const void* a, const void* b) {
  NetService* net = BrNet();
  const LobbySearchResult* ra = net->LobbySearch_Result(*static_cast<const uint16_t*>(a));
  const LobbySearchResult* rb = net->LobbySearch_Result(*static_cast<const uint16_t*>(b));
  if (!ra || !rb) return 0;
  return ServerBrowser_Compare(ra, rb);
}

// Picking the current key again flips the direction, and a new key starts ascending. After Init
// (key 5, ascending) the first latency sort therefore turns descending, and a following name sort
// is ascending.
bool BrSortBy(int32_t key) {
  if (g_browser.sortKey == key) {
    g_browser.ascending = !g_browser.ascending;
  } else {
    g_browser.sortKey = key;
    g_browser.ascending = true;
  }
  if (BrSlots()->compare) {
    // Starting from the identity order guarantees that the first count entries are exactly the
    // indices 0 to count - 1. Sorting only that part of an older, permuted order could leave
    // indices of absent results among the visible rows.
    BrResetOrder();
    uint32_t count = BrNet()->LobbySearch_ResultCount();
    if (count > kLobbySearchCapacity) count = kLobbySearchCapacity;
    std::qsort(BrSlots()->order, count, sizeof(uint16_t), &BrSortEntries);
  }
  return true;
}

// ---- commands

bool BrInit(bool) {
  // Allocated only when absent, so a second Init without DeInit does not leak the array. The
  // trailing parentheses zero the entries, and 0 means that a row has no stamp yet.
  if (!g_browser.pingStamps) g_browser.pingStamps = new uint32_t[kLobbySearchCapacity]();
  LobbySearchSlots* slots = BrSlots();
  g_browser.ascending = true;
  slots->compare = &ServerBrowser_Compare;
  g_browser.sortKey = 5;
  // Set to true here so that no automatic search starts by default. Only with a sign-in state
  // above 4 and no pending invitation is it replaced below, and it then becomes false, which lets
  // the first update search, unless the player joined from an invitation.
  g_browser.firstRefreshDone = true;
  g_browser.wentBack = false;
  g_browser.autoRefresh = true;
  g_browser.lastListUpdate = 0;
  slots->kindMask = 1;
  for (int32_t& k : slots->keys) k = -1;
  if (BrNet()->PlatformSignInState() > 4 && !BrNet()->InvitationPending())
    g_browser.firstRefreshDone = BrNet()->JoinedFromInvitation();
  return true;
}
// The per-frame step. The automatic refresh is tried once: the flag is set whether or not
// ServerBrowser_Refresh actually started a search.
bool BrUpdate(bool) {
  ServerBrowser_UpdateFilters();
  if (!g_browser.firstRefreshDone && g_browser.autoRefresh) {
    ServerBrowser_Refresh(false);
    g_browser.firstRefreshDone = true;
  }
  // wentBack is a latch, so the page is left once when the lobby system goes inactive instead of
  // on each following frame. Init and DeInit arm it again.
  if (!BrNet()->LobbyActive() && !g_browser.wentBack) {
    g_browser.wentBack = true;
    if (MenuPage* page = GUIMenu_FindPage(kServerBrowserPageId)) GUIMenu_GoBack(page);
  }
  return true;
}
// With the stamps freed and null, ServerBrowser_Refresh does nothing and the ping bars stay dark
// until the next Init. The sort key, direction and selected row are not touched here.
bool BrDeInit(bool) {
  g_browser.autoRefresh = false;
  delete[] g_browser.pingStamps;
  g_browser.pingStamps = nullptr;
  g_browser.lastListUpdate = 0;
  BrCancelSearch();
  BrSlots()->state = 0;
  BrSlots()->kindMask = 1;
  g_browser.wentBack = false;
  return true;
}
bool BrBack(bool) {
  LobbyMenusHooks_Get()->LobbyMenus_LeaveMultiplayer();
  FrontEnd_Transition("leaderboards-mainmenu", false, false);
  return true;
}
bool BrRefresh(bool help) { return ServerBrowser_Refresh(help); }
bool BrCanRefresh(bool) { return BrAnswer(BrNet()->LobbyActive() && !BrSearching()); }
bool BrCancelRefresh(bool) {
  BrCancelSearch();
  BrSlots()->state = 0;
  return true;
}
bool BrIsRefreshing(bool) { return BrAnswer(BrListing()); }
bool BrNoResults(bool) { return BrAnswer(!BrListing() && BrNet()->LobbySearch_ResultCount() == 0); }
// The quick-match searching popup belongs to the status popups; without
// them nothing is queued.
bool BrFindQuickmatch(bool help) {
  if (!help) QuickMatchSearchPopup_Open();
  return true;
}
bool BrDoListAction(bool) {
  if (LobbySearchResult* r = BrSelected())
    BrNet()->LobbySearch_ListAction(r, BrResultIndex(uint32_t(g_browser.selectedRow)), 0);
  return true;
}

// Runs when the password popup is confirmed. It keeps up to 31 characters plus the terminator,
// wipes the popup's input so the password does not linger there, and only raises a flag;
// ServerBrowser_RunPendingJoin does the join later.
void BrPasswordConfirmed() {
  MessageBoxVariables& box = MessageBox_Variables();
  BrCopy(BrSlots()->join.typedPassword, 32, box.textInput);
  BrClear(box.textInput);
  g_browser.pendingJoin = true;
}
// Joins the selected row, or opens the password popup and returns without joining. Being in a
// lobby already, or having a selection outside the list, is not an error: the command does nothing
// and returns true.
bool BrJoinLobby(bool) {
  if (BrNet()->LobbyState() != 0 || g_browser.selectedRow < 0 ||
      uint32_t(g_browser.selectedRow) >= BrNet()->LobbySearch_ResultCount())
    return true;
  LobbyJoinTexts& join = BrSlots()->join;
  // Drops a password left from an earlier attempt, so that joining an open lobby does not carry it
  // along.
  if (!BrNet()->LobbyExists()) BrClear(join.joinPassword);
  LobbySearchResult* r = BrSelected();
  if (r && r->hasPassword) {
    BrClear(join.typedPassword);
    FrontendPopups_Get()->FrontEndPopup_Open(kServerBrowserPasswordText, kBrowserMenuTable, 0, &BrPasswordConfirmed,
                                             nullptr, 0x24);
    return true;
  }
  ServerBrowser_JoinResult(uint32_t(g_browser.selectedRow));
  return true;
}
// Limits how often the list is refilled. Asking has a side effect, because a "1" restarts the
// interval: after an update at 1000 ms, a call at 1030 answers "0" and one at 1031 answers "1".
// The unsigned subtraction stays correct when the clock wraps.
bool BrAllowUpdate(bool help) {
  if (help) {
    Console_PrintfNarrow("Populate lobby listbox with players name and stats.");
    return true;
  }
  const uint32_t now = BrNow();
  if (now - g_browser.lastListUpdate >= 31) {
    g_browser.lastListUpdate = now;
    return BrAnswer(true);
  }
  return BrAnswer(false);
}

// Generates one command per sort key. The numbers passed in must match the cases in
// ServerBrowser_Compare.
#define BR_SORT(fn, key, text)   \
  bool fn(bool help) {           \
    if (help) {                  \
      Console_PrintfNarrow(text); \
      return true;               \
    }                            \
    return BrSortBy(key);        \
  }
BR_SORT(BrSortName, 0,
        "Set sorting search results by server name. If already set then toggle ascending or descending sort.")
BR_SORT(BrSortType, 1,
        "Set sorting search results by gametype. If already set then toggle ascending or descending sort.")
BR_SORT(BrSortMap, 2, "Set sorting search results by map. If already set then toggle ascending or descending sort.")
BR_SORT(BrSortPlayers, 3,
        "Set sorting search results by player count. If already set then toggle ascending or descending sort.")
BR_SORT(BrSortProgress, 4,
        "Set sorting search results by in game/lobby. If already set then toggle ascending or descending sort.")
BR_SORT(BrSortLatency, 5,
        "Set sorting search results by latency. If already set then toggle ascending or descending sort.")
#undef BR_SORT

// Selected-row queries.
bool BrVisSelected(bool) {
  if (BrListing()) return BrFail(u"0");
  if (!BrSelected()) return BrFail(u"0");
  return BrAnswer(true);
}
// Tests one bit of the result's options by position: bit 0 marks a dedicated server and bit 18
// friendly fire. The row callbacks use masks instead, where 2u is bit 1, the game in progress.
bool BrSelectedBit(uint32_t bit) {
  LobbySearchResult* r = BrSelected();
  if (!r) return BrFail(u"0");
  return BrAnswer((r->optionBits >> bit) & 1u);
}
bool BrSelDedicated(bool) { return BrSelectedBit(0); }
bool BrSelFriendlyFire(bool) { return BrSelectedBit(18); }
bool BrSelIsTimeLimit(bool) {
  LobbySearchResult* r = BrSelected();
  return r ? BrAnswer(r->timeLimitMins != 0) : BrFail(u"0");
}
// A limit of 0 prints an empty text and still succeeds; only a missing selection returns false.
// The score limit below follows the same rule.
bool BrSelTimeLimit(bool) {
  LobbySearchResult* r = BrSelected();
  if (!r) return BrFail(u"");
  if (r->timeLimitMins) Console_Printf(u"%d", int32_t(r->timeLimitMins));
  else Console_Print(u"");
  return true;
}
bool BrSelIsScoreLimit(bool) {
  LobbySearchResult* r = BrSelected();
  return r ? BrAnswer(r->scoreLimit != 0) : BrFail(u"0");
}
bool BrSelScoreLimit(bool) {
  LobbySearchResult* r = BrSelected();
  if (!r) return BrFail(u"");
  if (r->scoreLimit) Console_Printf(u"%d", r->scoreLimit);
  else Console_Print(u"");
  return true;
}
bool BrSelWind(bool) {
  static const uint32_t kWindTexts[4] = {0x643FDCD4u, 0xC12B5238u, 0x5175C611u, 0x643D0B3Eu};
  LobbySearchResult* r = BrSelected();
  if (!r) return BrFail(u"");
  // Checked before the value is used as an index, since the table has just four entries.
  if (r->windStrength > 3) {
    Console_Print(u"");
    return true;
  }
  const char16_t* text = TextTable_Find(kBrowserMenuTable, kWindTexts[r->windStrength]);
  if (!text) return false;
  Console_Printf(u"%s", text);
  return true;
}

// Row callbacks.
LobbySearchResult* BrRow(uint32_t row, bool noArgument, bool help) {
  return (noArgument || help) ? nullptr : ServerBrowser_GetResult(row);
}
bool BrListJoin(uint32_t row, bool noArgument, bool help) {
  if (!BrRow(row, noArgument, help)) return BrFail(u"0");
  ServerBrowser_StopAndJoin(row);
  return true;
}
bool BrDesc(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r) return BrFail(u"");
  // Room for 39 characters and the terminator; longer lobby names are cut.
  char16_t name[40];
  BrCopy(name, 40, LobbyResult_GetName(r));
  Console_Printf(u"%s", name);
  return true;
}
bool BrMapName(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r) return BrFail(u"");
  const char16_t* name = Level_GetDisplayName(r->map);
  Console_Printf(u"%s", name ? name : u"");
  return true;
}
// Game types up to 3 give an empty text and a failed return. The player count and the lobby and
// progress queries below apply the same limit.
bool BrGameType(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r || r->gameType <= 3) return BrFail(u"");
  Console_Printf(u"%S", GameType_ShortName(r->gameType));
  return true;
}
bool BrNumPlayers(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r || r->gameType <= 3) return BrFail(u"");
  Console_Printf(u"%d/%d", r->currentPlayers, r->maxPlayers);
  return true;
}
// The inverse of BrInProgress on the same option bit, except that a row with no result or with a
// game type up to 3 answers "0" to both.
bool BrInLobby(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r || r->gameType <= 3) return BrFail(u"0");
  return BrAnswer((r->optionBits & 2u) == 0);
}
bool BrInProgress(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r || r->gameType <= 3) return BrFail(u"0");
  return BrAnswer((r->optionBits & 2u) != 0);
}
bool BrPingBar(uint32_t row, bool noArgument, bool help, uint32_t bar) {
  if (noArgument || help) return BrFail(u"0");
  return BrAnswer(ServerBrowser_IsPingBarLit(row, bar));
}
bool BrPingA(uint32_t row, bool n, bool h) { return BrPingBar(row, n, h, 0); }
bool BrPingB(uint32_t row, bool n, bool h) { return BrPingBar(row, n, h, 1); }
bool BrPingC(uint32_t row, bool n, bool h) { return BrPingBar(row, n, h, 2); }
bool BrPingD(uint32_t row, bool n, bool h) { return BrPingBar(row, n, h, 3); }
bool BrPingE(uint32_t row, bool n, bool h) { return BrPingBar(row, n, h, 4); }
bool BrPingRange(uint32_t row, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Output the ping range from 0 to 1.");
    return true;
  }
  if (!BrRow(row, noArgument, help)) return BrFail(u"0");
  // Uses the highest lit bar rather than the ping itself, so the value follows the animation. A
  // settled ping of 100 lights bars 0 to 2, giving 0.2 * 3 = 0.6; with no bar lit, -1 gives 0.
  int32_t highest = -1;
  for (uint32_t bar = 0; bar < 5; ++bar)
    if (ServerBrowser_IsPingBarLit(row, bar)) highest = int32_t(bar);
  Console_Printf(u"%f", 0.2 * double(highest + 1));
  return true;
}
bool BrPingActual(uint32_t row, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Output the numeric value of the servers ping.");
    return true;
  }
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r) return BrFail(u" ");
  // These three negative pings are not shown as numbers. The row prints a blank and succeeds,
  // whereas a missing row prints the same blank and returns false.
  if (r->ping == -2 || r->ping == -3 || r->ping == -4 || r->gameType < 4) {
    Console_Print(u" ");
    return true;
  }
  Console_Printf(u"%d", int32_t(r->ping));
  return true;
}
// Compares the masked bit with the wanted state, which lets the dedicated and peer-to-peer queries
// share bit 0 with opposite answers.
bool BrRowBit(uint32_t row, bool noArgument, bool help, uint32_t mask, bool set) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r) return BrFail(u"0");
  return BrAnswer(((r->optionBits & mask) != 0) == set);
}
bool BrIsDedicated(uint32_t row, bool n, bool h) { return BrRowBit(row, n, h, 1u, true); }
bool BrIsPeerToPeer(uint32_t row, bool n, bool h) { return BrRowBit(row, n, h, 1u, false); }
bool BrHasPassword(uint32_t row, bool noArgument, bool help) {
  LobbySearchResult* r = BrRow(row, noArgument, help);
  if (!r) return BrFail(u"0");
  return BrAnswer(r->hasPassword != 0);
}
bool BrIsSelected(uint32_t row, bool noArgument, bool help) {
  if (!BrRow(row, noArgument, help)) return BrFail(u"0");
  return BrAnswer(g_browser.selectedRow >= 0 && uint32_t(g_browser.selectedRow) == row);
}

// Creates the command object and hands it to the console registry; no pointer to it is kept here.
void BrNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void BrRowCommand(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

ServerBrowserState& ServerBrowser_State() { return g_browser; }
void ServerBrowser_SetClock(uint32_t (*now)()) { g_browserClock = now; }

// The stamps must be freed before the assignment overwrites their pointer. Assigning in place
// keeps the address of selectedRow, which the console variable is bound to. A clock set through
// ServerBrowser_SetClock survives.
void ServerBrowser_Reset() {
  delete[] g_browser.pingStamps;
  g_browser = ServerBrowserState();
}

// The row is checked against the count before it is translated, because BrResultIndex would
// otherwise turn a bad row into result 0.
LobbySearchResult* ServerBrowser_GetResult(uint32_t row) {
  NetService* net = BrNet();
  if (net->LobbyState() != 0 || row >= net->LobbySearch_ResultCount()) return nullptr;
  return net->LobbySearch_Result(BrResultIndex(row));
}

// Both results must be non-null. Pings of 40 and 120 give -80 ascending and 80 descending; ties
// stay 0 either way, and an unknown key makes all results equal. Ascending progress puts games
// still in the lobby ahead of running ones.
int ServerBrowser_Compare(const LobbySearchResult* a, const LobbySearchResult* b) {
  int value = 0;
  switch (g_browser.sortKey) {
    case 0:
      value = BrCompareNames(LobbyResult_GetName(a), LobbyResult_GetName(b));
      break;
    case 1:
      value = a->gameType - b->gameType;
      break;
    case 2:
      value = BrCompareNames(Level_GetDisplayName(a->map), Level_GetDisplayName(b->map));
      break;
    case 3:
      value = a->currentPlayers - b->currentPlayers;
      break;
    case 4: {
      const bool pa = (a->optionBits & 2u) != 0, pb = (b->optionBits & 2u) != 0;
      value = pa == pb ? 0 : (pa ? 1 : -1);
      break;
    }
    case 5:
      value = int(a->ping) - int(b->ping);
      break;
    default:
      break;
  }
  return g_browser.ascending ? value : -value;
}

// While a row is unstamped, a single lit bar runs from bar 0 to bar 4, moving every 200 ms. Once
// the ping is known and the run returns to bar 0, the query itself stamps the row, and the earned
// bars then fill in one after another. Stamps belong to display rows, not to results.
bool ServerBrowser_IsPingBarLit(uint32_t row, uint32_t bar) {
  const LobbySearchResult* r = ServerBrowser_GetResult(row);
  if (!r || !g_browser.pingStamps || row >= kLobbySearchCapacity || bar > 4) return false;
  const int32_t ping = r->excluded ? -3 : r->ping;
  const uint32_t now = BrNow();
  uint32_t& stamp = g_browser.pingStamps[row];
  if (stamp != 0) {
    if (r->excluded || ping < 0) return false;
    const uint32_t bars = ping < 40 ? 5 : ping < 80 ? 4 : ping < 150 ? 3 : ping < 400 ? 2 : 1;
    // A ping of 100 earns three bars. With a stamp of 1000, bar 0 lights from 1001 ms, bar 1 from
    // 1201 and bar 2 from 1401.
    return bar < bars && now > stamp + bar * 200;
  }
  const uint32_t t = now / 200;
  // True when t is a positive multiple of 5: the subtraction wraps, and 2^32 leaves 1 when divided
  // by 5. At 1000 ms, t is 5 and the remainder is 1. At t = 0 it is 0, so a stamp is at least 1000
  // and cannot be mistaken for the unstamped 0.
  if (ping != kLobbyPingUnmeasured && (0u - t) % 5 == 1) {
    stamp = now;
    return false;
  }
  // The same wrapped remainder picks the running bar: at 1200 ms t is 6, and 1 - 6 leaves 1, so
  // bar 1 is lit.
  return (bar - t) % 5 == 1;
}

bool ServerBrowser_Refresh(bool help) {
  if (help || !g_browser.pingStamps) return true;
  if (const ConsoleVariable* ranked = Console_FindVariable(u"Network.Lobby.UseRankedMatch"))
    if (ranked->type == kConsoleVarBool && *static_cast<const bool*>(ranked->desc.storage)) return true;
  NetService* net = BrNet();
  if (!net->LobbyActive() || BrSearching()) return true;
  LobbySearchFilter filters[6];
  const uint32_t count = LobbyMenusHooks_Get()->LobbyMenus_BuildSearchFilters(filters, 6);
  // Zeroed stamps make each row run its waiting animation again for the new results.
  for (uint32_t i = 0; i < kLobbySearchCapacity; ++i) g_browser.pingStamps[i] = 0;
  g_browser.selectedRow = 0;
  // Called directly because BrCancelSearch would return early: the check above has already ruled
  // out states 1 to 3.
  net->LobbySearch_Cancel();
  BrResetOrder();
  LobbySearchSlots* slots = BrSlots();
  slots->filter = &LobbyFilter_Matches;
  const LobbyFilterRecord* f = LobbyFilter_Live();
  // The first switch contributes bits 1 and 2, the second bit 0, so both together give 7 and
  // neither gives 0. The mask and the filter function are set before the search starts.
  slots->kindMask = (f->switches[0] ? 6u : 0u) + (f->switches[1] ? 1u : 0u);
  net->LobbySearch_Start(filters, count > 6 ? 6 : count);
  return true;
}

// The order of steps matters: the cancel needs the old state, and the row must be translated
// before the order is reset, or a sorted list would join a different lobby than the one shown.
void ServerBrowser_StopAndJoin(uint32_t row) {
  BrCancelSearch();
  GameMultiplayerSocial_Get()->ResetVote();
  BrSlots()->state = 0;
  BrNet()->LobbySearch_JoinResult(BrResultIndex(row));
  BrResetOrder();
}

void ServerBrowser_JoinResult(uint32_t row) {
  NetService* net = BrNet();
  LobbySearchResult* r = ServerBrowser_GetResult(row);
  if (!r) return;
  LobbyJoinTexts& join = BrSlots()->join;
  // The typed password has to be in the join texts before ServerBrowser_StopAndJoin begins the
  // join. It is used only when the lobby has a password and no lobby exists yet.
  if (r->hasPassword && !net->LobbyExists()) BrCopy(join.joinPassword, 32, join.typedPassword);
  ServerBrowser_StopAndJoin(row);
  join.joiningName = LobbyResult_GetName(r);
  BrCopy(join.joinedName, 40, join.joiningName);
  if (net->LobbyExists()) net->Lobby_MarkNameSet();
  // The passwords have done their work: none stays in memory after the
  // attempt.
  BrClear(join.typedPassword);
  BrClear(join.joinPassword);
}

void ServerBrowser_RunPendingJoin() {
  if (!g_browser.pendingJoin) return;
  // Cleared before the attempt, so one confirmed password leads to one try at most, even if the
  // selected row no longer has a result.
  g_browser.pendingJoin = false;
  if (g_browser.selectedRow >= 0) ServerBrowser_JoinResult(uint32_t(g_browser.selectedRow));
}

// The names are the contract with the menu data. Commands registered through BrNoArg concern the
// page or the selected row, while those through BrRowCommand receive a row number.
void ServerBrowser_Register() {
  BrNoArg(u"Frontend.Browse.Init", &BrInit);
  BrNoArg(u"Frontend.Browse.Update", &BrUpdate);
  BrNoArg(u"Frontend.Browse.DeInit", &BrDeInit);
  BrNoArg(u"Frontend.Browse.Back", &BrBack);
  BrNoArg(u"Frontend.Browse.Refresh", &BrRefresh);
  BrNoArg(u"Frontend.Browse.CanRefresh", &BrCanRefresh);
  BrNoArg(u"Frontend.Browse.CancelRefresh", &BrCancelRefresh);
  BrNoArg(u"Frontend.Browse.IsRefreshing", &BrIsRefreshing);
  BrNoArg(u"Frontend.Browse.NoResults", &BrNoResults);
  BrNoArg(u"Frontend.Browse.FindQuickmatch", &BrFindQuickmatch);
  BrNoArg(u"Frontend.Browse.DoListAction", &BrDoListAction);
  BrNoArg(u"Frontend.Browse.JoinLobby", &BrJoinLobby);
  BrNoArg(u"Frontend.Browse.SortServerName", &BrSortName);
  BrNoArg(u"Frontend.Browse.SortGametype", &BrSortType);
  BrNoArg(u"Frontend.Browse.SortMap", &BrSortMap);
  BrNoArg(u"Frontend.Browse.SortPlayers", &BrSortPlayers);
  BrNoArg(u"Frontend.Browse.SortProgress", &BrSortProgress);
  BrNoArg(u"Frontend.Browse.SortLatency", &BrSortLatency);
  BrNoArg(u"Frontend.Browse.ServerListAllowUpdate", &BrAllowUpdate);
  BrNoArg(u"Frontend.Browse.Vis.Selected", &BrVisSelected);
  BrNoArg(u"Frontend.Browse.Vis.Selected.IsDedicated", &BrSelDedicated);
  BrNoArg(u"Frontend.Browse.Vis.Selected.IsFriendlyFire", &BrSelFriendlyFire);
  BrNoArg(u"Frontend.Browse.Vis.Selected.IsTimeLimit", &BrSelIsTimeLimit);
  BrNoArg(u"Frontend.Browse.Pop.Selected.TimeLimit", &BrSelTimeLimit);
  BrNoArg(u"Frontend.Browse.Vis.Selected.IsScoreLimit", &BrSelIsScoreLimit);
  BrNoArg(u"Frontend.Browse.Pop.Selected.ScoreLimit", &BrSelScoreLimit);
  BrNoArg(u"Frontend.Browse.Pop.Selected.WindStrength", &BrSelWind);
  BrRowCommand(u"Frontend.Browse.ListJoinGame", &BrListJoin);
  BrRowCommand(u"Frontend.Browse.Pop.Desc", &BrDesc);
  BrRowCommand(u"Frontend.Browse.Pop.MapName", &BrMapName);
  BrRowCommand(u"Frontend.Browse.Pop.GameType", &BrGameType);
  BrRowCommand(u"Frontend.Browse.Vis.NumPlayers", &BrNumPlayers);
  BrRowCommand(u"Frontend.Browse.Vis.InLobby", &BrInLobby);
  BrRowCommand(u"Frontend.Browse.Vis.InProgress", &BrInProgress);
  BrRowCommand(u"Frontend.Browse.Vis.PingA", &BrPingA);
  BrRowCommand(u"Frontend.Browse.Vis.PingB", &BrPingB);
  BrRowCommand(u"Frontend.Browse.Vis.PingC", &BrPingC);
  BrRowCommand(u"Frontend.Browse.Vis.PingD", &BrPingD);
  BrRowCommand(u"Frontend.Browse.Vis.PingE", &BrPingE);
  BrRowCommand(u"Frontend.Browse.Pop.PingRange", &BrPingRange);
  BrRowCommand(u"Frontend.Browse.Pop.PingActual", &BrPingActual);
  BrRowCommand(u"Frontend.Browse.Vis.IsDedicated", &BrIsDedicated);
  BrRowCommand(u"Frontend.Browse.Vis.IsPeerToPeer", &BrIsPeerToPeer);
  BrRowCommand(u"Frontend.Browse.Vis.HasPassword", &BrHasPassword);
  BrRowCommand(u"Frontend.Browse.Vis.IsSelected", &BrIsSelected);
  // The variable writes straight into the state and accepts the full integer range, so code
  // reading selectedRow has to check for negative values and for rows past the result count
  // itself.
  Console_RegisterVariable(u"Frontend.Browse.SelectedGame", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_browser.selectedRow, INT32_MIN, INT32_MAX));
  LobbyFilter_Register();
  LobbyFilter_RegisterCommands();
}
