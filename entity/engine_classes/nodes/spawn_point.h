// SpawnPoint (class 90): an oriented node where level logic makes soldiers,
// vehicles and pickups appear. It holds weighted spawn entries, picks one,
// creates the entity through the class registry, places it at itself (or at
// a linked GS2 node), counts what it spawned and what is still alive and
// fires its events as the counts change (3 killed, 120 exhausted, 223
// spawned, 250 the last allowed one spawned).
//
// Also here what both spawner classes share: the entry record, the entry
// pickers, the request record, creation from a definition and the set of
// spawned objects with its removal notices.
//
//   SpawnPoint* p = SpawnPoint_FindById(guid);
//   if (p && p->AcceptsDefinition(def)) ...
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/oriented_node.h"
#include "foundation/time/random.h"

struct AttribSet;
struct EntitySet;
class PhysicalObject;
class SpawnerService;

constexpr uint16_t kSpawnPointClassId = 90;
constexpr uint32_t kSpawnPointVersion = 4;
constexpr uint32_t kSpawnEntryVersion = 1;

constexpr uint16_t kSpawnerMessageSpawn = 121;
constexpr uint16_t kSpawnerMessageDestroySpawned = 129;
constexpr uint16_t kSpawnerMessageSetMaxInPlay = 135;
constexpr uint16_t kSpawnerMessageSetMaxToSpawn = 136;
constexpr uint16_t kSpawnerMessageResetCount = 137;

constexpr uint16_t kSpawnEventKilled = 3;
constexpr uint16_t kSpawnEventExhausted = 120;
constexpr uint16_t kSpawnEventSpawned = 223;
constexpr uint16_t kSpawnEventAllSpawned = 250;

constexpr uint32_t kSpawnPointFlagHidden = 0x1u;       // only where the player cannot see
constexpr uint32_t kSpawnPointFlagExhausted = 0x4u;    // 120 fired
constexpr uint32_t kSpawnPointFlagAllSpawned = 0x8u;   // 250 fired
constexpr uint32_t kSpawnPointFlagAtGS2Node = 0x10u;   // placed at the GS2 node

constexpr uint32_t kSpawnPropInPlay = 0x4C84F67Au;
constexpr uint32_t kSpawnPropTotalSpawned = 0x6AE47A44u;
// The definition's int attribute naming the class to create.
constexpr uint32_t kSpawnAttrClassId = 0x16CA33E6u;
// A definition's event link for what it makes (int "eventLink": the event
// key in the high 16 bits, the level's script index in the low 16): a made
// object has no level record to carry its links.
constexpr const char* kSpawnAttrEventLinkName = "eventLink";

// One entry of a spawn list: what may be spawned, with its weight.
class SpawnEntry {
 public:
  virtual ~SpawnEntry() = default;
  virtual void Save(ChunkWriter* writer);
  virtual void Load(ChunkReader* reader);
  virtual void Reset();
  virtual void CopyFrom(const SpawnEntry& other);

  float weight = 1.0f;
  uint32_t propertyKey = 0;
  uint32_t blueprintKey = 0;
  uint32_t entryFlags = 0;  // to the spawned object's spawn settings when not 0
};

class SpawnPoint;
// One spawn in progress.
struct SpawnRequest {
  Entity* owner = nullptr;  // the spawner that asked
  uint32_t blueprintKey = 0;
  uint32_t propertyKey = 0;
  const AttribSet* definition = nullptr;
  uint32_t requestFlags = 0;
  SpawnPoint* spawnPoint = nullptr;  // the controller's chosen point
};

// The payload of message 121 (20 bytes with padding; 18 are read).
struct SpawnRequestPayload {
  uint32_t propertyKey = 0;
  uint32_t blueprintKey = 0;
  uint32_t requestFlags = 0;
  uint32_t spawnPoint = kEntityGuidNone;
  uint8_t force = 0;
  uint8_t evenWhenInactive = 0;
};
// Reads what a 121 carries: false (nothing read) for a payload shorter than
// the three words; the point GUID, force and even-when-inactive bytes only
// when the payload holds them.
bool SpawnRequestPayload_Read(const NetMessage* message, SpawnRequestPayload* out);

// A spawn controller's record of one of its points.
struct SpawnPointRecord {
  EntityGuid guid = kEntityGuidNone;
  float weight = 1.0f;
  float currentWeight = 0.0f;  // weight while the point passes the placement test
};

// The pickers by type: 0 weighted, 1 shuffled, 2 round robin. Over entries
// every index counts; over a controller's points (by currentWeight) the
// shuffled and round-robin pickers skip points of weight 0 and give up
// after one pass.
class SpawnPicker {
 public:
  virtual ~SpawnPicker() = default;
  virtual uint32_t Type() const = 0;
  virtual bool Pick(uint32_t count, SpawnEntry* const* entries, uint32_t* index) = 0;
  virtual bool PickPoint(uint32_t count, const SpawnPointRecord* points, uint32_t* index) = 0;
};
// A new picker of the type over `count` entries (the shuffled one's cycle);
// null for an unknown type.
SpawnPicker* SpawnPicker_Create(uint32_t type, uint32_t count);
// The weighted draw over `count` weights: the first index whose running sum
// reaches r = (Random_Next() >> 1) x 2^-31 x sum; false for a sum of 0.
using SpawnWeightFn = float (*)(const void* items, uint32_t index);
bool SpawnPick_Weighted(uint32_t count, const void* items, SpawnWeightFn weightAt, uint32_t* index);
// The next index of a shuffled cycle, a new cycle begun when one is used.
int32_t SpawnPick_NextShuffled(RandomSequence* sequence);

class SpawnPoint : public OrientedNode {
 public:
  SpawnPoint(EntityGuid guid, uint16_t classId = kSpawnPointClassId);
  ~SpawnPoint() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kSpawnPointClassId || OrientedNode::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void Start() override;  // SpawnPoint_Start

  virtual bool AcceptsDefinition(const AttribSet* definition);
  virtual PhysicalObject* SpawnObject(SpawnRequest* request);
  virtual void OnSpawned(PhysicalObject* object, SpawnRequest* request);
  virtual bool RemoveSpawned(EntityGuid guid, bool killed);
  virtual bool RestrictsToEntries() { return true; }
  virtual SpawnRequest* CreateRequest();
  virtual void FreeRequest(SpawnRequest* request);
  virtual bool ChooseEntry(SpawnRequest* request, const NetMessage* message);
  virtual void ApplySpawnSettings(PhysicalObject* object, SpawnRequest* request);
  virtual void RegisterSpawned(PhysicalObject* object);
  virtual SpawnEntry* CreateEntry();
  virtual void GetSpawnTransform(Vec3* position, Matrix3* rotation, EntityGuid owner);

  bool CanSpawn(bool force) const;
  void DestroyEntries();

  SpawnPicker* picker = nullptr;
  uint32_t spFlags = 0x10u;
  EntityGuid gs2Node = kEntityGuidNone;
  uint32_t entryCount = 0;
  SpawnEntry** entries = nullptr;
  int32_t maxToSpawn = -1;
  int32_t maxInPlay = -1;
  float interval = 1.0f;
  float lastSpawnTime = 0.0f;
  uint32_t pickerType = 0;
  EntityGuid* inPlay = nullptr;
  int32_t inPlayCount = 0;
  int32_t inPlayCapacity = 0;
  int32_t totalSpawned = 0;
};

Entity* SpawnPoint_Create(EntityGuid guid);
SpawnPoint* SpawnPoint_FindById(EntityGuid guid);
// The spawn points' walk for a removed object: true when one claimed it.
bool SpawnPoints_ClaimRemoved(EntityGuid guid, bool killed);

// A new entity of the definition's class (int attribute 0x16CA33E6) under
// the next dynamic GUID (taken even when creation fails); null for class 0,
// an id that names no registry slot or a slot without a creator.
// The entity of the definition's class with a new dynamic GUID, given the
// definition's event link when it has one.
Entity* Spawn_CreateFromDefinition(const AttribSet* definition);
// Whether this machine spawns: the host does for the level (and the one
// machine of a game played alone); a network client's spawners make
// nothing and choose nothing, as what the host makes reaches it by its
// state.
bool Spawn_MakesHere();

// The GUID list of the spawners' live objects: capacity (count rounded down
// to 4) + 4, freed at 0; removal moves the last GUID into the hole.
bool SpawnGuids_Append(EntityGuid** guids, int32_t* count, int32_t* capacity, EntityGuid guid);
bool SpawnGuids_Remove(EntityGuid* guids, int32_t* count, int32_t* capacity, EntityGuid** storage, EntityGuid guid);
// Routes a Destroy (2) to every GUID of the list, `from` as target.
void SpawnGuids_SendDestroy(const EntityGuid* guids, int32_t count, EntityGuid from);
// The relative forms of 135 and 136.
int32_t Spawn_RelativeMaxInPlay(int32_t current, int32_t delta);
int32_t Spawn_RelativeMaxToSpawn(int32_t current, int32_t delta);
// Reads {i32 relative, i32 value}; false for a payload under 8 bytes.
bool Spawn_ReadLimitPayload(const NetMessage* message, int32_t* relative, int32_t* value);

// Whether a definition is one of the entries' (its key, or a set it derives
// from); true for an empty list.
bool SpawnEntries_Accept(SpawnEntry* const* entries, uint32_t count, const AttribSet* definition);
// A stored count of records of at least minBytes each, cut to what the bytes
// left can hold (with a console line naming the spawner).
uint32_t Spawn_BoundCount(ChunkReader* reader, uint32_t count, uint32_t minBytes, EntityGuid owner);

// SpawnedObjects: every object a spawner spawned and still tracks (unique by
// GUID), and the spawner service the physical objects report removals to.
EntitySet* SpawnedObjects();
bool SpawnedObjects_Insert(PhysicalObject* object);
void SpawnedObjects_Remove(EntityGuid guid);
void Spawners_Install();
SpawnerService* Spawners_EngineService();
