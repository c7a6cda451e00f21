/*
 * Checks which machines may send which messages to entities and runtime objects in a networked
 * game. The fixture sets up a game with a host, an owner and a stranger, and each test sends the
 * same message under different sender numbers. The return value tells whether the message was let
 * through, and fired keys or the object's state confirm that a refused one had no effect. Peer
 * rows and the installed service are global, so TearDown removes them.
 */
#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "tools/objective_writer.h"

namespace {
constexpr uint32_t kHost = 0, kOwner = 3, kStranger = 7;

// Never triggers by itself but may fire its events, so a key fired in the test can only come from
// a delivered message.
class RuntimeOfClass1 : public RuntimeTrigger {
 public:
  explicit RuntimeOfClass1(EntityGuid guid) : RuntimeTrigger(kTimeTriggerClassId, guid) {}
  bool ShouldTrigger() override { return false; }
  bool MayFireEvents(uint16_t) override { return true; }
};

class PeerRulesTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    EngineClasses_InstallClasses();
    NetGame* game = NetGame_Get();
    game->networked = true;
    game->hostPlayerId = kHost;
    // Player 3 owns everything and players map to machines of the same number. Sender 3 is
    // therefore the owner's machine, 0 the host's, and 7 is neither.
    game->ownerOf = [](uint32_t) { return kOwner; };
    game->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  }
  void TearDown() override {
    Delivery_ClearPeerRows();
    EngineEntityService_Install(nullptr);
    EngineClassTest::TearDown();
  }
  static NetMessage From(uint32_t sender, uint16_t type, EntityGuid guid) {
    NetMessage m{};
    m.type = type;
    m.sender = sender;
    m.destination = guid;
    m.target = guid;
    return m;
  }
};
}  // namespace

TEST_F(PeerRulesTest, ALevelEntityTakesOnlyStateRequestsFromOtherMachines) {
  TimeTrigger* t = Make<TimeTrigger>(EntityGuid(9800));
  t->InitialiseState();
  // Even the sender numbered as host is refused for 5 and 2: for a level entity these count only
  // when they come from this machine itself.
  for (uint32_t sender : {kHost, kOwner, kStranger}) {
    NetMessage trigger = From(sender, 5, 9800);
    EXPECT_FALSE(Entity_DeliverToEntity(&trigger)) << sender;
    NetMessage destroy = From(sender, 2, 9800);
    EXPECT_FALSE(Entity_DeliverToEntity(&destroy)) << sender;
    NetMessage request = From(sender, 156, 9800);
    EXPECT_TRUE(Entity_DeliverToEntity(&request)) << "156 from any member, here " << sender;
    NetMessage m173 = From(sender, 173, 9800);
    EXPECT_TRUE(Entity_DeliverToEntity(&m173)) << sender;
  }
  // Neither refused message left a trace: 5 fired no key and 2 did not mark the entity for
  // destruction.
  EXPECT_TRUE(Keys(9800).empty());
  EXPECT_FALSE(EntityCore_IsPending(t));
  NetMessage local = From(kNetMachineLocal, 5, 9800);
  EXPECT_TRUE(Entity_DeliverToEntity(&local));
  EXPECT_EQ(Keys(9800), std::vector<uint16_t>{2}) << "this machine's own messages pass";

  // A class without rows keeps the framework's rules.
  RecordingEntity* plain = MakeEntity(5, 9801);
  NetMessage fromOwner = From(kOwner, 4, 9801);
  EXPECT_TRUE(Entity_DeliverToEntity(&fromOwner));
  EXPECT_EQ(plain->handled, 1);
}

TEST_F(PeerRulesTest, ARuntimeObjectTakesClassMessagesOnlyFromTheHost) {
  auto* r = new RuntimeOfClass1(9900);
  made_.push_back(r);
  r->linkCount = 1;
  r->links = static_cast<EventLink*>(Heap_AllocArray(sizeof(EventLink), 1));
  r->links[0] = EventLink{2, 2};
  // Unlike the level entity above, a runtime object does accept the host, so the host is left out
  // of this loop and tried afterwards.
  for (uint32_t sender : {kOwner, kStranger}) {
    NetMessage m = From(sender, 5, 9900);
    EXPECT_FALSE(Entity_SendMessage(&m)) << sender;
  }
  EXPECT_TRUE(Keys(9900).empty());
  NetMessage fromHost = From(kHost, 5, 9900);
  EXPECT_TRUE(Entity_SendMessage(&fromHost));
  EXPECT_EQ(Keys(9900), std::vector<uint16_t>{2});
}

// ---- objectives: the host's objective takes no state change from another
// machine; its runtime object takes updates only from the host.

TEST_F(PeerRulesTest, ObjectivesTakeChangesOnlyFromTheirHost) {
  Objective* o = Make<Objective>(EntityGuid(9850));
  o->InitialiseState();
  for (uint32_t sender : {kHost, kOwner, kStranger}) {
    NetMessage complete = From(sender, 96, 9850);
    EXPECT_FALSE(Entity_DeliverToEntity(&complete)) << sender;
    NetMessage request = From(sender, 156, 9850);
    EXPECT_TRUE(Entity_DeliverToEntity(&request)) << sender;
  }
  // Three refused completions leave the objective ready; a single accepted 96 would have made it
  // complete.
  EXPECT_EQ(o->state, kObjectiveReady);

  std::vector<uint8_t> state = ObjectiveWriter_State(ObjectiveWriterState{});
  // Sent as this machine's own message, because it only serves to make the object. The state
  // vector must outlive the call, as the message points into it.
  NetMessage announce = From(kNetMachineLocal, 153, 9851);
  announce.payload = state.data();
  announce.payloadLength = uint16_t(state.size());
  RuntimeObject* r = ObjectiveRuntime_Create(&announce);
  made_.push_back(r);
  auto* runtime = static_cast<ObjectiveRuntime*>(static_cast<PlacedObject*>(r));
  // Carries state 2 while the object starts at 1, so one field shows whether an update was
  // applied. The same bytes are refused from 3 and 7 and accepted from the host, which leaves the
  // sender as the only difference.
  std::vector<uint8_t> update = ObjectiveWriter_Update(2, 1, 0, 0.0f, 1.0f, 0.0f);
  for (uint32_t sender : {kOwner, kStranger}) {
    NetMessage m = From(sender, 152, 9851);
    m.payload = update.data();
    m.payloadLength = uint16_t(update.size());
    EXPECT_FALSE(Entity_SendMessage(&m)) << sender;
  }
  EXPECT_EQ(runtime->state, 1u);
  NetMessage fromHost = From(kHost, 152, 9851);
  fromHost.payload = update.data();
  fromHost.payloadLength = uint16_t(update.size());
  EXPECT_TRUE(Entity_SendMessage(&fromHost));
  EXPECT_EQ(runtime->state, 2u);
}
