// The game entities' answers to what earlier subsystems ask of them
// (animation/services/game_entity_service.h). One implementation, grown
// topic by topic: each topic defines its overrides in a file of its own
// (damage/, messages/, ...) and declares them here in a block of its own.
#pragma once
#include "animation/services/game_entity_service.h"

class GameEntitiesService : public GameEntityService {
 public:
  // ---- damage: an amount from a responsible entity goes through the full
  // damage step of the entity (damage/game_entity_damage_step.cpp).
  bool GameEntity_DamageStep(uint32_t entityGuid, float amount, uint32_t responsible) override;

  // ---- Players and spawners: the PLAYERINFO entities and records
  // (players/player_info_service.cpp).
  PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t id) override;
  uint32_t LocalPlayerEntityId() override;
  bool PlayerInfo_TeamIndex(uint32_t playerInfoId, uint32_t* team) override;
  bool PlayerInfo_RoleOfCharacter(uint32_t characterId, uint32_t* role) override;
  bool PlayerInfo_HandleMessage(uint32_t playerInfoId, NetMessage* message) override;
  PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& record) override;
  void PlayerInfo_SetValueAndIndex(PlayerInfoEntity* entity, uint32_t value, uint32_t index) override;
};
