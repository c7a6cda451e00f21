// WaypointBlockerVolume (class 77): closes the waypoint links it lists while
// it runs. Each change of its running state blocks or frees them once; the
// waypoint graph counts blocks per link, so overlapping blockers keep a link
// closed until the last one lets it go.
#pragma once
#include "entity/engine_classes/misc/oriented_volume.h"

constexpr uint16_t kWaypointBlockerClassId = 77;
constexpr uint32_t kWaypointBlockerVersion = 2;
constexpr uint32_t kWaypointBlockerBlocked = 0x1u;

struct WaypointBlockerBox {
  float bounds[6];  // min x, max x, min y, max y, min z, max z
  float rotation[4];
};
struct WaypointBlockerLink {
  uint16_t waypoint;
  uint16_t link;
};

class WaypointBlockerVolume : public OrientedVolume {
 public:
  WaypointBlockerVolume(EntityGuid guid, uint16_t classId = kWaypointBlockerClassId);
  ~WaypointBlockerVolume() override;
  void DisableUpdates() override;
  void InitialiseState() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kWaypointBlockerClassId || cls == classId; }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyMessage() override;

  float size = 5.0f;
  int32_t boxCount = 0;
  WaypointBlockerBox* boxes = nullptr;       // owned
  uint32_t linkCount = 0;
  WaypointBlockerLink* blockedLinks = nullptr;  // owned
  uint32_t blockerFlags = 0;
};

Entity* WaypointBlockerVolume_Create(EntityGuid guid);
// Blocks or frees every listed link of the loaded waypoint table, only on a
// change of the blocked bit; links the table does not have are skipped.
void WaypointBlockerVolume_SetBlocked(WaypointBlockerVolume* volume, bool blocked);
