/*
 * Loads splitters from written bodies, sends them messages and reads back which output scripts
 * ran, by index. Scripts empties its list when read, so each check covers just the triggers since
 * the last read. Message 5 triggers a splitter, 6 enables an output and 7 disarms one. The flags
 * decide whether a trigger fires all enabled outputs, the next in turn or one drawn by weight, and
 * whether it waits for a random delay that Frame counts down.
 */
#include "entity/engine_classes/logic/splitter_block.h"

#include "entity/engine_classes/tests/logic_test_support.h"
#include "foundation/time/random.h"
#include "tools/engine_class_writer.h"

namespace {
class SplitterBlockTest : public LogicClassTest {
 protected:
  void SetUp() override {
    LogicClassTest::SetUp();
    // A fixed seed makes the weighted draws and random delays the same on each run.
    Random_Seed(12345, 678);
  }
  SplitterBlock* Splitter(EntityGuid guid, uint32_t flags, std::vector<EngineClassWriterSplitterOutput> outputs,
                          float minDelay = 0.0f, float maxDelay = 0.0f) {
    EngineClassWriterSplitterBlock w;
    w.flags = flags;
    w.outputs = std::move(outputs);
    w.minDelay = minDelay;
    w.maxDelay = maxDelay;
    auto* b = Bare<SplitterBlock>(guid);
    LoadWhole(b, EngineClassWriter_SplitterBlock(w));
    return b;
  }
};
}  // namespace

TEST_F(SplitterBlockTest, AllRoundRobinAndWeightedChoices) {
  // In these tests an output is written as script, flags and weight; bit 0 of the flags enables
  // it.
  SplitterBlock* all = Splitter(8500, 0, {{0, 1, 0}, {1, 0, 0}, {2, 1, 0}});
  Send(all, 5);
  EXPECT_EQ(Scripts(8500), (std::vector<int>{0, 2})) << "every enabled output in order";

  SplitterBlock* turn = Splitter(8501, kSplitterRoundRobin | kSplitterOneShot, {{0, 1, 0}, {1, 0, 0}, {2, 1, 0}});
  // The first trigger fires output 0 and the second skips output 1 and fires output 2. One-shot
  // then leaves both disabled, so the last two find nothing to fire.
  for (int i = 0; i < 4; ++i) Send(turn, 5);
  EXPECT_EQ(Scripts(8501), (std::vector<int>{0, 2})) << "skips the disabled one; one-shot outputs fire once";
  Send(turn, 6, Word(1).data(), 4);
  Send(turn, 5);
  // Output 1 has used up its single shot on the trigger before, so this one adds nothing.
  Send(turn, 5);
  EXPECT_EQ(Scripts(8501), std::vector<int>{1}) << "wraps to the output enabled by 6";

  // The only weight above 0 belongs to the disabled output 2, so there is nothing to draw from.
  SplitterBlock* zero = Splitter(8502, kSplitterWeighted, {{0, 1, 0}, {1, 1, 0}, {2, 0, 5}});
  Send(zero, 5);
  EXPECT_TRUE(Scripts(8502).empty()) << "enabled weights sum to 0";

  SplitterBlock* weighted = Splitter(8503, kSplitterWeighted, {{0, 1, 1}, {1, 0, 100}, {2, 1, 3}});
  std::vector<int> counts(3, 0);
  for (int i = 0; i < 400; ++i) {
    Send(weighted, 5);
    // Script numbers equal output positions here, so they can index the counts. Over 400 triggers
    // weights 1 and 3 should give about 100 and 300; the check asks just for the order.
    for (int s : Scripts(8503)) ++counts[s];
  }
  EXPECT_EQ(counts[0] + counts[2], 400) << "one output a trigger";
  EXPECT_EQ(counts[1], 0) << "a disabled output is never drawn";
  EXPECT_GT(counts[2], counts[0]) << "weight 3 against 1";
}

TEST_F(SplitterBlockTest, LocallyCountedDelaysKeepTheShorterAndCanBeCancelled) {
  SplitterBlock* b = Splitter(8510, kSplitterRandomDelay, {{0, 1, 0}, {1, 1, 0}}, 0.25f, 0.45f);
  ASSERT_NE(b->pendingDelays, nullptr);
  Send(b, 5);
  const float first = b->pendingDelays[0];
  EXPECT_GE(first, 0.25f);
  EXPECT_LT(first, 0.45f);
  // Output 0 is still waiting, so the new draw may shorten its delay but not lengthen it or queue
  // a second shot.
  Send(b, 5);
  EXPECT_LE(b->pendingDelays[0], first) << "a second trigger keeps the shorter delay";
  EXPECT_TRUE(Scripts(8510).empty());
  Send(b, 7, Word(1).data(), 4);
  // A pending delay of 0 means that nothing is waiting.
  EXPECT_EQ(b->pendingDelays[1], 0.0f) << "7 cancels the output's pending delay";
  // Five frames of 0.1 s make 0.5 s, longer than the largest delay of 0.45 s, so output 0 must
  // have fired by the end.
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_EQ(Scripts(8510), std::vector<int>{0}) << "the output fires once";

  Send(b, 5);
  EXPECT_GT(b->pendingDelays[0], 0.0f);
  EntityCore_SetActive(b, false);
  EXPECT_EQ(b->pendingDelays[0], 0.0f) << "deactivation drops pending delays";
  EntityCore_SetActive(b, true);
  // Again longer than any delay, so a shot that had survived the deactivation would show up.
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_TRUE(Scripts(8510).empty());

  SplitterBlock* now = Splitter(8511, kSplitterRandomDelay, {{2, 1, 0}});
  Send(now, 5);
  EXPECT_EQ(Scripts(8511), std::vector<int>{2}) << "min = max = 0 fires at once";
  // Negative bounds from data would draw a delay that never counts down:
  // it runs at once instead.
  SplitterBlock* negative = Splitter(8512, kSplitterRandomDelay, {{3, 1, 0}}, -2.0f, -1.0f);
  Send(negative, 5);
  EXPECT_EQ(Scripts(8512), std::vector<int>{3});
}

TEST_F(SplitterBlockTest, StreamVersionsAndTheUpdateSet) {
  struct Case {
    uint32_t version, flags;
    uint16_t outputFlags;
    uint32_t flagsAfter;
    uint16_t outputFlagsAfter;
    uint16_t script;
  };
  // Version 1 keeps just the random delay flag and reduces the output flags 0xFF to 1. Version 2
  // keeps round robin but loses the weighted flag. Neither yields a script index, while version 7
  // keeps everything.
  const Case cases[] = {
      {1, kSplitterWeighted | kSplitterOneShot | kSplitterRandomDelay, 0xFF, kSplitterRandomDelay, 1, 0xFFFF},
      {2, kSplitterWeighted | kSplitterRoundRobin, 0xFF, kSplitterRoundRobin, 0xFF, 0xFFFF},
      {7, kSplitterWeighted | kSplitterRandomDelay, 0x3, kSplitterWeighted | kSplitterRandomDelay, 0x3, 4},
  };
  EntityGuid guid = 8520;
  for (const Case& c : cases) {
    EngineClassWriterSplitterBlock w;
    w.version = c.version;
    w.flags = c.flags;
    w.outputs = {{4, c.outputFlags, 7, 0.5f}};
    auto* b = Bare<SplitterBlock>(guid++);
    LoadWhole(b, EngineClassWriter_SplitterBlock(w));
    EXPECT_EQ(b->flags, c.flagsAfter) << "version " << c.version;
    ASSERT_EQ(b->outputCount, 1u);
    EXPECT_EQ(b->outputs[0].flags, c.outputFlagsAfter) << "version " << c.version;
    EXPECT_EQ(b->outputs[0].script, c.script);
    EXPECT_EQ(b->outputs[0].weight, 7u);
    EXPECT_EQ(b->pendingDelays != nullptr, (c.flagsAfter & kSplitterRandomDelay) != 0);
    // Only a splitter with delays to count down needs updates, so the array and the place in the
    // update set come and go together.
    EXPECT_EQ((b->regFlags & kEntityRegInUpdateSet) != 0, b->pendingDelays != nullptr) << "version " << c.version;
    auto* back = Bare<SplitterBlock>(guid++);
    LoadWhole(back, Saved(b));
    EXPECT_EQ(back->flags, b->flags);
  }
  EngineClassWriterSplitterBlock hostile;
  hostile.outputs = {{0, 1, 0}};
  // The body claims over a billion outputs but holds one. The load must end with no outputs at
  // all.
  hostile.countOverride = 0x40000000;
  auto* h = Bare<SplitterBlock>(guid);
  const std::vector<uint8_t> body = EngineClassWriter_SplitterBlock(hostile);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  h->Load(&s);
  EXPECT_EQ(h->outputCount, 0u);
  // Message 114 must cope with an empty output list, both with a full word and with a payload of 2
  // bytes.
  Send(h, 114, Word(0).data(), 4);
  Send(h, 114, Word(0).data(), 2);
  EXPECT_TRUE(Scripts(guid).empty());
}
