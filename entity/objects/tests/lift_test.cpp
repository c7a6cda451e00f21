/*
 * Exercises a lift against a chain of test nodes and splines, a physics world and recorders for
 * path events and posted messages. The usual path is to build the chain, make a lift, place it
 * with Lift_JumpToNode, start it with Lift_SetMoving or a message, step it with Update, and then
 * read its flags, spline, path time and position. Frames last 0.1 s unless a test sets another
 * step, so a spline of 1 s takes ten updates. Path events go into one list shared by the tests, so
 * those that look only at what updates raise clear it after starting the lift.
 */
#include <algorithm>
#include <cstring>

#include "entity/core/entity_set.h"
#include "entity/objects/lifts/lift.h"
#include "entity/objects/tests/lift_test_support.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/world/physics_world.h"
#include "tools/chunk_builder.h"
#include "tools/lift_pickup_writer.h"

TEST_F(LiftTest, ConstructionMakesAKinematicBodyAndJoinsTheRegistry) {
  LiftTestLift* l = MakeLift(300);
  ASSERT_NE(l->handle, nullptr);
  EXPECT_EQ(l->handle->type, kPhysicsBodyKinematic);
  EXPECT_EQ(l->handle->body->owner, 300u);
  EXPECT_EQ(l->splineGuid, kEntityGuidNone);
  EXPECT_EQ(l->targetNode, kEntityGuidNone);
  EXPECT_EQ(Lift_FindByGuid(300), l);
  // A second lift with a GUID already in use is still constructed, but it stays out of the
  // registry.
  LiftTestLift* twin = MakeLift(300);
  EXPECT_FALSE(twin->inRegistry);
  EXPECT_TRUE(l->IsSavedInState());
  EXPECT_TRUE(l->IsA(kPhysicalObjectClassId));
  EXPECT_TRUE(l->IsA(kLiftClassId));
}

TEST_F(LiftTest, MessagesStartStopReverseAndSetOptions) {
  LiftTestLift* l = MakeLift(301);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(68, {})));
  // All three bits must be set at once: a start also marks the lift as just started, which lets it
  // leave a stop node, and leaves the start sound due for the next NetUpdate.
  EXPECT_EQ(l->liftFlags & (kLiftMoving | kLiftJustStarted | kLiftStartSoundDue),
            kLiftMoving | kLiftJustStarted | kLiftStartSoundDue);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(70, {})));
  EXPECT_TRUE(l->liftFlags & kLiftReversed);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(69, {})));
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  EXPECT_TRUE(l->liftFlags & kLiftStopSoundDue);
  // One event per message, in the order sent: start raises 116, reverse 118 and stop 117, each
  // under the lift's own GUID.
  EXPECT_EQ(Events(), (std::vector<std::string>{"301:116", "301:118", "301:117"}));
  // Options: each pair's clear bit wins over its set bit.
  struct Row {
    // Flags before the message, the option word sent, and the flags expected after it. Word 0x3
    // holds both the set and the clear bit of ping-pong, so it ends with the option off whether or
    // not it was on before.
    uint32_t before, word, after;
  } rows[] = {
      {0, 0x1, kLiftPingPong},
      {kLiftPingPong, 0x3, 0},
      {0, 0x3, 0},
      {0, 0x4 | 0x10 | 0x40 | 0x100, kLiftWait | kLiftTestSpaceFree | kLiftTestStatic | kLiftTestOthers},
      {kLiftWait | kLiftTestSpaceFree | kLiftTestStatic | kLiftTestOthers, 0x8 | 0x20 | 0x80 | 0x200, 0},
  };
  for (const Row& row : rows) {
    l->liftFlags = row.before;
    EXPECT_TRUE(l->HandleMessage(LiftMsg(71, {row.word})));
    EXPECT_EQ(l->liftFlags, row.after) << std::hex << row.word;
  }
  // Others are left to the game class; a short 71 is dropped.
  EXPECT_FALSE(l->HandleMessage(LiftMsg(72, {})));
  l->liftFlags = 0;
  // A message with no payload still counts as handled; only the unchanged flags show that it had
  // no effect.
  EXPECT_TRUE(l->HandleMessage(Msg(71, nullptr, 0)));
  EXPECT_EQ(l->liftFlags, 0u);
}

TEST_F(LiftTest, OnlyTheHostOrTheOwnerMayDriveIt) {
  LiftTestLift* l = MakeLift(302);
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->hostPlayerId = 1;
  // Every GUID is owned by player 2, and the lambda below maps a player to the machine of the same
  // number, so sender 2 is the owner and sender 1 the host.
  game->ownerOf = &LiftTestOwnerIsTwo;
  game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  // HandleMessage returns true for a refused sender as well, so the refusal shows only in the
  // flags.
  EXPECT_TRUE(l->HandleMessage(LiftMsg(68, {}, 3)));  // a stranger: dropped
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(68, {}, 2)));  // the owner
  EXPECT_TRUE(l->liftFlags & kLiftMoving);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(69, {}, 1)));  // the host
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  EXPECT_TRUE(l->HandleMessage(LiftMsg(71, {0x1}, 4)));
  EXPECT_FALSE(l->liftFlags & kLiftPingPong);
}

TEST_F(LiftTest, JumpAndGoToNodes) {
  StraightChain();
  LiftTestLift* l = MakeLift(303);
  // The payload is a flag word and then the node GUID. With the jump flag the lift is placed at
  // once: spline 11 is the one that leaves node 2, so it stands there at path time 0, x 10.
  EXPECT_TRUE(l->HandleMessage(LiftMsg(82, {kLiftGoToJump, 2})));
  EXPECT_EQ(l->splineGuid, 11u);
  EXPECT_EQ(l->pathTime, 0.0f);
  EXPECT_NEAR(l->GetWorldPosition().x, 10.0f, 1e-4f);
  EXPECT_EQ(posts.posted.back().type, 184);  // the transform is sent
  // Jumping to the last node: no spline leaves it, so the lift stands at the
  // end of the one that arrives.
  Lift_JumpToNode(l, 3);
  EXPECT_EQ(l->splineGuid, 11u);
  EXPECT_EQ(l->pathTime, 1.0f);
  Lift_JumpToNode(l, 77);  // no such node
  EXPECT_EQ(l->splineGuid, 11u);

  // Going to the start node of the current spline at t 0 stops it there.
  Lift_JumpToNode(l, 1);
  // Set by hand so that the stop made by Lift_GoToNode can be seen.
  l->liftFlags |= kLiftMoving;
  Lift_GoToNode(l, 1);
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  EXPECT_EQ(l->targetNode, 1u);
  // Further along the chain: forward.
  EXPECT_TRUE(l->HandleMessage(LiftMsg(82, {0, 3})));
  EXPECT_TRUE(l->liftFlags & kLiftMoving);
  EXPECT_FALSE(l->liftFlags & kLiftReversed);
  // From node 1 to node 3 is two splines of 1 s, about 20 updates of 0.1 s. The limit of 30 makes
  // a lift that never arrives fail the checks below instead of hanging the test.
  for (int i = 0; i < 30 && (l->liftFlags & kLiftMoving); ++i) l->Update();
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  EXPECT_EQ(l->splineGuid, 11u);
  EXPECT_EQ(l->pathTime, 1.0f);
  EXPECT_NEAR(l->GetWorldPosition().x, 20.0f, 1e-3f);
  // And back: backward from the end.
  Lift_GoToNode(l, 1);
  EXPECT_TRUE(l->liftFlags & kLiftReversed);
  // A ring that does not hold the node: nothing happens, and it ends.
  chain.AddSpline(12, 3, 1, 1.0f);
  // Cleared because the trip back to node 1 has set flags that would hide whether this call starts
  // the lift.
  l->liftFlags = 0;
  Lift_GoToNode(l, 55);
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
}

TEST_F(LiftTest, UpdateStopsAtAStopNodeAfterLeavingOne) {
  // Node 1 is a stop node too, so the lift gets away from it only because it has just been
  // started.
  chain.AddNode(1, kLiftNodeStop);
  chain.AddNode(2);
  chain.AddNode(3, kLiftNodeStop | kLiftNodeBlocksLinks);
  chain.AddSpline(10, 1, 2, 1.0f, Vec3{0, 0, 0}, Vec3{1, 0, 0});
  chain.AddSpline(11, 2, 3, 1.0f, Vec3{1, 0, 0}, Vec3{2, 0, 0});
  LiftTestLift* l = MakeLift(304);
  Lift_JumpToNode(l, 1);
  Lift_SetMoving(l, true);
  // Cleared after the start so that front() below is the first event raised by an update.
  LiftTestEvents().clear();
  int updates = 0;
  while ((l->liftFlags & kLiftMoving) && updates < 40) {
    l->Update();
    ++updates;
  }
  // Two splines of 1 s at 0.1 s per update give 20; being held at node 1 or stopping at node 2
  // would change the count.
  EXPECT_EQ(updates, 20);
  EXPECT_EQ(l->splineGuid, 11u);
  EXPECT_EQ(l->pathTime, 1.0f);
  // No target was set, so it is node 3's stop flag that ends the trip.
  EXPECT_EQ(l->targetNode, kEntityGuidNone);
  // Left node 1, passed node 2, stopped at node 3.
  const std::vector<std::string>& e = LiftTestEvents();
  EXPECT_EQ(e.front(), "1:115");
  EXPECT_NE(std::find(e.begin(), e.end(), "3:353"), e.end());
  EXPECT_EQ(e.back(), "304:117");
  // Key 353 marks a node where the lift came to rest, and node 2 is only passed.
  EXPECT_EQ(std::count(e.begin(), e.end(), "2:353"), 0);
}

TEST_F(LiftTest, PingPongOnOneSplineTurnsWithEvent118) {
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddSpline(10, 1, 2, 0.5f, Vec3{0, 0, 0}, Vec3{1, 0, 0});
  LiftTestLift* l = MakeLift(305);
  Lift_JumpToNode(l, 1);
  l->liftFlags |= kLiftPingPong;
  Lift_SetMoving(l, true);
  LiftTestEvents().clear();
  int turns = 0;
  bool reversed = false;
  // 30 updates cover 3 s, six crossings of a 0.5 s spline. The sixth turn falls right on the last
  // update, where rounding can push it out, so at least five are asked for.
  for (int i = 0; i < 30; ++i) {
    l->Update();
    ASSERT_TRUE(l->liftFlags & kLiftMoving);
    const bool now = (l->liftFlags & kLiftReversed) != 0;
    // Each update moves the path time by 0.2, so there is at most one turn per update and
    // comparing the direction before and after misses none.
    if (now != reversed) ++turns;
    reversed = now;
  }
  const auto& e = LiftTestEvents();
  EXPECT_GE(turns, 5);
  EXPECT_EQ(std::count(e.begin(), e.end(), "305:118"), turns);
  EXPECT_EQ(std::count(e.begin(), e.end(), "305:117"), 0);
}

TEST_F(LiftTest, AMissingSplineStopsTheLiftAndRestingOnALinkNodeBlocks) {
  LiftTestLift* l = MakeLift(306);
  // The lift has no spline yet, so the first update has nothing to follow and must clear the
  // moving flag.
  Lift_SetMoving(l, true);
  l->Update();
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  // Restart makes the body a carrier and blocks links where it rests.
  StraightChain(kLiftNodeBlocksLinks);
  // Spline 10 at path time 1 is node 2, the node that StraightChain gave the link-blocking flag.
  l->splineGuid = 10;
  l->pathTime = 1.0f;
  l->liftFlags |= kLiftBlockLinksAtRest;
  l->InitialiseState();
  EXPECT_TRUE(l->handle->body->flags & kBodyOwnsCarrier);
  EXPECT_TRUE(l->localFlags & kPhysLocalLinksBlocked);
  // Starting unblocks.
  Lift_SetMoving(l, true);
  EXPECT_FALSE(l->localFlags & kPhysLocalLinksBlocked);
}

TEST_F(LiftTest, AnnounceSendsTheStateAndTheDueSounds) {
  LiftTestLift* l = MakeLift(307);
  l->startSound = 0x51;
  l->stopSound = 0x52;
  Lift_SetMoving(l, true);
  l->NetUpdate();
  // The state message comes first, then the sound that is due, with the sound id as its payload
  // word.
  ASSERT_EQ(posts.posted.size(), 2u);
  EXPECT_EQ(posts.posted[0].type, 152);
  EXPECT_EQ(posts.posted[0].subtype, kLiftClassId);
  EXPECT_EQ(posts.posted[1].type, 191);
  EXPECT_EQ(posts.posted[1].word, 0x51u);
  posts.posted.clear();
  // The start sound was sent once and is no longer due, so only the state goes out again.
  l->NetUpdate();
  EXPECT_EQ(posts.posted.size(), 1u);
  Lift_SetMoving(l, false);
  posts.posted.clear();
  l->NetUpdate();
  ASSERT_EQ(posts.posted.size(), 2u);
  EXPECT_EQ(posts.posted[1].word, 0x52u);
  EXPECT_FALSE(l->liftFlags & (kLiftStartSoundDue | kLiftStopSoundDue));
}

TEST_F(LiftTest, SavedBlockVersions) {
  LiftTestLift* l = MakeLift(308);
  l->liftFlags = kLiftPingPong;
  l->pathTime = 0.25f;
  l->splineGuid = 10;
  l->targetNode = 3;
  l->startSound = 7;
  l->stopSound = 8;
  MemReadStream* w = MemReadStream_Create(64, true);
  Lift_Save(l, w);
  EXPECT_EQ(w->position, 32u);
  LiftTestLift* back = MakeLift(309);
  MemReadStream r(w->data, w->position);
  // The reader is built on w's data, so w is deleted only after the load.
  ASSERT_TRUE(Lift_Load(back, &r));
  delete w;
  EXPECT_EQ(back->liftFlags, kLiftPingPong);
  EXPECT_EQ(back->pathTime, 0.25f);
  EXPECT_EQ(back->splineGuid, 10u);
  EXPECT_EQ(back->targetNode, 3u);
  EXPECT_EQ(back->startSound, 7u);
  EXPECT_EQ(back->stopSound, 8u);

  struct Row {
    uint32_t version, flags;
    bool ok;
    uint32_t flagsAfter;
    // A version 3 block takes ownState from the old active flag: 1 with it, 0 without it, and the
    // old flag itself is not kept. Version 4 adds the start sound as due when the block says
    // moving, and version 2 leaves the start sound at 0. Versions 1 and 5 are refused and leave
    // the new lift's values.
    uint8_t ownState;
    uint32_t startSound;
  } rows[] = {
      {4, kLiftMoving, true, kLiftMoving | kLiftStartSoundDue, 1, 0x55},
      {3, kLiftActiveOld | kLiftPingPong, true, kLiftPingPong, 1, 0x55},
      {3, kLiftPingPong, true, kLiftPingPong, 0, 0x55},
      {2, kLiftWait, true, kLiftWait, 1, 0},
      {5, kLiftWait, false, 0, 1, 0},
      {1, kLiftWait, false, 0, 1, 0},
  };
  for (const Row& row : rows) {
    // flags % 7 adds at most 6 to the version's ten, so rows of different versions never share a
    // GUID: version 4 gets 440 to 446, version 3 gets 430 to 436.
    LiftTestLift* o = MakeLift(400 + row.version * 10 + row.flags % 7);
    // Set beforehand so that the version 3 rows can show that loading clears it.
    o->coreFlags |= kCoreFlagStateAnnounced;
    ChunkBuilder b;
    LiftBlockRecord rec;
    rec.version = row.version;
    rec.flags = row.flags;
    rec.pathTime = 0.5f;
    rec.spline = 11;
    rec.startSound = 0x55;
    LiftBlockWriter_Write(b, rec);
    std::vector<uint8_t> bytes = b.Take();
    MemReadStream in(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(Lift_Load(o, &in), row.ok) << row.version;
    EXPECT_EQ(o->liftFlags, row.flagsAfter) << row.version;
    EXPECT_EQ(o->ownState, row.ownState) << row.version;
    EXPECT_EQ(o->startSound, row.startSound) << row.version;
    if (row.version == 3) {
      EXPECT_FALSE(o->coreFlags & kCoreFlagStateAnnounced);
    }
    if (!row.ok) {
      // The record names spline 11, so a value still at none shows that nothing was taken from the
      // refused block.
      EXPECT_EQ(o->splineGuid, kEntityGuidNone);
    }
  }
  // A block cut short changes nothing.
  ChunkBuilder b;
  LiftBlockRecord rec;
  rec.flags = kLiftWait;
  LiftBlockWriter_Write(b, rec);
  std::vector<uint8_t> bytes = b.Take();
  bytes.resize(12);
  MemReadStream in(bytes.data(), uint32_t(bytes.size()));
  LiftTestLift* cut = MakeLift(500);
  EXPECT_FALSE(Lift_Load(cut, &in));
  EXPECT_EQ(cut->liftFlags, 0u);
}

// A lift 1 unit wide travelling +x one unit per update toward a box at x 3.
class LiftObstacleTest : public LiftTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it starts the physics world and installs the chain that
    // the lines below use.
    LiftTest::SetUp();
    StraightChain();
    lift = MakeLift(320);
    PhysicsHandle_SetShape(lift->handle, Box(Vec3{0.5f, 0.5f, 0.5f}));
    Lift_JumpToNode(lift, 1);
    obstacle = PhysicsHandle_Create(kPhysicsBodyDynamic);
    PhysicsHandle_SetShape(obstacle, Box(Vec3{0.5f, 0.5f, 0.5f}));
    PhysicsHandle_Teleport(obstacle, Vec3{3, 0, 0});
    // The box around x 3 is written directly, since no physics step has run here.
    obstacle->body->box = Aabb{2.5f, 3.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  }
  void TearDown() override {
    // Destroyed before the base tear-down, which shuts physics down and deletes the shape this
    // handle uses.
    PhysicsHandle_Destroy(obstacle);
    LiftTest::TearDown();
  }
  LiftTestLift* lift = nullptr;
  PhysicsHandle* obstacle = nullptr;
};

TEST_F(LiftObstacleTest, ABodyInTheWayStopsWaitsOrTurns) {
  struct Row {
    uint32_t flags;
    bool moving;
    bool reversed;
  } rows[] = {
      {kLiftTestOthers, false, false},
      {kLiftTestOthers | kLiftWait, true, false},
      {kLiftTestOthers | kLiftPingPong, true, true},
  };
  for (const Row& row : rows) {
    Lift_JumpToNode(lift, 1);
    // Assigned rather than or-ed, so a reversal left by the row before does not carry over.
    lift->liftFlags = row.flags;
    Lift_SetMoving(lift, true);
    lift->Update();  // to x 1: free
    EXPECT_NEAR(lift->GetWorldPosition().x, 1.0f, 1e-4f);
    // At x 2 the lift would span 1.5 to 2.5 and meet the box face at 2.5, so the step is not taken
    // and it stays at x 1 in every row. The flags decide the rest: stop, keep waiting, or turn
    // back.
    lift->Update();  // x 2 would touch the box
    EXPECT_NEAR(lift->GetWorldPosition().x, 1.0f, 1e-4f) << row.flags;
    EXPECT_EQ((lift->liftFlags & kLiftMoving) != 0, row.moving) << row.flags;
    EXPECT_EQ((lift->liftFlags & kLiftReversed) != 0, row.reversed) << row.flags;
  }
  // Without a test flag nothing is in the way.
  Lift_JumpToNode(lift, 1);
  lift->liftFlags = 0;
  Lift_SetMoving(lift, true);
  lift->Update();
  lift->Update();
  EXPECT_NEAR(lift->GetWorldPosition().x, 2.0f, 1e-4f);
}

TEST_F(LiftObstacleTest, BlockedOnlyByWhatLiesAheadAndNeverByRiders) {
  const Matrix3 identity = Matrix3_Identity();
  lift->SetWorldPosition(Vec3{1, 0, 0});
  EXPECT_TRUE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{2, 0, 0}, identity));
  // Moving away from a box it overlaps.
  lift->SetWorldPosition(Vec3{3, 0, 0});
  // Going from x 3 to 2.2 still overlaps the box at the end, but the step leads away from its
  // centre, so the lift can free itself.
  EXPECT_FALSE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{2.2f, 0, 0}, identity));
  // Not moving while overlapping: blocked.
  lift->SetWorldPosition(Vec3{2.2f, 0, 0});
  EXPECT_TRUE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{2.2f, 0, 0}, identity));
  // Apart: never.
  EXPECT_FALSE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{0.5f, 0, 0}, identity));
  // Ignored either way.
  obstacle->body->ignoredBodyId = lift->handle->bodyId;
  EXPECT_FALSE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{2.2f, 0, 0}, identity));
  // Reset so that the carrier check below cannot pass because of the ignored id.
  obstacle->body->ignoredBodyId = -1;
  // A body riding on the lift's carrier frame.
  lift->InitialiseState();
  ASSERT_NE(lift->handle->body->carrier, nullptr);
  obstacle->body->carrier = lift->handle->body->carrier;
  EXPECT_FALSE(Lift_IsBlockedBy(lift, obstacle->body, Vec3{2.2f, 0, 0}, identity));
  obstacle->body->carrier = nullptr;
  EXPECT_FALSE(Lift_IsBlockedBy(lift, nullptr, Vec3{2.2f, 0, 0}, identity));
}

TEST_F(LiftTest, ABodyRidesTheLiftAlongTheChain) {
  // Two straight splines along x, 2 s each; the lift is a 4 x 0.5 x 4 slab
  // and a box rests on top of it (up is -y).
  chain.AddNode(1);
  chain.AddNode(2);
  chain.AddNode(3, kLiftNodeStop);
  chain.AddSpline(10, 1, 2, 2.0f, Vec3{0, 0, 0}, Vec3{2, 0, 0});
  chain.AddSpline(11, 2, 3, 2.0f, Vec3{2, 0, 0}, Vec3{4, 0, 0});
  LiftTestLift* l = MakeLift(330);
  PhysicsHandle_SetShape(l->handle, Box(Vec3{2.0f, 0.25f, 2.0f}));
  Lift_JumpToNode(l, 1);
  l->InitialiseState();
  PhysicsHandle* rider = PhysicsHandle_Create(kPhysicsBodyDynamic);
  PhysicsHandle_SetShape(rider, Box(Vec3{0.25f, 0.25f, 0.25f}));
  // Half heights of 0.25 each put the box's centre 0.5 from the slab's, so it starts in contact
  // with the top.
  PhysicsHandle_Teleport(rider, Vec3{0, -0.5f, 0});
  PhysicsHandle_Wake(rider);
  Time_SetFixedStep(1.0f / 60.0f);
  l->liftFlags |= kLiftTestOthers;  // the rider is in the test, and never blocks
  Lift_SetMoving(l, true);
  int frames = 0;
  for (; frames < 600 && (l->liftFlags & kLiftMoving); ++frames) {
    // The lift moves before the physics step, so each step sees the slab where it stands in that
    // frame.
    Time_EndFrame();
    l->Update();
    Physics_Update();
  }
  EXPECT_FALSE(l->liftFlags & kLiftMoving);
  // Two splines of 2 s at 60 frames per second take 240 frames; the bounds allow ten either way.
  EXPECT_GE(frames, 230);
  EXPECT_LE(frames, 250);
  EXPECT_EQ(l->splineGuid, 11u);
  EXPECT_NEAR(l->GetWorldPosition().x, 4.0f, 1e-3f);
  const Vec3 p = PhysicsHandle_GetPosition(rider);
  // Looser than the lift's own tolerance, as the rider is moved by the simulation and may slip a
  // little on the slab.
  EXPECT_NEAR(p.x, 4.0f, 0.3f);
  EXPECT_LT(p.y, 0.0f);  // still on top
  PhysicsHandle_Destroy(rider);
}

TEST_F(LiftObstacleTest, TheSpaceFreeTestFindsTheBoxInTheGrids) {
  Time_EndFrame();
  // The space-free test looks bodies up in the grids, so without this step the obstacle would not
  // be found there.
  Physics_Update();  // fills the grids
  lift->liftFlags = kLiftTestSpaceFree | kLiftTestOthers;
  Lift_SetMoving(lift, true);
  lift->Update();
  lift->Update();
  EXPECT_NEAR(lift->GetWorldPosition().x, 1.0f, 1e-3f);
  // With neither the wait nor the ping-pong option, the blocked lift stops.
  EXPECT_FALSE(lift->liftFlags & kLiftMoving);
}
