// The effect definition (block type 5): a placed particle effect as a block
// of a container, with the effect entity's placement record and two words.
#pragma once
#include <cstdint>

#include "entity/containers/definitions/block_definition.h"
#include "entity/engine_classes/presentation/pfx_effect_params.h"

class EffectDefinition : public BlockDefinition {
 public:
  // Version 0: the placement; 1: and word A; 2 (written): and word B; then
  // the base record. Later versions read nothing.
  bool Load(ChunkReader* s) override;
  bool Save(ChunkWriter* w) const override;

  EffectPlacement placement;  // its position and rotation belong to the block
  uint32_t wordA = 0;
  uint32_t wordB = 0;
};
