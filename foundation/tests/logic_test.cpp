#include "foundation/logic/logic.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/hash_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "platform/time.h"

namespace {

constexpr uint32_t kLogicTestValueKey = 0x7E57C0DEu;
constexpr uint32_t kLogicTestActionDefKey = 0x7E57AC7Du;
constexpr uint32_t kLogicTestCondDefKey = 0x7E57C0D1u;

// A context value holding one int.
class LogicTestValue final : public RegistryObject {
 public:
  explicit LogicTestValue(int v = 0) : value(v) {}
  uint32_t TypeKey() const override { return kLogicTestValueKey; }
  RegistryObject* Clone() const override { return new LogicTestValue(value); }
  bool Read(ChunkReader*) override { return true; }
  int value;
};
class LogicTestValueFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new LogicTestValue(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    return new LogicTestValue(static_cast<const LogicTestValue*>(p)->value);
  }
};
LogicTestValueFactory g_logicTestValueFactory;
RegistryRegistration g_logicTestValueReg(ContainerFactoryRegistry, kLogicTestValueKey, &g_logicTestValueFactory);

// Records what ran, and with which context value.
std::vector<int>* g_logicTestLog = nullptr;

class LogicTestAction final : public Action {
 public:
  explicit LogicTestAction(int t = 0) : tag(t) {}
  uint32_t TypeKey() const override { return 0x7E57A000u; }
  bool Invoke(const ContextTable* ctx) override {
    Run(ctx);
    return true;
  }
  void Run(const ContextTable* ctx) override {
    const LogicTestValue* v = static_cast<const LogicTestValue*>(ContextTable_Get(ctx, kLogicTestValueKey));
    if (g_logicTestLog) g_logicTestLog->push_back(tag * 1000 + (v ? v->value : -1));
    if (destroyOnRun) {
      Sequence* s = destroyOnRun;
      destroyOnRun = nullptr;
      delete s;  // deletes this action too: touch nothing after
    }
  }
  int tag;
  Sequence* destroyOnRun = nullptr;
};

// An action definition stored with a tag word.
class LogicTestActionDef final : public ActionDef {
 public:
  uint32_t TypeKey() const override { return kLogicTestActionDefKey; }
  bool Read(ChunkReader* r) override { return ChunkReader_ReadChecked(r, &tag, 4); }
  bool Write(ChunkWriter* w) const override {
    ChunkWriter_WriteU32(w, tag);
    return true;
  }
  bool Test(const ContextTable*) const override { return pass; }
  Action* Bind(const ContextTable*) const override { return new LogicTestAction(int(tag)); }
  uint32_t tag = 0;
  bool pass = true;
};
class LogicTestActionDefFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new LogicTestActionDef(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    auto* d = new LogicTestActionDef();
    d->tag = static_cast<const LogicTestActionDef*>(p)->tag;
    return d;
  }
};
LogicTestActionDefFactory g_logicTestActionDefFactory;
RegistryRegistration g_logicTestActionDefReg(ActionDefRegistry, kLogicTestActionDefKey, &g_logicTestActionDefFactory);

int g_logicTestEvaluations = 0;
class LogicTestCondition final : public Condition {
 public:
  explicit LogicTestCondition(bool r) : result(r) {}
  uint32_t TypeKey() const override { return 0x7E57C000u; }
  bool Evaluate(const ContextTable*) override {
    ++g_logicTestEvaluations;
    return result;
  }
  bool result;
};

class LogicTestCondDef final : public ConditionDef {
 public:
  uint32_t TypeKey() const override { return kLogicTestCondDefKey; }
  bool Read(ChunkReader* r) override { return ChunkReader_ReadChecked(r, &result, 1); }
  bool Write(ChunkWriter* w) const override {
    ChunkWriter_WriteU8(w, result);
    return true;
  }
  bool Test(const ContextTable*) const override { return result != 0; }
  Condition* Bind(const ContextTable*) const override { return new LogicTestCondition(result != 0); }
  uint8_t result = 0;
};
class LogicTestCondDefFactory final : public RegistryFactory {
 public:
  RegistryObject* Create() override { return new LogicTestCondDef(); }
  RegistryObject* CloneFrom(const RegistryObject* p) override {
    auto* d = new LogicTestCondDef();
    d->result = static_cast<const LogicTestCondDef*>(p)->result;
    return d;
  }
};
LogicTestCondDefFactory g_logicTestCondDefFactory;
RegistryRegistration g_logicTestCondDefReg(ConditionDefRegistry, kLogicTestCondDefKey, &g_logicTestCondDefFactory);

}  // namespace

class LogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatTime_FakeEnable(true, 5000000);
    Time_SetFixedStep(0.1f);
    Time_Init();
    g_logicTestLog = &log;
    ctx = ContextTable_Copy(nullptr);
    ContextTable_Put(ctx, kLogicTestValueKey, new LogicTestValue(7));
  }
  void TearDown() override {
    ActionScheduler_Clear();
    ContextTable_Delete(ctx);
    g_logicTestLog = nullptr;
    Time_SetFixedStep(0);
    PlatTime_FakeEnable(false);
  }
  static void Advance(float seconds) {
    for (int i = 0; i < int(seconds * 10.0f + 0.5f); ++i) Time_EndFrame();
  }
  static uint32_t Pending() {
    uint32_t n = 0;
    ActionScheduler_Runs(&n);
    return n;
  }
  void SetContextValue(int v) { static_cast<LogicTestValue*>(ContextTable_Get(ctx, kLogicTestValueKey))->value = v; }

  std::vector<int> log;
  ContextTable* ctx = nullptr;
};

TEST_F(LogicTest, SequenceDefRoundTripsAndVersionOneHasNoDelay) {
  SequenceDef def;
  def.delay = 2.5f;
  for (uint32_t tag : {11u, 22u}) {
    auto* child = new LogicTestActionDef();
    child->tag = tag;
    Array_Reserve(def.children, 4);
    Array_Append(def.children, static_cast<ActionDef*>(child));
  }
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(LogicRef_Write(w, &def, [](const RegistryObject* o, ChunkWriter* s) {
    return static_cast<const ActionDef*>(o)->Write(s);
  }));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  RegistryObject* read = nullptr;
  ASSERT_TRUE(Registry_ReadReference(ActionDefRegistry(), &r, &read));
  EXPECT_EQ(r.position, w->position);
  auto* back = static_cast<SequenceDef*>(read);
  EXPECT_FLOAT_EQ(back->delay, 2.5f);
  ASSERT_EQ(back->children.count, 2u);
  EXPECT_EQ(back->children[0]->TypeKey(), kLogicTestActionDefKey);
  EXPECT_EQ(static_cast<LogicTestActionDef*>(back->children[1])->tag, 22u);
  delete read;
  delete w;

  const uint32_t v1[] = {1, 1, 0};  // version 1, empty reference list
  MemReadStream r1(v1, sizeof v1);
  ChunkReader_EnterBody(&r1, sizeof v1);
  SequenceDef old;
  old.delay = 9.0f;
  EXPECT_TRUE(old.Read(&r1));
  EXPECT_FLOAT_EQ(old.delay, 0.0f);

  const uint32_t bad[][4] = {{3, 1, 0, 0}, {1, 1, 0x7FFFFFFF, 0}, {1, 1, 1, 2}};  // version, count, child key
  for (const auto& words : bad) {
    MemReadStream rb(words, sizeof words);
    ChunkReader_EnterBody(&rb, sizeof words);
    SequenceDef d;
    EXPECT_FALSE(d.Read(&rb));
  }
}

TEST_F(LogicTest, PairConditionsCombineAndReadNullChildren) {
  // All with a false first child does not evaluate the second.
  All all;
  all.first = new LogicTestCondition(false);
  all.second = new LogicTestCondition(true);
  g_logicTestEvaluations = 0;
  EXPECT_FALSE(all.Evaluate(ctx));
  EXPECT_EQ(g_logicTestEvaluations, 1);
  Any none;
  EXPECT_TRUE(none.Evaluate(ctx));
  Any anyFalseAlone;
  anyFalseAlone.first = new LogicTestCondition(false);
  EXPECT_TRUE(anyFalseAlone.Evaluate(ctx));
  Any anyBoth;
  anyBoth.first = new LogicTestCondition(false);
  anyBoth.second = new LogicTestCondition(false);
  EXPECT_FALSE(anyBoth.Evaluate(ctx));

  // AnyDef's Test needs both present children, like AllDef's.
  AnyDef def;
  auto* yes = new LogicTestCondDef();
  yes->result = 1;
  def.first = yes;
  def.second = new LogicTestCondDef();
  EXPECT_FALSE(def.Test(ctx));
  delete def.second;
  def.second = nullptr;
  EXPECT_TRUE(def.Test(ctx));

  // Written with a null second child and read back.
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(def.Write(w));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  AnyDef back;
  ASSERT_TRUE(back.Read(&r));
  EXPECT_EQ(r.position, w->position);
  ASSERT_NE(back.first, nullptr);
  EXPECT_EQ(back.second, nullptr);
  Condition* bound = back.Bind(ctx);
  EXPECT_EQ(bound->TypeKey(), kTypeKeyAny);
  EXPECT_TRUE(bound->Evaluate(ctx));
  delete bound;
  delete w;
}

TEST_F(LogicTest, DelayedSequenceRunsLaterWithTheContextCopy) {
  SequenceDef def;
  def.delay = 2.0f;
  auto* child = new LogicTestActionDef();
  child->tag = 1;
  Array_Reserve(def.children, 1);
  Array_Append(def.children, static_cast<ActionDef*>(child));
  Action* seq = def.Bind(ctx);
  ASSERT_TRUE(seq->Invoke(ctx));
  SetContextValue(99);  // not seen by the delayed run
  ActionScheduler_Fire();
  EXPECT_TRUE(log.empty());
  Advance(1.5f);
  ActionScheduler_Fire();
  EXPECT_TRUE(log.empty());
  Advance(0.6f);
  ActionScheduler_Fire();
  EXPECT_EQ(log, (std::vector<int>{1007}));
  EXPECT_EQ(Pending(), 0u);

  // Destroying a sequence with a pending run cancels it.
  seq->Invoke(ctx);
  EXPECT_EQ(Pending(), 1u);
  delete seq;
  EXPECT_EQ(Pending(), 0u);
}

TEST_F(LogicTest, SameTimeRunsFireInReverseAndTheCapHolds) {
  LogicTestAction a(1), b(2);
  ASSERT_TRUE(ActionScheduler_Schedule(0.5f, &a, ctx));
  ASSERT_TRUE(ActionScheduler_Schedule(0.5f, &b, ctx));
  Advance(0.5f);
  ActionScheduler_Fire();
  EXPECT_EQ(log, (std::vector<int>{2007, 1007}));

  // Handles 0..31 in the first block, the 33rd makes a block of base 32.
  std::vector<int32_t> handles;
  for (uint32_t i = 0; i < kActionSchedulerMaxRuns; ++i) ASSERT_TRUE(ActionScheduler_Schedule(1.0f, &a, ctx));
  uint32_t n = 0;
  const ScheduledRun* runs = ActionScheduler_Runs(&n);
  ASSERT_EQ(n, kActionSchedulerMaxRuns);
  int32_t maxHandle = 0;
  for (uint32_t i = 0; i < n; ++i) maxHandle = runs[i].handle > maxHandle ? runs[i].handle : maxHandle;
  EXPECT_EQ(maxHandle, int32_t(kActionSchedulerMaxRuns) - 1);
  EXPECT_EQ(runs[n - 1].handle, 0);  // the first scheduled is now last
  EXPECT_NE(ActionScheduler_Context(32), nullptr);
  EXPECT_FALSE(ActionScheduler_Schedule(1.0f, &b, ctx));
  EXPECT_EQ(ActionScheduler_Context(int32_t(kActionSchedulerMaxRuns)), nullptr);  // refused run left no handle
  EXPECT_TRUE(ActionScheduler_Cancel(&a));
  EXPECT_EQ(Pending(), 0u);
  EXPECT_FALSE(ActionScheduler_Cancel(&a));
}

TEST_F(LogicTest, SequenceDestroyedInsideItsOwnRunLeavesOtherRunsIntact) {
  Sequence* seq = new Sequence();
  auto* killer = new LogicTestAction(5);
  killer->destroyOnRun = seq;
  Array_Reserve(seq->children, 2);
  Array_Append(seq->children, static_cast<Action*>(killer));
  Array_Append(seq->children, static_cast<Action*>(new LogicTestAction(6)));
  LogicTestAction other(3);
  ASSERT_TRUE(ActionScheduler_Schedule(0.2f, seq, ctx));
  ASSERT_TRUE(ActionScheduler_Schedule(0.2f, seq, ctx));  // cancelled by the destruction
  ASSERT_TRUE(ActionScheduler_Schedule(0.3f, &other, ctx));
  Advance(0.3f);
  ActionScheduler_Fire();
  // One run of the sequence: its first child destroys it, the second never
  // runs; the other action's run survives.
  EXPECT_EQ(log, (std::vector<int>{5007, 3007}));
  EXPECT_EQ(Pending(), 0u);
}

namespace {

void LogicTestPutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// An AllDef of `levels` levels, each holding the next as its first child.
std::vector<uint8_t> LogicTestNestedPairs(uint32_t levels) {
  std::vector<uint8_t> data;
  for (uint32_t level = 0; level < levels; ++level) {
    std::vector<uint8_t> outer;
    LogicTestPutU32(outer, 1);
    if (level == 0) {
      LogicTestPutU32(outer, 2);
      LogicTestPutU32(outer, 0);
    } else {
      LogicTestPutU32(outer, 2);
      LogicTestPutU32(outer, kTypeKeyAllDef);
      LogicTestPutU32(outer, uint32_t(data.size()));
      outer.insert(outer.end(), data.begin(), data.end());
    }
    LogicTestPutU32(outer, 2);
    LogicTestPutU32(outer, 0);
    data.swap(outer);
  }
  return data;
}

TEST(LogicNestingTest, PairsNestedFromDataStopAtTheDepthBound) {
  for (uint32_t levels : {kLogicReadDepthLimit, kLogicReadDepthLimit + 1, 200u}) {
    const std::vector<uint8_t> bytes = LogicTestNestedPairs(levels);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    AllDef def;
    EXPECT_EQ(def.Read(&r), levels <= kLogicReadDepthLimit) << levels;
  }
}

}  // namespace
