// The null default of the seam and the installed pointer.
#include "animation/services/game_characters_body_moves.h"

namespace {
GameCharactersBodyMoves g_defaultGameCharactersBodyMoves;
GameCharactersBodyMoves* g_installedGameCharactersBodyMoves = &g_defaultGameCharactersBodyMoves;
}  // namespace

GameCharactersBodyMoves* GameCharactersBodyMoves_Get() { return g_installedGameCharactersBodyMoves; }
void GameCharactersBodyMoves_Install(GameCharactersBodyMoves* service) {
  g_installedGameCharactersBodyMoves = service ? service : &g_defaultGameCharactersBodyMoves;
}
