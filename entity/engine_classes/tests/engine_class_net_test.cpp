/*
 * Sends a timer's state through EngineClass_SendState and follows it along each route: to
 * everybody through the recorder, to a local runtime object, and to another machine through a
 * transport hook. The same entity serves throughout, while the player mapping and the hook change
 * between the steps, so their order matters.
 */
#include "entity/engine_classes/core/engine_class_net.h"
#include "entity/engine_classes/logic/time_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"

namespace {
// The three vectors run in parallel: entry i of each describes the same send.
class MachineTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return false; }
  bool SendToMachine(const NetMessage* m, int32_t machine) override {
    machines.push_back(machine);
    reliable.push_back((m->flags & kNetMessageReliable) != 0);
    types.push_back(m->type);
    return true;
  }
  std::vector<int32_t> machines;
  std::vector<bool> reliable;
  std::vector<uint16_t> types;
};

void WriteTimerState(Entity* e, ChunkWriter* w) { static_cast<TimeTrigger*>(e)->WriteState(w); }
// Writes 300 words of 4 bytes each to overrun the message payload.
void WriteTooMuch(Entity*, ChunkWriter* w) {
  for (uint32_t i = 0; i < 300; ++i) ChunkWriter_WriteU32(w, i);
}

class EngineClassNetTest : public EngineClassTest {
 protected:
  // The transport is a local of the test, so the hook must not stay set once the test has ended.
  void TearDown() override {
    NetMessage_SetRouteHooks(nullptr);
    EngineClassTest::TearDown();
  }
};
}  // namespace

TEST_F(EngineClassNetTest, StateGoesToEverybodyOrToOnePlayersMachine) {
  TimeTrigger* t = Make<TimeTrigger>(EntityGuid(9950));
  ASSERT_TRUE(EngineClass_SendState(t, kEngineClassEveryPlayer, true, &WriteTimerState));
  ASSERT_EQ(recorder.sent.size(), 1u);
  const ScriptTestSent& all = recorder.sent[0];
  EXPECT_EQ(all.type, 153);
  EXPECT_EQ(all.destination, uint32_t(kNetDestLocalObject));
  EXPECT_EQ(all.target, 9950u);
  ASSERT_EQ(all.payload.size(), 4u + 5u * 4u) << "the link count and five links";
  EXPECT_EQ(all.payload[0], 5);
  // Bytes 0 to 3 hold the count and 4 to 7 the first link, so the second link starts at byte 8.
  EXPECT_EQ(all.payload[8], 1) << "the second link's key";
  recorder.sent.clear();

  RecordingRuntime* here = MakeRuntime(1, 9950);
  EXPECT_EQ(NetGame_MachineOfPlayer(0), 0) << "without the network the local player is here";
  EXPECT_EQ(NetGame_MachineOfPlayer(4), -1);
  EXPECT_TRUE(EngineClass_SendState(t, 0, true, &WriteTimerState));
  EXPECT_EQ(here->lastType, 153u) << "machine 0 delivers at once";
  EXPECT_FALSE(EngineClass_SendState(t, 4, true, &WriteTimerState)) << "an unknown machine gets nothing";

  MachineTransport transport;
  NetMessage_SetRouteHooks(&transport);
  // From here player 4 has a machine, so the send that was refused above now reaches the
  // transport.
  NetGame_Get()->machineOf = [](uint32_t player) { return player == 4 ? 2 : -1; };
  EXPECT_TRUE(EngineClass_SendState(t, 4, false, &WriteTimerState));
  EXPECT_EQ(transport.machines, std::vector<int32_t>{2});
  EXPECT_EQ(transport.reliable, std::vector<bool>{false});
  EXPECT_EQ(transport.types, std::vector<uint16_t>{153});

  // A refused send must give its message back, or each failure would shrink the pool by one.
  const uint32_t freeBefore = NetMessagePool_FreeCount(NetGame_Get()->pool);
  EXPECT_FALSE(EngineClass_SendState(t, kEngineClassEveryPlayer, true, &WriteTooMuch)) << "1200 bytes do not fit";
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), freeBefore);
  // Nothing was recorded since the clear above, so sends to a single player do not pass through
  // the recorder either.
  EXPECT_TRUE(recorder.sent.empty());
}
