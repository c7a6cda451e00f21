// The main menu's commands (co-operative and adversarial play over the
// internet or the local network, leaderboards, extras), the network error
// page, the start page's remaining commands and three global front-end
// queries. The main menu connects the network link when it is needed,
// opens the multiplayer or extras pages and runs the camera transitions.
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kExtrasPage = 0xA024A773u;

struct MainMenuState {
  bool leaderboardsRequested = false;  // "FrontEnd.Main.LeaderboardsRequested"
  bool adversarialChoice = false;
  bool adversarialTarget = false;  // the multiplayer root to open once connected
  int32_t pendingLinkType = 0;     // 0 internet, 2 local, 5 none
  // A link the player chose from the menus is on its way: the link's popup
  // reports its failure too (a refused connect, no store signed in).
  bool linkAsked = false;
};
MainMenuState& MainMenu_State();
void MainMenu_Reset();

// Chooses the link (internet or local) and the kind of play.
void MainMenu_SelectConnection(bool internet, bool adversarial);
// The network link counts as up (status 2; level 1 with status 1 or 5;
// level 1, status 4 and both reconnect flags).
bool MainMenu_LinkUp();

void MainMenuPage_Register();
void NetworkErrorPage_Register();
void StartPage_Register();
void FrontEndGlobalCommands_Register();
void MainMenu_UnregisterConsole();
