/*
 * Tests that action keys fire running triggers with the same key on the next frame, that a client
 * sends the key on instead of firing, and what a saved body keeps. Action makes a trigger and
 * empties its event log, Frame runs the poll, and Keys returns the events logged since it was last
 * called. In these logs 2 is a firing, 1 a deactivation and 0 an activation.
 */
#include <cstring>

#include "animation/services/engine_entity_service.h"
#include "entity/engine_classes/logic/action_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "game/flow/levels/system_message.h"
#include "tools/engine_class_writer.h"

namespace {
// The channels to other machines: records what a client sends the server.
class RecordingTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage* m) override {
    sent.push_back(*m);
    uint32_t key = 0;
    // The key is copied out during Send, so the tests need not follow the message's payload
    // pointer once routing is over. A payload under 4 bytes records 0.
    if (m->payload && m->payloadLength >= 4) std::memcpy(&key, m->payload, 4);
    keys.push_back(key);
    return true;
  }
  std::vector<NetMessage> sent;
  std::vector<uint32_t> keys;
};

class ActionTriggerTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    EngineClasses_InstallClasses();
  }
  void TearDown() override {
    EngineEntityService_Install(nullptr);
    // The transport is a local of the test body and is gone by now, so it is unhooked before the
    // base teardown could route anything to it.
    NetMessage_SetRouteHooks(nullptr);
    EngineClassTest::TearDown();
  }
  ActionTrigger* Action(EntityGuid guid, uint32_t key, bool once) {
    ActionTrigger* a = Make<ActionTrigger>(guid);
    a->key = key;
    a->once = once;
    a->InitialiseState();
    Keys(guid);
    return a;
  }
};
}  // namespace

TEST_F(ActionTriggerTest, KeysFireTheMatchingRunningTriggersOnTheNextPoll) {
  ActionTrigger* once = Action(9000, 0xA1, true);
  ActionTrigger* repeat = Action(9001, 0xA1, false);
  ActionTrigger* other = Action(9002, 0xB2, false);
  // Both calls come before the same poll and only set the fired mark, so one firing results.
  ActionTrigger_FireByKey(0xA1);
  ActionTrigger_FireByKey(0xA1);
  EXPECT_FALSE(other->fired);
  Frame();
  EXPECT_EQ(Keys(9000), (std::vector<uint16_t>{2, 1})) << "two keys in a frame fire once; once deactivates";
  EXPECT_FALSE(EntityCore_IsRunning(once));
  ActionTrigger_FireByKey(0xA1);
  EXPECT_FALSE(once->fired) << "an inactive trigger ignores keys";
  Frame();
  // One firing is from the first frame and one from the second; this log was not read in between.
  EXPECT_EQ(Keys(9001), (std::vector<uint16_t>{2, 2})) << "with once cleared it fires every frame its key came";
  Frame();
  EXPECT_TRUE(Keys(9001).empty());
  EXPECT_TRUE(EntityCore_IsRunning(repeat));
  EXPECT_TRUE(Keys(9002).empty());

  // A key that arrives just before deactivation stays pending until the
  // trigger runs again.
  ActionTrigger_FireByKey(0xB2);
  Send(other, 4);
  Frame();
  Frame();
  EXPECT_EQ(Keys(9002), std::vector<uint16_t>{1});
  Send(other, 3);
  Frame();
  // The pending key outlasts both inactive frames and fires only after the activation event.
  EXPECT_EQ(Keys(9002), (std::vector<uint16_t>{0, 2}));

  // The game reaches it through the engine entity service.
  EngineEntityService_Get()->ActionTrigger_FireByKey(0xB2);
  EXPECT_TRUE(other->fired);
}

TEST_F(ActionTriggerTest, AClientSendsTheKeyToTheServer) {
  ActionTrigger* a = Action(9100, 0xC3, false);
  RecordingTransport transport;
  NetMessage_SetRouteHooks(&transport);
  // Being networked without being the host is what makes this machine a client.
  NetGame_Get()->networked = true;
  NetGame_Get()->host = false;
  ActionTrigger_FireByKey(0xC3);
  EXPECT_FALSE(a->fired) << "a client changes no local trigger";
  ASSERT_EQ(transport.sent.size(), 1u);
  const NetMessage& m = transport.sent[0];
  EXPECT_EQ(m.type, 214);
  EXPECT_EQ(m.subtype, 0);
  EXPECT_EQ(m.destination, 0u);
  EXPECT_EQ(m.target, 999u);
  EXPECT_EQ(m.payloadLength, 4);
  EXPECT_FALSE(m.flags & kNetMessageReliable);
  EXPECT_EQ(transport.keys[0], 0xC3u);

  // The host's system-message handling fires it; a short 214 is dropped.
  NetGame_Get()->host = true;
  NetMessage in{};
  in.type = 214;
  uint8_t shortKey[3] = {0xC3, 0, 0};
  in.payload = shortKey;
  in.payloadLength = 3;
  in.sender = 5;
  EXPECT_FALSE(GameSystemMessage_Handle(&in)) << "dropped whole";
  EXPECT_FALSE(a->fired);
  uint32_t key = 0xC3;
  in.payload = &key;
  in.payloadLength = 4;
  EXPECT_TRUE(GameSystemMessage_Handle(&in)) << "any member may send an action key";
  EXPECT_TRUE(a->fired);
  // Cleared so that the last check can tell whether the client's handling fired it again.
  a->fired = false;
  NetGame_Get()->host = false;
  EXPECT_TRUE(GameSystemMessage_Handle(&in));
  EXPECT_FALSE(a->fired) << "a client does not act on 214";
}

TEST_F(ActionTriggerTest, SavedBodiesAndOtherVersions) {
  ActionTrigger* a = Action(9200, 0xD4, false);
  a->fired = true;
  const std::vector<uint8_t> body = Saved(a);
  ActionTrigger* b = Make<ActionTrigger>(EntityGuid(9201));
  LoadBody(b, body);
  EXPECT_EQ(b->key, 0xD4u);
  // A fresh trigger has once set, so false here shows that the value came from the body.
  EXPECT_FALSE(b->once);
  EXPECT_FALSE(b->fired) << "fired is not saved";

  EngineClassWriterActionTrigger w;
  w.version = 1;
  w.key = 0xE5;
  ActionTrigger* c = Make<ActionTrigger>(EntityGuid(9202));
  LoadBody(c, EngineClassWriter_ActionTrigger(w));
  EXPECT_EQ(c->key, 0u) << "version 1 loads nothing";
  EXPECT_TRUE(c->once);
}
