// SpawnController (class 89): keeps a population of spawned objects going
// over a set of spawn points. Each frame, while fewer than its maximum are
// alive and its total is not used up, it waits a random delay, picks what
// to spawn from its own entries and where from its points (filtered by the
// player's distance, view and line of sight) and spawns through that point.
// Requests by message 121 are served at once or queued for a free place.
// Events: 3 killed, 120 exhausted, 120 + n the n-th spawn and 250 + n the
// n-th removal when it was a kill (n <= 100), 223 spawned, 250 the last one.
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/spawn_point.h"

constexpr uint16_t kSpawnControllerClassId = 89;
constexpr uint32_t kSpawnControllerVersion = 6;

constexpr uint32_t kSpawnCtlFlagDistance = 0x1u;
constexpr uint32_t kSpawnCtlFlagInView = 0x2u;
constexpr uint32_t kSpawnCtlFlagOutOfView = 0x4u;
constexpr uint32_t kSpawnCtlFlagExhausted = 0x8u;
constexpr uint32_t kSpawnCtlFlagAllSpawned = 0x10u;
constexpr uint32_t kSpawnCtlFlagManual = 0x20u;

constexpr uint32_t kSpawnPropMaxInPlay = 0x00D43258u;
constexpr uint32_t kSpawnPropMaxToSpawn = 0xC57159ADu;

class SpawnController : public Node {
 public:
  SpawnController(EntityGuid guid, uint16_t classId = kSpawnControllerClassId);
  ~SpawnController() override;
  void OnDestroyNotice() override;  // SpawnController_Release
  bool HandleMessage(NetMessage* message) override;
  void Update() override;          // SpawnController_Update
  bool IsA(uint32_t cls) override { return cls == kSpawnControllerClassId || Node::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  bool SetProperty(uint32_t nameHash, const VariantPtr* value) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  virtual int32_t GetMaxInPlay() { return maxInPlay; }
  virtual int32_t GetBatchSize() { return batchSize; }
  virtual int32_t GetMaxToSpawn() { return maxToSpawn; }
  virtual void SetMaxInPlay(int32_t v) { maxInPlay = v; }
  virtual void SetMaxToSpawn(int32_t v) { maxToSpawn = v; }
  virtual SpawnRequest* CreateRequest();
  virtual void FreeRequest(SpawnRequest* request);
  virtual bool ChooseNew(SpawnRequest* request);
  virtual bool ChooseForMessage(SpawnRequest* request, const NetMessage* message);
  virtual void RegisterSpawned(PhysicalObject* object);
  virtual bool HasPickers() { return pointPicker && entryPicker; }
  virtual bool CanSpawnNow();
  virtual bool EvaluatePoints(const AttribSet* definition);
  virtual void SpawnAt(SpawnRequest* request);
  virtual bool RemoveSpawned(EntityGuid guid, bool killed);
  virtual SpawnEntry* CreateEntry();

  bool ShouldQueue(bool force);
  // The placement test of a point (force passes after the point's limits).
  bool PlacementPasses(SpawnPoint* point, bool force);
  void CheckLimitEvents();
  void Release();

  SpawnPicker* pointPicker = nullptr;
  SpawnPicker* entryPicker = nullptr;
  int32_t maxInPlay = 3;
  int32_t maxToSpawn = 6;
  int32_t batchSize = 1;
  uint32_t entryCount = 0;
  uint32_t pointCount = 0;
  float minDelay = 1.0f;
  float maxDelay = 1.0f;
  SpawnEntry** entries = nullptr;
  SpawnPointRecord* points = nullptr;
  uint32_t scFlags = 0;
  float minDistance = 1.0f;
  float maxDistance = 100.0f;
  float cooldown = 0.0f;
  SpawnRequest** queue = nullptr;
  uint32_t queueCount = 0;
  uint32_t queueCapacity = 0;
  EntityGuid* inPlay = nullptr;
  int32_t inPlayCount = 0;
  int32_t inPlayCapacity = 0;
  int32_t totalSpawned = 0;
  int32_t totalRemoved = 0;
  // ---- the game's all-players check: the object the placement test looks
  // from while set (null: the player object).
  PhysicalObject* placementViewer = nullptr;
};

Entity* SpawnController_Create(EntityGuid guid);
// The controllers' walk for a removed object: true when one claimed it.
bool SpawnControllers_ClaimRemoved(EntityGuid guid, bool killed);
// The player object the placement test looks from: the first physical object
// of GUID 1000 or 10,000,000; null without one.
PhysicalObject* Spawn_FindPlayerObject();
