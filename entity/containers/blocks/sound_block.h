// SoundBlock (type 2): a sound voice of a container. The voice starts from
// a timer set at the block's first attach (or, for a sound that follows
// the enabled switch and restarts, from SetEnabled), follows the block's
// position, goes quiet or restarts with the enabled switch, and when it
// has ended the block hides itself.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

// Sound flags of the definition (each overridable by the settings).
constexpr uint32_t kSoundDefRestoreHidden = 0x1;
constexpr uint32_t kSoundDefFollowsEnabled = 0x2;
constexpr uint32_t kSoundDefInverted = 0x4;
constexpr uint32_t kSoundDefRestarts = 0x8;

constexpr uint32_t kEventSoundStart = 0x077B959Au;
// The fade of a stop that plays the sound's release.
constexpr float kSoundStopFade = 0.25f;

class SoundBlock : public ContainerBlock {
 public:
  SoundBlock(BlockDefinition* definition, BlockOwner* owner);

  void Destroy(uint32_t free) override;
  void SetEnabled(bool on) override;
  void SetTransform(const Vec3& position, const Matrix3& rotation) override;
  void MoveTo(const Vec3& position, const Matrix3& rotation) override;
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void SetTransformNotify(const Vec3& position, const Matrix3& rotation, bool notify) override;
  void Update(float dt) override;
  void OnEvent(uint32_t eventId) override;
  // The voice has ended: it is let go and a shown block hides itself.
  virtual void Finish();

  int32_t voice = -1;
};

// The definition's sound flags with their settings overrides.
uint32_t SoundBlock_Flags(const SoundBlock* block);
// Starts the voice (the sound key must name a known sound); with
// applyEnabled the enabled switch is applied to it again.
void SoundBlock_Play(SoundBlock* block, bool applyEnabled);

ContainerBlock* SoundBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
