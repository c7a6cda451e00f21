// Puts the player in place for the program: the player service the
// characters, animation and game flow ask of the local player, derived
// from the characters' own answers.
//
//   GamePlayer_Install();    // the program's main, after GameCharacters_Install
#pragma once

#include "game/characters/actor/actor_view_answers.h"

// The player library's answers to the player service.
class GamePlayerService : public CharactersPlayerService {
 public:
};

void GamePlayer_Install();
// The installed service (the program's one; tests may install their own).
GamePlayerService* GamePlayer_Service();
