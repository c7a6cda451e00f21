/*
 * Runs the menus shown outside a level as a state machine: start, loading, title, boot checks,
 * main menu and online. FrontEnd_Enter prepares it, FrontEnd_Update advances it by one step per
 * call, and FrontEnd_Exit takes it down. A change is requested by writing g_record.state; the next
 * update notices that it differs from previousState and runs the old state's exit and the new
 * one's enter before its update. Console commands and popup callbacks only set fields of that
 * shared record, so their effect comes in a later step. Pages, lobby, link, loader and profile are
 * reached through their own accessor objects.
 */
#include "frontend/controller/front_end.h"

#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end_cursor.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_level_world.h"
#include "frontend/controller/frontend_loader.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_lobby_menus.h"
#include "frontend/controller/frontend_lobby_search.h"
#include "frontend/controller/frontend_match_rules.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/controller/frontend_profile.h"
#include "frontend/controller/frontend_screen.h"
#include "game/flow/game_state.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

// Includes the closing zero, so a level name has at most 63 characters.
constexpr uint32_t kLevelNameCapacity = 64;
constexpr uint32_t kCompanionCapacity = 96;
constexpr uint32_t kMenuTable = 0x0033155Fu;
constexpr uint32_t kNetworkTable = 0x6DE15A2Eu;
constexpr uint32_t kLegalText = 0xB903652Cu;
constexpr uint32_t kInvitationText = 0x3F79CA44u;
constexpr uint32_t kHeaderGroup = 0x5CBB6B70u;
constexpr uint32_t kHeaderSet = 0x25126147u;
constexpr uint32_t kVignetteGroup = 0xE3810363u;
constexpr uint32_t kVignettePresetAttribute = 0x7A1617D9u;
// The game's full-screen preset mix.
constexpr int32_t kGamePresetMix = 999;
// Bits 512 and 1024 of the link error. The second is the one a connect without a store leaves
// behind, as noted in ExitBoot.
constexpr int32_t kNetLinkErrorBits = 0x600;

FrontEndRecord g_record;
char g_levelName[kLevelNameCapacity] = "Envs\\3D_FrontEnd\\3D_FrontEnd";
char g_levelFileName[kLevelNameCapacity] = {};

int32_t g_backToMenu = 0;
bool g_unlockLevels = false;
bool g_firstTimeStartup = false;
bool g_standardDef = false;
bool g_traceStates = false;
bool g_controllerSelected = false;

// Reasons that do not make UpdateLoading leave the lobby.
bool Benign(int32_t reason) { return reason == 0 || reason == 2 || reason == 27 || reason == 100; }

bool GameAdversarial() {
  // Asks about the game's own mode, where FrontEnd_IsAdversarial asks about the mode chosen in the
  // front end. Single player rules out both.
  return !FrontendGameMode_Get()->Game_IsSinglePlayer() && FrontendGameMode_Get()->Game_IsAdversarial();
}

void CloseAllPages() { FrontendMenuPages_Get()->GUIMenu_CloseAllOpen(); }

void LoadExtraChecks() {
  if (!FrontendGameMode_Get()->Levels_ExtraHeadersLoaded()) FrontendGameMode_Get()->Levels_LoadExtraHeaders();
  // Set even when the headers were already there, so callers stop asking. EnterTitle frees the
  // headers and clears the flag again.
  g_record.extraChecksDone = 1;
}

// ---- state 1

void EnterLoading() {
  FrontEndRecord& r = g_record;
  // Noted on entry because the connection may be gone by the time LeaveLoading chooses a
  // transition.
  r.returnedFromOnlineGame = FrontEnd_OnlineConnected() ? 1 : 0;
  // With the title pending and no game to return from, nothing is queued here.
  if (!r.titlePending || r.returnedFromGame) {
    FrontEnd_QueueSceneLoad(true, true);
    // Holds the loading screen back until UpdateLoading finds that the lobby no longer needs
    // waiting for.
    FrontendLoader_Get()->Loader_SetReadyToContinue(false);
  }
}

void LeaveLoading() {
  FrontEndRecord& r = g_record;
  if (r.returnedFromGame && r.returnedFromOnlineGame) {
    const int32_t lobby = FrontendLobby_Get()->Lobby_State();
    // Lobby states 0 and 19 do not count as a session, even when one exists.
    const bool session = FrontendLobby_Get()->Lobby_SessionExists() && lobby != 0 && lobby != 19;
    const bool adversarial = FrontEnd_IsAdversarial();
    // The adversarial mode wins over an open session: with both, the transition is leaderboards,
    // not pregame.
    const char* name = adversarial ? "leaderboards" : session ? "pregame" : "multiplayer";
    FrontEnd_Transition(name, false, false);
  }
  // Cleared whether or not a transition was started, so that it serves one return only.
  r.returnedFromOnlineGame = 0;
}

bool LobbyBusy() {
  // States 10 to 14 and 16 to 19 are busy on their own. States 2 and 15 are busy only with a
  // joined session, so 15 without one lets the loading go on.
  const int32_t s = FrontendLobby_Get()->Lobby_State();
  if ((s >= 10 && s <= 14) || (s >= 16 && s <= 19)) return true;
  return (s == 2 || s == 15) && FrontendLobby_Get()->Lobby_SessionExists() &&
         FrontendLobby_Get()->Lobby_SessionJoined();
}

bool LobbyInSession() {
  // This overlaps LobbyBusy but is not the same: 7 counts here and not there, and 19 the other way
  // round.
  const int32_t s = FrontendLobby_Get()->Lobby_State();
  return s == 2 || (s >= 7 && s <= 18);
}

void UpdateLoading() {
  FrontEndRecord& r = g_record;
  const int32_t loader = FrontendLoader_Get()->Loader_State();
  if (loader != 1) {
    if (!LobbyBusy()) {
      // While the loader is in state 1 this is not reached, so the ready flag keeps its value.
      FrontendLoader_Get()->Loader_SetReadyToContinue(true);
    } else if (GameAdversarial() && LobbyInSession()) {
      int32_t reason = FrontendLobby_Get()->Lobby_ErrorCode();
      // The lobby's own error is asked first; the disconnect reason is used only when that error
      // is harmless.
      if (Benign(reason)) reason = FrontendNetGame_Get()->Game_DisconnectReason();
      if (!Benign(reason)) {
        FrontendLobby_Get()->Chat_UnsubscribeAll();
        // Leaving ends the wait for a lobby that would otherwise keep counting as busy. The reason
        // is passed on, and the loading may continue at once.
        FrontendLobby_Get()->Lobby_LeaveIfActive(reason);
        FrontendLoader_Get()->Loader_SetReadyToContinue(true);
      }
    }
  }
  if (GameAdversarial() && FrontendMatchRules_Get()->Rules_TeamsHavePlayers()) {
    const int32_t error = FrontendLobby_Get()->Lobby_ErrorCode();
    // Error 2 is enough alone. With error 0, one of three other signs must show that the match
    // ended: disconnect reason 2, an interrupted match or outcome code 4.
    if (error == 2 || (error == 0 && (FrontendNetGame_Get()->Game_DisconnectReason() == 2 ||
                                      FrontendLobby_Get()->Lobby_MatchInterrupted() ||
                                      FrontendMatchRules_Get()->Rules_OutcomeCode() == 4))) {
      FrontendNetGame_Get()->LocalGameData_SetFinishing(true);
      // This runs on each frame of the loading state, so the test for the open page keeps the
      // scoreboard from being opened again and again.
      if (!FrontendGameStates_Get()->PhotoMode_Active() && !FrontendGameStates_Get()->HudScreen_Open() &&
          !FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndScoreboardPage))
        FrontendMenuPages_Get()->GUIMenu_OpenPage(kFrontEndScoreboardPage, 0, true, false);
    }
  }
  // FrontEnd_QueueSceneLoad with clearQueue turns auto-close off, so a load it queued is finished
  // here once the loader reaches state 2.
  if (loader == 0 || (loader == 2 && !FrontendLoader_Get()->Loader_AutoClose())) {
    FrontendLoader_Get()->Loader_SetIdle();
    FrontendLoader_Get()->Loader_CloseLoadingPages();
    // The match rules are reset before the level starts, and the objects start last, after the
    // local player has been appended or announced.
    FrontendMatchRules_Get()->MultiplayerRules_ResetMatch();
    FrontendLevelWorld_Get()->Entities_StartLevel();
    FrontendNetGame_Get()->NetGame_SetLevelLoaded();
    // A player who already has a machine number joins the pending ones; one with number 0 is
    // announced.
    if (FrontendNetGame_Get()->NetGame_MachineOfPlayer(kFrontEndLocalPlayerId) != 0) {
      FrontendNetGame_Get()->NetGame_AppendPendingPlayer(kFrontEndLocalPlayerId);
    } else {
      FrontendNetGame_Get()->NetGame_AnnouncePlayer(kFrontEndLocalPlayerId);
    }
    FrontendLevelWorld_Get()->Entities_StartAllObjects();
    // Only a request: LeaveLoading and the next state's enter run in the following update. The
    // return skips the loader update and the black frame below.
    r.state = r.titlePending ? kFrontEndTitle : kFrontEndMainMenu;
    return;
  }
  FrontendLoader_Get()->Loader_Update();
  FrontendScreen_Get()->Render_BlackFrame();
}

// ---- state 3

void EnterTitle() {
  FrontEndRecord& r = g_record;
  FrontendProfile_Get()->Profile_SetFrontEndReady(false);
  // Used up here, or the next load would end at the title again.
  r.titlePending = 0;
  // Closing all pages would take down a start page that is already open, so that case leaves them
  // alone.
  if (!FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndStartPage)) {
    FrontendPopups_Get()->MessageBox_CloseAll();
    CloseAllPages();
  }
  if (FrontendNetLink_Get()->NetLink_Error() & kNetLinkErrorBits) FrontendNetLink_Get()->NetLink_SetError(0);
  // This must read networkError before it is cleared below: after a network error the lobby's code
  // is kept.
  if (!r.networkError && FrontendLobby_Get()->Lobby_State() == 0) FrontendLobby_Get()->Lobby_SetErrorCode(0);
  FrontendMenuPages_Get()->GUIMenu_OpenPage(kFrontEndStartPage, 0, true, true);
  r.networkError = 0;
  FrontendNetGame_Get()->Game_ClearDisconnectReason();
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
  // The title runs without the extra headers. Clearing the flag makes EnterBoot load them again.
  if (FrontendGameMode_Get()->Levels_ExtraHeadersLoaded()) FrontendGameMode_Get()->Levels_FreeExtraHeaders();
  r.extraChecksDone = 0;
  FrontendGameMode_Get()->Game_SetSinglePlayer(true);
  g_controllerSelected = false;
  FrontendProfile_Get()->Player_ClearLocalName();
}

// ---- state 4

void EnterBoot() {
  FrontendProfile_Get()->ProfileStore_ScanSlots();
  FrontendProfile_Get()->Player_ClearLocalName();
  FrontendProfile_Get()->Player_ReadLocalName();
  // The title cleared this flag, so coming from there the headers are loaded anew.
  if (!g_record.extraChecksDone) LoadExtraChecks();
}

void ExitBoot(int32_t next) {
  // On the way back to the title, no link is brought up and the start page stays open.
  if (next == kFrontEndTitle) return;
  // Leaving the boot checks brings up the basic link (type 4: the store's
  // backend for the single player, falling back to it after a full link
  // goes down); a chosen link or an invitation is followed by the status
  // popup. Without a store the connect fails quietly (error 1024, which the
  // next connect clears) and the front end plays on offline.
  if (!FrontEnd_OnlineConnected()) {
    const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
    // A link mode of 0 to 4 is a choice already made, and a pending invitation also needs a link.
    // Either one asks for the status popup.
    if ((mode >= 0 && mode <= 4) || FrontendLobby_Get()->Lobby_InvitePending()) g_record.connectRequested = 1;
    FrontendNetLink_Get()->NetLink_Connect(4);
  }
  FrontendMenuPages_Get()->GUIMenu_ClosePage(kFrontEndStartPage, false);
}

// Declared ahead because the updates of the boot and online states call it.
void UpdateMenus(bool titleMode);

// Only notes the answer; UpdateMenus does the joining on its next run, outside the popup's
// callback.
void AcceptInvite() { g_record.inviteJoinAccepted = 1; }

void UpdateBoot() {
  // The menus keep running while the boot checks wait, so pages and popups still respond.
  UpdateMenus(false);
  const int32_t status = FrontendNetLink_Get()->NetLink_Status();
  // Waits until no profile operation is pending and the link has left states 1 and 5.
  if (FrontendProfile_Get()->ProfileOp_Pending() == 0 && status != 1 && status != 5) {
    FrontendProfile_Get()->Profile_SetFrontEndReady(true);
    if (FrontendProfile_Get()->Profile_SaveFound() && FrontendProfile_Get()->Profile_BrightnessAdjusted()) {
      g_record.state = kFrontEndMainMenu;
    } else {
      // Without a save, or with the brightness never adjusted, the state stays at boot.
      // BootBrightnessDeInitCommand later moves it to the main menu, and this flag makes it save.
      g_firstTimeStartup = true;
      FrontendProfile_Get()->DisplayOptions_OnInit(false);
      FrontendMenuPages_Get()->GUIMenu_OpenPage(kFrontEndBrightnessPage, 0, true, true);
    }
  }
}

// ---- state 5

void EnterMainMenu() {
  FrontEndRecord& r = g_record;
  // Returns before any field is touched, so the flags of a returning game remain for a later
  // entry.
  if (r.mainMenuSuppressed) return;
  FrontendGameMode_Get()->Game_SetMainMenuReached();
  uint32_t page = 0;
  const bool adversarial = FrontEnd_IsAdversarial();
  if (FrontEnd_OnlineConnected()) {
    if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) {
      // Initialised lobby menus mean that a session was in use, so the session page comes back
      // directly.
      page = adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage;
      FrontendLobbyMenus_Get()->LobbyMenus_ResetState();
      // A host back from a match plays the rotation's next map, unless the
      // rotation already moved during the match.
      if (FrontendLobby_Get()->Lobby_SessionExists() && FrontendLobby_Get()->Lobby_IsHost() && !r.rotationRequested)
        FrontendMatchRules_Get()->MapRotation_Advance();
      // Cleared even when no map was advanced, so one request skips one advance at most.
      r.rotationRequested = 0;
    } else if (adversarial) {
      page =
          FrontendLobby_Get()->Lobby_SessionExists() ? kFrontEndAdversarialSessionPage : kFrontEndAdversarialRootPage;
    } else {
      page = FrontendLobby_Get()->Lobby_SessionExists() ? kFrontEndCoopSessionPage : kFrontEndCoopRootPage;
    }
    FrontendNetGame_Get()->LocalGameData_SetFinishing(false);
  } else {
    FrontendGameMode_Get()->GameSettings_ClearMultiplayerFlags();
    FrontendGameMode_Get()->Game_SetSinglePlayer(true);
    FrontendGameMode_Get()->GameSettings_SetDefaults();
    // Applied after the defaults, so that the profile's difficulty is the last word.
    FrontendProfile_Get()->Profile_ApplyStoredDifficulty();
    if (r.networkError) {
      r.networkError = 0;
      // A network error without either link error bit gives page 0, and then no page is opened
      // below.
      page = (FrontendNetLink_Get()->NetLink_Error() & kNetLinkErrorBits) ? kFrontEndReturnPage : 0;
    } else if (r.returnedFromGame) {
      page = kFrontEndReturnPage;
    } else {
      if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
      // Going back to the start closes every page and skips the next cutscene. The other way plays
      // the start-mainmenu transition.
      if (r.returnToStart) {
        CloseAllPages();
        FrontEnd_SetSkipNextCutscene();
        r.returnToStart = 0;
        page = kFrontEndReturnPage;
      } else {
        FrontendPopups_Get()->MessageBox_CloseAll();
        FrontendMenuPages_Get()->GUIMenu_ClosePage(kFrontEndStartPage, false);
        FrontEnd_Transition("start-mainmenu", false, false);
        page = kFrontEndMainPage;
      }
    }
  }
  // Rewritten only after the branches above have used the old value. While connected it becomes 1,
  // and EnterOnline consumes it.
  r.returnedFromGame = FrontEnd_OnlineConnected() ? 1 : 0;
  if (page) FrontendMenuPages_Get()->GUIMenu_OpenPage(page, 0, true, true);
  if (FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kFrontEndCoopRootPage) &&
      FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(kFrontEndAdversarialRootPage)) {
    // Set only when both root pages are loaded, so that backing out of either leads to the main
    // page.
    FrontendMenuPages_Get()->GUIMenu_SetBackLink(kFrontEndCoopRootPage, kFrontEndMainPage, 0);
    FrontendMenuPages_Get()->GUIMenu_SetBackLink(kFrontEndAdversarialRootPage, kFrontEndMainPage, 0);
  }
}

void ExitMainMenu() {
  // Lobby menus that are still active survive the change of state. ExitOnline, by contrast, shuts
  // them down whenever they are initialised.
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised() && !FrontendLobbyMenus_Get()->LobbyMenus_Active())
    FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
}

// ---- state 8

void EnterOnline() {
  FrontEndRecord& r = g_record;
  FrontendGameMode_Get()->GameSettings_SetMultiplayerFrontEnd();
  FrontendGameMode_Get()->Game_SetSinglePlayer(false);
  if (r.returnedFromGame) {
    // Used up here. Coming back without a session leaves outcome code 9 for the rules.
    r.returnedFromGame = 0;
    if (!FrontendLobby_Get()->Lobby_SessionExists()) FrontendMatchRules_Get()->Rules_SetOutcomeCode(9);
  }
  const bool adversarial = FrontEnd_IsAdversarial();
  uint32_t page = adversarial ? kFrontEndAdversarialRootPage : kFrontEndCoopRootPage;
  // A session page needs both a running lobby system and a session; otherwise the root page of the
  // mode is shown.
  if (FrontendLobbyMenus_Get()->LobbySystem_Initialised() && FrontendLobby_Get()->Lobby_SessionExists())
    page = adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage;
  const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
  // While a link choice, an invitation or an invited join is under way, the pages stay as they are
  // and no transition is started.
  if ((mode >= 0 && mode <= 4) || FrontendLobby_Get()->Lobby_InvitePending() ||
      FrontendLobby_Get()->Lobby_InvitedToGame() || r.invitationConnect)
    return;
  // A page that is already open is kept with its contents; only the transition and the back link
  // below are applied.
  if (!FrontendMenuPages_Get()->GUIMenu_IsPageOpen(page)) {
    CloseAllPages();
    FrontendMenuPages_Get()->GUIMenu_OpenPage(page, 0, true, true);
  }
  switch (page) {
    case kFrontEndCoopRootPage:
      FrontEnd_Transition("multiplayer", false, false);
      FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kFrontEndMainPage, 0);
      break;
    case kFrontEndAdversarialRootPage:
      FrontEnd_Transition("mainmenu-leaderboards", false, false);
      FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kFrontEndMainPage, 0);
      break;
    case kFrontEndCoopSessionPage:
      FrontEnd_Transition("pregame", false, false);
      // A return page set by someone else is respected; the cooperative root is only the fallback.
      // The root pages above are always linked to the main page.
      if (FrontendMenuPages_Get()->MenuPage_GetReturnPageId(page) == 0)
        FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kFrontEndCoopRootPage, 0);
      break;
    // Page can hold only four values, so this is the adversarial session page.
    default:
      FrontEnd_Transition("mainmenu-leaderboards", false, false);
      if (FrontendMenuPages_Get()->MenuPage_GetReturnPageId(page) == 0)
        FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kFrontEndAdversarialRootPage, 0);
      break;
  }
}

void ExitOnline() {
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised()) FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
}

void UpdateOnline() {
  FrontEndRecord& r = g_record;
  // A link error with either bit also keeps the online pages running, although nothing is
  // connected.
  if (FrontEnd_OnlineConnected() || (FrontendNetLink_Get()->NetLink_Error() & kNetLinkErrorBits)) {
    UpdateMenus(false);
    return;
  }
  if (!r.networkError) {
    // The connection went away with no error recorded: everything open is closed before the main
    // menu is requested.
    FrontendPopups_Get()->MessageBox_CloseAll();
    CloseAllPages();
    r.state = kFrontEndMainMenu;
  } else if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kFrontEndStartPage) && r.previousState != kFrontEndTitle &&
             r.state != kFrontEndTitle) {
    if (r.previousState == kFrontEndStart || r.previousState == kFrontEndLoading) {
      r.titlePending = 1;
    } else {
      // The start page is open already, and EnterTitle will keep it.
      r.state = kFrontEndTitle;
    }
    UpdateMenus(false);
    return;
  } else {
    FrontendPopups_Get()->MessageBox_CloseAll();
    // The error flag is left set here, because EnterMainMenu reads and clears it.
    r.state = kFrontEndMainMenu;
  }
  UpdateMenus(false);
}

// ---- the menus' frame (states 3, 4, 5 and 8)

void UpdateMenus(bool titleMode) {
  FrontEndRecord& r = g_record;
  FrontendLevelWorld_Get()->FrameHandlers_Run();
  // Pressing start counts only at the title, and not while another title entry is pending.
  if (titleMode && r.startPressed && !r.titlePending) r.state = kFrontEndBoot;
  // The intro is over on the first frame without a transition cutscene.
  if (r.introPending && !FrontEnd_IsTransitionCutscene()) r.introPending = 0;
  if (FrontendScreen_Get()->GUIMenu_HasTopPointerPage()) FrontEnd_MapCursorToScreen();
  // Remembers that an invitation was seen. The popup below opens only after the invited state has
  // ended again with error 9 and a search result at hand.
  if (FrontendLobby_Get()->Lobby_InvitedToGame()) r.invitePopupArmed = 1;
  if (FrontendLobby_Get()->Lobby_ErrorCode() == 9 && r.invitePopupArmed &&
      FrontendLobbySearch_Get()->Lobby_NumSearchResults() > 0 && !FrontendLobby_Get()->Lobby_InvitedToGame() &&
      !FrontendLobbySearch_Get()->Lobby_FirstResultOffered()) {
    if (FrontendLobby_Get()->Lobby_State() == 0) FrontendLobby_Get()->Lobby_SetErrorCode(0);
    // Marked before the popup opens, because the condition above would otherwise hold again on the
    // next frame.
    FrontendLobbySearch_Get()->Lobby_MarkFirstResultOffered();
    // Inside a session the join password is still in use and is kept.
    if (!FrontendLobby_Get()->Lobby_SessionExists()) FrontendLobbySearch_Get()->Lobby_ClearJoinPassword();
    FrontendPopups_Get()->MessageBox_ClearTextInput();
    FrontendPopups_Get()->FrontEndPopup_Open(kInvitationText, kMenuTable, 1, &AcceptInvite, &FrontEnd_AbandonInvite,
                                             0x24);
  }
  if (r.inviteJoinAccepted) {
    r.invitePopupArmed = 0;
    // Both flags are cleared before the join, so one acceptance joins once. The result joined is
    // number 0, the one that was offered.
    r.inviteJoinAccepted = 0;
    FrontendLobbySearch_Get()->ServerBrowser_JoinResult(0);
  }
  if (FrontEnd_OnlineConnected()) {
    // Link mode 5 leads to the online state, but queued messages and waiting leaderboards go
    // first. The previousState test keeps the online state from requesting itself.
    if (!FrontendPopups_Get()->MessageBox_AnyQueued() && r.previousState != kFrontEndOnline &&
        !FrontendPopups_Get()->Leaderboards_Waiting() && FrontendNetLink_Get()->NetLink_Mode() == 5)
      r.state = kFrontEndOnline;
  } else {
    const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
    // A chosen link or an invitation starts its connect only from the main menu, and only once
    // popups, loading, fades and cutscenes are out of the way. Until then the test repeats each
    // frame.
    if (((mode >= 0 && mode <= 4) || FrontendLobby_Get()->Lobby_InvitePending()) &&
        r.previousState == kFrontEndMainMenu && !FrontendPopups_Get()->NetLinkStatusPopup_Queued() &&
        !FrontendPopups_Get()->CampaignContinuePopup_Queued() && FrontendLoader_Get()->Loader_State() != 1 &&
        !FrontendGameStates_Get()->ScreenFade_Running() && !FrontEnd_IsTransitionCutscene()) {
      // The status popup is asked for only when the connect was really started.
      if (FrontendNetLink_Get()->NetLink_Connect(0)) r.connectRequested = 1;
    }
  }
  if (FrontendLobbyMenus_Get()->LobbyMenus_Initialised() && FrontendLobbyMenus_Get()->LobbyMenus_Update()) {
    // A true result from the lobby menus means either quit or go on. A top mode of 3 that is
    // already requested is not replaced by 1.
    if (FrontendLobbyMenus_Get()->LobbyMenus_QuitRequested()) {
      FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
    } else if (FrontendGameStates_Get()->TopMode_Requested() != 3) {
      FrontendGameStates_Get()->TopMode_Request(1);
    }
  }
  // Not at the title, where the headers have just been freed.
  if (!titleMode && !r.extraChecksDone) LoadExtraChecks();
  // Drawn last, so the frame shows the changes made above. The argument is true while the start
  // page is open but not yet shown.
  FrontEnd_DrawFrame(FrontendMenuPages_Get()->GUIMenu_IsPageOpenUnshown(kFrontEndStartPage));
}

void RunExit(int32_t state, int32_t next) {
  switch (state) {
    case kFrontEndLoading:
      LeaveLoading();
      break;
    case kFrontEndBoot:
      // The boot state alone needs to know where it is going: its exit does nothing on the way to
      // the title.
      ExitBoot(next);
      break;
    case kFrontEndMainMenu:
      ExitMainMenu();
      break;
    case kFrontEndOnline:
      ExitOnline();
      break;
    // The start and title states have nothing to undo.
    default:
      break;
  }
}

void RunEnter(int32_t state) {
  switch (state) {
    case kFrontEndLoading:
      EnterLoading();
      break;
    case kFrontEndTitle:
      EnterTitle();
      break;
    case kFrontEndBoot:
      EnterBoot();
      break;
    case kFrontEndMainMenu:
      EnterMainMenu();
      break;
    case kFrontEndOnline:
      EnterOnline();
      break;
    default:
      break;
  }
}

// ---- console

bool SetBackToMenuCommand(int32_t value, bool noArgument, bool help) {
  if (noArgument || help) return false;
  // Negative values become 0, the lower bound the variable is registered with; -3 is stored as 0.
  g_backToMenu = value < 0 ? 0 : value;
  return true;
}

bool GetMenuHeaderCommand(uint32_t /*row*/, bool noArgument, bool help) {
  if (noArgument || help) return false;
  const uint32_t page = FrontendMenuPages_Get()->GUIMenu_HeaderPage();
  // No page, no attribute set and no text are all answered with true and no output.
  if (page == 0 || !FrontendMenuPages_Get()->GUIMenu_IsPageLoaded(page)) return true;
  const AttribSet* set = Blueprint_FindProperty(kHeaderGroup, kHeaderSet);
  if (!set) return true;
  const bool root = page == kFrontEndCoopRootPage || page == kFrontEndAdversarialRootPage;
  // The page's own id is the attribute key under which its header text is stored. Root pages take
  // that text from the network table, the others from the menu table.
  const uint32_t key = AttribSet_GetHash(set, page, 0);
  if (const char16_t* text = TextTable_Find(root ? kNetworkTable : kMenuTable, key)) Console_Printf(u"%s", text);
  return true;
}

bool PopulateLegalTextCommand(bool help) {
  if (help) return true;
  if (const char16_t* text = TextTable_Find(kMenuTable, kLegalText)) Console_Printf(u"%s", text);
  return true;
}

bool BootBrightnessDeInitCommand(bool help) {
  if (help) return false;
  // The save is requested only when UpdateBoot opened the brightness page for a first start.
  if (g_firstTimeStartup) {
    g_firstTimeStartup = false;
    FrontendProfile_Get()->Profile_SetBrightnessAdjusted();
    FrontendProfile_Get()->ProfileOp_RequestSave();
  }
  FrontendProfile_Get()->Profile_ClearNoSaveFound();
  // Ends the wait in UpdateBoot; the change takes effect in the next update.
  g_record.state = kFrontEndMainMenu;
  return true;
}

bool PressStartCommand(bool help) {
  if (help) return false;
  // Read by UpdateMenus at the title, which then requests the boot state.
  g_record.startPressed = 1;
  return true;
}

// Accepts the two commands and succeeds, although there is nothing to do for them.
bool StartPageNoOp(const char* /*value*/, bool /*noArgument*/, bool /*help*/) { return true; }

void Command(const char16_t* name, ConsoleCommand* command) { Console_RegisterNewCommand(name, command); }

}  // namespace

FrontEndRecord& FrontEnd_Record() { return g_record; }
// The level name and the console variables live outside the record and keep their values.
void FrontEnd_ResetRecord() { g_record = FrontEndRecord{}; }

bool FrontEnd_UnlockLevels() { return g_unlockLevels; }
int32_t FrontEnd_BackToMenu() { return g_backToMenu; }
bool FrontEnd_TraceStates() { return g_traceStates; }

bool FrontEnd_OnlineConnected() {
  // Status 2 with level 0 still counts as offline.
  return FrontendNetLink_Get()->NetLink_Status() == 2 && FrontendNetLink_Get()->NetLink_Level() >= 1;
}

bool FrontEnd_IsAdversarial() {
  return !FrontendGameMode_Get()->Game_IsSinglePlayer() && FrontendGameMode_Get()->Game_IsFrontEndAdversarial();
}

void FrontEnd_RegisterVariables() {
  // Each variable is bound to the address of its global, so these must keep static storage for as
  // long as they are registered.
  Console_RegisterVariable(u"Frontend.BackToMenu", kConsoleVarInt, ConsoleVarDesc_Int(&g_backToMenu, 0, 2147483647), 0,
                           false);
  Console_RegisterVariable(u"Frontend.Cheat.UnlockLevels", kConsoleVarBool, ConsoleVarDesc_Bool(&g_unlockLevels), 0,
                           false);
  Console_RegisterVariable(u"Frontend.BootBrightnessAdjust.FirstTimeStartup", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_firstTimeStartup), 0, false);
  ConsoleVariable* sd = Console_RegisterVariable(u"Corvane.Render.IsStandardDef", kConsoleVarBool,
                                                 ConsoleVarDesc_Bool(&g_standardDef), 0, false);
  // A rejected registration is no variable to write to, hence the test before its field is set.
  if (!Console_IsRejected(sd)) sd->contextMask = 4;
  ConsoleVariable* trace = Console_RegisterVariable(u"Frontend.TraceStates", kConsoleVarBool,
                                                    ConsoleVarDesc_Bool(&g_traceStates), 0, false);
  ConsoleVariable_SetHelp(trace, "Prints each front-end state as it is entered and each scene load.");
  ConsoleVariable* selected = Console_RegisterVariable(u"Frontend.Start.IsControllerSelected", kConsoleVarBool,
                                                       ConsoleVarDesc_Bool(&g_controllerSelected), 0, false);
  if (!Console_IsRejected(selected)) selected->readOnly = 1;
}

void FrontEnd_RegisterCommands() {
  Command(u"FrontEnd.SetBackToMenu",
          ConsoleCommand_InitIntArg(new ConsoleCommand, u"FrontEnd.SetBackToMenu", &SetBackToMenuCommand));
  Command(u"FrontEnd.GetMenuHeader",
          ConsoleCommand_InitUIntArg(new ConsoleCommand, u"FrontEnd.GetMenuHeader", &GetMenuHeaderCommand));
  Command(u"FrontEnd.PopulateLegalText",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"FrontEnd.PopulateLegalText", &PopulateLegalTextCommand));
  // Shares the legal text's handler, so both commands print the same text.
  Command(u"FrontEnd.PopulateEndslateText",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"FrontEnd.PopulateEndslateText", &PopulateLegalTextCommand));
  Command(u"FrontEnd.BootBrightnessAdjust.OnDeInit",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"FrontEnd.BootBrightnessAdjust.OnDeInit",
                                   &BootBrightnessDeInitCommand));
  // The start page's commands.
  Command(u"FrontEnd.Start.OnPressStart",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"FrontEnd.Start.OnPressStart", &PressStartCommand));
  Command(u"FrontEnd.Start.OnInit", ConsoleCommand_InitStringArg(new ConsoleCommand, u"FrontEnd.Start.OnInit", &StartPageNoOp));
  Command(u"FrontEnd.Start.OnDeInit",
          ConsoleCommand_InitStringArg(new ConsoleCommand, u"FrontEnd.Start.OnDeInit", &StartPageNoOp));
}

void FrontEnd_Enter() {
  FrontEndRecord& r = g_record;
  // After FrontEnd_Exit both state fields hold the start state, so the first update sees no change
  // and goes straight to the start case, which requests loading.
  r.state = kFrontEndStart;
  if (g_traceStates) Console_PrintfNarrow("FrontEnd: state %i", r.state);
  FrontendGameMode_Get()->Game_SetTimeScale(1.0f);
  FrontendLevelWorld_Get()->FrameHandlers_Insert();
  FrontendProfile_Get()->HudText_LoadIconColours();
  g_standardDef = false;
  r.introPending = 1;
  r.returnedFromOnlineGame = 0;
  FrontEnd_EnableVignette();
}

void FrontEnd_Exit() {
  FrontEndRecord& r = g_record;
  FrontEnd_DisableVignette();
  // A net game marked as persisting outlives the front end.
  if (FrontendNetGame_Get()->NetGame_Exists() && !FrontendNetGame_Get()->NetGame_Persists())
    FrontendNetGame_Get()->NetGame_End();
  FrontendGameStates_Get()->Game_StopLoading();
  FrontEnd_ResetTransitions();
  FrontendLoader_Get()->ResourceContext_Release(kFrontEndContext);
  FrontendLoader_Get()->Scene_ReleaseCutscenes();
  // Both fields are set together, so no exit or enter handler runs for this change.
  r.previousState = r.state = kFrontEndStart;
  FrontendLevelWorld_Get()->FrameHandlers_Remove();
}

void FrontEnd_Update() {
  FrontEndRecord& r = g_record;
  if (r.state != r.previousState) {
    RunExit(r.previousState, r.state);
    // Kept because r.state may be moved on while the enter handler runs.
    const int32_t entered = r.state;
    if (g_traceStates) Console_PrintfNarrow("FrontEnd: state %i", entered);
    RunEnter(entered);
    // A state set during the enter handler becomes current here: its update runs below, but its
    // own enter does not.
    r.previousState = r.state;
    if (g_traceStates && r.state != entered) Console_PrintfNarrow("FrontEnd: state %i", r.state);
  }
  // Switches on the state already entered. One requested by the update below waits for the next
  // call: the first call requests loading, the second enters it and updates it.
  switch (r.previousState) {
    case kFrontEndStart:
      r.state = kFrontEndLoading;
      break;
    case kFrontEndLoading:
      UpdateLoading();
      break;
    case kFrontEndTitle:
      UpdateMenus(true);
      break;
    case kFrontEndBoot:
      UpdateBoot();
      break;
    case kFrontEndMainMenu:
      UpdateMenus(false);
      break;
    case kFrontEndOnline:
      UpdateOnline();
      break;
    default:
      break;
  }
}

const char* FrontEnd_GetLevelFileName() {
  // Searches the whole buffer. That works because FrontEnd_SetLevelName zeroes the bytes behind
  // the name.
  const void* dot = std::memchr(g_levelName, '.', kLevelNameCapacity);
  std::memcpy(g_levelFileName, g_levelName, kLevelNameCapacity);
  g_levelFileName[kLevelNameCapacity - 1] = 0;
  if (!dot) {
    const size_t n = std::strlen(g_levelFileName);
    const char* ext = ".pc";
    // Stops one short of the end to leave room for the zero: a name of 62 characters gets only the
    // dot. The start-up name becomes 3D_FrontEnd.pc behind its folders.
    for (size_t i = 0; ext[i] && n + i < kLevelNameCapacity - 1; ++i) {
      g_levelFileName[n + i] = ext[i];
      g_levelFileName[n + i + 1] = 0;
    }
  }
  // A shared buffer that the next call overwrites.
  return g_levelFileName;
}

void FrontEnd_SetLevelName(const char* name) {
  // Clears the tail of a longer former name. A null name leaves it empty.
  std::memset(g_levelName, 0, kLevelNameCapacity);
  if (!name) return;
  size_t n = std::strlen(name);
  if (n > kLevelNameCapacity - 1) n = kLevelNameCapacity - 1;
  std::memcpy(g_levelName, name, n);
}

bool FrontEnd_QueueSceneLoad(bool clearQueue, bool showLoadingScreen) {
  // The net game must exist before the level loads, since UpdateLoading registers the local player
  // with it.
  if (!FrontendNetGame_Get()->NetGame_Exists()) FrontendNetGame_Get()->NetGame_Create();
  FrontendLoader_Get()->Scene_NoteCutscenes();
  if (clearQueue) {
    FrontendLoader_Get()->Loader_SetAutoClose(false);
    // The queue is emptied before the files are added below. With clearQueue false they join what
    // is already waiting.
    FrontendLoader_Get()->Loader_ClearQueue();
  }
  if (showLoadingScreen)
    FrontendLoader_Get()->Loader_OpenLoadingScreen("GUIMenu\\loading.gui", kFrontEndLoadingPage, true);
  const char* level = FrontEnd_GetLevelFileName();
  char companion[kCompanionCapacity];
  // Built from the level's file name, extension included.
  LevelPath_StreamingCompanion(level, companion, kCompanionCapacity);
  if (g_traceStates) Console_PrintfNarrow("FrontEnd: scene load %s", level);
  FrontendLoader_Get()->Loader_QueueFile(level);
  FrontendLoader_Get()->Loader_QueueFile(companion);
  FrontendLoader_Get()->Loader_QueueFile("GUIMenu\\Frontend.gui");
  FrontendLoader_Get()->Loader_QueueFile("GUIMenu\\Options.gui");
  FrontendLoader_Get()->Loader_QueueFile("GUIMenu\\global.gui");
  return FrontendLoader_Get()->Loader_Start(kFrontEndContext, kFrontEndTextureGroup);
}

void FrontEnd_DrawFrame(bool clearOverlay) { FrontendScreen_Get()->Render_MenuFrame(clearOverlay); }

void FrontEnd_MapCursorToScreen() {
  FrontEndScreenScene scene;
  // Without a scene, the cursor and its off-screen mark stay as they were.
  if (!FrontendScreen_Get()->Screen_Scene(&scene)) return;
  int32_t x = 0, y = 0;
  const bool found = FrontEnd_MapCursor(scene, &x, &y);
  // When the mapping fails, the cursor keeps its last place and is only marked as off screen.
  if (found) FrontendScreen_Get()->Gui_SetCursor(x, y);
  FrontendScreen_Get()->Gui_SetPointerOffScreen(!found);
  // The trace names each new cursor place once.
  static int32_t s_lastX = -1, s_lastY = -1;
  // A third value beside 0 and 1, so the first call with tracing on always prints.
  static int8_t s_lastFound = -1;
  if (g_traceStates && (int8_t(found) != s_lastFound || (found && (x != s_lastX || y != s_lastY)))) {
    if (found) Console_PrintfNarrow("FrontEnd: screen cursor %i %i", x, y);
    else Console_PrintfNarrow("FrontEnd: pointer off screen");
  }
  s_lastFound = int8_t(found);
  if (found) s_lastX = x, s_lastY = y;
}

namespace {

// Gives 0 when the attribute set is missing, which both callers take as no vignette.
uint32_t VignettePreset() {
  const AttribSet* set = Blueprint_FindProperty(kVignetteGroup, NameHash_Compute("Photomode_Vignette"));
  if (!set) return 0;
  return AttribSet_GetHash(set, kVignettePresetAttribute, 0);
}

}  // namespace

void FrontEnd_EnableVignette() {
  const uint32_t preset = VignettePreset();
  std::vector<FSFXEffect*> blocks;
  FSFX_CopyPresetEntries(&blocks, preset);
  for (FSFXEffect* block : blocks) {
    // The cast below is valid only for this type of block.
    if (block->GetTypeId() != kFsfxTextureBlend) continue;
    FSFXTextureBlend* blend = static_cast<FSFXTextureBlend*>(block);
    blend->blendAmount = 0.92f;
    blend->scaleX = blend->scaleY = 0.68f;
  }
  if (preset == 0) return;
  if (FSFXPresetMix* mix = FSFXPresetMix_Find(kGamePresetMix)) FSFXPresetMix_Activate(mix, preset, 1.0f, 0.0f);
}

// The same activation as in FrontEnd_EnableVignette with 0 in place of 1. The preset is looked up
// again, so nothing has to be remembered between the two.
void FrontEnd_DisableVignette() {
  const uint32_t preset = VignettePreset();
  if (preset == 0) return;
  if (FSFXPresetMix* mix = FSFXPresetMix_Find(kGamePresetMix)) FSFXPresetMix_Activate(mix, preset, 0.0f, 0.0f);
}

// The popup of UpdateMenus receives this as its second callback, next to AcceptInvite.
void FrontEnd_AbandonInvite() {
  FrontEndRecord& r = g_record;
  r.inviteJoinAccepted = 0;
  // The network is taken down only after an error and with no invitation left that still needs it.
  if (r.networkError && !FrontendLobby_Get()->Lobby_InvitePending() && !FrontendLobby_Get()->Lobby_InvitedToGame()) {
    FrontendLobbyMenus_Get()->LobbyMenus_Shutdown();
    const int32_t status = FrontendNetLink_Get()->NetLink_Status();
    if (status == 2 || status == 4) FrontendNetGame_Get()->Network_Shutdown();
    r.networkError = 0;
  }
}

void FrontEnd_UnregisterConsole() {
  static const char16_t* const kCommands[] = {
      u"FrontEnd.SetBackToMenu", u"FrontEnd.GetMenuHeader", u"FrontEnd.PopulateLegalText",
      u"FrontEnd.PopulateEndslateText", u"FrontEnd.BootBrightnessAdjust.OnDeInit", u"FrontEnd.Start.OnPressStart",
      u"FrontEnd.Start.OnInit", u"FrontEnd.Start.OnDeInit", u"FrontEnd.ActivateCutscene"};
  // Names that are not found are passed over, so this may run when only some commands were
  // registered.
  for (const char16_t* name : kCommands)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  static const char16_t* const kVariables[] = {
      u"Frontend.BackToMenu", u"Frontend.Cheat.UnlockLevels", u"Frontend.BootBrightnessAdjust.FirstTimeStartup",
      u"Corvane.Render.IsStandardDef", u"Frontend.TraceStates", u"Frontend.Start.IsControllerSelected",
      u"FrontEnd.IsTransitionCutscene"};
  for (const char16_t* name : kVariables) Console_UnregisterVariable(name);
}
