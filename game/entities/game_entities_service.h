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

  // Squads and anchors (ai_markup/squad_service.cpp, anchor_point.cpp): the
  // squads' pools, a squad by id or a faction's default one, its members and
  // the knowledge they share; an anchor point's area; a cover point's
  // standing positions.
  void SquadPools_Create() override;
  void SquadPools_Free() override;
  SquadRecord* Squad_FindById(uint32_t squadId) override;
  SquadRecord* Squad_DefaultForFaction(uint32_t factionHash) override;
  bool Squad_Accepts(SquadRecord* squad, uint32_t memberId) override;
  bool Squad_HasMember(SquadRecord* squad, uint32_t memberId) override;
  void Squad_AddMember(SquadRecord* squad, uint32_t memberId) override;
  void Squad_MemberLeft(SquadRecord* squad, uint32_t memberId) override;
  bool Squad_HoldsKnowledge(SquadRecord* squad) override;
  void Squad_ShareKnowledge(SquadRecord* squad, const void* record, uint32_t sharerId) override;
  void Squad_MemberCalmed(SquadRecord* squad, uint32_t memberId) override;
  bool Anchor_Contains(uint32_t anchorId, const Vec3& position, bool* inside) override;
  // (cover_point_node.cpp) a cover point's standing positions and ranges.
  bool Coverpoint_Find(uint32_t id, CoverpointView* out) override;
  uint8_t Coverpoint_RangeTowards(uint32_t id, uint32_t position, const Vec3& direction) override;
};
