/*
 * Takes limb descriptions through the whole path: written as a chunk, loaded into the template
 * registry, turned into a chain set by a factory, then faded and updated. The fake factory and
 * chains record what they are given and count calls, so the set's own logic can be checked without
 * real solving. Templates are found by name hash, and a name already registered is refused, which
 * decides when a test must clear the registry. Some tests add chains from the stack to a set by
 * hand; the set does not own those.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/ik/ik_chain.h"
#include "foundation/ik/ik_template.h"
#include "resources/models/model_chunks.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {
// A chain whose target and reference heights the test sets.
class FakeChain : public IkChain {
 public:
  void BindSkeleton(IkModel*) override { bound = true; }
  void Reset() override { ++resets; }
  void Prepare(IkModel*, void*) override { ++prepared; }
  // Fills the target only when given a pointer but reports hasTarget either way, so a caller may
  // ask just whether a target exists.
  bool FindTarget(Vec3* t) override {
    if (t) *t = {0, targetY, 0};
    return hasTarget;
  }
  bool IsReachable() override { return reachable; }
  Vec3 ReferencePoint() override { return {0, 0, 0}; }
  void SetBodyOffset(const Vec3& o) override { offset = o; }
  void Solve() override { ++solved; }
  void Apply(float w) override { applied = w; }

  // kind and applied start at -1, which tells "not set" apart from kind 0 and weight 0.
  int kind = -1;
  std::vector<uint32_t> bones;
  float extra = 0.0f;
  bool bound = false, hasTarget = true, reachable = true;
  float targetY = 0.0f;
  int resets = 0, prepared = 0, solved = 0;
  float applied = -1.0f;
  Vec3 offset{0, 0, 0};
};

// Creates fake chains and keeps a pointer to each in creation order. It does not free them: a
// chain set deletes the chains it owns, and after that the pointers in made must not be used.
class FakeFactory : public IkChainFactory {
 public:
  IkChain* CreateKind0(const uint32_t* b, const uint32_t*, uint32_t n, const Vec3& d, float extra) override {
    FakeChain* c = Make(0, b, n);
    c->extra = extra;
    // Kept so that a test can check that the limb's direction arrives normalised.
    direction = d;
    return c;
  }
  IkChain* CreateKind1(const uint32_t* b, const uint32_t*, uint32_t n, uint32_t, IkModel*, bool) override {
    return Make(1, b, n);
  }
  IkChain* CreateKind2(const uint32_t* b, const uint32_t*, uint32_t n, const float*, float, bool) override {
    return Make(2, b, n);
  }
  FakeChain* Make(int kind, const uint32_t* b, uint32_t n) {
    FakeChain* c = new FakeChain;
    c->kind = kind;
    c->bones.assign(b, b + n);
    made.push_back(c);
    return c;
  }
  std::vector<FakeChain*> made;
  Vec3 direction{0, 0, 0};
};

class FakeModel : public IkModel {
 public:
  Vec3 Position() const override { return pos; }
  void SetPosition(const Vec3& p) override { pos = p; }
  Quat Orientation() const override { return {0, 0, 0, 1}; }
  void PushBoneTransforms() override { ++pushes; }
  Vec3 pos{0, 0, 0};
  int pushes = 0;
};

class IkTest : public ModelTablesTest {
 protected:
  void SetUp() override {
    ModelTablesTest::SetUp();
    IkChains_SetFactory(&factory);
  }
  // The base class is torn down while the factory is still installed; the global pointer is then
  // cleared before the factory member is destroyed.
  void TearDown() override {
    ModelTablesTest::TearDown();
    IkChains_SetFactory(nullptr);
  }
  // Writes a single template chunk and runs the loader on it. The result is false when a limb, the
  // body version or an already registered name makes the loader refuse it.
  bool Load(const char* name, const std::vector<IkLimbDesc>& limbs, uint32_t bodyVersion = 0) {
    ChunkBuilder b;
    ModelWriter_Iktm(b, name, limbs, bodyVersion);
    return LoadBuilt(b, &IkTemplateChunk_Load);
  }
  static IkLimbDesc Limb(uint32_t kind, uint32_t version, uint32_t kindVersion = 0) {
    IkLimbDesc l;
    l.kind = kind;
    l.version = version;
    l.kindVersion = kindVersion;
    l.bones = {3, 4};
    l.chainKey = 0x77;
    return l;
  }
  FakeFactory factory;
  FakeModel model;
};
}  // namespace

// The common block by version: which tuning values and the chain key are read.
TEST_F(IkTest, LimbReadVersionTable) {
  // The written tuning values are 1, 3, 5, 6 and 7 for t[0], t[2], t[4], t[5] and t[6], so another
  // number here is a default. In these cases t[2] is taken from version 1, the key from 2, t[5]
  // and t[6] from 4, and t[4] at 5. Version 4 thus gives 46.7, 6 and 7 for the last three.
  struct Case {
    uint32_t kind, version, kindVersion;
    float t2, t4, t5, t6;
    uint32_t key;
  } cases[] = {
      {0, 0, 0, 15.0f, 46.7f, 0.05f, 0.5f, 0}, {0, 1, 1, 3.0f, 46.7f, 0.05f, 0.5f, 0},
      {1, 2, 0, 3.0f, 46.7f, 0.05f, 0.5f, 0x77}, {2, 3, 0, 3.0f, 46.7f, 0.05f, 0.5f, 0x77},  // v3 forces t5, t6
      {2, 4, 4, 3.0f, 46.7f, 6.0f, 7.0f, 0x77},  {0, 5, 0, 3.0f, 5.0f, 6.0f, 7.0f, 0x77},
  };
  for (const Case& c : cases) {
    // Each round loads the name biped again, which would be refused while the previous one is
    // registered.
    ModelTables_ClearAll();
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " version " << c.version);
    ASSERT_TRUE(Load("biped", {Limb(c.kind, c.version, c.kindVersion)}));
    IkTemplate* t = IkTemplates_Find(NameHash_Compute("biped"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->limbCount, 1u);
    const IkLimbDef* d = t->limbs[0];
    EXPECT_EQ(d->Kind(), c.kind);
    EXPECT_EQ(d->n, 2u);
    EXPECT_EQ(d->bones[1], 4u);
    EXPECT_FLOAT_EQ(d->t[0], 1.0f);
    EXPECT_FLOAT_EQ(d->t[2], c.t2);
    EXPECT_FLOAT_EQ(d->t[4], c.t4);
    EXPECT_FLOAT_EQ(d->t[5], c.t5);
    EXPECT_FLOAT_EQ(d->t[6], c.t6);
    EXPECT_EQ(d->chainKey, c.key);
  }
}

TEST_F(IkTest, DefaultsAndApply) {
  IkLimbKind0 k0;
  IkLimbKind2 k2;
  EXPECT_EQ(k0.flags, 7u);
  EXPECT_EQ(k2.flags, 6u);
  EXPECT_FLOAT_EQ(k0.t[1], 3.14159274f);
  EXPECT_FLOAT_EQ(k2.five[1], 0.65f);
  FakeChain c;
  k0.flags = 1;  // bit 0 set, bits 1 and 2 clear
  k0.Apply(&c);
  EXPECT_EQ(c.flags, kIkChainBodyOffset | kIkChainFlag1000 | kIkChainFlag2000);
  // Degrees in the limb become radians in the chain: 46.7 * 0.01745 is about 0.815.
  EXPECT_NEAR(c.params[4], 46.7f * 0.017453292f, 1e-6f);
  // The chain still has the flags of the first call, so Apply must replace them, not add to them.
  // 6 is binary 110 against 001 before, and yields none of the three.
  k0.flags = 6;
  k0.Apply(&c);
  EXPECT_EQ(c.flags, 0u);
}

TEST_F(IkTest, BadLimbsFailAndUnregisterTheTemplate) {
  IkLimbDesc kind3 = Limb(0, 5);
  kind3.kind = 3;
  IkLimbDesc v6 = Limb(0, 6);
  // The kind version is judged per kind: 1 loads for kind 0 in the table above but not for kind 1,
  // and kind 2 loads with 4 but not with 5.
  IkLimbDesc kind1v1 = Limb(1, 5, 1);
  IkLimbDesc kind2v5 = Limb(2, 5, 5);
  IkLimbDesc noBones = Limb(0, 5);
  noBones.bones.clear();
  noBones.flags = 8;  // a second list of n - 1 names with n = 0
  IkLimbDesc hugeN = Limb(0, 5);
  // Claims a hundred million bones while the limb lists two.
  hugeN.nOverride = 100000000;
  for (const IkLimbDesc* bad : {&kind3, &v6, &kind1v1, &kind2v5, &noBones, &hugeN}) {
    // A good limb goes first, so the failure comes with the template partly built; the lookup and
    // the count show that nothing of it stays registered.
    EXPECT_FALSE(Load("broken", {Limb(0, 5), *bad}));
    EXPECT_EQ(IkTemplates_Find(NameHash_Compute("broken")), nullptr);
    EXPECT_EQ(IkTemplates_Count(), 0);
  }
  EXPECT_FALSE(Load("broken", {Limb(0, 5)}, 1));  // body version 1
  ChunkBuilder b;
  ModelWriter_Iktm(b, "v1", {}, 0, 1);
  EXPECT_FALSE(LoadBuilt(b, &IkTemplateChunk_Load));
  // A name already registered is skipped.
  ASSERT_TRUE(Load("biped", {Limb(0, 5)}));
  EXPECT_FALSE(Load("biped", {Limb(0, 5), Limb(1, 5)}));
  EXPECT_EQ(IkTemplates_Find(NameHash_Compute("biped"))->limbCount, 1u);
}

TEST_F(IkTest, ChainSetsMapKeysAndClear) {
  IkLimbDesc a = Limb(0, 5), b = Limb(2, 5), c = Limb(1, 5);
  a.values[0] = 3.0f;  // direction (3, 0, 0) normalised
  a.values[1] = 0.0f;
  a.values[2] = 0.0f;
  c.chainKey = 0x99;
  ASSERT_TRUE(Load("biped", {a, b, c}));
  // No template is registered under this hash, so no set is made.
  EXPECT_EQ(IkChainSet_Create(12345, &model), nullptr);
  IkChainSet* set = IkChainSet_Create(NameHash_Compute("biped"), &model);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(factory.made.size(), 3u);
  EXPECT_FLOAT_EQ(factory.direction.x, 1.0f);
  int inList = 0;
  for (IkChain* ch = set->head; ch; ch = ch->nextInSet) ++inList;
  EXPECT_EQ(inList, 3);
  // Two limbs share key 0x77: the key maps to the first.
  EXPECT_EQ(IkChainSet_FindChain(set, 0x77), factory.made[0]);
  EXPECT_EQ(IkChainSet_FindChain(set, 0x99), factory.made[2]);
  EXPECT_TRUE(factory.made[0]->bound);
  EXPECT_TRUE(factory.made[0]->flags & kIkChainOwnedBySet);
  // Disabling sets a state bit and enabling clears it; a key without a chain, such as 0x55 at this
  // point, reports false.
  EXPECT_TRUE(IkChainSet_EnableChain(set, 0x99, false));
  EXPECT_EQ(factory.made[2]->state & kIkChainDisabled, kIkChainDisabled);
  EXPECT_TRUE(IkChainSet_EnableChain(set, 0x99, true));
  EXPECT_EQ(factory.made[2]->state, 0);
  EXPECT_FALSE(IkChainSet_EnableChain(set, 0x55, true));
  // A chain the set does not own is reset, not deleted.
  FakeChain outside;
  IkChainSet_AddChain(set, &outside, 0x55);
  IkChainSet_AddChain(set, &outside, 0x56);  // already in the list: nothing
  EXPECT_EQ(IkChainSet_FindChain(set, 0x56), nullptr);
  // Deletes the three factory chains, so made holds dead pointers from here on. The outside chain
  // lives on the stack and must only be let go.
  IkChainSet_Destroy(set);
  EXPECT_EQ(outside.resets, 1);
}

TEST_F(IkTest, FadeSequences) {
  IkChainSet set;
  set.fadeState = kIkFadeIn;
  set.fadeWeight = 0.0f;
  set.fadeTime = 0.5f;
  // Four steps of 0.1 cover 0.4 of the 0.5 fade time, so the fade is still running. Two more steps
  // go past the end however the sums round, and the weight must then be exactly 1.
  for (int i = 0; i < 4; ++i) {
    IkChainSet_AdvanceFade(&set, 0.1f);
    EXPECT_EQ(set.fadeState, uint32_t(kIkFadeIn)) << i;
  }
  IkChainSet_AdvanceFade(&set, 0.1f);
  IkChainSet_AdvanceFade(&set, 0.1f);
  EXPECT_EQ(set.fadeState, uint32_t(kIkFadeOn));
  EXPECT_EQ(set.fadeWeight, 1.0f);
  set.fadeState = kIkFadeOut;
  // A fade time of 0 has to finish in a single step, without a division by zero.
  set.fadeTime = 0.0f;
  IkChainSet_AdvanceFade(&set, 0.1f);
  EXPECT_EQ(set.fadeState, uint32_t(kIkFadeOff));
  EXPECT_EQ(set.fadeWeight, 0.0f);
  IkChainSet_AdvanceFade(&set, 0.1f);
  EXPECT_EQ(set.fadeState, uint32_t(kIkFadeOff));
  // The set is a plain local that does not go through IkChainSet_Destroy, so its map is released
  // by hand.
  AvlMap_Destroy(&set.map);
}

// Drop folding and the 20 percent blend, with one grounded chain.
TEST_F(IkTest, DropSequences) {
  struct Case {
    float drop, timeScale, expectedY;
  } cases[] = {
      {0.5f, 1.0f, 0.1f},   // 20 percent of the way
      {1.5f, 1.0f, 0.1f},   // folds to 2 - 1.5 = 0.5
      {2.5f, 1.0f, 0.0f},   // at least twice the limit: a zero offset stays
      {0.005f, 1.0f, 0.0f}, // below 0.01
      {0.5f, 0.0f, 0.0f},   // paused: no movement
      {0.5f, 10.0f, 0.5f},  // blend clamped to 1
  };
  for (const Case& c : cases) {
    FakeChain chain;
    chain.flags = kIkChainBodyOffset;
    // The chain's reference point is at height 0, so the target height is the drop itself.
    chain.targetY = c.drop;
    IkChainSet set;
    IkChainSet_AddChain(&set, &chain, 0);
    FakeModel m;
    // The blend is 0.2 times the time scale, at most 1: scale 1 moves a drop of 0.5 to 0.1, while
    // scale 10 would give 2 and is cut to 1.
    IkChainSet_UpdateWith(&set, &m, nullptr, 0.016f, c.timeScale);
    EXPECT_NEAR(set.bodyOffset.y, c.expectedY, 1e-6f) << c.drop << " " << c.timeScale;
    EXPECT_EQ(chain.solved, 1);
    EXPECT_EQ(chain.applied, 1.0f);
    EXPECT_EQ(chain.prepared, 1);
    // Detaches the stack chain while it still exists.
    IkChainSet_Clear(&set);
  }
  // Repeated updates close in on the target; a chain without target is
  // marked inactive and not solved.
  FakeChain ground, lost;
  ground.flags = kIkChainBodyOffset;
  ground.targetY = 0.5f;
  lost.hasTarget = false;
  IkChainSet set;
  IkChainSet_AddChain(&set, &ground, 1);
  IkChainSet_AddChain(&set, &lost, 2);
  FakeModel m;
  IkChainSet_UpdateWith(&set, &m, nullptr, 0.016f, 1.0f);
  IkChainSet_UpdateWith(&set, &m, nullptr, 0.016f, 1.0f);
  // The first update gives 0.2 * 0.5 = 0.1, the second adds 0.2 of the remaining 0.4, which is
  // 0.08.
  EXPECT_NEAR(set.bodyOffset.y, 0.1f + 0.08f, 1e-6f);
  EXPECT_NEAR(ground.offset.y, set.bodyOffset.y, 1e-6f);
  EXPECT_EQ(m.pushes, 2);
  EXPECT_EQ(lost.solved, 0);
  EXPECT_EQ(lost.state & kIkChainInactive, kIkChainInactive);
  // Weight 0: the offset goes to zero at once.
  set.weight = 0.0f;
  IkChainSet_UpdateWith(&set, &m, nullptr, 0.016f, 1.0f);
  EXPECT_EQ(set.bodyOffset.y, 0.0f);
  // A drop override is used instead of the chains.
  set.weight = 1.0f;
  set.dropOverride = 1.0f;
  IkChainSet_UpdateWith(&set, &m, nullptr, 0.016f, 1.0f);
  // The previous update left the offset at zero, so the result is 0.2 * 1.0; the ground chain's
  // drop of 0.5 would have given 0.1.
  EXPECT_NEAR(set.bodyOffset.y, 0.2f, 1e-6f);
  IkChainSet_Clear(&set);
}

TEST_F(IkTest, ClearDestroysEveryTemplate) {
  ASSERT_TRUE(Load("a", {Limb(0, 5)}));
  ASSERT_TRUE(Load("b", {Limb(1, 5), Limb(2, 5)}));
  EXPECT_EQ(IkTemplates_Count(), 2);
  IkTemplates_Clear();
  EXPECT_EQ(IkTemplates_Count(), 0);
  EXPECT_EQ(IkTemplates_Find(NameHash_Compute("a")), nullptr);
  // Works only if the clear also freed the name, since a registered one is refused.
  ASSERT_TRUE(Load("a", {Limb(0, 5)}));  // usable again
}
