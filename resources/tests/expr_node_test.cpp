/*
 * Builds expression trees by hand, evaluates them directly and again after a trip through their
 * stream form, and checks that malformed streams and trees are refused. Entities and runtime
 * objects are property maps behind the installed property services, named values come from a value
 * set reached through a resolver, and an evaluation context carries the current entity and that
 * resolver. A second fixture reads and writes properties by id without trees. Services and hook
 * are installed globally, so the fixtures remove them again after each test.
 */
#include "foundation/ids/entity_ids.h"
#include "resources/expressions/expr_node.h"

#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/name_hash.h"
#include "foundation/values/named_value_set.h"
#include "resources/properties/object_properties.h"
#include "tools/expr_tree_writer.h"
#include "foundation/time/clock.h"

// Entities and runtime objects by id, each a map of property hash -> value.
class ExprTestObjects final : public ObjectPropertyServices {
 public:
  using Props = std::map<uint32_t, VariantPtr>;
  // The maps store bare VariantPtr holders whose values have to be released by hand.
  ~ExprTestObjects() override {
    for (auto* m : {&entities, &runtime})
      for (auto& [id, props] : *m)
        for (auto& [h, v] : props) VariantPtr_Release(&v);
  }
  // Hands out the address of the property map as the opaque object, which the property calls cast
  // back. Map nodes do not move when others are added, so the pointer lasts as long as the entry.
  void* FindEntityByGuid(uint32_t guid) override {
    auto it = entities.find(guid);
    return it == entities.end() ? nullptr : &it->second;
  }
  void* FindRuntimeObject(uint32_t id) override {
    auto it = runtime.find(id);
    return it == runtime.end() ? nullptr : &it->second;
  }
  // A missing property returns false and leaves the caller's value as it was.
  bool GetProperty(void* object, uint32_t hash, VariantPtr* value, const void*) override {
    Props* p = static_cast<Props*>(object);
    auto it = p->find(hash);
    if (it == p->end()) return false;
    Variant_Assign(value, &it->second);
    return true;
  }
  // Indexing creates a missing property as an empty holder, so a store succeeds for any hash. The
  // assigned value replaces the old one together with its type: a float property can become an
  // int.
  bool SetProperty(void* object, uint32_t hash, const VariantPtr* value, const void*) override {
    Props* p = static_cast<Props*>(object);
    VariantPtr& slot = (*p)[hash];
    Variant_Assign(&slot, value);
    ++sets;
    return true;
  }
  void SetFloat(std::map<uint32_t, Props>& m, uint32_t id, uint32_t hash, float f) {
    VariantPtr_SetFloat(&m[id][hash], f);
  }
  std::map<uint32_t, Props> entities, runtime;
  int sets = 0;
};

// Answers reads of id 100000 with the int 77 and refuses other ids, so a 77 in a result proves
// that the hook was asked.
class ExprTestHook final : public ObjectPropertyHook {
 public:
  bool Handles(uint32_t, VariantPtr*, const void*) override { return false; }
  bool Get(uint32_t id, uint32_t, VariantPtr* value, const void*) override {
    if (id != 100000) return false;
    VariantPtr_SetInt(value, 77);
    return true;
  }
};

namespace {

// The cast is valid because the factory was asked for a constant node. The caller owns the new
// node until it is put into a tree.
ExprNode* ExprTest_Const(float f) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetFloat(n->value, f);
  return n;
}
ExprNode* ExprTest_ConstInt(int i) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetInt(n->value, i);
  return n;
}
ExprNode* ExprTest_ConstVec(float x, float y, float z) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetVec3(n->value, x, y, z);
  return n;
}
ExprNode* ExprTest_ConstBool(bool b) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetBool(n->value, b);
  return n;
}
// Children are attached in list order, which is operand order: subtract with {5, 7} gives -2. The
// number of children is not checked here, which lets a test build a node with an operand missing.
ExprNode* ExprTest_Op(uint32_t id, std::vector<ExprNode*> kids) {
  ExprNode* n = ExprNodeFactory_Get()->Create(id);
  for (ExprNode* k : kids) ExprNode_AddChild(n, k);
  return n;
}

// Writes a tree and hands back its bytes.
std::vector<uint8_t> ExprTest_Bytes(const NodeTree* tree, bool* ok) {
  MemReadStream* w = MemReadStream_Create(64, true);
  *ok = NodeTree_Write(tree, w);
  // Copies just the bytes written, up to position, before the stream and its buffer are deleted.
  // After a failed write these may be a partial tree, so callers have to look at ok.
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

bool ExprTest_ReadBytes(NodeTree* tree, const std::vector<uint8_t>& bytes) {
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  // Bounds the reader to the buffer, so a truncated tree fails at its end.
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  return NodeTree_Read(tree, &r);
}

}  // namespace

class ExprNodeTest : public ::testing::Test {
 protected:
  // The set gets its key and the list is filled before cloning, because the context refers to the
  // clone and not to list. The context's own entity is 1500, the id under which property paths
  // start.
  void SetUp() override {
    ObjectPropertyServices_Install(&objects);
    set = NamedValueSet_New();
    set->key = 0x5E7;
    list.sets[0] = set;
    list.count = 1;
    resolver.resolver = list.Clone();
    ctx = ExprContext{1500, &resolver};
  }
  void TearDown() override {
    ObjectPropertyServices_Install(nullptr);
    ObjectPropertyHook_Install(nullptr);
    // The resolver refers to the set, so it is released first.
    ValueSetResolverPtr_Release(&resolver);
    NamedValueSet_Delete(set);
    VariantPtr_Release(&out);
  }
  void AddEntry(uint32_t key, void (*set_)(VariantPtr*)) {
    VariantPtr v{};
    set_(&v);
    NamedValueSet_AddForTest(key, &v);
    VariantPtr_Release(&v);
  }
  void NamedValueSet_AddForTest(uint32_t key, const VariantPtr* v);

  // Evaluates a tree directly and after a write/read round trip; both must
  // agree. Takes ownership of root.
  bool EvalBoth(ExprNode* root) {
    // The tree is evaluated twice, once as built and once as read back, so a node that stores
    // something does so twice. A test has to use stores that give the same result when repeated.
    // The result left in out comes from the second evaluation.
    NodeTree tree{root};
    VariantPtr direct{};
    const bool okDirect = root->Evaluate(&direct, &ctx);
    bool written = false;
    std::vector<uint8_t> bytes = ExprTest_Bytes(&tree, &written);
    EXPECT_TRUE(written);
    NodeTree back{nullptr};
    EXPECT_TRUE(ExprTest_ReadBytes(&back, bytes));
    bool okBack = false;
    if (back.root) okBack = back.root->Evaluate(&out, &ctx);
    EXPECT_EQ(okDirect, okBack);
    // Only Float results are compared by value; for other types just the success of the two
    // evaluations has to agree.
    if (okDirect && okBack && direct.value && out.value && direct.value->TypeId() == kVariantType_Float) {
      // RandomRange draws differ; everything else must match exactly.
      if (root->TypeId() != kExprRandomRange) {
        EXPECT_TRUE(direct.value->Equals(*out.value));
      }
    }
    VariantPtr_Release(&direct);
    NodeTree_Clear(&tree);
    NodeTree_Clear(&back);
    return okBack;
  }
  // A helper with a return value cannot use ASSERT, so a wrong type is reported by EXPECT and
  // answered with NAN, which then fails the caller's comparison as well.
  float OutFloat() {
    const VariantFloat* f = Variant_Cast<VariantFloat>(out.value);
    EXPECT_NE(f, nullptr);
    return f ? f->payload : NAN;
  }
  bool OutBool() {
    const uint8_t* b = Variant_AsBool(&out);
    EXPECT_NE(b, nullptr);
    return b && *b;
  }

  ExprTestObjects objects;
  NamedValueSet* set = nullptr;
  ValueSetListResolver list;
  ValueSetResolverPtr resolver{nullptr};
  ExprContext ctx{};
  // Receives the result of the latest evaluation. Tests also preload it to see whether a failed
  // evaluation leaves it alone.
  VariantPtr out{nullptr};
};

void ExprNodeTest::NamedValueSet_AddForTest(uint32_t key, const VariantPtr* v) {
  // Named value sets are filled from their stream form: build one entry.
  MemReadStream* w = MemReadStream_Create(64, true);
  // The writes have to follow the order in which NamedValueSet_Read takes them: header words and
  // strings first, then the entry's key, value and name.
  ChunkWriter_WriteU32(w, 7);
  ChunkWriter_WriteU32(w, set->key);
  ChunkWriter_WriteCString(w, "a");
  ChunkWriter_WriteCString(w, "b");
  ChunkWriter_WriteCString(w, "dummy");
  ChunkWriter_WriteU32(w, 1);
  ChunkWriter_WriteU32(w, key);
  Variant_Write(v, w);
  ChunkWriter_WriteCString(w, "entry");
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  // Reading into the existing set adds to it: after "hp" and then "flag" have been added by two
  // calls, "hp" is still found.
  ASSERT_TRUE(NamedValueSet_Read(set, &r));
  delete w;
}

TEST_F(ExprNodeTest, ArithmeticTableAgreesBeforeAndAfterTheStream) {
  struct Case {
    const char* what;
    ExprNode* tree;
    bool ok;
    float value;  // for Float results
  };
  // The trees are built along with the table, and EvalBoth frees each one as its row is run.
  // Examples: dot is 4 + 10 + 18 = 32, angles are in degrees, the distance of (0, 3, 4) is 5, and
  // a false condition selects the third operand. For equal vectors rounding can push the cosine
  // past 1, where acos has no result, so that row expects 0.
  const Case cases[] = {
      {"int + int is float", ExprTest_Op(kExprAdd, {ExprTest_ConstInt(2), ExprTest_ConstInt(3)}), true, 5.0f},
      {"int + vec", ExprTest_Op(kExprAdd, {ExprTest_ConstInt(2), ExprTest_ConstVec(1, 2, 3)}), false, 0},
      {"sub", ExprTest_Op(kExprSubtract, {ExprTest_Const(5), ExprTest_ConstInt(7)}), true, -2.0f},
      {"dot", ExprTest_Op(kExprMultiply, {ExprTest_ConstVec(1, 2, 3), ExprTest_ConstVec(4, 5, 6)}), true, 32.0f},
      {"div by zero", ExprTest_Op(kExprDivide, {ExprTest_Const(1), ExprTest_ConstInt(0)}), false, 0},
      {"div", ExprTest_Op(kExprDivide, {ExprTest_Const(1), ExprTest_ConstInt(4)}), true, 0.25f},
      {"length", ExprTest_Op(kExprLength, {ExprTest_ConstVec(3, 4, 0)}), true, 5.0f},
      {"angle", ExprTest_Op(kExprAngle, {ExprTest_ConstVec(1, 0, 0), ExprTest_ConstVec(0, 1, 0)}), true, 90.0f},
      {"angle of equal", ExprTest_Op(kExprAngle, {ExprTest_ConstVec(0.3f, 0.3f, 0.3f), ExprTest_ConstVec(0.3f, 0.3f, 0.3f)}), true, 0.0f},
      {"distance", ExprTest_Op(kExprDistance, {ExprTest_ConstVec(1, 1, 1), ExprTest_ConstVec(1, 4, 5)}), true, 5.0f},
      {"to float", ExprTest_Op(kExprToFloat, {ExprTest_ConstInt(9)}), true, 9.0f},
      {"to float of bool", ExprTest_Op(kExprToFloat, {ExprTest_ConstBool(true)}), false, 0},
      {"select int", ExprTest_Op(kExprSelect, {ExprTest_ConstInt(1), ExprTest_Const(1), ExprTest_Const(2)}), false, 0},
      {"select", ExprTest_Op(kExprSelect, {ExprTest_ConstBool(false), ExprTest_Const(1), ExprTest_Const(2)}), true, 2.0f},
      {"empty", ExprNodeFactory_Get()->Create(kExprEmpty), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A known int is put in first, so a failing row can prove that the evaluation did not touch
    // its output.
    VariantPtr_SetInt(&out, 123);
    const bool ok = EvalBoth(c.tree);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_NEAR(OutFloat(), c.value, 1e-4f);
    } else {
      ASSERT_NE(Variant_Cast<VariantInt>(out.value), nullptr);  // left unchanged
      EXPECT_EQ(Variant_Cast<VariantInt>(out.value)->payload, 123);
    }
  }
  ASSERT_TRUE(EvalBoth(ExprTest_Op(kExprMultiply, {ExprTest_ConstVec(1, 2, 3), ExprTest_ConstInt(2)})));
  const float* v = Variant_AsVec3(&out);
  ASSERT_NE(v, nullptr);
  // A vector times a number scales by component: (1, 2, 3) * 2 has 4 in the middle, unlike two
  // vectors, whose product is the dot product.
  EXPECT_EQ(v[1], 4.0f);
  // A zero vector has no direction; normalizing it succeeds and gives zero instead of dividing by
  // its length.
  ASSERT_TRUE(EvalBoth(ExprTest_Op(kExprNormalize, {ExprTest_ConstVec(0, 0, 0)})));
  ASSERT_NE(Variant_AsVec3(&out), nullptr);
  EXPECT_EQ(Variant_AsVec3(&out)[0], 0.0f);
  // The bounds are given in reverse, 5 before 1, and the draws must still lie in [1, 5). A single
  // draw could land there by chance, hence the repeats.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(EvalBoth(ExprTest_Op(kExprRandomRange, {ExprTest_ConstInt(5), ExprTest_ConstInt(1)})));
    EXPECT_GE(OutFloat(), 1.0f);
    EXPECT_LT(OutFloat(), 5.0f);
  }
}

TEST_F(ExprNodeTest, ComparisonsAndLogic) {
  struct Case {
    ExprNode* tree;
    bool ok, value;
  };
  // Ordering converts between number types, so int 2 <= float 2 holds. Equality also compares the
  // type, so int 1 and float 1 are not equal. Logic takes bools only: And with an int operand
  // fails to evaluate instead of giving false.
  const Case cases[] = {
      {ExprTest_Op(kExprLess, {ExprTest_ConstInt(1), ExprTest_ConstInt(2)}), true, true},
      {ExprTest_Op(kExprLessOrEqual, {ExprTest_ConstInt(2), ExprTest_Const(2)}), true, true},
      {ExprTest_Op(kExprGreater, {ExprTest_ConstInt(2), ExprTest_ConstInt(2)}), true, false},
      {ExprTest_Op(kExprGreaterOrEqual, {ExprTest_ConstInt(2), ExprTest_ConstInt(2)}), true, true},
      {ExprTest_Op(kExprEqual, {ExprTest_ConstInt(1), ExprTest_Const(1)}), true, false},
      {ExprTest_Op(kExprNotEqual, {ExprTest_ConstInt(1), ExprTest_Const(1)}), true, true},
      {ExprTest_Op(kExprEqual, {ExprTest_ConstVec(1, 2, 3), ExprTest_ConstVec(1, 2, 3)}), true, true},
      {ExprTest_Op(kExprAnd, {ExprTest_ConstBool(true), ExprTest_ConstBool(false)}), true, false},
      {ExprTest_Op(kExprOr, {ExprTest_ConstBool(true), ExprTest_ConstBool(false)}), true, true},
      {ExprTest_Op(kExprAnd, {ExprTest_ConstBool(true), ExprTest_ConstInt(1)}), false, false},
      {ExprTest_Op(kExprNot, {ExprTest_ConstBool(false)}), true, true},
  };
  for (const Case& c : cases) {
    // The type id is taken before EvalBoth, which frees the tree.
    SCOPED_TRACE(c.tree->TypeId());
    const bool ok = EvalBoth(c.tree);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(OutBool(), c.value);
    }
  }
  // Two empty operands are equal: named values that are absent do not
  // evaluate, so build the node with operands that yield empty holders.
  ExprNode* eq = ExprNodeFactory_Get()->Create(kExprEqual);
  ExprNode_AddChild(eq, ExprNodeFactory_Get()->Create(kExprConstant));
  ExprNode_AddChild(eq, ExprNodeFactory_Get()->Create(kExprConstant));
  ASSERT_TRUE(eq->Evaluate(&out, &ctx));
  EXPECT_TRUE(OutBool());
  // Evaluation and validity are separate questions: the same node that just evaluated to true is
  // not valid, as its operands hold nothing.
  EXPECT_FALSE(eq->IsValid(&ctx));  // constants without a value
  delete eq;
}

TEST_F(ExprNodeTest, NamedValuesAssignAndConvert) {
  const uint32_t kHp = NameHash_Compute("hp"), kFlag = NameHash_Compute("flag");
  VariantPtr v{};
  VariantPtr_SetInt(&v, 10);
  NamedValueSet_AddForTest(kHp, &v);
  VariantPtr_SetBool(&v, true);
  NamedValueSet_AddForTest(kFlag, &v);
  VariantPtr_Release(&v);

  // setId has to match the key given to the set in SetUp, or the resolver finds no set for the
  // node.
  auto named = [&](uint32_t key) {
    auto* n = static_cast<ExprNamedValueNode*>(ExprNodeFactory_Get()->Create(kExprNamedValue));
    n->setId = 0x5E7;
    n->entryKey = key;
    return n;
  };
  // The entry keeps its int type, so 2.7 is cut to 2. The double evaluation in EvalBoth stores the
  // same 2 again.
  ASSERT_TRUE(EvalBoth(ExprTest_Op(kExprAssign, {named(kHp), ExprTest_Const(2.7f)})));
  VariantPtr got{};
  ASSERT_TRUE(NamedValueSet_GetValue(set, kHp, &got));
  ASSERT_NE(Variant_Cast<VariantInt>(got.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantInt>(got.value)->payload, 2);
  VariantPtr_Release(&got);
  // A bool entry does not take a float, and in the next line a constant is no target to assign to.
  EXPECT_FALSE(EvalBoth(ExprTest_Op(kExprAssign, {named(kFlag), ExprTest_Const(2.7f)})));
  EXPECT_FALSE(EvalBoth(ExprTest_Op(kExprAssign, {ExprTest_Const(1), ExprTest_Const(2.7f)})));
  // Reads, and no resolver at all.
  EXPECT_TRUE(EvalBoth(ExprTest_Op(kExprAdd, {named(kHp), ExprTest_ConstInt(1)})));
  // Uses the 2 stored by the assignment above: 2 + 1 = 3, a float although both operands are ints.
  EXPECT_EQ(OutFloat(), 3.0f);
  // A context without a resolver makes the named value fail to evaluate. The node is in no tree,
  // so it is deleted by hand.
  ExprContext bare{0, nullptr};
  ExprNamedValueNode* alone = named(kHp);
  EXPECT_FALSE(alone->Evaluate(&out, &bare));
  delete alone;
}

TEST_F(ExprNodeTest, EntityPropertiesFollowPathsAndGlobalForms) {
  const uint32_t kTarget = NameHash_Compute("target"), kSpeed = NameHash_Compute("speed");
  // The context entity 1500 refers to entity 2000, which gives the two-step path something to
  // follow. Entity 1000 has another speed, so a result shows which entity answered.
  VariantPtr_SetEntityRef(&objects.entities[1500][kTarget], 2000, 0);
  objects.SetFloat(objects.entities, 2000, kSpeed, 4.5f);
  objects.SetFloat(objects.entities, 1000, kSpeed, 1.5f);
  // kind chooses where the path starts: 1 takes the node's own GUID, 2 the context entity, 3 the
  // engine's values and 4 the player. The guid argument matters for kind 1, and a zero second step
  // ends the path.
  auto prop = [&](uint32_t kind, uint32_t guid, uint32_t p0, uint32_t p1) {
    auto* n = static_cast<ExprEntityPropertyNode*>(ExprNodeFactory_Get()->Create(kExprEntityProperty));
    n->kind = kind;
    n->guid = guid;
    n->path[0] = p0;
    n->path[1] = p1;
    return n;
  };
  ASSERT_TRUE(EvalBoth(prop(2, 0, kTarget, kSpeed)));  // context entity -> target -> speed
  EXPECT_EQ(OutFloat(), 4.5f);
  ASSERT_TRUE(EvalBoth(prop(1, 2000, kSpeed, 0)));  // GUID in the global range
  EXPECT_EQ(OutFloat(), 4.5f);
  ASSERT_TRUE(EvalBoth(prop(4, 0, kSpeed, 0)));  // the player: GUID 1000
  EXPECT_EQ(OutFloat(), 1.5f);
  ASSERT_TRUE(EvalBoth(prop(3, 0, kPropertyTimeScale, 0)));
  // Kind 3 needs no entity: the value comes from the clock, so it is compared with the clock's own
  // answer.
  EXPECT_EQ(OutFloat(), Time_GetScale());
  EXPECT_FALSE(EvalBoth(prop(1, 5, kSpeed, 0)));  // no such entity
  EXPECT_FALSE(EvalBoth(prop(2, 0, kSpeed, kSpeed)));  // a float is no reference

  // Storing through a two-step path sets the last step on the referenced
  // entity; type hint 2 truncates floats.
  ExprEntityPropertyNode* target = prop(2, 0, kTarget, kSpeed);
  target->typeHints[0] = 2;
  ASSERT_TRUE(EvalBoth(ExprTest_Op(kExprAssign, {target, ExprTest_Const(9.9f)})));
  // The float 4.5 on entity 2000 has been replaced by an int: the hint turned 9.9 into 9 before
  // the store.
  ASSERT_NE(Variant_Cast<VariantInt>(objects.entities[2000][kSpeed].value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantInt>(objects.entities[2000][kSpeed].value)->payload, 9);

  // Validity depends on the GUID being set. The same node becomes valid as soon as it names entity
  // 1000, without being evaluated.
  ExprEntityPropertyNode* check = prop(1, kEntityGuidNone, kSpeed, 0);
  EXPECT_FALSE(check->IsValid(&ctx));
  check->guid = 1000;
  EXPECT_TRUE(check->IsValid(&ctx));
  delete check;
}

TEST_F(ExprNodeTest, MalformedTreesAreRefused) {
  NodeTree tree{nullptr};
  bool ok = false;
  // This tree supplies the bytes that are damaged below and stays alive until the end, where it is
  // copied.
  NodeTree good{ExprTest_Op(kExprAdd, {ExprTest_Const(1), ExprTest_Const(2)})};
  std::vector<uint8_t> bytes = ExprTest_Bytes(&good, &ok);
  ASSERT_TRUE(ok);
  // The words lie unaligned in the stream: read and write them bytewise.
  auto word = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  };
  auto setWord = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, sizeof v); };

  // Version 1.
  std::vector<uint8_t> v1 = bytes;
  // The version word is stored low byte first, so setting its first byte turns version 0 into 1.
  v1[0] = 1;
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, v1));
  // Child count other than the operand count: the root's count follows its
  // type id and data word (offset 5 + 4 + 4).
  ASSERT_EQ(word(13), 2u);
  // Each kind of damage starts from the good bytes again, so a refusal cannot be due to an earlier
  // change.
  std::vector<uint8_t> saved = bytes;
  // Add needs two operands. A count of 1 has to be refused on reading, before the node could be
  // evaluated with one missing.
  setWord(13, 1);
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, bytes));
  bytes = saved;
  // Unknown type id.
  setWord(5, 0xDEADBEEF);
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, bytes));
  bytes = saved;
  // Truncated.
  bytes.resize(bytes.size() - 6);
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, bytes));
  // Failed reads leave no partial tree behind, so there is nothing to clear here.
  EXPECT_EQ(tree.root, nullptr);

  // A writer refuses a node without its operands.
  NodeTree missing{ExprTest_Op(kExprAdd, {ExprTest_Const(1)})};
  // The returned bytes are of no interest; the writer has to report the missing second operand
  // through ok.
  ExprTest_Bytes(&missing, &ok);
  EXPECT_FALSE(ok);
  NodeTree_Clear(&missing);

  // Nesting past the cap (Not over Not over ... a constant).
  ExprNode* deep = ExprTest_ConstBool(true);
  // Wraps kExprTreeMaxDepth Not nodes around the constant, so the nesting is one level more than
  // the cap.
  for (uint32_t i = 0; i < kExprTreeMaxDepth; ++i) deep = ExprTest_Op(kExprNot, {deep});
  std::vector<uint8_t> deepBytes;
  {
    // The bytes are put together by hand, as the writer refuses a tree this deep and could not
    // supply them. Five bytes come before the root, which is why the damage above starts at offset
    // 5.
    std::vector<uint8_t> b{0, 0, 0, 0, 1};
    auto put = [&](uint32_t v) {
      // Low byte first: 0x0102 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    for (uint32_t i = 0; i < kExprTreeMaxDepth; ++i) {
      // One level takes three words: type id, data word and a child count of 1, which makes the
      // next three words its child.
      put(kExprNot);
      put(0);
      put(1);
    }
    put(kExprEmpty);
    put(0);
    put(0);
    put(0);
    deepBytes = b;
  }
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, deepBytes));
  NodeTree deepTree{deep};
  ExprTest_Bytes(&deepTree, &ok);
  // The cap holds on both sides: a tree that could not be read back is not written either.
  EXPECT_FALSE(ok);
  NodeTree_Clear(&deepTree);

  // An entity-property node with a path of four steps.
  std::vector<uint8_t> path{0, 0, 0, 0, 1};
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) path.push_back(uint8_t(v >> (8 * i)));
  };
  put(kExprEntityProperty);
  put(1);
  put(4);
  // Zero words follow the step count, so the buffer does not simply end there and the count itself
  // has to be refused.
  for (int i = 0; i < 16; ++i) put(0);
  EXPECT_FALSE(ExprTest_ReadBytes(&tree, path));

  // A good tree copies through the stream form.
  NodeTree copy{nullptr};
  // The copy has nodes of its own, so both trees are cleared separately. It evaluates to 1 + 2 = 3
  // like the source.
  ASSERT_TRUE(NodeTree_Assign(&copy, &good));
  ASSERT_NE(copy.root, nullptr);
  ASSERT_TRUE(copy.root->Evaluate(&out, &ctx));
  EXPECT_EQ(OutFloat(), 3.0f);
  NodeTree_Clear(&copy);
  NodeTree_Clear(&good);
}

TEST_F(ExprNodeTest, EntityPropertyOlderVersionsRead) {
  // Version 0: one step, no n stored, no trailing pad.
  std::vector<uint8_t> b{0, 0, 0, 0, 1};
  // Appends words low byte first. Their order below is the version 0 layout, so a word added or
  // left out shifts the fields after it.
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(kExprEntityProperty);
  put(0);           // version
  put(2);           // kind
  put(0xABCD);      // path[0]
  put(1234);        // GUID
  // With this flag at 1 the reader must not expect a set id and entry key; taking them would use
  // up the type hint and the string.
  put(1);           // set-reference flag: no set id and entry key
  put(7);           // type hint
  put(0);           // empty string
  put(0);           // child count
  put(0);           // tree tail
  NodeTree tree{nullptr};
  ASSERT_TRUE(ExprTest_ReadBytes(&tree, b));
  auto* n = static_cast<ExprEntityPropertyNode*>(tree.root);
  // The single stored step lands in path[0] and path[1] stays zero, which marks the end of the
  // path. An old node therefore looks like a one-step node of the current form.
  EXPECT_EQ(n->path[0], 0xABCDu);
  EXPECT_EQ(n->path[1], 0u);
  EXPECT_EQ(n->typeHints[0], 7u);
  EXPECT_EQ(n->guid, 1234u);
  NodeTree_Clear(&tree);
}

class ObjectPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override { ObjectPropertyServices_Install(&objects); }
  // The clock's pause state is global and one test sets it, so it is cleared here. That test's
  // hook is a local variable, so its pointer must be dropped before another property is read.
  void TearDown() override {
    ObjectPropertyServices_Install(nullptr);
    ObjectPropertyHook_Install(nullptr);
    Time_SetPaused(false);
    VariantPtr_Release(&v);
  }
  // NAN for an empty or non-float value compares unequal to any expected number, so a wrong type
  // fails the check.
  float Float() {
    const VariantFloat* f = Variant_Cast<VariantFloat>(v.value);
    return f ? f->payload : NAN;
  }
  ExprTestObjects objects;
  VariantPtr v{nullptr};
};

TEST_F(ObjectPropertyTest, RoutesByIdTable) {
  const uint32_t h = NameHash_Compute("health");
  objects.SetFloat(objects.entities, 1000, h, 1.0f);
  objects.SetFloat(objects.entities, 1234, h, 2.0f);
  objects.SetFloat(objects.runtime, 5000, h, 3.0f);  // no entity 5000: the runtime object answers
  // Ids 3 and 999 also exist as runtime objects with values of their own, 4 and 5. A read that
  // went to them would be seen: id 3 must give the player's 1, and 999 must fail.
  objects.SetFloat(objects.runtime, 3, h, 4.0f);
  objects.SetFloat(objects.runtime, 999, h, 5.0f);
  struct Case {
    uint32_t id;
    bool ok;
    float value;
  };
  const Case reads[] = {{3, true, 1.0f}, {1000, true, 1.0f}, {1234, true, 2.0f}, {5000, true, 3.0f},
                        {999, false, 0}, {100000, false, 0}, {77, false, 0}};
  for (const Case& c : reads) {
    SCOPED_TRACE(c.id);
    // Emptied before each read, so a value from the previous row cannot pass for the result of
    // this one.
    VariantPtr_Release(&v);
    EXPECT_EQ(GlobalProperty_Get(c.id, h, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(Float(), c.value);
    }
  }
  // Set addresses id 3 itself (the runtime object of id 3), not GUID 1000.
  VariantPtr nv{};
  VariantPtr_SetFloat(&nv, 8.0f);
  EXPECT_TRUE(GlobalProperty_Set(3, h, &nv));
  EXPECT_EQ(Variant_Cast<VariantFloat>(objects.runtime[3][h].value)->payload, 8.0f);
  EXPECT_EQ(Variant_Cast<VariantFloat>(objects.entities[1000][h].value)->payload, 1.0f);
  // The time scale can be read through id 0 but not stored. Id 100000 takes no store either while
  // no hook is installed.
  EXPECT_FALSE(GlobalProperty_Set(0, kPropertyTimeScale, &nv));
  EXPECT_FALSE(GlobalProperty_Set(100000, h, &nv));
  VariantPtr_Release(&nv);

  // The engine's own values, and the hook.
  ASSERT_TRUE(GlobalProperty_Get(0, kPropertyTimeScale, &v));
  EXPECT_EQ(Float(), Time_GetScale());
  Time_SetPaused(true);
  ASSERT_TRUE(GlobalProperty_Get(0, kPropertyTimeScale, &v));
  // While paused the property reads 0 whatever scale was set before.
  EXPECT_EQ(Float(), 0.0f);
  EXPECT_TRUE(GlobalProperty_Get(0, kPropertyGameTime, &v));
  EXPECT_FALSE(GlobalProperty_Get(0, h, &v));
  ExprTestHook hook;
  ObjectPropertyHook_Install(&hook);
  // The same id failed in the table above without a hook; now the installed hook supplies the
  // value.
  ASSERT_TRUE(GlobalProperty_Get(100000, h, &v));
  ASSERT_NE(Variant_Cast<VariantInt>(v.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 77);
}

TEST_F(ExprNodeTest, FuzzSeedsReadBackAndEvaluate) {
  const auto seeds = ExprTreeWriter_FuzzSeeds();
  // Index 3 is used below, so at least four seeds have to exist.
  ASSERT_GE(seeds.size(), 4u);
  for (const auto& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    NodeTree tree{nullptr};
    EXPECT_TRUE(ExprTest_ReadBytes(&tree, seed));
    NodeTree_Clear(&tree);
  }
  NodeTree tree{nullptr};
  // This seed also has to evaluate in the fixture's context, to a float of zero or more. A result
  // of another type becomes NAN in OutFloat and fails the comparison.
  ASSERT_TRUE(ExprTest_ReadBytes(&tree, seeds[3]));
  ASSERT_TRUE(tree.root->Evaluate(&out, &ctx));
  EXPECT_GE(OutFloat(), 0.0f);
  NodeTree_Clear(&tree);
}
