/*
 * Drives a counter and a boolean gate through numbered messages and checks which scripts they run.
 * The fixtures build each entity from a writer body, so the loader is exercised as well. A script
 * number in an expectation is the index stored in that body. Scripts(guid) returns what ran since
 * the previous call for that GUID, so the order of those calls matters.
 */
#include "entity/engine_classes/logic/counted_trigger.h"

#include "entity/engine_classes/tests/logic_test_support.h"
#include "foundation/streams/variant.h"
#include "tools/engine_class_writer.h"

namespace {
class CountedTriggerTest : public LogicClassTest {
 protected:
  // Thresholds 3, 4 and 5 (scripts 0, 1, 2), the one at 4 repeatable.
  CountedTrigger* Counter(EntityGuid guid, int32_t count) {
    EngineClassWriterCountedTrigger w;
    w.count = count;
    // A row is id, value, script and flags. Flag 1 is armed and 3 adds repeatable, so {2, 4, 1, 3}
    // is id 2 at value 4, which runs script 1 and stays armed.
    w.thresholds = {{1, 3, 0, 1}, {2, 4, 1, 3}, {3, 5, 2, 1}};
    auto* c = Bare<CountedTrigger>(guid);
    LoadWhole(c, EngineClassWriter_CountedTrigger(w));
    return c;
  }
  // Message 48 or 86: i32 value, u8 fire, u8 crossAll.
  static void Set(Entity* e, uint16_t type, int32_t v, bool crossAll) {
    std::vector<uint8_t> p = Word(uint32_t(v));
    p.push_back(1);
    p.push_back(crossAll ? 1 : 0);
    SendWords(e, type, p);
  }
};
}  // namespace

TEST_F(CountedTriggerTest, CrossingsFireThresholdsInStoredOrder) {
  struct Case {
    const char* what;
    int32_t from;
    uint16_t type;
    int32_t value;
    bool crossAll;
    int32_t count;
    std::vector<int> scripts;
  };
  // The starting count is outside the crossed range and the new one is inside: 4 to 0 passes 3 but
  // not the threshold at 4, while 6 to 3 passes all three. Firing keeps the stored order on the
  // way down too, hence {0, 1, 2} and not {2, 1, 0}.
  const Case cases[] = {
      {"86 from 2 by 3, crossAll", 2, 86, 3, true, 5, {0, 1, 2}},
      {"86 from 2 by 3, only the new value", 2, 86, 3, false, 5, {2}},
      {"48 down from 6 to 3", 6, 48, 3, true, 3, {0, 1, 2}},
      {"86 below 0 stops at 0", 4, 86, -10, true, 0, {0}},
      {"48 to the same value", 4, 48, 4, true, 4, {}},
  };
  EntityGuid guid = 8300;
  for (const Case& c : cases) {
    CountedTrigger* t = Counter(guid, c.from);
    Set(t, c.type, c.value, c.crossAll);
    EXPECT_EQ(t->count, c.count) << c.what;
    EXPECT_EQ(Scripts(guid), c.scripts) << c.what;
    // A new GUID gives the next case fresh thresholds; a one-shot disarmed by an earlier case
    // could not fire again.
    ++guid;
  }
}

TEST_F(CountedTriggerTest, OneShotThresholdsReArmAndTriggerCountsBothWays) {
  CountedTrigger* t = Counter(8310, 2);
  Send(t, 5);
  EXPECT_EQ(Scripts(8310), std::vector<int>{0});
  EXPECT_EQ((t->thresholds[0].flags & kCountThresholdArmed), 0) << "a one-shot threshold is disarmed";
  Send(t, 10);
  Send(t, 10);
  EXPECT_EQ(t->count, 1);
  for (int i = 0; i < 4; ++i) Send(t, 5);
  EXPECT_EQ(Scripts(8310), (std::vector<int>{1, 2})) << "3 fires no more; 4 repeatable, 5 once";
  // Five steps bring the count from 5 to 0, and the sixth has to be held there.
  for (int i = 0; i < 6; ++i) Send(t, 10);
  EXPECT_EQ(t->count, 0) << "Untrigger never goes below 0";
  EXPECT_TRUE(Scripts(8310).empty()) << "Untrigger checks no thresholds";
  SendWords(t, 49, Word(1));
  Set(t, 48, 3, true);
  EXPECT_EQ(Scripts(8310), std::vector<int>{0}) << "49 re-armed threshold 1";
  // 51 moves a threshold below the count: it fires while armed.
  SendWords(t, 49, Word(3));
  // The words are the threshold's id and its new value. The count is 3, so 2 is already reached
  // and message 51 itself causes the fire.
  SendWords(t, 51, Words(3, 2));
  EXPECT_EQ(t->thresholds[2].value, 2);
  EXPECT_EQ(Scripts(8310), std::vector<int>{2});
  SendWords(t, 51, Words(3, 1));
  EXPECT_TRUE(Scripts(8310).empty()) << "disarmed by its fire";
  Send(t, 14);
  EXPECT_EQ(t->count, 0);
  EXPECT_TRUE(Scripts(8310).empty()) << "Reset runs nothing";
}

TEST_F(CountedTriggerTest, WhileNotRunningTheCountChangesButNothingFires) {
  CountedTrigger* t = Counter(8320, 2);
  EntityCore_SetActive(t, false);
  // 2 + 3 with crossAll passes all three thresholds, so the empty list below comes from the
  // trigger being inactive.
  Set(t, 86, 3, true);
  EXPECT_EQ(t->count, 5);
  EXPECT_TRUE(Scripts(8320).empty());
  EntityCore_SetActive(t, true);
  EXPECT_EQ(t->count, 5) << "activation does not reset the counter";
  VariantPtr value{};
  ASSERT_TRUE(t->GetProperty(kCountedTriggerPropCount, &value, nullptr));
  const VariantInt* i = Variant_Cast<VariantInt>(value.value);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->payload, 5);
  VariantPtr_Release(&value);
}

TEST_F(CountedTriggerTest, ShortPayloadsAndOversizedCountsAreDropped) {
  CountedTrigger* t = Counter(8330, 2);
  // The lengths sent fall short: 48 takes six bytes, 49 a four-byte id and 51 two four-byte words.
  const uint8_t five[5] = {9, 0, 0, 0, 1};
  Send(t, 48, five, 5);
  Send(t, 49, five, 3);
  Send(t, 51, five, 5);
  EXPECT_EQ(t->count, 2);
  EXPECT_TRUE(Scripts(8330).empty());
  EngineClassWriterCountedTrigger w;
  w.thresholds = {{1, 3, 0, 1}};
  // The body claims 0x40000000 thresholds but holds one. The loader must then keep none, not the
  // one that fits.
  w.countOverride = 0x40000000;
  auto* hostile = Bare<CountedTrigger>(8331);
  const std::vector<uint8_t> body = EngineClassWriter_CountedTrigger(w);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  hostile->Load(&s);
  EXPECT_EQ(hostile->thresholdCount, 0u);
  // Version 2 has no scripts; a huge extraSize stops at the body's end.
  w = EngineClassWriterCountedTrigger{};
  w.version = 2;
  w.thresholds = {{1, 3, 0, 1}};
  auto* old = Bare<CountedTrigger>(8332);
  LoadWhole(old, EngineClassWriter_CountedTrigger(w));
  ASSERT_EQ(old->thresholdCount, 1u);
  EXPECT_EQ(old->thresholds[0].script, 0xFFFF);
  auto* back = Bare<CountedTrigger>(8333);
  LoadWhole(back, Saved(t));
  EXPECT_EQ(back->thresholdCount, 3u);
  EXPECT_EQ(back->thresholds[2].script, 2);
}

namespace {
class LogicTriggerTest : public LogicClassTest {
 protected:
  LogicTrigger* Gate(EntityGuid guid, uint32_t op, std::vector<std::pair<uint32_t, uint32_t>> inputs,
                     uint32_t flags = 1) {
    EngineClassWriterLogicTrigger w;
    w.op = op;
    w.inputs = std::move(inputs);
    w.scriptOnTrue = 0;
    w.scriptOnFalse = 1;
    w.flags = flags;
    auto* l = Bare<LogicTrigger>(guid);
    LoadWhole(l, EngineClassWriter_LogicTrigger(w));
    return l;
  }
};
}  // namespace

TEST_F(LogicTriggerTest, TheGateEvaluatesItsInputs) {
  struct Case {
    uint32_t op;
    std::vector<std::pair<uint32_t, uint32_t>> inputs;
    int script;
  };
  // Script 0 stands for true and 1 for false. Operator 0 needs all inputs set, 1 at least one, and
  // 2 an odd number: three set inputs give true, two give false. Operator 0 without inputs and the
  // unknown operator 7 give false.
  const Case cases[] = {
      {0, {{1, 1}, {2, 1}}, 0}, {0, {{1, 1}, {2, 0}}, 1},         {1, {{1, 0}, {2, 1}}, 0},
      {1, {{1, 0}, {2, 0}}, 1}, {2, {{1, 1}, {2, 1}, {3, 1}}, 0}, {2, {{1, 1}, {2, 1}}, 1},
      {0, {}, 1},               {7, {{1, 1}}, 1},
  };
  EntityGuid guid = 8400;
  for (const Case& c : cases) {
    LogicTrigger* l = Gate(guid, c.op, c.inputs);
    Send(l, 5);
    EXPECT_EQ(Scripts(guid), std::vector<int>{c.script}) << "operator " << c.op << ", " << c.inputs.size() << " inputs";
    ++guid;
  }
}

TEST_F(LogicTriggerTest, InputChangesRunTheNewResultOnlyWhenItFlips) {
  LogicTrigger* l = Gate(8410, 0, {{1, 0}, {2, 0}});
  SendWords(l, 20, Word(1));
  EXPECT_TRUE(Scripts(8410).empty()) << "still false";
  SendWords(l, 20, Word(2));
  EXPECT_EQ(Scripts(8410), std::vector<int>{0});
  SendWords(l, 20, Word(2));
  SendWords(l, 20, Word(9));
  EXPECT_TRUE(Scripts(8410).empty()) << "no change; an unknown id";
  SendWords(l, 21, Word(1));
  EXPECT_EQ(Scripts(8410), std::vector<int>{1});

  LogicTrigger* quiet = Gate(8411, 1, {{1, 0}}, 0);
  SendWords(quiet, 20, Word(1));
  EXPECT_TRUE(Scripts(8411).empty()) << "flag bit 0 clear: only recorded";
  // Message 5 evaluates and runs the result even with the flag clear, using the input state
  // recorded before.
  Send(quiet, 5);
  EXPECT_EQ(Scripts(8411), std::vector<int>{0});
  EXPECT_FALSE(quiet->HandleMessage(nullptr));
  auto* back = Bare<LogicTrigger>(8412);
  LoadWhole(back, Saved(quiet));
  ASSERT_EQ(back->inputCount, 1u);
  EXPECT_EQ(back->inputs[0].state, 1u);
  EXPECT_EQ(back->flags, 0u);
}
