// The steering leaves on a recording instance: turn to and look at, cover
// use and keep distance (with a stand-in move node child).
#include <cmath>
#include <string>
#include <vector>

#include "ai/actors/navigation/waypoint_query_node.h"
#include "ai/behaviour/nodes/bt_cover_use_node.h"
#include "ai/behaviour/nodes/bt_facing_nodes.h"
#include "ai/behaviour/nodes/bt_keep_distance_node.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/tests/bt_leaf_make.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "animation/services/engine_entity_service.h"
#include "entity/core/entity_core.h"
#include "entity/core/guid_table.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/variant.h"
#include "foundation/time/random.h"

namespace {

// An instance whose actor commands record what the nodes ask.
class SteeringInstance : public BTInstance {
 public:
  using BTInstance::BTInstance;
  // Answers the same position for whichever bone is asked and only notes the bone, so a test can
  // tell a node that measures from the eyes from one that uses bone 0.
  Vec3 GetActorPosition(uint32_t bone) override {
    bones.push_back(bone);
    return position;
  }
  void GetFacingTarget(Vec3* out) override { *out = facing; }
  void SetActorFacing(const Vec3& d, const BTCommandPriority& p) override {
    facingSet.push_back(d);
    // One list serves all the command overrides, so its last entry is the priority of the latest
    // command of whatever kind.
    priorities.push_back(p.priority);
  }
  void FacePoint(const Vec3& point, const BTCommandPriority& p) override {
    looks.push_back(point);
    priorities.push_back(p.priority);
  }
  Matrix3 GetActorOrientation() override { return orientation; }
  // Only records. The orientation, position and facing the nodes read back change when a test
  // assigns them, so an actor here does not turn or move by itself and a node goes on seeing the
  // old pose.
  void SetActorOrientation(const Matrix3& m, const BTCommandPriority& p) override {
    orientations.push_back(m);
    priorities.push_back(p.priority);
  }
  void SetActorVelocity(const Vec3& v, const BTCommandPriority& p) override {
    velocities.push_back(v);
    priorities.push_back(p.priority);
  }
  WaypointQueryNode* CreateWaypointQuery(uint32_t type) override {
    queries.push_back(type);
    // No query object is made, which keeps the keep-distance node waiting in its band; the
    // recorded type shows that it asked.
    return nullptr;
  }

  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 facing{0.0f, 0.0f, 1.0f};
  Matrix3 orientation = Matrix3_Identity();
  std::vector<uint32_t> bones, priorities, queries;
  std::vector<Vec3> facingSet, looks, velocities;
  std::vector<Matrix3> orientations;
};

// Writes the parameter bindings in order, then the tail as single bytes. With hasWord set, one
// bare word goes in after the first binding, as the facing leaves need: target, word, tolerance,
// flag bytes.
std::vector<uint8_t> Fields(const std::vector<BTParamSpec>& params, const std::vector<uint8_t>& tail = {},
                            uint32_t wordAfterFirst = 0, bool hasWord = false) {
  ChunkBuilder b;
  for (size_t i = 0; i < params.size(); ++i) {
    BTTreeWriter_Param(b, params[i]);
    if (i == 0 && hasWord) b.U32(wordAfterFirst);
  }
  for (uint8_t t : tail) b.U8(t);
  return b.Take();
}

class BTSteeringTest : public BTNodesTest {
 protected:
  BTLeafNode* Make(uint32_t typeCode, const std::vector<uint8_t>& fields) {
    BTLeafNode* n = BTNodes_MakeNewestLeaf(&actor, 4, typeCode, fields);
    EXPECT_NE(n, nullptr);
    return n;
  }
  // A second node of the tree made last.
  BTNode* Again() {
    // Builds from the definition that Make registered as tree 4, so it has to run before the
    // registry is cleared. The caller destroys the node.
    bool ok = true;
    return BTInstance_InstantiateTree(&actor, BTDefinitionRegistry_Find(4)->root, 4, &ok);
  }
  static void LoadState(BTNode* node, const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    EXPECT_TRUE(node->Load(&s));
  }
  SteeringInstance actor{&owner};
};

// ---- facing ----------------------------------------------------------------------------------

class BTFacingTest : public BTSteeringTest {
 protected:
  // Turn to (104) or look at (112) a constant point with a constant
  // tolerance and finishWhenFacing set.
  BTFacingNode* MakeFacing(uint32_t type, const Vec3& target, float tolerance, uint8_t keepUpright = 0) {
    const std::vector<BTParamSpec> p = {BTTreeWriter_PointParam(target.x, target.y, target.z),
                                        BTTreeWriter_FloatParam(tolerance)};
    // The first byte is finishWhenFacing. Only type 112 has a second one, keepUpright.
    std::vector<uint8_t> tail = {1};
    if (type == 112) tail.push_back(keepUpright);
    return static_cast<BTFacingNode*>(Make(type, Fields(p, tail, 0, true)));
  }
};

TEST_F(BTFacingTest, TurnToFinishesWhileTheFacingLiesWithinTheTolerance) {
  // Done needs the dot product of the facing with the direction to the target, here (1, 0, 0), to
  // exceed the cosine of the tolerance. At 30 degrees the cosine is about 0.866, so a facing with
  // x = 0.9 finishes and one with 0.8 does not. At 0 degrees even a perfect facing gives 1, which
  // does not exceed 1.
  struct Case {
    float tolerance;
    Vec3 facing;
    bool done;
  } cases[] = {
      {0.0f, {1, 0, 0}, false},     // c = 1 is below no dot product
      {180.0f, {0, 0, 1}, true},    // c = -1: at once
      {30.0f, {0.9f, 0, 0.43589f}, true},
      {30.0f, {0.8f, 0, 0.6f}, false},
      {-30.0f, {0.9f, 0, 0.43589f}, true},  // unclamped: cos(-30) = cos(30)
  };
  for (const Case& c : cases) {
    actor.facing = c.facing;
    BTFacingNode* n = MakeFacing(104, Vec3{10, 0, 0}, c.tolerance);
    // Drops the earlier bone queries so that the first entry is the one Start made.
    actor.bones.clear();
    EXPECT_TRUE(n->Start());
    EXPECT_EQ((n->flags & kBTNodeDone) != 0, c.done) << c.tolerance << " " << c.facing.x;
    ASSERT_FALSE(actor.facingSet.empty());
    EXPECT_FLOAT_EQ(actor.facingSet.back().x, 1.0f);  // normalised
    EXPECT_EQ(actor.priorities.back(), 4u);
    EXPECT_EQ(actor.bones.front(), kBTEyesBone);
    // Every update turns again; a facing that left the cone clears Done.
    actor.facing = Vec3{0, 0, 1};
    n->Update(0.1f);
    // The facing is now at right angles to the target, a dot product of 0. Of the cosines used
    // here only that of 180 degrees, -1, lies below it.
    EXPECT_EQ((n->flags & kBTNodeDone) != 0, c.tolerance == 180.0f);
    BTNode_Destroy(n);
    // Each pass registers tree 4 anew, so the old definition has to go. The node is destroyed
    // first because it still refers to that definition.
    BTDefinitionRegistry_Clear();
  }
}

TEST_F(BTFacingTest, LookAtClampsItsToleranceAndTurnToDoesNot) {
  struct Case {
    // Look at limits the angle to 0 to 180, while turn to hands it on as given. The difference
    // shows in the cone: 200 degrees has the same cosine as 160, so an unclamped 200 is narrower
    // than 180.
    uint32_t type;
    float given, used;
  } cases[] = {{112, 200.0f, 180.0f}, {112, -5.0f, 0.0f}, {112, 45.0f, 45.0f}, {104, 200.0f, 200.0f}, {104, -5.0f, -5.0f}};
  for (const Case& c : cases) {
    BTFacingNode* n = MakeFacing(c.type, Vec3{0, 0, 5}, c.given);
    float t = 0.0f;
    ASSERT_TRUE(n->GetTolerance(&t));
    EXPECT_FLOAT_EQ(t, c.used) << c.type << " " << c.given;
    BTNode_Destroy(n);
    BTDefinitionRegistry_Clear();
  }
}

TEST_F(BTFacingTest, LookAtOrientsAlongTheTargetAndKeepsUprightWhenAsked) {
  // Facing the target already (identity: third column +z): d = 1.
  BTFacingNode* n = MakeFacing(112, Vec3{0, 0, 5}, 10.0f);
  EXPECT_TRUE(n->Start());
  EXPECT_NE(n->flags & kBTNodeDone, 0u);
  ASSERT_EQ(actor.orientations.size(), 1u);
  const Vec3 forward = Matrix3_Column(actor.orientations[0], 2);
  EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
  EXPECT_EQ(actor.priorities.back(), 3u);
  // Look at measures from bone 0, where turn to asks for the eyes.
  EXPECT_EQ(actor.bones.back(), 0u);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  // A target to the side: the new orientation's third column is at right
  // angles to the old one, so a 10 degree cone does not hold.
  n = MakeFacing(112, Vec3{5, 0, 0}, 10.0f, 1);
  // The recorder leaves the actor's orientation at identity, so Done is judged by +z against +x: a
  // dot product of 0, below cos 10 of about 0.985.
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(n->flags & kBTNodeDone, 0u);
  Matrix3 upright;
  // Up is negative y here: the identity's second column is (0, 1, 0), and negated it gives the up
  // vector (0, -1, 0).
  Matrix3_FromForwardUp(&upright, Vec3{1, 0, 0}, Vec3_Neg(Matrix3_Column(Matrix3_Identity(), 1)));
  EXPECT_TRUE(Matrix3_NearlyEqual(actor.orientations.back(), upright));
  BTNode_Destroy(n);
}

TEST_F(BTFacingTest, ATargetAtTheActorGivesTheZeroDirection) {
  actor.position = Vec3{3, 4, 5};
  BTFacingNode* n = MakeFacing(104, Vec3{3, 4, 5}, 180.0f);
  EXPECT_TRUE(n->Start());
  // Target minus actor has no length, so normalising must yield zeros rather than divide by zero.
  const Vec3 d = actor.facingSet.back();
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 0.0f);
  EXPECT_EQ(d.z, 0.0f);
  EXPECT_NE(n->flags & kBTNodeDone, 0u);  // the facing's dot with it is 0, above cos 180
  BTNode_Destroy(n);
}

TEST_F(BTFacingTest, RestoredTargetAndToleranceWinOverTheDefinition) {
  for (uint32_t type : {104u, 112u}) {
    BTFacingNode* n = MakeFacing(type, Vec3{0, 0, 5}, 0.0f);
    ChunkBuilder own;
    // Saved target (7, 0, 0), tolerance 180 and finishWhenFacing as a word; look at adds
    // keepUpright. The definition points along +z with a tolerance of 0, which cannot finish, so
    // both a turn to +x and Done must come from the loaded values.
    own.F32(7).F32(0).F32(0).F32(180.0f).U32(1);
    if (type == 112) own.U32(0);
    LoadState(n, BTTreeWriter_LeafState(type == 104 ? 3 : 5, 1, 4, own.Take()));
    EXPECT_TRUE(n->Start());
    EXPECT_NE(n->flags & kBTNodeDone, 0u) << type;  // 180, not the definition's 0
    if (type == 104) {
      EXPECT_FLOAT_EQ(actor.facingSet.back().x, 1.0f);
    } else {
      EXPECT_NEAR(Matrix3_Column(actor.orientations.back(), 2).x, 1.0f, 1e-5f);
    }
    BTNode_Destroy(n);
    BTDefinitionRegistry_Clear();
  }
}

TEST_F(BTFacingTest, ATargetThatIsNotThreeFloatsRefusesStartAndFailsAnUpdate) {
  for (uint32_t type : {104u, 112u}) {
    std::vector<uint8_t> tail = {1};
    if (type == 112) tail.push_back(0);
    BTLeafNode* n = Make(type, Fields({BTTreeWriter_FloatParam(1.0f), BTTreeWriter_FloatParam(5.0f)}, tail, 0, true));
    EXPECT_FALSE(n->Start()) << type;
    EXPECT_EQ(n->flags & kBTNodeDone, 0u);
    // A refused Start reports through its return value alone and leaves the flags untouched.
    // Updating the node all the same is what marks it done and failed.
    n->Update(0.1f);
    EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed) << type;
    BTNode_Destroy(n);
    BTDefinitionRegistry_Clear();
  }
}

// ---- cover use -------------------------------------------------------------------------------

class CoverPoints : public EngineEntityService {
 public:
  // The service knows a single cover point, 8100, at the origin. Once removed is set, all three
  // lookups answer false, as they do for an unknown guid.
  bool CoverpointNode_Find(uint32_t guid, uint32_t* flags) override {
    if (guid != 8100 || removed) return false;
    *flags = coverFlags;
    return true;
  }
  bool CoverpointNode_GetPosition(uint32_t guid, Vec3* out) override {
    if (guid != 8100 || removed) return false;
    *out = Vec3{0, 0, 0};
    return true;
  }
  bool CoverpointNode_GetStandingPoint(uint32_t guid, uint32_t index, Vec3* out) override {
    if (guid != 8100 || removed || index >= 3) return false;
    *out = points[index];
    return true;
  }
  // Bit 0 allows the hold at cover and the bits above it count the standing points: 0x5 is two
  // points with the hold, 0x4 two points without, 0x2 one point, 0x1 the hold alone.
  uint32_t coverFlags = 0x5;  // two standing points, hold allowed
  bool removed = false;
  Vec3 points[3] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
};

class BTCoverUseTest : public BTSteeringTest {
 protected:
  void SetUp() override {
    BTSteeringTest::SetUp();
    EngineEntityService_Install(&cover);
    // A fixed seed makes the drawn timers and choices repeat from run to run, which the range and
    // frequency checks below rely on.
    Random_Seed(12345, 678);
  }
  void TearDown() override {
    EngineEntityService_Install(nullptr);
    BTSteeringTest::TearDown();
  }
  BTCoverUseNode* MakeCover(float wait, float hold) {
    return static_cast<BTCoverUseNode*>(Make(118, Fields({BTTreeWriter_EntityParam(8100, 0),
                                                          BTTreeWriter_FloatParam(wait), BTTreeWriter_FloatParam(hold)})));
  }
  CoverPoints cover;
};

TEST_F(BTCoverUseTest, WaitsAndHoldsLastAQuarterAroundTheirBase) {
  BTCoverUseNode* n = MakeCover(4.0f, 2.0f);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 500; ++i) {
    // Starting again draws a new wait each time: 4 gives 3 up to 5, and the hold of 2 gives 1.5 up
    // to 2.5.
    ASSERT_TRUE(n->Start());
    EXPECT_EQ(n->state, kCoverWaiting);
    lo = std::fmin(lo, n->timer);
    hi = std::fmax(hi, n->timer);
    n->SetState(kCoverHolding);
    EXPECT_GE(n->timer, 1.5f);
    EXPECT_LT(n->timer, 2.5f);
  }
  EXPECT_GE(lo, 3.0f);
  EXPECT_LT(hi, 5.0f);
  // The lowest 0.1 is a twentieth of the range, so 500 even draws all but surely land in it at
  // least once; a narrower spread would fail here.
  EXPECT_LT(lo, 3.1f);  // the whole range is used
  EXPECT_GT(hi, 4.9f);
  BTNode_Destroy(n);
}

TEST_F(BTCoverUseTest, ChoosingPicksEachStandingPointAndTheHoldEquallyOften) {
  BTCoverUseNode* n = MakeCover(1.0f, 1.0f);
  ASSERT_TRUE(n->Start());
  int counts[3] = {0, 0, 0};  // point 0, point 1, hold at cover
  for (int i = 0; i < 3000; ++i) {
    // Assigned directly, so that each round enters the choice from the same state without running
    // a transition. Three equal choices over 3000 rounds give about 1000 each, with a deviation
    // near 26, so the margin of 100 is wide.
    n->state = kCoverWaiting;
    n->SetState(kCoverChoosing);
    if (n->state == kCoverHoldingAtCover) ++counts[2];
    else if (n->state == kCoverSteppingOut && n->pointIndex < 2) ++counts[n->pointIndex];
    else ADD_FAILURE() << "state " << n->state << " point " << n->pointIndex;
  }
  for (int c : counts) {
    EXPECT_GT(c, 900);
    EXPECT_LT(c, 1100);
  }
  // Without the hold bit only the standing points are chosen; with neither
  // points nor the hold the node finishes with success.
  cover.coverFlags = 0x4;
  for (int i = 0; i < 50; ++i) {
    n->state = kCoverWaiting;
    n->SetState(kCoverChoosing);
    EXPECT_EQ(n->state, kCoverSteppingOut);
  }
  cover.coverFlags = 0x1;
  n->SetState(kCoverChoosing);
  EXPECT_EQ(n->state, kCoverHoldingAtCover);
  cover.coverFlags = 0x0;
  n->SetState(kCoverChoosing);
  // Having nothing to choose from is a success: Done is set and Failed is not.
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);
  BTNode_Destroy(n);
}

TEST_F(BTCoverUseTest, AnUnreachablePointEndsTheStepAfterTwoSecondsAndStopSendsZero) {
  cover.coverFlags = 0x2;  // one standing point, no hold
  // Too far to count as reached, and the recorded velocities do not move the actor, so only the
  // time limit can end the step.
  cover.points[0] = Vec3{10, 0, 0};
  BTCoverUseNode* n = MakeCover(0.1f, 1.0f);
  ASSERT_TRUE(n->Start());
  // A wait of 0.1 lasts at most 0.125 s, so one update of 0.5 s is sure to end it.
  n->Update(0.5f);  // the wait is over
  ASSERT_EQ(n->state, kCoverSteppingOut);
  actor.velocities.clear();
  for (int i = 0; i < 4; ++i) n->Update(0.5f);  // timer 0.5 .. 2.0: still steering
  ASSERT_EQ(actor.velocities.size(), 4u);
  EXPECT_FLOAT_EQ(actor.velocities[0].x, 5.0f);
  EXPECT_EQ(n->state, kCoverSteppingOut);
  // The limit itself still steers: the step ends only once the timer is past 2 s, and leaving it
  // sends one zero velocity.
  n->Update(0.5f);  // 2.5 s: holds where it stands, the steering stopped
  EXPECT_EQ(n->state, kCoverHolding);
  ASSERT_EQ(actor.velocities.size(), 5u);
  EXPECT_EQ(Vec3_LengthSq(actor.velocities.back()), 0.0f);
  EXPECT_EQ(actor.priorities.back(), 5u);

  // Stepping back to the cover point the actor stands on ends at once.
  n->SetState(kCoverSteppingBack);
  actor.position = Vec3{0.05f, 0, 0};
  // The cover point is at the origin, 0.05 away, which is near enough to count as reached.
  n->Update(0.1f);
  EXPECT_EQ(n->state, kCoverWaiting);

  n->SetState(kCoverSteppingOut);
  actor.velocities.clear();
  // Interrupted while stepping out, the node has to halt the actor itself, or the last steering
  // velocity would stay in force.
  n->Stop();
  ASSERT_EQ(actor.velocities.size(), 1u);
  EXPECT_EQ(Vec3_LengthSq(actor.velocities[0]), 0.0f);
  EXPECT_EQ(n->state, kCoverWaiting);
  BTNode_Destroy(n);
}

TEST_F(BTCoverUseTest, ARemovedCoverPointFinishesWithSuccessAndBadParametersRefuse) {
  BTCoverUseNode* n = MakeCover(4.0f, 1.0f);
  ASSERT_TRUE(n->Start());
  cover.removed = true;
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  BTLeafNode* bad = Make(118, Fields({BTTreeWriter_FloatParam(1.0f), BTTreeWriter_FloatParam(4.0f),
                                      BTTreeWriter_FloatParam(1.0f)}));
  // The first parameter is a float where an entity is wanted.
  EXPECT_FALSE(bad->Start());
  BTNode_Destroy(bad);
}

// ---- keep distance ---------------------------------------------------------------------------

// The target: an entity whose position property is set by the test.
class TargetEntity : public Entity {
 public:
  // EntityCore is a virtual base, so this most derived class has to construct it itself.
  explicit TargetEntity(EntityGuid guid) : EntityCore(), Entity(1, guid) {}
  bool GetProperty(uint32_t key, VariantPtr* out, const VariantPtr*) override {
    if (key != 0x02A6AF24u) return false;
    // Reads the member at each call, so a test moves the target just by assigning position.
    VariantPtr_SetVec3(out, position.x, position.y, position.z);
    return true;
  }
  Vec3 position{0, 0, 0};
};

// The move node child: a plain node whose flags the test sets.
class FakeMoveNode : public BTNode {
 public:
  FakeMoveNode(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  bool CanInterrupt() override { return interruptible; }
  // Static because the keep-distance node creates its child itself during Start; a test can thus
  // set the answer without holding the child. It outlives a test, so SetUp puts it back to true.
  static bool interruptible;
};
bool FakeMoveNode::interruptible = true;

class RecordingMove : public BTMoveCommands {
 public:
  uint32_t RequestPathTo(BTNode*, const Vec3& p) override {
    log += "request ";
    requested = p;
    return requestAnswer;
  }
  uint32_t GetRequestState(BTNode*) override { return requestState; }
  bool PlanPathAway(BTNode*, const Vec3&, float radius) override {
    log += "away ";
    awayRadius = radius;
    return true;
  }
  void SetSpeedScale(BTNode*, float s) override { scale = s; }
  bool StartMoving(BTNode*) override {
    log += "start ";
    return true;
  }
  void StopMoving(BTNode*) override { log += "stop "; }
  float RemainingPathLength(BTNode*, const Vec3&) override { return remaining; }
  std::string log;
  // Path answers as the tests use them: 2 is pending, 1 is ready and 0 is failed.
  uint32_t requestAnswer = 2, requestState = 2;
  Vec3 requested{0, 0, 0};
  float awayRadius = 0.0f, scale = 0.0f, remaining = 0.0f;
};

class BTKeepDistanceTest : public BTSteeringTest {
 protected:
  void SetUp() override {
    BTSteeringTest::SetUp();
    // The fake takes type 5 ahead of the real move node; TearDown gives it back.
    BTNodeFactory_Reset();
    // The first registration of a type is the one kept, so the fake must go in after the reset and
    // before the real classes. The size is passed along because the constructor builds the node in
    // memory it is given.
    BTNodeFactory_Register(kBTMoveNodeType, sizeof(FakeMoveNode),
                           [](void* memory, BTInstance* instance, uint32_t type) -> BTNode* {
                             return new (memory) FakeMoveNode(instance, type);
                           });
    AIBehaviour_RegisterClasses();
    FakeMoveNode::interruptible = true;
    EntityGuidTable_Reset();
    // Created after the guid table's reset, which would otherwise drop its entry and leave 9200
    // unresolved.
    target = new TargetEntity(9200);
    BTMoveCommands_Install(&move);
    Random_Seed(99, 7);
  }
  void TearDown() override {
    BTMoveCommands_Install(nullptr);
    // May be null when a test has already deleted the target; deleting null does nothing.
    delete target;
    BTSteeringTest::TearDown();
    // Clears out the fake so that later tests get the real move node for its type.
    BTNodeFactory_Reset();
    AIBehaviour_RegisterClasses();
  }
  BTKeepDistanceNode* MakeKeep(const BTParamSpec& min, const BTParamSpec& max) {
    return static_cast<BTKeepDistanceNode*>(Make(102, Fields({BTTreeWriter_EntityParam(9200, 1), min, max})));
  }
  BTKeepDistanceNode* MakeKeep() { return MakeKeep(BTTreeWriter_FloatParam(5.0f), BTTreeWriter_FloatParam(10.0f)); }
  TargetEntity* target = nullptr;
  RecordingMove move;
};

TEST_F(BTKeepDistanceTest, TheBandIsDrawnBetweenThreeAndSevenTenths) {
  BTKeepDistanceNode* n = MakeKeep();
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 400; ++i) {
    // Between 5 and 10 the preferred distance falls from 5 + 0.3 x 5 = 6.5 up to 5 + 0.7 x 5 =
    // 8.5. The limits are kept squared, 25 and 100.
    n->SetBand(5.0f, 10.0f);
    lo = std::fmin(lo, n->preferredDistance);
    hi = std::fmax(hi, n->preferredDistance);
    EXPECT_FLOAT_EQ(n->tolerance, 0.5f);
  }
  EXPECT_FLOAT_EQ(n->minDistanceSq, 25.0f);
  EXPECT_FLOAT_EQ(n->maxDistanceSq, 100.0f);
  EXPECT_GE(lo, 6.5f);
  EXPECT_LT(hi, 8.5f);
  EXPECT_LT(lo, 6.6f);
  EXPECT_GT(hi, 8.4f);
  BTNode_Destroy(n);
}

TEST_F(BTKeepDistanceTest, StartChoosesByTheZoneOfTheTarget) {
  struct Case {
    float x;
    uint32_t state;
    const char* log;
  } cases[] = {
      {4.0f, kKeepBackOff, "away start "},  // closer than min
      {12.0f, kKeepApproach, "request "},   // beyond max: the path is pending
      {7.0f, kKeepWait, "stop "},           // in the band: no flood query here, so it waits
  };
  for (const Case& c : cases) {
    target->position = Vec3{c.x, 0, 0};
    move.log.clear();
    actor.queries.clear();
    BTKeepDistanceNode* n = MakeKeep();
    EXPECT_TRUE(n->Start()) << c.x;
    EXPECT_EQ(n->state, c.state) << c.x;
    EXPECT_EQ(move.log, c.log) << c.x;
    EXPECT_EQ(n->targetGuid, 9200u);
    EXPECT_NE(n->moveChild, nullptr);
    if (c.state == kKeepBackOff) {
      // The preferred distance is random, so the radius is compared with what the node drew, not
      // with a constant.
      EXPECT_FLOAT_EQ(move.awayRadius, n->preferredDistance);
    }
    if (c.x == 7.0f) {
      EXPECT_EQ(actor.queries, std::vector<uint32_t>{102});
    }
    // Comes after the log is checked, and before the node is destroyed so that it lets go of its
    // move child first.
    n->Stop();
    BTNode_Destroy(n);
    BTDefinitionRegistry_Clear();
  }
}

TEST_F(BTKeepDistanceTest, WalkingUpMeasuresTheRemainingPath) {
  target->position = Vec3{12, 0, 0};
  // With an answer of 1 Start skips the approach state, which waits for a path, and walks straight
  // away.
  move.requestAnswer = 1;  // the path is ready at once
  move.remaining = 20.0f;
  BTKeepDistanceNode* n = MakeKeep();
  ASSERT_TRUE(n->Start());
  ASSERT_EQ(n->state, kKeepWalk);
  EXPECT_FLOAT_EQ(move.scale, 1.0f);  // 20 x 0.1 clamped
  n->Update(0.1f);
  EXPECT_EQ(n->state, kKeepWalk);
  // Zone 4 is beyond the maximum, as 20 exceeds 10. Zone 0 is closer than the minimum, as the 3
  // set below is less than 5.
  EXPECT_EQ(n->zone, 4u);
  // The straight distance stays 12, but only 3 m of path are left: too close.
  move.remaining = 3.0f;
  n->Update(0.1f);
  EXPECT_EQ(n->zone, 0u);
  EXPECT_EQ(n->state, kKeepBackOff);
  // A walk that cannot be interrupted keeps going whatever the zone.
  FakeMoveNode::interruptible = false;
  // Set directly to return to the walk without asking for a path again. The remaining 3 would call
  // for backing off, but the child's refusal holds the state while the speed still follows the
  // path: 3 x 0.1 = 0.3.
  n->state = kKeepWalk;
  n->Update(0.1f);
  EXPECT_EQ(n->state, kKeepWalk);
  EXPECT_FLOAT_EQ(move.scale, 0.3f);
  n->Stop();
  BTNode_Destroy(n);
}

TEST_F(BTKeepDistanceTest, WaitingLooksAtTheTargetThenRepositions) {
  target->position = Vec3{7, 0, 0};
  BTKeepDistanceNode* n = MakeKeep();
  ASSERT_TRUE(n->Start());
  ASSERT_EQ(n->state, kKeepWait);
  EXPECT_GE(n->timer, 5.0f);
  EXPECT_LT(n->timer, 15.0f);
  n->Update(0.1f);
  ASSERT_FALSE(actor.looks.empty());
  // Looks 1.5 above the target's position, up being negative y.
  EXPECT_FLOAT_EQ(actor.looks.back().y, -1.5f);
  EXPECT_EQ(actor.priorities.back(), 6u);
  // Less than one step of 0.1, so the next update runs the wait out.
  n->timer = 0.05f;
  actor.queries.clear();
  n->Update(0.1f);  // the wait is over: a new place is looked for
  EXPECT_EQ(actor.queries, std::vector<uint32_t>{102});
  // The target walked away: approach.
  target->position = Vec3{30, 0, 0};
  n->Update(0.1f);
  EXPECT_EQ(n->state, kKeepApproach);
  n->Stop();
  BTNode_Destroy(n);
}

TEST_F(BTKeepDistanceTest, FailuresAndRestart) {
  // A minimum that is not a float fails Start.
  BTKeepDistanceNode* n = MakeKeep(BTTreeWriter_PointParam(1, 2, 3), BTTreeWriter_FloatParam(10.0f));
  target->position = Vec3{7, 0, 0};
  EXPECT_FALSE(n->Start());
  // Unlike the facing leaves, this node marks itself done and failed when Start refuses.
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  // A failed path request and a lost target fail the node.
  target->position = Vec3{12, 0, 0};
  n = MakeKeep();
  ASSERT_TRUE(n->Start());
  // The request made in Start is still pending; the failure shows up when the next update polls
  // it.
  move.requestState = 0;
  n->Update(0.1f);
  EXPECT_EQ(n->flags & kBTNodeFailed, kBTNodeFailed);

  // Stop forgets the target and the child; a restart reads the binding again.
  n->Stop();
  EXPECT_EQ(n->targetGuid, kEntityGuidNone);
  EXPECT_EQ(n->moveChild, nullptr);
  EXPECT_EQ(n->firstChild, nullptr);
  move.requestState = 2;
  ASSERT_TRUE(n->Start());
  EXPECT_EQ(n->targetGuid, 9200u);
  EXPECT_EQ(n->flags & kBTNodeFailed, 0u);
  delete target;
  // Cleared so that TearDown does not delete the target a second time.
  target = nullptr;
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  n->Stop();
  BTNode_Destroy(n);
}

TEST_F(BTKeepDistanceTest, SavedStateRestoresTheBandAndTarget) {
  BTKeepDistanceNode* n = MakeKeep();
  for (uint32_t version : {0u, 2u}) {
    ChunkBuilder own;
    // Version 2 puts the target's guid ahead of the four floats and version 0 behind them. Read in
    // the wrong order, the guid's bits would land in a distance. Of the floats, 64 is the squared
    // maximum, 6 the preferred distance and 2.5 the timer.
    if (version == 2) own.U32(9200);
    own.F32(4).F32(64).F32(6).F32(2.5f);
    if (version == 0) own.U32(9200);
    LoadState(n, BTTreeWriter_LeafState(version, 1, 4, own.Take()));
    EXPECT_EQ(n->targetGuid, 9200u) << version;
    EXPECT_FLOAT_EQ(n->maxDistanceSq, 64.0f);
    EXPECT_FLOAT_EQ(n->preferredDistance, 6.0f);
    EXPECT_FLOAT_EQ(n->timer, 2.5f);
  }
  BTNode_Destroy(n);
}

}  // namespace

namespace {

// What a node saves, it reads back (the newest version of each class).
std::vector<uint8_t> SaveState(BTNode* n) {
  MemReadStream* w = MemReadStream_Create(256, true);
  n->Save(w);
  // Only the bytes written so far, copied out before the stream that owns them is deleted.
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

TEST_F(BTCoverUseTest, SavedStatesReadBack) {
  BTCoverUseNode* a = MakeCover(4.0f, 2.0f);
  a->coverGuid = 8100;
  a->state = kCoverHolding;
  a->timer = 1.25f;
  a->pointIndex = 1;
  BTCoverUseNode* b = static_cast<BTCoverUseNode*>(Again());
  LoadState(b, SaveState(a));
  EXPECT_EQ(b->coverGuid, 8100u);
  EXPECT_FLOAT_EQ(b->waitTime, a->waitTime);
  EXPECT_EQ(b->state, kCoverHolding);
  EXPECT_FLOAT_EQ(b->timer, 1.25f);
  EXPECT_EQ(b->pointIndex, 1u);
  BTNode_Destroy(a);
  BTNode_Destroy(b);
}

TEST_F(BTFacingTest, SavedStatesReadBackAndOldOnesAreSteppedOver) {
  BTFacingNode* a = MakeFacing(112, Vec3{0, 0, 5}, 10.0f);
  // All four values differ from the definition's, so a field left out of Save or Load would show
  // up in the second node.
  a->cachedTarget = Vec3{1, 2, 3};
  a->cachedTolerance = 33.0f;
  a->finishWhenFacing = 0;
  static_cast<BTLookAtNode*>(a)->keepUpright = 1;
  BTFacingNode* b = static_cast<BTFacingNode*>(Again());
  LoadState(b, SaveState(a));
  EXPECT_FLOAT_EQ(b->cachedTarget.z, 3.0f);
  EXPECT_FLOAT_EQ(b->cachedTolerance, 33.0f);
  EXPECT_EQ(b->finishWhenFacing, 0);
  EXPECT_EQ(static_cast<BTLookAtNode*>(b)->keepUpright, 1);
  BTNode_Destroy(a);
  BTNode_Destroy(b);
  BTDefinitionRegistry_Clear();

  // Turn to of version 1: a binding and two words dropped, nothing cached.
  BTFacingNode* old = MakeFacing(104, Vec3{0, 0, 5}, 10.0f);
  ChunkBuilder own;
  BTTreeWriter_Param(own, BTTreeWriter_FloatParam(1.0f));
  own.U32(7).U32(8);
  const std::vector<uint8_t> bytes = BTTreeWriter_LeafState(1, 1, 4, own.Take());
  // Read here rather than through LoadState, because the stream's end position is checked as well.
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  EXPECT_TRUE(old->Load(&s));
  // The dropped fields must still be consumed in full, or whatever follows this node in a stream
  // would be read from the wrong place.
  EXPECT_EQ(s.position, bytes.size());
  // The marker in x says that no target is cached, so the old state leaves the definition's
  // binding in charge.
  EXPECT_EQ(old->cachedTarget.x, kBTNotCached);
  BTNode_Destroy(old);
}

}  // namespace
