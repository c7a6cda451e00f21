// The match's teams: the lobby's teams and character choices, team counts
// and rosters, team changes and their notices; the multiplayer rules answer
// it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerTeams {
 public:
  virtual ~GameMultiplayerTeams() = default;
  virtual bool Lobby_Teams(uint32_t /*playerId*/, uint8_t* /*localTeam*/, uint8_t* /*playerTeam*/) { return false; }
  // ---- the character a lobby player chose (its voice set and body); false
  // when no lobby player has that id.
  virtual bool Lobby_CharacterChoice(uint32_t /*playerId*/, int32_t* /*choice*/) { return false; }
  // ---- the entity-following camera's rules: the players of a team, free
  // look after a death for an entity, and kill cameras switched off.
  virtual uint32_t MultiplayerRules_TeamPlayerCount(uint32_t /*team*/) { return 0; }
  virtual void TeamRoster_Add(uint32_t /*team*/, uint32_t /*playerId*/) {}
  virtual void TeamRoster_Remove(uint32_t /*team*/, uint32_t /*playerId*/) {}
  virtual void Team_PublishLocal(uint32_t /*team*/) {}
  virtual void Team_Changed(uint32_t /*team*/) {}
  // The lobby page's team rules at a match's set-up: on every machine the
  // lobby's teams taken over (the local team chat follows them); on the
  // host, after the launch, game type 13's special player dealt.
  virtual void TeamRules_ApplyLobbyTeams() {}
  virtual void TeamRules_PickRandomSide() {}
  virtual void Team_PostChangeNotice(const char16_t* /*name*/, uint32_t /*team*/) {}
};

GameMultiplayerTeams* GameMultiplayerTeams_Get();
void GameMultiplayerTeams_Install(GameMultiplayerTeams* service);
