// The soldier's move task on a real Character and brain whose position,
// facing and pace the test sets: the turn on the spot (message 186), the
// gait rows, cover, the arrival facing, the stream, and the brain's factory
// making the task for type 5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/movement/avoidance_list.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/actors/movement/path_detour_geometry.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"

namespace {

// A brain whose agent stands where the test puts it.
class PlacedBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  Vec3 GetActorPosition(uint32_t) override { return position; }
  Matrix3 GetActorOrientation() override { return orientation; }
  float GetEnclosingFactor(BTNode*) override { return pace; }
  Vec3 GetActorVelocity() override { return velocity; }
  bool GetActorBounds(Aabb*) override { return false; }  // the standing box
  bool GetActorBodyFlag0() override { return bodyFlag0; }
  Vec3 position{0, 0, 0};
  bool bodyFlag0 = false;
  Vec3 velocity{0, 0, 1};
  Matrix3 orientation = Matrix3_Identity();  // forward +z, right +x
  float pace = 0.5f;
};

// Keeps every message sent to a local object.
struct Sent : public NetDeliveryHooks {
  bool SendMessage(NetMessage* m) override {
    const auto* b = static_cast<const uint8_t*>(m->payload);
    messages.push_back({m->type, m->target, std::vector<uint8_t>(b, b + m->payloadLength)});
    return true;
  }
  struct Message {
    uint16_t type;
    uint32_t target;
    std::vector<uint8_t> payload;
  };
  std::vector<Message> messages;
};

template <class T>
T Word(const std::vector<uint8_t>& bytes, uint32_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

class CharacterMoveTaskTest : public AIActorBrainFixture {
 protected:
  void SetUp() override {
    AIActorBrainFixture::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&sent);
    soldier = Soldier(410);
    auto* agent = new CharacterAgent(soldier);
    agents_.push_back(agent);
    brain = new PlacedBrain(agent, agent);
    brains_.push_back(brain);
    brain->character = soldier;
    soldier->postureType = 0;
    task = new CharacterMoveTask(brain, 5);
    // A straight path 10 m along +z.
    for (float z : {0.0f, 5.0f, 10.0f})
      PolylineList_Append(&task->path, PolylineNodeData{kWaypointNone, kPolylineNoLinkSlot, 0, Vec3{0, 0, z}});
    task->cursor = task->path.head;
  }
  void TearDown() override {
    delete task;
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
    AIActorBrainFixture::TearDown();
  }
  // One movement application steering at the point.
  void SteerAt(Vec3 target) {
    task->cursor = task->path.head;
    task->follow.AdvanceCursor();
    task->follow.lookAheadPoint = target;
    task->follow.moveDirection = Vec3_Normalized(Vec3_Sub(target, brain->position));
    task->follow.ApplyMotion();
  }
  std::vector<Sent::Message> Turns() {
    std::vector<Sent::Message> out;
    for (const auto& m : sent.messages)
      if (m.type == kAITurnMessage) out.push_back(m);
    return out;
  }

  Sent sent;
  Character* soldier = nullptr;
  PlacedBrain* brain = nullptr;
  CharacterMoveTask* task = nullptr;
};

TEST_F(CharacterMoveTaskTest, TurnsOnTheSpotOnlyWhenTheWayLiesFarOffItsFacing) {
  // 90 degrees to the right with the facing goal already along: one turn,
  // the gait stays 0, and the next application walks (the turn is spent).
  brain->facingGoal = Vec3{1, 0, 0};
  SteerAt(Vec3{3, 0, 0});
  std::vector<Sent::Message> turns = Turns();
  ASSERT_EQ(turns.size(), 1u);
  const std::vector<uint8_t>& p = turns[0].payload;
  ASSERT_EQ(p.size(), kAITurnPayloadBytes);
  EXPECT_EQ(turns[0].target, soldier->guid);
  EXPECT_EQ(Word<uint32_t>(p, 0), NameHash_Compute("Corvane_Move_AITurn"));
  EXPECT_NEAR(Word<float>(p, 60), 1.5708f, 1e-3f);
  EXPECT_EQ(Word<int32_t>(p, 64), 3);  // calm: stance 3
  EXPECT_EQ(Word<int32_t>(p, 68), 1);  // posture 0
  for (uint32_t i = 4; i < 60; ++i) EXPECT_EQ(p[i], 0) << "byte " << i;
  EXPECT_EQ(soldier->gait, 0);
  EXPECT_EQ(task->turnSuppressed, 1);

  // To the left the angle is negative.
  task->turnSuppressed = 0;
  brain->facingGoal = Vec3{-1, 0, 0};
  SteerAt(Vec3{-3, 0, 0});
  ASSERT_EQ(Turns().size(), 2u);
  EXPECT_NEAR(Word<float>(Turns()[1].payload, 60), -1.5708f, 1e-3f);

  // 60 degrees (dot 0.5): no turn, it walks off.
  sent.messages.clear();
  task->turnSuppressed = 0;
  soldier->gait = 0;
  SteerAt(Vec3{std::sin(1.0472f), 0, std::cos(1.0472f)});
  EXPECT_TRUE(Turns().empty());
  EXPECT_EQ(soldier->gait, 2);
}

TEST_F(CharacterMoveTaskTest, NoTurnWhileTheTargetIsInSightWithFarToGo) {
  brain->facingGoal = Vec3{1, 0, 0};
  brain->CreateTargeting();
  ASSERT_NE(brain->targeting, nullptr);
  AIKnownTarget seen{};
  seen.entityId = 960;
  seen.state = kAIKnownPerceived;
  seen.age = 0.5f;
  brain->targeting->currentTarget = &seen;
  ASSERT_EQ(brain->GetTargetId(), 960u);
  SteerAt(Vec3{3, 0, 0});  // 10 m to go
  EXPECT_TRUE(Turns().empty());
  EXPECT_NE(soldier->gait, 0);

  // Seen too long ago, or too near the end: the turn comes back.
  seen.age = 1.5f;
  soldier->gait = 0;
  SteerAt(Vec3{3, 0, 0});
  EXPECT_EQ(Turns().size(), 1u);
  seen.age = 0.5f;
  soldier->gait = 0;
  task->turnSuppressed = 0;
  brain->position = Vec3{0, 0, 6};  // 4 m to go
  SteerAt(Vec3{3, 0, 6});
  EXPECT_EQ(Turns().size(), 2u);
  brain->targeting->currentTarget = nullptr;
}

TEST_F(CharacterMoveTaskTest, GaitFollowsThePaceAndTheLengthLeft) {
  struct Row {
    float pace, remaining;
    bool slowDown, slowOnly;
    int32_t gait;
  } rows[] = {
      {0.96f, 4.0f, true, false, 2},  {0.96f, 2.0f, true, false, 1}, {0.96f, 2.0f, false, false, 3},
      {0.96f, 8.0f, true, false, 3},  {0.04f, 8.0f, true, false, 1}, {0.5f, 8.0f, true, false, 2},
      {0.96f, 8.0f, true, true, 1},   {0.96f, 2.0f, true, true, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CharacterMoveTask_Gait(r.pace, r.remaining, r.slowDown, r.slowOnly), r.gait)
        << r.pace << " " << r.remaining << " " << r.slowDown << r.slowOnly;

  // Through the task: the pace and the path left from the character; cover
  // always stands.
  soldier->gait = 1;
  brain->pace = 0.96f;
  brain->position = Vec3{0, 0, 6};  // 4 m left
  SteerAt(Vec3{0, 0, 10});
  EXPECT_EQ(soldier->gait, 2);
  task->settings.slowDown = false;
  brain->position = Vec3{0, 0, 8};
  SteerAt(Vec3{0, 0, 10});
  EXPECT_EQ(soldier->gait, 3);
  soldier->postureType = 3;
  SteerAt(Vec3{0, 0, 10});
  EXPECT_EQ(soldier->gait, 0);
}

TEST_F(CharacterMoveTaskTest, FacesTheArrivalOrientationWithinTheLastTwoMetres) {
  Matrix3 west{};
  west.m[0][2] = -1.0f;  // third column (-1, 0, 0)
  west.m[1][1] = 1.0f;
  west.m[2][0] = 1.0f;
  task->hasArrivalOrientation = 1;
  task->arrivalOrientation = west;
  soldier->gait = 1;
  brain->position = Vec3{0, 0, 7};  // 3 m left: the way's own facing
  SteerAt(Vec3{0, 0, 10});
  EXPECT_NEAR(brain->facingGoal.z, 1.0f, 1e-4f);
  brain->position = Vec3{0, 0, 8.5f};
  SteerAt(Vec3{0, 0, 10});
  EXPECT_NEAR(brain->facingGoal.x, -1.0f, 1e-4f);
}

TEST_F(CharacterMoveTaskTest, AMoveSettingsChildSwitchesTheTurnTheSlowDownAndTheArrivalFacing) {
  CharacterMoveSettings s;
  s.slowDown = false;
  EXPECT_FALSE(AITask_FindModifierValue(task, &s));  // no child: untouched
  EXPECT_FALSE(s.slowDown);

  // The tree's settings node under the move node: turn off, a float where
  // the slow-down bool belongs (it stays on), arrival facing on.
  BTFlagGateDef def(kMoveSettingsNodeType, kMoveSettingsNodeType);
  VariantPtr_SetBool(&def.p[0].value, false);
  VariantPtr_SetFloat(&def.p[1].value, 1.0f);
  bool ok = true;
  BTNode* node = BTInstance_InstantiateTree(brain, &def, 0, &ok);
  ASSERT_TRUE(ok && node);
  BTNode_LinkChild(task, node);
  task->settings.slowDown = false;  // the node's answer wins over the default
  const CharacterMoveSettings got = task->Settings();
  EXPECT_FALSE(got.turnOnSpot);
  EXPECT_TRUE(got.slowDown);
  EXPECT_TRUE(got.faceArrival);

  // 90 degrees off with the facing goal along: no turn on the spot, a walk.
  brain->facingGoal = Vec3{1, 0, 0};
  soldier->gait = 0;
  SteerAt(Vec3{3, 0, 0});
  EXPECT_TRUE(Turns().empty());
  EXPECT_NE(soldier->gait, 0);
}

TEST_F(CharacterMoveTaskTest, TheTurningCircleLiesBesideTheWayAtThePace) {
  // Speed 2 over lookRange 1: circles of radius 2 centred 2 m to either
  // side of the soldier (looking along +z), their plane the horizontal.
  brain->velocity = Vec3{0, 0, 2};
  brain->lookRange = 1.0f;
  brain->lookGoal = Vec3{0, 0, 1};
  struct Row {
    Vec3 point;
    bool inside;
  } rows[] = {
      {{1.5f, 0, 0.5f}, true}, {{-1.5f, 0, 0.5f}, true}, {{1.5f, 5, 0.5f}, true},
      {{0, 0, 3}, false},      {{4, 0, 0}, false},        {{0, 0, 0}, false},  // on the rims
  };
  for (const Row& r : rows)
    EXPECT_EQ(AIActorBrain_IsInsideTurningCircle(brain, r.point), r.inside) << r.point.x << " " << r.point.y;
  brain->velocity = Vec3{0, 0, 0};
  EXPECT_FALSE(AIActorBrain_IsInsideTurningCircle(brain, Vec3{0.1f, 0, 0}));

  // Prone, the body's up axis is its orientation's second column: here +x,
  // so the circles stand above and below the soldier.
  brain->velocity = Vec3{0, 0, 2};
  soldier->postureType = 1;
  brain->orientation = Matrix3{};
  brain->orientation.m[0][1] = 1.0f;
  brain->orientation.m[1][0] = 1.0f;
  brain->orientation.m[2][2] = 1.0f;
  EXPECT_TRUE(AIActorBrain_IsInsideTurningCircle(brain, Vec3{0, 1.5f, 0.5f}));
  EXPECT_FALSE(AIActorBrain_IsInsideTurningCircle(brain, Vec3{1.5f, 0, 0.5f}));
  soldier->postureType = 0;

  // Arriving beside the goal at that pace lets the look sweep round.
  brain->orientation = Matrix3_Identity();
  task->cursor = task->path.tail->prev;
  brain->position = Vec3{0.15f, 0, 10};
  EXPECT_EQ(task->CheckArrival(), 1.0f);
  EXPECT_NEAR(brain->lookRange, 62.831856f, 1e-4f);
  // Ahead of the goal the circles miss it: the look range stays.
  brain->lookRange = 1.0f;
  brain->position = Vec3{0, 0, 9.9f};
  EXPECT_EQ(task->CheckArrival(), 1.0f);
  EXPECT_EQ(brain->lookRange, 1.0f);
}

TEST_F(CharacterMoveTaskTest, StreamsItsOwnFieldsAndReadsAPlainMoveNode) {
  task->mode = 1;
  task->forceNextMove = 0;
  task->turnSuppressed = 1;
  task->hasArrivalOrientation = 1;
  task->arrivalOrientation.m[0][0] = 0.25f;
  MemReadStream* w = MemReadStream_Create(1024, true);
  task->Save(w);
  std::vector<uint8_t> own(w->data, w->data + w->position);
  delete w;
  ASSERT_EQ(Word<uint32_t>(own, 0), kCharacterMoveTaskVersion);
  {
    CharacterMoveTask back(brain, 5);
    MemReadStream r(own.data(), uint32_t(own.size()));
    ASSERT_TRUE(back.Load(&r));
    EXPECT_EQ(back.mode, 1);
    EXPECT_EQ(back.forceNextMove, 0);
    EXPECT_EQ(back.turnSuppressed, 1);
    EXPECT_EQ(back.hasArrivalOrientation, 1);
    EXPECT_EQ(back.arrivalOrientation.m[0][0], 0.25f);
    EXPECT_EQ(back.path.count, 3u);
  }
  {  // The engine's block alone (its version word is below 1000).
    BTDefaultMoveNode plain(brain, 5);
    Polyline_CopyList(&plain.path, &task->path);
    MemReadStream* pw = MemReadStream_Create(1024, true);
    plain.Save(pw);
    std::vector<uint8_t> bytes(pw->data, pw->data + pw->position);
    delete pw;
    CharacterMoveTask back(brain, 5);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(back.Load(&r));
    EXPECT_EQ(back.path.count, 3u);
    EXPECT_EQ(back.mode, 0);
    EXPECT_EQ(back.forceNextMove, 1);
    EXPECT_EQ(back.hasArrivalOrientation, 0);
  }
  {  // Another version word: left as constructed.
    std::vector<uint8_t> other = own;
    other[0] = 0xE9;  // 1001
    CharacterMoveTask back(brain, 5);
    MemReadStream r(other.data(), uint32_t(other.size()));
    EXPECT_TRUE(back.Load(&r));
    EXPECT_EQ(back.path.count, 0u);
    EXPECT_EQ(back.turnSuppressed, 0);
  }
  {  // Cut short inside the task's own fields: refused.
    CharacterMoveTask back(brain, 5);
    MemReadStream r(own.data(), uint32_t(own.size() - 3));
    EXPECT_FALSE(back.Load(&r));
  }
}

TEST_F(CharacterMoveTaskTest, StopForgetsTheWalkAndTheBrainBuildsTheTaskForType5) {
  soldier->gait = 3;
  task->hasArrivalOrientation = 1;
  task->detourActive = 1;
  task->detourObstacle = 77;
  task->mode = 1;
  EXPECT_TRUE(task->StopMoving());
  EXPECT_EQ(soldier->gait, 0);
  EXPECT_EQ(task->hasArrivalOrientation, 0);
  EXPECT_EQ(task->detourActive, 0);
  EXPECT_EQ(task->detourObstacle, kEntityGuidNone);
  EXPECT_EQ(task->mode, 0);
  EXPECT_NEAR(brain->lookRange, 62.831856f, 1e-4f);

  EXPECT_EQ(brain->GetNodeSize(5), CharacterMoveTask_Size());
  alignas(16) static uint8_t memory[sizeof(CharacterMoveTask)];
  BTNode* made = brain->CreateNodeAt(5, memory);
  ASSERT_EQ(made, reinterpret_cast<BTNode*>(memory));
  EXPECT_TRUE(made->IsA(5));
  auto* move = static_cast<CharacterMoveTask*>(made);
  EXPECT_EQ(move->behaviours[0], &move->follow);
  EXPECT_EQ(move->detourObstacle, kEntityGuidNone);
  move->~CharacterMoveTask();
}


// ---- detours on a small world: a floor of waypoints 1.5 m apart (radius
// 1.5) from x -3 to 3 and z -1.5 to 12, the soldier at the origin walking
// along +z, and the bodies the test lists as its collector's finds.

class NavFloor : public NavGraphTest {
 public:
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
  void TestBody() override {}
  bool LoadFloor() {
    std::vector<WaypointSpec> w;
    for (int ix = -2; ix <= 2; ++ix)
      for (int iz = -1; iz <= 8; ++iz) {
        WaypointSpec s;
        s.x = 1.5f * float(ix);
        s.z = 1.5f * float(iz);
        s.radius = 1.5f;
        s.normalIndex = 252;
        w.push_back(s);
      }
    return Load(w, {});
  }
};

class CharacterDetourTest : public CharacterMoveTaskTest {
 protected:
  void SetUp() override {
    CharacterMoveTaskTest::SetUp();
    floor.SetUp();
    ASSERT_TRUE(floor.LoadFloor());
    task->currentBehaviour = &task->follow;
  }
  void TearDown() override {
    AvoidanceList_Clear(&brain->obstacles.found);
    floor.TearDown();
    CharacterMoveTaskTest::TearDown();
  }
  void Path(std::initializer_list<Vec3> points) {
    PolylineList_Clear(&task->path);
    for (const Vec3& p : points)
      PolylineList_Append(&task->path, PolylineNodeData{kWaypointNone, kPolylineNoLinkSlot, 0, p});
    task->cursor = task->path.head;
  }
  // An upright body standing on the floor at (x, z) with the half extents.
  static AvoidanceObstacle Body(uint32_t id, float x, float z, Vec3 half, Vec3 velocity = {0, 0, 0},
                                uint32_t flags = 0) {
    AvoidanceObstacle o;
    o.entityId = id;
    o.flags = flags;
    o.velocity = velocity;
    o.box.halfExtents = Vec4{half.x, half.y, half.z, 0};
    o.box.centre = Vec4{x, -half.y, z, 0};
    o.box.axes[0] = Vec4{1, 0, 0, 0};
    o.box.axes[1] = Vec4{0, 1, 0, 0};
    o.box.axes[2] = Vec4{0, 0, 1, 0};
    o.bounds = OrientedBox_WorldBounds(o.box);
    return o;
  }
  void List(const AvoidanceObstacle& o) { ASSERT_NE(AvoidanceList_Add(&brain->obstacles.found, o), nullptr); }
  // A registered soldier walking with the velocity, its box at (x, z).
  Character* Walker(uint32_t id, float x, float z, Vec3 velocity) {
    Character* c = Soldier(id);
    if (!CharacterRegistry_Find(id)) CharacterRegistry_Add(c);
    c->SetLinearVelocity(velocity);
    if (c->handle && c->handle->body && c->handle->type == kPhysicsBodyKeyframed) {
      // A keyframed body's velocity is its last step's travel.
      const PhysicsWorld* w = Physics_World();
      const float t = w->stepLength * (w->stepsThisFrame > 0.0f ? w->stepsThisFrame : 1.0f) * Physics_GetTimeScale();
      PhysicsBody* b = c->handle->body;
      b->previousCentre = Vec4{b->centre.x - velocity.x * t, b->centre.y - velocity.y * t, b->centre.z - velocity.z * t, 0};
    }
    const Vec3 got = c->GetVelocity();
    EXPECT_NEAR(got.x, velocity.x, 1e-3f);
    EXPECT_NEAR(got.z, velocity.z, 1e-3f);
    c->motionBox.box = Body(id, x, z, kSoldierHalf).box;
    return c;
  }
  std::vector<Vec3> Points() {
    std::vector<Vec3> out;
    for (const PolylineNode* n = task->path.head; n; n = n->next) out.push_back(n->position);
    return out;
  }
  static void ExpectAt(const Vec3& p, float x, float z) {
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.z, z, 1e-3f);
  }
  static constexpr Vec3 kSoldierHalf{0.3f, 0.9f, 0.3f};
  NavFloor floor;
};

TEST_F(CharacterDetourTest, GoesRoundAStandingSoldierOnTheSideTheWayBends) {
  // The way bends right past the soldier 3 m ahead; the point inside him
  // goes, two corners of his widened footprint come in on the right.
  Path({{0, 0, 0}, {0.2f, 0, 3.5f}, {0.5f, 0, 6}, {0.5f, 0, 10}});
  List(Body(500, 0, 3, kSoldierHalf));
  task->PlanDetours();
  const std::vector<Vec3> p = Points();
  ASSERT_EQ(p.size(), 5u);
  ExpectAt(p[0], 0, 0);
  ExpectAt(p[1], 1.3f, 1.7f);
  ExpectAt(p[2], 1.3f, 4.3f);
  ExpectAt(p[3], 0.5f, 6);
  const PolylineNode* corner = task->path.head->next;
  EXPECT_EQ(corner->flags, 0x81);
  EXPECT_EQ(corner->linkSlot, 0xFF);
  EXPECT_NE(corner->waypoint, kWaypointNone);
  EXPECT_EQ(task->detourActive, 1);
  EXPECT_EQ(task->detourObstacle, 500u);
  EXPECT_EQ(task->detourPoint, nullptr);

  // The same standing soldier found again changes nothing more.
  task->PlanDetours();
  EXPECT_EQ(Points().size(), 5u);
  EXPECT_EQ(task->flags & kBTNodeFailed, 0u);

  // He moves away: the corner detour ends, its points stay.
  brain->obstacles.found.head->record->bounds.minX += 1.0f;
  brain->obstacles.found.head->record->bounds.maxX += 1.0f;
  task->CheckDetour();
  EXPECT_EQ(task->detourActive, 0);
  EXPECT_EQ(task->detourObstacle, kEntityGuidNone);
  EXPECT_EQ(Points().size(), 5u);
}

// Bypassed once, the same standing soldier with the steering target inside
// him fails the move, unless the instance's flag lets the character on.
TEST_F(CharacterDetourTest, ASteeringTargetInsideTheBypassedSoldierFailsTheMoveUnlessTheFlagIsSet) {
  for (bool flag : {true, false}) {
    SCOPED_TRACE(flag ? "flag set" : "flag clear");
    Path({{0, 0, 0}, {0.2f, 0, 3.5f}, {0.5f, 0, 6}, {0.5f, 0, 10}});
    AvoidanceList_Clear(&brain->obstacles.found);
    List(Body(500, 0, 3, kSoldierHalf));
    task->detourActive = 0;
    task->detourObstacle = kEntityGuidNone;
    task->flags &= ~(kBTNodeDone | kBTNodeFailed);
    task->PlanDetours();
    ASSERT_EQ(task->detourObstacle, 500u);
    // A new path runs through him again, the steering target inside him.
    Path({{0, 0, 0}, {0.2f, 0, 3.5f}, {0.5f, 0, 6}, {0.5f, 0, 10}});
    task->follow.lookAheadPoint = Vec3{0, 0, 3};
    brain->bodyFlag0 = flag;
    task->PlanDetours();
    EXPECT_EQ((task->flags & kBTNodeFailed) != 0, !flag);
    EXPECT_EQ((task->flags & kBTNodeDone) != 0, !flag);
  }
}

TEST_F(CharacterDetourTest, StepsAsideFromAnApproachingSoldierAwayFromHisWay) {
  Path({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
  // He comes on and drifts towards +x: the step is to -x.
  const Vec3 v = Vec3_Normalized(Vec3{0.3f, 0, -1});
  Character* other = Walker(510, 0, 3, v);
  List(Body(510, 0, 3, kSoldierHalf, v));
  task->PlanDetours();
  std::vector<Vec3> p = Points();
  ASSERT_EQ(p.size(), 4u);
  ExpectAt(p[1], -1, 3);
  ASSERT_NE(task->detourPoint, nullptr);
  EXPECT_EQ(task->detourPoint, task->path.head->next);
  EXPECT_EQ(task->detourPoint->flags, 0x80);
  EXPECT_EQ(task->detourObstacle, 510u);

  // He has walked off the stretch: the sidestep point goes.
  other->motionBox.box = Body(510, 0, 20, kSoldierHalf).box;
  task->CheckDetour();
  EXPECT_EQ(Points().size(), 3u);
  EXPECT_EQ(task->detourPoint, nullptr);
  EXPECT_EQ(task->detourActive, 0);
}

TEST_F(CharacterDetourTest, TakesTheWiderStepWhenTheNearOneIsTaken) {
  Path({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
  const Vec3 v = Vec3_Normalized(Vec3{0.3f, 0, -1});
  Walker(520, 0, 3, v);
  List(Body(520, 0, 3, kSoldierHalf, v));
  List(Body(521, -0.8f, 3, Vec3{0.1f, 0.5f, 0.1f}));  // a crate where the 1 m step would stand
  task->PlanDetours();
  const std::vector<Vec3> p = Points();
  ASSERT_EQ(p.size(), 4u);
  ExpectAt(p[1], -1.5f, 3);
}

TEST_F(CharacterDetourTest, LeavesThePathAloneForBodiesThatDoNotCount) {
  struct Case {
    const char* what;
    AvoidanceObstacle body;
    Vec3 walkerVelocity;  // non-zero: the body is a registered soldier walking so
  } cases[] = {
      {"walking the same way", Body(530, 0, 3, kSoldierHalf, Vec3{0, 0, 1}), Vec3{0, 0, 1}},
      {"beyond 5 m of path", Body(531, 0, 8, kSoldierHalf), Vec3{0, 0, 0}},
      {"soft, gated and unknown", Body(532, 0, 3, kSoldierHalf, Vec3{0, 0, 0}, kAvoidSoft | kAvoidTargetGated),
       Vec3{0, 0, 0}},
      {"beside the path", Body(533, 1.5f, 3, kSoldierHalf), Vec3{0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}});
    AvoidanceList_Clear(&brain->obstacles.found);
    if (Vec3_LengthSq(c.walkerVelocity) > 0.0f) Walker(c.body.entityId, 0, 3, c.walkerVelocity);
    List(c.body);
    task->PlanDetours();
    EXPECT_EQ(Points().size(), 3u);
    EXPECT_EQ(task->detourActive, 0);
  }
}

TEST_F(CharacterDetourTest, AStretchWithoutASideGivesNoStepAndNoNaN) {
  // A straight drop: the side of a vertical stretch is zero, no candidate.
  Path({{0, 0, 0}, {0, 5, 0}, {0, 9, 0}});
  const Vec3 v{0, -1, 0};
  Walker(550, 0, 0, v);
  AvoidanceObstacle o = Body(550, 0, 0, kSoldierHalf, v);
  o.box.centre.y = 2.5f;
  o.bounds = OrientedBox_WorldBounds(o.box);
  List(o);
  brain->velocity = Vec3{0, 1, 0};
  task->PlanDetours();
  EXPECT_EQ(Points().size(), 3u);
  for (const Vec3& p : Points()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_EQ(task->detourPoint, nullptr);
}

TEST_F(CharacterDetourTest, NavigableAndFreePoints) {
  EXPECT_TRUE(task->IsPointNavigable(Vec3{0, 0, 3}, 0xFFFF));
  EXPECT_TRUE(task->IsPointNavigable(Vec3{0, 0, 3}, 0));
  EXPECT_FALSE(task->IsPointNavigable(Vec3{0, 0, 3}, 7));    // another group
  EXPECT_FALSE(task->IsPointNavigable(Vec3{0, 0, 40}, 0xFFFF));  // off the floor
  List(Body(540, 0, 3, kSoldierHalf, Vec3{0, 0, 0}, kAvoidSoft));
  EXPECT_FALSE(task->IsPointFree(Vec3{0, 0, 3}, 0xFFFF));  // soft bodies count here
  EXPECT_TRUE(task->IsPointFree(Vec3{1.5f, 0, 3}, 0xFFFF));
}


// Anchor point 7400 holding x below -2 m (the floor's left column); whether
// it runs is the test's.
class HeldAnchor : public BrainTestSquads {
 public:
  bool Anchor_IsActive(uint32_t id) override { return id == 7400 && active; }
  bool Anchor_Contains(uint32_t id, const Vec3& p, bool* inside) override {
    if (id != 7400) return false;
    *inside = p.x < edge;
    return true;
  }
  bool active = true;
  float edge = -2.0f;
};

// A soldier held to its running anchor point finds no waypoint outside the
// anchor's area and takes no link that ends there; so do the searches'
// copies of its filter.
TEST_F(CharacterDetourTest, AHeldSoldierStaysInsideItsRunningAnchor) {
  HeldAnchor anchors;
  GameEntitiesPlayerInfo_Install(&anchors);
  GameEntitiesPlayerTeams_Install(&anchors);
  GameEntitiesAreas_Install(&anchors);
  GameEntitiesSquads_Install(&anchors);
  GameEntitiesAiMarkup_Install(&anchors);
  soldier->anchorId = 7400;
  const Vec3 outside{3, 0, 3}, inside{-3, 0, 3};
  struct Case {
    const char* what;
    bool held;
    bool running;
    uint32_t anchor;
    bool outsideNavigable;
  } cases[] = {
      {"not held", false, true, 7400, true},
      {"held, anchor not running", true, false, 7400, true},
      {"held, no such anchor", true, true, 7401, true},
      {"held, running anchor", true, true, 7400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soldier->modeFlags = c.held ? (soldier->modeFlags | kCharMoveHeldToAnchor) : (soldier->modeFlags & ~kCharMoveHeldToAnchor);
    soldier->anchorId = c.anchor;
    anchors.active = c.running;
    EXPECT_EQ(task->IsPointNavigable(outside, 0xFFFF), c.outsideNavigable);
    EXPECT_TRUE(task->IsPointNavigable(inside, 0xFFFF));
  }
  // The filter the trees' nodes reach took the character and its anchor.
  const WaypointFilter* f = brain->GetNavFilter();
  EXPECT_EQ(brain->pathFilter.character, soldier);
  EXPECT_EQ(brain->pathFilter.anchorId, 7400u);
  const WaypointTable* t = WaypointTable_Get();
  const uint16_t out = Waypoint_FindNearest(outside, BTInstance_DefaultNavFilter());
  const uint16_t in = Waypoint_FindNearest(inside, BTInstance_DefaultNavFilter());
  ASSERT_LT(out, t->count);
  ASSERT_LT(in, t->count);
  EXPECT_FALSE(f->Accept(&t->waypoints[out]));
  EXPECT_TRUE(f->Accept(&t->waypoints[in]));
  WaypointLink toOutside{out, 0, 0, 0}, toInside{in, 0, 0, 0}, masked{in, 2, 0, 0};
  EXPECT_FALSE(f->AcceptLink(&toOutside));
  EXPECT_TRUE(f->AcceptLink(&toInside));
  EXPECT_FALSE(f->AcceptLink(&masked)) << "the link mask still applies";
  WaypointFilter* copy = WaypointFilter_Clone(f);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->Accept(&t->waypoints[out]));
  delete copy;
  // The filter prices a link at the search's own cost.
  EXPECT_FLOAT_EQ(brain->pathFilter.LinkCost(&t->waypoints[in], &toInside, 3.5f), 3.5f);
  // The Character's frame holds the soldier while it stands inside its
  // anchor (it stands at the origin) and lets it go outside.
  soldier->anchorId = 7400;
  soldier->modeFlags &= ~kCharMoveHeldToAnchor;
  anchors.edge = 1.0f;
  Character_UpdateAnchor(soldier);
  EXPECT_TRUE(soldier->modeFlags & kCharMoveHeldToAnchor);
  anchors.edge = -2.0f;
  Character_UpdateAnchor(soldier);
  EXPECT_FALSE(soldier->modeFlags & kCharMoveHeldToAnchor);
  GameEntitiesPlayerInfo_Install(&squads);
  GameEntitiesPlayerTeams_Install(&squads);
  GameEntitiesAreas_Install(&squads);
  GameEntitiesSquads_Install(&squads);
  GameEntitiesAiMarkup_Install(&squads);
}


// The whole walk: a soldier follows a path over the floor's waypoints past a
// soldier standing on it 3 m ahead, first turning about on the spot (the
// test plays the AITurn the task asks for), and stops at the goal facing
// the way it was asked to.
TEST_F(CharacterDetourTest, WalksRoundAStandingBodyToItsGoalAndStopsFacingTheRequestedWay) {
  const WaypointFilter* f = brain->GetNavFilter();
  PolylineList_Clear(&task->path);
  for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{0, 0, 5}, Vec3{0, 0, 9}, Vec3{-3, 0, 9}})
    PolylineList_Append(&task->path, PolylineNodeData{Waypoint_FindNearest(p, f), kPolylineNoLinkSlot, 0, p});
  task->cursor = task->path.head;
  task->currentBehaviour = nullptr;
  const AvoidanceObstacle standing = Body(600, 0, 3, kSoldierHalf);
  List(standing);
  task->hasArrivalOrientation = 1;
  task->arrivalOrientation = Matrix3_Identity();  // face +z at the goal
  const Aabb local = task->LocalBox();
  brain->pace = 0.5f;
  Matrix3_FromDirection(&brain->orientation, Vec3{0, 0, -1});  // standing with its back to the way

  ASSERT_TRUE(task->StartMoving());
  EXPECT_EQ(task->mode, 1);
  // Standing, it asks to turn about before it walks.
  ASSERT_EQ(Turns().size(), 1u);
  EXPECT_NEAR(std::fabs(Word<float>(Turns()[0].payload, 60)), 3.14159f, 1e-3f);
  Matrix3_FromDirection(&brain->orientation, Vec3{0, 0, 1});
  uint32_t turns = 0;
  bool touched = false;
  int steps = 0;
  for (; steps < 600 && task->moveState == kBTMoveStateMoving; ++steps) {
    const size_t before = Turns().size();
    task->Update(0.1f);
    task->Tick(0.1f);
    if (Turns().size() > before) {
      // The actor's AITurn: the body turns to the way ahead.
      ++turns;
      Matrix3_FromDirection(&brain->orientation, task->follow.moveDirection);
      continue;
    }
    if (soldier->gait > 0) {
      const Vec3 d = task->follow.moveDirection;
      brain->position = Vec3_Add(brain->position, Vec3_Scale(Vec3{d.x, 0, d.z}, 0.1f));
      brain->velocity = d;
      Vec3 forward{d.x, 0, d.z};
      if (Vec3_Normalize(&forward) > 0.0f) Matrix3_FromDirection(&brain->orientation, forward);
    }
    touched |= Obstacle_OverlapsBoxAt(brain->position, local, standing.box);
  }
  ASSERT_NE(task->moveState, kBTMoveStateMoving) << "still walking after " << steps << " steps";
  EXPECT_NE(task->flags & kBTNodeDone, 0u);
  EXPECT_EQ(task->flags & kBTNodeFailed, 0u);
  EXPECT_FALSE(touched);
  EXPECT_EQ(turns, 0u);  // walking, it turns as it goes
  EXPECT_LT(Vec3_Length(Vec3_Sub(brain->position, Vec3{-3, 0, 9})), 0.3f);
  EXPECT_EQ(soldier->gait, 0);
  EXPECT_NEAR(brain->facingGoal.z, 1.0f, 1e-3f);
  bool cornered = false;
  for (const PolylineNode* n = task->path.head; n; n = n->next) cornered |= n->flags == 0x81;
  EXPECT_TRUE(cornered);
}

}  // namespace
