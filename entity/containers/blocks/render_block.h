// RenderBlock (type 6) and RangedRenderBlock (type 7): a container's drawn
// records in the scene renderer. The render block fills a visibility
// record (position, direction, texture, two values, colour, flags), the
// ranged render block a ranged visibility object that blends between its
// start and end parameter sets. Both take their object at the first attach,
// keep it placed, hide it with the enabled switch when their render flags
// ask, and may take their colour from their group through a TintListener.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

class TintListener;
struct LightShaftObject;

// Render flags of the definition's render parameters.
constexpr uint32_t kRenderDefRecordFlag3 = 0x1;
constexpr uint32_t kRenderDefEnabledHides = 0x4;
constexpr uint32_t kRenderDefTintColour = 0x8;
constexpr uint32_t kRenderDefTintIntensity = 0x10;
constexpr uint32_t kRenderDefRecordFlag1 = 0x20;
// Visibility record flags.
constexpr uint32_t kVisRecordHidden = 0x1;
constexpr uint32_t kVisRecordFlag1 = 0x2;
constexpr uint32_t kVisRecordFlag3 = 0x8;
// Render colours are stored within this range.
constexpr float kRenderColourMax = 100.0f;

class RenderBlock : public ContainerBlock {
 public:
  RenderBlock(BlockDefinition* definition, BlockOwner* owner) : ContainerBlock(definition, owner) {}

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;

  int32_t recordId = -1;
  TintListener* tintListener = nullptr;  // owned
};

class RangedRenderBlock : public ContainerBlock {
 public:
  RangedRenderBlock(BlockDefinition* definition, BlockOwner* owner) : ContainerBlock(definition, owner) {}

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;

  LightShaftObject* object = nullptr;
  TintListener* tintListener = nullptr;  // owned
};

// The tint routines the listeners run (target: the record, the object).
void RenderBlock_ApplyTint(ContainerBlock* block, void* record);
void RangedRenderBlock_ApplyTint(ContainerBlock* block, void* object);

ContainerBlock* RenderBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
ContainerBlock* RangedRenderBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
