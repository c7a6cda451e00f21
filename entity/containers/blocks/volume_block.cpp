/*
 * Keeps a placed copy of the definition's volume and rebuilds it on demand. The move overrides
 * only mark it, and they compare transforms before the base call, while the old one is still
 * stored. After a move, VolumeBlock_Rebuild has to run before the volume is read.
 */
#include "entity/containers/blocks/volume_block.h"

#include <new>

#include "entity/containers/blocks/damage_volume_block.h"
#include "entity/containers/definitions/definition_types.h"

void VolumeBlock::Destroy(uint32_t free) {
  Volume_Clear(&volume);
  ContainerBlock::Destroy(free);
}

void VolumeBlock::SetTransform(const Vec3& p, const Matrix3& r) {
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  ContainerBlock::SetTransform(p, r);
}

void VolumeBlock::MoveTo(const Vec3& p, const Matrix3& r) {
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  ContainerBlock::MoveTo(p, r);
}

void VolumeBlock::SetTransformNotify(const Vec3& p, const Matrix3& r, bool notify) {
  if (BlockTransform_Changed(position, rotation, p, r)) volumeDirty = 1;
  ContainerBlock::SetTransformNotify(p, r, notify);
}

void VolumeBlock_Rebuild(VolumeBlock* b) {
  // The mark starts at 1, so the first call places the volume even if the block has not moved.
  if (!b || !b->volumeDirty) return;
  BlockVolume_Place(&b->volume, &static_cast<const VolumeDefinition*>(b->definition)->volume, b->position, b->rotation);
  b->volumeDirty = 0;
}

ContainerBlock* VolumeBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_Volume) return nullptr;
  return new (std::nothrow) VolumeBlock(d, owner);
}
