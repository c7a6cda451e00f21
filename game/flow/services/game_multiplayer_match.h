// The match's course: started, warmup, the host's level set-up and end
// checks, spawns waiting, scores reset and the end of a game or level; the
// multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerMatch {
 public:
  virtual ~GameMultiplayerMatch() = default;
  virtual void MP_Start() {}
  virtual bool MP_Started() { return false; }
  virtual void MP_EndOfGame(int32_t /*result*/) {}
  virtual void MP_HostCheckEnd() {}
  virtual void MP_HostLevelSetup() {}
  virtual void MP_PendingSpawnStep() {}
  // Players still to spawn, and whether all of them have been handled.
  virtual bool MP_PlayersWaitingToSpawn() { return false; }
  virtual void MP_ResetScores() {}
  virtual void MP_ClearEndPosted() {}
  virtual void MP_EndOfLevel() {}
  // Starts the warm-up of game types 8 and 12.
  virtual void MP_StartWarmup(int32_t /*value*/) {}
  // The per-game values a restart resets: the end flag, the respawn
  // counters, the current end type (9), the score table's first entry and
  // the last killer (999).
  virtual void MP_ResetPerGameValues() {}
  // A warm-up time is configured.
  virtual bool WarmupConfigured() { return false; }
  // The multiplayer end type of a level end.
  virtual void SetEndType(uint32_t /*endType*/) {}
  // A LAN match's score table from the host (game message 32919): false
  // when it does not hold whole records.
  virtual bool LanScores_Receive(const uint8_t* /*payload*/, uint32_t /*size*/) { return true; }
};

GameMultiplayerMatch* GameMultiplayerMatch_Get();
void GameMultiplayerMatch_Install(GameMultiplayerMatch* service);
