// The GS2 spline follower under a fake walker standing on a straight 4 m
// spline of the GS2 network double (node 1 at the origin to node 2 at
// x = 4): its four ways of moving, the markers, the fading entry offset,
// the time it hands back, message 101 and its saved state.
#include <cmath>
#include <string>

#include "ai/behaviour/locomotion/bt_gs2_spline_node.h"
#include "ai/behaviour/tests/gs2_steps_fixture.h"
#include "foundation/math/quat.h"

namespace {


// Starts a spline follower as a child of the fake walker, drives it with timed updates, and reads
// the results from the fake owner and the network double. Follow fills a definition and runs the
// node, so whatever the start looks at, such as travel times, end links or the end node's tree,
// has to be set before it is called. World, owner, walker and instance are shared by all followers
// within one test. A test that starts several therefore stops the running one and destroys the
// walker's children first, after which the old pointer is dead.
class GS2SplineTest : public GS2StepTest {
 protected:
  void SetUp() override {
    GS2StepTest::SetUp();
    world.AddNode(1, {0, 0, 0}).node.orientation = GS2Unturned();
    world.AddNode(2, {4, 0, 0}).node.orientation = GS2Unturned();
    GS2World::Place& s = world.AddSpline(10, 1, 2);
    // Four seconds for 4 m, in both directions, make a timed follower move 1 m per second, so
    // elapsed seconds can be read as metres unless a test changes the time.
    s.spline.travelTime[0] = s.spline.travelTime[1] = 4.0f;
    walker.anchorId = 10;
  }
  // In the tests below mode 0 plays an animation, mode 1 moves by the animated velocity and starts
  // in state 3, mode 2 goes by the travel time in state 4, and mode 3 walks to the end node in
  // state 5. For mode 3 the count is the number of walks tried.
  BTGS2SplineNode* Follow(uint32_t mode, uint8_t keepMoving = 0, uint32_t animation = 0xFFFFFFFFu,
                          uint32_t count = 1) {
    BTGS2SplineDef* d = MakeDef<BTGS2SplineDef>(3, 8);
    d->mode = mode;
    d->flagA = keepMoving;
    d->animationId = animation;
    d->count = count;
    return Run<BTGS2SplineNode>(kBTGS2SplineType, d);
  }
  GS2SplineView& Spline() { return world.splines[10].spline; }
  // Gives the second half of each recorded pair in firing order. These are marker indices counted
  // from 0, not the values 1, 2 and 3 that a test passes along with the distances.
  std::vector<uint32_t> Fired() {
    std::vector<uint32_t> out;
    for (auto& f : world.firedMarkers) out.push_back(f.second);
    return out;
  }
};

}  // namespace

TEST_F(GS2SplineTest, ATimedFollowerEndsWithTheTimePastTheTravelTime) {
  Spline().travelTime[0] = 2.0f;
  BTGS2SplineNode* s = Follow(2, 1);
  ASSERT_TRUE(started);
  EXPECT_EQ(s->state, 4u);
  // Two updates make 1.8 s of the 2 s travel time: 1.8 / 2 * 4 m = 3.6 m. The third brings the sum
  // to 2.3 s, so it ends the step with 0.3 s to hand on.
  Update(s, 0.9f);
  Update(s, 0.9f);
  EXPECT_FALSE(Done(s));
  EXPECT_TRUE(GS2Near(owner.position, Vec3{3.6f, 0, 0})) << GS2Show(owner.position);
  Update(s, 0.5f);
  EXPECT_TRUE(Done(s));
  EXPECT_FALSE(Failed(s));
  EXPECT_NEAR(s->GetLeftoverTime(), 0.3f, 1e-5f);
  EXPECT_TRUE(GS2Near(owner.position, Vec3{4, 0, 0}));
  // 0.4 m in the 0.2 s spent on the curve, handed on at the dead end.
  EXPECT_TRUE(GS2Near(owner.velocity, Vec3{2, 0, 0}, 1e-3f)) << GS2Show(owner.velocity);
}

TEST_F(GS2SplineTest, AnUpdateWhollyPastTheEndKeepsTheLastVelocity) {
  Spline().travelTime[0] = 0.0f;
  BTGS2SplineNode* s = Follow(2);
  // A velocity is planted by hand because this update spends no time on the curve, so there is no
  // span to divide a movement by. It must come through unchanged, and the full 0.5 s must be
  // handed back.
  s->velocity = Vec3{1, 0, 0};
  Update(s, 0.5f);
  EXPECT_TRUE(Done(s));
  EXPECT_FLOAT_EQ(s->GetLeftoverTime(), 0.5f);
  EXPECT_TRUE(GS2Near(s->velocity, Vec3{1, 0, 0})) << GS2Show(s->velocity);
  EXPECT_FLOAT_EQ(s->travelTime, 0.0f);
}

// The offset beside the curve is 1 m less the seconds passed: 0.999 after the first millisecond,
// so the actor does not jump onto the curve, 0.5 at half a second and 0 at one second. The last
// step, at 1.5 s, checks that it does not swing over to the other side.
TEST_F(GS2SplineTest, TheEntryOffsetFadesOutOverTheFirstSecond) {
  owner.position = Vec3{0, 0, 1};  // 1 m beside the start node
  BTGS2SplineNode* s = Follow(2);
  struct Step {
    float dt;
    Vec3 expected;
  } steps[] = {{0.001f, {0.001f, 0, 0.999f}}, {0.499f, {0.5f, 0, 0.5f}}, {0.5f, {1, 0, 0}}, {0.5f, {1.5f, 0, 0}}};
  for (const Step& st : steps) {
    Update(s, st.dt);
    EXPECT_TRUE(GS2Near(owner.position, st.expected, 1e-3f)) << s->stateTime << ": " << GS2Show(owner.position);
  }
}

TEST_F(GS2SplineTest, ALongUpdateFiresOneMarkerAndLeavingFiresTheRest) {
  // All three markers lie within the 2 m of the first update, yet one update fires one marker. The
  // next, short update fires the second, and stopping fires the third, so none that was passed is
  // lost.
  world.SetMarkers(10, {{0.5f, 1}, {1.0f, 2}, {1.5f, 3}});
  BTGS2SplineNode* s = Follow(2);
  Update(s, 2.0f);  // 2 m along: all three passed
  EXPECT_EQ(Fired(), std::vector<uint32_t>{0});
  Update(s, 0.1f);
  EXPECT_EQ(Fired(), (std::vector<uint32_t>{0, 1}));
  s->Stop();
  EXPECT_EQ(Fired(), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(Done(s));
}

TEST_F(GS2SplineTest, FollowingByAnimatedSpeedHandsBackTheTimePastTheEnd) {
  owner.animated = true;
  // The animated velocity is given in the actor's own space, 2 m/s forward along z, and the actor
  // is turned to face along x. One second gives 2 m and two seconds exactly 4 m; as no time is
  // over then, the step ends one update later and hands that whole second back.
  owner.animatedVelocity = Vec3{0, 0, 2};
  BTGS2SplineNode* s = Follow(1);
  EXPECT_EQ(s->state, 3u);
  Update(s, 1.0f);
  EXPECT_TRUE(GS2Near(owner.position, Vec3{2, 0, 0})) << GS2Show(owner.position);
  EXPECT_TRUE(GS2Near(Matrix3_Column(owner.orientation, 2), Vec3{1, 0, 0})) << "facing along the curve";
  Update(s, 1.0f);
  EXPECT_FALSE(Done(s)) << "at the end, with no time over";
  Update(s, 1.0f);
  EXPECT_TRUE(Done(s));
  EXPECT_FLOAT_EQ(s->GetLeftoverTime(), 1.0f);
}

TEST_F(GS2SplineTest, AStandingActorHasNoTimeOverAndNoAnimationFailsAfterAQuarterSecond) {
  owner.animated = true;  // animated, but standing
  BTGS2SplineNode* s = Follow(1);
  Update(s, 0.5f);
  EXPECT_FALSE(Done(s));
  EXPECT_EQ(s->GetLeftoverTime(), 0.0f);

  // The first follower is stopped and destroyed before the actor changes, so that the second
  // starts alone under the walker. Without animation 0.2 s is still inside the quarter second of
  // grace, and 0.3 s is past it.
  BTNode_StopTree(s);
  BTNode_DestroyChildren(&walker);
  owner.animated = false;
  BTGS2SplineNode* unanimated = Follow(1);
  Update(unanimated, 0.2f);
  EXPECT_FALSE(Done(unanimated)) << "the last velocity serves for a quarter second";
  Update(unanimated, 0.1f);
  EXPECT_TRUE(Failed(unanimated));
}

TEST_F(GS2SplineTest, ARefusedPositionSkipsTheRestOfTheUpdate) {
  owner.animated = true;
  owner.animatedVelocity = Vec3{0, 0, 2};
  BTGS2SplineNode* s = Follow(1);
  // Moves are refused after the start, so it is the update that meets the refusal. The distance
  // stays 0 and the step does not fail, so a later update could go on from the same place.
  owner.refuseMoves = true;
  Update(s, 1.0f);
  EXPECT_FALSE(Failed(s));
  EXPECT_EQ(s->distance, 0.0f);
  EXPECT_EQ(s->GetLeftoverTime(), 0.0f);
}

TEST_F(GS2SplineTest, AnAnimatedFollowerNeedsAnAnimationWithALength) {
  // Half of the 1.5 s animation covers half of the 4 m. The next second brings the total to 1.75
  // s, which leaves 0.25 s over.
  BTGS2SplineNode* s = Follow(0, 0, 5);  // 1.5 s
  ASSERT_TRUE(started);
  EXPECT_EQ(instance.animation.animationId, 5u);
  EXPECT_FLOAT_EQ(instance.animation.position[0], 4.0f) << "towards the end node";
  Update(s, 0.75f);
  EXPECT_FLOAT_EQ(s->distance, 2.0f);
  Update(s, 1.0f);
  EXPECT_TRUE(Done(s));
  EXPECT_FLOAT_EQ(s->GetLeftoverTime(), 0.25f);
  EXPECT_NE(instance.animation.animationId, 5u) << "the animation stops on leaving";

  BTNode_DestroyChildren(&walker);
  // Animation 6 makes the start itself fail, unlike animation 5 with its known length.
  BTGS2SplineNode* none = Follow(0, 0, 6);
  EXPECT_FALSE(started);
  EXPECT_TRUE(Failed(none));
}

TEST_F(GS2SplineTest, KeepMovingHoldsOnlyAtADeadEndWhoseTreeDoesNotHoldTheActor) {
  BTGS2WaitDef* holding = MakeDef<BTGS2WaitDef>(2, 7);
  holding->waitHere = 1;
  BTGS2WaitDef* passing = MakeDef<BTGS2WaitDef>(2, 7);
  struct Case {
    uint32_t mode;
    bool endLinks;
    BTDefNode* tree;
    uint8_t kept;
  } cases[] = {{2, false, nullptr, 1}, {2, false, passing, 1}, {2, false, holding, 0},
               {2, true, nullptr, 0},  {3, false, nullptr, 0}};
  for (const Case& c : cases) {
    // Links and tree are set before Follow because the decision is made at the start: keepMoving
    // is read without any update in between. Each case asks for it, and it is dropped when the end
    // has a link, when its tree waits there, or in mode 3.
    world.nodes[2].links = c.endLinks ? std::vector<uint32_t>{11} : std::vector<uint32_t>{};
    world.treeRoots[2] = c.tree;
    BTGS2SplineNode* s = Follow(c.mode, 1);
    EXPECT_EQ(s->keepMoving, c.kept) << "mode " << c.mode << " links " << c.endLinks;
    BTNode_StopTree(s);
    BTNode_DestroyChildren(&walker);
  }
}

TEST_F(GS2SplineTest, Message101HandsTheVelocityOnExceptWhileWalkingToTheEnd) {
  struct Case {
    uint32_t mode;
    uint8_t keep;
    bool handed;
  } cases[] = {{2, 1, true}, {2, 0, false}, {3, 1, false}};
  for (const Case& c : cases) {
    BTGS2SplineNode* s = Follow(c.mode);
    s->velocity = Vec3{0, 0, 3};
    // The counter is cleared after the start, so that it counts just the velocity set by the
    // message. The priority channels are cleared too, so that the case does not depend on what the
    // start left in them.
    owner.velocitySets = 0;
    for (uint32_t& ch : instance.priorityChannels) ch = 0;
    EXPECT_TRUE(Send(s, 101, &c.keep, 1));
    EXPECT_TRUE(Done(s)) << c.mode;
    EXPECT_EQ(owner.velocitySets, c.handed ? 1 : 0) << "mode " << c.mode << " byte " << int(c.keep);
    EXPECT_EQ(BTMovement_FindMoveChild(s), nullptr);
    EXPECT_FALSE(Send(s, 101, &c.keep, 0)) << "a message without its byte is dropped";
    BTNode_StopTree(s);
    BTNode_DestroyChildren(&walker);
  }
}

TEST_F(GS2SplineTest, WalkingToTheEndRetriesThenPlacesTheActorThere) {
  // The end node's arrival radius has to be in place before Follow, since the first walk is
  // planned during the start.
  world.nodes[2].node.flags2 |= 1u << 14;
  world.nodes[2].node.arrivalRadius = 0.75f;
  BTGS2SplineNode* s = Follow(3, 0, 0xFFFFFFFFu, 2);
  EXPECT_EQ(s->state, 5u);
  ASSERT_EQ(GS2FakeMove::planned.size(), 1u);
  EXPECT_TRUE(GS2Near(GS2FakeMove::planned[0], Vec3{4, 0, 0}));
  EXPECT_FLOAT_EQ(GS2FakeMove::arrival, 0.75f);
  for (int attempt = 0; attempt < 2; ++attempt) {
    BTNode* move = BTMovement_FindMoveChild(s);
    ASSERT_NE(move, nullptr);
    // The fake walk does not end by itself, so the test marks it as done and failed and lets an
    // update notice. The first failure plans the second walk. The second uses up the count of 2,
    // so the actor is teleported to the end and the step finishes without failing.
    move->flags |= kBTNodeDone | kBTNodeFailed;
    Update(s, 0.1f);
  }
  EXPECT_EQ(GS2FakeMove::planned.size(), 2u);
  EXPECT_TRUE(Done(s));
  EXPECT_FALSE(Failed(s));
  EXPECT_EQ(owner.teleports, 1);
  EXPECT_TRUE(GS2Near(owner.position, Vec3{4, 0, 0}));
}

TEST_F(GS2SplineTest, WithoutItsSplineTheFollowerFails) {
  walker.anchorId = 77;
  BTGS2SplineNode* s = Follow(2);
  EXPECT_FALSE(started);
  EXPECT_TRUE(Done(s));
  EXPECT_TRUE(Failed(s));
}

TEST_F(GS2SplineTest, SavedStatesOfTheFirstAndLastLayoutsComeBack) {
  // These nodes are created but never started or put under the walker, so the test can fill their
  // fields freely and has to destroy them itself.
  BTGS2SplineNode* s = static_cast<BTGS2SplineNode*>(BTInstance_CreateNode(&instance, kBTGS2SplineType));
  s->state = 4;
  s->stateTime = 0.5f;
  s->keepMoving = 1;
  s->attempts = 3;
  s->nextMarker = 2;
  s->startOffset = Vec3{1, 2, 3};
  s->distance = 1.25f;
  s->travelTime = 0.75f;
  s->target = Vec3{4, 5, 6};
  s->flagB = 1;
  s->velocity = Vec3{7, 8, 9};
  const std::vector<uint8_t> v10 = SaveState(s);
  BTGS2SplineNode* back = static_cast<BTGS2SplineNode*>(BTInstance_CreateNode(&instance, kBTGS2SplineType));
  ASSERT_TRUE(LoadState(back, v10));
  EXPECT_EQ(back->state, 4u);
  EXPECT_EQ(back->keepMoving, 1);
  EXPECT_EQ(back->attempts, 3u);
  EXPECT_EQ(back->nextMarker, 2u);
  EXPECT_TRUE(GS2Near(back->startOffset, Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(back->travelTime, 0.75f);
  EXPECT_TRUE(GS2Near(back->target, Vec3{4, 5, 6}));
  EXPECT_EQ(back->flagB, 1);
  EXPECT_TRUE(GS2Near(back->velocity, Vec3{7, 8, 9}));

  // Version 2: no keep-moving, attempts, entry offset, target, flagB or
  // velocity; 4 + 56 skipped bytes and one in place of the target.
  MemReadStream* w = MemReadStream_Create(256, true);
  ChunkWriter_WriteU32(w, 2);
  BTNode_SaveBase(s, w);
  for (uint32_t word : {3u, 0u, 5u, 1u}) ChunkWriter_WriteU32(w, word);  // state, stateTime, animation, mode
  ChunkWriter_WriteF32(w, 0.5f);                                       // offsetRadius
  ChunkWriter_WriteU32(w, 1);                                          // nextMarker
  ChunkWriter_WriteU32(w, 0xDEADBEEFu);
  ChunkWriter_WriteF32(w, 2.0f);  // animationLength
  for (int i = 0; i < 14; ++i) ChunkWriter_WriteU32(w, 0xDEADBEEFu);
  for (float f : {1.5f, 0.25f, 1e30f}) ChunkWriter_WriteF32(w, f);  // distance, travelTime, groundOffset
  ChunkWriter_WriteU8(w, 0xEE);
  const std::vector<uint8_t> v2(w->data, w->data + w->position);
  delete w;
  BTGS2SplineNode* old = static_cast<BTGS2SplineNode*>(BTInstance_CreateNode(&instance, kBTGS2SplineType));
  MemReadStream in(v2.data(), uint32_t(v2.size()));
  ChunkReader_EnterBody(&in, uint32_t(v2.size()));
  ASSERT_TRUE(old->Load(&in));
  // Reaching the exact end shows that the skipped parts have the right size, which checking the
  // fields before them would not show.
  EXPECT_EQ(in.position, v2.size()) << "the whole record is read";
  EXPECT_EQ(old->state, 3u);
  EXPECT_EQ(old->animationId, 5u);
  EXPECT_FLOAT_EQ(old->offsetRadius, 0.5f);
  EXPECT_FLOAT_EQ(old->animationLength, 2.0f);
  EXPECT_FLOAT_EQ(old->distance, 1.5f);
  EXPECT_FLOAT_EQ(old->travelTime, 0.25f);
  // Attempts are not part of this layout, so the 1 of a new node remains, as does the zero target.
  EXPECT_EQ(old->attempts, 1u);
  EXPECT_TRUE(GS2Near(old->target, Vec3{0, 0, 0}));

  std::vector<uint8_t> bad = v10;
  // Byte 12 is where the state starts, after the words for version, base version and flags. State
  // 5 is in use above, 6 is refused.
  bad[12] = 6;  // no such state
  BTGS2SplineNode* refused = static_cast<BTGS2SplineNode*>(BTInstance_CreateNode(&instance, kBTGS2SplineType));
  EXPECT_FALSE(LoadState(refused, bad));
  EXPECT_FALSE(LoadState(refused, std::vector<uint8_t>(v10.begin(), v10.end() - 1)));
  // After two refused records, one with a bad state and one a byte short, the node still has the
  // values of a new one, so a failed load must not leave half of a record behind.
  EXPECT_EQ(refused->state, 0u);
  EXPECT_EQ(refused->attempts, 1u);
  // The casts give the braced list one element type, which the loop needs because the pointers
  // differ.
  for (BTNode* n : {static_cast<BTNode*>(s), static_cast<BTNode*>(back), static_cast<BTNode*>(old),
                    static_cast<BTNode*>(refused)})
    BTNode_Destroy(n);
}
