/*
 * Creates the game's body block and its definition, null when memory runs out, and lets a flagged
 * block drop out of ray tests while AIRayMode is set.
 */
#include "game/entities/containers/corvane_model_block.h"

#include <new>

#include "game/entities/base/ai_ray_mode.h"

BlockDefinition* CorvaneModelBlockDef_Create() { return new (std::nothrow) CorvaneModelBlockDef; }

ContainerBlock* CorvaneModelBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* /*parent*/) {
  return new (std::nothrow) CorvaneModelBlock(definition, owner);
}

bool CorvaneModelBlock_RayTest(CorvaneModelBlock* block, const RayQuery& ray, RayHit* hit) {
  // A definition of the engine's own type (no untargetable byte) is always
  // targetable.
  const BodyDefinition* d = block->Definition();
  // Both must be nonzero for a miss: flag 1 with mode 0 still reaches the geometry test.
  if (d && d->GameFlag() != 0 && AIRayMode != 0) return false;
  // The qualified name bypasses virtual dispatch; a plain call would come straight back here.
  return block->BodyBlock::RayTest(ray, hit);
}

bool CorvaneModelBlock::RayTest(const RayQuery& ray, RayHit* hit) { return CorvaneModelBlock_RayTest(this, ray, hit); }
