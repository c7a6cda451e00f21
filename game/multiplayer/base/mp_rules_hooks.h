// The match rules' notice hooks, which the HUD installs in adversarial
// games: the leading player changed (free-for-all), the leading team
// changed (team games), the longest shot of the match changed. Each may be
// null; the rules clear them when the level is left.
//
//   MpRules_Hooks().leaderPlayerChanged = &Hud_OnLeaderChanged;
#pragma once
#include <cstdint>

struct MpRulesHooks {
  void (*leaderPlayerChanged)(uint32_t playerId) = nullptr;
  void (*leadingTeamChanged)(uint32_t team) = nullptr;
  void (*longestShotChanged)(uint32_t playerId, float length, float oldLength) = nullptr;
};

MpRulesHooks& MpRules_Hooks();
