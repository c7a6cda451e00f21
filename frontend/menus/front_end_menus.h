// Registration of the front end's page commands and variables (main menu,
// start and network error pages, single-player and difficulty pages, and
// the global front-end queries), once from the game's initialisation.
#pragma once

void FrontEndMenus_Register();
// Takes every name away again (tests).
void FrontEndMenus_UnregisterConsole();
