// The compare condition (type 907): an operator code indexes a fixed table
// of comparisons over typed values. Codes 1 to 4 look at value A alone
// (entity set, entity unset, is true, is false); 5 to 10 compare A with B
// (less, less or equal, equal, greater or equal, greater, not equal).
// Operands of mixed or unaccepted types, an empty value and any other code
// mark the node Failed and answer no, even for a role query.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_condition.h"

struct VariantPtr;

enum BTCompareOp : uint32_t {
  kBTCompareNone = 0,
  kBTCompareEntitySet = 1,
  kBTCompareEntityUnset = 2,
  kBTCompareIsTrue = 3,
  kBTCompareIsFalse = 4,
  kBTCompareLess = 5,
  kBTCompareLessOrEqual = 6,
  kBTCompareEqual = 7,
  kBTCompareGreaterOrEqual = 8,
  kBTCompareGreater = 9,
  kBTCompareNotEqual = 10,
};

class BTCompareDef final : public BTConditionDef {
 public:
  BTCompareDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTCompareDef() override;
  bool IsA(uint32_t code) const override { return code == 907 || BTConditionDef::IsA(code); }
  // Type block versions 0 to 4 (4 written).
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  BTParam valueA;
  uint32_t op = kBTCompareNone;
  BTParam valueB;
};

class BTCompareNode final : public BTConditionNode {
 public:
  using BTConditionNode::BTConditionNode;
  // Type version 4 written, 0 to 4 read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Test(uint32_t reason) override;
};

// The comparison of op on (a, b); sets Failed on the node for operands it
// does not accept and for codes outside 1..10.
bool BTCompare_Apply(BTNode* node, uint32_t op, const VariantPtr* a, const VariantPtr* b);

void BTCompare_Register();
