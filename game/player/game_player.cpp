// The player library's start-up installation: its player service replaces
// the characters' one.
#include "game/player/game_player.h"

namespace {
GamePlayerService g_playerService;
}  // namespace

GamePlayerService* GamePlayer_Service() { return &g_playerService; }

void GamePlayer_Install() { PlayerService_Install(&g_playerService); }
