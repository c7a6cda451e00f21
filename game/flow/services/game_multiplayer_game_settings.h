// The game settings and mode state the level's entities read: zones, team
// spawns, photo mode, tag impacts, loadout switches, mode flags, the active
// team, the start countdown and the end phase; the multiplayer rules answer
// it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerGameSettings {
 public:
  virtual ~GameMultiplayerGameSettings() = default;
  // ---- Damage volumes, zones, sudden death and camera volumes: the game
  // setting word a zone copies at each load (0 by default).
  virtual uint32_t GameSettings_ZoneWord() { return 0; }
  // ---- game triggers: the team-spawn game setting the state trigger reads
  // (the null default: off).
  virtual bool GameSettings_TeamSpawn() { return false; }
  // ---- photo mode: the game settings' permission in multiplayer games
  // (the null default: not permitted).
  virtual bool GameSettings_PhotoModeAllowed() { return false; }
  virtual bool GameSettings_TagNoImpacts() { return false; }
  // ---- the loadout page: the game settings' weapon and item switches
  // (kLoadoutSwitch*; the null default allows everything), the local
  // player's loadout confirmation and whether every player has confirmed.
  virtual bool GameSettings_LoadoutSwitch(uint32_t /*which*/) { return true; }
  virtual void GameMode_SetFlag(uint32_t /*team*/, uint32_t /*guid*/) {}
  virtual int32_t GameMode_ActiveTeam() { return -1; }
  virtual bool StartCountdown_Running() { return false; }
  virtual bool EndPhaseTimerExpired() { return false; }
};

GameMultiplayerGameSettings* GameMultiplayerGameSettings_Get();
void GameMultiplayerGameSettings_Install(GameMultiplayerGameSettings* service);
