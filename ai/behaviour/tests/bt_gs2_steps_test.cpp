// The GS2 wait and approach steps under a fake walker on a GS2 network
// double: how each wait kind ends, the onward spline a wait chooses, the
// messages, the approach's attempts and teleport, and the saved states.
#include <cmath>

#include "ai/behaviour/locomotion/bt_gs2_step_common.h"
#include "ai/behaviour/locomotion/bt_gs2_steps.h"
#include "ai/behaviour/tests/gs2_steps_fixture.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/time/random.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

// Runs wait and approach steps under a fake walker, and checks when they finish, whether they
// fail, and what they do to the owner, the route lists and the saved bytes. A test first lays out
// nodes, splines or attractors and sets the walker's anchor, then starts a step through StartWait
// or StartApproach and moves it on with updates and messages. That order matters, as both steps
// look up their anchor and may choose or plan during the start. World, walker, owner and the
// recorded fake walks are shared by the steps within one test, so a second wait is started after
// the first is stopped and destroyed.
uint32_t PackedTurnAboutY(float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0.0f, 1.0f, 0.0f}, angle);
  return Quat_Compress32(q);
}


// Copies the values from the first node up to the end marker into a vector, so that a list can be
// compared in one expression. The list itself is left as it is.
std::vector<int32_t> Values(List* list) {
  std::vector<int32_t> out;
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n)) out.push_back(n->value);
  return out;
}

class GS2WaitTest : public GS2StepTest {
 protected:
  // Equal minimum and maximum leave no range to draw from, so the wait lasts exactly as long as
  // asked. Kind 1 ends by time, kind 2 with its animation, kind 3 when an onward spline is free,
  // and kind 0 runs until message 101.
  BTGS2WaitNode* StartWait(uint8_t here, uint32_t kind, float wait = 0.0f, uint32_t animation = 0xFFFFFFFFu) {
    BTGS2WaitDef* d = MakeDef<BTGS2WaitDef>(2, 7);
    d->waitHere = here;
    d->waitKind = kind;
    d->minWait = d->maxWait = wait;
    d->animationId = animation;
    return Run<BTGS2WaitNode>(kBTGS2WaitType, d);
  }
  // Node 1 with three onward splines, to nodes 2, 3 and 4.
  void ThreeWays() {
    // The order of the links counts: a draw picks by position among those that are free. This also
    // sets the walker's anchor, so it has to run before StartWait.
    world.AddNode(1, {0, 0, 0}, {10, 11, 12});
    world.AddNode(2, {4, 0, 0});
    world.AddNode(3, {0, 0, 4});
    world.AddNode(4, {-4, 0, 0});
    world.AddSpline(10, 1, 2);
    world.AddSpline(11, 1, 3);
    world.AddSpline(12, 1, 4);
    walker.anchorId = 1;
  }
};

class GS2ApproachTest : public GS2StepTest {
 protected:
  BTGS2ApproachNode* StartApproach(float radius, uint32_t attempts) {
    BTGS2ApproachDef* d = MakeDef<BTGS2ApproachDef>(4, 9);
    d->radius = radius;
    d->attempts = attempts;
    return Run<BTGS2ApproachNode>(kBTGS2ApproachType, d);
  }
  static BTNode* Move(BTNode* step) { return BTMovement_FindMoveChild(step); }
  // Ends the fake walk by setting its flags, then gives the step one update to react. A missing
  // walk leaves this helper early but not the calling test, because ASSERT returns from the
  // function it stands in.
  void EndMove(BTNode* step, bool failed) {
    BTNode* m = Move(step);
    ASSERT_NE(m, nullptr);
    m->flags |= kBTNodeDone | (failed ? kBTNodeFailed : 0);
    Update(step, 0.1f);
  }
};

// Ground 3 units along every ray, facing back up it.
class GroundBelow : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    // On entry hit holds the nearest distance so far, so a hit at 3 units or closer is kept and
    // reported as not improved.
    if (hit->distance <= 3.0f) return false;
    hit->distance = 3.0f;
    hit->normal = Vec3_Neg(q.direction);
    return true;
  }
};

}  // namespace

// ---- the wait ---------------------------------------------------------------------------------

TEST_F(GS2WaitTest, WithoutWaitingHereItIsDoneAtStartAndLeavesTheActorAlone) {
  world.AddNode(1, {0, 0, 0});
  walker.anchorId = 1;
  // Kind 1 with 5 s would wait if waitHere were set. As it is 0, the start finishes the step at
  // once, and both the turn count and the collidable mark of -1 keep their starting values.
  BTGS2WaitNode* w = StartWait(0, 1, 5.0f);
  EXPECT_TRUE(started);
  EXPECT_TRUE(Done(w));
  EXPECT_FALSE(Failed(w));
  EXPECT_EQ(owner.turns, 0);
  EXPECT_EQ(owner.collidable, -1);
}

TEST_F(GS2WaitTest, ATimedWaitTurnsTheActorAlongTheNodeAndEndsOnTheThirdUpdate) {
  GS2World::Place& node = world.AddNode(1, {0, 0, 0});
  // A quarter turn about y takes the forward axis from z to x. The check allows 5e-3 because the
  // orientation passes through a packed 32-bit form and loses precision.
  node.node.orientation = PackedTurnAboutY(1.5707963f);
  node.node.flags |= 1u;  // the actor collides while it waits here
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 1, 1.0f);
  ASSERT_TRUE(started);
  EXPECT_EQ(owner.collidable, 1);
  const Vec3 forward = Matrix3_Column(owner.orientation, 2);
  EXPECT_TRUE(GS2Near(forward, Vec3{1, 0, 0}, 5e-3f)) << forward.x << " " << forward.y << " " << forward.z;
  // Two updates make 0.8 s, still short of the 1 s wait, and the third makes 1.2 s. The 0.2 s
  // beyond the wait is not handed on, so the leftover time is 0.
  Update(w, 0.4f);
  Update(w, 0.4f);
  EXPECT_FALSE(Done(w));
  Update(w, 0.4f);
  EXPECT_TRUE(Done(w));
  EXPECT_FALSE(Failed(w));
  EXPECT_EQ(w->GetLeftoverTime(), 0.0f) << "the update that ends the wait uses its time";
  Update(w, 0.3f);
  EXPECT_FLOAT_EQ(w->GetLeftoverTime(), 0.3f) << "a finished step hands the whole update on";
}

TEST_F(GS2WaitTest, AWaitForNoAnimationEndsOnItsFirstUpdateAndAnUntoldWaitNever) {
  world.AddNode(1, {0, 0, 0});
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 2);
  Update(w, 0.1f);
  EXPECT_TRUE(Done(w));
  BTNode_StopTree(w);
  BTNode_DestroyChildren(&walker);

  BTGS2WaitNode* untold = StartWait(1, 0);
  // Twenty seconds of updates do not end a wait of kind 0. The message does, even with a byte of
  // 0, and the step does not count as failed.
  for (int i = 0; i < 20; ++i) Update(untold, 1.0f);
  EXPECT_FALSE(Done(untold));
  const uint8_t keep = 0;
  EXPECT_TRUE(Send(untold, 101, &keep, 1));
  EXPECT_TRUE(Done(untold));
  EXPECT_FALSE(Failed(untold));
}

TEST_F(GS2WaitTest, Message103RestartsAnAnimationWaitOnTheNewAnimation) {
  world.AddNode(1, {0, 0, 0});
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 2, 0.0f, 5);  // asset 5 lasts 1.5 s
  // Moves the frame clock on by 20 frames of 0.05 s, one second in all. The animation's end is
  // measured on that clock, so it has to advance along with the time passed to Update.
  auto second = [] {
    for (int i = 0; i < 20; ++i) Time_EndFrame();  // frames of 0.05 s
  };
  second();
  Update(w, 1.0f);
  ASSERT_FALSE(Done(w));
  const uint32_t again = 5;
  // The message comes 1 s into the 1.5 s animation. At 2 s the first run would be over, but the
  // new one is just 1 s old, so the wait goes on. At 3 s the new run has had 2 s and the wait
  // ends.
  EXPECT_TRUE(Send(w, 103, &again, 4));
  second();  // 2 s after the first start, 1 s after the second
  Update(w, 1.0f);
  EXPECT_FALSE(Done(w));
  second();
  Update(w, 1.0f);
  EXPECT_TRUE(Done(w));
}

TEST_F(GS2WaitTest, Message101EndsTheWaitHandingTheTurnedAnimatedVelocityOnOnce) {
  GS2World::Place& node = world.AddNode(1, {0, 0, 0});
  node.node.orientation = PackedTurnAboutY(1.5707963f);
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 0);
  owner.animated = true;
  // The velocity is 2 along the actor's own z axis. The actor was turned with the node, so it
  // arrives as 2 along x in the world.
  owner.animatedVelocity = Vec3{0, 0, 2};
  const uint8_t keep = 1;
  EXPECT_TRUE(Send(w, 101, &keep, 1));
  EXPECT_TRUE(Done(w));
  EXPECT_TRUE(GS2Near(owner.velocity, Vec3{2, 0, 0}, 1e-2f)) << owner.velocity.x << " " << owner.velocity.z;
  const int sets = owner.velocitySets;
  // The channels are cleared so that they cannot be what holds a second velocity back. The count
  // must stay the same because the finished state ignores the byte.
  for (uint32_t& c : instance.priorityChannels) c = 0;
  EXPECT_TRUE(Send(w, 101, &keep, 1)) << "answered in the finished state";
  EXPECT_EQ(owner.velocitySets, sets) << "and nothing changes";
}

TEST_F(GS2WaitTest, MessagesShorterThanTheirPayloadAreDropped) {
  world.AddNode(1, {0, 0, 0});
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 0, 0.0f, 5);
  const uint8_t bytes[4] = {1, 0, 0, 0};
  // Message 101 needs one byte and 103 needs four, so sizes 0 and 3 are both one short. Neither
  // may end the wait or replace animation 5.
  EXPECT_FALSE(Send(w, 101, bytes, 0));
  EXPECT_FALSE(Send(w, 103, bytes, 3));
  EXPECT_FALSE(Done(w));
  EXPECT_EQ(w->animationId, 5u);
}

TEST_F(GS2WaitTest, AFreeSplineWaitTakesTheDrawnOneAmongTheFreeLinks) {
  ThreeWays();
  world.nodes[2].occupants = {99};  // the way to node 2 is taken
  BTGS2WaitNode* w = StartWait(1, 3);
  ASSERT_TRUE(started);
  EXPECT_EQ(w->GetNextSpline(), kEntityGuidNone);
  // The generator is seeded after the start and right before the update that draws, so that draw
  // is the first one from the seed. A copy in the same state, stepped once, foretells it: the
  // value is shifted right by one and taken modulo 2, as splines 11 and 12 are the two that are
  // free.
  Random_Seed(0x1234u, 0x9876u);
  Random copy{0x1234u, 0x9876u};
  const uint32_t k = (Random_Step(&copy) >> 1) % 2;
  Update(w, 0.1f);
  EXPECT_TRUE(Done(w));
  EXPECT_FALSE(Failed(w));
  EXPECT_TRUE(w->HasNextSpline());
  EXPECT_EQ(w->GetNextSpline(), k == 0 ? 11u : 12u);
}

TEST_F(GS2WaitTest, AFreeSplineWaitHoldsWhileEveryWayIsTakenAndFailsOnAMissingSpline) {
  ThreeWays();
  // With an occupant at each end node the wait goes on without failing. Once node 3 is cleared,
  // spline 11 is the single free way, so the result does not depend on the draw.
  for (uint32_t n : {2u, 3u, 4u}) world.nodes[n].occupants = {99};
  BTGS2WaitNode* w = StartWait(1, 3);
  Update(w, 0.1f);
  Update(w, 0.1f);
  EXPECT_FALSE(Done(w));
  world.nodes[3].occupants.clear();
  Update(w, 0.1f);
  EXPECT_TRUE(Done(w));
  EXPECT_EQ(w->GetNextSpline(), 11u);

  BTNode_StopTree(w);
  BTNode_DestroyChildren(&walker);
  // Spline 11 is still free at this point, yet the wait fails: a link to a spline that does not
  // exist ends the step even if another link could be used.
  world.splines[12].exists = false;
  BTGS2WaitNode* broken = StartWait(1, 3);
  Update(broken, 0.1f);
  EXPECT_TRUE(Done(broken));
  EXPECT_TRUE(Failed(broken));
  EXPECT_EQ(broken->GetNextSpline(), kEntityGuidNone);
}

TEST_F(GS2WaitTest, TheRoutesFirstSplineIsTakenAndWaitedForUntilItsEndIsNoLongerReserved) {
  ThreeWays();
  // Spline 11 leaves the walker's node, so the start takes it off the front of the route, and 40
  // stays for later. The choice is then fixed, and the wait lasts until the reservation on node 3
  // is back to zero.
  List_PushBack(&walker.route, 11);
  List_PushBack(&walker.route, 40);
  world.GS2Node_AddReservation(3, 1);
  BTGS2WaitNode* w = StartWait(1, 3);
  EXPECT_EQ(w->GetNextSpline(), 11u);
  EXPECT_EQ(Values(&walker.route), std::vector<int32_t>{40}) << "taken from the route";
  Update(w, 0.1f);
  EXPECT_FALSE(Done(w)) << "its end node is reserved";
  world.GS2Node_AddReservation(3, -1);
  Update(w, 0.1f);
  EXPECT_TRUE(Done(w));
  EXPECT_EQ(w->GetNextSpline(), 11u);
}

TEST_F(GS2WaitTest, ARouteThatDoesNotLeaveHereIsDroppedAndThePreferredLinkChosen) {
  ThreeWays();
  // The route begins with 30, which is no link of this node, so the whole route is dropped even
  // though 11 further on would fit. In the preferred list 20 is passed over for the same reason
  // and 12 is taken before 11, so that list's order decides, not the order of the links.
  List_PushBack(&walker.route, 30);
  List_PushBack(&walker.route, 11);
  List_PushBack(&walker.preferred, 20);
  List_PushBack(&walker.preferred, 12);
  List_PushBack(&walker.preferred, 11);
  BTGS2WaitNode* w = StartWait(1, 3);
  EXPECT_EQ(w->GetNextSpline(), 12u);
  EXPECT_EQ(walker.route.count, 0u);
  EXPECT_EQ(Values(&walker.preferred), (std::vector<int32_t>{20, 12, 11})) << "preferred splines stay";
}

TEST_F(GS2WaitTest, WithoutAWalkerOrItsNodeTheWaitFails) {
  BTGS2WaitDef* d = MakeDef<BTGS2WaitDef>(2, 7);
  d->waitHere = 1;
  // This node gets no parent, so it finds no walker and its start returns false. No walker owns it
  // either, which is why the test destroys it itself.
  BTNode* alone = BTInstance_CreateNode(&instance, kBTGS2WaitType);
  alone->Bind(d);
  EXPECT_FALSE(alone->Start());
  EXPECT_TRUE(Failed(alone));
  BTNode_Destroy(alone);

  walker.anchorId = 55;  // no such node
  BTGS2WaitNode* w = StartWait(1, 1, 1.0f);
  EXPECT_TRUE(Done(w));
  EXPECT_TRUE(Failed(w));
}

TEST_F(GS2WaitTest, ASavedWaitComesBackAndABadRecordChangesNothing) {
  world.AddNode(1, {0, 0, 0});
  walker.anchorId = 1;
  BTGS2WaitNode* w = StartWait(1, 3, 0.0f, 5);
  // Both fields are set after the start so that they differ from a new node's values; otherwise a
  // field that was not read could pass unnoticed.
  w->remaining = 2.5f;
  w->chosenSpline = 12;
  const std::vector<uint8_t> saved = SaveState(w);

  BTGS2WaitNode* back = static_cast<BTGS2WaitNode*>(BTInstance_CreateNode(&instance, kBTGS2WaitType));
  ASSERT_TRUE(LoadState(back, saved));
  EXPECT_EQ(back->state, 1u);
  EXPECT_EQ(back->waitHere, 1);
  EXPECT_EQ(back->animationId, 5u);
  EXPECT_EQ(back->waitKind, 3u);
  EXPECT_FLOAT_EQ(back->remaining, 2.5f);
  EXPECT_EQ(back->chosenSpline, 12u);
  EXPECT_EQ(back->flags, w->flags);

  BTGS2WaitNode* fresh = static_cast<BTGS2WaitNode*>(BTInstance_CreateNode(&instance, kBTGS2WaitType));
  std::vector<uint8_t> shortRecord(saved.begin(), saved.end() - 2);
  EXPECT_FALSE(LoadState(fresh, shortRecord));
  std::vector<uint8_t> badState = saved;
  badState[12] = 9;  // version, base version, flags, then the state
  EXPECT_FALSE(LoadState(fresh, badState));
  // Neither the record cut short by two bytes nor the one with state 9 may change the node. Its
  // flags are checked too, though they stand before the bad state in the record.
  EXPECT_EQ(fresh->state, 0u);
  EXPECT_EQ(fresh->chosenSpline, kEntityGuidNone);
  EXPECT_EQ(fresh->flags, 0u);
  BTNode_Destroy(back);
  BTNode_Destroy(fresh);
}

// ---- the approach -----------------------------------------------------------------------------

TEST_F(GS2ApproachTest, WithoutARadiusItWalksToTheAttractorItselfWithItsArrivalRadius) {
  // The attractor's point is expected without any tolerance, because a radius of 0 must add no
  // offset at all. The arrival radius of 1.25 reaches the walk together with the flag that
  // announces it.
  GS2AttractorView& a = world.AddAttractor(20, {3, 0, 5}, 0);
  a.orientation = GS2Unturned();
  a.flags |= kGS2HasArrivalRadius;
  a.arrivalRadius = 1.25f;
  walker.anchorId = 20;
  BTGS2ApproachNode* s = StartApproach(0.0f, 1);
  ASSERT_TRUE(started);
  ASSERT_EQ(GS2FakeMove::planned.size(), 1u);
  EXPECT_TRUE(GS2Near(GS2FakeMove::planned[0], Vec3{3, 0, 5}, 0.0f));
  EXPECT_FLOAT_EQ(GS2FakeMove::arrival, 1.25f);
  Update(s, 0.1f);
  EXPECT_FALSE(Done(s)) << "the walk goes on";
  EndMove(s, false);
  EXPECT_TRUE(Done(s));
  EXPECT_FALSE(Failed(s));
  EXPECT_EQ(Move(s), nullptr);
  EXPECT_EQ(owner.teleports, 0);
}

TEST_F(GS2ApproachTest, ThreeFailedWalksEachToANewPointThenTheActorIsPlacedAtTheLast) {
  world.AddAttractor(20, {3, 0, 5}, 0).orientation = GS2Unturned();
  walker.anchorId = 20;
  // Three attempts mean three walks in all, counting the one planned at the start. After the third
  // failure no fourth point is drawn, and the actor is placed at the last one, planned[2].
  BTGS2ApproachNode* s = StartApproach(2.0f, 3);
  EndMove(s, true);
  EndMove(s, true);
  EXPECT_FALSE(Done(s));
  EndMove(s, true);
  ASSERT_EQ(GS2FakeMove::planned.size(), 3u);
  for (const Vec3& p : GS2FakeMove::planned) {
    // Squared distances are compared, so the radius of 2 becomes 4, with a little room for
    // rounding.
    EXPECT_LE(Vec3_DistanceSq(p, Vec3{3, 0, 5}), 4.0f + 1e-4f);
    EXPECT_FLOAT_EQ(p.y, 0.0f) << "the offset is horizontal";
  }
  EXPECT_FALSE(GS2Near(GS2FakeMove::planned[0], GS2FakeMove::planned[1]));
  EXPECT_TRUE(Done(s));
  EXPECT_FALSE(Failed(s));
  EXPECT_EQ(owner.teleports, 1);
  EXPECT_TRUE(GS2Near(owner.position, GS2FakeMove::planned[2]));
  EXPECT_EQ(Move(s), nullptr);
}

TEST_F(GS2ApproachTest, AnAttractorWithNoAttemptsLeftIsNotRetriedForever) {
  world.AddAttractor(20, {3, 0, 5}, 0);
  walker.anchorId = 20;
  // With 0 attempts the start still plans one walk. The count is unsigned, so a plain decrement
  // from 0 would wrap to 4294967295 and go on planning walks; the step has to teleport after this
  // first failure instead.
  BTGS2ApproachNode* s = StartApproach(0.0f, 0);
  EndMove(s, true);
  EXPECT_TRUE(Done(s));
  EXPECT_EQ(GS2FakeMove::planned.size(), 1u);
  EXPECT_EQ(owner.teleports, 1);
}

TEST_F(GS2ApproachTest, AMissingAttractorFailsOnTheNextUpdate) {
  walker.anchorId = 20;
  // The start succeeds even though nothing stands at anchor 20, and the failure comes with the
  // first update. A wait without its node, in contrast, is already done and failed after its
  // start.
  BTGS2ApproachNode* s = StartApproach(0.0f, 1);
  EXPECT_TRUE(started);
  EXPECT_FALSE(Done(s));
  Update(s, 0.1f);
  EXPECT_TRUE(Done(s));
  EXPECT_TRUE(Failed(s));
  EXPECT_EQ(owner.teleports, 0);
}

TEST_F(GS2ApproachTest, AGroundedAttractorsTargetIsPutOnTheGroundBelow) {
  GroundBelow ground;
  Instances_SetRayService(&ground);
  GS2AttractorView& a = world.AddAttractor(20, {3, 0, 5}, 0);
  a.orientation = GS2Unturned();
  a.flags |= kGS2GroundTarget;
  walker.anchorId = 20;
  StartApproach(0.0f, 1);
  // The service points to a local object, so it is taken away before that object goes out of
  // scope, and ahead of the ASSERT, which could leave the test early. The start has already
  // planned the walk by then, so the ray is no longer needed.
  Instances_SetRayService(nullptr);
  ASSERT_EQ(GS2FakeMove::planned.size(), 1u);
  // The ray starts a unit above the point: the ground lies 2 below it.
  EXPECT_TRUE(GS2Near(GS2FakeMove::planned[0], Vec3{3, 2, 5}));
}

TEST_F(GS2ApproachTest, OlderSavedApproachesReadTheirOwnLayouts) {
  BTGS2ApproachNode* s = static_cast<BTGS2ApproachNode*>(BTInstance_CreateNode(&instance, kBTGS2ApproachType));
  s->state = 1;
  s->radius = 1.5f;
  s->target = Vec3{1, 2, 3};
  s->attempts = 4;
  const std::vector<uint8_t> v5 = SaveState(s);
  // {u32 version, base (u32 3, flags), state, [word], radius, target, [attempts]}
  auto as = [&](uint32_t version) {
    // The first 16 bytes are four words: version, base version, flags and state. Bytes 16 to 32
    // hold the radius and the three target floats, and the attempts come last. Version 3 gets an
    // extra word after the state, which the reader has to skip, and versions 3 and 4 end before
    // the attempts.
    std::vector<uint8_t> b(v5.begin(), v5.begin() + 16);
    std::memcpy(b.data(), &version, 4);
    if (version == 3) b.insert(b.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    b.insert(b.end(), v5.begin() + 16, v5.begin() + 32);
    if (version == 5) b.insert(b.end(), v5.begin() + 32, v5.end());
    return b;
  };
  struct Case {
    // Versions 3 and 4 do not store the attempts, so the node keeps its 1 instead of the 4 that
    // version 5 carries.
    uint32_t version;
    uint32_t attempts;
  } cases[] = {{5, 4}, {4, 1}, {3, 1}};
  for (const Case& c : cases) {
    BTGS2ApproachNode* back = static_cast<BTGS2ApproachNode*>(BTInstance_CreateNode(&instance, kBTGS2ApproachType));
    EXPECT_TRUE(LoadState(back, as(c.version))) << c.version;
    EXPECT_EQ(back->state, 1u) << c.version;
    EXPECT_FLOAT_EQ(back->radius, 1.5f) << c.version;
    EXPECT_TRUE(GS2Near(back->target, Vec3{1, 2, 3})) << c.version;
    EXPECT_EQ(back->attempts, c.attempts) << c.version;
    BTNode_Destroy(back);
  }
  BTGS2ApproachNode* back = static_cast<BTGS2ApproachNode*>(BTInstance_CreateNode(&instance, kBTGS2ApproachType));
  std::vector<uint8_t> bad = v5;
  bad[12] = 2;  // a state the step never enters
  EXPECT_FALSE(LoadState(back, bad));
  EXPECT_EQ(back->state, 0u);
  BTNode_Destroy(back);
  BTNode_Destroy(s);
}
