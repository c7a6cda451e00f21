/*
 * Answers the questions of the bindings and components by asking the container blocks directly,
 * through one static BlocksTree. Callers start from ObjectRoot, walk down with FindByPath or
 * GroupFindById, then ask the block they reached for its state, flags, placement or bounds. A null
 * or unsuitable block gives null, 0 or false, so the steps can be chained. The tree in use is a
 * single global pointer that ContainerBlockTree_Install swaps.
 */
#include "entity/containers/bindings/block_tree.h"

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/runtime/container_runtime.h"

namespace {

// Guards the casts to GroupBlock below: a block without a definition does not count as a group.
bool BlockTreeIsGroup(const ContainerBlock* block) {
  return block && block->definition && block->TypeId() == kBlockType_Group;
}

// The container objects' block trees as the bindings and components see
// them, answered by the blocks themselves.
class BlocksTree final : public ContainerBlockTree {
 public:
  ContainerBlock* ObjectRoot(uint32_t objectGuid) override {
    BlockOwner* owner = BlockOwnerRegistry_FindByObject(objectGuid);
    return owner ? owner->root : nullptr;
  }
  ContainerBlock* FindByPath(ContainerBlock* root, uint32_t pathCode) override {
    return root ? root->FindByPath(pathCode) : nullptr;
  }
  ContainerBlock* GroupFindById(ContainerBlock* group, uint32_t definitionId) override {
    return BlockTreeIsGroup(group) ? group->FindById(definitionId) : nullptr;
  }
  const StateVector* GroupState(ContainerBlock* group) override {
    return BlockTreeIsGroup(group) ? &static_cast<GroupBlock*>(group)->state : nullptr;
  }
  ContainerBlock* GroupChild(ContainerBlock* group, uint32_t index) override {
    if (!BlockTreeIsGroup(group)) return nullptr;
    const BlockArray& children = static_cast<GroupBlock*>(group)->children;
    // The index is unsigned, so a negative number cast by a caller becomes huge and gives null.
    return index < children.count ? children.data[index] : nullptr;
  }
  uint32_t BlockFlags(ContainerBlock* block) override { return block ? block->flags : 0; }
  bool WorldTransform(ContainerBlock* block, Vec3* position, Matrix3* rotation) override {
    if (!block) return false;
    if (block->TypeId() == kBlockType_Instance) {
      // Where the instance places its child.
      InstanceBlock_ResolvePose(static_cast<InstanceBlock*>(block), block->position, block->rotation, position,
                                rotation);
      return true;
    }
    *position = block->position;
    *rotation = block->rotation;
    return true;
  }
  void FillBounds(ContainerBlock* block, float* box6) override {
    Aabb b;
    // An inverted box would corrupt the caller's union, so it is skipped. The test is written
    // positively so that a NaN bound fails it too.
    if (!block || !block->GetBounds(&b) || !(b.maxX >= b.minX && b.maxY >= b.minY && b.maxZ >= b.minZ)) return;
    const float lows[3] = {b.minX, b.minY, b.minZ};
    const float highs[3] = {b.maxX, b.maxY, b.maxZ};
    for (int k = 0; k < 3; ++k) {
      // Lows sit at even places and highs at odd ones: for k = 1, minY is box6[2] and maxY is
      // box6[3].
      if (lows[k] < box6[2 * k]) box6[2 * k] = lows[k];
      if (highs[k] > box6[2 * k + 1]) box6[2 * k + 1] = highs[k];
    }
  }
};

BlocksTree g_blocksTree;
ContainerBlockTree* g_blockTree = &g_blocksTree;
}  // namespace

// The tree is borrowed, not owned: it must stay alive until another one is installed.
void ContainerBlockTree_Install(ContainerBlockTree* tree) { g_blockTree = tree ? tree : &g_blocksTree; }
ContainerBlockTree* ContainerBlockTree_Get() { return g_blockTree; }
ContainerBlockTree* ContainerBlockTree_Blocks() { return &g_blocksTree; }
