/*
 * Builds a health block from its definition and keeps the values set later inside [0, maximum].
 * The initial and maximum health are read through the definition's settings on every call and are
 * not cached in the block.
 */
#include "entity/containers/blocks/health_block.h"

#include <new>

#include "entity/containers/definitions/definition_types.h"

namespace {
const HealthDefinition* HealthDef(const HealthBlock* b) { return static_cast<const HealthDefinition*>(b->definition); }
}  // namespace

HealthBlock::HealthBlock(BlockDefinition* d, BlockOwner* owner) : ContainerBlock(d, owner) {
  // Taken as read, without the clamp of HealthBlock_SetValue; HealthBlock_GetPercent limits its
  // own result.
  health = HealthBlock_Initial(this);
}

float HealthBlock_Initial(const HealthBlock* b) {
  return BlockDefinition_SettingFloat(b->definition, kHealthInitialSetting, HealthDef(b)->initialHealth);
}

void HealthBlock::SetValue(float value) { HealthBlock_SetValue(this, value); }

float HealthBlock_Maximum(const HealthBlock* b) {
  return BlockDefinition_SettingFloat(b->definition, kHealthMaximumSetting, HealthDef(b)->maximumHealth);
}

void HealthBlock_SetValue(HealthBlock* b, float value) {
  const float maximum = HealthBlock_Maximum(b);
  // The negated test also catches NaN, for which every comparison is false. With a maximum of 200,
  // 250 stores 200 and -5 stores 0.
  b->health = !(value > 0.0f) ? 0.0f : (value > maximum ? maximum : value);
}

float HealthBlock_GetPercent(const HealthBlock* b) {
  const float maximum = HealthBlock_Maximum(b);
  // Tested before the division, so the divisor is positive: 50 of 200 gives 25.
  if (!(maximum > 0.0f) || b->health == maximum) return 100.0f;
  const float percent = b->health * 100.0f / maximum;
  return percent < 0.0f ? 0.0f : (percent > 100.0f ? 100.0f : percent);
}

ContainerBlock* HealthBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  if (!d || d->typeId != kBlockType_Health) return nullptr;
  return new (std::nothrow) HealthBlock(d, owner);
}
