// MultiDamageVolumeEntity: the engine base of the game's damage volumes
// (class 32, whose registry entry and creator are the game's). A Trigger
// owning a Volume that may ride along with a physical object (bit 4 also
// turning with it); while it runs each frame it calls its damage step,
// which the game class supplies (the base's does nothing). The game class
// calls the base's Load, Save and table removal.
#pragma once
#include <cstdint>

#include "entity/engine_classes/core/class_object_table.h"
#include "entity/engine_classes/core/trigger.h"
#include "entity/volumes/volume.h"
#include "foundation/math/quat.h"

constexpr uint16_t kMultiDamageVolumeClassId = 32;
constexpr uint32_t kMultiDamageVolumeVersion = 2;
constexpr uint32_t kMultiDamageVolumeFollowRotation = 0x10u;

class MultiDamageVolumeEntity : public Trigger {
 public:
  explicit MultiDamageVolumeEntity(EntityGuid guid);
  ~MultiDamageVolumeEntity() override;

  void Update() override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual void DamageStep() {}

  uint32_t subclassFlags = 0;
  Volume* volume = nullptr;  // owned
  uint32_t subclassWord = 0;
  uint32_t flags = 0;
  EntityGuid followGuid = kEntityGuidNone;
  Vec3 lastPosition{0, 0, 0};
  Quat lastRotation{0, 0, 0, 1};
};

ClassObjectTable* MultiDamageVolume_Table();
MultiDamageVolumeEntity* MultiDamageVolumeEntity_FindById(EntityGuid guid);
// Out of the table (the game class's destructor; the base's does it too).
void MultiDamageVolumeEntity_RemoveFromTable(MultiDamageVolumeEntity* entity);
// The damage step while running, then the move with the followed object.
void MultiDamageVolumeEntity_Update(MultiDamageVolumeEntity* entity);
// The body after the trigger block's own version word (see Load): version
// 0 reads its volume as the older box list and clears flag bits 0 and 1.
void MultiDamageVolumeEntity_Load(MultiDamageVolumeEntity* entity, ChunkReader* reader);
void MultiDamageVolumeEntity_Save(MultiDamageVolumeEntity* entity, ChunkWriter* writer);
