// The match rules the front end's multiplayer pages ask: teams, the
// outcome, the end time, the players required, the map rotation and the
// loadouts confirmed.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendMatchRules {
 public:
  virtual ~FrontendMatchRules() = default;
  virtual bool Rules_TeamsHavePlayers() { return false; }
  virtual int32_t Rules_OutcomeCode();
  virtual void Rules_SetOutcomeCode(int32_t code);
  virtual void MultiplayerRules_ResetMatch() {}
  virtual float Rules_MatchEndTime();
  // The rules' least number of players of the running game.
  virtual uint32_t Rules_RequiredPlayers();
  virtual void MapRotation_Advance();
  // The loadout page's confirmation and every player's.
  virtual bool Loadout_Confirmed();
  virtual bool Rules_AllLoadoutsConfirmed();
};

FrontendMatchRules* FrontendMatchRules_Get();
void FrontendMatchRules_Install(FrontendMatchRules* service);
