// The soldier's move task on a real Character and brain whose position,
// facing and pace the test sets: the turn on the spot (message 186), the
// gait rows, cover, the arrival facing, the stream, and the brain's factory
// making the task for type 5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/actors/movement/character_move_task.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/character/character.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// A brain whose agent stands where the test puts it.
class PlacedBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  Vec3 GetActorPosition(uint32_t) override { return position; }
  Matrix3 GetActorOrientation() override { return orientation; }
  float GetEnclosingFactor(BTNode*) override { return pace; }
  Vec3 position{0, 0, 0};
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
    NetMessage_SetDeliveryHooks(&sent);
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
    NetMessage_SetDeliveryHooks(nullptr);
    NetGame_End();
    AIActorBrainFixture::TearDown();
  }
  // One movement application steering at the point.
  void SteerAt(Vec3 target) {
    task->cursor = task->path.head;
    task->follow.AdvanceCursor();
    task->follow.lookAheadPoint = target;
    task->follow.moveDirection = Vec3_Normalized(Vec3_Sub(target, brain->position));
    task->follow.ApplyCharacterMovement();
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
  EXPECT_EQ(task->detourObstacle, 999u);
  EXPECT_EQ(task->mode, 0);
  EXPECT_NEAR(brain->lookRange, 62.831856f, 1e-4f);

  EXPECT_EQ(brain->GetNodeSize(5), CharacterMoveTask_Size());
  alignas(16) static uint8_t memory[sizeof(CharacterMoveTask)];
  BTNode* made = brain->CreateNodeAt(5, memory);
  ASSERT_EQ(made, reinterpret_cast<BTNode*>(memory));
  EXPECT_TRUE(made->IsA(5));
  auto* move = static_cast<CharacterMoveTask*>(made);
  EXPECT_EQ(move->behaviours[0], &move->follow);
  EXPECT_EQ(move->detourObstacle, 999u);
  move->~CharacterMoveTask();
}

}  // namespace
