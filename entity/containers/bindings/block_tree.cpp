#include "entity/containers/bindings/block_tree.h"

namespace {
ContainerBlockTree g_nullBlockTree;
ContainerBlockTree* g_blockTree = &g_nullBlockTree;
}  // namespace

void ContainerBlockTree_Set(ContainerBlockTree* tree) { g_blockTree = tree ? tree : &g_nullBlockTree; }
ContainerBlockTree* ContainerBlockTree_Get() { return g_blockTree; }
