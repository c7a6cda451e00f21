// Feeds arbitrary bytes to the expression-tree reader, evaluates and copies
// what it kept.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/expressions/expr_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  NodeTree tree{nullptr};
  // Evaluation needs both a successful read and a root. On any other outcome control drops to the
  // final clear, which therefore also has to accept a tree whose root is null.
  if (NodeTree_Read(&tree, &s) && tree.root) {
    ExprContext ctx{1500, nullptr};
    VariantPtr out{nullptr};
    tree.root->IsValid(&ctx);
    tree.root->Evaluate(&out, &ctx);
    VariantPtr_Release(&out);
    NodeTree copy{nullptr};
    // The copy is cleared while its source still exists.
    NodeTree_Assign(&copy, &tree);
    NodeTree_Clear(&copy);
  }
  NodeTree_Clear(&tree);
  return 0;
}
