// DamageVolumeBlock (type 16): after a delay, and then every repeat
// interval, hits every container and object whose bodies lie in its volume
// (or, without shapes, within its radius) with the area damage its settings
// key names, and pushes the ragdolls there along the block's third axis.
// Its timer starts only on the machine that decides; a hidden block ignores
// its timer.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"
#include "entity/volumes/volume.h"

class Entity;
class PhysicalObject;
struct ExplosionDefinition;
struct PhysicsBody;

constexpr uint32_t kEventDamageVolume = 0x666307F6u;

class DamageVolumeBlock : public ContainerBlock {
 public:
  using ContainerBlock::ContainerBlock;
  void Destroy(uint32_t free) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  void OnEvent(uint32_t eventId) override;
  virtual void HitContainer(const ExplosionDefinition& info, const Vec3& direction, Entity* container,
                            const PhysicsBody* body);
  virtual void HitObject(const ExplosionDefinition& info, const Vec3& direction, PhysicalObject* object,
                         const PhysicsBody* body);

  Volume volume;  // the definition's volume placed at the block
  uint8_t volumeDirty = 1;
};

ContainerBlock* DamageVolumeBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// The event: see the file comment.
void DamageVolumeBlock_Fire(DamageVolumeBlock* block);
// The seconds before the first hit (the definition's second word).
float DamageVolumeDefinition_Delay(const class DamageVolumeDefinition* definition);
// Where a hit along `direction` on a body centred at `centre` comes from:
// on the line through the centre, as far back as the block is from it.
Vec3 DamageVolume_HitOrigin(const Vec3& centre, const Vec3& blockPosition, const Vec3& direction);
// The definition's volume copied, turned by the rotation about the origin
// and moved to the position.
void BlockVolume_Place(Volume* placed, const Volume* source, const Vec3& position, const Matrix3& rotation);
