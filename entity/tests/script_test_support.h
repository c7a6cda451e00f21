// A recording router for script and queue tests: every message the router
// hands to local delivery is recorded (type, destination, target, payload)
// and may run a test callback; the fixture starts a game for the message
// pool and empties the script table and the delayed queue around each test.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "entity/scripts/delayed_queue.h"
#include "entity/scripts/message_scripts.h"
#include "entity/tests/entity_test_support.h"

struct ScriptTestSent {
  uint16_t type;
  uint32_t destination;
  uint32_t target;
  std::vector<uint8_t> payload;
};

class ScriptTestRecorder : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override { return Record(m); }
  bool DeliverToDestination(NetMessage* m) override { return Record(m); }
  bool BroadcastToDestinations(NetMessage* m) override { return Record(m); }
  bool BroadcastToOthers(NetMessage* m) override { return Record(m); }
  bool DeliverToEntity(NetMessage* m) override { return Record(m); }
  bool Record(NetMessage* m) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    sent.push_back({m->type, m->destination, m->target,
                    p ? std::vector<uint8_t>(p, p + m->payloadLength) : std::vector<uint8_t>()});
    if (onSend) onSend(m);
    return true;
  }
  std::vector<uint32_t> Targets() const {
    std::vector<uint32_t> out;
    for (const ScriptTestSent& s : sent) out.push_back(s.target);
    return out;
  }
  std::vector<ScriptTestSent> sent;
  void (*onSend)(NetMessage* m) = nullptr;
};

class ScriptFrameworkTest : public EntityFrameworkTest {
 protected:
  void SetUp() override {
    EntityFrameworkTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&recorder);
    MessageScriptTable_Free();
  }
  void TearDown() override {
    MessageScriptTable_Free();
    NetDeliveryHooks_Install(nullptr);
    EntityFrameworkTest::TearDown();
  }
  // A payload-less entry.
  static MessageScriptEntry Entry(uint16_t type, uint32_t destination, float delay = 0.0f, float probability = 1.0f) {
    MessageScriptEntry e{};
    e.type = type;
    e.destination = destination;
    e.delay = delay;
    e.probability = probability;
    return e;
  }
  ScriptTestRecorder recorder;
};
