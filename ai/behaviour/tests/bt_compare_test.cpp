// The compare condition: the operator table over every value type, the
// evaluation path and the stored versions of its definition.
#include <cmath>
#include <limits>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_compare.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/ids/entity_ids.h"

namespace {

// Checks comparison at three levels. Value is a plain description of an operand that Set turns
// into a variant, so a table can feed BTCompare_Apply directly and check both its answer and the
// failed flag on the node. Next, compare nodes are instantiated from a stored tree and asked for
// their result through Test and GetRole. Last, stored bodies of different versions are loaded to
// see how older layouts become the current operator and two parameters.
struct Value {
  // Selects which members Set reads: f for 3 and 6, i for 2, 4, 9 and 10, w for 11 and 14, and
  // both i and w[0] for 17.
  int32_t type;  // 0 empty
  float f[3];
  int32_t i;
  uint32_t w[2];
};
Value Int(int32_t i) { return Value{2, {}, i, {}}; }
Value Flt(float f) { return Value{3, {f}, 0, {}}; }
Value Bool(bool b) { return Value{4, {}, b ? 1 : 0, {}}; }
Value Vec(float x, float y, float z) { return Value{6, {x, y, z}, 0, {}}; }
// A negative argument stays negative in i; Set narrows it to 16 bits again, so -1 is compared as
// 65535.
Value U16(int16_t i) { return Value{9, {}, i, {}}; }
Value U8(uint8_t i) { return Value{10, {}, i, {}}; }
Value U32(uint32_t w) { return Value{11, {}, 0, {w, 0}}; }
Value Ent(uint32_t guid, uint32_t cls = 2) { return Value{14, {}, 0, {guid, cls}}; }
Value Tag(int32_t v, uint32_t tag) { return Value{17, {}, v, {tag, 0}}; }
Value Empty() { return Value{0, {}, 0, {}}; }

// Expects p to be empty: the 9 and 10 cases assign the pointer without releasing an earlier value.
// Type 0 falls to the default and leaves p empty, which is how the table passes a missing operand.
void Set(VariantPtr* p, const Value& v) {
  switch (v.type) {
    case 2: VariantPtr_SetInt(p, v.i); break;
    case 3: VariantPtr_SetFloat(p, v.f[0]); break;
    case 4: VariantPtr_SetBool(p, v.i != 0); break;
    case 6: VariantPtr_SetVec3(p, v.f[0], v.f[1], v.f[2]); break;
    case 9: {
      const VariantInt16 value(int16_t(v.i));
      // The local variant dies with this block, so p gets a clone, which the caller frees with
      // VariantPtr_Release.
      p->value = value.Clone();
      break;
    }
    case 10: {
      const VariantInt8 value(uint8_t(v.i));
      p->value = value.Clone();
      break;
    }
    case 11: VariantPtr_SetUInt32(p, v.w[0]); break;
    case 14: VariantPtr_SetEntityRef(p, v.w[0], v.w[1]); break;
    case 17: VariantPtr_SetTaggedInt(p, v.i, v.w[0]); break;
    default: break;
  }
}

class BTCompareTest : public BTNodesTest {};

TEST_F(BTCompareTest, TheOperatorTableOverEveryType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t op;
    Value a, b;
    // Two separate results: a comparison that cannot be made answers false and also sets the
    // failed flag, while an ordinary "no" leaves the flag clear.
    bool answer, failed;
  };
  // The rows use 5 as less, 7 as equal, 9 as greater and 10 as not equal; 1 to 4 look at A alone.
  // Operators 0, 11 and 0xFFFFFFFF fail. Equality has a tolerance: floats 0.00005 apart are equal
  // and 0.0002 apart are not, while for vectors 0.0005 is still equal and 0.002 is not.
  const Case cases[] = {
      {5, Int(3), Int(5), true, false},
      {5, Int(3), Flt(5.0f), false, true},  // mixed types
      {9, Int(-1), Int(1), false, false},   // signed
      {6, Int(5), Int(5), true, false},
      {8, Flt(1.0f), Flt(2.0f), false, false},
      {7, Flt(1.00005f), Flt(1.0f), true, false},
      {10, Flt(1.00005f), Flt(1.0f), false, false},
      {7, Flt(1.0002f), Flt(1.0f), false, false},
      {10, Flt(1.0002f), Flt(1.0f), true, false},
      {7, Flt(nan), Flt(1.0f), true, false},  // a NaN compares equal
      {5, Flt(nan), Flt(1.0f), false, false},
      {9, Flt(nan), Flt(1.0f), false, false},
      {7, Vec(0, 0, 0), Vec(0.0005f, 0, 0), true, false},
      {7, Vec(0, 0, 0), Vec(0.002f, 0, 0), false, false},
      {10, Vec(0, 0, 0), Vec(0.002f, 0, 0), true, false},
      {5, Vec(0, 0, 0), Vec(1, 0, 0), false, true},  // vectors are not ordered
      {9, U16(int16_t(-1)), U16(1), true, false},    // 65535 > 1 unsigned
      {5, U8(200), U8(100), false, false},
      {7, U32(0xFFFFFFFFu), U32(0xFFFFFFFFu), true, false},
      {5, U32(1), U32(2), false, true},
      {7, Ent(kEntityGuidNone, 2), Ent(kEntityGuidNone, 3), false, false},  // both words
      {7, Tag(1, 5), Tag(1, 5), true, false},
      {10, Tag(1, 5), Tag(2, 5), true, false},
      {7, Bool(true), Bool(true), false, true},
      {1, Ent(kEntityGuidNone), Empty(), false, false},
      {2, Ent(kEntityGuidNone), Empty(), true, false},
      {1, Ent(5), Empty(), true, false},
      {1, Int(5), Empty(), false, true},
      {3, Bool(true), Empty(), true, false},
      {4, Bool(false), Empty(), true, false},
      {3, Empty(), Empty(), false, true},
      {7, Empty(), Empty(), false, true},
      {0, Int(1), Int(1), false, true},
      {11, Int(1), Int(1), false, true},
      {0xFFFFFFFFu, Int(1), Int(1), false, true},
  };
  BTNode node(&instance, 907);
  for (const Case& c : cases) {
    VariantPtr a{nullptr}, b{nullptr};
    Set(&a, c.a);
    Set(&b, c.b);
    // One node serves the whole table, so the flags are cleared to keep a failure in one row from
    // being seen in the next.
    node.flags = 0;
    EXPECT_EQ(BTCompare_Apply(&node, c.op, &a, &b), c.answer) << "op " << c.op << " types " << c.a.type << "/" << c.b.type;
    EXPECT_EQ((node.flags & kBTNodeFailed) != 0, c.failed) << "op " << c.op << " types " << c.a.type;
    VariantPtr_Release(&a);
    VariantPtr_Release(&b);
  }
}

// The newest version stays 4 whatever version is asked for, so 0 to 3 make older bodies and 5
// makes one newer than the newest.
BTCompareSpec Compare(uint32_t version, uint32_t op) {
  BTCompareSpec s;
  s.condition.typeVersion = version;
  s.condition.newestTypeVersion = 4;
  s.op = op;
  return s;
}

TEST_F(BTCompareTest, TheNodeEvaluatesItsBindingsAndFailsEvenForARoleQuery) {
  BTCompareSpec yes = Compare(4, 5);
  yes.valueA = BTParamSpec{7, 3, 2, {3}, {}, {}};
  yes.valueB = BTParamSpec{7, 3, 2, {5}, {}, {}};
  BTCompareSpec unbound = Compare(4, 7);  // A is a variable nobody holds
  unbound.valueA = BTParamSpec{7, 0, 13, {1, 2}, {}, {}};
  unbound.valueB = yes.valueB;
  BTCompareSpec entity = Compare(4, 1);
  // The operator asks only whether A is set, so B is left at the spec's default.
  entity.valueA = BTParamSpec{7, 3, 14, {kEntityGuidNone, 2}, {}, {}};
  AddTree(3, BTNodes_Node(908, BTTreeWriter_ConditionBody(BTConditionSpec{1, 2, 0, {}, 0, BTTreeWriter_FloatParam(-1), -1, 1}),
                          {BTNodes_Node(907, BTTreeWriter_CompareBody(yes)),
                           BTNodes_Node(907, BTTreeWriter_CompareBody(unbound)),
                           BTNodes_Node(907, BTTreeWriter_CompareBody(entity))}));
  BTNode* root = Instantiate(3);
  ASSERT_NE(root, nullptr);
  // The casts hold because the three children are all 907 nodes. They are tested one by one, not
  // through the 908 parent, so each flag belongs to a single comparison.
  auto* first = static_cast<BTConditionNode*>(root->firstChild);
  auto* second = static_cast<BTConditionNode*>(first->nextSibling);
  auto* third = static_cast<BTConditionNode*>(second->nextSibling);
  EXPECT_TRUE(first->Test(0));
  EXPECT_EQ(first->flags & kBTNodeFailed, 0u);
  // Test is not called on this node first: asking for the role is enough to evaluate the bindings
  // and set the failed flag. The third node shows the contrast, a false answer without a failure.
  EXPECT_EQ(second->GetRole(), 0u);
  EXPECT_NE(second->flags & kBTNodeFailed, 0u);
  EXPECT_FALSE(third->Test(0));  // entity 999 is not set
  EXPECT_EQ(third->flags & kBTNodeFailed, 0u);
  BTNode_Destroy(root);
}

TEST_F(BTCompareTest, StoredVersionsOfTheDefinition) {
  // Version 4 round trip.
  BTCompareSpec v4 = Compare(4, 9);
  v4.valueA = BTParamSpec{7, 0, 13, {0x11, 0x22}, {0x33}, {}};
  v4.valueB = BTTreeWriter_FloatParam(2.5f);
  BTDefNode* d = LoadBody(907, BTTreeWriter_CompareBody(v4));
  auto* c = static_cast<BTCompareDef*>(d);
  EXPECT_TRUE(d->IsA(907) && d->IsA(900) && !d->IsA(908));
  EXPECT_EQ(c->op, 9u);
  EXPECT_EQ(c->valueA.path[0], 0x33u);
  EXPECT_TRUE(BTParam_IsConstFloat(&c->valueB, 2.5f));
  // Loads what the converted definition saves, so the save side is checked as well as the
  // hand-written body.
  BTDefNode* again = LoadBody(907, SaveBody(d));
  EXPECT_EQ(static_cast<BTCompareDef*>(again)->op, 9u);
  EXPECT_TRUE(BTParam_IsConstFloat(&static_cast<BTCompareDef*>(again)->valueB, 2.5f));
  delete again;
  delete d;

  // Versions 1 and 2: B constant (typed value, unversioned in 1) or variable.
  for (uint32_t version : {1u, 2u})
    for (uint8_t bIsVariable : {0, 1}) {
      // Four bodies come out of the two loops. The spec always carries both forms of B, a key with
      // index 0x60 and the constant 77, and bIsVariable decides which one the definition must end
      // up with.
      BTCompareSpec old = Compare(version, 6);
      old.keyA[0] = 0x10;
      old.keyA[1] = 0x20;
      old.indexA = 0x30;
      old.bIsVariable = bIsVariable;
      old.keyB[0] = 0x40;
      old.keyB[1] = 0x50;
      old.indexB = 0x60;
      old.constantB = BTValueSpec{2, {77}};
      BTDefNode* o = LoadBody(907, BTTreeWriter_CompareBody(old));
      auto* oc = static_cast<BTCompareDef*>(o);
      EXPECT_EQ(oc->op, 6u);
      EXPECT_EQ(oc->valueA.kind, kBTParamVariable);
      // The two old key words become the payload of a variable reference and the separate index
      // becomes path slot 0, so 0x10, 0x20 and 0x30 each have a distinct place to be checked.
      const VariantValueRef* key = Variant_Cast<VariantValueRef>(oc->valueA.value.value);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(key->payload.a, 0x10u);
      EXPECT_EQ(key->payload.b, 0x20u);
      EXPECT_EQ(oc->valueA.path[0], 0x30u);
      if (bIsVariable) {
        EXPECT_EQ(oc->valueB.kind, kBTParamVariable);
        EXPECT_EQ(oc->valueB.path[0], 0x60u);
      } else {
        EXPECT_EQ(oc->valueB.kind, kBTParamConstant);
        const VariantInt* i = Variant_Cast<VariantInt>(oc->valueB.value.value);
        ASSERT_NE(i, nullptr) << version;
        EXPECT_EQ(i->payload, 77);
      }
      delete o;
    }

  // Version 3 keeps A's index word and the operator from the old words.
  BTCompareSpec v3 = Compare(3, 10);
  v3.valueA = BTParamSpec{7, 0, 13, {1, 2}, {5, 6, 7}, {}};
  // The index word replaces the whole stored path and not just its first slot: {5, 6, 7} with 0x99
  // loads as {0x99, 0, 0}.
  v3.indexA = 0x99;
  d = LoadBody(907, BTTreeWriter_CompareBody(v3));
  c = static_cast<BTCompareDef*>(d);
  EXPECT_EQ(c->op, 10u);
  EXPECT_EQ(c->valueA.path[0], 0x99u);
  EXPECT_EQ(c->valueA.path[1], 0u);
  EXPECT_EQ(c->valueA.path[2], 0u);
  delete d;

  // Version 0 keeps the defaults after the condition block; 5 reads nothing.
  for (uint32_t version : {0u, 5u}) {
    BTCompareSpec s = Compare(version, 0);
    // A marker inside the condition block: version 0 loads it as 12, so the block was read, while
    // version 5 leaves the id at 0. The operator is 0 in both cases and could not tell them apart.
    s.condition.common.id = 12;
    d = LoadBody(907, BTTreeWriter_CompareBody(s));
    EXPECT_EQ(static_cast<BTCompareDef*>(d)->op, 0u);
    EXPECT_EQ(d->id, version == 0 ? 12u : 0u);
    delete d;
  }
}

}  // namespace
