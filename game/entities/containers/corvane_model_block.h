// The game's model block (factory kind 0, the body block): its definition
// adds the untargetable byte to the engine's body form (marker word 1000,
// the engine definition, u8 untargetable; a first word below 1000 is the
// engine form alone), and its block misses every ray while the definition
// is untargetable and the untargetable mode is on.
//
//   ContainerFactory_Kind(0)->createDefinition = &CorvaneModelBlockDef_Create;
//   ContainerFactory_Kind(0)->createBlock = &CorvaneModelBlock_Create;
#pragma once

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/definitions/game_body_definition.h"

class CorvaneModelBlockDef : public GameBodyDefinition {
 public:
  ~CorvaneModelBlockDef() override = default;
  bool Untargetable() const { return gameFlag != 0; }
};

class CorvaneModelBlock : public BodyBlock {
 public:
  CorvaneModelBlock(BlockDefinition* definition, BlockOwner* owner) : BodyBlock(definition, owner) {}
  bool RayTest(const RayQuery& ray, RayHit* hit) override;  // CorvaneModelBlock_RayTest
};

BlockDefinition* CorvaneModelBlockDef_Create();
ContainerBlock* CorvaneModelBlock_Create(BlockDefinition* definition, BlockOwner* owner, ContainerBlock* parent);
bool CorvaneModelBlock_RayTest(CorvaneModelBlock* block, const RayQuery& ray, RayHit* hit);
