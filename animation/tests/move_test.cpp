#include "animation/tests/move_test_support.h"

#include "foundation/streams/memory_stream.h"

class MoveFrameworkTest : public MoveTestBase {};

TEST_F(MoveFrameworkTest, MoveWithoutPartsEndsOnItsFirstUpdate) {
  MoveTestObject* o = MakeObject(700);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 11);
  ASSERT_EQ(MoveManager_FindMove(m, 11), a);
  m->current = a;
  EXPECT_EQ(EngineMove_Update(a), nullptr);
  EXPECT_EQ(a->ends, 1);
  EXPECT_TRUE(a->flags & kMoveEnded);
  ASSERT_EQ(delivery.Types(), "188");
  EXPECT_EQ(delivery.sent[0].words[0], 11u);
  EXPECT_EQ(delivery.sent[0].words[1], uint32_t(kMoveRequestNotice));
  EXPECT_EQ(delivery.sent[0].destination, 700u);
  EXPECT_EQ(delivery.sent[0].target, 700u);
  EXPECT_TRUE(delivery.sent[0].flags & kNetMessageReliable);

  // A duplicate id stays out of the tree but works.
  auto* twin = new MoveTestMove(m, 11);
  EXPECT_EQ(MoveManager_FindMove(m, 11), a);
  delete twin;
}

TEST_F(MoveFrameworkTest, PersistentMoveEndsOnceStaysAndIsStoppedByALaterFollowUp) {
  MoveTestObject* o = MakeObject(701);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 21);
  auto* b = new MoveTestMove(m, 22);
  a->flags |= kMovePersistent;
  b->canStart = false;
  ASSERT_TRUE(EngineMove_AddFollowUp(a, b));
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  m->Update();
  m->Update();
  EXPECT_EQ(m->current, a);
  EXPECT_EQ(a->ends, 1);
  b->canStart = true;
  delivery.sent.clear();
  m->Update();
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(m->current, nullptr);  // b had no parts: it ended in the same frame
  EXPECT_EQ(delivery.Types(), "187 186 188");
}

TEST_F(MoveFrameworkTest, SearchEveryFrameHandsOverBeforeFinishingAndEndsTheMove) {
  MoveTestObject* o = MakeObject(702);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 31);
  auto* b = new MoveTestMove(m, 32);
  a->flags |= kMoveSearchEveryFrame;
  ASSERT_TRUE(EngineMove_AddFollowUp(a, b));
  b->canStart = false;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  // Unfinished with flag 4 and no follow-up: it goes on.
  RootRotationBlend rotation;
  rotation.SetState(kPartIdle);
  rotation.SetTrigger(kPartTriggerAfterRotation);  // names itself: never starts
  a->rotationBlend = &rotation;
  m->Update();
  EXPECT_EQ(m->current, a);
  EXPECT_EQ(a->ends, 0);
  b->canStart = true;
  b->handOver = b;  // b stays current once entered
  m->Update();
  EXPECT_EQ(a->ends, 1);
  EXPECT_EQ(a->stops, 0);
  EXPECT_EQ(m->current, b);
}

TEST_F(MoveFrameworkTest, StuckForHalfASecondStopsTheMoveAndMovementResetsTheTimer) {
  MoveTestObject* o = MakeObject(703);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 41);
  RootRotationBlend never;
  never.SetTrigger(kPartTriggerAfterRotation);
  a->rotationBlend = &never;  // keeps the move unfinished
  a->stuckTimeout = 0.5f;
  a->stuckMinStepSq = 1.0f;   // steps below 1 unit count as pushing against a wall
  a->push = Vec3{1, 0, 0};
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  for (int i = 0; i < 3; ++i) m->Update();
  EXPECT_NEAR(m->stuckTime, 0.3f, 1e-4f);
  a->push = Vec3{0, 0, 0};  // standing still is not stuck
  m->Update();
  EXPECT_EQ(m->stuckTime, 0.0f);
  a->push = Vec3{1, 0, 0};
  for (int i = 0; i < 4; ++i) m->Update();
  EXPECT_EQ(m->current, a);
  delivery.sent.clear();
  m->Update();
  EXPECT_EQ(m->current, nullptr);
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(delivery.Types(), "187");
}

TEST_F(MoveFrameworkTest, SilentStartsAndRemoteControlSendNothing) {
  MoveTestObject* o = MakeObject(704);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 51);
  a->flags |= kMoveSilentStart;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  EXPECT_EQ(delivery.Types(), "");
  // A start caused by message 186 sends no 186.
  MoveManager_StopCurrent(m);
  auto* b = new MoveTestMove(m, 52);
  const MoveRequest r{52, 0, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 704, &r, 8)));
  EXPECT_EQ(m->current, b);
  EXPECT_EQ(delivery.Types(), "");
  // Not locally controlled: no 187 and no 188.
  m->local = false;
  m->Update();
  EXPECT_EQ(b->ends, 1);
  auto* c = new MoveTestMove(m, 53);
  c->flags |= kMoveSilentStart;
  ASSERT_TRUE(MoveManager_StartMove(m, c, nullptr));
  c->Stop();
  EXPECT_EQ(delivery.Types(), "");
}

TEST_F(MoveFrameworkTest, RequestStreamsLeadWithAZeroWord) {
  uint8_t buffer[16] = {};
  uint8_t* cursor = buffer;
  CursorStream w(&cursor, sizeof buffer, false);
  ASSERT_TRUE(MoveRequest_Write(MoveRequest{0x1234, 3, 0}, &w));
  ASSERT_EQ(w.Tell(), 12u);
  EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
  MemReadStream r(buffer, 12);
  MoveRequest back{};
  ASSERT_TRUE(MoveRequest_Read(&back, &r));
  EXPECT_EQ(back.moveId, 0x1234u);
  EXPECT_EQ(back.flags, 3);
  MemReadStream shortStream(buffer, 8);
  EXPECT_FALSE(MoveRequest_Read(&back, &shortStream));
}

class MoveManagerTest : public MoveTestBase {};

TEST_F(MoveManagerTest, HandOversRunInTheSameFrameAndTheSequenceEndsWith189) {
  MoveTestObject* o = MakeObject(710);
  MoveTestManager* m = Mgr(o);
  m->updateFlags |= kMoveMgrPostSequence;
  auto* a = new MoveTestMove(m, 61);
  auto* b = new MoveTestMove(m, 62);
  auto* c = new MoveTestMove(m, 63);
  ASSERT_TRUE(EngineMove_AddFollowUp(a, b));
  ASSERT_TRUE(EngineMove_AddFollowUp(b, c));
  ASSERT_TRUE(MoveManager_AddCandidate(m, a));
  c->handOver = c;  // C stays current this frame
  NextFrame();
  m->Update();
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b->updates, 1);
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(m->current, c);
  c->handOver = nullptr;
  a->canStart = false;  // the candidate would begin the next sequence
  NextFrame();
  m->Update();
  EXPECT_EQ(m->current, nullptr);
  ASSERT_FALSE(delivery.sent.empty());
  const MoveTestSent& last = delivery.sent.back();
  EXPECT_EQ(last.type, kMoveMsgSequenceEnded);
  EXPECT_EQ(last.words[0], 61u);
  EXPECT_EQ(last.words[1], 63u);
  EXPECT_EQ(delivery.Types(), "186 188 186 188 186 188 189");  // A, B, C; then the sequence
}

namespace {
void MoveMgrTestRequestFromInside(MoveTestMove* move) {
  const MoveRequest r{72, 0, 0};
  NetMessage* msg = NetMessage_Alloc(kMoveMsgStart, 8, 0, &r);
  msg->destination = msg->target = move->manager->ownerGuid;
  move->manager->HandleMessage(msg);
  // Applied after the update, not nested inside it.
  EXPECT_EQ(move->manager->current, move);
  NetMessage_Free(msg);
  move->onUpdate = nullptr;
}
}  // namespace

TEST_F(MoveManagerTest, ARequestFromInsideAnUpdateIsAppliedRightAfterIt) {
  MoveTestObject* o = MakeObject(711);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 71);
  auto* b = new MoveTestMove(m, 72);
  a->handOver = a;
  a->onUpdate = &MoveMgrTestRequestFromInside;
  b->handOver = b;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  m->Update();
  EXPECT_EQ(m->current, b);
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(b->updates, 1);  // the new move ran in the same frame
  EXPECT_EQ(m->pendingMessage, nullptr);
}

TEST_F(MoveManagerTest, CandidatesStartOneAPassAndNotInTheFrameTheyEntered) {
  MoveTestObject* o = MakeObject(712);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 81);
  auto* b = new MoveTestMove(m, 82);
  a->enterOk = false;
  ASSERT_TRUE(MoveManager_AddCandidate(m, a));
  ASSERT_TRUE(MoveManager_AddCandidate(m, b));
  NextFrame();
  m->Update();
  EXPECT_EQ(a->enters, 1);
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(b->enters, 0);  // the scan stops at the first that could start
  EXPECT_EQ(m->current, nullptr);
  a->canStart = false;
  m->Update();
  EXPECT_EQ(b->enters, 1);
}

TEST_F(MoveManagerTest, StopWithoutCurrentMoveAndHostileStarts) {
  MoveTestObject* o = MakeObject(713);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 91);
  const MoveRequest r{91, 0, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStop, 713, &r, 8)));
  EXPECT_EQ(m->current, nullptr);
  // Short payload: dropped whole.
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &r, 4)));
  EXPECT_EQ(a->enters, 0);
  // Unknown id: not handled.
  const MoveRequest unknown{0xDEAD, 0, 0};
  EXPECT_FALSE(m->HandleMessage(Received(kMoveMsgStart, 713, &unknown, 8)));
  // A machine that is neither the host nor the owner.
  NetGame_Get()->hostPlayerId = 1;
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &r, 8, 5)));
  EXPECT_EQ(a->enters, 0);
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &r, 8, 1)));
  EXPECT_EQ(a->enters, 1);
  // The anim-template move needs its whole 56-byte request.
  auto* t = new MoveTestMove(m, kAnimTemplateMoveId);
  const MoveRequest tr{kAnimTemplateMoveId, kMoveRequestForce, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &tr, 8)));
  EXPECT_EQ(t->enters, 0);
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &tr, 56)));
  EXPECT_EQ(t->enters, 1);
  // A notice from another machine starts the move as well: it needs as much.
  m->local = false;
  const MoveRequest tn{kAnimTemplateMoveId, kMoveRequestNotice, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &tn, 8)));
  EXPECT_EQ(t->enters, 1);
  m->local = true;
  // Notices from this machine's own moves are dropped while it runs them.
  const MoveRequest notice{91, kMoveRequestNotice, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 713, &notice, 8)));
  EXPECT_EQ(a->enters, 1);
}

TEST_F(MoveManagerTest, InterruptChecksUnlessForced) {
  MoveTestObject* o = MakeObject(714);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 101);
  auto* b = new MoveTestMove(m, 102);
  a->interruptible = false;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  const MoveRequest r{102, 0, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 714, &r, 8)));
  EXPECT_EQ(m->current, a);
  delivery.sent.clear();
  const MoveRequest forced{102, kMoveRequestForce, 0};
  EXPECT_TRUE(m->HandleMessage(Received(kMoveMsgStart, 714, &forced, 8)));
  EXPECT_EQ(m->current, b);
  EXPECT_EQ(a->stops, 1);
  EXPECT_EQ(delivery.Types(), "");  // stopped by the manager: no 187
}

TEST_F(MoveManagerTest, SetPositionRefusesJumps) {
  MoveTestObject* o = MakeObject(715);
  MoveTestManager* m = Mgr(o);
  MoveManager_SetPosition(m, 0.1f, Vec3{1, 0, 0});
  EXPECT_NEAR(m->motion.velocity.x, 10.0f, 1e-4f);
  MoveManager_SetPosition(m, 0.1f, Vec3{10, 0, 0});  // 90 units per second
  EXPECT_EQ(m->motion.position.x, 1.0f);
  EXPECT_EQ(m->motion.previousPosition.x, 10.0f);
  EXPECT_NEAR(m->motion.velocity.x, 10.0f, 1e-4f);
}

class MoveDeferredTest : public MoveTestBase {};

TEST_F(MoveDeferredTest, BatchModeQueuesOncePerFrameAndTheFlushRunsThem) {
  MoveTestObject* o = MakeObject(720);
  MoveTestManager* m = Mgr(o);
  auto* a = new MoveTestMove(m, 111);
  a->handOver = a;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  MoveManager_SetBatchMode(true);
  m->Update();
  m->Update();
  EXPECT_EQ(MoveManager_DeferredCount(), 1u);
  EXPECT_EQ(a->updates, 0);
  MoveManager_FlushDeferredUpdates();
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(MoveManager_DeferredCount(), 0u);
}

namespace {
std::vector<GameObject*> g_moveDeferredVictims;
void MoveDeferredDestroyVictims(MoveTestMove* move) {
  for (GameObject* o : g_moveDeferredVictims) {
    delete o->moveManager;
    o->moveManager = nullptr;
  }
  g_moveDeferredVictims.clear();
  move->onUpdate = nullptr;
}
}  // namespace

TEST_F(MoveDeferredTest, ManagersDestroyedDuringTheFlushAreNotCalled) {
  MoveTestObject* first = MakeObject(730);
  MoveTestObject* second = MakeObject(731);
  auto* killer = new MoveTestMove(Mgr(first), 121);
  killer->handOver = killer;
  killer->onUpdate = &MoveDeferredDestroyVictims;
  auto* victim = new MoveTestMove(Mgr(second), 122);
  victim->handOver = victim;
  ASSERT_TRUE(MoveManager_StartMove(Mgr(first), killer, nullptr));
  ASSERT_TRUE(MoveManager_StartMove(Mgr(second), victim, nullptr));
  MoveManager_SetBatchMode(true);
  Mgr(first)->Update();
  Mgr(second)->Update();
  // The queued one (after the killer in GUID order) and forty never queued:
  // more cancellations than the tree has nodes.
  g_moveDeferredVictims.push_back(second);
  for (uint32_t i = 0; i < 40; ++i) g_moveDeferredVictims.push_back(MakeObject(800 + i));
  MoveManager_FlushDeferredUpdates();
  EXPECT_EQ(killer->updates, 1);
  EXPECT_EQ(MoveManager_DeferredCount(), 0u);
  EXPECT_EQ(second->moveManager, nullptr);
}

namespace {
// An animation part that starts on any model and runs until finished.
class MoveTestAnim : public MoveAnim {
 public:
  bool Start(ModelInstance*, bool persistent) override {
    ++starts;
    wasPersistent = persistent;
    SetState(kPartRunning);
    return startOk;
  }
  bool Advance(float) override { return --framesLeft > 0; }
  int starts = 0, framesLeft = 2;
  bool startOk = true, wasPersistent = false;
};
}  // namespace

TEST_F(MoveFrameworkTest, PartTriggersAndAFailedAnimationStart) {
  MoveTestObject* o = MakeObject(705);
  MoveTestManager* m = Mgr(o);
  m->model = reinterpret_cast<ModelInstance*>(m);  // any non-null model: the part never touches it
  auto* a = new MoveTestMove(m, 131);
  MoveTestAnim anim;
  anim.SetTrigger(kPartTriggerAfterRotation);  // no rotation blend: starts at once
  a->anim = &anim;
  a->flags |= kMovePersistent;
  ASSERT_TRUE(MoveManager_StartMove(m, a, nullptr));
  m->Update();
  EXPECT_EQ(anim.starts, 1);
  EXPECT_TRUE(anim.wasPersistent);
  EXPECT_EQ(a->ends, 0);
  m->Update();  // the part is over: the move ends and, persistent, stays
  EXPECT_EQ(a->ends, 1);
  EXPECT_EQ(m->current, a);
  // A part that cannot start stops the move, which then ends in the same Update.
  auto* b = new MoveTestMove(m, 132);
  MoveTestAnim failing;
  failing.startOk = false;
  b->anim = &failing;
  MoveManager_StopCurrent(m);
  ASSERT_TRUE(MoveManager_StartMove(m, b, nullptr));
  delivery.sent.clear();
  m->Update();
  EXPECT_EQ(b->stops, 1);
  EXPECT_EQ(b->ends, 1);
  EXPECT_EQ(m->current, nullptr);
  EXPECT_EQ(delivery.Types(), "187 188");
}

namespace {
// An animation part with a fixed root velocity and root rotation.
class RootClipPart : public MoveAnim {
 public:
  bool RootVelocity(Vec3* v) override {
    *v = velocity;
    return true;
  }
  bool SampleRoot(float, Vec3* p, Quat* r) override {
    *p = Vec3{0, 0, 0};
    *r = rotation;
    return true;
  }
  Vec3 velocity{0, 0, 0};
  Quat rotation = Quat_Identity();
};
class RootClipMove : public EngineMove {
 public:
  RootClipMove(MoveManager* m, uint32_t id) { EngineMove_Construct(this, m, id); }
};
}  // namespace

// A clip's root motion is its body's own: a body facing elsewhere steps
// the way it faces (a rider stepping out of a seat turned with its vehicle
// steps out to the vehicle's side), taken out of the clip's own root turn.
TEST_F(MoveFrameworkTest, TheClipsRootVelocityMovesTheOwnerTheWayItFaces) {
  constexpr float kQuarter = 1.5707964f;
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    float ownerYaw;
    Quat clipRoot;
    Vec3 expected;
  } cases[] = {
      {"facing +z", 0.0f, Quat_Identity(), Vec3{-2, 0, 0}},
      {"facing -x", -kQuarter, Quat_Identity(), Vec3{0, 0, -2}},
      {"facing +x", kQuarter, Quat_Identity(), Vec3{0, 0, 2}},
      // The clip's root has turned a quarter itself: its velocity is in that frame.
      {"facing +z, clip root turned", 0.0f, Quat{0, h, 0, h}, Vec3{0, 0, -2}},
  };
  MoveTestObject* o = MakeObject(710);
  auto* move = new RootClipMove(Mgr(o), 51);  // the manager's tree owns it
  RootClipPart part;
  part.velocity = Vec3{-2, 0, 0};
  move->anim = &part;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix3 facing;
    Matrix3_FromEuler(Vec3{0, c.ownerYaw, 0}, &facing);
    o->SetTransform(Vec3{0, 0, 0}, facing);
    part.rotation = c.clipRoot;
    Vec3 v{9, 9, 9};
    part.SetState(kPartIdle);
    EXPECT_FALSE(move->GetRootVelocity(0.1f, &v));  // not playing: none
    EXPECT_EQ(Vec3_Length(v), 0.0f);
    part.SetState(kPartRunning);
    ASSERT_TRUE(move->GetRootVelocity(0.1f, &v));
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
  }
  move->anim = nullptr;
}
