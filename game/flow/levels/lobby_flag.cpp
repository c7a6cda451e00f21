// The lobby flag of the game state.
#include "game/flow/levels/lobby_flag.h"

namespace {
bool g_lobbyFlag = false;
}  // namespace

bool GameFlow_LobbyFlag() { return g_lobbyFlag; }
void GameFlow_SetLobbyFlag(bool on) { g_lobbyFlag = on; }
