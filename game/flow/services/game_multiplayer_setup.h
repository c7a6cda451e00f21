// The multiplayer game's set-up: console names and server settings
// registered, the time limit, round state and timer, the map rotation, the
// level's shown name, game callbacks and the local player's win; the
// multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerSetup {
 public:
  virtual ~GameMultiplayerSetup() = default;
  // The game's own console names of the player manager, vote and chat, and
  // the server settings' names.
  virtual void RegisterConsoleNames() {}
  virtual void RegisterServerSettings() {}
  // The settings the game-mode predicates read: the time limit (minutes),
  // the round state and the timer switch.
  virtual float TimeLimitMinutes() { return 0.0f; }
  virtual int32_t RoundState() { return 0; }
  // The map rotation's next entry (none when the rotation is empty).
  virtual void MapRotation_Advance() {}
  // Back to the first round (a host migration interrupted the match).
  virtual void Rules_ResetRoundState() {}
  virtual bool TimerSwitch() { return false; }
  // The current level's display name (wide); null without one.
  virtual const char16_t* LevelDisplayName() { return nullptr; }
  // The game callback registered under a key (nothing without one).
  virtual void GameCallback_Invoke(uint32_t /*key*/) {}
  virtual bool Mp_LocalPlayerWon() { return false; }
  virtual bool PlayerList_Side(uint32_t /*playerInfoId*/, uint8_t* /*side*/) { return false; }
};

GameMultiplayerSetup* GameMultiplayerSetup_Get();
void GameMultiplayerSetup_Install(GameMultiplayerSetup* service);
