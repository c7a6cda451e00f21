// Category-100 definitions: every class saves its newest version and reads
// it back unchanged; older versions of the turn-to and utility-choice
// bodies convert as stored data expects; hostile counts are refused.
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/streams/variant.h"

namespace {

// Drives action definitions through their stored form without running any behaviour. A body is
// either saved from a live definition or put together word by word with a ChunkBuilder in the
// order the loader reads, wrapped with a version number, and loaded into a definition of a given
// code. The tests then cast to the concrete class, look at its fields and delete it themselves.
// The closing test goes through the chunk dispatcher instead and inspects the tree left in the
// registry.
class BTActionDefsTest : public BTNodesTest {};

TEST_F(BTActionDefsTest, EveryClassRoundTripsAtItsNewestVersion) {
  for (uint32_t code = 101; code <= 123; ++code) {
    BTDefNode* d = BTDefNode_Create(code, code);
    ASSERT_NE(d, nullptr) << code;
    EXPECT_TRUE(d->IsA(code) && d->IsA(100) && d->IsA(99) && d->IsA(1)) << code;
    // The foreign code must differ from the node's own, so 101 is tested against 102 and the rest
    // against 101.
    EXPECT_FALSE(d->IsA(code == 101 ? 102 : 101)) << code;
    EXPECT_EQ(d->IsTransparent(), code == 116 || code == 119 || code == 120) << code;
    d->id = 40;
    d->enabled = 0;
    const std::vector<uint8_t> first = SaveBody(d);
    BTDefNode* back = LoadBody(code, first);
    EXPECT_EQ(back->id, 40u) << code;
    EXPECT_EQ(back->enabled, 0) << code;
    // Comparing a second save with the first covers the stored fields without naming them. A field
    // that neither Save nor Load handles would not show up here.
    EXPECT_EQ(SaveBody(back), first) << code;
    delete back;
    delete d;
  }
}

// Builds a body with one parameter followed by the attribute word. Nothing is written for a second
// parameter, which is why the loaded tolerance has to come from its default.
std::vector<uint8_t> TurnToV1(std::vector<uint32_t> path) {
  BTLeafSpec s;
  s.version = 1;
  s.newest = 3;
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, path, {}});
  b.U32(0x77);
  s.fields = b.Take();
  return BTTreeWriter_LeafBody(s);
}

TEST_F(BTActionDefsTest, TurnToVersionOneAimsAtThePosition) {
  struct Case {
    std::vector<uint32_t> stored;
    uint32_t path[3];
  };
  // The load puts one extra word in the first free path slot: slot 0 for an empty path, slot 2
  // after {5, 6}. A path that already fills its three slots stays as stored.
  const Case cases[] = {{{}, {0x02A6AF24u, 0, 0}},
                        {{5, 6}, {5, 6, 0x02A6AF24u}},
                        {{5, 6, 7}, {5, 6, 7}}};
  for (const Case& c : cases) {
    BTDefNode* d = LoadBody(104, TurnToV1(c.stored));
    auto* t = static_cast<BTActionDef*>(d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t->params[0].path[i], c.path[i]) << c.stored.size() << " " << i;
    EXPECT_EQ(t->attribute, 0x77u);
    EXPECT_TRUE(BTParam_IsConstFloat(&t->params[1], 3.0f));  // tolerance keeps its default
    delete d;
  }
}

TEST_F(BTActionDefsTest, UtilityChoiceVersions) {
  // Fresh: radius 50; a version-1 body: radius 5000, one consideration.
  BTDefNode* fresh = BTDefNode_Create(109, 109);
  EXPECT_TRUE(BTParam_IsConstFloat(&static_cast<BTUtilityChoiceDef*>(fresh)->radius, 50.0f));
  delete fresh;
  BTLeafSpec s;
  s.version = 1;
  s.newest = 5;
  ChunkBuilder b;
  // The count comes first, then the type word of the consideration, then its own fields. The order
  // of these calls is the stored layout, so moving one shifts everything read after it.
  b.U32(1).U32(4);  // one distance consideration
  b.U32(0).U32(0).U32(4).F32(0.5f).NullString().U32(0);
  for (int i = 0; i < 2; ++i) BTTreeWriter_Param(b, BTTreeWriter_FloatParam(1.0f));
  BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {0, 0, 0}, {}, {}});
  b.U32(0x11).U32(0x22);  // the output key
  s.fields = b.Take();
  BTDefNode* d = LoadBody(109, BTTreeWriter_LeafBody(s));
  auto* u = static_cast<BTUtilityChoiceDef*>(d);
  EXPECT_TRUE(BTParam_IsConstFloat(&u->radius, 5000.0f));
  // An assert rather than an expect, because the next line indexes the first consideration.
  ASSERT_EQ(u->considerationCount, 1u);
  EXPECT_EQ(u->considerations[0]->weight, 0.5f);
  ASSERT_NE(u->policy, nullptr);
  EXPECT_EQ(u->policy->type, 0u);
  const VariantValueRef* key = Variant_Cast<VariantValueRef>(u->output.value.value);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->payload.b, 0x22u);
  delete d;

  // A count beyond the bytes left is refused before anything is made.
  ChunkBuilder hostile;
  // The spec still says version 1 here. 0x40000000 entries of four bytes make 2^32, which wraps to
  // 0 in 32 bits, so a size check that multiplied in uint32_t would let this count through.
  hostile.U32(0x40000000u).U32(4);
  s.fields = hostile.Take();
  BTDefNode* h = BTDefNode_Create(109, 109);
  const std::vector<uint8_t> bytes = BTTreeWriter_LeafBody(s);
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  // Load is called directly because its return value is what matters. The count must still be 0
  // afterwards, since the definition is deleted in this state.
  EXPECT_FALSE(h->Load(&r));
  EXPECT_EQ(static_cast<BTUtilityChoiceDef*>(h)->considerationCount, 0u);
  delete h;

  // Version 5 with a type nobody makes ends the body there.
  s.version = 5;
  ChunkBuilder unknown;
  unknown.U8(1);
  BTTreeWriter_Param(unknown, BTTreeWriter_FloatParam(7.0f));
  BTTreeWriter_Param(unknown, BTParamSpec{7, 3, 6, {0, 0, 0}, {}, {}});
  unknown.U32(2).U32(0).U32(8).F32(1.0f).NullString().U32(4).U8(0);
  // One consideration is announced, with a type that has no class. The radius 7 and the source
  // kind 4 read before it are kept, while the count ends at 0 rather than the stored 1.
  unknown.U32(1).U32(500000);
  s.fields = unknown.Take();
  d = LoadBody(109, BTTreeWriter_LeafBody(s));
  u = static_cast<BTUtilityChoiceDef*>(d);
  EXPECT_TRUE(BTParam_IsConstFloat(&u->radius, 7.0f));
  EXPECT_EQ(static_cast<AIUtilityCandidateSource*>(u->source)->sourceKind, 4u);
  EXPECT_EQ(u->considerationCount, 0u);
  delete d;
}

}  // namespace

#include "resources/chunk_dispatcher.h"

namespace {

// The library fuzz seeds carry every class; with the classes registered
// the whole tree is kept and saves back to the same bodies.
TEST_F(BTActionDefsTest, TheFuzzSeedsCarryEveryClassWhole) {
  // Has to come before the dispatch loop, which relies on the installed handlers to turn chunks
  // into registry entries.
  BTLibraryChunks_Install();
  const std::vector<std::vector<uint8_t>> seeds = BTTreeWriter_LibraryFuzzSeeds();
  ASSERT_FALSE(seeds.empty());
  MemReadStream s(seeds.back().data(), uint32_t(seeds.back().size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  const BTTreeRecord* r = BTDefinitionRegistry_Find(13);
  ASSERT_NE(r, nullptr);
  uint32_t found = 0;
  for (uint32_t code = 101; code <= 123; ++code)
    for (BTDefNode* c = r->root->firstChild; c; c = c->nextSibling)
      if (c->typeCode == code && c->IsA(code)) {
        // The break counts a code once even if several children carry it, so 23 means that each
        // code from 101 to 123 occurs directly under the root.
        ++found;
        break;
      }
  EXPECT_EQ(found, 23u);
  BTDefNode* all = r->root->firstChild;
  while (all && all->typeCode != 908) all = all->nextSibling;
  ASSERT_NE(all, nullptr);
  uint32_t conditions = 0;
  for (BTDefNode* c = all->firstChild; c; c = c->nextSibling) conditions += c->IsA(900) ? 1 : 0;
  EXPECT_EQ(conditions, 6u);
}

}  // namespace
