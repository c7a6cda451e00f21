/*
 * Puts questions and notices into the GUI's message-box queue and carries the player's answer back
 * to the caller. One-off questions are heap objects that own their two callbacks, while the
 * confirm question, the benchmark results and the continue notice are single objects used again
 * and again. They share g_popups, which counts the live one-off popups and holds the countdown
 * text, the display revert and the page to open next. A popup's OnFrame returns 0 to stay up and
 * nonzero to end. FrontEndPopups_Construct must run before the shared popups can be requested.
 */
#include "frontend/popups/front_end_popups.h"

#include <cstdlib>
#include <new>

#include "app/console.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_lobby_menus.h"
#include "frontend/controller/frontend_match_rules.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/popups/multiplayer_popups.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "foundation/containers/string.h"
#include "gui/manager/gui_menu.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kCountdownCapacity = 260;
constexpr uint32_t kPopupLineCapacity = 256;
constexpr uint32_t kContinueMinimumMs = 1000;

// The popups' state: how many live, the frame the last one went, the
// popups made once, the confirm popup's countdown and revert, and the page
// the continue notice opens.
struct FrontEndPopupsState {
  // Raised by the FrontEndPopup constructor and lowered by its destructor; LobbyStatusPopup stays
  // away while it is not 0.
  uint32_t liveCount = 0;
  uint32_t lastDestroyedFrame = 0;
  ConfirmPopup* confirm = nullptr;
  BenchmarkResultsPopup* results = nullptr;
  CampaignContinuePopup* continuePopup = nullptr;
  // Owned here: allocated by ConfirmPopup::OnShow, freed and nulled by its OnClose.
  char16_t* countdown = nullptr;
  // Doubles as a mark: a confirm question whose noFn equals this pointer is the timed one.
  void (*displayRevert)() = nullptr;
  uint32_t revertSeconds = 15;
  uint32_t pageToOpen = 0;
};

FrontEndPopupsState g_popups;

uint32_t PopupNowMs() { return uint32_t(FrameClock_Get().milliseconds); }

// Modes 0 to 4 count as a connection in progress, and so does a pending invitation.
bool PopupConnectionPending() {
  const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
  return (mode >= 0 && mode <= 4) || FrontendLobby_Get()->Lobby_InvitePending();
}

void PopupPrintTextOr(uint32_t table, uint32_t key, const char16_t* fallback) {
  if (const char16_t* text = TextTable_Find(table, key)) {
    Console_Print(text);
  } else if (fallback) {
    Console_Print(fallback);
  }
}

void PopupFreeFunctor(Functor* f) { Functor_Delete(f); }

// The functor on the stack is cloned to the heap because FrontEndPopup deletes its callbacks. No
// function gives null, which the popup skips when it is answered.
Functor* PopupHeapFunctor(void (*fn)()) {
  if (!fn) return nullptr;
  FunctionFunctor f(fn);
  return f.CloneHeap();
}

}  // namespace

// ---- dynamic popups

FrontEndPopup::FrontEndPopup(uint32_t textId_, uint32_t tableId, int32_t priority_, Functor* yes_, Functor* no_,
                             uint32_t style_)
    : MessageBox(style_, priority_, textId_), yes(yes_), no(no_) {
  textTableId = tableId;
  ++g_popups.liveCount;
}

// The frame is recorded so that LobbyStatusPopup::IsWanted can sit out the frame in which a
// question went away.
FrontEndPopup::~FrontEndPopup() {
  PopupFreeFunctor(yes);
  PopupFreeFunctor(no);
  yes = no = nullptr;
  --g_popups.liveCount;
  g_popups.lastDestroyedFrame = FrameClock_Get().frameCounter;
}

int32_t FrontEndPopup::OnAccept() {
  if (yes) yes->Invoke();
  return 1;
}

int32_t FrontEndPopup::OnDecline() {
  if (no) no->Invoke();
  return 1;
}

int32_t FrontEndPopup::OnFrame() {
  // A pending invitation (or the lobby's error 3) declines the question.
  if (FrontendGameStates_Get()->TopMode_Current() == kTopModeFrontEnd &&
      (FrontendLobby_Get()->Lobby_InvitePending() || FrontendLobby_Get()->Lobby_ErrorCode() == 3))
    return OnDecline();
  return 0;
}

bool FrontEndPopup::PopulateDialog() {
  if (textProvider) {
    textProvider->Invoke();
    return true;
  }
  return MessageBox::PopulateDialog();
}

bool FrontEndPopup_Open(uint32_t textId, uint32_t tableId, int32_t priority, Functor* yes, Functor* no,
                        uint32_t style) {
  FrontEndPopup* popup = new (std::nothrow) FrontEndPopup(textId, tableId, priority, yes, no, style);
  if (!popup) {
    // The callbacks were handed over; nobody else frees them.
    PopupFreeFunctor(yes);
    PopupFreeFunctor(no);
    return false;
  }
  // True makes the queue the owner, so after a success the popup must not be deleted here.
  if (!MessageBox_Show(popup, true)) {
    delete popup;  // frees the callbacks with it
    return false;
  }
  return true;
}

bool FrontEndPopup_OpenFn(uint32_t textId, uint32_t tableId, int32_t priority, void (*yes)(), void (*no)(),
                          uint32_t style) {
  return FrontEndPopup_Open(textId, tableId, priority, PopupHeapFunctor(yes), PopupHeapFunctor(no), style);
}

uint32_t FrontEndPopup_LiveCount() { return g_popups.liveCount; }
uint32_t FrontEndPopup_LastDestroyedFrame() { return g_popups.lastDestroyedFrame; }

void FrontEndPopup_VPrintf(const char16_t* format, FormatArgList& values) {
  char16_t line[kPopupLineCapacity];
  line[0] = 0;
  if (format) String_VFormatWide(line, format, kPopupLineCapacity, values, 1);
  uint32_t n = 0;
  while (line[n]) ++n;
  // Testing n first keeps an empty or all-blank line from being read before its start. A line
  // "Done \n" loses the newline, then the space, and prints as "Done".
  while (n > 0 && (line[n - 1] == u' ' || line[n - 1] == u'\t' || line[n - 1] == u'\n' || line[n - 1] == u'\r'))
    line[--n] = 0;
  Console_Print(line);
}

namespace {
template <class... T>
void PopupPopupPrintf(const char16_t* format, const T&... values) {
  // The leading FormatArg(0) keeps the array from having no elements when no values are passed.
  // The list starts one past it, so two values give a count of 2 and the filler is skipped.
  const FormatArg store[] = {FormatArg(0), FormatArg(values)...};
  FormatArgList list{store + 1, uint32_t(sizeof...(T)), 0};
  FrontEndPopup_VPrintf(format, list);
}
}  // namespace

// ---- the shared yes/no question

ConfirmPopup::ConfirmPopup() : MessageBox(8, 0, 0) {}

// The order of the tests matters. In multiplayer a pending connection ends the question without
// running noFn, unless LobbyMenus_LaunchAbort() is true; the timed revert comes next, and the
// automatic No last.
int32_t ConfirmPopup::OnFrame() {
  if (!FrontendGameMode_Get()->Game_IsSinglePlayer()) {
    if (PopupConnectionPending() && !FrontendLobbyMenus_Get()->LobbyMenus_LaunchAbort()) return 1;
    const int32_t state = GameFlow_Vars().state.current;
    if (FrontendMatchRules_Get()->Rules_MatchEndTime() != 0.0f && yesFn == &Game_ReturnToFrontEnd && state >= 4 &&
        state <= 6)
      return 1;
  }
  // ConfirmPopup_RemainingMs gives the largest unsigned value for a question that is not timed, so
  // such a question cannot pass for one that has run out.
  if (g_popups.displayRevert && noFn == g_popups.displayRevert && ConfirmPopup_RemainingMs() == 0) {
    noFn();
    return 1;
  }
  if (PopupConnectionPending() && autoNo) {
    if (noFn) noFn();
    return 1;
  }
  return 0;
}

bool ConfirmPopup::PopulateDialog() {
  if (const char16_t* question = TextTable_Find(kPopupMenuTable, questionText)) {
    if (questionText != kConfirmDisplayQuestion) {
      Console_Print(question);
      return true;
    }
    // The display question needs both this text and the buffer from OnShow; lacking either, it
    // falls through to "Confirm?". The division drops the fraction, so 10800 ms left shows as 10.
    const char16_t* countdown = TextTable_Find(kPopupMenuTable, kConfirmDisplayCountdown);
    if (g_popups.countdown && countdown) {
      String_FormatWide(g_popups.countdown, countdown, kCountdownCapacity, 1, int32_t(ConfirmPopup_RemainingMs() / 1000));
      char16_t line[kPopupLineCapacity];
      String_FormatWide(line, u"%s \n \n %s", kPopupLineCapacity, 1, question, g_popups.countdown);
      Console_Print(line);
      return true;
    }
  }
  Console_Print(u"Confirm?");
  return true;
}

int32_t ConfirmPopup::OnAccept() {
  // Taken before yesPage opens, so that the back link and the go-back below refer to the page the
  // box came from.
  const uint32_t remembered = MessageBox_ReturnPage();
  if (yesPage != 0) {
    FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
    FrontendMenuPages_Get()->GUIMenu_OpenPage(yesPage, 0, true, true);
    if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(yesPage))
      FrontendMenuPages_Get()->GUIMenu_SetBackLink(yesPage, remembered, 0);
  }
  if (yesFn) yesFn();
  if (goBackOnYes) {
    if (MenuPage* page = GUIMenu_FindPage(remembered)) GUIMenu_GoBack(page);
  }
  return 1;
}

int32_t ConfirmPopup::OnDecline() {
  if (noFn) noFn();
  return 1;
}

void ConfirmPopup::OnShow() {
  // A buffer that is still there is kept, so showing the popup twice does not leak one.
  if (!g_popups.countdown) g_popups.countdown = static_cast<char16_t*>(std::calloc(kCountdownCapacity, sizeof(char16_t)));
}

void ConfirmPopup::OnClose() {
  std::free(g_popups.countdown);
  g_popups.countdown = nullptr;
}

// There is one shared object, so a request made while another question is up replaces that
// question's fields and functions in place.
bool ConfirmPopup_Request(const ConfirmRequest& q) {
  ConfirmPopup* p = ConfirmPopup_Get();
  if (!p) return false;
  p->questionText = q.questionText;
  p->yesPage = q.yesPage;
  MessageBox_SetStyle(p, q.style);
  p->goBackOnYes = q.goBackOnYes;
  p->autoNo = q.autoNo;
  p->yesFn = q.yesFn;
  p->noFn = q.noFn;
  return MessageBox_Show(p, false);
}

ConfirmPopup* ConfirmPopup_Get() { return g_popups.confirm; }

void ConfirmPopup_SetDisplayRevert(void (*revert)(), uint32_t timeoutSeconds) {
  g_popups.displayRevert = revert;
  g_popups.revertSeconds = timeoutSeconds;
}

uint32_t ConfirmPopup_RemainingMs() {
  ConfirmPopup* p = g_popups.confirm;
  if (!p || !g_popups.displayRevert || p->noFn != g_popups.displayRevert) return uint32_t(-1);
  const uint32_t limit = g_popups.revertSeconds * 1000u;
  // Unsigned subtraction stays right when the 32-bit millisecond count wraps. With a limit of 15
  // s, 4200 ms after showing leaves 15000 - 4200 = 10800; past the limit the result is 0 rather
  // than a wrapped number.
  const uint32_t elapsed = PopupNowMs() - p->shownAt;
  return elapsed >= limit ? 0 : limit - elapsed;
}

const char16_t* ConfirmPopup_CountdownBuffer() { return g_popups.countdown; }

// ---- the benchmark results

bool BenchmarkResultsPopup::IsWanted() {
  // Holds until OnAccept clears the finished mark, so results that come up while another page is
  // open wait for the main menu.
  return Benchmark_Figures().finished && FrontendGameStates_Get()->TopMode_Current() == kTopModeFrontEnd &&
         FrontendGameStates_Get()->TopMode_Requested() != kTopModeInGame &&
         FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kPopupMainMenuPage);
}

void BenchmarkResultsPopup::OnShow() { MessageBox_SetStyle(this, 2); }

bool BenchmarkResultsPopup::PopulateDialog() {
  const BenchmarkFigures f = Benchmark_Figures();
  PopupPopupPrintf(TextTable_Find(kPopupMenuTable, kBenchmarkResultsText), double(f.avgFps), double(f.minFps));
  return true;
}

BenchmarkResultsPopup* BenchmarkResultsPopup_Get() { return g_popups.results; }

int32_t BenchmarkResultsPopup::OnAccept() {
  Benchmark_ClearFinished();
  return 1;
}

// ---- the campaign-continue notice

void CampaignContinuePopup::OnShow() {
  Checkpoint_ClearBuffer();
  // The save slot of kind 1 holds the campaign's progress.
  if (ProfileRequest* slot = ProfileOp_FindRequest(1); slot && ProfileStore_Get().storeEnabled)
    ProfileOp_QueueLoad(slot);
}

int32_t CampaignContinuePopup::OnFrame() {
  if (FrontendProfile_Get()->ProfileOp_Pending() != 0) return 0;
  // Waits for pending profile work, such as the load OnShow queued, and then for more than 1000 ms
  // on screen. OnClose therefore reads the level after the load, and a quick load does not make
  // the notice flash by.
  return PopupNowMs() - shownAt > kContinueMinimumMs ? 1 : 0;
}

void CampaignContinuePopup::OnClose() {
  const uint32_t level = Profile_Get().progress.currentLevel;
  // With no current level in the profile, the target page is not opened at all.
  if (level == 0) return;
  const int32_t at = LevelList_IndexOf(level, false);
  if (at >= 0) MissionSelect_SelectLevel(at);
  g_popups.pageToOpen = targetPage;
  CampaignContinue_OpenTargetPage();
}

bool CampaignContinuePopup::PopulateDialog() {
  PopupPrintTextOr(kPopupMenuTable, kContinueNoticeText, u"");
  return true;
}

CampaignContinuePopup* CampaignContinuePopup_Get() { return g_popups.continuePopup; }

bool CampaignContinuePopup_Queue(uint32_t targetPage) {
  if (!g_popups.continuePopup) return false;
  g_popups.continuePopup->targetPage = targetPage;
  return MessageBox_Show(g_popups.continuePopup, false);
}

void CampaignContinue_OpenTargetPage() {
  const uint32_t page = g_popups.pageToOpen;
  // Cleared before the page is opened, so a failed open is not repeated and a later call without a
  // new notice does nothing.
  g_popups.pageToOpen = 0;
  if (page == 0) return;
  if (!GUIMenu_OpenPage(page, 0, true, true)) return;
  // Close the others, then link the opened page back to the campaign page.
  uint32_t ids[64];
  uint32_t count = 0;
  // The ids are copied first because closing a page can change the list being walked. The bound of
  // 64 protects the array; pages beyond it stay open.
  for (uint32_t i = 0; i < GUIMenu_OpenPageCount() && count < 64; ++i) ids[count++] = GUIMenu_OpenPageIdAt(i);
  for (uint32_t i = 0; i < count; ++i)
    if (ids[i] != page && !GUIMenu_IsPageClosing(ids[i])) FrontendMenuPages_Get()->GUIMenu_ClosePage(ids[i], false);
  FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kPopupCampaignPage, 0);
}

// ---- construction

void FrontEndPopups_Construct() {
  if (!g_popups.results) g_popups.results = new BenchmarkResultsPopup;
  if (!g_popups.confirm) g_popups.confirm = new ConfirmPopup;
  // The multiplayer status popups, the continue notice directly after the
  // co-operative partner's.
  MultiplayerPopups_ConstructPartner();
  if (!g_popups.continuePopup) g_popups.continuePopup = new CampaignContinuePopup;
  MultiplayerPopups_ConstructRest();
}

void FrontEndPopups_Destroy() {
  MultiplayerPopups_Destroy();
  delete g_popups.continuePopup;
  delete g_popups.confirm;
  delete g_popups.results;
  std::free(g_popups.countdown);
  // Back to start-up; the popups still live elsewhere keep their count.
  const uint32_t live = g_popups.liveCount;
  g_popups = FrontEndPopupsState{};
  // The surviving popups will still lower this count in their destructors. From a reset 0 the
  // unsigned count would wrap to 4294967295, and LobbyStatusPopup would take that for live
  // questions.
  g_popups.liveCount = live;
}
