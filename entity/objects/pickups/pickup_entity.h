// PickupEntity: the level-entity part of a pickup (entity class 92), a
// PhysicalObject with a dynamic body that can be collected, comes back at
// its spawn transform after a delay (up to a number of times), may live for
// a limited time, and shows a container definition or a model. Its
// in-world counterpart is the PickupObject. The engine registers no
// factory: the game's class 92 derives.
//
//   class GamePickup : public PickupEntity {
//    public:
//     explicit GamePickup(EntityGuid id) : PickupEntity(id) {}
//   };
//   pickup->RequestCollect();   // 221, body off, respawn timer runs
#pragma once
#include <cstdint>

#include "entity/objects/physical/physical_object.h"
#include "entity/objects/pickups/pickup_defs.h"
#include "entity/objects/pickups/pickup_part.h"

struct EntitySet;

constexpr uint32_t kPickupCollected = 0x1u;
constexpr uint32_t kPickupLimitedLifetime = 0x2u;

constexpr uint16_t kPickupEventCollected = 221;
constexpr uint16_t kPickupEventRespawned = 222;
constexpr float kPickupDestroyDelay = 5.0f;

// Blueprint attributes.
constexpr uint32_t kPickupAttrModel = 0x0035E57Du;
constexpr uint32_t kPickupAttrAnim = 0x42AB1B84u;
constexpr uint32_t kPickupAttrLifetime = 0xFCC5F4EDu;
constexpr uint32_t kPickupAttrRespawnDelay = 0x98A44BF5u;
constexpr uint32_t kPickupAttrValue = 0xB368648Bu;
constexpr uint32_t kPickupAttrMaxRespawns = 0x9F05FBFCu;
constexpr uint32_t kPickupAttrRender2 = 0x25B0303Au;
constexpr uint32_t kPickupAttrRender4 = 0x989A8403u;

// The saved block: this version, and the first word at which the block
// begins with its own version rather than the physical-object block.
constexpr uint32_t kPickupEntityBlockVersion = 1003;
// The most respawns a saved block may have counted (it starts at 1 and
// grows by one a respawn); a count outside 0 to this refuses the block.
constexpr int32_t kPickupMaxSavedRespawnCount = 1 << 24;
constexpr uint32_t kPickupEntityBlockSplit = 1000;

// The fields and operations are the pickup part's (pickup_part.h).
class PickupEntity : public PhysicalObject, public PickupPart {
 public:
  explicit PickupEntity(EntityGuid guid);
  ~PickupEntity() override;

  // The pickup's own operations.
  virtual void WriteFlags(ChunkWriter* writer);
  virtual void RequestCollect() { Collect(); }
  virtual void Collect();
  virtual void Respawn();
  virtual void MarkActive();

  void Update() override;
  bool IsA(uint32_t id) override { return id == kPickupObjectClassId; }
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool IsSavedInState() override { return destroyCountdown <= 0.0f; }

  bool inRegistry = false;
};

// Every pickup entity by GUID (16 buckets; removals deferred while walked).
EntitySet* PickupEntityRegistry_Get();
void PickupEntityRegistry_Init();
void PickupEntityRegistry_Clear();
bool PickupEntityRegistry_Add(PickupEntity* pickup);
void PickupEntityRegistry_Remove(PickupEntity* pickup);
PickupEntity* PickupEntity_FindByGuid(EntityGuid guid);

void PickupEntity_Construct(PickupEntity* pickup);
void PickupEntity_Destruct(PickupEntity* pickup);
void PickupEntity_ApplyBlueprint(PickupEntity* pickup, const AttribSet* blueprint);
void PickupEntity_ShowDefinition(PickupEntity* pickup);
void PickupEntity_Update(PickupEntity* pickup);
void PickupEntity_Collect(PickupEntity* pickup);
void PickupEntity_Respawn(PickupEntity* pickup);
void PickupEntity_Save(PickupEntity* pickup, ChunkWriter* writer);
// Reads pickup versions up to 1003 (and the physical-object block the
// older layouts carry); false, nothing changed, for a later version or a
// block cut short.
bool PickupEntity_Load(PickupEntity* pickup, ChunkReader* reader);
