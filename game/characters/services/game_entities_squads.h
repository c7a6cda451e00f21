// What the game asks of the AI squads; the game entities library answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesSquads {
 public:
  virtual ~GameEntitiesSquads() = default;
  // ---- the AI module's share: the squads' shared pools (made at AI start,
  // freed at AI shutdown) and whether an active sound masker masks a
  // stimulus kind at a point (the null default keeps no pools and masks
  // nothing).
  virtual void SquadPools_Create() {}
  virtual void SquadPools_Free() {}
  // ---- the squads as the AI's brains and sensors use them (the null
  // default keeps none): a squad by its id, a faction's default squad
  // (factions russian, neutral, allied, german), whether it would accept a
  // member, whether it has one, adding one, a member that left, whether it
  // holds its members' knowledge (they forget nothing by time), and a
  // known-target record shared by a member (AIKnownTarget).
  virtual SquadRecord* Squad_FindById(uint32_t /*squadId*/) { return nullptr; }
  virtual SquadRecord* Squad_DefaultForFaction(uint32_t /*factionHash*/) { return nullptr; }
  virtual bool Squad_Accepts(SquadRecord* /*squad*/, uint32_t /*memberId*/) { return false; }
  virtual bool Squad_HasMember(SquadRecord* /*squad*/, uint32_t /*memberId*/) { return false; }
  virtual void Squad_AddMember(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual void Squad_MemberLeft(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual bool Squad_HoldsKnowledge(SquadRecord* /*squad*/) { return false; }
  virtual void Squad_ShareKnowledge(SquadRecord* /*squad*/, const void* /*record*/, uint32_t /*sharerId*/) {}
  // ---- what a soldier's tree tells its squad through the brain's values:
  // a member that calmed down, and a target handed to the squad.
  virtual void Squad_MemberCalmed(SquadRecord* /*squad*/, uint32_t /*memberId*/) {}
  virtual void Squad_HandTarget(SquadRecord* /*squad*/, uint32_t /*targetId*/) {}
  // A member forgot an entity: the squad drops its shared entry for it
  // (nothing when it holds none).
  virtual void Squad_ForgetShared(SquadRecord* /*squad*/, uint32_t /*entityId*/) {}
  // The pause (s) before another member of the squad (or side) may use its
  // thrown item, set when one starts to (the item-use task).
  virtual void Squad_SetItemUsePause(SquadRecord* /*squad*/, float /*seconds*/) {}
};

GameEntitiesSquads* GameEntitiesSquads_Get();
void GameEntitiesSquads_Install(GameEntitiesSquads* service);
