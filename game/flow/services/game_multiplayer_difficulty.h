// The difficulty: the chosen level and the blueprints it names for
// weapons, tactics and the AI; the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerDifficulty {
 public:
  virtual ~GameMultiplayerDifficulty() = default;
  // The running difficulty's weapon blueprint (null: none), and the side
  // byte of a player's record in the game's player list (false: no record).
  virtual const AttribSet* Difficulty_GetWeaponBlueprint() { return nullptr; }
  // Difficulty settings of the running game (netCopy: the network game's
  // copy): a chosen blueprint with its three sub-blueprints, or the custom
  // form (chosen id 0 and the three sub-ids).
  virtual void Difficulty_Select(bool /*netCopy*/, uint32_t /*difficultyId*/) {}
  virtual void Difficulty_SetCustom(bool /*netCopy*/, uint32_t /*weapon*/, uint32_t /*tactical*/, uint32_t /*ai*/) {}
  // The running difficulty's tactical and AI blueprints (null: none); a
  // difficulty blueprint's key is its id.
  virtual const AttribSet* Difficulty_GetTacticalBlueprint() { return nullptr; }
  virtual const AttribSet* Difficulty_GetAIBlueprint() { return nullptr; }
};

GameMultiplayerDifficulty* GameMultiplayerDifficulty_Get();
void GameMultiplayerDifficulty_Install(GameMultiplayerDifficulty* service);
