// What the game flow needs of the multiplayer rules and statistics: the
// start and end of a multiplayer game, pending spawns, votes and chat. The
// null default has no rules: no player waits to spawn and no game ends by
// the rules. Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class ChunkReader;
using ChunkWriter = ChunkReader;

class MpService {
 public:
  virtual ~MpService() = default;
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
  virtual void VoteStep() {}
  virtual void ChatStep() {}
  virtual void ResetVote() {}
  virtual void ResetChat() {}
  // The game's own console names of the player manager, vote and chat, and
  // the server settings' names.
  virtual void RegisterConsoleNames() {}
  virtual void RegisterServerSettings() {}
  // The settings the game-mode predicates read: the time limit (minutes),
  // the round state and the timer switch.
  virtual float TimeLimitMinutes() { return 0.0f; }
  virtual int32_t RoundState() { return 0; }
  virtual bool TimerSwitch() { return false; }
  // The current level's display name (wide); null without one.
  virtual const char16_t* LevelDisplayName() { return nullptr; }
  // The achievement state kept in a checkpoint's "rwrd" chunk: written by
  // the achievement handlers and handed back to them on restore.
  virtual void Achievements_WriteState(ChunkWriter* /*writer*/) {}
  virtual void Achievements_ReadState(ChunkReader* /*reader*/) {}
};

MpService* MpService_Get();
void MpService_Install(MpService* service);
