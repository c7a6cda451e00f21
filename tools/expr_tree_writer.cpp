/*
 * Builds a few expression trees in memory, streams each one out and returns the resulting byte
 * strings as fuzz seeds. Leaves come from the node factory with their fields filled in, operator
 * nodes join them from the inside out, and the finished root goes to the byte helper. That helper
 * also clears the tree, so a node belongs to one tree and is not touched after its tree has been
 * turned into bytes.
 */
#include "tools/expr_tree_writer.h"

#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/expressions/expr_node.h"

namespace {

ExprNode* ExprWriterConst(float f) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetFloat(n->value, f);
  return n;
}

ExprNode* ExprWriterVec(float x, float y, float z) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetVec3(n->value, x, y, z);
  return n;
}

ExprNode* ExprWriterOp(uint32_t id, ExprNode* a, ExprNode* b = nullptr, ExprNode* c = nullptr) {
  ExprNode* n = ExprNodeFactory_Get()->Create(id);
  // Null operands are skipped and leave no gap, so an omitted operand has to be a trailing one: a
  // null b with a set c would make c the second child.
  for (ExprNode* k : {a, b, c})
    if (k) ExprNode_AddChild(n, k);
  return n;
}

std::vector<uint8_t> ExprWriterBytes(ExprNode* root) {
  NodeTree tree{root};
  std::vector<uint8_t> out;
  MemReadStream* w = MemReadStream_Create(256, true);
  // The bytes are copied out before the stream is deleted. If the stream can't be created or the
  // write fails, the result stays empty, yet the tree is still cleared below.
  if (w && NodeTree_Write(&tree, w)) out.assign(w->data, w->data + w->position);
  delete w;
  NodeTree_Clear(&tree);
  return out;
}

}  // namespace

std::vector<std::vector<uint8_t>> ExprTreeWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(ExprWriterBytes(nullptr));
  seeds.push_back(ExprWriterBytes(ExprWriterOp(kExprAdd, ExprWriterConst(1), ExprWriterConst(2))));
  auto* named = static_cast<ExprNamedValueNode*>(ExprNodeFactory_Get()->Create(kExprNamedValue));
  named->setId = 0x1AE5194Cu;
  named->entryKey = 0x1234;
  auto* prop = static_cast<ExprEntityPropertyNode*>(ExprNodeFactory_Get()->Create(kExprEntityProperty));
  prop->kind = 3;
  prop->path[0] = 0xE6D744AEu;
  auto* attrib = static_cast<ExprBlueprintAttribNode*>(ExprNodeFactory_Get()->Create(kExprBlueprintAttrib));
  attrib->blueprintKey = 1;
  attrib->propertyKey = 2;
  attrib->attribKey = 3;
  // The three children of the select are the comparison, the assignment and the negation, in that
  // order. The random range gets 5 before 1, so its larger bound comes first.
  seeds.push_back(ExprWriterBytes(ExprWriterOp(
      kExprSelect, ExprWriterOp(kExprLess, prop, ExprWriterOp(kExprToFloat, attrib)),
      ExprWriterOp(kExprAssign, named, ExprWriterOp(kExprRandomRange, ExprWriterConst(5), ExprWriterConst(1))),
      ExprWriterOp(kExprNot, ExprWriterOp(kExprEqual, ExprWriterConst(0), ExprNodeFactory_Get()->Create(kExprEmpty))))));
  seeds.push_back(ExprWriterBytes(ExprWriterOp(
      kExprAngle, ExprWriterOp(kExprNormalize, ExprWriterVec(1, 2, 3)),
      ExprWriterOp(kExprMakeVec3, ExprWriterOp(kExprLength, ExprWriterVec(0, 3, 4)),
                   ExprWriterOp(kExprDistance, ExprWriterVec(0, 0, 0), ExprWriterVec(1, 1, 1)),
                   ExprWriterOp(kExprDivide, ExprWriterConst(1), ExprWriterOp(kExprMultiply, ExprWriterConst(2),
                                                                               ExprWriterConst(3)))))));
  return seeds;
}
