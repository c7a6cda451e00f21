// The game's definition types: every class reads back what it saves in the
// version it writes; older records convert as stored trees expect; the game
// versions of 111 and 905 take the engine's place.
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/variant.h"

namespace {

// Builds definition nodes through the factory, saves them with the fixture's SaveBody and reads
// them back with LoadBody, comparing single fields as well as whole byte vectors. Older or foreign
// records are put together by hand with the tree writer and go through the same loading path. The
// game's definitions are installed after the base fixture is up and its factory is cleared before
// the base is torn down, so no other test inherits them. Nodes that come from BTDefNode_Create or
// LoadBody belong to the test, which deletes them at its end.
class BTGameDefsTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    BTGameDefs_Install();
  }
  void TearDown() override {
    BTDefFactory_SetGame(nullptr);
    BTNodesTest::TearDown();
  }
  // Reads the leading little-endian word by shifting in bytes 3, 2, 1 and 0: E8 03 00 00 becomes
  // 0x3E8, which is 1000. The body must hold at least four bytes, as nothing checks its size.
  static uint32_t FirstWord(const std::vector<uint8_t>& body) {
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = (w << 8) | body[size_t(i)];
    return w;
  }
  // Holds when the parameter is of the variable kind and its value is a reference with this scope
  // in a and this name in b. The null test stands before the payload is read, so a failed cast
  // gives false rather than a crash.
  static bool IsVariableKey(const BTParam& p, uint32_t scope, uint32_t name) {
    const VariantValueRef* k = Variant_Cast<VariantValueRef>(p.value.value);
    return p.kind == kBTParamVariable && k && k->payload.a == scope && k->payload.b == name;
  }
};

// The saved column is the first word of the body that each class writes. For 905 that is the
// game's own 1000, which stands in front of the engine's record.
TEST_F(BTGameDefsTest, EveryClassRoundTripsInTheVersionItWrites) {
  struct Case {
    uint32_t code, category, saved;
  };
  const Case cases[] = {
      {111, 100, 0},   {905, 900, 1000}, {1002, 100, 4}, {1003, 100, 1}, {1006, 100, 0}, {1009, 100, 6},
      {1010, 100, 6},  {1011, 100, 0},   {1012, 100, 1}, {1013, 100, 6}, {1014, 100, 2}, {1015, 100, 0},
      {1016, 100, 1},  {1017, 100, 1},   {1018, 100, 1}, {1019, 100, 1}, {1020, 100, 1}, {1021, 100, 1},
      {1022, 100, 1},  {1023, 100, 0},   {1024, 100, 0}, {1025, 100, 1}, {1026, 100, 1}, {1027, 100, 1},
      {1028, 100, 1},  {1029, 100, 1},   {1030, 100, 2}, {1031, 100, 1}, {1032, 100, 1}, {1033, 100, 1},
      {1034, 100, 1},  {1035, 100, 0},   {2000, 700, 0}, {3000, 800, 0}, {3001, 800, 0}, {3002, 800, 1},
      {3003, 800, 0},  {4001, 900, 1},   {4002, 900, 0}, {4003, 900, 0}, {4004, 900, 0}, {4005, 900, 0},
  };
  for (const Case& c : cases) {
    BTDefNode* d = BTDefNode_Create(c.code, c.code);
    ASSERT_NE(d, nullptr) << c.code;
    EXPECT_TRUE(d->IsA(c.code) && d->IsA(c.category) && d->IsA(99) && d->IsA(1)) << c.code;
    // A class answers to its own code, so 1002 has to be tested against a different one, 1003; the
    // rest are tested against 1002.
    EXPECT_FALSE(d->IsA(c.code == 1002 ? 1003 : 1002)) << c.code;
    EXPECT_FALSE(d->IsTransparent()) << c.code;
    // An id of 41 differs from the 0 that a node keeps when its id is not read, so a skipped
    // common part would show up.
    d->id = 41;
    d->enabled = 0;
    const std::vector<uint8_t> first = SaveBody(d);
    EXPECT_EQ(FirstWord(first), c.saved) << c.code;
    BTDefNode* back = LoadBody(c.code, first);
    ASSERT_NE(back, nullptr) << c.code;
    EXPECT_EQ(back->id, 41u) << c.code;
    EXPECT_EQ(back->enabled, 0) << c.code;
    // Saving the loaded copy again covers the fields this loop does not name: one that is written
    // but not read back would change the bytes once its value differs from the default. A field
    // that is never written does not show here.
    EXPECT_EQ(SaveBody(back), first) << c.code;
    delete back;
    delete d;
  }
}

// 1001, 1036 and 4006 lie just outside the runs of codes in the table above, while 1004, 1005,
// 1007 and 1008 are gaps within one.
TEST_F(BTGameDefsTest, CodesWithoutAClassMakeNoNode) {
  for (uint32_t code : {1004u, 1005u, 1007u, 1008u, 1001u, 1036u, 4006u}) EXPECT_EQ(BTDefNode_Create(code, code), nullptr);
}

// Neighbouring fields get different values, such as 5 and 6, so that two reads in the wrong order
// are noticed. Fields left alone are checked too: distance must still be 1.0 and values[0] must
// still be -1.
TEST_F(BTGameDefsTest, OwnFieldsReadBackInOrder) {
  auto* s = static_cast<BTShootAtTargetDef*>(BTDefNode_Create(1002, 1002));
  s->finishWhenEmpty = 1;
  s->failWhenTargetDead = 0;
  s->altFire = 1;
  auto* p = static_cast<BTPointBeforeNodeDef*>(BTDefNode_Create(1013, 1013));
  p->outputScope = 5;
  p->outputName = 6;
  auto* t = static_cast<BTTagByOutcomeDef*>(BTDefNode_Create(3003, 3003));
  t->flags[2] = 1;
  t->values[1] = 9;
  auto* c = static_cast<BTPhaseCycleDef*>(BTDefNode_Create(2000, 2000));
  c->policy = 3;
  c->w[5] = 77;

  auto* s2 = static_cast<BTShootAtTargetDef*>(LoadBody(1002, SaveBody(s)));
  EXPECT_EQ(s2->finishWhenEmpty, 1);
  EXPECT_EQ(s2->failWhenTargetDead, 0);
  EXPECT_EQ(s2->altFire, 1);
  auto* p2 = static_cast<BTPointBeforeNodeDef*>(LoadBody(1013, SaveBody(p)));
  EXPECT_EQ(p2->outputScope, 5u);
  EXPECT_EQ(p2->outputName, 6u);
  EXPECT_TRUE(BTParam_IsConstFloat(&p2->distance, 1.0f));
  auto* t2 = static_cast<BTTagByOutcomeDef*>(LoadBody(3003, SaveBody(t)));
  EXPECT_EQ(t2->flags[2], 1);
  EXPECT_EQ(t2->values[1], 9);
  EXPECT_EQ(t2->values[0], -1);
  auto* c2 = static_cast<BTPhaseCycleDef*>(LoadBody(2000, SaveBody(c)));
  EXPECT_EQ(c2->policy, 3);
  EXPECT_EQ(c2->w[5], 77u);
  // The list type is spelled out because the pointers have different types, from which no common
  // element type could be deduced.
  for (BTDefNode* d : std::initializer_list<BTDefNode*>{s, s2, p, p2, t, t2, c, c2}) delete d;
}

// A version 1 record ends after the target parameter, so the three flags must come from the new
// node. failWhenTargetDead tells the most: it stays 1, where a field that was merely zeroed would
// read 0.
TEST_F(BTGameDefsTest, ShootAtTargetVersionOneKeepsItsFlagDefaults) {
  BTLeafSpec spec;
  spec.version = 1;
  spec.newest = 4;
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_EntityParam(12, 3));
  spec.fields = b.Take();
  auto* d = static_cast<BTShootAtTargetDef*>(LoadBody(1002, BTTreeWriter_LeafBody(spec)));
  EXPECT_EQ(d->finishWhenEmpty, 0);
  EXPECT_EQ(d->failWhenTargetDead, 1);
  EXPECT_EQ(d->altFire, 0);
  EXPECT_EQ(d->target.kind, kBTParamConstant);
  delete d;
}

TEST_F(BTGameDefsTest, ChooseCoverVersionZeroSharesTheFourthKey) {
  BTLeafSpec spec;
  spec.version = 0;
  spec.newest = 2;
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(1.0f));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(2.0f));
  // Two bare scope and name pairs follow the two full parameters. The pair (3, 0x33) becomes the
  // variable key of p[2], and (4, 0x44) is copied into p[3], p[4] and p[5].
  b.U32(3).U32(0x33).U32(4).U32(0x44);
  spec.fields = b.Take();
  const std::vector<uint8_t> body = BTTreeWriter_LeafBody(spec);
  auto* d = static_cast<BTChooseCoverPositionDef*>(LoadBody(1014, body));
  EXPECT_TRUE(BTParam_IsConstFloat(&d->p[1], 2.0f));
  EXPECT_TRUE(IsVariableKey(d->p[2], 3, 0x33));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(IsVariableKey(d->p[i], 4, 0x44)) << i;
  delete d;
}

TEST_F(BTGameDefsTest, StepAsideReadsVersionsOneAndTwoOnly) {
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(7.0f));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(8.0f));
  BTLeafSpec spec;
  spec.newest = 2;
  spec.common.id = 9;
  spec.fields = b.Take();
  // Version 0 is not read past its word: no id, the tick-on-done default.
  spec.version = 0;
  auto* d0 = static_cast<BTStepAsideDef*>(LoadBody(1030, BTTreeWriter_LeafBody(spec)));
  EXPECT_EQ(d0->id, 0u);
  EXPECT_EQ(d0->tickOnDone, 1);
  EXPECT_EQ(d0->p[0].kind, kBTParamVariable);
  // Version 1 reads p1 alone; the second binding stays in the stream.
  spec.version = 1;
  const std::vector<uint8_t> body = BTTreeWriter_LeafBody(spec);
  // The node is loaded by hand here because LoadBody hands back just the node, while this check
  // also needs the stream afterwards, to see that bytes are left in it.
  BTDefNode* raw = BTDefNode_Create(1030, 1030);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  ASSERT_TRUE(raw->Load(&s));
  auto* d1 = static_cast<BTStepAsideDef*>(raw);
  EXPECT_EQ(d1->id, 9u);
  EXPECT_TRUE(BTParam_IsConstFloat(&d1->p[0], 7.0f));
  EXPECT_EQ(d1->p[1].kind, kBTParamVariable);
  EXPECT_GT(ChunkReader_BytesAvailable(&s), 0u);
  delete d0;
  delete d1;
}

TEST_F(BTGameDefsTest, ReloadKeepsItsParameterOutOfTheStream) {
  auto* d = static_cast<BTReloadDef*>(BTDefNode_Create(1003, 1003));
  // The parameter's present value is destructed before the constant 4.0 is put in its place. The
  // saved body must then equal a version 1 leaf without any fields, and the loaded copy must hold
  // its default variable kind again.
  BTParam_Destruct(&d->param);
  BTParam_InitConstFloat(&d->param, 4.0f);
  const std::vector<uint8_t> body = SaveBody(d);
  BTLeafSpec spec;
  spec.version = 1;
  spec.newest = 1;
  EXPECT_EQ(body, BTTreeWriter_LeafBody(spec));
  auto* back = static_cast<BTReloadDef*>(LoadBody(1003, body));
  EXPECT_EQ(back->param.kind, kBTParamVariable);
  delete back;
  delete d;
}

TEST_F(BTGameDefsTest, LineOfSightLoadsTheEngineRecordAndSavesTheGameForm) {
  BTConditionSpec c;
  c.typeVersion = c.newestTypeVersion = BTTreeWriter_WorldConditionNewest(905);
  c.interval = BTTreeWriter_FloatParam(0.0f);
  const std::vector<uint8_t> engine = BTTreeWriter_WorldConditionBody(c, BTTreeWriter_WorldConditionFields(905));
  auto* d = static_cast<BTGameLineOfSightDef*>(LoadBody(905, engine));
  EXPECT_EQ(d->gameFlag, 0);
  EXPECT_EQ(d->excludeMask & 0x8000, 0);
  const std::vector<uint8_t> saved = SaveBody(d);
  EXPECT_EQ(FirstWord(saved), 1000u);
  // The engine's class is constructed directly, since the factory gives the game's class for 905.
  // It loads the same record, and what it saves must equal the game's body without the four bytes
  // of the leading word and the flag byte at the end.
  BTLineOfSightDef plain(905, 905);
  MemReadStream in(engine.data(), uint32_t(engine.size()));
  ChunkReader_EnterBody(&in, uint32_t(engine.size()));
  ASSERT_TRUE(plain.Load(&in));
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 4, saved.end() - 1), SaveBody(&plain));
  EXPECT_EQ(saved.back(), 0);
  // The game form with its flag set excludes the game's own bodies.
  std::vector<uint8_t> game = {0xE8, 0x03, 0, 0};
  // The game form is the word 1000 (0x3E8), then the engine's record complete with its own version
  // word, then one flag byte.
  game.insert(game.end(), engine.begin(), engine.end());
  game.push_back(1);
  auto* g = static_cast<BTGameLineOfSightDef*>(LoadBody(905, game));
  EXPECT_EQ(g->gameFlag, 1);
  // Comparing with the mask of d, loaded from the same engine record, shows that the flag adds bit
  // 0x8000 and changes no other bit.
  EXPECT_EQ(g->excludeMask, d->excludeMask | 0x8000);
  // Any other game version ends the read with the defaults.
  game[0] = 0xE9;
  // The word is now 0x3E9, or 1001. The flag byte at the end is still 1, so a gameFlag of 0 shows
  // that it was not taken over.
  auto* other = static_cast<BTGameLineOfSightDef*>(LoadBody(905, game));
  EXPECT_EQ(other->gameFlag, 0);
  delete other;
  delete g;
  delete d;
}

TEST_F(BTGameDefsTest, ConditionDefaultsAndTheQueryTypeWithoutAMaker) {
  auto* near = static_cast<BTNearCoverPositionDef*>(BTDefNode_Create(4002, 4002));
  const VariantEntityRef* ref = Variant_Cast<VariantEntityRef>(near->p[0].value.value);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->payload.guid, kEntityGuidNone);
  EXPECT_EQ(ref->payload.second, 56u);
  auto* seen = static_cast<BTPerceivedWithinDef*>(BTDefNode_Create(4003, 4003));
  const VariantTaggedInt* tag = Variant_Cast<VariantTaggedInt>(seen->p[3].value.value);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->payload.value, 0);
  EXPECT_EQ(tag->payload.tag, 0xE30ED2C5u);
  // No query maker for the type: the two bindings follow the type word.
  auto* q = static_cast<BTWaypointQueryFindsDef*>(BTDefNode_Create(4004, 4004));
  EXPECT_TRUE(BTParam_IsConstFloat(&q->interval, 0.0f));
  // p[1] is given 6.0 so that its position in the record can be checked. If the reader looked for
  // a query after type 77, the bindings behind it would be read from the wrong place.
  BTParam_Destruct(&q->p[1]);
  BTParam_InitConstFloat(&q->p[1], 6.0f);
  q->queryType = 77;
  auto* back = static_cast<BTWaypointQueryFindsDef*>(LoadBody(4004, SaveBody(q)));
  EXPECT_EQ(back->queryType, 77u);
  EXPECT_EQ(back->query, nullptr);
  EXPECT_TRUE(BTParam_IsConstFloat(&back->p[1], 6.0f));
  for (BTDefNode* d : std::initializer_list<BTDefNode*>{near, seen, q, back}) delete d;
}

}  // namespace
