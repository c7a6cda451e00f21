/*
 * Keeps the snapshot half of the restore condition in one file-wide flag, joins it with the
 * blocks' rebuilding flag, and hides a newly made block when its own option asks for it.
 */
#include "entity/containers/blocks/restore_flags.h"

#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/container_block.h"

namespace {

bool g_restoreSnapshotApplying = false;

}  // namespace

void ContainerRestore_SetSnapshotApplying(bool on) { g_restoreSnapshotApplying = on; }
bool ContainerRestore_Active() { return g_restoreSnapshotApplying || ContainerBlocks_Rebuilding(); }

void ContainerBlock_ApplyRestoreRule(ContainerBlock* block, bool restoreHidden) {
  if (!block || !restoreHidden || !ContainerRestore_Active()) return;
  block->flags |= kBlockHidden;
  block->OnHidden();
}
