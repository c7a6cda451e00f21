/*
 * Drives the parent's switch from a chain of timers. Attach arms the first; each event flips the
 * block's enabled bit, arms the next and hands the new state to the parent. Destroy turns the
 * parent back on when the tree is being rebuilt.
 */
#include "entity/containers/blocks/toggle_timer_block.h"

#include <new>

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/runtime/container_runtime.h"
#include "foundation/time/random.h"

float ToggleTimerBlock_Duration(const ToggleTimerBlock* b, bool on) {
  const auto* d = static_cast<const ToggleTimerDefinition*>(b->definition);
  // `ranges` holds A's minimum and maximum, then B's. A range of 2 to 6 with a draw of 0.25 gives
  // 3.
  const float lo = BlockDefinition_SettingFloat(d, on ? kToggleRangeBMin : kToggleRangeAMin, d->ranges[on ? 2 : 0]);
  const float hi = BlockDefinition_SettingFloat(d, on ? kToggleRangeBMax : kToggleRangeAMax, d->ranges[on ? 3 : 1]);
  return lo + Random_Float01() * (hi - lo);
}

void ToggleTimerBlock::Attach(ContainerBlock* p, EntityGuid guid) {
  const bool first = !(flags & kBlockAttached);
  parent = p;
  objectGuid = guid;
  if (first) Block_AddTimer(this, ToggleTimerBlock_Duration(this, true), kEventToggleTimer);
  // Passed on at every attach, so a parent given to a switched-off toggle matches it at once.
  if (!(flags & kBlockEnabled) && parent) parent->SetEnabled(false);
  flags |= kBlockAttached;
}

void ToggleTimerBlock::OnEvent(uint32_t eventId) {
  if (eventId != kEventToggleTimer) return;
  flags ^= kBlockEnabled;
  const bool on = (flags & kBlockEnabled) != 0;
  // The new state picks the range: the wait after switching off comes from A.
  Block_AddTimer(this, ToggleTimerBlock_Duration(this, on), kEventToggleTimer);
  if (parent) parent->SetEnabled(on);
}

void ToggleTimerBlock::Destroy(uint32_t free) {
  // A tree released to be built again must not come back switched off.
  if (ContainerBlocks_Rebuilding() && !(flags & kBlockEnabled) && parent) parent->SetEnabled(true);
  ContainerBlock::Destroy(free);
}

ContainerBlock* ToggleTimerBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_ToggleTimer) return nullptr;
  return new (std::nothrow) ToggleTimerBlock(d, owner);
}
