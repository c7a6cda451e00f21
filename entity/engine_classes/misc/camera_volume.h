// The engine bases of the game's camera volumes (class 51, registered by
// the game in both registries with its own subclasses). CameraVolume, the
// host's entity, only turns its runtime part on and off with messages 3 and
// 4; CameraVolumeRuntime, made from the level data on every machine, holds
// the region, a priority (50) and a GUID filter (999: any object), and
// TestPoint picks the running volume of the highest priority holding a
// point: the first one tested wins among equal priorities.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/volumes/volume.h"
#include "foundation/containers/hash_set.h"

constexpr uint16_t kCameraVolumeClassId = 51;
constexpr uint32_t kCameraVolumeVersion = 1;
constexpr int32_t kCameraVolumeDefaultPriority = 50;
constexpr uint32_t kCameraVolumeLegacyListVersion = 2;

class CameraVolume : public Trigger {
 public:
  explicit CameraVolume(EntityGuid guid);

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnActivate() override;
  void OnDeactivate() override;
};

// The constructor's work: class 51, out of the update set.
void CameraVolume_Construct(CameraVolume* volume, EntityGuid guid);
// 3 and 4 only (no trigger fallback: others are not handled).
bool CameraVolume_HandleMessage(CameraVolume* volume, NetMessage* message);
void CameraVolume_OnActivate(CameraVolume* volume);
void CameraVolume_OnDeactivate(CameraVolume* volume);

class CameraVolumeRuntime : public RuntimeTriggerCore {
 public:
  explicit CameraVolumeRuntime(EntityGuid guid);
  ~CameraVolumeRuntime() override;

  void Load(ChunkReader* reader) override;
  virtual void SetFilterGuid(EntityGuid guid) { filterGuid = guid; }
  virtual EntityGuid GetFilterGuid() { return filterGuid; }
  virtual bool TestPoint(const Vec3& point, int32_t* best, EntityGuid objectGuid);

  Volume volume;
  EntityGuid filterGuid = kEntityGuidNone;
  int32_t priority = kCameraVolumeDefaultPriority;
};

// The constructor's work: the empty volume, filter 999, priority 50, into
// the table.
void CameraVolumeRuntime_Construct(CameraVolumeRuntime* runtime, EntityGuid guid);
HashSet* CameraVolumeRuntime_Table();
// The live runtime part of a GUID (999, pending ones and everything while
// the level is cleared: null).
CameraVolumeRuntime* CameraVolumeRuntime_FindByGuid(EntityGuid guid);
bool CameraVolumeRuntime_TestPoint(CameraVolumeRuntime* runtime, const Vec3& point, int32_t* best,
                                   EntityGuid objectGuid);
void CameraVolumeRuntime_Load(CameraVolumeRuntime* runtime, ChunkReader* reader);
// The old level data's box list into a volume of oriented boxes: list
// version, from version 1 a box count (bounded by the data) and the boxes,
// from version 2 the priority. False when it is damaged.
bool CameraVolume_LoadLegacyList(ChunkReader* reader, Volume* volume, int32_t* priority);
