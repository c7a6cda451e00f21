/*
 * Ties a renderer's object to its block by owner id, path and type instead of a pointer, so a
 * block destroyed between frames is just not found. The parent colour rule and the light falloff
 * scale are kept here too.
 */
#include "entity/containers/blocks/tint_listener.h"

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/path_id.h"
#include "entity/containers/runtime/container_runtime.h"

TintListener::TintListener(const ContainerBlock* block, BlockTintFn fn)
    : ownerId(block->blockOwner ? uint32_t(block->blockOwner->ownerId) : 0xFFFFFFFFu),
      path(block->path),
      type(block->TypeId()),
      apply(fn) {}

void TintListener::ApplyTint(void* target) {
  ContainerBlock* block = TintListener_FindBlock(this);
  if (block && apply) apply(block, target);
}

ContainerBlock* TintListener_FindBlock(const TintListener* l) {
  if (!l) return nullptr;
  BlockOwner* owner = BlockOwnerRegistry_Find(l->ownerId);
  if (!owner || !owner->root) return nullptr;
  ContainerBlock* block = owner->root->FindByPath(PathId_ToCode(l->path));
  return block && block->TypeId() == l->type ? block : nullptr;
}

bool BlockTint_Ask(ContainerBlock* block, TintRecord* out) {
  *out = TintRecord{};
  if (block->parent && block->parent->GetColour(out)) {
    block->flags |= kBlockColourFromParent;
    return true;
  }
  if (!(block->flags & kBlockColourFromParent)) return false;
  // Clearing the bit makes the defaults go out once. The record is reset again because a GetColour
  // that answered false may have written to it.
  block->flags &= ~kBlockColourFromParent;
  *out = TintRecord{};
  return true;
}

// The cut keeps the divisor away from zero: 0.5 gives 2 and 0.9 gives 10.
float BlockLight_FalloffScale(float value) { return value >= 0.99f ? 100.0f : 1.0f / (1.0f - value); }
