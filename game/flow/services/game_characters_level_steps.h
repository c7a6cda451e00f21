// What game flow asks of the characters as levels start and end: the
// navigation nodes' reset, the moves' variant pickers, the footprint table and
// settings, the Character tree and the light step. The characters answer it;
// the null default does nothing.
//
//   GameCharactersLevelSteps_Get()->FootprintTable_Build();
#pragma once
#include <cstdint>

class GameCharactersLevelSteps {
 public:
  virtual ~GameCharactersLevelSteps() = default;
  // The navigation nodes' per-level state.
  virtual void Navigation_ResetNodes() {}
  // The level teardown's release of the moves' shared variant pickers
  // (Moves_ReleaseVariantPickers of the characters).
  virtual void Moves_ReleaseVariantPickers() {}
  // What the game flow asks of the characters: the footprint table at
  // level start, the footprint settings at start-up and the release of the
  // Character tree at level end.
  virtual void FootprintTable_Build() {}
  virtual void Footprints_LoadSettings() {}
  virtual void CharacterTree_Release() {}
  // The game flow's light step: every Character samples its light exposure.
  virtual void Characters_SampleLight() {}
};

GameCharactersLevelSteps* GameCharactersLevelSteps_Get();
void GameCharactersLevelSteps_Install(GameCharactersLevelSteps* service);
