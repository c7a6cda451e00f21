// The restore rule's two conditions: a container snapshot being applied
// (this flag) and a container object rebuilding its tree (the blocks'
// rebuilding flag, ContainerBlocks_SetRebuilding). Blocks that act once (sounds,
// effects, timed messages, damage volumes) and are made while either flag
// is up start hidden when their definition asks (bit 0 of its option word),
// so that a restored container does not replay what it already did.
//
//   ContainerRestore_SetSnapshotApplying(true);
//   ... the snapshot builds its blocks ...
//   ContainerRestore_SetSnapshotApplying(false);
#pragma once

class ContainerBlock;

void ContainerRestore_SetSnapshotApplying(bool on);
bool ContainerRestore_Active();
// A block being made: hidden (flag bit 5, then OnHidden) while a restore
// flag is up and `restoreHidden` holds.
void ContainerBlock_ApplyRestoreRule(ContainerBlock* block, bool restoreHidden);
