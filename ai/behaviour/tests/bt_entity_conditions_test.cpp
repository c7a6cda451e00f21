// Entity state conditions: health bands, current and available moves,
// accepted targets, cover shelter, expressions and shared navigation areas.
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/nodes/bt_entity_conditions.h"
#include "ai/behaviour/tests/bt_world_fixture.h"
#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/services/engine_entity_service.h"
#include "entity/core/guid_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/physical/physical_object.h"

namespace {

// Gives the tests a bare entity with a GUID and a moveManager slot, which each test fills and
// empties by hand.
class EntityCondGameObject : public GameObject {
 public:
  // EntityCore is a virtual base, so the most derived class has to construct it. Any EntityCore
  // initialiser in GameObject's own constructor is skipped here.
  explicit EntityCondGameObject(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
};

class EntityCondMove : public EngineMove {
 public:
  // Ignores the request and reads startable on each call, so a test can change the answer between
  // two calls without rebuilding the move.
  bool CanStart(const MoveRequest*) override { return startable; }
  bool startable = true;
};

// Writes the fields shared by 910 and 914 in stored order: entity binding, move id, then the
// expected byte. The version-0 body of 910 ends before that last byte.
std::vector<uint8_t> MoveFields(uint32_t guid, uint32_t moveId, uint8_t expected) {
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_EntityParam(guid));
  b.U32(moveId).U8(expected);
  return b.Take();
}

class BTEntityConditionsTest : public BTWorldTest {
 protected:
  // The base fixture is set up first, then the GUID table is reset, because several tests create
  // objects under the same GUIDs, 7000 and 8200.
  void SetUp() override {
    BTWorldTest::SetUp();
    EntityGuidTable_Reset();
  }
};

TEST_F(BTEntityConditionsTest, TheHealthBandOfTheOwner) {
  struct Case {
    float health, max;
    int32_t mode;
    float low, high;
    bool answer;
  };
  // The bounds are percentages of the maximum. 30 of 60 is 50, which mode 1 accepts inside 40 to
  // 60, and mode 0 accepts below a low bound of 60 but not at a low bound of exactly 50. A maximum
  // of 0 gives no percentage and answers no in modes 0, 1 and 2. In the band from -10 to 1e9,
  // counting it as 0 percent would wrongly answer yes. Mode 7 is no known mode and also answers
  // no.
  const Case cases[] = {
      {30, 60, 0, 50, 100, false}, {30, 60, 2, 50, 100, false}, {30, 60, 1, 40, 60, true},
      {30, 60, 0, 60, 100, true},  {30, 0, 0, 50, 100, false},  {30, 0, 1, -10, 1e9f, false},
      {30, 0, 2, -10, 100, false}, {30, 60, 7, 0, 100, false},
  };
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 7000);  // the owner's GUID
  for (const Case& c : cases) {
    object->health = c.health;
    object->maxHealth = c.max;
    ChunkBuilder b;
    b.I32(c.mode).F32(c.low).F32(c.high);
    BTConditionNode* n = Make(903, b.Take());
    EXPECT_EQ(n->Test(0), c.answer) << c.health << "/" << c.max << " mode " << c.mode;
  }
  // Made but never bound: mode 3 with thresholds 0.
  BTNode* raw = BTInstance_CreateNode(&world, 903);
  ASSERT_NE(raw, nullptr);
  // The object still holds 30 of 60 from the last row, so this no comes from the unbound node's
  // defaults and not from a missing owner.
  EXPECT_FALSE(static_cast<BTConditionNode*>(raw)->Test(0));
  BTNode_Destroy(raw);
  delete object;
}

// The answer is whether "this move is current" equals bit 0 of expected. With no manager the move
// is not current, so expected 0 answers yes and expected 1 answers no. Expected 2 has bit 0 clear
// and behaves as 0; expected 3 behaves as 1, so move 0x66 against a current 0x55 answers no. A
// missing entity is decided before that comparison: GUID 8300 answers no even with expected 0.
TEST_F(BTEntityConditionsTest, TheCurrentMoveAndTheExpectedAnswer) {
  auto* object = new EntityCondGameObject(8200);
  struct Case {
    bool manager, current;
    uint32_t moveId;
    uint8_t expected;
    bool answer;
  };
  // Move 0x55 is current when `current` is set; only bit 0 of expected counts.
  const Case cases[] = {
      {false, false, 0x55, 0, true}, {false, false, 0x55, 1, false}, {true, false, 0x55, 2, true},
      {true, true, 0x55, 1, true},   {true, true, 0x66, 1, false},   {true, true, 0x66, 3, false},
  };
  for (const Case& c : cases) {
    MoveManager* manager = c.manager ? new MoveManager(object) : nullptr;
    object->moveManager = manager;
    if (manager && c.current) {
      auto* move = new EntityCondMove;
      // Ties the new move to the manager and gives it id 0x55, the id the condition compares with
      // its own moveId.
      EngineMove_Construct(move, manager, 0x55);
      manager->current = move;
    }
    EXPECT_EQ(Make(910, MoveFields(8200, c.moveId, c.expected))->Test(0), c.answer)
        << c.manager << c.current << " expected " << int(c.expected);
    // Detached first, so that the manager is destroyed with no move current.
    if (manager) manager->current = nullptr;
    delete manager;
  }
  // The last row's manager is already deleted, so the pointer is cleared before the object is used
  // or destroyed again.
  object->moveManager = nullptr;
  // No such entity, and a version-0 body keeps expected 1.
  EXPECT_FALSE(Make(910, MoveFields(8300, 0x55, 0))->Test(0));
  // A version-0 body stops after the move id, so expected has to come from the definition's
  // default of 1.
  ChunkBuilder old;
  BTTreeWriter_Param(old, BTTreeWriter_EntityParam(8200));
  old.U32(0x55);
  EXPECT_EQ(Def<BTCurrentMoveDef>(Make(910, old.Take(), 0))->expected, 1);
  delete object;
}

// The node keeps its answer together with the frame it was worked out in, and asks the move again
// only after Step has advanced the frame. A change to startable therefore shows one Step later.
TEST_F(BTEntityConditionsTest, HasMoveAnswersOncePerRealFrame) {
  auto* object = new EntityCondGameObject(8200);
  object->moveManager = new MoveManager(object);
  auto* move = new EntityCondMove;
  EngineMove_Construct(move, object->moveManager, 0x77);

  // Creation counts as this frame's test, so the node gives its initial no although the move could
  // start.
  auto* fresh = Make<BTHasMoveNode>(914, MoveFields(8200, 0x77, 1));
  EXPECT_FALSE(fresh->Test(0)) << "tested in the frame it was made";
  Step();
  EXPECT_TRUE(fresh->Test(0));
  move->startable = false;
  EXPECT_TRUE(fresh->Test(0)) << "the same frame re-uses the answer";
  Step();
  EXPECT_FALSE(fresh->Test(0));

  // Expected 0 does not invert the answer as it does for 910. The move is made startable again
  // first, so that the expected byte alone can cause the no.
  auto* never = Make<BTHasMoveNode>(914, MoveFields(8200, 0x77, 0));
  move->startable = true;
  Step();
  EXPECT_FALSE(never->Test(0)) << "expected 0 always answers no";
  // Move 0x77 is still startable, so this no means that id 0x78 was not found in the manager.
  auto* missing = Make<BTHasMoveNode>(914, MoveFields(8200, 0x78, 1));
  Step();
  EXPECT_FALSE(missing->Test(0));
  // The manager was built on the object, so it is deleted while the object still exists.
  delete object->moveManager;
  object->moveManager = nullptr;
  delete object;
}

// Accepts any target and records what it was asked. The zero starting values let a test tell that
// no question arrived.
class TargetObserver : public BTInstance {
 public:
  using BTInstance::BTInstance;
  bool IsTargetValid(uint32_t id, float range) override {
    askedId = id;
    askedRange = range;
    return true;
  }
  uint32_t askedId = 0;
  float askedRange = 0;
};

// Supplies the GUID by which the condition finds the observer's instance in the instance list.
class ObserverOwner : public BTOwner {
 public:
  uint32_t GetGuid() override { return 8400; }
};

// The three bindings are, in order, the observer, the target and the range. The condition looks up
// the listed instance whose owner has the observer's GUID, 8400, and passes it target 8500 and
// range 12. The first node is tested before the observer is listed, so its no comes from the
// failed lookup.
TEST_F(BTEntityConditionsTest, ATargetIsAskedOfTheObserversInstance) {
  ObserverOwner observerOwner;
  TargetObserver observer(&observerOwner);
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_EntityParam(8400));
  BTTreeWriter_Param(b, BTTreeWriter_EntityParam(8500));
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(12.0f));
  const std::vector<uint8_t> fields = b.Take();
  EXPECT_FALSE(Make(911, fields)->Test(0)) << "the observer has no listed instance";
  ASSERT_NE(AIInstanceList_NewNode(&observer), nullptr);
  BTConditionNode* n = Make(911, fields);
  EXPECT_TRUE(n->Test(0));
  EXPECT_EQ(observer.askedId, 8500u);
  EXPECT_EQ(observer.askedRange, 12.0f);
  // Replaces the range binding in the node's definition with a point. The same node sees it on its
  // next Test, because the range is read from the definition each time.
  SetPoint(&Def<BTTargetValidDef>(n)->range, Vec3{1, 2, 3});
  // Cleared so that the 0 checked below proves the observer was not asked at all, rather than
  // asked and ignored.
  observer.askedId = 0;
  EXPECT_FALSE(n->Test(0)) << "a range that is no float";
  EXPECT_EQ(observer.askedId, 0u);
  // The observer is a local object, so it must leave the list before it goes out of scope.
  AIInstanceList_Remove(&observer);
}

// Knows one cover point, 9100, and answers the two shelter tests from separate flags, which shows
// which of them the condition used.
class CoverDouble : public EngineEntityService {
 public:
  bool CoverpointNode_FindById(uint32_t guid, CoverpointEntityView* out) override {
    if (guid != 9100) return false;
    *out = view;
    return true;
  }
  bool CoverpointNode_IsSheltered(uint32_t, const Vec3&) override { return standard; }
  bool CoverpointNode_IsShelteredExtended(uint32_t, const Vec3&) override { return extended; }
  CoverpointEntityView view;
  bool standard = false, extended = false;
};

TEST_F(BTEntityConditionsTest, ACoverPointSheltersOnlyWhileUsable) {
  CoverDouble cover;
  EngineEntityService_Install(&cover);
  struct Case {
    uint32_t guid, flags;
    uint8_t own, inherited, extendedTest;
    bool standard, extended, answer;
  };
  // The second and third rows set extendedTest and give the two shelter tests opposite answers,
  // and the result follows the extended one. In the last four rows both shelter tests say yes, so
  // each no has another cause: flags 0x0400 in place of 0x2000, inherited 0, own 3, or a GUID that
  // is not found.
  const Case cases[] = {
      {9100, 0x2000, 1, 1, 0, true, false, true}, {9100, 0x2000, 1, 1, 1, true, false, false},
      {9100, 0x2000, 1, 1, 1, false, true, true}, {9100, 0x0400, 1, 1, 0, true, true, false},
      {9100, 0x2000, 1, 0, 0, true, true, false}, {9100, 0x2000, 3, 1, 0, true, true, false},
      {9101, 0x2000, 1, 1, 0, true, true, false},
  };
  for (const Case& c : cases) {
    cover.view = CoverpointEntityView{c.flags, c.own, c.inherited};
    cover.standard = c.standard;
    cover.extended = c.extended;
    ChunkBuilder b;
    BTTreeWriter_Param(b, BTTreeWriter_EntityParam(c.guid));
    BTTreeWriter_Param(b, BTTreeWriter_PointParam(1, 0, 1));
    b.U8(c.extendedTest);
    EXPECT_EQ(Make(912, b.Take())->Test(0), c.answer) << std::hex << c.flags << " " << int(c.own) << int(c.inherited);
  }
  // The service is a local object, so it is uninstalled before it goes out of scope.
  EngineEntityService_Install(nullptr);
}

TEST_F(BTEntityConditionsTest, AnExpressionMustYieldABool) {
  const std::vector<uint8_t> empty = BTTreeWriter_WorldConditionFields(920);
  BTConditionNode* none = Make(920, empty);
  EXPECT_FALSE(none->Test(0));
  EXPECT_TRUE(none->flags & kBTNodeFailed) << "no expression";
  struct Case {
    bool isBool;
    bool answer;
  };
  // Each row makes a new node, so a Failed flag from an earlier row cannot carry over. The integer
  // is 1 on purpose: a non-zero number is not taken as true, it fails the node.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    BTConditionNode* n = Make(920, empty);
    auto* constant = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
    if (c.isBool) VariantPtr_SetBool(constant->value, true);
    else VariantPtr_SetInt(constant->value, 1);
    Def<BTExpressionDef>(n)->expression.root = constant;
    EXPECT_EQ(n->Test(0), c.answer);
    EXPECT_EQ((n->flags & kBTNodeFailed) != 0, !c.isBool) << "an integer result marks the node failed";
  }
}

// The navigation graph of the test graphs, driven from this fixture.
class NavRig : public NavGraphTest {
 public:
  // GoogleTest declares TestBody pure virtual, so an empty override is needed before the fixture
  // can be created as a plain object. The using lines make its protected members callable from
  // another test.
  void TestBody() override {}
  using NavGraphTest::Load;
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
};

TEST_F(BTEntityConditionsTest, SameNavAreaComparesTheNearestWaypoints) {
  NavRig nav;
  // GoogleTest runs SetUp and TearDown just for the fixture of the running test, so this borrowed
  // one is driven by hand.
  nav.SetUp();
  WaypointSpec a, b;
  a.areaId = 1;
  b.x = 10;
  b.areaId = 2;
  a.normalIndex = b.normalIndex = 252;
  ASSERT_TRUE(nav.Load({a, b}, {}));
  struct Case {
    Vec3 p, q;
    bool answer;
  };
  // Each position is matched to its nearest waypoint and the two area ids are compared. In the
  // first case 0.2 picks a (area 1) and x 10 picks b (area 2), so the answer is no. In the second,
  // 0.2 and -0.3 both pick a, so it is yes.
  for (const Case& c : {Case{{0.2f, 0, 0}, {10, 0, 0.3f}, false}, Case{{0.2f, 0, 0}, {-0.3f, 0, 0}, true}}) {
    auto* n = Make<BTSameNavAreaNode>(923, BTTreeWriter_WorldConditionFields(923));
    SetPoint(&Def<BTSameNavAreaDef>(n)->positionA, c.p);
    SetPoint(&Def<BTSameNavAreaDef>(n)->positionB, c.q);
    EXPECT_EQ(n->Test(0), c.answer);
    // 0xFFFF means no waypoint was found. Without this check, the no of the first case could also
    // come from a failed lookup.
    EXPECT_NE(n->waypointA, 0xFFFFu);
    EXPECT_NE(n->waypointB, 0xFFFFu);
  }
  // The two waypoints are saved with the node.
  auto* n = static_cast<BTSameNavAreaNode*>(made_.back());
  MemReadStream* w = MemReadStream_Create(256, true);
  n->Save(w);
  // Created by type and bound to no definition, so the waypoints it ends up with can come only
  // from the saved state.
  auto* restored = static_cast<BTSameNavAreaNode*>(BTInstance_CreateNode(&world, 923));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(restored->Load(&r));
  EXPECT_EQ(restored->waypointA, n->waypointA);
  EXPECT_EQ(restored->waypointB, n->waypointB);
  BTNode_Destroy(restored);
  // The reader works directly on this stream's buffer, so the stream is deleted after the load.
  delete w;
  nav.TearDown();
}

}  // namespace

namespace {

// Every world condition reads its definition's fields only after its own
// class test: bound to another class's definition (here the always-true
// 916) or to the empty definition of a removed tree, it answers no.
TEST_F(BTEntityConditionsTest, AConditionOfAnotherClassesDefinitionAnswersNo) {
  // The owner exists here, so a condition about the owner cannot answer no merely because its
  // entity is missing.
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 7000);
  for (uint32_t code : {903u, 904u, 905u, 906u, 910u, 911u, 912u, 913u, 914u, 918u, 919u, 920u, 921u, 922u, 923u}) {
    BTConditionSpec s;
    s.newestTypeVersion = s.typeVersion = 0;
    // Pairs definition class 916 with the runtime class under test, a mismatch that the
    // instantiated node has to detect itself.
    BTNodeSpec node = BTTreeWriter_Node(916, code);
    node.body = BTTreeWriter_ConditionBody(s);
    const uint32_t treeId = 300 + code;
    AddTree(treeId, node);
    bool ok = true;
    BTNode* n = BTInstance_InstantiateTree(&world, BTDefinitionRegistry_Find(treeId)->root, treeId, &ok);
    ASSERT_TRUE(ok && n && n->IsA(code)) << code;
    // 914 answers no in the frame it is made and repeats its answer within a frame. Without a Step
    // before each Test, its no would prove nothing about the definition check.
    Step();
    EXPECT_FALSE(static_cast<BTConditionNode*>(n)->Test(0)) << code;
    // The tree is removed while the node still lives. The node then sees an empty definition that
    // is not even a condition (900).
    BTDefinitionRegistry_Remove(treeId);
    EXPECT_FALSE(n->GetDefinition()->IsA(900));
    Step();
    EXPECT_FALSE(static_cast<BTConditionNode*>(n)->Test(1)) << code << " with the empty definition";
    BTNode_Destroy(n);
  }
  delete object;
}

}  // namespace

namespace {

// Every world condition reads each stored version the writer makes (the
// fuzz seeds carry them) whole, and what it saves reads back the same.
TEST_F(BTEntityConditionsTest, EveryStoredVersionIsReadWhole) {
  for (uint32_t code : {903u, 904u, 905u, 906u, 910u, 911u, 912u, 913u, 914u, 918u, 919u, 920u, 921u, 922u, 923u}) {
    BTConditionSpec s;
    s.newestTypeVersion = BTTreeWriter_WorldConditionNewest(code);
    for (uint32_t version = 0; version <= s.newestTypeVersion; ++version) {
      s.typeVersion = version;
      const std::vector<uint8_t> body =
          BTTreeWriter_WorldConditionBody(s, BTTreeWriter_WorldConditionFields(code, version));
      BTDefNode* d = BTDefNode_Create(code, code);
      ASSERT_TRUE(d && d->IsA(code) && d->IsA(900)) << code;
      MemReadStream whole(body.data(), uint32_t(body.size()));
      ChunkReader_EnterBody(&whole, uint32_t(body.size()));
      EXPECT_TRUE(d->Load(&whole));
      // The position is what proves the whole body was read: bytes left over would shift whatever
      // is stored next, and Load's result alone does not show them.
      EXPECT_EQ(whole.position, body.size()) << code << " v" << version;
      // (Bindings are saved in their full form, so compare a second round.)
      const std::vector<uint8_t> saved = SaveBody(d);
      BTDefNode* again = LoadBody(code, saved);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(SaveBody(again), saved) << code;
      delete again;
      delete d;
    }
    // A version past the newest keeps the defaults and reads only its word.
    if (code == 910) continue;  // its condition block comes first
    ChunkBuilder past;
    // The second word is a sentinel. A position of 4 shows that loading stopped after the version
    // word and did not take the sentinel for a field.
    past.U32(s.newestTypeVersion + 1).U32(0xDEADBEEF);
    const std::vector<uint8_t> pastBody = past.Take();
    MemReadStream in(pastBody.data(), uint32_t(pastBody.size()));
    ChunkReader_EnterBody(&in, uint32_t(pastBody.size()));
    BTDefNode* fresh = BTDefNode_Create(code, code);
    EXPECT_TRUE(fresh->Load(&in));
    EXPECT_EQ(in.position, 4u) << code;
    delete fresh;
  }
}

}  // namespace

namespace {

// Older saved states of the world conditions: the copies they held are read
// and dropped, so the whole record is consumed; a version past the newest
// is rejected after its word.
TEST_F(BTEntityConditionsTest, OlderSavedStatesAreReadWhole) {
  const BTParamSpec f = BTTreeWriter_FloatParam(1.0f);
  // extra holds the bytes that follow the common condition state in a record of that version.
  struct Case {
    uint32_t code, version;
    std::vector<uint8_t> extra;
    bool rejected;
  };
  auto params = [&](uint32_t n, std::vector<uint8_t> tail = {}) {
    ChunkBuilder b;
    for (uint32_t i = 0; i < n; ++i) BTTreeWriter_Param(b, f);
    b.Bytes(tail.data(), uint32_t(tail.size()));
    return b.Take();
  };
  auto words = [](std::initializer_list<uint32_t> ws) {
    ChunkBuilder b;
    for (uint32_t w : ws) b.U32(w);
    return b.Take();
  };
  ChunkBuilder v1of904;
  BTTreeWriter_Param(v1of904, f);
  v1of904.U32(5).F32(0).F32(0);
  BTTreeWriter_Param(v1of904, f);
  // Version 2 stores bindings where version 1 had two plain floats, so the two layouts differ in
  // length after the first binding and word.
  ChunkBuilder v2of904;
  BTTreeWriter_Param(v2of904, f);
  v2of904.U32(5);
  for (int i = 0; i < 3; ++i) BTTreeWriter_Param(v2of904, f);
  ChunkBuilder v0of906;
  BTTreeWriter_Param(v0of906, f);
  BTTreeWriter_Param(v0of906, f);
  v0of906.F32(0.5f).U8(1).U8(0);
  ChunkBuilder v1of910;
  BTTreeWriter_Param(v1of910, f);
  v1of910.U32(3).U8(1);
  ChunkBuilder v1of919;
  v1of919.U32(1).U32(7).U32(1).U32(0).U32(7).F32(1).NullString().U32(9).U32(9);
  // The rejected rows, 904 at version 4 and 912 at version 1, carry no extra bytes, because
  // reading must end at the version word.
  const Case cases[] = {
      {904, 0, words({1, 2, 3, 4}), false}, {904, 1, v1of904.Take(), false}, {904, 2, v2of904.Take(), false},
      {904, 4, {}, true},                   {906, 0, v0of906.Take(), false}, {910, 1, v1of910.Take(), false},
      {910, 0, params(1, words({3})), false}, {911, 0, params(3), false}, {919, 1, v1of919.Take(), false},
      {919, 0, words({8, 9}), false},       {920, 1, BTTreeWriter_WorldConditionFields(920), false},
      {923, 0, {}, false},
      {912, 1, {}, true},
  };
  for (const Case& c : cases) {
    BTNode* n = BTInstance_CreateNode(&world, c.code);
    ASSERT_NE(n, nullptr) << c.code;
    MemReadStream* w = MemReadStream_Create(256, true);
    ChunkWriter_WriteU32(w, c.version);
    // The common state is written by a new node of the same class and sits between the version
    // word and the old copies. A rejected record leaves it out, so its full length is the 4 bytes
    // of the version.
    if (!c.rejected) BTConditionNode_SaveState(static_cast<BTConditionNode*>(n), w);
    for (uint8_t byte : c.extra) ChunkWriter_WriteU8(w, byte);
    MemReadStream r(w->data, w->position);
    ChunkReader_EnterBody(&r, w->position);
    // Load answers true for a rejected version too, so rejection shows only in how far the stream
    // was read.
    EXPECT_TRUE(n->Load(&r)) << c.code << " v" << c.version;
    EXPECT_EQ(r.position, w->position) << c.code << " v" << c.version;
    delete w;
    BTNode_Destroy(n);
  }
}

}  // namespace
