// The AI's positioned and cover moves on writer-made Actors: glide speeds
// of a player body without an animation, blends as long as the animation,
// blend modes kept to four bits, a short request read as zero beyond its
// bytes, and the cover idle leaving its spot.
#include "animation/moves/root_blends.h"
#include "game/characters/tests/moves_pair_test_support.h"

namespace {

class MovesAITest : public MovesPairTest {
 protected:
  static PositionedMoveRequest Positioned(const char* move, const Vec3& to) {
    PositionedMoveRequest r{};
    r.head.moveId = Hash(move);
    r.position = to;
    for (int i = 0; i < 3; ++i) r.rotation[i][i] = 1.0f;
    r.duration = 0.5f;
    return r;
  }
  bool Send(Actor* a, const PositionedMoveRequest& r, uint32_t length = sizeof(PositionedMoveRequest)) {
    return a->HandleMessage(Message(kMoveMsgStart, a->guid, &r, length));
  }
};

}  // namespace

TEST_F(MovesAITest, APlayerBodyWithoutAnimationGlidesAtItsStanceSpeed) {
  struct Case {
    bool player;
    uint32_t stance;
    float duration;
  };
  // 2.3 m: 1 s standing at 2.3 m/s, 2.3 / 1.5 s otherwise; others keep 0.5 s.
  for (const Case& c : {Case{true, 2, 1.0f}, Case{true, 0, 2.3f * 0.6666667f}, Case{false, 2, 0.5f}}) {
    Actor* a = MakeActor(kCarrier);
    if (c.player) a->flags |= kActorFlagPlayerBody;
    a->stance = c.stance;
    ASSERT_TRUE(Send(a, Positioned("Corvane_GenericMove_With_Pos_And_Ori", Vec3{2.3f, 0, 0})));
    GameMove* m = Now(a);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->positionBlender->duration, c.duration, 1e-5f) << c.player << c.stance;
    EXPECT_FLOAT_EQ(m->rotationBlender->duration, 0.5f);
    EXPECT_EQ(a->facing[0].state, 1u);
    Vec3 d;
    int32_t distanceClass = 0;
    if (c.player) {
      ASSERT_TRUE(m->GetMoveRequest(&d, &distanceClass));
      EXPECT_FLOAT_EQ(d.x, 1.0f);
      EXPECT_EQ(distanceClass, 1);
    }
    MoveController_EndCurrentFromOutside(a->moveController);
    EXPECT_EQ(a->facing[0].state, 0u);
    delete a;
    actors_.clear();
  }
}

TEST_F(MovesAITest, BlendsLastAsLongAsTheAnimationAndModesKeepFourBits) {
  Actor* a = MakeActor(kCarrier);
  a->flags |= kActorFlagPlayerBody;
  PositionedMoveRequest r = Positioned("Corvane_Move_AICover_Enter", Vec3{1, 0, 0});
  r.animId = Hash("grab");
  r.useAnimLength = 1;
  r.loop = 1;
  r.poseKey0 = 7;
  r.positionMode = 17;  // kind 1
  r.rotationMode = 18;  // kind 2
  ASSERT_TRUE(Send(a, r));
  GameMove* m = Now(a);
  EXPECT_FLOAT_EQ(m->positionBlender->duration, 1.0f);
  EXPECT_FLOAT_EQ(m->rotationBlender->duration, 1.0f);
  EXPECT_EQ(m->positionBlender->flags & 0x1E0u, 0x20u);
  EXPECT_EQ(m->rotationBlender->flags & 0x780u, 0x100u);
  EXPECT_NE(m->flags & kMovePersistent, 0u);
  EXPECT_EQ(m->moveAnim->poseKeys[0], 7u);
  EXPECT_EQ(m->moveAnim->poseKeys[1], 2u);
  EXPECT_NE(m->options & 0x10u, 0u);
  EXPECT_EQ(PositionedMove_PositionKind(16), 0u);
  EXPECT_EQ(PositionedMove_RotationKind(15), 0x780u);
}

TEST_F(MovesAITest, AShortRequestReadsZeroBeyondItsBytes) {
  Actor* a = MakeActor(kCarrier);
  PositionedMoveRequest r = Positioned("Corvane_GenericMove_With_Pos_And_Ori", Vec3{1, 0, 0});
  r.animId = Hash("grab");
  r.duration = 3.0f;
  ASSERT_TRUE(Send(a, r, 64));
  GameMove* m = Now(a);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->moveAnim && m->moveAnim->animId);  // animId lies beyond the 64 bytes
  EXPECT_FLOAT_EQ(m->positionBlender->duration, 0.0f);
}

TEST_F(MovesAITest, TheCoverIdleEndsOncePushedMoreThanAMetre) {
  for (const float push : {1.0f, 1.01f}) {
    Actor* a = MakeActor(kCarrier);
    a->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
    ASSERT_TRUE(a->HandleMessage(Start(a->guid, Hash("Corvane_Move_AICover_In"))));
    ASSERT_STREQ(Current(a), "Corvane_Move_AICover_In");
    EXPECT_EQ(Now(a)->moveAnim->animId, Hash("cover_low"));
    EXPECT_EQ(Now(a)->moveAnim->poseKeys[2], 3u);
    a->moveController->Update();
    a->SetTransform(Vec3{push, 0, 0}, Matrix3_Identity());
    a->moveController->Update();
    EXPECT_STREQ(Current(a), push > 1.0f ? "none" : "Corvane_Move_AICover_In") << push;
    MoveManager_StopCurrent(a->moveController);
    delete a;
    actors_.clear();
  }
}
