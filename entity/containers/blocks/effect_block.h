// EffectBlock (type 5): a particle effect of a container. A timer set at
// the first attach (after the definition's start delay) spawns the effect
// at the block and, with a repeat interval, again after a random pause
// within it; the effect is told the container's box, its layer and its
// path as it is made. The block follows the effect until it ends and moves
// it while carried.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

// Effect word A of the definition.
constexpr uint32_t kEffectDefRestoreHidden = 0x1;
constexpr uint32_t kEffectDefEnabledHides = 0x4;

constexpr uint32_t kEventEffectSpawn = 0xF6681123u;
// The instance kind of container effects.
constexpr uint32_t kContainerEffectKind = 15;

class EffectBlock : public ContainerBlock {
 public:
  EffectBlock(BlockDefinition* definition, BlockOwner* owner);

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  void Update(float dt) override;
  void OnEvent(uint32_t eventId) override;
  // Forgets the effect: out of the tick list, id 0.
  virtual void StopTracking();

  uint32_t effectId = 0;
  uint8_t moved = 1;
};

// Lets an effect still alive go, then starts a new one at the transform
// when the block is shown and its template is set.
void EffectBlock_Spawn(EffectBlock* block, const Vec3& position, const Matrix3& rotation);
void EffectBlock_StopTracking(EffectBlock* block);

ContainerBlock* EffectBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
