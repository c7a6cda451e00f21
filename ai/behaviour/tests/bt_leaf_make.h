// A runtime leaf of the newest body of a category-100 class, made on the
// given instance from a one-node tree inserted under the tree id.
#pragma once
#include <vector>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"

inline BTLeafNode* BTNodes_MakeNewestLeaf(BTInstance* on, uint32_t treeId, uint32_t typeCode,
                                          const std::vector<uint8_t>& fields) {
  BTLeafSpec s;
  s.version = BTTreeWriter_LeafNewest(typeCode);
  s.newest = s.version;
  s.fields = fields;
  BTDefNode* root = BTTest_InsertTree(treeId, BTNodes_Node(typeCode, BTTreeWriter_LeafBody(s)));
  bool ok = root != nullptr;
  BTNode* n = ok ? BTInstance_InstantiateTree(on, root, treeId, &ok) : nullptr;
  return ok ? static_cast<BTLeafNode*>(n) : nullptr;
}
