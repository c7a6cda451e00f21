// Decorator runtime nodes over scripted children on a fixed-step game
// clock: forced results, time limits, repeats, cooldowns, scopes, node
// occupation, stopwatches and the phase actions.
#include <cstring>

#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_decorator_nodes.h"
#include "ai/behaviour/tests/bt_control_fixture.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/values/named_value_set.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "tools/tag_writer.h"

namespace {

using Decorators = BTControlTest;

// A decorator (id 1) over one scripted leaf (id 2).
BTNodeSpec Over(uint32_t code, std::vector<uint8_t> fields) {
  return BTControl_Node(code, std::move(fields), {BTScripted_Leaf()});
}
BTNodeSpec Over(uint32_t code) { return Over(code, BTTreeWriter_ControlFields(code)); }

TEST_F(Decorators, ForcedResultsWhateverTheChildDoes) {
  struct Case {
    uint32_t code;
    bool doneAtStart, childFails;
    bool expectFailed;
  };
  const Case cases[] = {{803, false, false, true}, {803, false, true, true}, {803, true, false, true},
                        {804, false, true, false}, {804, true, true, false}, {804, false, false, false}};
  uint32_t tree = 1;
  for (const Case& c : cases) {
    BTNode* d = Make(tree++, Over(c.code));
    Script(2) = BTScript{};
    Script(2).doneAtStart = c.doneAtStart;
    Script(2).failAtStart = c.childFails;
    EXPECT_TRUE(d->Start());
    if (!c.doneAtStart) {
      EXPECT_FALSE(Done(d));
      d->TickTree(0.1f);
      EXPECT_FALSE(Done(d)) << "waits for the child";
      BTScripted_Finish(d, 2, c.childFails);
      d->TickTree(0.1f);
    }
    EXPECT_TRUE(Done(d)) << c.code;
    EXPECT_EQ(Failed(d), c.expectFailed) << c.code << " " << c.doneAtStart << c.childFails;
  }
}

TEST_F(Decorators, WithoutAChildOnlyForceFailureFails) {
  uint32_t tree = 1;
  for (uint32_t code : {803u, 804u, 805u, 811u, 812u}) {
    BTNode* d = Make(tree++, BTControl_Node(code));
    EXPECT_TRUE(d->Start());
    EXPECT_TRUE(Done(d));
    EXPECT_EQ(Failed(d), code == 803) << code;
    EXPECT_EQ(d->GetRole(), 1u);
  }
  // The annotations make runtime nodes only for saved trees; by type they
  // pass their child's result.
  for (uint32_t code : {807u, 814u, 815u}) {
    BTNode* n = BTInstance_CreateNode(&instance, code);
    ASSERT_NE(n, nullptr);
    made.push_back(n);
    EXPECT_TRUE(n->IsA(code) && n->IsA(800) && n->IsA(99));
    EXPECT_TRUE(n->Start());
    EXPECT_TRUE(Done(n) && !Failed(n)) << code;
  }
}

std::vector<uint8_t> Seconds(float s) { return BTControl_Fields([s](ChunkBuilder& b) { BTTreeWriter_Param(b, BTTreeWriter_FloatParam(s)); }); }

TEST_F(Decorators, TimeLimitEndsTheRunOrAsksTheChildToFinish) {
  // A limit of 0.25 s over an interruptible child: success at the third tick.
  BTNode* d = Make(1, Over(801, Seconds(0.25f)));
  EXPECT_TRUE(d->Start());
  d->TickTree(0.1f);
  d->TickTree(0.1f);
  EXPECT_FALSE(Done(d));
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && !Failed(d));
  // Duration 0 over a child that cannot be interrupted: one request at
  // Start, then the child's own result.
  Script(2).interruptible = false;
  d = Make(2, Over(801, Seconds(0.0f)));
  Log().clear();
  EXPECT_TRUE(d->Start());
  EXPECT_EQ(Log(), "S2 R2 ");
  d->TickTree(0.1f);
  d->TickTree(0.1f);
  EXPECT_EQ(Log(), "S2 R2 ") << "asked once";
  BTScripted_Finish(d, 2, true);
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && Failed(d));
  // Duration 0 over an interruptible child: success at once.
  Script(2).interruptible = true;
  d = Make(3, Over(801, Seconds(0.0f)));
  EXPECT_TRUE(d->Start());
  EXPECT_TRUE(Done(d) && !Failed(d));
  // A duration that is not a float: Start answers false, Done without Failed.
  d = Make(4, Over(801, BTControl_Fields([](ChunkBuilder& b) { BTTreeWriter_Param(b, BTParamSpec{7, 3, 2, {5}, {}, {}}); })));
  EXPECT_FALSE(d->Start());
  EXPECT_TRUE(Done(d) && !Failed(d));
}

std::vector<uint8_t> RepeatFields(int32_t kind, int32_t stopOn, int32_t count, float duration) {
  return BTControl_Fields([=](ChunkBuilder& b) { b.I32(kind).I32(stopOn).I32(count).F32(duration); });
}

TEST_F(Decorators, RepeatCountsRunsAndStopsOnResults) {
  // Count 3, never stopping on a result; the second run fails.
  BTNode* d = Make(1, Over(802, RepeatFields(0, 2, 3, -1.0f)));
  EXPECT_TRUE(d->Start());
  for (int run = 0; run < 3; ++run) {
    EXPECT_FALSE(Done(d)) << run;
    BTScripted_Finish(d, 2, run == 1);
    d->TickTree(0.1f);
  }
  EXPECT_TRUE(Done(d) && Failed(d));
  EXPECT_EQ(Starts(2), 3u) << "restarted in place";
  // stopOn 1 ends at the first success; stopOn 0 at the first failure.
  d = Make(2, Over(802, RepeatFields(0, 1, -1, -1.0f)));
  d->Start();
  BTScripted_Finish(d, 2, true);
  d->TickTree(0.1f);
  EXPECT_FALSE(Done(d));
  BTScripted_Finish(d, 2, false);
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && !Failed(d));
  d = Make(3, Over(802, RepeatFields(0, 0, -1, -1.0f)));
  d->Start();
  BTScripted_Finish(d, 2, true);
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && Failed(d));
}

TEST_F(Decorators, RepeatWithTheDefaultsRunsUntilAskedToStop) {
  BTNode* d = Make(1, Over(802, RepeatFields(0, 2, -1, -1.0f)));
  d->Start();
  for (int run = 0; run < 10; ++run) {
    BTScripted_Finish(d, 2, false);
    d->TickTree(0.1f);
  }
  EXPECT_FALSE(Done(d));
  EXPECT_EQ(Starts(2), 11u);
  // After the request the running child finishes its run, then it ends.
  d->RequestInterrupt();
  d->TickTree(0.1f);
  EXPECT_FALSE(Done(d));
  BTScripted_Finish(d, 2, false);
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && !Failed(d));
  // Time-limited with the default duration -1: ends at the first tick.
  d = Make(2, Over(802, RepeatFields(1, 2, -1, -1.0f)));
  d->Start();
  d->TickTree(0.1f);
  EXPECT_TRUE(Done(d) && !Failed(d));
}

TEST_F(Decorators, CooldownSkipsItsChildAndAnswersRoleZeroUntilReady) {
  // Duration 2 s, restarting on success and on stop.
  BTNode* d = Make(1, Over(808));
  Script(2).doneAtStart = true;
  EXPECT_EQ(d->GetRole(), 2u);
  EXPECT_TRUE(d->Start());
  EXPECT_TRUE(Done(d) && !Failed(d));
  BTNode_StopTree(d);
  EXPECT_EQ(d->GetRole(), 0u);
  EXPECT_TRUE(d->Start());
  EXPECT_TRUE(Done(d) && !Failed(d));
  EXPECT_EQ(Starts(2), 1u) << "cooling down: the child is not started";
  // The time left survives a save.
  BTNode* saved = SaveAndRestore(d);
  ASSERT_NE(saved, nullptr);
  auto* restored = static_cast<BTCooldownNode*>(saved);
  EXPECT_NEAR(restored->readyTime - GameClock_Time(), 2.0f, 1e-4f);
  for (int i = 0; i < 41; ++i) Step();
  EXPECT_EQ(d->GetRole(), 2u);
  EXPECT_TRUE(d->Start());
  EXPECT_EQ(Starts(2), 2u);
  // Stopped while its child runs: the cooldown restarts (restart on stop).
  BTNode_StopTree(d);
  Script(2).doneAtStart = false;
  for (int i = 0; i < 41; ++i) Step();
  EXPECT_TRUE(d->Start());
  EXPECT_FALSE(Done(d));
  BTNode_StopTree(d);
  EXPECT_EQ(d->GetRole(), 0u);
}

// A variable-scope decorator (scope 44, float "t" = 7.5 and int "n" = 3)
// over the given child.
std::vector<uint8_t> ScopeFields() {
  ChunkBuilder b;
  b.U8(1);
  TagWriter_NamedValueSet(b, NamedValueSetSpec{7, 44, "scope", "", {NamedValueSpec{9, 3, BTTreeWriter_FloatWord(7.5f), 0, "t"},
                                                                     NamedValueSpec{10, 2, 3, 0, "n"}}});
  return b.Take();
}

float Value(BTNode* node, BTVarKey key) {
  VariantPtr v{nullptr};
  float out = -1.0f;
  if (BTNode_GetVariable(node, key, &v))
    if (const VariantFloat* f = Variant_Cast<VariantFloat>(v.value)) out = f->payload;
  VariantPtr_Release(&v);
  return out;
}

TEST_F(Decorators, EachInstanceChangesItsOwnScope) {
  BTNodesOwner other;
  BTInstance second{&other};
  BTNode* a = Make(1, BTControl_Node(805, ScopeFields(), {BTScripted_Leaf()}));
  BTNode* b = Make(1, BTControl_Node(805, ScopeFields()), &second);
  // b lives on this test's own instance: it is destroyed before that
  // instance goes, not in the fixture's tear-down.
  struct DestroyedFirst {
    std::vector<BTNode*>* made;
    BTNode* node;
    ~DestroyedFirst() {
      std::erase(*made, node);
      BTNode_StopTree(node);
      BTNode_Destroy(node);
    }
  } destroyB{&made, b};
  VariantPtr v{nullptr};
  VariantPtr_SetFloat(&v, 1.0f);
  EXPECT_TRUE(BTNode_SetVariable(a->firstChild, BTVarKey{44, 9}, &v));
  EXPECT_EQ(Value(a->firstChild, BTVarKey{44, 9}), 1.0f);
  EXPECT_EQ(Value(b, BTVarKey{44, 9}), 7.5f);
  const auto* def = static_cast<BTVariableScopeDef*>(BTDefinitionRegistry_Find(1)->root);
  VariantPtr held{nullptr};
  ASSERT_TRUE(NamedValueSet_GetValue(def->variables, 9, &held));
  EXPECT_EQ(Variant_Cast<VariantFloat>(held.value)->payload, 7.5f);
  VariantPtr_Release(&held);
  // A scope gains no names and keeps each entry's type.
  EXPECT_FALSE(a->SetVariable(BTVarKey{44, 77}, &v));
  EXPECT_FALSE(a->SetVariable(BTVarKey{44, 10}, &v));
  EXPECT_FALSE(a->SetVariable(BTVarKey{45, 9}, &v));
  VariantPtr_Release(&v);
  // The saved scope comes back with its values.
  BTNode* back = SaveAndRestore(a);
  EXPECT_EQ(Value(back, BTVarKey{44, 9}), 1.0f);
}

std::vector<uint8_t> Watch(uint32_t scope, uint32_t name, bool resetOnStart) {
  return BTControl_Fields([=](ChunkBuilder& b) { b.U32(scope).U32(name).U8(resetOnStart ? 1 : 0).U8(0); });
}

TEST_F(Decorators, StopwatchCountsTickTimeInAScopeVariable) {
  for (bool reset : {true, false}) {
    BTNode* scope = Make(reset ? 1 : 2, BTControl_Node(805, ScopeFields(), {Over(813, Watch(44, 9, reset))}));
    BTNode* watch = scope->firstChild;
    ASSERT_TRUE(watch->IsA(813));
    EXPECT_TRUE(watch->Start());
    EXPECT_FLOAT_EQ(Value(scope, BTVarKey{44, 9}), reset ? 0.0f : 7.5f);
    // The tick counts even when the child finished in it.
    BTScripted_Finish(watch, 3, false);
    watch->TickTree(0.1f);
    EXPECT_FLOAT_EQ(Value(scope, BTVarKey{44, 9}), reset ? 0.1f : 7.6f);
    EXPECT_TRUE(Done(watch) && !Failed(watch));
  }
  // A key with a 0 word refuses at Start with no result bit set.
  BTNode* zero = Make(3, BTControl_Node(805, ScopeFields(), {Over(813, Watch(44, 0, true))}));
  EXPECT_FALSE(zero->firstChild->Start());
  EXPECT_FALSE(Done(zero->firstChild) || Failed(zero->firstChild));
  // A variable of another type cannot be counted: failed at the tick.
  BTNode* integer = Make(4, BTControl_Node(805, ScopeFields(), {Over(813, Watch(44, 10, false))}));
  EXPECT_FALSE(integer->firstChild->Start());
}

class RecordingNodes : public EngineEntityService {
 public:
  bool Node_FindById(uint32_t guid) override { return guid == 55; }
  bool Node_SetOccupied(uint32_t guid, bool occupied) override {
    log += std::to_string(guid) + (occupied ? "+ " : "- ");
    return true;
  }
  std::string log;
};

TEST_F(Decorators, OccupyNodeHoldsTheNodeFromStartToStop) {
  RecordingNodes nodes;
  EngineEntityService_Install(&nodes);
  auto ref = [](uint32_t guid) {
    return BTControl_Fields([guid](ChunkBuilder& b) { BTTreeWriter_Param(b, BTParamSpec{7, 3, 14, {guid, 0}, {}, {}}); });
  };
  BTNode* d = Make(1, Over(806, ref(55)));
  Script(2).doneAtStart = true;
  EXPECT_TRUE(d->Start());
  EXPECT_TRUE(Done(d));
  EXPECT_EQ(nodes.log, "55+ ");
  BTNode_StopTree(d);
  EXPECT_EQ(nodes.log, "55+ 55- ");
  // A GUID that names no Node occupies nothing, but the decorator runs.
  nodes.log.clear();
  d = Make(2, Over(806, ref(56)));
  EXPECT_TRUE(d->Start());
  BTNode_StopTree(d);
  EXPECT_EQ(nodes.log, "");
  // A binding that gives no entity reference fails at Start.
  d = Make(3, Over(806, Seconds(1.0f)));
  EXPECT_FALSE(d->Start());
  EXPECT_TRUE(Done(d) && Failed(d));
  EXPECT_EQ(nodes.log, "");
  EngineEntityService_Install(nullptr);
}

class RecordingDelivery : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    uint32_t key = 0;
    if (m->type == 130 && m->payloadLength == 4) std::memcpy(&key, m->payload, 4);
    log += std::to_string(m->target) + ":" + std::to_string(key) + " ";
    return true;
  }
  std::string log;
};

TEST_F(Decorators, PhaseEventsFireStartThenTheResultThenStop) {
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  RecordingDelivery delivery;
  NetDeliveryHooks_Install(&delivery);
  // Keys 1 start, 2 stop, 3 success, 4 failure, to the owner (GUID 7000).
  for (bool fails : {false, true}) {
    delivery.log.clear();
    BTNode* d = Make(fails ? 2 : 1, Over(809));
    EXPECT_TRUE(d->Start());
    BTScripted_Finish(d, 2, fails);
    d->TickTree(0.1f);
    BTNode_StopTree(d);
    EXPECT_EQ(delivery.log, fails ? "7000:1 7000:4 7000:2 " : "7000:1 7000:3 7000:2 ");
    EXPECT_EQ(Failed(d), fails);
  }
  // No keys: nothing sent, a plain pass-through.
  delivery.log.clear();
  BTNode* quiet = Make(3, BTControl_Node(809, BTControl_Fields([](ChunkBuilder& b) {
                                           b.U32(4);
                                           for (int i = 0; i < 4; ++i) b.U32(0).U16(0).NullString();
                                         })));
  EXPECT_TRUE(quiet->Start());
  EXPECT_TRUE(Done(quiet) && !Failed(quiet));
  EXPECT_EQ(delivery.log, "");
  NetDeliveryHooks_Install(nullptr);
  NetGame_End();
}

TEST_F(Decorators, PhaseAssignmentsAndScriptsFailTheirPhase) {
  const BTParamSpec missing{7, 0, 13, {1, 2}, {}, {}};  // a variable no scope holds
  const BTParamSpec constant = BTTreeWriter_FloatParam(1.0f);
  const BTParamSpec unresolved{7, 1, 8, {1, 2, 3}, {}, {}};  // a blueprint reference that finds nothing
  auto assign = [&](const BTParamSpec& target, const BTParamSpec& value) {
    return BTControl_Fields([&](ChunkBuilder& b) {
      b.U32(4);
      for (int i = 0; i < 4; ++i) {
        BTTreeWriter_Param(b, i == 0 ? target : missing);
        BTTreeWriter_Param(b, i == 0 ? value : constant);
      }
    });
  };
  // An unresolved target skips the phase: the decorator starts.
  BTNode* d = Make(1, Over(810, assign(missing, constant)));
  EXPECT_TRUE(d->Start());
  EXPECT_EQ(Starts(2), 1u);
  // A target that resolves and a value that does not: Start fails, not Done,
  // and the child is not started.
  d = Make(2, Over(810, assign(constant, unresolved)));
  EXPECT_FALSE(d->Start());
  EXPECT_TRUE(Failed(d) && !Done(d));
  EXPECT_EQ(Starts(2), 1u);
  // 816 with an enabled Start entry and no tree.
  d = Make(3, Over(816, BTControl_Fields([](ChunkBuilder& b) {
                     b.U32(4);
                     for (int i = 0; i < 4; ++i) {
                       b.U8(i == 0 ? 1 : 0);
                       BTTreeWriter_EmptyTree(b);
                     }
                   })));
  EXPECT_FALSE(d->Start());
  EXPECT_TRUE(Failed(d) && !Done(d));
  // Without a child they succeed at Start, but a tick while running fails.
  d = Make(4, BTControl_Node(810, assign(missing, constant)));
  EXPECT_TRUE(d->Start());
  EXPECT_TRUE(Done(d) && !Failed(d));
  d->flags &= ~kBTNodeDone;
  d->Tick(0.1f);
  EXPECT_TRUE(Done(d) && Failed(d));
}

TEST_F(Decorators, TheInstanceQueriesFindTheInnermostScopeAndPace) {
  // 811 (1) { 811 (2) { 812 (3) { leaf (4) } } }
  BTNodeSpec inner = BTControl_Node(811, BTControl_Fields([](ChunkBuilder& b) { b.I32(12).U32(0).U32(7); }),
                                    {BTControl_Node(812, Seconds(0.9f), {BTScripted_Leaf()})});
  BTNode* root = Make(1, BTControl_Node(811, {inner}));
  BTNode* pace = root->firstChild->firstChild;
  BTNode* leaf = pace->firstChild;
  BTWaypointQueryScopeDef* q = BTDecorators_FindEnclosingQuerySettings(leaf);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->queryType, 12);
  EXPECT_EQ(BTDecorators_FindEnclosingQuerySettings(root), nullptr);
  EXPECT_FLOAT_EQ(BTDecorators_GetEnclosingFactor(leaf), 0.9f);
  EXPECT_EQ(BTDecorators_GetEnclosingFactor(pace), 0.0f) << "the node itself is not looked at";
  // A pace bound to a variable that gives no float answers 0.5.
  BTNode* unbound = Make(2, Over(812, BTControl_Fields([](ChunkBuilder& b) {
                                   BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}});
                                 })));
  EXPECT_EQ(BTDecorators_GetEnclosingFactor(unbound->firstChild), 0.5f);
}

TEST_F(Decorators, SavedStatesComeBackWhole) {
  BTNode* limit = Make(1, Over(801, Seconds(1.0f)));
  limit->Start();
  limit->TickTree(0.25f);
  auto* t = static_cast<BTTimeLimitNode*>(SaveAndRestore(limit));
  EXPECT_FLOAT_EQ(t->remaining, 0.75f);
  EXPECT_EQ(t->GetDefId(), 1u);
  BTNode* repeat = Make(2, Over(802, RepeatFields(0, 2, 5, -1.0f)));
  repeat->Start();
  BTScripted_Finish(repeat, 2, true);
  repeat->TickTree(0.1f);
  repeat->RequestInterrupt();
  auto* r = static_cast<BTRepeatNode*>(SaveAndRestore(repeat));
  EXPECT_EQ(r->iterations, 1);
  EXPECT_EQ(r->count, 5);
  EXPECT_EQ(r->anyFailed, 1);
  EXPECT_EQ(r->stopRequested, 1);
}

TEST_F(Decorators, ACooldownStateOfAnotherVersionStillReadsItsBoundRecord) {
  ChunkBuilder state;
  state.U32(1).U32(0).U32(2).U32(3).U32(0x1).U32(5).U32(6);
  ChunkBuilder b;
  BTTreeWriter_RuntimeFrame(b, BTRuntimeSpec{0, 808, 0, {}, state.Take()});
  b.U32(0xABCD);  // what follows the record
  const std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  bool ok = true;
  BTNode* n = BTNode_LoadTree(&instance, &s, &ok);
  ASSERT_NE(n, nullptr);
  made.push_back(n);
  EXPECT_TRUE(ok);
  EXPECT_EQ(n->GetDefId(), 5u);
  EXPECT_EQ(n->GetTreeId(), 6u);
  EXPECT_EQ(s.position, bytes.size() - 4);
}

}  // namespace
