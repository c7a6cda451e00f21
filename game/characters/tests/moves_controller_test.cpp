// The move controller over the engine's manager: which requests from other
// machines it applies, forced and deferred starts, stops, the end messages
// by authority, the zero-filled start payload and refused non-finite values.
#include <cmath>

#include "game/characters/tests/moves_test_support.h"

namespace {
constexpr uint32_t kCtlBody = 100;
constexpr uint32_t kMoveA = 0x1001, kMoveB = 0x1002, kMoveC = 0x1003;

// Each test starts with one object and three moves built on its controller. The object has to
// exist first, because the move constructors take its controller. Deliver goes through the
// object's own HandleMessage, so its result tells whether the message was handled, not whether a
// move started.
class MovesControllerTest : public MovesTestBase {
 public:
  void SetUp() override {
    MovesTestBase::SetUp();
    object_ = MakeObject(kCtlBody);
    a_ = new MovesTestMove(Ctl(object_), kMoveA);
    b_ = new MovesTestMove(Ctl(object_), kMoveB);
    c_ = new MovesTestMove(Ctl(object_), kMoveC);
  }
  bool Deliver(NetMessage* m) { return object_->HandleMessage(m); }

  MovesTestObject* object_ = nullptr;
  MovesTestMove *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

// The onUpdate hooks below capture nothing and reach the fixture through this pointer. It is set
// only for the test that installs them and is cleared at its end.
MovesControllerTest* g_fixture = nullptr;
}  // namespace

TEST_F(MovesControllerTest, NetworkedRequestsFollowTheSenderRules) {
  // 999 stands for an id that matches nothing and 555 for some other entity. Neighbouring rows
  // isolate one condition: rows one and two differ only in the notice flag, and the two
  // record-body rows only in aiBody. A match on the record's entity is enough even when no actor
  // is found.
  const struct {
    const char* name;
    uint16_t flags;
    bool localBody;   // the local player controls the target body
    bool session;     // a network game runs
    uint32_t recordEntity, recordBody;
    bool actorFound, aiBody;
    bool applied;
  } cases[] = {
      {"networked copy for the local body", kMoveRequestNotice, true, false, 999, 999, false, false, false},
      {"local request for the local body", 0, true, false, 999, 999, false, false, true},
      {"network game, no player record", kMoveRequestNotice, false, true, 999, 999, false, false, false},
      {"network game, a player's entity", kMoveRequestNotice, false, true, kCtlBody, 555, false, false, true},
      {"network game, an AI body of a record", kMoveRequestNotice, false, true, 555, kCtlBody, true, true, false},
      {"network game, a player's body", kMoveRequestNotice, false, true, 555, kCtlBody, true, false, true},
      {"network game, a local request", 0, false, true, 999, 999, false, false, true},
  };
  for (const auto& k : cases) {
    // The move applied by the previous row would otherwise still be current, so both it and the
    // enter count are cleared before the next row.
    MoveManager_StopCurrent(Ctl(object_));
    a_->enters = 0;
    players.exists = k.localBody;
    players.body = k.localBody ? kCtlBody : 999;
    lobby.session = k.session;
    records.entity = k.recordEntity;
    records.body = k.recordBody;
    actors.guid_ = k.actorFound ? kCtlBody : 999;
    actors.aiBody = k.aiBody;
    // A refused request still counts as handled, so the result is true in every row; only the
    // enter count and the current move show the refusal.
    EXPECT_TRUE(Deliver(Start(kCtlBody, kMoveA, k.flags))) << k.name;
    EXPECT_EQ(a_->enters, k.applied ? 1 : 0) << k.name;
    EXPECT_EQ(Ctl(object_)->current == a_, k.applied) << k.name;
  }
}

TEST_F(MovesControllerTest, PlayerRecordsCountForNothingWhileTheLevelIsCleared) {
  // Only the entity matches the body here, which is enough until clearing starts; the record
  // itself stays unchanged.
  records.entity = kCtlBody;
  records.body = 555;
  EXPECT_TRUE(MoveController_IsPlayerSender(Ctl(object_), kCtlBody));
  EntityLevel_SetClearing(true);
  EXPECT_FALSE(MoveController_IsPlayerSender(Ctl(object_), kCtlBody));
  // The clearing state is not tied to this object, so it is put back before the test ends.
  EntityLevel_SetClearing(false);
}

TEST_F(MovesControllerTest, ForcedStartReplacesAMoveThatRefusesInterruption) {
  ASSERT_TRUE(Deliver(Start(kCtlBody, kMoveA)));
  // From here a plain start is handled but leaves A running and never enters B. Only the force
  // flag gets past the refusal, and A still receives its one exit.
  a_->interruptible = false;
  EXPECT_TRUE(Deliver(Start(kCtlBody, kMoveB)));
  EXPECT_EQ(Ctl(object_)->current, a_);
  EXPECT_EQ(b_->enters, 0);
  EXPECT_TRUE(Deliver(Start(kCtlBody, kMoveB, kMoveRequestForce)));
  EXPECT_EQ(Ctl(object_)->current, b_);
  EXPECT_EQ(a_->exits, 1);
}

TEST_F(MovesControllerTest, RequestsDuringTheUpdateWaitAndTheLastOneWins) {
  g_fixture = this;
  ASSERT_TRUE(Deliver(Start(kCtlBody, kMoveA)));
  a_->onUpdate = [](MovesTestMove* m) {
    // Posts on the first update only; a later update of the same move would otherwise queue both
    // starts again.
    if (m->updates != 1) return;
    g_fixture->Deliver(g_fixture->Start(kCtlBody, kMoveB));
    g_fixture->Deliver(g_fixture->Start(kCtlBody, kMoveC));
    EXPECT_EQ(g_fixture->c_->enters, 0);  // not inside the running update
  };
  a_->stuckTimeout = 0.0f;
  Ctl(object_)->Update();
  // The second request replaces the first instead of queueing behind it, so B is never entered,
  // and C has already started when Update returns.
  EXPECT_EQ(b_->enters, 0);
  EXPECT_EQ(c_->enters, 1);
  EXPECT_TRUE(c_->hadRequest);
  // A body that stops animating during the update drops what arrived in it.
  MoveManager_StopCurrent(Ctl(object_));
  ASSERT_TRUE(Deliver(Start(kCtlBody, kMoveA)));
  // Restarting the count lets the first-update guard in the new hook pass again.
  a_->updates = 0;
  a_->onUpdate = [](MovesTestMove* m) {
    if (m->updates != 1) return;
    static_cast<MovesTestObject*>(g_fixture->object_)->animates = false;
    g_fixture->Deliver(g_fixture->Start(kCtlBody, kMoveB));
  };
  Ctl(object_)->Update();
  // B was not entered in the first half either, so a count of 0 covers both halves.
  EXPECT_EQ(b_->enters, 0);
  g_fixture = nullptr;
}

TEST_F(MovesControllerTest, StopMessageWithAnyIdStopsTheCurrentMove) {
  ASSERT_TRUE(Deliver(Start(kCtlBody, kMoveA)));
  // The id matches none of the three moves, yet A is stopped and exits once.
  const MoveRequest stop{0xDEAD, 0, 0};
  EXPECT_TRUE(Deliver(Message(kMoveMsgStop, kCtlBody, &stop, sizeof stop)));
  EXPECT_EQ(Ctl(object_)->current, nullptr);
  EXPECT_EQ(a_->exits, 1);
}

TEST_F(MovesControllerTest, UnknownMoveIdIsLeftUnhandled) {
  // This call goes straight to the controller and bypasses the object, so only the Deliver after
  // it adds an entry to the unhandled list.
  EXPECT_FALSE(Ctl(object_)->HandleMessage(Start(kCtlBody, 0xBEEF)));
  Deliver(Start(kCtlBody, 0xBEEF));
  ASSERT_EQ(object_->unhandled.size(), 1u);
  EXPECT_EQ(object_->unhandled[0], kMoveMsgStart);
}

TEST_F(MovesControllerTest, SequenceEndIsPostedOnlyWithAuthority) {
  // The local player's body: its own moves report their end (188).
  players.exists = true;
  players.body = kCtlBody;
  for (const bool client : {false, true}) {
    NetGame* game = NetGame_Get();
    game->networked = client;
    game->host = !client;
    // Each pass uses a new object, id 101 as host and 102 as client, and the local player's body
    // follows it, so authority is the only difference between the passes.
    MovesTestObject* o = MakeObject(kCtlBody + (client ? 2 : 1));
    players.body = o->guid;
    auto* m = new MovesTestMove(Ctl(o), kMoveA);
    delivery.sent.clear();
    ASSERT_TRUE(o->HandleMessage(Start(o->guid, kMoveA)));
    Ctl(o)->Update();  // no parts: finished on its first update
    EXPECT_EQ(m->ends, 1);
    EXPECT_EQ(Count(kMoveMsgEnded), 1u) << client;
    EXPECT_EQ(Count(kMoveMsgSequenceEnded), client ? 0u : 1u) << client;
  }
}

TEST_F(MovesControllerTest, StartPayloadsReadAsTheLargestFormZeroFilled) {
  // Eight bytes sent, more behind them in the sender's buffer: the move
  // sees zeros past the eighth byte.
  std::vector<uint8_t> buffer(60, 0xAB);
  // The bytes behind the head are all 0xAB. If they were read, animKey would be 0xABABABAB and
  // position.x a tiny negative number, so the exact comparisons with zero below would fail.
  const MoveRequest head{kMoveA, 0, 0};
  std::memcpy(buffer.data(), &head, sizeof head);
  NetMessage m{};
  m.type = kMoveMsgStart;
  m.destination = m.target = kCtlBody;
  m.payload = buffer.data();
  m.payloadLength = 8;
  m.sender = kNetMachineLocal;
  ASSERT_TRUE(Deliver(&m));
  ASSERT_EQ(a_->enters, 1);
  EXPECT_EQ(a_->request.position.x, 0.0f);
  EXPECT_EQ(a_->request.animKey, 0u);
  EXPECT_EQ(a_->request.partnerId, 0u);
  // A full request is read as sent.
  GameMoveRequest r{};
  GameMoveRequest_Init(&r);
  r.head.moveId = kMoveB;
  r.position = Vec3{1, 2, 3};
  r.animKey = 77;
  r.partnerId = 999;
  r.flagB = 1;
  ASSERT_TRUE(Deliver(Message(kMoveMsgStart, kCtlBody, &r, sizeof r)));
  ASSERT_EQ(b_->enters, 1);
  EXPECT_EQ(b_->request.position.z, 3.0f);
  EXPECT_EQ(b_->request.animKey, 77u);
  EXPECT_EQ(b_->request.partnerId, 999u);
  EXPECT_EQ(b_->request.flagB, 1u);
}

TEST_F(MovesControllerTest, NetworkedRequestWithANonFiniteValueIsDropped) {
  for (const float bad : {NAN, INFINITY}) {
    // The same bad value is sent with and without the notice flag. Only the notice is dropped; the
    // local request still enters the move, and both count as handled.
    for (const uint16_t flags : {uint16_t(kMoveRequestNotice), uint16_t(0)}) {
      MoveManager_StopCurrent(Ctl(object_));
      a_->enters = 0;
      GameMoveRequest r{};
      GameMoveRequest_Init(&r);
      r.head.moveId = kMoveA;
      r.head.flags = flags;
      r.vector.y = bad;
      EXPECT_TRUE(Deliver(Message(kMoveMsgStart, kCtlBody, &r, sizeof r)));
      EXPECT_EQ(a_->enters, flags ? 0 : 1) << flags;
    }
  }
}

namespace {
// Counts deletions through an int the caller owns, which must outlive the picker.
class MovesCountedPicker : public ReactionVariantPicker {
 public:
  explicit MovesCountedPicker(int* deleted) : deleted_(deleted) {}
  ~MovesCountedPicker() override { ++*deleted_; }

 private:
  int* deleted_;
};
}  // namespace

TEST(MovesVariantPickersTest, ReleaseDeletesThePickersMadeAndToleratesTheOthers) {
  int deleted = 0;
  // This is the table that the release call works on, so pickers stored here are deleted by it and
  // not by the test. Filling slots 0 and 3 leaves a gap that the release has to step over.
  ReactionVariantPicker** pickers = Moves_VariantPickers();
  pickers[0] = new MovesCountedPicker(&deleted);
  pickers[3] = new MovesCountedPicker(&deleted);
  Moves_ReleaseVariantPickers();
  EXPECT_EQ(deleted, 2);
  for (uint32_t i = 0; i < kReactionVariantPickers; ++i) EXPECT_EQ(pickers[i], nullptr);
  // The slots are null after the first release, so a second one deletes nothing and the count
  // stays at 2.
  Moves_ReleaseVariantPickers();
  EXPECT_EQ(deleted, 2);
}
