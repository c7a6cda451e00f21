// ProxyVolume (class 96): relays every message it receives to every
// entity whose position lies inside its volume, filtered by class (mode 0:
// classes outside the set, 1: only those in it, others: all). A container
// counts when all its blocks up to the first outside one are inside, or,
// without blocks, by its own position. It has no runtime half.
#pragma once
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"
#include "entity/volumes/volume.h"

constexpr uint16_t kProxyVolumeClassId = 96;
constexpr uint32_t kProxyVolumeVersion = 2;
constexpr uint16_t kContainerClassId = 83;

class ProxyVolume : public Entity {
 public:
  explicit ProxyVolume(EntityGuid guid);
  ~ProxyVolume() override;

  bool HandleMessage(NetMessage* message) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  Volume volume;
  uint16_t* classSet = nullptr;  // ascending
  uint32_t classCount = 0;
  uint32_t mode = 0;
};

Entity* ProxyVolume_Create(EntityGuid guid);
ClassObjectTable* ProxyVolume_Table();
// Whether an entity is inside the volume by the rules above (no class
// filter).
bool ProxyVolume_Contains(const ProxyVolume* proxy, Entity* entity);
bool ProxyVolume_Keeps(const ProxyVolume* proxy, uint16_t classId);
bool ProxyVolume_HandleMessage(ProxyVolume* proxy, NetMessage* message);
