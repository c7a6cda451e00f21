#include "entity/containers/blocks/restore_flags.h"

#include "entity/containers/blocks/container_block.h"

namespace {

bool g_restoreSnapshotApplying = false;
bool g_restoreObjectRebuilding = false;

}  // namespace

void ContainerRestore_SetSnapshotApplying(bool on) { g_restoreSnapshotApplying = on; }
void ContainerRestore_SetObjectRebuilding(bool on) { g_restoreObjectRebuilding = on; }
bool ContainerRestore_Active() { return g_restoreSnapshotApplying || g_restoreObjectRebuilding; }

void ContainerBlock_ApplyRestoreRule(ContainerBlock* block, bool restoreHidden) {
  if (!block || !restoreHidden || !ContainerRestore_Active()) return;
  block->flags |= kBlockHidden;
  block->OnHidden();
}
