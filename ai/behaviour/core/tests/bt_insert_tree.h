// Test tooling: a tree written by the tree writer, read back through the
// record reader and inserted into the definition registry, its nodes
// numbered 1, 2, ... in pre-order. Null when the record does not load or
// cannot be inserted.
#pragma once
#include <cstdint>
#include <vector>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "foundation/streams/memory_stream.h"
#include "tools/bt_tree_writer.h"
#include "tools/chunk_builder.h"

inline BTDefNode* BTTest_InsertTree(uint32_t treeId, const BTNodeSpec& root) {
  ChunkBuilder b;
  BTTreeWriter_Record(b, BTTreeSpec{3, treeId, 0, root});
  const std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  BTTreeRecord* record = BTTreeRecord_New();
  if (!BTTreeRecord_Load(record, &s)) return nullptr;
  BTDefNode* r = record->root;
  record->root = nullptr;
  record->nodeCount = 0;
  BTTreeRecord_SetRoot(record, r);
  if (BTDefinitionRegistry_Insert(treeId, record) >= kBTRegistryBuckets) return nullptr;
  return r;
}
