/*
 * Exercises the polled trigger base: reading its state and links from level data or a network
 * payload, firing events from the frame poll, and answering messages. A small subclass lets a test
 * switch the poll condition and the permission to fire between frames. Recorded script runs are
 * read through Keys, which also clears them, so each check covers what happened since the last
 * one.
 */
#include "entity/engine_classes/core/runtime_trigger.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/engine_class_writer.h"

namespace {
// Both overrides return plain fields. MayFireEvents ignores the event it is asked about, so one
// switch vetoes them all.
class TestRuntime : public RuntimeTrigger {
 public:
  explicit TestRuntime(EntityGuid guid) : RuntimeTrigger(78, guid) {}
  bool ShouldTrigger() override { return trigger; }
  bool MayFireEvents(uint16_t) override { return mayFire; }
  bool trigger = false;
  bool mayFire = true;
};

class RuntimeTriggerTest : public EngineClassTest {
 protected:
  TestRuntime* Runtime(EntityGuid guid) {
    auto* r = new TestRuntime(guid);
    made_.push_back(r);
    return r;
  }
  static void Load(RuntimeObject* r, const std::vector<uint8_t>& body) {
    MemReadStream s(body.data(), uint32_t(body.size()));
    // The body has to be entered with its full size before reading, because readers measure the
    // bytes left against it.
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    r->Core()->Load(&s);
  }
  static bool ReadState(TestRuntime* r, const std::vector<uint8_t>& payload) {
    MemReadStream s(payload.data(), uint32_t(payload.size()));
    ChunkReader_EnterBody(&s, uint32_t(payload.size()));
    return r->ReadState(&s);
  }
  static bool Message(RuntimeObject* r, uint16_t type) {
    NetMessage m{};
    m.type = type;
    m.sender = kNetMachineLocal;
    return r->Core()->HandleMessage(&m);
  }
};
}  // namespace

TEST_F(RuntimeTriggerTest, LevelDataGivesStateAndLinksAndThePollRunsThem) {
  EngineClassWriterPolled p;
  p.trigger.base.links = {{2, 2}, {4, 3}};
  p.version = 5;
  std::vector<uint8_t> body;
  EngineClassWriter_PolledBlock(body, p);
  // The reader must stop exactly in front of this byte, hence the expected position of size - 1.
  body.push_back(0xEE);  // what the class reads next
  TestRuntime* r = Runtime(9500);
  {
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    r->Load(&s);
    EXPECT_EQ(s.position, body.size() - 1) << "version 5 skips ten bytes, then aligns";
  }
  EXPECT_EQ(r->linkCount, 2);
  EXPECT_EQ(r->ownState, 1);
  r->trigger = true;
  Frame();
  EXPECT_EQ(Keys(9500), std::vector<uint16_t>{2});
  r->mayFire = false;
  Frame();
  EXPECT_TRUE(Keys(9500).empty()) << "MayFireEvents false: no script runs";

  // Firing is allowed again, so the empty result after 4 and 5 comes from the inactive state and
  // not from the veto.
  r->mayFire = true;
  r->trigger = false;
  EXPECT_TRUE(Message(r, 4));
  EXPECT_TRUE(Message(r, 5)) << "Trigger to an inactive runtime trigger is consumed";
  EXPECT_TRUE(Keys(9500).empty());
  EXPECT_TRUE(Message(r, 2));
  EXPECT_TRUE(EntityCore_IsPending(r->Core()));
  EXPECT_TRUE(Message(r, 3)) << "swallowed while pending";
  // Message 3 would normally activate; on a pending object bit 0 stays clear.
  EXPECT_NE(r->ownState & 1, 1);
}

// Bit 0 is the active state and bit 1 the frozen state; bit 2 belongs to neither and must survive.
// Version 3 with own 0 and word 1 gives 0x5: the word sets bit 0 over the base, and the base
// clears bit 1. Version 4 ignores the word, so 1/1 with word 0 also gives 0x5.
TEST_F(RuntimeTriggerTest, StateBlocksOfEveryVersion) {
  struct Case {
    uint32_t version;
    uint8_t own, inherited;
    uint32_t active;
    uint8_t want;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0x7},  // nothing read: unchanged
      {2, 1, 1, 0, 0x6},  // the active word only
      {3, 0, 1, 1, 0x5},  // base, then the word
      {4, 1, 2, 0, 0x6},  // inherited frozen
      {4, 1, 1, 0, 0x5},
  };
  for (const Case& c : cases) {
    EngineClassWriterTrigger t;
    t.version = c.version;
    t.base.version = c.version == 3 ? 5 : 6;
    t.base.ownState = c.own;
    t.base.inheritedState = c.inherited;
    t.active = c.active;
    std::vector<uint8_t> block;
    EngineClassWriter_TriggerBlock(block, t);
    MemReadStream s(block.data(), uint32_t(block.size()));
    ChunkReader_EnterBody(&s, uint32_t(block.size()));
    // Starts with all three bits set, so a bit the block does not write remains visible.
    uint8_t state = 0x7;
    EXPECT_TRUE(RuntimeTrigger_ReadStateBlock(&s, &state, nullptr)) << c.version;
    EXPECT_EQ(state, c.want) << c.version << " " << int(c.own) << "/" << int(c.inherited);
  }
}

TEST_F(RuntimeTriggerTest, ReadStateReplacesLinksOnlyForAPossibleNonZeroCount) {
  TestRuntime* r = Runtime(9600);
  // A little-endian 32-bit count, then four bytes per link.
  EXPECT_TRUE(ReadState(r, {1, 0, 0, 0, 2, 0, 2, 0}));
  ASSERT_EQ(r->linkCount, 1);
  EXPECT_EQ(r->links[0].scriptIndex, 2);
  EXPECT_FALSE(ReadState(r, {3, 0, 0, 0, 2, 0, 2, 0})) << "three links cannot fit four bytes";
  // Claims 0x3FFFFFFF links with no byte behind the count.
  EXPECT_FALSE(ReadState(r, {0xFF, 0xFF, 0xFF, 0x3F}));
  EXPECT_EQ(r->linkCount, 1) << "a refused payload changes nothing";
  // A zero count is accepted and leaves no links, so firing event 2 afterwards runs nothing.
  EXPECT_TRUE(ReadState(r, {0, 0, 0, 0}));
  EXPECT_EQ(r->linkCount, 0);
  RuntimeTrigger_FireEvent(r, 2);
  EXPECT_TRUE(Keys(9600).empty());
}

TEST_F(RuntimeTriggerTest, APositionedTriggerReadsItsTransform) {
  std::vector<uint8_t> body;
  EngineClassWriterTrigger t;
  t.version = 2;
  t.active = 0;
  EngineClassWriter_TriggerBlock(body, t);
  // Position starts at the second word, so y is 2. The rotation follows row by row from the fifth
  // word, which puts -1 at m[1][0].
  const float words[] = {0, 1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(words);
  body.insert(body.end(), p, p + sizeof(words));
  auto* r = new PositionedRuntimeTrigger(88, 9700);
  made_.push_back(r);
  Load(r, body);
  EXPECT_EQ(r->ownState, 0);
  EXPECT_FLOAT_EQ(r->position.y, 2.0f);
  EXPECT_FLOAT_EQ(r->rotation.m[1][0], -1.0f);
}
