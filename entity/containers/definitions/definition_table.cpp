#include "entity/containers/definitions/definition_table.h"

#include <new>

#include "app/console.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/containers/resource_registry.h"
#include "entity/containers/runtime/container_runtime.h"
#include "resources/async_loader.h"

namespace {

// The retired definitions: out of the table, alive while blocks use them.
struct Retired {
  BlockDefinition* definition;
  Retired* next;
};
Retired* g_retired = nullptr;
uint32_t g_retiredCount = 0;

void DeleteOrRetire(BlockDefinition* d) {
  if (d->useCount == 0) {
    delete d;
    return;
  }
  Retired* r = new (std::nothrow) Retired{d, g_retired};
  if (!r) return;  // kept alive rather than freed under live blocks
  g_retired = r;
  ++g_retiredCount;
}

void DestroyEntry(void* object) { DeleteOrRetire(static_cast<BlockDefinition*>(object)); }

// Deletes a retired definition whose last block went; false when it is not
// retired.
bool DropIfRetired(BlockDefinition* d) {
  for (Retired** link = &g_retired; *link; link = &(*link)->next) {
    if ((*link)->definition != d) continue;
    Retired* r = *link;
    *link = r->next;
    --g_retiredCount;
    delete r;
    delete d;
    return true;
  }
  return false;
}

ResourceRegistryTable<1024>& Table() {
  static ResourceRegistryTable<1024> table(&DestroyEntry);
  return table;
}

ResourceEntry* FindEntry(uint32_t id) {
  ResourceRegistry& t = Table();
  for (ResourceEntry* e = t.buckets[id & (t.bucketCount - 1)]; e && e->key <= id; e = e->next) {
    if (e->key == id) return e;
  }
  return nullptr;
}

ContainerBlock* Make(BlockDefinition* d, BlockOwner* owner, ContainerBlock* parent) {
  // Definitions name their children by id, so a group can list itself:
  // trees end at a fixed depth instead of recursing without end, and at a
  // fixed number of blocks per build (a root build starts the count).
  thread_local uint32_t blocksInBuild = 0;
  thread_local bool depthReported = false;
  if (!parent) blocksInBuild = 0, depthReported = false;
  if (Block_DepthUnder(parent) >= kBlockTreeMaxDepth) {
    if (!depthReported)
      Console_Printf(u"Containers: block %u is nested deeper than %u levels and is not built", d->id,
                     kBlockTreeMaxDepth);
    depthReported = true;
    return nullptr;
  }
  if (++blocksInBuild > kBlockTreeMaxBlocks) {
    if (blocksInBuild == kBlockTreeMaxBlocks + 1)
      Console_Printf(u"Containers: the tree of block %u has more than %u blocks; the rest is not built", d->id,
                     kBlockTreeMaxBlocks);
    return nullptr;
  }
  ContainerBlock* block = BlockDefinition_CreateBlock(d, owner, parent);
  if (!block) return nullptr;
  block->definition = d;
  if (d->useCount != 0xFFFF) ++d->useCount;
  return block;
}

}  // namespace

ResourceRegistry* BlockDefinitionTable() { return &Table(); }

bool BlockDefinitionTable_Register(BlockDefinition* d) {
  if (!d || d->id == 0) return false;
  LoaderTablesScope lock;
  ResourceEntry* e = FindEntry(d->id);
  if (!e) return ResourceRegistry_Insert(&Table(), d->id, d) == kResourceInserted;
  BlockDefinition* stored = static_cast<BlockDefinition*>(e->object);
  if (stored == d) return true;
  if (stored && stored->revision >= d->revision) return false;
  // The node keeps its context mask: the replacement is held by the
  // contexts that held the definition it replaces.
  e->object = d;
  if (stored) DeleteOrRetire(stored);
  return true;
}

BlockDefinition* BlockDefinitionTable_Find(uint32_t id) {
  if (id == 0) return nullptr;
  LoaderTablesScope lock;
  return static_cast<BlockDefinition*>(ResourceRegistry_Find(&Table(), id));
}

ContainerBlock* BlockDefinitionTable_Instantiate(uint32_t id, BlockOwner* owner, ContainerBlock* parent) {
  LoaderTablesScope lock;
  BlockDefinition* d = BlockDefinitionTable_Find(id);
  return d ? Make(d, owner, parent) : nullptr;
}

ContainerBlock* BlockDefinitionTable_InstantiateRoot(uint32_t id, BlockOwner* owner, ContainerBlock* parent) {
  LoaderTablesScope lock;
  BlockDefinition* d = BlockDefinitionTable_Find(id);
  if (!d) return nullptr;
  uint32_t type = d->typeId;
  if (type == kBlockType_Instance) {
    auto* instance = static_cast<InstanceDefinition*>(d);
    if (instance->referencedType == 0) {
      BlockDefinition* r = BlockDefinitionTable_Find(instance->referencedId);
      if (r) instance->referencedType = r->typeId;
    }
    type = instance->referencedType;
  }
  if (type != kBlockType_Group && type != kBlockType_Health && type != kBlockType_Volume) return nullptr;
  return Make(d, owner, parent);
}

void BlockDefinitionTable_ReleaseInstance(ContainerBlock* block) {
  if (!block) return;
  // The block's own definition, not whatever now holds its id: a
  // replacement must not lose a count it never gained. The block (and the
  // children it releases) may read it until it is gone.
  BlockDefinition* d = block->definition;
  ContainerRuntime_ForgetBlock(block);
  block->Destroy(1);
  LoaderTablesScope lock;
  if (d && d->useCount > 0) {
    --d->useCount;
    if (d->useCount == 0) DropIfRetired(d);
  }
}

ContainerComponent* BlockDefinitionTable_CreateComponent(uint32_t id, void* owner, uint32_t argument) {
  LoaderTablesScope lock;
  BlockDefinition* d = BlockDefinitionTable_Find(id);
  for (uint32_t step = 0; d && step <= kInstanceChainLimit; ++step) {
    if (d->typeId != kBlockType_Instance) return BlockDefinition_CreateComponent(d, owner, argument);
    d = BlockDefinitionTable_Find(static_cast<InstanceDefinition*>(d)->referencedId);
  }
  return nullptr;
}

uint32_t BlockDefinitionTable_RetiredCount() { return g_retiredCount; }

void BlockDefinitionTable_Clear() {
  LoaderTablesScope lock;
  ResourceRegistry_Clear(&Table());
  while (g_retired) {
    Retired* r = g_retired;
    g_retired = r->next;
    delete r->definition;
    delete r;
  }
  g_retiredCount = 0;
}
