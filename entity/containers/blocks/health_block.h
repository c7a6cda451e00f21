// HealthBlock (type 12): the health of its group, which the group's state
// table reads as a percent of the maximum.
#pragma once
#include <cstdint>

#include "entity/containers/blocks/container_block.h"

// Settings overrides of the initial and the maximum health.
constexpr uint32_t kHealthInitialSetting = 0x19E0D6A0u;
constexpr uint32_t kHealthMaximumSetting = 0x00960CC0u;

class HealthBlock : public ContainerBlock {
 public:
  HealthBlock(BlockDefinition* definition, BlockOwner* owner);
  void SetValue(float value) override;

  float health;
};

ContainerBlock* HealthBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
float HealthBlock_Maximum(const HealthBlock* block);
// The initial health: the definition's, or its settings' override.
float HealthBlock_Initial(const HealthBlock* block);
// Health clamped to [0, maximum] (a value that is not a number reads 0).
void HealthBlock_SetValue(HealthBlock* block, float value);
// 100 when the maximum is not positive or the health is full; else health
// as a percent of the maximum, clamped to [0, 100].
float HealthBlock_GetPercent(const HealthBlock* block);
