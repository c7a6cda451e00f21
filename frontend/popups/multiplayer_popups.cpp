/*
 * Watches the lobby, the network link, the co-operative partner, the match search and restart
 * requests, and shows a message box when one of them concerns the player. The watching popups
 * decide in IsWanted whether to appear, take over the current state in OnShow, follow it in
 * OnFrame and steer the menu pages as they finish. The match search and the restart request are
 * opened by calls instead. Errors are ranked through shared codes: the lobby popup waits until the
 * link error is 0, and the game error until both the lobby and link errors are 0.
 */
#include "frontend/popups/multiplayer_popups.h"

#include "app/console.h"
#include "app/platform_glue/platform_glue.h"
#include "foundation/text/name_hash.h"
#include "foundation/text/text_format.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_loader.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_lobby_menus.h"
#include "frontend/controller/frontend_lobby_search.h"
#include "frontend/controller/frontend_match_rules.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/menus/main_menu.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/checkpoint.h"
#include "gui/manager/gui_menu.h"
#include "resources/text/text_table.h"

namespace {

// These are null until the construct functions have run and again after MultiplayerPopups_Destroy,
// which is why the open functions test them first.
CoopPartnerPopup* g_partner = nullptr;
LobbyStatusPopup* g_lobby = nullptr;
NetLinkStatusPopup* g_link = nullptr;
GameErrorPopup* g_gameError = nullptr;
QuickMatchSearchPopup* g_quickMatch = nullptr;
RestartRequestPopup* g_restart = nullptr;

// Covers the bits 0x200 and 0x400: 512 (0x200) and 1029 (0x405) count as link failures, 5 does
// not.
constexpr int32_t kLinkFailureBits = 0x600;
// Kept apart from real errors: it marks the player's own leave, so ErrorIsReal rejects it and the
// popup shows it in the activity style.
constexpr int32_t kLobbyErrorLeftByUser = 27;
// Lies outside the low five bits (0x1F) that LobbyStatusPopup::OnFrame tests for buttons, so this
// style alone gives a box the player cannot answer.
constexpr uint32_t kActivityStyle = 64;
// Pages named only by their ids: the lobby's sub-pages and the two the
// lobby popup closes with them.
constexpr uint32_t kLobbyOverlayPage = 0xC0BA9157u;
constexpr uint32_t kLobbyExtraPage = 0x1CD2386Du;
constexpr uint32_t kLobbyPageA = 0xF7E45575u;
constexpr uint32_t kLobbyPageAPartner = 0xECC964C4u;
constexpr uint32_t kLobbyPageB = 0xE0F55F44u;

uint32_t NowMs() { return uint32_t(FrameClock_Get().milliseconds); }

void PrintTextOr(uint32_t table, uint32_t key, const char16_t* fallback) {
  if (const char16_t* text = TextTable_Find(table, key)) {
    Console_Print(text);
  } else if (fallback) {
    Console_Print(fallback);
  }
}

bool SinglePlayer() { return FrontendGameMode_Get()->Game_IsSinglePlayer(); }
bool Adversarial() { return FrontendGameMode_Get()->Game_IsAdversarial(); }
bool FrontEndAdversarial() { return FrontendGameMode_Get()->Game_IsFrontEndAdversarial(); }
bool LinkFailure() { return (FrontendNetLink_Get()->NetLink_Error() & kLinkFailureBits) != 0; }
// Unlike PopupConnectionPending this leaves invitations out, so callers that care test
// Lobby_InvitePending beside it.
bool ConnectionPending() {
  const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
  return mode >= 0 && mode <= 4;
}
bool PageOpenNotClosing(uint32_t page) {
  return FrontendMenuPages_Get()->GUIMenu_IsPageOpen(page) && !FrontendMenuPages_Get()->GUIMenu_IsPageClosing(page);
}
// A page that is closing counts as no page, so the watching popups are not raised over one that is
// about to go.
bool NoCurrentPage() {
  const uint32_t page = FrontendMenuPages_Get()->GUIMenu_CurrentPageId();
  return page == 0 || FrontendMenuPages_Get()->GUIMenu_IsPageClosing(page);
}

// The session page of the front end's kind.
uint32_t SessionPage() {
  // Single player takes the co-operative page whatever the adversarial setting says.
  return !SinglePlayer() && FrontEndAdversarial() ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage;
}

// The lobby error falls back to 0 unless a lobby is still in a state.
void ClearLobbyErrorUnlessInState() {
  if (FrontendLobby_Get()->Lobby_State() == 0) FrontendLobby_Get()->Lobby_SetErrorCode(0);
}

void OpenWithBackLink(uint32_t page) { FrontendMenuPages_Get()->GUIMenu_OpenPage(page, 0, true, true); }

}  // namespace

// ---- the co-operative partner

bool CoopPartner_IsSyncing() {
  // Syncing means loading in game states 4 to 6 after the loadouts are confirmed. Adversarial
  // games ask Loadout_Confirmed, while co-operative ones wait for all loadouts.
  if (SinglePlayer() || !FrontendLoader_Get()->Loader_Loading()) return false;
  const int32_t state = FrontendGameStates_Get()->GameState_Current();
  if (state < 4 || state > 6) return false;
  return Adversarial() ? FrontendMatchRules_Get()->Loadout_Confirmed()
                       : FrontendMatchRules_Get()->Rules_AllLoadoutsConfirmed();
}

bool CoopPartner_IsShortOfPlayers() {
  if (SinglePlayer() || Adversarial() || FrontendGameStates_Get()->GameState_Current() != 11) return false;
  const int32_t outcome = FrontendMatchRules_Get()->Rules_OutcomeCode();
  // Outcome 3 belongs to PartnerLeft, and 7 is what CoopPartnerPopup::OnAccept writes, so a
  // shortage the player has accepted is not reported again.
  if (outcome == 3 || outcome == 4 || outcome == 7 || outcome == 8) return false;
  // With 2 players required, a lobby of 1 is short and a lobby of 2 is not.
  return FrontendLobbyMenus_Get()->LobbySystem_Initialised() &&
         FrontendLobby_Get()->Lobby_MemberCount() < FrontendMatchRules_Get()->Rules_RequiredPlayers();
}

namespace {
bool PartnerLeft() {
  return !SinglePlayer() && FrontendGameStates_Get()->GameState_Current() == 11 &&
         FrontendMatchRules_Get()->Rules_OutcomeCode() == 3;
}
}  // namespace

bool CoopPartnerPopup::IsWanted() {
  // OnAccept requests state 12; without this test the popup would be wanted again while that
  // request is still waiting.
  if (FrontendGameStates_Get()->GameState_Requested() == 12) return false;
  if (PartnerLeft() || CoopPartner_IsSyncing()) return true;
  return CoopPartner_IsShortOfPlayers();
}

void CoopPartnerPopup::OnShow() {
  elapsed = 0.0f;
  // The shared question and the restart request are taken down first, because this notice decides
  // how the game goes on.
  if (ConfirmPopup* q = ConfirmPopup_Get()) MessageBox_Remove(q);
  if (g_restart) MessageBox_Remove(g_restart);
  if (PartnerLeft() || CoopPartner_IsSyncing()) {
    MessageBox_SetStyle(this, kActivityStyle);
  } else if (CoopPartner_IsShortOfPlayers()) {
    MessageBox_SetStyle(this, 2);
  }
}

int32_t CoopPartnerPopup::OnFrame() {
  elapsed += FrameClock_Get().frameDelta;
  if (!SinglePlayer()) {
    // The partner's leaving is shown for 2 seconds and then accepted for the player; the time adds
    // up from the 0 set in OnShow.
    if (PartnerLeft()) return elapsed >= 2.0f ? OnAccept() : 0;
    // A shortage has no time limit: while it lasts, the box waits for the player's answer.
    if (CoopPartner_IsShortOfPlayers()) return 0;
  }
  const int32_t state = FrontendGameStates_Get()->GameState_Current();
  // The syncing notice closes when syncing is over and the game has reached state 7 or 8, not
  // merely when the loader stops.
  return !CoopPartner_IsSyncing() && (state == 7 || state == 8) ? 1 : 0;
}

int32_t CoopPartnerPopup::OnAccept() {
  if (PartnerLeft()) {
    // Only the player's own leave is wiped; another lobby error is kept for LobbyStatusPopup to
    // report.
    if (FrontendLobby_Get()->Lobby_ErrorCode() == kLobbyErrorLeftByUser) ClearLobbyErrorUnlessInState();
    FrontendNetGame_Get()->Game_ClearDisconnectReason();
    FrontendGameStates_Get()->GameState_Request(12);
  } else if (CoopPartner_IsShortOfPlayers()) {
    FrontendMatchRules_Get()->Rules_SetOutcomeCode(7);
  }
  return 1;
}

bool CoopPartnerPopup::PopulateDialog() {
  if (PartnerLeft()) {
    // The lobby outlives the match when no net game exists but the session still has more than one
    // member; the text then differs.
    const bool lobbyStays = !FrontendNetGame_Get()->NetGame_Exists() && FrontendLobby_Get()->Lobby_SessionExists() &&
                            FrontendLobby_Get()->Lobby_MemberCount() > 1;
    PrintTextOr(kPopupMenuTable, lobbyStays ? kPartnerLeftLobbyText : kPartnerLeftText,
                u"Not enough players to play the game");
  } else if (CoopPartner_IsSyncing()) {
    PrintTextOr(kPopupMenuTable, kPartnerSyncingText, u"Syncing...");
  } else if (CoopPartner_IsShortOfPlayers()) {
    PrintTextOr(kPopupMenuTable, kPartnerLeftText, u"Your partner has left the game");
  }
  return true;
}

// ---- the lobby

namespace {

// The states in which the lobby has nothing under way; errors are shown and the popup may close in
// these.
bool StateIsRest(int32_t state) { return state == 0 || state == 2 || state == 15; }
bool ErrorIsReal(int32_t error) { return error != 0 && error != kLobbyErrorLeftByUser; }

// States 3 to 6 need the lobby menus, so they are initialised here if they are not yet. The test
// makes repeated calls from OnFrame harmless.
void LobbyInitialiseWhenJoining(const LobbyStatusPopup* p) {
  if (p->rememberedState >= 3 && p->rememberedState <= 6 && !FrontendLobbyMenus_Get()->LobbyMenus_Initialised())
    FrontendLobbyMenus_Get()->LobbyMenus_Initialise();
}

// The reached lobby's pages: the session page opened, the page the
// message box came from closed with its partners.
struct ReachedLobby {
  bool adversarial;
  uint32_t from;
};

// Returns 0 on each path, so the box stays up and leaves later through the resting step of
// OnFrame. Once r.from is closing, OnFrame no longer calls this for it, as it demands a page that
// is open and not closing.
int32_t LobbyReached(const ReachedLobby& r) {
  if (!(FrontendLobby_Get()->Lobby_State() == 2 && FrontendLobbyMenus_Get()->LobbyMenus_SettingsKnown())) return 0;
  // A guest takes the kind of game from the session it joined; the host's own setting is left
  // alone.
  if (!FrontendLobby_Get()->Lobby_IsHost()) {
    FrontendGameMode_Get()->GameSettings_SetFrontEndAdversarial(r.adversarial);
    FrontendLobbyMenus_Get()->LobbyMenus_SetSessionKind();
  }
  // No page is touched during the transition cutscene; OnFrame tries again on the next frame.
  if (FrontEnd_IsTransitionCutscene()) return 0;
  OpenWithBackLink(r.adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage);
  FrontendMenuPages_Get()->GUIMenu_ClosePage(r.from, false);
  if (r.adversarial) {
    if (r.from == kLobbyPageA) FrontendMenuPages_Get()->GUIMenu_ClosePage(kLobbyPageAPartner, false);
    if (r.from == kLobbyPageB) FrontendMenuPages_Get()->GUIMenu_ClosePage(kFrontEndAdversarialRootPage, false);
    const char* current = FrontEnd_CurrentTransition();
    bool atLeaderboards = false;
    if (current) {
      const char* want = "leaderboards";
      uint32_t i = 0;
      // Compares without regard to case by adding 32 to A to Z. "Leaderboards" matches;
      // "leaderboard" stops early with want[i] at 's', so the end test after the loop rejects it.
      for (; current[i] && want[i]; ++i) {
        const char c = current[i] >= 'A' && current[i] <= 'Z' ? char(current[i] + 32) : current[i];
        if (c != want[i]) break;
      }
      atLeaderboards = current[i] == 0 && want[i] == 0;
    }
    if (!atLeaderboards) FrontEnd_Transition("mainmenu-leaderboards", false, false);
  } else {
    if (r.from == kFrontEndBrightnessPage) FrontendMenuPages_Get()->GUIMenu_ClosePage(0x247865E3u, false);
    if (r.from == kPlayerCardPage || r.from == kLobbyOverlayPage)
      FrontendMenuPages_Get()->GUIMenu_ClosePage(kFrontEndAdversarialSessionPage, false);
    if (r.from == kLobbyPageB) FrontendMenuPages_Get()->GUIMenu_ClosePage(kFrontEndAdversarialRootPage, false);
    if (r.from == kLobbyPageA) FrontendMenuPages_Get()->GUIMenu_ClosePage(kLobbyPageAPartner, false);
    FrontEnd_Transition("multiplayer-pregame", false, false);
  }
  return 0;
}

}  // namespace

// Takes the lobby's state, error and time as the popup's own copy, which text, hold time and
// closing then work from. It can also shut down the lobby menus and the network, so it is more
// than a read.
void LobbyStatusPopup_Snapshot(LobbyStatusPopup* p) {
  const int32_t error = FrontendLobby_Get()->Lobby_ErrorCode();
  if (FrontEnd_Record().networkError || FrontEnd_Record().previousState == kFrontEndMainMenu) {
    bool shutDown = error != 0 && error != 3;
    // Error 9 calls for the shutdown only if the search had results and the first of them was
    // offered. With 0 results the lobby menus stay up.
    if (error == 9)
      shutDown = FrontendLobbySearch_Get()->Lobby_NumSearchResults() > 0 &&
                 FrontendLobbySearch_Get()->Lobby_FirstResultOffered();
    if (shutDown) {
      FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
      const int32_t status = FrontendNetLink_Get()->NetLink_Status();
      if (status == 2 || status == 4) {
        FrontendNetGame_Get()->Network_Shutdown();
        FrontendNetLink_Get()->NetLink_SetStatus(4);
      }
    }
  }
  // The state is read after the shutdown above but the error before it, so the reason shown is the
  // one that led to the shutdown.
  p->rememberedState = FrontendLobby_Get()->Lobby_State();
  p->rememberedError = error;
  p->rememberedTime = NowMs();
  // The session page is open with no lobby, session or error behind it. State 19 and error 27 are
  // put in by hand to give this case its own text, the 3000 ms hold in OnFrame and the shutdown in
  // OnClose.
  if (p->rememberedState == 0 && p->rememberedError == 0 && !FrontendLobby_Get()->Lobby_SessionExists() &&
      FrontendMenuPages_Get()->GUIMenu_IsPageOpen(SessionPage())) {
    p->rememberedState = 19;
    p->rememberedError = kLobbyErrorLeftByUser;
  }
  // A real error at rest gets style 2, which has a button bit and waits for an answer; anything
  // else is shown as activity.
  MessageBox_SetStyle(p, ErrorIsReal(p->rememberedError) && StateIsRest(p->rememberedState) ? 2 : kActivityStyle);
}

bool LobbyStatusPopup::IsWanted() {
  const int32_t automatch = FrontendLobbySearch_Get()->Automatch_State();
  // While a match search is in another state than 0 or 10, QuickMatchSearchPopup does the
  // reporting.
  if (automatch != 0 && automatch != 10) return false;
  if (FrontendLobby_Get()->Lobby_FlagsByte() & 0x80) return false;
  if (FrontendLoader_Get()->Loader_Loading()) return false;
  if (FrontEndPopup_LiveCount() != 0) return false;
  if (FrameClock_Get().frameCounter == FrontEndPopup_LastDestroyedFrame()) return false;
  const bool frontEnd = FrontendGameStates_Get()->TopMode_Current() == kTopModeFrontEnd ||
                        FrontendGameStates_Get()->TopMode_Requested() == kTopModeFrontEnd;
  if (frontEnd && NoCurrentPage()) return false;
  if (FrontendNetLink_Get()->NetLink_Error() != 0) return false;
  const int32_t error = FrontendLobby_Get()->Lobby_ErrorCode();
  const int32_t state = FrontendLobby_Get()->Lobby_State();
  if (error == kLobbyErrorLeftByUser && FrontendLobby_Get()->Lobby_InvitePending()) return false;
  // Away from the front end a lobby without an error is shown only in states 7 to 10, and only
  // while the game state is 8.
  if (FrontendGameStates_Get()->TopMode_Current() != kTopModeFrontEnd && error == 0 &&
      (state < 7 || state > 10 || FrontendGameStates_Get()->GameState_Current() != 8))
    return false;
  // Once the box is queued or the lobby is active, the lobby's state and error decide alone. The
  // open session page tested at the end can raise the box but does not keep it wanted.
  if (MessageBox_IsQueued(this) || state != 0) {
    // State 17 needs no box once a session with 2 or more members exists without an error: 1
    // member gives true, 2 members with error 0 give false.
    if (state == 17)
      return !FrontendLobby_Get()->Lobby_SessionExists() || FrontendLobby_Get()->Lobby_MemberCount() < 2 || error != 0;
    if (!StateIsRest(state)) return true;
    return error != 0;
  }
  return (!FrontendLobby_Get()->Lobby_SessionExists() && FrontendMenuPages_Get()->GUIMenu_IsPageOpen(SessionPage())) ||
         error != 0;
}

void LobbyStatusPopup::OnShow() {
  LobbyStatusPopup_Snapshot(this);
  LobbyInitialiseWhenJoining(this);
}

int32_t LobbyStatusPopup::OnFrame() {
  // 1. A change of the lobby's state or error is remembered.
  if (IsWanted() && (FrontendLobby_Get()->Lobby_State() != rememberedState ||
                     FrontendLobby_Get()->Lobby_ErrorCode() != rememberedError)) {
    // IsWanted must agree first. When the lobby comes to rest without an error it turns false, so
    // the last remembered error and time stay frozen and the hold in step 3 can run out.
    LobbyStatusPopup_Snapshot(this);
    LobbyInitialiseWhenJoining(this);
  }
  // 2. A lobby reached while the activity shows: its session page.
  const int32_t state = FrontendLobby_Get()->Lobby_State();
  if ((style & kActivityStyle) && state != 0) {
    // If the box was raised over the overlay page, the page beneath that one is the page to
    // replace.
    uint32_t from = MessageBox_ReturnPage();
    if (from == kLobbyOverlayPage && FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kLobbyOverlayPage))
      from = FrontendMenuPages_Get()->MenuPage_GetReturnPageId(kLobbyOverlayPage);
    const int32_t type = FrontendLobbyMenus_Get()->Session_GameType();
    if ((from == kFrontEndCoopSessionPage || type > 3) && from != kFrontEndAdversarialSessionPage && type >= 4 &&
        type <= 13 && PageOpenNotClosing(from))
      return LobbyReached({true, from});
    // Game types up to 3 are co-operative, 4 to 13 adversarial. Coming from the matching session
    // page, there is nothing to switch and the steps below go on.
    if (from != kFrontEndCoopSessionPage && type <= 3 && PageOpenNotClosing(from)) return LobbyReached({false, from});
  }
  // 3. At rest: held a while, then gone (back to the root when the lobby
  // went away under its session page).
  const int32_t error = FrontendLobby_Get()->Lobby_ErrorCode();
  if (error == 0 && (StateIsRest(state) || (state == 17 && FrontendLobby_Get()->Lobby_MemberCount() > 1))) {
    // An error 8 remembered at 10000 ms and cleared since keeps its box until 12000 ms. With no
    // error remembered 500 ms is enough, and the player's own leave is shown for 3000 ms.
    uint32_t hold = 500;
    if (rememberedError >= 7 && rememberedError <= 9) hold = 2000;
    if (rememberedError == kLobbyErrorLeftByUser) hold = 3000;
    if (NowMs() - rememberedTime >= hold) {
      // In these cases the menu already stands on a fitting page, or the box was not an activity
      // notice, so it closes without moving pages.
      if (!(style & kActivityStyle) || FrontendLobby_Get()->Lobby_SessionExists() ||
          FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndCoopRootPage) ||
          FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndAdversarialRootPage))
        return 1;
      if (SinglePlayer() || !FrontEndAdversarial()) {
        if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndCoopSessionPage)) {
          // The link must be set before the go-back, so that it leads to the root page and not to
          // wherever the session page was opened from.
          FrontendMenuPages_Get()->GUIMenu_SetBackLink(kFrontEndCoopSessionPage, kFrontEndCoopRootPage, 0);
          FrontendMenuPages_Get()->GUIMenu_GoBack(kFrontEndCoopSessionPage);
          FrontEnd_Transition("pregame-multiplayer", false, false);
        }
      } else if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndAdversarialSessionPage)) {
        FrontendMenuPages_Get()->GUIMenu_SetBackLink(kFrontEndAdversarialSessionPage, kFrontEndAdversarialRootPage, 0);
        FrontendMenuPages_Get()->GUIMenu_GoBack(kFrontEndAdversarialSessionPage);
      }
      return 1;
    }
  }
  // 4. An invitation answers for the user.
  if (FrontendLobby_Get()->Lobby_InvitePending()) return OnAccept();
  // 5. A buttonless error notice answers itself after 5 s.
  if (state == 0 && (style & 0x1F) == 0 && rememberedError != 0 && NowMs() - rememberedTime >= 5000)
    return OnAccept();
  return 0;
}

int32_t LobbyStatusPopup::OnAccept() {
  const uint32_t session = SessionPage();
  if (ErrorIsReal(rememberedError) && FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(session) &&
      FrontendMenuPages_Get()->GUIMenu_PageState(session) == 0x2000)
    FrontendLobbyMenus_Get()->LobbyMenus_LeaveLobby();
  // Comes after the leave, so that the lobby state it tests is the one the leave produced.
  ClearLobbyErrorUnlessInState();
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndAdversarialRootPage)) {
    if (!FrontendLobby_Get()->Lobby_InvitePending()) FrontendLobbySearch_Get()->ServerBrowser_Refresh();
  } else if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kServerSettingsPageA) ||
             FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kServerSettingsPageB) ||
             FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kLobbyExtraPage)) {
    // These pages belong to a lobby that is no longer usable here, so the player is put back on
    // the adversarial root instead of one page back.
    FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
    OpenWithBackLink(kFrontEndAdversarialRootPage);
  }
  if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kLobbyOverlayPage))
    FrontendMenuPages_Get()->GUIMenu_ClosePage(kLobbyOverlayPage, false);
  if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kPlayerCardPage))
    FrontendMenuPages_Get()->GUIMenu_ClosePage(kPlayerCardPage, false);
  return 1;
}

int32_t LobbyStatusPopup::OnDecline() {
  const int32_t state = FrontendLobby_Get()->Lobby_State();
  // With no lobby activity there is nothing to cancel, and 0 keeps the box up.
  if (!FrontendLobbyMenus_Get()->LobbySystem_Initialised() || state == 0 || state == 19) return 0;
  // Leaving with 27 marks the result as the player's own choice, so it is not shown as an error
  // afterwards.
  FrontendLobby_Get()->Lobby_LeaveIfActive(kLobbyErrorLeftByUser);
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
  if (FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kFrontEndAdversarialRootPage) &&
      FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndAdversarialRootPage))
    FrontendLobbySearch_Get()->ServerBrowser_Refresh();
  return 2;
}

void LobbyStatusPopup::OnClose() {
  FrontEndRecord& r = FrontEnd_Record();
  // After an error the mark stays set, and the next snapshot may then shut the lobby menus down
  // because of it.
  if (rememberedError == 0) r.networkError = 0;
  if ((rememberedState == 19 || ErrorIsReal(rememberedError)) && FrontendLobbyMenus_Get()->LobbyMenus_Initialised())
    FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
  r.invitationConnect = 0;
}

bool LobbyStatusPopup::PopulateDialog() {
  // Either the live or the remembered state may be at rest, so the reason stays readable when the
  // lobby has moved on since the snapshot.
  if (ErrorIsReal(rememberedError) &&
      (StateIsRest(FrontendLobby_Get()->Lobby_State()) || StateIsRest(rememberedState))) {
    const char16_t* text = FrontendLobbyMenus_Get()->LobbyMessages_FindReasonText(rememberedError);
    Console_Print(text ? text : u"An unknown error has occured");
    return true;
  }
  const int32_t s = rememberedState;
  // Kept for states without a text of their own, such as 0, 2 and 15. State 5 ends with
  // 0xF7963C21, state 17 with 0x0ECE49F9.
  uint32_t key = 0x1253864Cu;
  if (s == 1) key = 0xBB361A30u;
  else if (s >= 3 && s <= 6) key = 0xF7963C21u;
  else if (s >= 7 && s <= 9) key = 0x5516F711u;
  else if (s == 10) key = 0x0818D060u;
  else if (s >= 11 && s <= 14) key = 0x68BF337Au;
  else if (s >= 16 && s <= 18) key = 0x0ECE49F9u;
  else if (s == 19) key = 0xA0625407u;
  if (key != 0x1253864Cu) MessageBox_SetStyle(this, kActivityStyle);
  PrintTextOr(kPopupMenuTable, key, u"An unknown error has occured");
  return true;
}

// ---- the network link

const char16_t* NetLinkError_FindText(int32_t code) {
  // Codes 5 and 516 share the texts of 1 and 1029, and 517 has a text in the menu table, so these
  // are settled before a name is built.
  if (code == 5) code = 1;
  if (code == 516) code = 1029;
  if (code == 517) return TextTable_Find(kPopupMenuTable, kNetLinkMenuText);
  // The longest name for a three-digit code, Netlink_0x402_DAZ, has 17 characters, which with the
  // terminator fills the 18.
  char name[18];
  // Codes 512 to 1027 take the suffix: 1026 gives Netlink_0x402_DAZ, 1029 gives Netlink_0x405, and
  // the plain status 4 gives Netlink_0x004.
  String_Format(name, code >= 512 && code <= 1027 ? "Netlink_0x%03x_DAZ" : "Netlink_0x%03x", sizeof name, 1,
                uint32_t(code));
  const uint32_t hash = NameHash_Compute(name);
  return hash ? TextTable_Find(kPopupNetworkTable, hash) : nullptr;
}

// More than a question: past the first test it refreshes shownCode and fullLinkDropped, and on a
// new failure it closes boxes and may leave the online menus. An extra call from elsewhere would
// have these effects too.
bool NetLinkStatusPopup::IsWanted() {
  if (FrontendLoader_Get()->Loader_Loading() || NoCurrentPage() || FrontendProfile_Get()->ProfileOp_Pending() != 0)
    return false;
  const int32_t status = FrontendNetLink_Get()->NetLink_Status();
  shownCode = status;
  fullLinkDropped = FrontendNetLink_Get()->NetLink_FullLinkDropped();
  const bool waiting = FrontendPopups_Get()->Leaderboards_Waiting();
  bool result = false;
  // With link type 4 these states raise no box by themselves, unless a leaderboard is waiting for
  // the link.
  if (status == 1 || status == 4 || status == 5) result = FrontendNetLink_Get()->NetLink_Type() != 4 || waiting;
  const int32_t error = FrontendNetLink_Get()->NetLink_Error();
  const bool droppedRule = fullLinkDropped || waiting;
  // Codes with the 0x200 bit, and 1024 and 1026 below, matter only if a full link was dropped or a
  // leaderboard waits; 1025 and 1031 are reported regardless.
  if (error & 0x200) result = result || droppedRule;
  if (error & 0x400) {
    if (error == 1025 || error == 1031) result = true;
    if (error == 1024 || error == 1026) result = result || droppedRule;
  }
  // A link the player chose that failed (refused, or no store signed in)
  // is reported as a dropped one is: he sees why, and answers it.
  if ((error & kLinkFailureBits) && error != 1028 && MainMenu_State().linkAsked) result = true;
  if (!result) return false;
  // A box that is already queued must not reach the clean-up below, which would close it along
  // with the others on the next call.
  if (MessageBox_IsQueued(this) || (error & kLinkFailureBits) == 0) return result;
  // A link failure: every box goes and the online menus are left.
  FrontendPopups_Get()->MessageBox_CloseAll();
  FrontEndRecord& r = FrontEnd_Record();
  if (r.previousState == kFrontEndOnline) {
    FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
    r.state = kFrontEndMainMenu;
    r.returnToStart = 1;
  }
  return true;
}

void NetLinkStatusPopup::OnShow() {
  FrontEndRecord& r = FrontEnd_Record();
  connectedDelay = 0.5f;
  // connectRequested is one of the reasons to join, so it has to be read here before the next
  // statement clears it.
  const bool joining = ConnectionPending() || FrontendLobby_Get()->Lobby_InvitePending() ||
                       FrontendLobby_Get()->Lobby_InvitedToGame() || r.inviteJoinAccepted || r.connectRequested;
  r.connectRequested = 0;
  joinAfterConnect = joining;
  r.invitationConnect = joining ? 1 : 0;
}

int32_t NetLinkStatusPopup::OnFrame() {
  const int32_t error = FrontendNetLink_Get()->NetLink_Error();
  const bool failure = (error & kLinkFailureBits) != 0;
  // With a connection or invitation waiting, the failure is accepted for the player, which clears
  // the link error instead of holding things up.
  if (failure && (ConnectionPending() || FrontendLobby_Get()->Lobby_InvitePending())) return OnAccept();
  if (error == 1028 || FrontendProfile_Get()->Profile_LoadAndSaveResult() == 1) return 1;
  const int32_t status = FrontendNetLink_Get()->NetLink_Status();
  const uint32_t shownFor = NowMs() - shownAt;
  if (status == 2 && error == 0) {
    // Runs down only in frames where the link is up without an error. A link up after 200 ms still
    // waits for the 1000 ms mark; one up after 1500 ms closes the box at about 2000 ms.
    connectedDelay -= FrameClock_Get().frameDelta;
    if (shownFor > 1000 && connectedDelay <= 0.0f) {
      MainMenuState& menu = MainMenu_State();
      // The player is headed elsewhere in these cases, so the box closes without opening a
      // multiplayer root page.
      if (menu.leaderboardsRequested || joinAfterConnect || FrontendNetLink_Get()->NetLink_Level() != 1) {
        // Read later by LobbyStatusPopup_Snapshot, which then treats lobby errors as part of this
        // join.
        if (joinAfterConnect) FrontEnd_Record().networkError = 1;
        return 1;
      }
      if (menu.adversarialTarget) {
        if (!FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndAdversarialRootPage)) {
          FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
          OpenWithBackLink(kFrontEndAdversarialRootPage);
          FrontEnd_Transition("mainmenu-leaderboards", false, false);
        }
        FrontendGameMode_Get()->GameSettings_SetFrontEndAdversarial(true);
        // The target is used up here, so the next connection leads to the co-operative root unless
        // it is set again.
        menu.adversarialTarget = false;
        return 1;
      }
      if (!FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndCoopRootPage)) {
        FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
        OpenWithBackLink(kFrontEndCoopRootPage);
        FrontEnd_Transition("mainmenu-multiplayer", false, false);
      }
      FrontendGameMode_Get()->GameSettings_SetFrontEndAdversarial(false);
      return 1;
    }
  }
  // A link that falls back to status 0 without a failure code closes the box too, after it has
  // been readable for a second.
  if (status == 0 && !failure && shownFor > 1000) return 1;
  if (failure) {
    // IsWanted fills shownCode with the status; during a failure the error code replaces it, so
    // that the text names the cause.
    shownCode = error;
    MessageBox_SetStyle(this, 2);
  } else {
    MessageBox_SetStyle(this, kActivityStyle);
  }
  return 0;
}

int32_t NetLinkStatusPopup::OnAccept() {
  // Unless the error is cleared, IsWanted could find the same failure and raise the box again.
  if (LinkFailure()) FrontendNetLink_Get()->NetLink_SetError(0);
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  ClearLobbyErrorUnlessInState();
  return 1;
}

void NetLinkStatusPopup::OnClose() {
  // The matchmaking tuning is loaded when the box closes on a working link, not after a failure or
  // a cancelled attempt.
  if (FrontendNetLink_Get()->NetLink_Status() == 2 && !LinkFailure())
    FrontendLobbySearch_Get()->FrontendMP_LoadMatchmakingTuning();
  FrontEnd_Record().connectRequested = 0;
  joinAfterConnect = false;
  // The player's request covers one attempt; a later failure is judged by the other rules in
  // IsWanted again.
  MainMenu_State().linkAsked = false;
}

bool NetLinkStatusPopup::PopulateDialog() {
  if (const char16_t* text = NetLinkError_FindText(shownCode)) Console_Print(text);
  return true;
}

// ---- the game's disconnect reason

bool GameErrorPopup::IsWanted() {
  if (FrontendLoader_Get()->Loader_Loading() || NoCurrentPage()) return false;
  return FrontendNetGame_Get()->Game_DisconnectReason() != 0 && FrontendLobby_Get()->Lobby_ErrorCode() == 0 &&
         FrontendNetLink_Get()->NetLink_Error() == 0;
}

void GameErrorPopup::OnShow() {
  // Without a session the lobby menus have nothing to work on and are shut down. The Initialised
  // test lets OnAccept run this a second time.
  if (!FrontendLobby_Get()->Lobby_SessionExists() && FrontendLobbyMenus_Get()->LobbyMenus_Initialised())
    FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
}

int32_t GameErrorPopup::OnFrame() {
  if (FrontendLobby_Get()->Lobby_InvitePending()) return OnAccept();
  if (FrontendLobby_Get()->Lobby_ErrorCode() == 0 && !FrontendLobby_Get()->Lobby_InvitedToGame() &&
      FrontendNetLink_Get()->NetLink_Error() == 0)
    return 0;
  // Another error or an invitation to a game takes over. The reason is cleared with it, or this
  // popup would be wanted again as soon as that was settled.
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  return 1;
}

int32_t GameErrorPopup::OnAccept() {
  // Repeats the shutdown check, since the session may have ended while the box was up.
  OnShow();
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  return 1;
}

bool GameErrorPopup::PopulateDialog() {
  const char16_t* text =
      FrontendLobbyMenus_Get()->LobbyMessages_FindReasonText(FrontendNetGame_Get()->Game_DisconnectReason());
  Console_Print(text ? text : u"A Game Error Occurred");
  return true;
}

// ---- the quick-match search

namespace {

// The search ended without a match: back to the quick-match page (or the
// adversarial root).
void QuickMatchBackToStart() {
  const bool coop = SinglePlayer() || !FrontEndAdversarial();
  // All pages are closed before the new one opens, so nothing of the search remains beneath it.
  FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
  OpenWithBackLink(coop ? kQuickMatchPage : kFrontEndAdversarialRootPage);
  if (!FrontEndAdversarial()) FrontEnd_Transition("searching-quickmatch", false, false);
  FrontendMenuPages_Get()->GUIMenu_SetBackLink(kQuickMatchPage, kFrontEndCoopRootPage, 0);
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
}

}  // namespace

void QuickMatchSearchPopup::OnShow() {
  // A cancel left from an earlier search would otherwise end the new one as soon as its state read
  // 0.
  cancelRequested = false;
  FrontendLobbySearch_Get()->Automatch_Begin();
}

int32_t QuickMatchSearchPopup::OnFrame() {
  automatchState = FrontendLobbySearch_Get()->Automatch_State();
  if (FrontendLobby_Get()->Lobby_InvitePending()) return OnDecline();
  // A cancelled search that has reached state 0 goes back to the start even if a session exists.
  // In the other cases the box waits for state 0 or 10 together with a session, then opens the
  // session page.
  if (!cancelRequested || automatchState != 0) {
    if (!((automatchState == 0 || automatchState == 10) && FrontendLobby_Get()->Lobby_SessionExists())) return 0;
    const uint32_t session = SessionPage();
    FrontendMenuPages_Get()->GUIMenu_CloseAllOpen();
    OpenWithBackLink(session);
    if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(session))
      FrontendMenuPages_Get()->GUIMenu_SetBackLink(
          session, FrontEndAdversarial() ? kFrontEndAdversarialRootPage : kFrontEndCoopRootPage, 0);
    if (!FrontEndAdversarial()) FrontEnd_Transition("searching-pregame", false, false);
    return 1;
  }
  QuickMatchBackToStart();
  cancelRequested = false;
  return 1;
}

int32_t QuickMatchSearchPopup::OnAccept() {
  // State 6 is the one that asks the player a question; an accept in another state does nothing,
  // and either way the box stays until OnFrame sees the outcome.
  if (FrontendLobbySearch_Get()->Automatch_State() == 6) FrontendLobbySearch_Get()->Automatch_Accept();
  return 0;
}

int32_t QuickMatchSearchPopup::OnDecline() {
  FrontendLobbySearch_Get()->Automatch_Cancel();
  // The cancel may not take effect at once. Then the flag is set and OnFrame completes the way
  // back once the state is 0; otherwise it is done right here.
  if (FrontendLobbySearch_Get()->Automatch_State() != 0) {
    // Held until the search has wound down.
    cancelRequested = true;
    return 0;
  }
  QuickMatchBackToStart();
  cancelRequested = false;
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  ClearLobbyErrorUnlessInState();
  return 1;
}

bool QuickMatchSearchPopup::PopulateDialog() {
  const int32_t state = automatchState;
  // Outside states 1 to 11 nothing is printed and the style stays as it was.
  if (state < 1 || state > 11) return true;
  const char16_t* searching = TextTable_Find(kPopupNetworkTable, 0xED0A2094u);
  const char16_t* newest = FrontendLobbyMenus_Get()->LobbyMessages_NewestLine();
  if (state == 6) {
    MessageBox_SetStyle(this, 8);
    Console_Printf(u"%s\n%s", TextTable_Find(kPopupMenuTable, 0x295A8526u), TextTable_Find(kPopupMenuTable, 0x1C41CBBEu));
    return true;
  }
  // 80 is 64 + 16: the activity style with a button bit added, where state 6 above uses the plain
  // question style 8.
  MessageBox_SetStyle(this, 80);
  if (state == 3 || state == 7) {
    Console_Printf(u"%s\n%s\n%s", searching, TextTable_Find(kPopupMenuTable, 0x26D77073u), newest ? newest : u"");
  } else if (newest) {
    // The blank last line keeps the text at three lines, as in states 3 and 7, so the box does not
    // change height between states.
    Console_Printf(u"%s\n%s\n ", searching, newest);
  } else {
    Console_Printf(u"%s\n \n ", searching);
  }
  return true;
}

bool QuickMatchSearchPopup_Open() { return g_quickMatch && MessageBox_Show(g_quickMatch, false); }

// ---- the restart handshake

void RestartRequestPopup::OnShow() {
  lastClock = GameClock_Time();
  // Answers are refused for the first second of game time, so a button already being pressed does
  // not answer a question the player has not read.
  answerDelay = 1.0f;
  MessageBox_SetStyle(this, mode == kRestartPartnerAsks ? 8 : mode == kRestartWaitForPartner ? 16 : 2);
}

int32_t RestartRequestPopup::OnFrame() {
  const float now = GameClock_Time();
  // The delay shrinks by the game time since the last frame; 1.0 with steps of 0.25 lets answers
  // through after four frames.
  if (answerDelay > 0.0f) answerDelay -= now - lastClock;
  lastClock = now;
  // Game state 9 ends the request without an answer being sent.
  return FrontendGameStates_Get()->GameState_Current() == 9 ? 1 : 0;
}

int32_t RestartRequestPopup::OnAccept() {
  if (answerDelay > 0.0f) return 0;
  // Only a partner's question sends a reply; accepting the other modes just closes the box.
  if (mode == kRestartPartnerAsks) CoopRequest_Send(1, uint8_t(reason));
  return 1;
}

int32_t RestartRequestPopup::OnDecline() {
  if (answerDelay > 0.0f) return 0;
  if (mode == kRestartPartnerAsks) CoopRequest_Send(0, uint8_t(reason));
  // Calling off one's own request sends 3, a value outside the 0 to 2 that
  // RestartRequestPopup_PartnerAsks accepts as reasons.
  if (mode == kRestartWaitForPartner) CoopRequest_Send(0, 3);
  return 1;
}

bool RestartRequestPopup::PopulateDialog() {
  if (mode == kRestartWaitForPartner) {
    PrintTextOr(kPopupMenuTable, 0xA3560DB8u, u"Waiting for player...");
    return true;
  }
  // A reason outside 0 to 2 leaves the key at 0, for which "Continue?" is the fallback when the
  // table has no such text.
  uint32_t key = 0;
  if (reason == 0) key = 0xA237157Au;
  if (reason == 1) key = 0x0589456Du;
  if (reason == 2) key = 0xDDD1BF53u;
  PrintTextOr(kPopupMenuTable, key, u"Continue?");
  return true;
}

bool RestartRequestPopup_Open(int32_t mode, int32_t reason) {
  if (!g_restart) return false;
  // The other boxes are closed before this one is shown, so the request does not wait behind them.
  FrontendPopups_Get()->MessageBox_CloseAll();
  g_restart->mode = mode;
  g_restart->reason = reason;
  g_restart->answerDelay = 1.0f;
  g_restart->lastClock = GameClock_Time();
  return MessageBox_Show(g_restart, false);
}

bool RestartRequestPopup_PartnerAsks(int32_t reason) {
  // Limiting the reason to 0 to 2 also keeps it intact in the uint8_t cast of the reply, where -1
  // would turn into 255.
  if (SinglePlayer() || Adversarial() || reason < 0 || reason > 2) {
    Console_PrintfNarrow("Restart request with reason %d dropped: not a co-operative game's", reason);
    return false;
  }
  return RestartRequestPopup_Open(kRestartPartnerAsks, reason);
}

// ---- construction

CoopPartnerPopup* CoopPartnerPopup_Get() { return g_partner; }
LobbyStatusPopup* LobbyStatusPopup_Get() { return g_lobby; }
NetLinkStatusPopup* NetLinkStatusPopup_Get() { return g_link; }
GameErrorPopup* GameErrorPopup_Get() { return g_gameError; }
QuickMatchSearchPopup* QuickMatchSearchPopup_Get() { return g_quickMatch; }
RestartRequestPopup* RestartRequestPopup_Get() { return g_restart; }

// Separate from the rest so that FrontEndPopups_Construct can build the continue notice directly
// after it; the null tests here and below make a second call harmless.
void MultiplayerPopups_ConstructPartner() {
  if (!g_partner) g_partner = new CoopPartnerPopup;
}

void MultiplayerPopups_ConstructRest() {
  if (!g_lobby) g_lobby = new LobbyStatusPopup;
  if (!g_link) g_link = new NetLinkStatusPopup;
  if (!g_gameError) g_gameError = new GameErrorPopup;
  if (!g_quickMatch) g_quickMatch = new QuickMatchSearchPopup;
  if (!g_restart) g_restart = new RestartRequestPopup;
}

void MultiplayerPopups_Destroy() {
  delete g_restart;
  delete g_quickMatch;
  delete g_gameError;
  delete g_link;
  delete g_lobby;
  delete g_partner;
  // Nulling the pointers lets the construct functions build the popups anew, and makes the open
  // functions return false until then.
  g_restart = nullptr;
  g_quickMatch = nullptr;
  g_gameError = nullptr;
  g_link = nullptr;
  g_lobby = nullptr;
  g_partner = nullptr;
}
