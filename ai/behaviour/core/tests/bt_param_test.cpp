// Parameter bindings: the record's versions, evaluation by kind and path,
// blueprint references with links, and assignment.
#include <map>

#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/core/tests/bt_test_support.h"
#include "entity/core/entity_core.h"
#include "entity/core/guid_table.h"
#include "foundation/streams/memory_stream.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// An entity whose properties are a table of entity references and ints.
class BTParamEntity : public Entity {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it; the initializer
  // inside Entity is ignored here.
  explicit BTParamEntity(EntityGuid guid) : EntityCore(), Entity(1, guid) {}
  // References are looked up before ints, so a key in both tables reads as a reference. An unknown
  // key answers false and leaves the output alone.
  bool GetProperty(uint32_t key, VariantPtr* out, const VariantPtr*) override {
    auto ref = refs.find(key);
    if (ref != refs.end()) {
      VariantPtr_SetEntityRef(out, ref->second, 1);
      return true;
    }
    auto v = ints.find(key);
    if (v == ints.end()) return false;
    VariantPtr_SetInt(out, v->second);
    return true;
  }
  // Takes ints only and creates the key if it is new. References cannot be changed this way: any
  // other value type is refused.
  bool SetProperty(uint32_t key, const VariantPtr* value) override {
    const VariantInt* i = Variant_Cast<VariantInt>(value->value);
    if (!i) return false;
    ints[key] = i->payload;
    return true;
  }
  std::map<uint32_t, uint32_t> refs;
  std::map<uint32_t, int32_t> ints;
};

// A node that holds variables of scope 1.
class BTVarNode : public BTTestNode {
 public:
  using BTTestNode::BTTestNode;
  // False means this node does not hold the variable, which leaves the caller free to ask a node
  // further up.
  bool GetVariable(const BTVarKey& key, VariantPtr* out) override {
    auto it = vars.find(key.name);
    if (key.scope != 1 || it == vars.end()) return false;
    Variant_Assign(out, &it->second);
    return true;
  }
  // Within scope 1 any name is accepted, and operator[] creates a missing one. A true answer
  // therefore does not show that the variable existed before.
  bool SetVariable(const BTVarKey& key, const VariantPtr* value) override {
    if (key.scope != 1) return false;
    Variant_Assign(&vars[key.name], value);
    return true;
  }
  // The map holds bare handles that do not release themselves, so each value is released here.
  ~BTVarNode() override {
    for (auto& v : vars) VariantPtr_Release(&v.second);
  }
  std::map<uint32_t, VariantPtr> vars;
};

class BTParamTest : public BTCoreTest {
 protected:
  void SetUp() override {
    BTCoreTest::SetUp();
    // The guid table is emptied before the two entities are made, so that 9100 and 9101 lead to
    // this test's pair.
    EntityGuidTable_Reset();
    owner.guid = 9100;
    self = new BTParamEntity(9100);
    other = new BTParamEntity(9101);
    // The two entities target each other and have different health, 5 for self and 7 for other.
    // The number read at the end of a path thus tells on which entity the path ended.
    self->refs[kTarget] = 9101;
    self->ints[kHealth] = 5;
    other->ints[kHealth] = 7;
    other->refs[kTarget] = 9100;
  }
  void TearDown() override {
    delete self;
    delete other;
    VariantPtr_Release(&result);
    BTCoreTest::TearDown();
  }
  // Returns a binding that owns its value, so the caller has to pass it to BTParam_Destruct. Init
  // must run before the load, because a record may leave fields untouched.
  BTParam Load(const BTParamSpec& spec, bool* ok = nullptr) {
    ChunkBuilder b;
    BTTreeWriter_Param(b, spec);
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    BTParam p;
    BTParam_Init(&p);
    const bool loaded = BTParam_Load(&p, &s);
    if (ok) *ok = loaded;
    return p;
  }
  // Gives -1 when the result is not an int. No expected value is negative, so a wrong type cannot
  // pass for a right number.
  int32_t ResultInt() {
    const VariantInt* i = Variant_Cast<VariantInt>(result.value);
    return i ? i->payload : -1;
  }
  static constexpr uint32_t kTarget = 0x1111, kHealth = 0x2222;
  BTParamEntity* self = nullptr;
  BTParamEntity* other = nullptr;
  VariantPtr result{nullptr};
};

TEST_F(BTParamTest, KindsAndPaths) {
  BTInstance instance(&owner);
  BTVarNode node(&instance, kBTTestPlain);
  // Variable 0x77 refers to the other entity, so a path that starts from it reads 7 and not 5.
  VariantPtr_SetEntityRef(&node.vars[0x77], 9101, 1);
  struct Case {
    const char* what;
    BTParamSpec spec;
    bool ok;
    int32_t value;
  };
  // Each spec lists version, kind, value type, value words, path and link keys. Kinds are 0
  // variable, 1 blueprint reference, 2 self, 3 constant. Self with target, target, health goes
  // 9100, 9101, back to 9100 and reads 5. A constant ignores its path and stays 42. Self with an
  // int as its value, not an entity reference, fails.
  const Case cases[] = {
      {"constant with a path", {7, 3, 2, {42}, {kTarget}, {}}, true, 42},
      {"self, health", {7, 2, 14, {0, 1}, {kHealth}, {}}, true, 5},
      {"self, target's health", {7, 2, 14, {0, 1}, {kTarget, kHealth}, {}}, true, 7},
      {"self, target, target, health", {7, 2, 14, {0, 1}, {kTarget, kTarget, kHealth}, {}}, true, 5},
      {"a zero ends the path", {7, 2, 14, {0, 1}, {kHealth, 0, kTarget}, {}}, true, 5},
      {"self, unknown property", {7, 2, 14, {0, 1}, {0x9999}, {}}, false, 0},
      {"self of another type", {7, 2, 2, {1}, {kHealth}, {}}, false, 0},
      {"variable, health", {7, 0, 13, {1, 0x77}, {kHealth}, {}}, true, 7},
      {"variable nobody knows", {7, 0, 13, {1, 0x78}, {}, {}}, false, 0},
      {"variable of another scope", {7, 0, 13, {2, 0x77}, {}, {}}, false, 0},
      {"reference to no blueprint", {7, 1, 8, {1, 2, 3}, {}, {}}, false, 0},
  };
  for (const Case& c : cases) {
    BTParam p = Load(c.spec);
    EXPECT_EQ(BTParam_Evaluate(&p, &node, &result, nullptr), c.ok) << c.what;
    // The value is compared only on success, as result may still hold the number from an earlier
    // row.
    if (c.ok) {
      EXPECT_EQ(ResultInt(), c.value) << c.what;
    }
    BTParam_Destruct(&p);
  }
}

TEST_F(BTParamTest, RecordVersions) {
  struct Case {
    const char* what;
    BTParamSpec spec;
    int32_t kind;
    uint32_t path0, path2, link2, entityClass;
    uint32_t bytesLeft;
  };
  // Version 4 swaps kinds 1 and 2, and versions 0 and 1 turn kind 2 into 3. Up to version 5 the
  // entity class is remapped: 1000 to 32769, 1001 to 32783, 1 to 78, the unlisted 77 to 2. From
  // version 6 it is kept as stored. Of five keys the first three are kept.
  const Case cases[] = {
      {"v7 keeps everything", {7, 2, 14, {5, 1000}, {1, 2, 3}, {4, 5, 6}}, 2, 1, 3, 6, 1000, 0},
      {"v7 n = 5 keeps three", {7, 2, 14, {5, 1}, {1, 2, 3, 8, 9}, {4, 5, 6, 8, 9}}, 2, 1, 3, 6, 1, 0},
      {"v6 keeps 1000", {6, 2, 14, {5, 1000}, {1, 2, 3}, {}}, 2, 1, 3, 0, 1000, 0},
      {"v5 remaps 1000", {5, 2, 14, {5, 1000}, {1, 2, 3}, {}}, 2, 1, 3, 0, 32769, 0},
      {"v5 remaps 1", {5, 2, 14, {5, 1}, {1}, {}}, 2, 1, 0, 0, 78, 0},
      {"v5 remaps others to 2", {5, 2, 14, {5, 77}, {}, {}}, 2, 0, 0, 0, 2, 0},
      {"v4 swaps 1 and 2", {4, 1, 14, {5, 1001}, {1}, {}}, 2, 1, 0, 0, 32783, 0},
      {"v4 swaps 2 and 1", {4, 2, 2, {5}, {1}, {}}, 1, 1, 0, 0, 0, 0},
      {"v3", {3, 0, 2, {5}, {1, 2}, {}}, 0, 1, 0, 0, 0, 0},
      {"v2 one key", {2, 2, 2, {5}, {9}, {}}, 2, 9, 0, 0, 0, 0},
      {"v1 raises 2 to 3", {1, 2, 2, {5}, {9}, {}}, 3, 9, 0, 0, 0, 0},
      {"v0 keeps 1", {0, 1, 2, {5}, {}, {}}, 1, 0, 0, 0, 0, 0},
      {"v0 raises 2 to 3", {0, 2, 2, {5}, {}, {}}, 3, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    bool ok = false;
    BTParam p = Load(c.spec, &ok);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(p.kind, c.kind) << c.what;
    EXPECT_EQ(p.path[0], c.path0) << c.what;
    EXPECT_EQ(p.path[2], c.path2) << c.what;
    EXPECT_EQ(p.linkKeys[2], c.link2) << c.what;
    // Rows with an int value have no entity class, so their 0 in the table is a filler that is not
    // compared.
    if (const VariantEntityRef* r = Variant_Cast<VariantEntityRef>(p.value.value)) {
      EXPECT_EQ(r->payload.second, c.entityClass) << c.what;
    }
    BTParam_Destruct(&p);
  }
  // Version 8 reads nothing more; the binding keeps its empty key.
  bool ok = false;
  BTParamSpec v8;
  v8.version = 8;
  BTParam p8 = Load(v8, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(p8.kind, kBTParamVariable);
  // What remains is the state BTParam_Init set up: kind variable with a value reference as its
  // key. The load is a success all the same.
  EXPECT_NE(Variant_Cast<VariantValueRef>(p8.value.value), nullptr);
  BTParam_Destruct(&p8);
  // A key count past the data refuses the record.
  ChunkBuilder b;
  // 0x40000000 keys of four bytes are 0x100000000 bytes, which wraps to 0 in 32 bits. A length
  // check that multiplied in 32 bits would let this count through.
  b.U32(7).I32(3).U32(1).U32(2).U32(5).U32(0x40000000);
  const std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  BTParam p;
  BTParam_Init(&p);
  EXPECT_FALSE(BTParam_Load(&p, &s));
  // The record said kind 3, but a refused load must leave the binding as Init made it.
  EXPECT_EQ(p.kind, kBTParamVariable);
  BTParam_Destruct(&p);
}

TEST_F(BTParamTest, SaveReadsBack) {
  BTParam p = Load(BTParamSpec{7, 2, 14, {9, 78}, {1, 2}, {3, 4}});
  MemReadStream* w = MemReadStream_Create(256, true);
  BTParam_Save(&p, w);
  // This reader works on the writer's own buffer, so w must live until the load is done.
  MemReadStream r(w->data, w->Tell());
  ChunkReader_EnterBody(&r, w->Tell());
  BTParam q;
  BTParam_Init(&q);
  ASSERT_TRUE(BTParam_Load(&q, &r));
  EXPECT_EQ(q.kind, 2);
  EXPECT_EQ(q.path[1], 2u);
  EXPECT_EQ(q.linkKeys[1], 4u);
  EXPECT_TRUE(q.value.value->Equals(*p.value.value));
  BTParam c;
  BTParam_Init(&c);
  BTParam_Copy(&c, &q);
  EXPECT_TRUE(c.value.value->Equals(*p.value.value));
  // Equal content behind different pointers: the copy owns a value of its own, and so p, q and c
  // are each destructed below.
  EXPECT_NE(c.value.value, q.value.value);
  BTParam_Destruct(&p);
  BTParam_Destruct(&q);
  BTParam_Destruct(&c);
  delete w;
}

TEST_F(BTParamTest, Assignment) {
  BTInstance instance(&owner);
  BTVarNode node(&instance, kBTTestPlain);
  BTTestNode child(&instance, kBTTestPlain);
  // The child holds no variables. Bindings evaluated from it can reach 0x77 and 0x78 only by
  // climbing to this parent.
  child.parent = &node;
  VariantPtr_SetEntityRef(&node.vars[0x77], 9101, 1);
  VariantPtr_SetInt(&node.vars[0x78], 1);
  VariantPtr value{nullptr};
  VariantPtr_SetInt(&value, 33);
  // A variable without path is set through the chain.
  BTParam var = Load(BTParamSpec{7, 0, 13, {1, 0x78}, {}, {}});
  EXPECT_TRUE(BTParam_Assign(&var, &child, &value));
  EXPECT_EQ(Variant_Cast<VariantInt>(node.vars[0x78].value)->payload, 33);
  // Through a variable's entity: the target's health.
  BTParam viaVar = Load(BTParamSpec{7, 0, 13, {1, 0x77}, {kHealth}, {}});
  // With a path, the variable is read to find an entity and the last key names the property to
  // write: 0x77 leads to 9101, whose health becomes 33.
  EXPECT_TRUE(BTParam_Assign(&viaVar, &child, &value));
  EXPECT_EQ(other->ints[kHealth], 33);
  // Self through a path: the owner's target's health.
  VariantPtr_SetInt(&value, 44);
  // All keys but the last are followed: 9100, then its target 9101, where health is set to 44.
  BTParam viaSelf = Load(BTParamSpec{7, 2, 14, {0, 1}, {kTarget, kHealth}, {}});
  EXPECT_TRUE(BTParam_Assign(&viaSelf, &child, &value));
  EXPECT_EQ(other->ints[kHealth], 44);
  // Self without a path, a constant, an unknown variable: refused.
  BTParam selfOnly = Load(BTParamSpec{7, 2, 14, {0, 1}, {}, {}});
  BTParam constant = Load(BTParamSpec{7, 3, 2, {1}, {}, {}});
  BTParam unknown = Load(BTParamSpec{7, 0, 13, {1, 0x99}, {}, {}});
  EXPECT_FALSE(BTParam_Assign(&selfOnly, &child, &value));
  EXPECT_FALSE(BTParam_Assign(&constant, &child, &value));
  // The node's SetVariable would accept any name in scope 1, so this refusal comes from
  // BTParam_Assign, which does not create a variable that cannot be found.
  EXPECT_FALSE(BTParam_Assign(&unknown, &child, &value));
  for (BTParam* p : {&var, &viaVar, &viaSelf, &selfOnly, &constant, &unknown}) BTParam_Destruct(p);
  VariantPtr_Release(&value);
  // The link was set by hand and the child never entered the node's child list, so it is undone by
  // hand before both nodes are destroyed.
  child.parent = nullptr;
}

}  // namespace

// Blueprint references: the owner's own blueprint first, links to other
// property sets, and the default tree named by the owner's blueprint.

namespace {

TEST_F(BTParamTest, BlueprintReferencesAndLinks) {
  constexpr uint32_t kA = 0xA1, kPA = 0xA2, kB = 0xB1, kPB = 0xB2, kX = 0x10, kLink = 0x11, kY = 0x12;
  BlueprintWriterBlueprint a, b;
  a.key = kA;
  BlueprintWriterProperty& pa = a.properties.emplace_back();
  pa.key = pa.set.key = kPA;
  pa.set.entries.push_back(AttribWriterEntry::Make(kX, AttribWriterValue::Int(5)));
  // The entry's hash names only the property set kPB. The link format in extra marks it as a link,
  // and the blueprint key has to come from the binding's link keys.
  AttribWriterEntry link = AttribWriterEntry::Make(kLink, AttribWriterValue::Hash(kPB));
  link.extra = kBTParamLinkFormat;
  pa.set.entries.push_back(link);
  pa.set.entries.push_back(AttribWriterEntry::Make(kBTDefaultTreeAttribute, AttribWriterValue::Hash(0x5A5A)));
  b.key = kB;
  BlueprintWriterProperty& pb = b.properties.emplace_back();
  pb.key = pb.set.key = kPB;
  pb.set.entries.push_back(AttribWriterEntry::Make(kY, AttribWriterValue::Int(9)));
  ChunkBuilder file;
  file.FileHeader();
  BlueprintWriter_WriteChunk(file, 3, false, {a, b});
  file.EndMarker();
  const std::vector<uint8_t> bytes = file.Take();
  // The handler must be in place before the chunks are dispatched, or nothing would take the
  // blueprint chunk.
  Blueprint_InstallChunkHandler();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  ASSERT_NE(Blueprint_FindProperty(kA, kPA), nullptr);

  owner.blueprint[0] = kA;
  owner.blueprint[1] = kPA;
  BTInstance instance(&owner);
  BTTestNode node(&instance, kBTTestPlain);
  // The instance's own defaultTreeId was never set, so 0x5A5A can only come from the blueprint
  // named by the owner's two keys.
  EXPECT_EQ(instance.GetDefaultTreeId(), 0x5A5Au);
  struct Case {
    const char* what;
    BTParamSpec spec;
    bool ok;
    int32_t value;
  };
  // The value words are blueprint, property set and attribute. With kA and 0 the owner's own set
  // is used, and kX gives 5. For the link, kLink yields the set kPB, link key kB supplies the
  // blueprint, and path key kY reads 9. With link key 0 the blueprint is unknown and evaluation
  // fails.
  const Case cases[] = {
      {"own attribute", {7, 1, 8, {kA, 0, kX}, {}, {}}, true, 5},
      {"through the link", {7, 1, 8, {kA, 0, kLink}, {kY}, {kB}}, true, 9},
      {"a link without its key", {7, 1, 8, {kA, 0, kLink}, {kY}, {0}}, false, 0},
      {"another blueprint by its keys", {7, 1, 8, {kB, kPB, kY}, {}, {}}, true, 9},
      {"no such attribute", {7, 1, 8, {kB, kPB, kX}, {}, {}}, false, 0},
  };
  for (const Case& c : cases) {
    BTParam p = Load(c.spec);
    EXPECT_EQ(BTParam_Evaluate(&p, &node, &result, nullptr), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(ResultInt(), c.value) << c.what;
    }
    BTParam_Destruct(&p);
  }
  // Loaded blueprints are global and outlive the fixture, so they are released here to keep later
  // tests from finding them.
  Blueprints_ReleaseAll();
}

}  // namespace
