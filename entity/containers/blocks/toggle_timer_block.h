// ToggleTimerBlock (type 10): switches its parent group off and on at
// random intervals, drawn from range A while off and range B while on. Its
// own enabled bit is the toggle's state; a group's SetEnabled reaching it
// changes nothing.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

constexpr uint32_t kEventToggleTimer = 0x50AE6C11u;

// Settings overrides of the four range ends.
constexpr uint32_t kToggleRangeAMin = 0x27C744F0u;
constexpr uint32_t kToggleRangeAMax = 0x946F8D9Eu;
constexpr uint32_t kToggleRangeBMin = 0x4359023Eu;
constexpr uint32_t kToggleRangeBMax = 0x154DEBD0u;

class ToggleTimerBlock : public ContainerBlock {
 public:
  using ContainerBlock::ContainerBlock;
  void Destroy(uint32_t free) override;
  void SetEnabled(bool /*on*/) override {}
  void Attach(ContainerBlock* parent, EntityGuid objectGuid) override;
  void OnEvent(uint32_t eventId) override;
};

ContainerBlock* ToggleTimerBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
// A duration from range B (on) or A (off): minimum + r (maximum - minimum).
float ToggleTimerBlock_Duration(const ToggleTimerBlock* block, bool on);
