// Placed markers without behaviour of their own: StartPointEntity and
// StartPointRuntime (class 41, a place and orientation where players start;
// the level entity and its runtime object read the same body) and
// TeleportDestination (class 69, where teleporters send players and
// objects). Game flow and multiplayer pick the n-th running start point.
//
// These keep the least of a placed marker themselves (position and
// rotation over Entity): the node base of the node classes is not theirs.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "foundation/containers/hash_set.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

constexpr uint16_t kStartPointClassId = 41;
constexpr uint32_t kStartPointVersion = 2;
constexpr uint16_t kTeleportDestinationClassId = 69;
constexpr uint32_t kTeleportDestinationVersion = 1;

class StartPointEntity : public Entity {
 public:
  explicit StartPointEntity(EntityGuid guid);
  ~StartPointEntity() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

class StartPointRuntime : public RuntimeObject {
 public:
  explicit StartPointRuntime(EntityGuid guid);
  ~StartPointRuntime() override;
  void Load(ChunkReader* reader) override;

  Vec3 position{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
};

class TeleportDestination : public Entity {
 public:
  explicit TeleportDestination(EntityGuid guid);
  ~TeleportDestination() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  Vec3 position{0, 0, 0};
  Quat rotation{0, 0, 0, 1};
};

Entity* StartPointEntity_Create(EntityGuid guid);
// The runtime object from level data: made with the GUID, then loaded.
RuntimeObject* StartPointRuntime_CreateFromChunk(EntityGuid guid, ChunkReader* reader);
Entity* TeleportDestination_Create(EntityGuid guid);

ClassObjectTable* StartPointEntity_Table();
HashSet* StartPointRuntime_Table();
ClassObjectTable* TeleportDestination_Table();

// The n-th (0-based) running start point in bucket order, each bucket from
// its most recent insert; null when there are fewer (or the level is
// cleared).
StartPointEntity* StartPoint_FindNthRunning(uint32_t n);
StartPointRuntime* StartPointRuntime_FindNthRunning(uint32_t n);
// The live destination of a GUID (999, removed and pending ones: null).
TeleportDestination* TeleportDestination_FindById(EntityGuid guid);
