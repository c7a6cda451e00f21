/*
 * Brings the front end's pages into the console and takes them out again, by calling each page
 * group's own register functions in turn; the unregister side has fewer calls because
 * MainMenu_UnregisterConsole and SinglePlayerPages_UnregisterConsole each cover the names of
 * several register functions.
 */
#include "frontend/menus/front_end_menus.h"

#include "frontend/menus/difficulty_page.h"
#include "frontend/menus/main_menu.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/multiplayer/stats_pages.h"

void FrontEndMenus_Register() {
  FrontEndGlobalCommands_Register();
  MainMenuPage_Register();
  NetworkErrorPage_Register();
  StartPage_Register();
  CampaignPage_Register();
  ChallengePage_Register();
  ChallengePage_RegisterVariables();
  MissionSelectPage_Register();
  MissionSelectPage_RegisterVariables();
  DifficultyPage_Register();
  DifficultyPage_RegisterVariables();
  Leaderboards_Register();
  Achievements_Register();
  CareerStats_Register();
}

void FrontEndMenus_UnregisterConsole() {
  MainMenu_UnregisterConsole();
  SinglePlayerPages_UnregisterConsole();
  DifficultyPage_UnregisterConsole();
  StatsPages_UnregisterConsole();
}
