// VolumeBlock (type 19): the definition's compound volume placed at the
// block, for the volume component to test points and boxes against. Every
// move marks it for rebuilding; VolumeBlock_Rebuild places it again when
// marked.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "entity/volumes/volume.h"

class VolumeBlock : public ContainerBlock {
 public:
  using ContainerBlock::ContainerBlock;
  void Destroy(uint32_t free) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;

  Volume volume;
  uint8_t volumeDirty = 1;
};

ContainerBlock* VolumeBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
void VolumeBlock_Rebuild(VolumeBlock* block);
