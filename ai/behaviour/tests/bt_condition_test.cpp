// Conditions on a fixed-step game clock: the interval cache, monitors,
// the logic conditions, old condition blocks, saved state and the
// has-threat console switch.
#include <string>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_condition.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "app/console.h"
#include "app/console_registry.h"

namespace {

// A runtime node that is not a condition.
constexpr uint32_t kPlainType = 60001;
// The node is built in memory the caller hands over, so the size registered for this type in SetUp
// has to match the class constructed here.
BTNode* PlainConstruct(void* memory, BTInstance* instance, uint32_t type) {
  return new (memory) BTBoundNode(instance, type);
}

// Both type versions get the same number, so a block claims to be of the newest version of its
// type whichever number is passed.
BTConditionSpec Block(uint32_t typeVersion, uint8_t monitor, float interval) {
  BTConditionSpec s;
  s.typeVersion = typeVersion;
  s.newestTypeVersion = typeVersion;
  s.monitor = monitor;
  s.interval = BTTreeWriter_FloatParam(interval);
  return s;
}

BTNodeSpec Condition(uint32_t code, uint8_t monitor = 0, float interval = -1.0f,
                     std::vector<BTNodeSpec> children = {}) {
  // These three logic conditions are written with type version 1 because a version-0 block of 908
  // loses its interval on loading, as the conversion test shows with 5.0 turning into -1.0.
  const uint32_t version = (code == 908 || code == 909 || code == 915) ? 1 : 0;
  return BTNodes_Node(code, BTTreeWriter_ConditionBody(Block(version, monitor, interval)), std::move(children));
}

BTNodeSpec Plain() { return BTTreeWriter_Node(1, kPlainType); }

class BTConditionTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    // SetUp runs before each test, and the size lookup gives 0 for an unknown type, so the type is
    // registered once and found again afterwards.
    if (BTNodeSizeTable_Find(kPlainType) == 0) BTNodeFactory_Register(kPlainType, sizeof(BTBoundNode), &PlainConstruct);
    // The has-threat switch is global and decides what condition 901 answers, so a test begins
    // with it off and TearDown turns it off again.
    BTHasThreat_Set(false);
  }
  void TearDown() override {
    BTHasThreat_Set(false);
    BTNodesTest::TearDown();
  }
  // The cast is unchecked, so the root spec has to be a condition. The tree id is fixed at 5,
  // which is why tests that call this twice clear the definition registry in between. The caller
  // destroys the node.
  BTConditionNode* Make(const BTNodeSpec& spec) {
    AddTree(5, spec);
    return static_cast<BTConditionNode*>(Instantiate(5));
  }
};

TEST_F(BTConditionTest, TheIntervalDecidesWhenTheAnswerIsTestedAgain) {
  struct Case {
    float interval;
    bool sameStep;      // a second evaluation in the same step sees the change
    bool afterOneStep;  // one step later; every interval re-tests after six seconds
  };
  // An interval of -1 keeps no answer, so a change shows at once. 0 holds the answer for the rest
  // of the step, and 5 holds it until the clock has moved on by that much. With 5 the first no is
  // still given one step after the switch went on.
  const Case cases[] = {{-1.0f, true, true}, {0.0f, false, true}, {5.0f, false, false}};
  for (const Case& c : cases) {
    BTDefinitionRegistry_Clear();
    // The previous round left the switch on, and the first evaluation below has to cache a no.
    BTHasThreat_Set(false);
    BTConditionNode* n = Make(Condition(901, 0, c.interval));
    ASSERT_NE(n, nullptr);
    // A fresh node always tests.
    EXPECT_FALSE(n->Evaluate(0));
    BTHasThreat_Set(true);
    EXPECT_EQ(n->Evaluate(0), c.sameStep) << c.interval;
    Step();
    EXPECT_EQ(n->Evaluate(0), c.afterOneStep) << c.interval;
    // Together with the single step above, this takes the clock past the longest interval in the
    // table, so the cached no has to give way to a yes.
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_TRUE(n->Evaluate(0)) << c.interval;
    BTNode_Destroy(n);
  }
}

TEST_F(BTConditionTest, AMonitorRunsWhileYesAndEndsFailedAtTheFirstNo) {
  // Without monitor: Done at once, Failed for a no.
  BTConditionNode* once = Make(Condition(917));
  ASSERT_TRUE(BTNode_StartTree(once));
  // Condition 917 answers no. Finishing does not clear the active flag, so all three flags are set
  // together.
  EXPECT_EQ(once->flags & (kBTNodeActive | kBTNodeDone | kBTNodeFailed), kBTNodeActive | kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(once);
  BTDefinitionRegistry_Clear();

  BTHasThreat_Set(true);
  // The default interval of -1 makes the monitor test afresh on a tick, so the tests below need no
  // clock step between flipping the switch and seeing the effect.
  BTConditionNode* guard = Make(Condition(901, 1));
  ASSERT_TRUE(BTNode_StartTree(guard));
  EXPECT_EQ(guard->flags & (kBTNodeDone | kBTNodeFailed), 0u);
  guard->TickTree(0.1f);
  EXPECT_EQ(guard->flags & kBTNodeDone, 0u);
  BTHasThreat_Set(false);
  guard->TickTree(0.1f);
  EXPECT_EQ(guard->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(guard);
}

TEST_F(BTConditionTest, AChildOfAllOfAnswersOnlyThroughItsParent) {
  BTHasThreat_Set(true);
  // Condition 916 answers yes throughout, so the answer of the all-of follows 901 and with it the
  // switch.
  BTConditionNode* all = Make(Condition(908, 1, -1.0f, {Condition(901), Condition(916)}));
  ASSERT_TRUE(BTNode_StartTree(all));
  BTNode* child = all->firstChild;
  // On its own a condition without a monitor is done as soon as it starts. Under a logic condition
  // it merely stays active, and its parent asks it for the answer.
  EXPECT_EQ(child->flags & (kBTNodeActive | kBTNodeDone | kBTNodeFailed), kBTNodeActive);
  EXPECT_EQ(all->flags & kBTNodeDone, 0u);
  BTHasThreat_Set(false);
  all->TickTree(0.1f);
  // The child neither finished nor failed on its own tick; the parent did.
  EXPECT_EQ(child->flags & (kBTNodeDone | kBTNodeFailed), 0u);
  EXPECT_EQ(all->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(all);
}

TEST_F(BTConditionTest, LogicConditionsWithoutConditionChildren) {
  struct Case {
    uint32_t code;
    std::vector<BTNodeSpec> children;
    bool answer;
  };
  // Children that are not conditions are passed over: 908 says yes with two plain nodes, but no
  // with no children at all. 909 needs a condition that says yes, and reaches 916 past a plain
  // node and a no. 915 negates its first child, so a plain node in front gives no even when 917
  // follows.
  const Case cases[] = {
      {908, {}, false},      {908, {Plain(), Plain()}, true}, {909, {}, false},
      {909, {Plain()}, false}, {915, {}, false},               {915, {Plain(), Condition(917)}, false},
      {915, {Condition(917)}, true}, {909, {Plain(), Condition(917), Condition(916)}, true},
  };
  for (const Case& c : cases) {
    BTDefinitionRegistry_Clear();
    BTConditionNode* n = Make(Condition(c.code, 0, -1.0f, c.children));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Test(0), c.answer) << c.code << " with " << c.children.size();
    // The role mirrors the answer: 1 for yes, 0 for no.
    EXPECT_EQ(n->GetRole(), c.answer ? 1u : 0u);
    BTNode_Destroy(n);
  }
}

TEST_F(BTConditionTest, OldConditionBlocksConvertTheirInterval) {
  struct Case {
    uint32_t blockVersion;
    uint8_t monitor;
    float stored;
    float loaded;
  };
  // In block versions 0 and 1 the stored interval counts only with a monitor and a non-zero value.
  // Version 1 with 5.0 loads as 5.0 when monitored and as -1.0 when not. Version 2 keeps its 5.0
  // even without a monitor.
  const Case cases[] = {{1, 0, 5.0f, -1.0f}, {1, 1, 0.0f, -1.0f}, {1, 1, 5.0f, 5.0f},
                        {0, 0, 3.0f, -1.0f}, {0, 1, 0.0f, -1.0f}, {0, 1, 3.0f, 3.0f}, {2, 0, 5.0f, 5.0f}};
  for (const Case& c : cases) {
    BTConditionSpec s = Block(0, c.monitor, c.stored);
    s.blockVersion = c.blockVersion;
    // The interval is supplied as a plain float as well as the parameter set by Block, so one spec
    // serves the old and the new block layouts.
    s.intervalValue = c.stored;
    s.common.id = 4;
    BTDefNode* d = LoadBody(916, BTTreeWriter_ConditionBody(s));
    ASSERT_TRUE(d && d->IsA(916) && d->IsA(900) && d->IsA(99) && !d->IsA(100));
    auto* def = static_cast<BTConditionDef*>(d);
    EXPECT_TRUE(BTParam_IsConstFloat(&def->interval, c.loaded)) << c.blockVersion << " " << c.stored;
    EXPECT_EQ(def->monitor, c.monitor);
    EXPECT_EQ(def->id, 4u);
    // Saved and read again, it keeps its fields.
    BTDefNode* again = LoadBody(916, SaveBody(d));
    EXPECT_TRUE(BTParam_IsConstFloat(&static_cast<BTConditionDef*>(again)->interval, c.loaded));
    EXPECT_EQ(again->id, 4u);
    delete again;
    delete d;
  }
  // A version-0 type block of all-of resets the interval; a newer type
  // version reads nothing more.
  BTDefNode* all = LoadBody(908, BTTreeWriter_ConditionBody(Block(0, 1, 5.0f)));
  EXPECT_TRUE(BTParam_IsConstFloat(&static_cast<BTConditionDef*>(all)->interval, -1.0f));
  delete all;
  BTConditionSpec newer = Block(1, 1, 5.0f);
  // The id is a marker: it stays 0 after loading, which shows that reading stopped before the
  // common fields.
  newer.common.id = 9;
  BTDefNode* skipped = LoadBody(916, BTTreeWriter_ConditionBody(newer));
  EXPECT_EQ(skipped->id, 0u);
  delete skipped;
}

TEST_F(BTConditionTest, SavedStateKeepsTheCacheAndIsClampedToTheClock) {
  BTConditionNode* n = Make(Condition(916, 1, 5.0f));
  ASSERT_TRUE(BTNode_StartTree(n));
  // A time 100 seconds ahead of the clock imitates state saved when the clock was further on.
  // Loading has to pull it back, or the cached answer could outlive its interval.
  n->lastEvalTime = GameClock_Time() + 100.0f;
  MemReadStream* w = MemReadStream_Create(64, true);
  n->Save(w);
  // The node is created bare, without a definition, so the monitor flag, cached result and
  // definition id checked below can come only from the record.
  BTConditionNode* back = static_cast<BTConditionNode*>(BTInstance_CreateNode(&instance, 916));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(back->Load(&r));
  EXPECT_EQ(back->monitor, 1);
  EXPECT_EQ(back->lastResult, 1);
  EXPECT_EQ(back->GetDefId(), n->GetDefId());
  // PostLoad follows Load, and the clamp to the current time is checked after it.
  back->PostLoad();
  EXPECT_EQ(back->lastEvalTime, GameClock_Time());
  // A record cut short is refused.
  MemReadStream cut(w->data, w->position - 2);
  ChunkReader_EnterBody(&cut, w->position - 2);
  EXPECT_FALSE(back->Load(&cut));
  delete w;
  BTNode_Destroy(back);
  BTNode_Destroy(n);
}

void Capture(const char16_t* line, void* context) {
  std::string s;
  // Narrowing each unit to a char is enough for the plain ASCII replies compared here.
  for (const char16_t* p = line; *p; ++p) s += char(*p);
  static_cast<std::vector<std::string>*>(context)->push_back(s);
}

TEST_F(BTConditionTest, TheHasThreatCommandIsMadeByTheFirstNodeAndFlipsTheSwitch) {
  // The command outlives the node that made it, so one left by an earlier test is removed first.
  // Otherwise finding it would not show that this node created it.
  if (ConsoleCommand* old = Console_FindCommand(u"AI.Actor.SetHasThreat")) Console_UnregisterCommand(old);
  BTConditionNode* n = Make(Condition(901));
  ASSERT_NE(Console_FindCommand(u"AI.Actor.SetHasThreat"), nullptr);
  EXPECT_EQ(Console_FindCommand(u"AI.Actor.SetHasThreat")->ownerId, 1);
  std::vector<std::string> lines;
  // Run without an argument while the switch is off, the command leaves it off and still prints
  // one line.
  Console_Execute(u"AI.Actor.SetHasThreat", 0, 0, nullptr, &Capture, kConsoleSourceProgram, &lines);
  EXPECT_FALSE(BTHasThreat_Get());
  Console_Execute(u"AI.Actor.SetHasThreat 1", 0, 0, nullptr, &Capture, kConsoleSourceProgram, &lines);
  EXPECT_TRUE(BTHasThreat_Get());
  // Condition 901 reads the same switch the command sets, so the existing node answers yes at
  // once.
  EXPECT_TRUE(n->Test(0));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Has Threat: Off");
  EXPECT_EQ(lines[1], "Has Threat: On");
  lines.clear();
  EXPECT_TRUE(BTHasThreat_OnCommand(false, false, true));
  EXPECT_TRUE(BTHasThreat_Get());
  BTNode_Destroy(n);
}

}  // namespace
