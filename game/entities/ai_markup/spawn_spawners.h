// The game's spawners: the engine spawn point and spawn controller with the
// AI's organisation added. A soldier they make joins a squad, takes an
// anchor point, gets its spawn tag (property 0x2423aa43) and is told
// whether to know the nearest enemy at once; the controller adds alternate
// wave limits for network games outside game types 4 to 13, a random pause
// after each spawn once the first wave is out, and a spawn check that
// looks from every player.
//
//   Entity* p = CorvaneSpawnPoint_Create(guid);        // class 90's row
//   CorvaneSpawnController* c = CorvaneSpawnControllerRegistry_Find(guid);
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/spawn_controller.h"
#include "foundation/streams/variant.h"

constexpr uint32_t kCorvaneSpawnPointVersion = 1002;
constexpr uint32_t kCorvaneSpawnControllerVersion = 1006;
constexpr uint32_t kCorvaneSpawnEntryVersion = 1001;
constexpr uint32_t kCorvaneSpawnerMarker = 1000;  // a smaller first word: engine block only
constexpr uint32_t kSpawnTagEnumType = 0xd36b84f3u;
constexpr uint32_t kSpawnTagProperty = 0x2423aa43u;

class CorvaneSpawnEntry : public SpawnEntry {
 public:
  CorvaneSpawnEntry();
  ~CorvaneSpawnEntry() override;
  void Save(ChunkWriter* writer) override;  // CorvaneSpawnEntry_Save
  void Load(ChunkReader* reader) override;  // CorvaneSpawnEntry_Load
  void Reset() override;
  void CopyFrom(const SpawnEntry& other) override;

  VariantPtr spawnTag{};
  uint8_t knowPlayers = 1;
};

struct CorvaneSpawnRequest : SpawnRequest {
  CorvaneSpawnRequest() = default;
  ~CorvaneSpawnRequest();
  VariantPtr spawnTag{};
  uint8_t knowPlayers = 1;
};

class CorvaneSpawnPoint : public SpawnPoint {
 public:
  explicit CorvaneSpawnPoint(EntityGuid guid);
  ~CorvaneSpawnPoint() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool RestrictsToEntries() override { return false; }
  SpawnRequest* CreateRequest() override;
  void FreeRequest(SpawnRequest* request) override;
  bool ChooseEntry(SpawnRequest* request, const NetMessage* message) override;  // FillRequest
  void OnSpawned(PhysicalObject* object, SpawnRequest* request) override;
  SpawnEntry* CreateEntry() override;

  EntityGuid squad = kEntityGuidNone;
  EntityGuid anchorPoint = kEntityGuidNone;
};

class CorvaneSpawnController : public SpawnController {
 public:
  explicit CorvaneSpawnController(EntityGuid guid);
  ~CorvaneSpawnController() override;
  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  int32_t GetMaxInPlay() override;
  int32_t GetBatchSize() override;
  int32_t GetMaxToSpawn() override;
  void SetMaxInPlay(int32_t v) override;
  void SetMaxToSpawn(int32_t v) override;
  SpawnRequest* CreateRequest() override;
  void FreeRequest(SpawnRequest* request) override;
  bool ChooseNew(SpawnRequest* request) override;                                    // FillRequest
  bool ChooseForMessage(SpawnRequest* request, const NetMessage* message) override;  // FillOrderedRequest
  void RegisterSpawned(PhysicalObject* object) override;                             // AfterSpawn
  bool CanSpawnNow() override;                                                       // IsReady
  bool EvaluatePoints(const AttribSet* definition) override;                         // CheckSpawnPoint
  SpawnEntry* CreateEntry() override;

  EntityGuid squad = kEntityGuidNone;
  EntityGuid anchorPoint = kEntityGuidNone;
  int32_t altMaxInPlay = 3;
  int32_t altMaxToSpawn = 6;
  int32_t altBatch = 1;
  uint8_t useAlternateCounts = 0;
  float minPause = 0.0f;
  float maxPause = 0.0f;
  float pauseLeft = 0.0f;
  uint8_t checkAllPlayers = 0;
};

Entity* CorvaneSpawnPoint_Create(EntityGuid guid);
Entity* CorvaneSpawnController_Create(EntityGuid guid);
CorvaneSpawnPoint* CorvaneSpawnPointRegistry_Find(EntityGuid guid);
CorvaneSpawnController* CorvaneSpawnControllerRegistry_Find(EntityGuid guid);

// The alternates apply: the switch set, single play off, and a game type
// outside 4 to 13.
bool CorvaneSpawnController_AlternatesApply(const CorvaneSpawnController* controller);
// The steps after the engine's on a spawned object: squad, anchor, spawn
// tag and the brain's knowledge of the nearest enemy.
void CorvaneSpawnPoint_OnSpawned(CorvaneSpawnPoint* point, PhysicalObject* object, SpawnRequest* request);
void CorvaneSpawnPoint_Load(CorvaneSpawnPoint* point, ChunkReader* reader);
void CorvaneSpawnPoint_Save(CorvaneSpawnPoint* point, ChunkWriter* writer);
void CorvaneSpawnController_Load(CorvaneSpawnController* controller, ChunkReader* reader);
void CorvaneSpawnController_Save(CorvaneSpawnController* controller, ChunkWriter* writer);
void CorvaneSpawnEntry_Load(CorvaneSpawnEntry* entry, ChunkReader* reader);
void CorvaneSpawnEntry_Save(CorvaneSpawnEntry* entry, ChunkWriter* writer);
// A block of the game's spawners: true with the game's version read when
// the first word (looked at without reading) is the game's marker; false,
// nothing read, for an engine block alone.
bool CorvaneSpawner_ReadVersion(ChunkReader* reader, uint32_t* version);
// The game's words after the engine's 20-byte block of message 121: the
// spawn tag's value at 20 (0 when absent) and the know-players flag at 24
// (1 when absent).
void CorvaneSpawnOrder_ReadExtras(const NetMessage* message, int32_t* tag, uint8_t* knowPlayers);
// The class rows (classes 89 and 90 in the game's table).
void CorvaneSpawners_RegisterClasses();

// ---- the spawners' trace: "Corvane.TraceSpawners" prints each soldier a
// game spawn point makes, with its squad and anchor point.
class Character;
void CorvaneSpawners_TraceSpawned(const CorvaneSpawnPoint* point, const Character* soldier);
// Registers "Corvane.TraceSpawners" (the engine's second initialisation).
void CorvaneSpawners_InitSecond();
