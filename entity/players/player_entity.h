// The engine's bases of a network player's two objects (the game's player
// class builds on both):
// - PlayerEntityBase: the level Entity that stands for the player. It knows
//   the player id (the GUID of the player's own entity, 999 = none), passes
//   property queries and a set of messages through to that entity and
//   replicates the id with message 152.
// - PlayerRecordBase: the RuntimeObject every machine holds for the player;
//   it takes the id from message 152, newer times only.
// Both are kept in GUID registries; the entity base also in the player-id
// table (16 buckets by id & 15), which loading bypasses and InitialiseState
// repairs.
//
//   class MyPlayer : public PlayerEntityBase { ... };
//   MyPlayer* p = new MyPlayer(32778, guid);
//   p->SetPlayerId(1001);
//   PlayerEntityBase* found = PlayerIdTable_Find(1001);
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "foundation/ids/entity_ids.h"

struct EntitySet;

constexpr uint32_t kPlayerIdNone = kEntityGuidNone;
constexpr uint32_t kPlayerEntityClassAlias = 8;
constexpr uint32_t kPlayerPropEntity = 0x204B76EFu;
constexpr uint16_t kPlayerStateMessage = 152;
// Pass-through property calls nested deeper than this answer false (an id
// naming the entity itself, or two entities naming each other).
constexpr uint32_t kPlayerPropertyMaxDepth = 8;

class PlayerEntityBase : public Entity {
 public:
  PlayerEntityBase(uint16_t classId, EntityGuid guid);
  ~PlayerEntityBase() override;

  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t classId) override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  bool IsSavedInState() override { return true; }
  void NetUpdate() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  // Moves the entity to the new key of the player-id table.
  virtual void SetPlayerId(uint32_t id);
  virtual void Reserved() {}
  virtual void ClearPlayerId() { SetPlayerId(kPlayerIdNone); }
  // True for the types passed to the player's own entity.
  virtual bool ForwardsMessage(const NetMessage* message);

  uint32_t playerId = kPlayerIdNone;
};

// The operations of the entity base (what its overrides run; derived
// classes call them to extend the base behaviour).
void PlayerEntity_SetPlayerId(PlayerEntityBase* entity, uint32_t id);
void PlayerEntity_InitialiseState(PlayerEntityBase* entity);
bool PlayerEntity_HandleMessage(PlayerEntityBase* entity, NetMessage* message);
bool PlayerEntity_GetProperty(PlayerEntityBase* entity, uint32_t nameHash, VariantPtr* out,
                              const VariantPtr* argument);
bool PlayerEntity_SetProperty(PlayerEntityBase* entity, uint32_t nameHash, const VariantPtr* value);
void PlayerEntity_NetUpdate(PlayerEntityBase* entity);
void PlayerEntity_Load(PlayerEntityBase* entity, ChunkReader* reader);
void PlayerEntity_Save(PlayerEntityBase* entity, ChunkWriter* writer);
bool PlayerEntity_ForwardsType(uint32_t type);

class PlayerRecordBase : public RuntimeObject {
 public:
  PlayerRecordBase(uint16_t classId, EntityGuid guid);
  ~PlayerRecordBase() override;

  bool HandleMessage(NetMessage* message) override;
  virtual void SetPlayerId(uint32_t id) { playerId = id; }

  uint32_t playerId = kPlayerIdNone;
  float stateTime;  // game time of the newest accepted message 152
};

bool PlayerRecord_HandleMessage(PlayerRecordBase* record, NetMessage* message);

// The registries (16 and 4 buckets) and the player-id table.
EntitySet* PlayerEntities_Registry();
EntitySet* PlayerRecords_Registry();
PlayerEntityBase* PlayerEntity_FindByGuid(EntityGuid guid);
PlayerRecordBase* PlayerRecord_FindByGuid(EntityGuid guid);
// The newest entity registered under the id, or null.
PlayerEntityBase* PlayerIdTable_Find(uint32_t id);
uint32_t PlayerIdTable_Count();
// Nodes that hold `entity` (under any key).
uint32_t PlayerIdTable_NodesOf(const PlayerEntityBase* entity);
void PlayerIdTable_Clear();
void PlayerRegistries_Clear();

// Installs the object-property services (ids 1000..99999 by GUID, other ids
// through the player-id table) that expression trees and text read.
void PlayerEntities_InstallPropertyServices();
