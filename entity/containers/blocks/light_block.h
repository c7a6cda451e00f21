// LightBlock (type 8) and BoxLightBlock (type 9): a container's lights in
// the scene's light pool. The light block owns a projector, the box-light
// block a point or spot light that may be clipped to a box. Each takes its
// light at the first attach (none while the light set is locked), fills it
// from its definition on SetTransform, keeps it placed, switches it with
// the enabled flag when the definition asks, and may take colour,
// intensity and reach from its group through a TintListener that is the
// light's owner.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

class TintListener;
struct Light;

// Light mode word of the light definition.
constexpr uint32_t kLightModeRound = 0x2;
constexpr uint32_t kLightModeOrthographic = 0x100;
constexpr uint32_t kLightModeEnabledFades = 0x800;
constexpr uint32_t kLightModeTintColour = 0x1000;
constexpr uint32_t kLightModeTintFov = 0x2000;
constexpr uint32_t kLightModeTintIntensity = 0x4000;
constexpr uint32_t kLightModeTint = 0x7000;
// The widest field of view a tint may give a projector.
constexpr float kLightTintMaxFov = 2.6179938f;

// Light flags of the box-light definition.
constexpr uint32_t kBoxLightClipBox = 0x1;
constexpr uint32_t kBoxLightSpot = 0x4;
constexpr uint32_t kBoxLightEnabledSwitches = 0x8;
constexpr uint32_t kBoxLightTintColour = 0x10;
constexpr uint32_t kBoxLightTintRadius = 0x20;
constexpr uint32_t kBoxLightTintIntensity = 0x40;
constexpr uint32_t kBoxLightTint = 0x70;

class LightBlock : public ContainerBlock {
 public:
  LightBlock(BlockDefinition* definition, BlockOwner* owner) : ContainerBlock(definition, owner) {}

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;

  Light* light = nullptr;
  TintListener* tintListener = nullptr;  // owned; the light's owner
};

class BoxLightBlock : public ContainerBlock {
 public:
  BoxLightBlock(BlockDefinition* definition, BlockOwner* owner) : ContainerBlock(definition, owner) {}

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;

  Light* light = nullptr;
  TintListener* tintListener = nullptr;  // owned; the light's owner
};

// The tint routines the listeners run (target: the light).
void LightBlock_ApplyTint(ContainerBlock* block, void* light);
void BoxLightBlock_ApplyTint(ContainerBlock* block, void* light);

ContainerBlock* LightBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
ContainerBlock* BoxLightBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
