/*
 * Turns main menu presses into link requests, page changes and camera transitions. The handlers
 * are console commands found by name, and they work on g_menu, the network link's status and the
 * front-end record. When the game is already online a press can open the multiplayer root page at
 * once; otherwise it asks for a link and notes in adversarialTarget which root page is wanted. Two
 * choices finish later in an update command: a leaderboards press waits in leaderboardsRequested
 * for MenuOnUpdate, and a change of link type waits in pendingLinkType for
 * MenuConnectionSelectUpdate.
 */
#include "frontend/menus/main_menu.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_game.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/menus/single_player_pages.h"
#include "game/flow/levels/game_type.h"

namespace {

// The console variable registered below is given a pointer into this object, so MainMenu_Reset
// assigns over it in place instead of replacing it.
MainMenuState g_menu;

// Closes every open page first, so the new page becomes the root. A null transition leaves the
// camera alone.
void MenuOpenRoot(uint32_t page, const char* transition) {
  FrontEndPages_CloseAll();
  FrontendMenuPages_Get()->GUIMenu_OpenPage(page, 0, true, true);
  if (transition) FrontEnd_Transition(transition, false, false);
}

void MenuShutDownLink() {
  FrontendNetGame_Get()->Network_Shutdown();
  FrontendNetLink_Get()->NetLink_SetStatus(4);
}

// A press while offline connects with type 0. Clearing leaderboardsRequested drops an earlier
// leaderboards press, which MenuOnUpdate would otherwise answer by opening the extras page over
// this choice.
void MenuPressed(bool adversarial) {
  if (FrontEnd_OnlineConnected()) {
    MenuOpenRoot(adversarial ? kFrontEndAdversarialRootPage : kFrontEndCoopRootPage,
             adversarial ? "mainmenu-leaderboards" : "mainmenu-multiplayer");
  } else {
    g_menu.linkAsked = true;
    FrontendNetLink_Get()->NetLink_Connect(0);
  }
  g_menu.adversarialTarget = adversarial;
  g_menu.leaderboardsRequested = false;
}

void MenuOpenExtras() {
  MenuOpenRoot(kExtrasPage, "extras-careerstats");
}

// ---- commands

void MenuCommand(const char16_t* name, ConsoleCommand* command) { Console_RegisterNewCommand(name, command); }
// The command object is created here and no pointer to it is kept; MainMenu_UnregisterConsole
// finds it again by name.
void MenuNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  MenuCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}

bool MenuNothing(bool) { return true; }

bool MenuOnInit(bool help) {
  if (help) return true;
  g_menu.leaderboardsRequested = false;
  GameType_SetFrontEndAdversarial(false);
  return true;
}
bool MenuOnDeInit(bool help) {
  if (!help) g_menu.leaderboardsRequested = false;
  return true;
}
// Finishes a leaderboards press that had to wait for the link. The request survives updates in
// which the link is still on its way, and is dropped on either error bit of 0x600 or on status 0.
bool MenuOnUpdate(bool help) {
  if (help) return true;
  const int32_t status = FrontendNetLink_Get()->NetLink_Status();
  if ((FrontendNetLink_Get()->NetLink_Error() & 0x600) != 0 || status == 0) {
    g_menu.leaderboardsRequested = false;
    return true;
  }
  if (!g_menu.leaderboardsRequested) return true;
  const int32_t level = FrontendNetLink_Get()->NetLink_Level();
  // Stricter than MainMenu_LinkUp for status 2, which here also needs a level of 0 or more: status
  // 2 with level -1 counts as up there but keeps the request waiting here.
  const bool accepted = (status == 2 && level >= 0) || (level == 1 && (status == 1 || status == 5)) ||
                        (level == 1 && status == 4 && FrontendNetLink_Get()->NetLink_ReconnectFlags());
  // A queued message box only delays the page: the request stays set and the next update tries
  // again. It also stays set after the page opens, until MenuOnDeInit or another handler clears
  // it.
  if (!accepted || FrontendPopups_Get()->MessageBox_AnyQueued()) return true;
  MenuOpenExtras();
  return true;
}
bool MenuCoopPressed(bool help) {
  if (!help) MenuPressed(false);
  return true;
}
bool MenuMultiplayerPressed(bool help) {
  if (!help) MenuPressed(true);
  return true;
}
bool MenuCoopInternet(bool help) {
  if (!help) MainMenu_SelectConnection(true, false);
  return true;
}
bool MenuCoopLocal(bool help) {
  if (!help) MainMenu_SelectConnection(false, false);
  return true;
}
bool MenuMultiplayerInternet(bool help) {
  if (help) return true;
  // Cleared before the connection is chosen, because MainMenu_SelectConnection may open the
  // multiplayer root page before it returns.
  FrontendLobby_Get()->Lobby_SetShowFriendsOnly(false);
  MainMenu_SelectConnection(true, true);
  return true;
}
bool MenuMultiplayerLocal(bool help) {
  if (help) return true;
  FrontendLobby_Get()->Lobby_SetShowFriendsOnly(false);
  MainMenu_SelectConnection(false, true);
  return true;
}
// Entering the connection page takes down a link that is already online, so the player's choice
// starts from no link.
bool MenuConnectionSelectInit(bool help) {
  FrontEndRecord& r = FrontEnd_Record();
  if (!help) {
    r.mainMenuSuppressed = 0;
    g_menu.pendingLinkType = 0;
  }
  if (FrontEnd_OnlineConnected()) {
    r.state = kFrontEndMainMenu;
    MenuShutDownLink();
    r.mainMenuSuppressed = 1;
    // With mainMenuSuppressed set, type 5 matches neither 0 nor 2, so MenuConnectionSelectUpdate
    // connects nothing until MainMenu_SelectConnection stores a real choice.
    g_menu.pendingLinkType = 5;
  }
  return true;
}
bool MenuConnectionSelectDeInit(bool help) {
  if (!help) FrontEnd_Record().mainMenuSuppressed = 0;
  return true;
}
// Second half of a link change begun in MainMenu_SelectConnection. For example, with a type 0 link
// up and local chosen, pendingLinkType is 2; once the status reads 0 this connects type 2.
// Clearing mainMenuSuppressed makes it happen once per choice.
bool MenuConnectionSelectUpdate(bool help) {
  if (help) return true;
  FrontEndRecord& r = FrontEnd_Record();
  const int32_t t = g_menu.pendingLinkType;
  if (r.mainMenuSuppressed && (t == 0 || t == 2) && FrontendNetLink_Get()->NetLink_Status() == 0) {
    FrontendPopups_Get()->MessageBox_CloseAll();
    g_menu.linkAsked = true;
    FrontendNetLink_Get()->NetLink_Connect(t);
    // MainMenu_SelectConnection returned early without setting the target, so the stored choice is
    // copied over here.
    g_menu.adversarialTarget = g_menu.adversarialChoice;
    r.mainMenuSuppressed = 0;
  }
  return true;
}
bool MenuConnectionSelectBack(bool help) {
  if (help) return true;
  if (FrontEnd_OnlineConnected()) {
    MenuShutDownLink();
    // Overwrites a pending 0 or 2, so a later update does not connect a link the player has backed
    // out of.
    g_menu.pendingLinkType = 5;
  }
  MenuOpenRoot(kFrontEndMainPage, g_menu.adversarialChoice ? "multiplayer-mainmenu" : "leaderboards-mainmenu");
  FrontendGameMode_Get()->GameSettings_ClearMultiplayerFlags();
  FrontendGameMode_Get()->Game_SetSinglePlayer(true);
  return true;
}
// With no link (status 0) it connects with type 4 and leaves the request for MenuOnUpdate. With
// status 1 or 5 a connection is already under way, so only the request is recorded. Any other
// status opens the extras page now.
bool MenuLeaderboardsPressed(bool help) {
  if (help) return true;
  switch (FrontendNetLink_Get()->NetLink_Status()) {
    case 0:
      g_menu.linkAsked = true;
      FrontendNetLink_Get()->NetLink_Connect(4);
      g_menu.leaderboardsRequested = true;
      break;
    case 1:
    case 5:
      g_menu.leaderboardsRequested = true;
      break;
    default:
      g_menu.leaderboardsRequested = false;
      MenuOpenExtras();
      break;
  }
  g_menu.adversarialTarget = false;
  return true;
}
// Plays only the camera move; no page is opened or closed here.
bool MenuExtrasBack(bool help) {
  if (!help) FrontEnd_Transition("extras-mainmenu", false, false);
  return true;
}

bool MenuIsInvitationPending(bool help) {
  if (help) return true;
  const int32_t mode = FrontendNetLink_Get()->NetLink_Mode();
  // The || binds tighter than the ?:, so a link mode from 0 to 4 or a pending lobby invitation
  // prints "1", and "0" is printed when neither holds.
  Console_Print((mode >= 0 && mode <= 4) || FrontendLobby_Get()->Lobby_InvitePending() ? u"1" : u"0");
  return true;
}

// The 0x600 error bits are tested before the kind of play, so such an error leads to the start
// page even in adversarial play. Without them the player returns to the root page of the current
// kind of play.
bool MenuNetworkErrorContinue(bool help) {
  if (help) return true;
  FrontEndPages_CloseAll();
  uint32_t page = kFrontEndCoopRootPage;
  if ((FrontendNetLink_Get()->NetLink_Error() & 0x600) != 0) {
    page = kFrontEndStartPage;
  } else if (FrontEnd_IsAdversarial()) {
    page = kFrontEndAdversarialRootPage;
  }
  FrontendMenuPages_Get()->GUIMenu_OpenPage(page, 0, true, false);
  return true;
}

// Read only by MainMenu_UnregisterConsole. It has to list the names of all four register functions
// below; a command added there but not here stays registered after the teardown.
const char16_t* const kMenuCommandNames[] = {
    u"FrontEnd.Main.OnInit",
    u"FrontEnd.Main.OnUpdate",
    u"FrontEnd.Main.OnDeInit",
    u"FrontEnd.Main.OnCheckSignIn",
    u"FrontEnd.Main.OnCoopPressed",
    u"FrontEnd.Main.OnCoopPressedInternet",
    u"FrontEnd.Main.OnCoopPressedLocal",
    u"FrontEnd.Main.OnMultiplayerPressed",
    u"FrontEnd.Main.OnMultiplayerPressedInternet",
    u"FrontEnd.Main.OnMultiplayerPressedLocal",
    u"FrontEnd.Main.OnConnectionSelectInit",
    u"FrontEnd.Main.OnConnectionSelectDeInit",
    u"FrontEnd.Main.OnConnectionSelectUpdate",
    u"FrontEnd.Main.OnConnectionSelectBack",
    u"FrontEnd.Main.OnLeaderboardsPressed",
    u"FrontEnd.Extras.OnExtrasBack",
    u"FrontEnd.Main.CheckLeaderboardHasConnected",
    u"Frontend.SplashScreenExit",
    u"Frontend.IsInvitationPending",
    u"Frontend.MainMenu.MultiplayerOnInit",
    u"FrontEnd.NetworkError.OnInit",
    u"FrontEnd.NetworkError.OnUpdate",
    u"FrontEnd.NetworkError.OnDeInit",
    u"FrontEnd.NetworkError.OnContinuePressed",
    u"FrontEnd.Start.OnUpdate",
};

}  // namespace

MainMenuState& MainMenu_State() { return g_menu; }
void MainMenu_Reset() { g_menu = MainMenuState{}; }

// Level 1 is enough while the status is 1 or 5, so a link still being set up can count as up, and
// MainMenu_SelectConnection then replaces it if its type differs.
bool MainMenu_LinkUp() {
  const int32_t status = FrontendNetLink_Get()->NetLink_Status();
  const int32_t level = FrontendNetLink_Get()->NetLink_Level();
  return status == 2 || (level == 1 && (status == 1 || status == 5)) ||
         (level == 1 && status == 4 && FrontendNetLink_Get()->NetLink_ReconnectFlags());
}

// Has three outcomes: a link of another type is up, so the choice is parked for the connection
// page's update; the game is online, so the root page opens at once; or there is no connection, so
// type 0 or 2 is connected now.
void MainMenu_SelectConnection(bool internet, bool adversarial) {
  const int32_t t = internet ? 0 : 2;
  g_menu.adversarialChoice = adversarial;
  const bool up = MainMenu_LinkUp();
  if (up && FrontendNetLink_Get()->NetLink_Type() != t) {
    // Another link is up: it goes down first; the connection page's update
    // connects this one once it is.
    FrontEndRecord& r = FrontEnd_Record();
    r.state = kFrontEndMainMenu;
    const int32_t status = FrontendNetLink_Get()->NetLink_Status();
    // Only status 2 or 4 is shut down here. With 1 or 5 the choice is just recorded, and the
    // update waits for the status to reach 0.
    if (status == 2 || status == 4) MenuShutDownLink();
    r.mainMenuSuppressed = 1;
    g_menu.pendingLinkType = t;
    return;
  }
  if (FrontEnd_OnlineConnected()) {
    MenuOpenRoot(adversarial ? kFrontEndAdversarialRootPage : kFrontEndCoopRootPage, nullptr);
  } else {
    g_menu.linkAsked = true;
    FrontendNetLink_Get()->NetLink_Connect(t);
  }
  g_menu.adversarialTarget = adversarial;
}

void MainMenuPage_Register() {
  Console_RegisterVariable(u"FrontEnd.Main.LeaderboardsRequested", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_menu.leaderboardsRequested), 0, false);
  MenuNoArg(u"FrontEnd.Main.OnInit", &MenuOnInit);
  MenuNoArg(u"FrontEnd.Main.OnUpdate", &MenuOnUpdate);
  MenuNoArg(u"FrontEnd.Main.OnDeInit", &MenuOnDeInit);
  MenuNoArg(u"FrontEnd.Main.OnCheckSignIn", &MenuNothing);
  MenuNoArg(u"FrontEnd.Main.OnCoopPressed", &MenuCoopPressed);
  MenuNoArg(u"FrontEnd.Main.OnCoopPressedInternet", &MenuCoopInternet);
  MenuNoArg(u"FrontEnd.Main.OnCoopPressedLocal", &MenuCoopLocal);
  MenuNoArg(u"FrontEnd.Main.OnMultiplayerPressed", &MenuMultiplayerPressed);
  MenuNoArg(u"FrontEnd.Main.OnMultiplayerPressedInternet", &MenuMultiplayerInternet);
  MenuNoArg(u"FrontEnd.Main.OnMultiplayerPressedLocal", &MenuMultiplayerLocal);
  MenuNoArg(u"FrontEnd.Main.OnConnectionSelectInit", &MenuConnectionSelectInit);
  MenuNoArg(u"FrontEnd.Main.OnConnectionSelectDeInit", &MenuConnectionSelectDeInit);
  MenuNoArg(u"FrontEnd.Main.OnConnectionSelectUpdate", &MenuConnectionSelectUpdate);
  MenuNoArg(u"FrontEnd.Main.OnConnectionSelectBack", &MenuConnectionSelectBack);
  MenuNoArg(u"FrontEnd.Main.OnLeaderboardsPressed", &MenuLeaderboardsPressed);
  MenuNoArg(u"FrontEnd.Extras.OnExtrasBack", &MenuExtrasBack);
  MenuNoArg(u"FrontEnd.Main.CheckLeaderboardHasConnected", &MenuNothing);
}

void FrontEndGlobalCommands_Register() {
  MenuNoArg(u"Frontend.SplashScreenExit", &MenuNothing);
  MenuNoArg(u"Frontend.IsInvitationPending", &MenuIsInvitationPending);
  MenuNoArg(u"Frontend.MainMenu.MultiplayerOnInit", &MenuNothing);
}

void NetworkErrorPage_Register() {
  MenuNoArg(u"FrontEnd.NetworkError.OnInit", &MenuNothing);
  MenuNoArg(u"FrontEnd.NetworkError.OnUpdate", &MenuNothing);
  MenuNoArg(u"FrontEnd.NetworkError.OnDeInit", &MenuNothing);
  MenuNoArg(u"FrontEnd.NetworkError.OnContinuePressed", &MenuNetworkErrorContinue);
}

void StartPage_Register() {
  // Press-start, the page's init and deinit and its controller flag come
  // with the controller's title state.
  MenuNoArg(u"FrontEnd.Start.OnUpdate", &MenuNothing);
}

void MainMenu_UnregisterConsole() {
  // Looking each name up first lets this run when some or all of the commands were not registered.
  for (const char16_t* name : kMenuCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  Console_UnregisterVariable(u"FrontEnd.Main.LeaderboardsRequested");
}

