#include <cstring>
#include <vector>

#include "ai/behaviour/core/tests/bt_test_support.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// An owner that records what the instance asks of it.
class CommandOwner : public BTTestOwner {
 public:
  Vec3 GetPosition(uint32_t) override { return position; }
  Vec3 GetVelocity() override { return velocity; }
  void SetVelocity(const Vec3& v) override { velocities.push_back(v); }
  Matrix3 GetOrientation() override { return orientation; }
  void SetOrientation(const Matrix3& m) override {
    orientation = m;
    ++orientations;
  }
  uint32_t GetPhysicsType() override { return state; }
  void SetPhysicsType(uint32_t s) override { state = s; }
  bool GetAnimatedVelocity(Vec3* out) override {
    if (!animated) return false;
    *out = animatedVelocity;
    return true;
  }
  Vec3 position{1, 2, 3};
  Vec3 velocity{0, 0, 0};
  std::vector<Vec3> velocities;
  Matrix3 orientation = Matrix3_Identity();
  int orientations = 0;
  uint32_t state = 1;
  bool animated = false;
  Vec3 animatedVelocity{0, 0, 0};
};

// Asset 5 is registered: 1.5 s long, ending 2 m ahead (+z) turned 90
// degrees about y.
class AssetServices : public BTCoreServices {
 public:
  bool Animation_Exists(uint32_t id) override { return id == 5; }
  float Animation_Length(uint32_t id, BTOwner*) override { return id == 5 ? 1.5f : 0.0f; }
  bool Animation_EndTransform(uint32_t id, BTOwner*, Vec3* offset, float* q) override {
    if (id != 5 || !withEnd) return false;
    *offset = Vec3{0, 0, 2};
    const float s = 0.70710678f;
    q[0] = 0, q[1] = s, q[2] = 0, q[3] = s;
    return true;
  }
  bool withEnd = true;
};

// Entity delivery: the animation messages routed to an entity.
class Router : public NetDeliveryHooks {
 public:
  struct Sent {
    uint32_t destination, target, type, subtype, length;
    BTAnimationRecord record;
  };
  bool DeliverToEntity(NetMessage* m) override {
    Sent s{m->destination, m->target, m->type, m->subtype, m->payloadLength, {}};
    if (m->payloadLength == sizeof(BTAnimationRecord)) std::memcpy(&s.record, m->payload, sizeof s.record);
    sent.push_back(s);
    return true;
  }
  std::vector<Sent> sent;
};

class BTCommandsTest : public BTCoreTest {
 protected:
  void SetUp() override {
    BTCoreTest::SetUp();
    BTCoreServices_Install(&assets);
    NetDeliveryHooks_Install(&router);
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    tree = new BTInstance(&commandOwner);
  }
  void TearDown() override {
    delete tree;
    NetGame_End();
    NetDeliveryHooks_Install(nullptr);
    BTCoreServices_Install(nullptr);
    BTCoreTest::TearDown();
  }
  // A new frame: Update clears the channels (an enabled instance).
  void NewFrame() {
    tree->flags |= kBTInstanceEnabled;
    tree->Update(0.0f);
  }
  CommandOwner commandOwner;
  AssetServices assets;
  Router router;
  BTInstance* tree = nullptr;
};

TEST_F(BTCommandsTest, CanOverrideTable) {
  struct Row {
    uint32_t current, requested;
    bool allowed;
  };
  const Row rows[] = {{0, 0, true},  {0, 9, true},  {1, 0, false}, {1, 1, true},  {2, 1, false}, {2, 2, true},
                      {2, 4, true},  {2, 5, false}, {3, 2, false}, {3, 4, true},  {4, 3, true},  {4, 5, false},
                      {5, 1, false}, {5, 2, true},  {6, 9, true},  {7, 0, true},  {20, 0, true}};
  for (const Row& r : rows)
    EXPECT_EQ(tree->CanOverride(r.current, r.requested), r.allowed) << r.current << " " << r.requested;
}

TEST_F(BTCommandsTest, PrioritiesOrderTheRequestsOfOneFrame) {
  NewFrame();
  tree->SetActorVelocity(Vec3{1, 0, 0}, BTCommandPriority{0, 2});
  tree->SetActorVelocity(Vec3{2, 0, 0}, BTCommandPriority{0, 1});  // dropped
  ASSERT_EQ(commandOwner.velocities.size(), 1u);
  EXPECT_EQ(tree->priorityChannels[kBTVelocityChannel], 2u);
  // A forced request passes and its priority replaces the channel's.
  tree->SetActorVelocity(Vec3{3, 0, 0}, BTCommandPriority{1, 0});
  ASSERT_EQ(commandOwner.velocities.size(), 2u);
  EXPECT_EQ(tree->priorityChannels[kBTVelocityChannel], 0u);
  // The orientation channel is its own.
  tree->SetActorOrientation(Matrix3_Identity(), BTCommandPriority{0, 5});
  tree->SetActorUp(Vec3{0, -1, 0}, BTCommandPriority{0, 1});  // 5 lets only 2 and up through
  EXPECT_EQ(commandOwner.orientations, 1);
  // The next frame accepts the lower request.
  NewFrame();
  tree->SetActorVelocity(Vec3{2, 0, 0}, BTCommandPriority{0, 1});
  ASSERT_EQ(commandOwner.velocities.size(), 3u);
  EXPECT_EQ(commandOwner.velocities[2].x, 2.0f);
}

TEST_F(BTCommandsTest, SetActorUpKeepsTheSecondColumn) {
  // Facing down -z (column 1 = +z), turned up to lean on x.
  Matrix3 m = Matrix3_Identity();
  m.m[1][1] = 0, m.m[2][1] = 1, m.m[1][2] = -1, m.m[2][2] = 0;
  commandOwner.orientation = m;
  const Vec3 up = Vec3_Normalized(Vec3{0.3f, -1.0f, 0});
  tree->SetActorUp(up, BTCommandPriority{1, 0});
  const Vec3 second = Matrix3_Column(commandOwner.orientation, 1);
  EXPECT_NEAR(second.x, 0.0f, 1e-5f);
  EXPECT_NEAR(second.y, 0.0f, 1e-5f);
  EXPECT_NEAR(second.z, 1.0f, 1e-5f);
  // Orthonormal.
  const Vec3 c0 = Matrix3_Column(commandOwner.orientation, 0), c2 = Matrix3_Column(commandOwner.orientation, 2);
  EXPECT_NEAR(Vec3_Dot(c0, second), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3_Dot(c2, second), 0.0f, 1e-5f);
  EXPECT_NEAR(Vec3_Length(c0), 1.0f, 1e-5f);
}

TEST_F(BTCommandsTest, SettleTimeFollowsTheAnimatedSpeed) {
  EXPECT_FLOAT_EQ(tree->GetSettleTime(), 2.0f);  // no animation controller
  commandOwner.animated = true;
  for (auto [speed, want] : {std::pair{7.5f, 3.0f}, std::pair{20.0f, 4.0f}, std::pair{1.0f, 2.0f}}) {
    commandOwner.animatedVelocity = Vec3{0, 0, speed};
    EXPECT_FLOAT_EQ(tree->GetSettleTime(), want) << speed;
  }
}

TEST_F(BTCommandsTest, ModeStackSavesTheOwnersState) {
  tree->PopActorMode();  // empty: nothing
  EXPECT_EQ(commandOwner.state, 1u);
  tree->PushActorMode(3);
  tree->PushActorMode(6);
  EXPECT_EQ(commandOwner.state, 6u);
  tree->PopActorMode();
  EXPECT_EQ(commandOwner.state, 3u);
  tree->PopActorMode();
  EXPECT_EQ(commandOwner.state, 1u);
  EXPECT_EQ(tree->modeCount, 0u);
}

TEST_F(BTCommandsTest, DefaultsAndEnclosingNodes) {
  EXPECT_EQ(tree->GetNavFilter()->linkMask, 11u);
  EXPECT_EQ(tree->GetNavFilter()->parameters[1], 2.0f);
  EXPECT_EQ(tree->GetNavTargetRegion()->radius, 0.25f);
  EXPECT_EQ(tree->CreateWaypointQuery(10), nullptr);  // no query pool here
  tree->DestroyWaypointQuery(nullptr);
  EXPECT_EQ(tree->FindEnclosingQuerySettings(nullptr), nullptr);
  EXPECT_EQ(tree->GetEnclosingFactor(nullptr), 0.0f);
}

TEST_F(BTCommandsTest, PlayStartsAtOnceAndIsSentToTheOwnersCopies) {
  tree->flags |= kBTInstanceEnabled;
  BTInstance_PlayAnimation(tree, 5, true, Vec3{kBTNoPoint, kBTNoPoint, kBTNoPoint}, Matrix3_Identity());
  ASSERT_EQ(router.sent.size(), 1u);
  const Router::Sent& s = router.sent[0];
  EXPECT_EQ(s.type, 61u);
  EXPECT_EQ(s.subtype, 0u);
  EXPECT_EQ(s.destination, 7000u);
  EXPECT_EQ(s.target, 7000u);
  EXPECT_EQ(s.length, 40u);
  EXPECT_EQ(s.record.animationId, 5u);
  EXPECT_EQ(s.record.flags, 0x2u);  // loop; the asset's end transform was used
  EXPECT_FLOAT_EQ(s.record.position[2], 3.0f + 2.0f);
  EXPECT_NEAR(s.record.rotation[1], 0.70710678f, 1e-5f);
  EXPECT_FALSE(BTInstance_IsAnimationDone(tree, 5));
  EXPECT_FLOAT_EQ(BTInstance_GetAnimationLength(tree, 5), 1.5f);
  tree->animation.startTime = GameClock_Time() - 2.0f;
  EXPECT_TRUE(BTInstance_IsAnimationDone(tree, 5));
  // Without an end transform the owner's own is used (bit 0); state 3 sets bit 2.
  assets.withEnd = false;
  commandOwner.state = 3;
  BTInstance_PlayAnimation(tree, 5, false, Vec3{kBTNoPoint, kBTNoPoint, kBTNoPoint}, Matrix3_Identity());
  EXPECT_EQ(router.sent.back().record.flags, 0x5u);
  EXPECT_FLOAT_EQ(router.sent.back().record.position[1], 2.0f);
  // An unregistered asset ends the animation.
  BTInstance_PlayAnimation(tree, 8, false, Vec3{1, 1, 1}, Matrix3_Identity());
  EXPECT_EQ(router.sent.back().record.animationId, 0xFFFFFFFFu);
  EXPECT_EQ(router.sent.back().record.startTime, -1e30f);
  EXPECT_TRUE(BTInstance_IsAnimationDone(tree, 8));
}

TEST_F(BTCommandsTest, RequestsDuringAnUpdateWaitForTheFramesEnd) {
  tree->flags |= kBTInstanceTicking;
  BTInstance_PlayAnimation(tree, 5, false, Vec3{4, 0, 4}, Matrix3_Identity());
  EXPECT_TRUE(router.sent.empty());
  EXPECT_EQ(tree->animation.animationId, 0xFFFFFFFFu);
  EXPECT_FALSE(BTInstance_IsAnimationDone(tree, 5));  // pending
  tree->flags &= ~kBTInstanceTicking;
  tree->EndFrame();
  ASSERT_EQ(router.sent.size(), 1u);
  EXPECT_EQ(router.sent[0].record.animationId, 5u);
  EXPECT_EQ(router.sent[0].record.position[0], 4.0f);  // the target point itself
  EXPECT_EQ(tree->pendingAnimation.state, 0u);
  // A stop after a play in the same update replaces it.
  tree->flags |= kBTInstanceTicking;
  BTInstance_PlayAnimation(tree, 5, false, Vec3{4, 0, 4}, Matrix3_Identity());
  BTInstance_StopAnimation(tree);
  tree->flags &= ~kBTInstanceTicking;
  tree->EndFrame();
  ASSERT_EQ(router.sent.size(), 2u);
  EXPECT_EQ(router.sent[1].record.animationId, 0xFFFFFFFFu);
  EXPECT_TRUE(BTInstance_IsAnimationDone(tree, 5));
}

}  // namespace
