// The match's outcome the front end's pages show: the outcome code, the
// players required, the end time, the winning team and the ranking; the
// multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerOutcome {
 public:
  virtual ~GameMultiplayerOutcome() = default;
  // ---- the front end's multiplayer popups: the rules' outcome code (9
  // reset; 3 a partner left, 7 not enough players), the least number of
  // players of the running game and the match end time (game clock
  // seconds of the match-end message's arrival; 0: not ended).
  virtual int32_t Rules_OutcomeCode() { return 0; }
  virtual void Rules_SetOutcomeCode(int32_t /*code*/) {}
  virtual uint32_t Rules_RequiredPlayers() { return 0; }
  virtual float Rules_MatchEndTime() { return 0.0f; }
  // ---- the match-end answers of the multiplayer pages: the winning team
  // (4: none) and the ranking's player ids in order (its entry count once
  // the match has ended, else its second count; false without a ranking).
  virtual uint32_t Rules_WinningTeam() { return 4; }
  virtual bool Rules_Ranking(const uint32_t** /*ids*/, uint32_t* /*count*/) { return false; }
};

GameMultiplayerOutcome* GameMultiplayerOutcome_Get();
void GameMultiplayerOutcome_Install(GameMultiplayerOutcome* service);
