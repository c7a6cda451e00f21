/*
 * Stores a trigger's position and rotation and answers them as properties. The block functions
 * hold the stream layout on their own, so a derived class can place the block inside its own data,
 * as the conveyor does after its version word.
 */
#include "entity/engine_classes/misc/oriented_volume.h"

#include "entity/engine_classes/nodes/oriented_node.h"
#include "foundation/math/quat.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/variant.h"

namespace {
ClassObjectTable* OrientedVolumeTable() {
  static ClassObjectTable table;
  static bool made = ClassObjectTable_Init(&table, 16);
  (void)made;
  return &table;
}
}  // namespace

OrientedVolume::OrientedVolume(uint16_t cls, EntityGuid id) : Trigger(cls, id) {
  ClassObjectTable_Insert(OrientedVolumeTable(), this);
}

OrientedVolume::~OrientedVolume() { ClassObjectTable_Remove(OrientedVolumeTable(), this); }

bool OrientedVolume::GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) {
  switch (nameHash) {
    case kOrientedVolumePropPosition:
      VariantPtr_SetVec3(out, position[0], position[1], position[2]);
      return true;
    case kOrientedVolumePropQuat: {
      Quat q;
      // The quaternion is worked out from the matrix on each request; the matrix is the only
      // rotation kept.
      Matrix3_ToQuat(&q, rotation);
      VariantPtr_SetVec4(out, q.x, q.y, q.z, q.w);
      return true;
    }
    case kOrientedVolumePropColumn0:
    case kOrientedVolumePropColumn2:
    case kOrientedVolumePropColumn1Negated:
      return EngineClass_AxisProperty(rotation, nameHash, out);
    default:
      // Unknown names go straight to Entity, past Trigger.
      return Entity::GetProperty(nameHash, out, argument);
  }
}

void OrientedVolume::Save(ChunkWriter* writer) { OrientedVolume_SaveBlock(this, writer); }
void OrientedVolume::Load(ChunkReader* reader) { OrientedVolume_LoadBlock(this, reader); }

void OrientedVolume_SaveBlock(OrientedVolume* v, ChunkWriter* w) {
  Trigger_Save(v, w);
  ChunkWriter_WriteU32(w, 0);
  ChunkWriter_WriteVec3(w, v->position);
  for (const auto& row : v->rotation.m) ChunkWriter_WriteVec3(w, row);
}

void OrientedVolume_LoadBlock(OrientedVolume* v, ChunkReader* r) {
  Trigger_Load(v, r);
  uint32_t ignored = 0;
  // Takes the word that SaveBlock writes as 0 out of the stream; its value is not checked, but
  // skipping the read would shift the position and the rotation.
  ChunkReader_ReadU32(r, &ignored);
  ChunkReader_ReadVec3(r, v->position);
  for (auto& row : v->rotation.m) ChunkReader_ReadVec3(r, row);
}
