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
#include "game/flow/game_state.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {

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

FrontEndWorld* W() { return FrontEndWorld_Get(); }

bool Benign(int32_t reason) { return reason == 0 || reason == 2 || reason == 27 || reason == 100; }

bool GameAdversarial() { return !W()->Game_IsSinglePlayer() && W()->Game_IsAdversarial(); }

void CloseAllPages() { W()->GUIMenu_CloseAllOpen(); }

void LoadExtraChecks() {
  if (!W()->Levels_ExtraHeadersLoaded()) W()->Levels_LoadExtraHeaders();
  g_record.extraChecksDone = 1;
}

// ---- state 1

void EnterLoading() {
  FrontEndRecord& r = g_record;
  r.returnedFromOnlineGame = FrontEnd_OnlineConnected() ? 1 : 0;
  if (!r.titlePending || r.returnedFromGame) {
    FrontEnd_QueueSceneLoad(true, true);
    W()->Loader_SetReadyToContinue(false);
  }
}

void LeaveLoading() {
  FrontEndRecord& r = g_record;
  if (r.returnedFromGame && r.returnedFromOnlineGame) {
    const int32_t lobby = W()->Lobby_State();
    const bool session = W()->Lobby_SessionExists() && lobby != 0 && lobby != 19;
    const bool adversarial = FrontEnd_IsAdversarial();
    const char* name = adversarial ? "leaderboards" : session ? "pregame" : "multiplayer";
    FrontEnd_Transition(name, false, false);
  }
  r.returnedFromOnlineGame = 0;
}

bool LobbyBusy() {
  const int32_t s = W()->Lobby_State();
  if ((s >= 10 && s <= 14) || (s >= 16 && s <= 19)) return true;
  return (s == 2 || s == 15) && W()->Lobby_SessionExists() && W()->Lobby_SessionJoined();
}

bool LobbyInSession() {
  const int32_t s = W()->Lobby_State();
  return s == 2 || (s >= 7 && s <= 18);
}

void UpdateLoading() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  const int32_t loader = w->Loader_State();
  if (loader != 1) {
    if (!LobbyBusy()) {
      w->Loader_SetReadyToContinue(true);
    } else if (GameAdversarial() && LobbyInSession()) {
      int32_t reason = w->Lobby_ErrorCode();
      if (Benign(reason)) reason = w->Game_DisconnectReason();
      if (!Benign(reason)) {
        w->Chat_UnsubscribeAll();
        w->Lobby_LeaveIfActive(reason);
        w->Loader_SetReadyToContinue(true);
      }
    }
  }
  if (GameAdversarial() && w->Rules_TeamsHavePlayers()) {
    const int32_t error = w->Lobby_ErrorCode();
    if (error == 2 || (error == 0 && (w->Game_DisconnectReason() == 2 || w->Lobby_MatchInterrupted() ||
                                      w->Rules_OutcomeCode() == 4))) {
      w->LocalGameData_SetFinishing(true);
      if (!w->PhotoMode_Active() && !w->HudScreen_Open() && !w->GUIMenu_IsPageOpen(kFrontEndScoreboardPage))
        w->GUIMenu_OpenPage(kFrontEndScoreboardPage, 0, true, false);
    }
  }
  if (loader == 0 || (loader == 2 && !w->Loader_AutoClose())) {
    w->Loader_SetIdle();
    w->Loader_CloseLoadingPages();
    w->MultiplayerRules_ResetMatch();
    w->Entities_StartLevel();
    w->NetGame_SetLevelLoaded();
    if (w->NetGame_MachineOfPlayer(kFrontEndLocalPlayerId) != 0) {
      w->NetGame_AppendPendingPlayer(kFrontEndLocalPlayerId);
    } else {
      w->NetGame_AnnouncePlayer(kFrontEndLocalPlayerId);
    }
    w->Entities_StartAllObjects();
    r.state = r.titlePending ? kFrontEndTitle : kFrontEndMainMenu;
    return;
  }
  w->Loader_Update();
  w->Render_BlackFrame();
}

// ---- state 3

void EnterTitle() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  w->Profile_SetFrontEndReady(false);
  r.titlePending = 0;
  if (!w->GUIMenu_IsPageOpen(kFrontEndStartPage)) {
    w->MessageBox_CloseAll();
    CloseAllPages();
  }
  if (w->NetLink_Error() & kNetLinkErrorBits) w->NetLink_SetError(0);
  if (!r.networkError && w->Lobby_State() == 0) w->Lobby_SetErrorCode(0);
  w->GUIMenu_OpenPage(kFrontEndStartPage, 0, true, true);
  r.networkError = 0;
  w->Game_ClearDisconnectReason();
  if (w->LobbyMenus_Initialised()) w->LobbyMenus_Shutdown();
  if (w->Levels_ExtraHeadersLoaded()) w->Levels_FreeExtraHeaders();
  r.extraChecksDone = 0;
  w->Game_SetSinglePlayer(true);
  g_controllerSelected = false;
  w->Player_ClearLocalName();
}

// ---- state 4

void EnterBoot() {
  FrontEndWorld* w = W();
  w->ProfileStore_ScanSlots();
  w->Player_ClearLocalName();
  w->Player_ReadLocalName();
  if (!g_record.extraChecksDone) LoadExtraChecks();
}

void ExitBoot(int32_t next) {
  if (next == kFrontEndTitle) return;
  FrontEndWorld* w = W();
  // The link is not brought up here: a network item of the menus (or an
  // invitation, step 7 of the menus' update) connects it when the player
  // asks for it, so a front end played alone never touches the store.
  if (!FrontEnd_OnlineConnected()) {
    const int32_t mode = w->NetLink_Mode();
    if ((mode >= 0 && mode <= 4) || w->Lobby_InvitePending()) g_record.connectRequested = 1;
  }
  w->GUIMenu_ClosePage(kFrontEndStartPage, false);
}

void UpdateMenus(bool titleMode);

void AcceptInvite() { g_record.inviteJoinAccepted = 1; }

void UpdateBoot() {
  FrontEndWorld* w = W();
  UpdateMenus(false);
  const int32_t status = w->NetLink_Status();
  if (w->ProfileOp_Pending() == 0 && status != 1 && status != 5) {
    w->Profile_SetFrontEndReady(true);
    if (w->Profile_SaveFound() && w->Profile_BrightnessAdjusted()) {
      g_record.state = kFrontEndMainMenu;
    } else {
      g_firstTimeStartup = true;
      w->DisplayOptions_OnInit(false);
      w->GUIMenu_OpenPage(kFrontEndBrightnessPage, 0, true, true);
    }
  }
}

// ---- state 5

void EnterMainMenu() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  if (r.mainMenuSuppressed) return;
  w->Game_SetMainMenuReached();
  uint32_t page = 0;
  const bool adversarial = FrontEnd_IsAdversarial();
  if (FrontEnd_OnlineConnected()) {
    if (w->LobbyMenus_Initialised()) {
      page = adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage;
      w->LobbyMenus_ResetState();
      // A host back from a match plays the rotation's next map, unless the
      // rotation already moved during the match.
      if (w->Lobby_SessionExists() && w->Lobby_IsHost() && !r.rotationRequested) w->MapRotation_Advance();
      r.rotationRequested = 0;
    } else if (adversarial) {
      page = w->Lobby_SessionExists() ? kFrontEndAdversarialSessionPage : kFrontEndAdversarialRootPage;
    } else {
      page = w->Lobby_SessionExists() ? kFrontEndCoopSessionPage : kFrontEndCoopRootPage;
    }
    w->LocalGameData_SetFinishing(false);
  } else {
    w->GameSettings_ClearMultiplayerFlags();
    w->Game_SetSinglePlayer(true);
    w->GameSettings_SetDefaults();
    w->Profile_ApplyStoredDifficulty();
    if (r.networkError) {
      r.networkError = 0;
      page = (w->NetLink_Error() & kNetLinkErrorBits) ? kFrontEndReturnPage : 0;
    } else if (r.returnedFromGame) {
      page = kFrontEndReturnPage;
    } else {
      if (w->LobbyMenus_Initialised()) w->LobbyMenus_Shutdown();
      if (r.returnToStart) {
        CloseAllPages();
        FrontEnd_SetSkipNextCutscene();
        r.returnToStart = 0;
        page = kFrontEndReturnPage;
      } else {
        w->MessageBox_CloseAll();
        w->GUIMenu_ClosePage(kFrontEndStartPage, false);
        FrontEnd_Transition("start-mainmenu", false, false);
        page = kFrontEndMainPage;
      }
    }
  }
  r.returnedFromGame = FrontEnd_OnlineConnected() ? 1 : 0;
  if (page) w->GUIMenu_OpenPage(page, 0, true, true);
  if (w->GUIMenu_IsPageLoaded(kFrontEndCoopRootPage) && w->GUIMenu_IsPageLoaded(kFrontEndAdversarialRootPage)) {
    w->GUIMenu_SetBackLink(kFrontEndCoopRootPage, kFrontEndMainPage, 0);
    w->GUIMenu_SetBackLink(kFrontEndAdversarialRootPage, kFrontEndMainPage, 0);
  }
}

void ExitMainMenu() {
  if (W()->LobbyMenus_Initialised() && !W()->LobbyMenus_Active()) W()->LobbyMenus_Shutdown();
}

// ---- state 8

void EnterOnline() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  w->GameSettings_SetMultiplayerFrontEnd();
  w->Game_SetSinglePlayer(false);
  if (r.returnedFromGame) {
    r.returnedFromGame = 0;
    if (!w->Lobby_SessionExists()) w->Rules_SetOutcomeCode(9);
  }
  const bool adversarial = FrontEnd_IsAdversarial();
  uint32_t page = adversarial ? kFrontEndAdversarialRootPage : kFrontEndCoopRootPage;
  if (w->LobbySystem_Initialised() && w->Lobby_SessionExists())
    page = adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage;
  const int32_t mode = w->NetLink_Mode();
  if ((mode >= 0 && mode <= 4) || w->Lobby_InvitePending() || w->Lobby_InvitedToGame() || r.invitationConnect) return;
  if (!w->GUIMenu_IsPageOpen(page)) {
    CloseAllPages();
    w->GUIMenu_OpenPage(page, 0, true, true);
  }
  switch (page) {
    case kFrontEndCoopRootPage:
      FrontEnd_Transition("multiplayer", false, false);
      w->GUIMenu_SetBackLink(page, kFrontEndMainPage, 0);
      break;
    case kFrontEndAdversarialRootPage:
      FrontEnd_Transition("mainmenu-leaderboards", false, false);
      w->GUIMenu_SetBackLink(page, kFrontEndMainPage, 0);
      break;
    case kFrontEndCoopSessionPage:
      FrontEnd_Transition("pregame", false, false);
      if (w->MenuPage_GetReturnPageId(page) == 0) w->GUIMenu_SetBackLink(page, kFrontEndCoopRootPage, 0);
      break;
    default:
      FrontEnd_Transition("mainmenu-leaderboards", false, false);
      if (w->MenuPage_GetReturnPageId(page) == 0) w->GUIMenu_SetBackLink(page, kFrontEndAdversarialRootPage, 0);
      break;
  }
}

void ExitOnline() {
  if (W()->LobbyMenus_Initialised()) W()->LobbyMenus_Shutdown();
}

void UpdateOnline() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  if (FrontEnd_OnlineConnected() || (w->NetLink_Error() & kNetLinkErrorBits)) {
    UpdateMenus(false);
    return;
  }
  if (!r.networkError) {
    w->MessageBox_CloseAll();
    CloseAllPages();
    r.state = kFrontEndMainMenu;
  } else if (w->GUIMenu_IsPageOpen(kFrontEndStartPage) && r.previousState != kFrontEndTitle &&
             r.state != kFrontEndTitle) {
    if (r.previousState == kFrontEndStart || r.previousState == kFrontEndLoading) {
      r.titlePending = 1;
    } else {
      r.state = kFrontEndTitle;
    }
    UpdateMenus(false);
    return;
  } else {
    w->MessageBox_CloseAll();
    r.state = kFrontEndMainMenu;
  }
  UpdateMenus(false);
}

// ---- the menus' frame (states 3, 4, 5 and 8)

void UpdateMenus(bool titleMode) {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  w->FrameHandlers_Run();
  if (titleMode && r.startPressed && !r.titlePending) r.state = kFrontEndBoot;
  if (r.introPending && !FrontEnd_IsTransitionCutscene()) r.introPending = 0;
  if (w->GUIMenu_HasTopPointerPage()) FrontEnd_MapCursorToScreen();
  if (w->Lobby_InvitedToGame()) r.invitePopupArmed = 1;
  if (w->Lobby_ErrorCode() == 9 && r.invitePopupArmed && w->Lobby_NumSearchResults() > 0 &&
      !w->Lobby_InvitedToGame() && !w->Lobby_FirstResultOffered()) {
    if (w->Lobby_State() == 0) w->Lobby_SetErrorCode(0);
    w->Lobby_MarkFirstResultOffered();
    if (!w->Lobby_SessionExists()) w->Lobby_ClearJoinPassword();
    w->MessageBox_ClearTextInput();
    w->FrontEndPopup_Open(kInvitationText, kMenuTable, 1, &AcceptInvite, &FrontEnd_AbandonInvite, 0x24);
  }
  if (r.inviteJoinAccepted) {
    r.invitePopupArmed = 0;
    r.inviteJoinAccepted = 0;
    w->ServerBrowser_JoinResult(0);
  }
  if (FrontEnd_OnlineConnected()) {
    if (!w->MessageBox_AnyQueued() && r.previousState != kFrontEndOnline && !w->Leaderboards_Waiting() &&
        w->NetLink_Mode() == 5)
      r.state = kFrontEndOnline;
  } else {
    const int32_t mode = w->NetLink_Mode();
    if (((mode >= 0 && mode <= 4) || w->Lobby_InvitePending()) && r.previousState == kFrontEndMainMenu &&
        !w->NetLinkStatusPopup_Queued() && !w->CampaignContinuePopup_Queued() && w->Loader_State() != 1 &&
        !w->ScreenFade_Running() && !FrontEnd_IsTransitionCutscene()) {
      if (w->NetLink_Connect(0)) r.connectRequested = 1;
    }
  }
  if (w->LobbyMenus_Initialised() && w->LobbyMenus_Update()) {
    if (w->LobbyMenus_QuitRequested()) {
      w->LobbyMenus_Shutdown();
    } else if (w->TopMode_Requested() != 3) {
      w->TopMode_Request(1);
    }
  }
  if (!titleMode && !r.extraChecksDone) LoadExtraChecks();
  FrontEnd_DrawFrame(w->GUIMenu_IsPageOpenUnshown(kFrontEndStartPage));
}

void RunExit(int32_t state, int32_t next) {
  switch (state) {
    case kFrontEndLoading:
      LeaveLoading();
      break;
    case kFrontEndBoot:
      ExitBoot(next);
      break;
    case kFrontEndMainMenu:
      ExitMainMenu();
      break;
    case kFrontEndOnline:
      ExitOnline();
      break;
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
  g_backToMenu = value < 0 ? 0 : value;
  return true;
}

bool GetMenuHeaderCommand(uint32_t /*row*/, bool noArgument, bool help) {
  if (noArgument || help) return false;
  FrontEndWorld* w = W();
  const uint32_t page = w->GUIMenu_HeaderPage();
  if (page == 0 || !w->GUIMenu_IsPageLoaded(page)) return true;
  const AttribSet* set = Blueprint_FindProperty(kHeaderGroup, kHeaderSet);
  if (!set) return true;
  const bool root = page == kFrontEndCoopRootPage || page == kFrontEndAdversarialRootPage;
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
  FrontEndWorld* w = W();
  if (g_firstTimeStartup) {
    g_firstTimeStartup = false;
    w->Profile_SetBrightnessAdjusted();
    w->ProfileOp_RequestSave();
  }
  w->Profile_ClearNoSaveFound();
  g_record.state = kFrontEndMainMenu;
  return true;
}

bool PressStartCommand(bool help) {
  if (help) return false;
  g_record.startPressed = 1;
  return true;
}

bool StartPageNoOp(const char* /*value*/, bool /*noArgument*/, bool /*help*/) { return true; }

void Command(const char16_t* name, ConsoleCommand* command) { Console_RegisterNewCommand(name, command); }

}  // namespace

FrontEndRecord& FrontEnd_Record() { return g_record; }
void FrontEnd_ResetRecord() { g_record = FrontEndRecord{}; }

bool FrontEnd_UnlockLevels() { return g_unlockLevels; }
int32_t FrontEnd_BackToMenu() { return g_backToMenu; }
bool FrontEnd_TraceStates() { return g_traceStates; }

bool FrontEnd_OnlineConnected() { return W()->NetLink_Status() == 2 && W()->NetLink_Level() >= 1; }

bool FrontEnd_IsAdversarial() { return !W()->Game_IsSinglePlayer() && W()->Game_IsFrontEndAdversarial(); }

void FrontEnd_RegisterVariables() {
  Console_RegisterVariable(u"Frontend.BackToMenu", kConsoleVarInt, ConsoleVarDesc_Int(&g_backToMenu, 0, 2147483647), 0,
                           false);
  Console_RegisterVariable(u"Frontend.Cheat.UnlockLevels", kConsoleVarBool, ConsoleVarDesc_Bool(&g_unlockLevels), 0,
                           false);
  Console_RegisterVariable(u"Frontend.BootBrightnessAdjust.FirstTimeStartup", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_firstTimeStartup), 0, false);
  ConsoleVariable* sd = Console_RegisterVariable(u"Corvane.Render.IsStandardDef", kConsoleVarBool,
                                                 ConsoleVarDesc_Bool(&g_standardDef), 0, false);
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
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  r.state = kFrontEndStart;
  if (g_traceStates) Console_PrintfNarrow("FrontEnd: state %i", r.state);
  w->Game_SetTimeScale(1.0f);
  w->FrameHandlers_Insert();
  w->HudText_LoadIconColours();
  g_standardDef = false;
  r.introPending = 1;
  r.returnedFromOnlineGame = 0;
  FrontEnd_EnableVignette();
}

void FrontEnd_Exit() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  FrontEnd_DisableVignette();
  if (w->NetGame_Exists() && !w->NetGame_Persists()) w->NetGame_End();
  w->Game_StopLoading();
  FrontEnd_ResetTransitions();
  w->ResourceContext_Release(kFrontEndContext);
  w->Scene_ReleaseCutscenes();
  r.previousState = r.state = kFrontEndStart;
  w->FrameHandlers_Remove();
}

void FrontEnd_Update() {
  FrontEndRecord& r = g_record;
  if (r.state != r.previousState) {
    RunExit(r.previousState, r.state);
    const int32_t entered = r.state;
    if (g_traceStates) Console_PrintfNarrow("FrontEnd: state %i", entered);
    RunEnter(entered);
    r.previousState = r.state;
    if (g_traceStates && r.state != entered) Console_PrintfNarrow("FrontEnd: state %i", r.state);
  }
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
  const void* dot = std::memchr(g_levelName, '.', kLevelNameCapacity);
  std::memcpy(g_levelFileName, g_levelName, kLevelNameCapacity);
  g_levelFileName[kLevelNameCapacity - 1] = 0;
  if (!dot) {
    const size_t n = std::strlen(g_levelFileName);
    const char* ext = ".pc";
    for (size_t i = 0; ext[i] && n + i < kLevelNameCapacity - 1; ++i) {
      g_levelFileName[n + i] = ext[i];
      g_levelFileName[n + i + 1] = 0;
    }
  }
  return g_levelFileName;
}

void FrontEnd_SetLevelName(const char* name) {
  std::memset(g_levelName, 0, kLevelNameCapacity);
  if (!name) return;
  size_t n = std::strlen(name);
  if (n > kLevelNameCapacity - 1) n = kLevelNameCapacity - 1;
  std::memcpy(g_levelName, name, n);
}

bool FrontEnd_QueueSceneLoad(bool clearQueue, bool showLoadingScreen) {
  FrontEndWorld* w = W();
  if (!w->NetGame_Exists()) w->NetGame_Create();
  w->Scene_NoteCutscenes();
  if (clearQueue) {
    w->Loader_SetAutoClose(false);
    w->Loader_ClearQueue();
  }
  if (showLoadingScreen) w->Loader_OpenLoadingScreen("GUIMenu\\loading.gui", kFrontEndLoadingPage, true);
  const char* level = FrontEnd_GetLevelFileName();
  char companion[kCompanionCapacity];
  LevelPath_StreamingCompanion(level, companion, kCompanionCapacity);
  if (g_traceStates) Console_PrintfNarrow("FrontEnd: scene load %s", level);
  w->Loader_QueueFile(level);
  w->Loader_QueueFile(companion);
  w->Loader_QueueFile("GUIMenu\\Frontend.gui");
  w->Loader_QueueFile("GUIMenu\\Options.gui");
  w->Loader_QueueFile("GUIMenu\\global.gui");
  return w->Loader_Start(kFrontEndContext, kFrontEndTextureGroup);
}

void FrontEnd_DrawFrame(bool clearOverlay) { W()->Render_MenuFrame(clearOverlay); }

void FrontEnd_MapCursorToScreen() {
  FrontEndWorld* w = W();
  FrontEndScreenScene scene;
  if (!w->Screen_Scene(&scene)) return;
  int32_t x = 0, y = 0;
  const bool found = FrontEnd_MapCursor(scene, &x, &y);
  if (found) w->Gui_SetCursor(x, y);
  w->Gui_SetPointerOffScreen(!found);
  // The trace names each new cursor place once.
  static int32_t s_lastX = -1, s_lastY = -1;
  static int8_t s_lastFound = -1;
  if (g_traceStates && (int8_t(found) != s_lastFound || (found && (x != s_lastX || y != s_lastY)))) {
    if (found) Console_PrintfNarrow("FrontEnd: screen cursor %i %i", x, y);
    else Console_PrintfNarrow("FrontEnd: pointer off screen");
  }
  s_lastFound = int8_t(found);
  if (found) s_lastX = x, s_lastY = y;
}

namespace {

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
    if (block->GetTypeId() != kFsfxTextureBlend) continue;
    FSFXTextureBlend* blend = static_cast<FSFXTextureBlend*>(block);
    blend->blendAmount = 0.92f;
    blend->scaleX = blend->scaleY = 0.68f;
  }
  if (preset == 0) return;
  if (FSFXPresetMix* mix = FSFXPresetMix_Find(kGamePresetMix)) FSFXPresetMix_Activate(mix, preset, 1.0f, 0.0f);
}

void FrontEnd_DisableVignette() {
  const uint32_t preset = VignettePreset();
  if (preset == 0) return;
  if (FSFXPresetMix* mix = FSFXPresetMix_Find(kGamePresetMix)) FSFXPresetMix_Activate(mix, preset, 0.0f, 0.0f);
}

void FrontEnd_AbandonInvite() {
  FrontEndWorld* w = W();
  FrontEndRecord& r = g_record;
  r.inviteJoinAccepted = 0;
  if (r.networkError && !w->Lobby_InvitePending() && !w->Lobby_InvitedToGame()) {
    w->LobbyMenus_Shutdown();
    const int32_t status = w->NetLink_Status();
    if (status == 2 || status == 4) w->Network_Shutdown();
    r.networkError = 0;
  }
}

void FrontEnd_UnregisterConsole() {
  static const char16_t* const kCommands[] = {
      u"FrontEnd.SetBackToMenu", u"FrontEnd.GetMenuHeader", u"FrontEnd.PopulateLegalText",
      u"FrontEnd.PopulateEndslateText", u"FrontEnd.BootBrightnessAdjust.OnDeInit", u"FrontEnd.Start.OnPressStart",
      u"FrontEnd.Start.OnInit", u"FrontEnd.Start.OnDeInit", u"FrontEnd.ActivateCutscene"};
  for (const char16_t* name : kCommands)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  static const char16_t* const kVariables[] = {
      u"Frontend.BackToMenu", u"Frontend.Cheat.UnlockLevels", u"Frontend.BootBrightnessAdjust.FirstTimeStartup",
      u"Corvane.Render.IsStandardDef", u"Frontend.TraceStates", u"Frontend.Start.IsControllerSelected",
      u"FrontEnd.IsTransitionCutscene"};
  for (const char16_t* name : kVariables) Console_UnregisterVariable(name);
}
