// What the game asks of a player-info record's team, role, class and chosen
// character; the game entities library answers it. The null
// default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesPlayerTeams {
 public:
  virtual ~GameEntitiesPlayerTeams() = default;
  // The team index and respawn request of a player-info record (false
  // without the record); and the record of a player id: its inactive byte, class word and team (false
  // without one).
  virtual bool PlayerInfo_TeamIndex(uint32_t /*playerInfoId*/, uint32_t* /*team*/) { return false; }
  virtual bool PlayerInfo_RespawnRequested(uint32_t /*playerInfoId*/) { return false; }
  virtual bool PlayerInfo_Record(uint32_t /*playerId*/, uint8_t* /*inactive*/, uint32_t* /*classWord*/,
                                 uint32_t* /*team*/) {
    return false;
  }
  // ---- appearance: the character number a player chose, as its
  // player-info record (by the record's entity id) carries it; false
  // without a record.
  virtual bool PlayerInfo_ChosenCharacter(uint32_t /*playerInfoId*/, uint32_t* /*number*/) { return false; }
  // ---- the AI target filter's share: the role (0 sniper, 1 spotter) of the
  // player info of a player-controlled character; false without one.
  virtual bool PlayerInfo_RoleOfCharacter(uint32_t /*characterId*/, uint32_t* /*role*/) { return false; }
};

GameEntitiesPlayerTeams* GameEntitiesPlayerTeams_Get();
void GameEntitiesPlayerTeams_Install(GameEntitiesPlayerTeams* service);
