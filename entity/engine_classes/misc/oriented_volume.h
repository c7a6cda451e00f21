// OrientedVolume: a trigger placed with a position and a rotation, which it
// answers as properties; the base of the waypoint blocker and other volumes.
#pragma once
#include "entity/engine_classes/core/trigger.h"
#include "foundation/math/matrix3.h"

constexpr uint32_t kOrientedVolumePropPosition = 0x02A6AF24u;
constexpr uint32_t kOrientedVolumePropColumn1Negated = 0x288598ABu;
constexpr uint32_t kOrientedVolumePropQuat = 0x359CD9F5u;
constexpr uint32_t kOrientedVolumePropColumn0 = 0x8EECF456u;
constexpr uint32_t kOrientedVolumePropColumn2 = 0xEDF9833Fu;

class OrientedVolume : public Trigger {
 public:
  OrientedVolume(uint16_t classId, EntityGuid guid);
  ~OrientedVolume() override;
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  float position[3] = {0.0f, 0.0f, 0.0f};
  Matrix3 rotation = Matrix3_Identity();  // rows
};

// The trigger block, u32 0, the position and the rotation row by row.
void OrientedVolume_SaveBlock(OrientedVolume* volume, ChunkWriter* writer);
void OrientedVolume_LoadBlock(OrientedVolume* volume, ChunkReader* reader);
