// The flag and score-item rules: carry limits and timers, flags taken and
// dropped, flag bases and their markers, the collected table; the
// multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerFlags {
 public:
  virtual ~GameMultiplayerFlags() = default;
  // ---- the flag rules a Character follows: how long a flag may be carried
  // (seconds), the flag timer's reset value, a point for a player-info
  // record, and the game's carry and flag timers.
  virtual int32_t Rules_FlagCarryLimit() { return 10; }
  virtual float Rules_FlagTimerReset() { return 5.0f; }
  virtual void Flag_ResetCarryTimer() {}
  virtual void Flag_SetTimer(float /*seconds*/) {}
  // ---- the flag and score-item rules of the pickups a Character takes:
  // the game's flag clock (non-zero while flags may be taken), its
  // flag-taken mark, the base position of a team index (false: none), and
  // the score-item threshold (items for one unit of score).
  virtual float Flag_Clock() { return 0.0f; }
  virtual void Flag_MarkTaken() {}
  virtual bool Flag_BasePosition(uint32_t /*team*/, Vec3* /*position*/) { return false; }
  virtual uint32_t FlagDrop_TimeWord() { return 0; }
  virtual void FlagDrop_SetTimeWord(uint32_t /*word*/) {}
  virtual void FlagBase_ShowMarker(uint32_t /*team*/, uint32_t /*effectKey*/) {}
  virtual void FlagBase_RemoveMarker(uint32_t /*team*/) {}
  virtual void FlagBase_RemoveAllMarkers() {}
  virtual uint32_t Rules_ScoreItemThreshold() { return 1; }
  // ---- pickups: the collected table of the level's collectibles (indices
  // 0..99), the flag-drop time word of the flag game types, the base
  // markers of the sides, whether the multiplayer start countdown runs
  // (its length set and its end later than now), the game settings' option
  // byte that keeps tags from reporting impacts, and the game-mode globals
  // of game type 12 (the flag's team and GUID).
  virtual bool Collected_IsSet(uint32_t /*index*/) { return false; }
};

GameMultiplayerFlags* GameMultiplayerFlags_Get();
void GameMultiplayerFlags_Install(GameMultiplayerFlags* service);
