// The game-state flag that the lobby and briefing pages raise while they
// are up and the in-game state machine clears; game rules that must not
// run behind those pages (the soldiers' respawn requests) test it.
//
//   GameFlow_SetLobbyFlag(true);   // the lobby page opens
//   if (GameFlow_LobbyFlag()) return;
#pragma once

bool GameFlow_LobbyFlag();
void GameFlow_SetLobbyFlag(bool on);
