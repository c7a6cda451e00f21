// The scores a match keeps: points, the remaining count, the leading team,
// score records, hit scoring and the mode's kill count and clock; the
// multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerScores {
 public:
  virtual ~GameMultiplayerScores() = default;
  virtual void MultiplayerScore_AddPoint(uint32_t /*playerInfoId*/) {}
  // ---- what the HUD reads of the rules: the remaining count (enemies left
  // in the wave, kills left; the HUD sets -1 in single-player), the local
  // player's kill count of its statistics record (the HUD's mode-notice
  // hooks go straight into the rules' hooks, MpRules_Hooks).
  virtual int32_t Rules_RemainingCount() { return 0; }
  virtual void Rules_SetRemainingCount(int32_t /*count*/) {}
  // The session's Tag Harvest hand limit (tags banked at once).
  virtual int32_t Rules_TagHandLimit() { return 0; }
  // Whether sudden death runs (its deadline in game seconds), and the
  // leading team (4: none): the HUD's match texts.
  virtual bool Rules_SuddenDeath(float* /*deadline*/) { return false; }
  virtual uint32_t Rules_LeadingTeam() { return 4; }
  // ---- the player score records a kill changes (matched by player id),
  // the match's distance exponent, the kill for the end-game statistics and
  // the product of the current settings' score multipliers. The null
  // default keeps no records.
  virtual bool ScoreRecord_Get(uint32_t /*playerId*/, MpScoreRecord* /*out*/) { return false; }
  virtual void ScoreRecord_Put(const MpScoreRecord& /*record*/) {}
  // Every record's copy of the team's total takes the value.
  virtual void ScoreRecords_SetTeamTotal(uint8_t /*team*/, int32_t /*total*/) {}
  virtual float Match_DistanceExponent() { return 1.0f; }
  virtual float Settings_ScoreMultiplier() { return 1.0f; }
  // ---- players and spawners: the blueprint-tuned step of hit scoring, a
  // statistic raised to at least a value, a player joining or leaving a
  // team's roster (teams 0 and 1) or the no-team list (team 4), and the
  // local player manager told its new body.
  virtual float HitScore_Step() { return 1.0f; }
  // ---- the mode's kill count a bullet raises for a body that answers its
  // kill-count query, and whether it has reached the mode's threshold (the
  // null default: no count, never reached).
  virtual void Mode_RaiseKillCount() {}
  virtual bool Mode_KillCountReached() { return false; }
  // ---- the global mode clock of a game type (seconds; the mode notices
  // of replicated bodies are stamped with it).
  virtual float ModeClock() { return 0.0f; }
};

GameMultiplayerScores* GameMultiplayerScores_Get();
void GameMultiplayerScores_Install(GameMultiplayerScores* service);
