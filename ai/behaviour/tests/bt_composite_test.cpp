// Composite runtime nodes over scripted children: completion policies,
// weighted random picks on a seeded generator, parallel interrupts, roles,
// the priority selector's re-checks, tree switches, the enter-main-exit
// phases and saved states.
#include "ai/behaviour/nodes/bt_composite_nodes.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/tests/bt_control_fixture.h"
#include "foundation/time/random.h"

namespace {

using Composites = BTControlTest;

// A composite (id 1) over n scripted leaves (ids 2 .. n + 1).
BTNodeSpec Over(uint32_t code, uint32_t n, int32_t policy, std::vector<uint8_t> fields) {
  return BTControl_Node(code, std::move(fields), std::vector<BTNodeSpec>(n, BTScripted_Leaf()), policy);
}
BTNodeSpec Over(uint32_t code, uint32_t n, int32_t policy) {
  return Over(code, n, policy, BTTreeWriter_ControlFields(code));
}

// Each leaf finishes inside its Start with the given result ('s' or 'f').
void FinishAtStart(BTControlTest* t, const char* results) {
  for (uint32_t i = 0; results[i]; ++i) {
    BTScript& s = BTScripted_Board().scripts[i + 2];
    s.doneAtStart = true;
    s.failAtStart = results[i] == 'f';
  }
  (void)t;
}

TEST_F(Composites, SequentialPoliciesOverChildOutcomes) {
  struct Case {
    int32_t policy;
    const char* results;
    const char* log;  // the children started
    bool failed;
  };
  const Case cases[] = {
      {1, "sfs", "S2 X2 S3 X3 ", true},         // ends at the first failure
      {1, "sss", "S2 X2 S3 X3 S4 X4 ", false},  // every child done
      {2, "fsf", "S2 X2 S3 X3 ", false},        // ends at the first success
      {2, "fff", "S2 X2 S3 X3 S4 X4 ", true},   // none succeeded
      {3, "fss", "S2 X2 S3 X3 S4 X4 ", true},   // all of them, failed when any failed
      {5, "fss", "S2 X2 ", true},               // any other policy: the first that finishes
  };
  uint32_t tree = 1;
  for (const Case& c : cases) {
    BTScripted_Reset();
    FinishAtStart(this, c.results);
    BTNode* n = Make(tree++, Over(701, 3, c.policy));
    EXPECT_TRUE(n->Start());
    EXPECT_EQ(Log(), c.log) << c.policy << " " << c.results;
    EXPECT_TRUE(Done(n));
    EXPECT_EQ(Failed(n), c.failed) << c.policy << " " << c.results;
  }
}

TEST_F(Composites, SequentialRunsOneChildAtATimeInOrder) {
  // The first child finishes inside Start: the second starts in the same Start.
  FinishAtStart(this, "s");
  BTNode* n = Make(1, Over(701, 3, 1));
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(Log(), "S2 X2 S3 ");
  EXPECT_EQ(static_cast<BTSequentialNode*>(n)->current, n->firstChild->nextSibling);
  n->TickTree(0.1f);
  EXPECT_FALSE(Done(n));
  BTScripted_Finish(n, 3, false);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S2 X2 S3 X3 S4 ");
  BTScripted_Finish(n, 4, false);
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));
  // Saved mid-run: the current child and the visited ones by position.
  BTScripted_Reset();
  FinishAtStart(this, "s");
  BTNode* running = Make(2, Over(701, 3, 1));
  running->Start();
  auto* back = static_cast<BTSequentialNode*>(SaveAndRestore(running));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->policy, 1);
  EXPECT_EQ(back->current, back->ChildAt(1));
  ASSERT_EQ(back->visited.count, 1u);
  EXPECT_EQ(back->visited.items[0], back->firstChild);
  EXPECT_EQ(back->anySucceeded, 1);
}

// A child that fails in a later tick (a walk that gets stuck) ends a
// policy-1 sequence failed there: the children after it never start.
TEST_F(Composites, SequentialEndsAtAChildThatFailsWhileRunning) {
  BTNode* n = Make(1, Over(701, 3, 1));
  EXPECT_TRUE(n->Start());
  n->TickTree(0.1f);
  BTScripted_Finish(n, 2, true);
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n));
  EXPECT_TRUE(Failed(n));
  EXPECT_EQ(Log(), "S2 X2 ");
}

// Weights for the children 2 and 3 of a random composite.
std::vector<uint8_t> Weights(const BTParamSpec& a, const BTParamSpec& b) {
  return BTControl_Fields([&](ChunkBuilder& f) {
    f.U32(2).U32(2);
    BTTreeWriter_Param(f, a);
    f.U32(3);
    BTTreeWriter_Param(f, b);
  });
}

TEST_F(Composites, RandomPicksByWeight) {
  Random_Seed(12345, 678);
  // Weights 0 and 1 (policy 0): always the second child.
  FinishAtStart(this, "ss");
  BTNode* n = Make(1, Over(702, 2, 0, Weights(BTTreeWriter_FloatParam(0.0f), BTTreeWriter_FloatParam(1.0f))));
  for (int run = 0; run < 50; ++run) {
    n->Start();
    EXPECT_TRUE(Done(n));
    BTNode_StopTree(n);
  }
  EXPECT_EQ(Starts(2), 0u);
  EXPECT_EQ(Starts(3), 50u);
  // A weight bound to a variable that gives no float: every child weighs 1.
  const BTParamSpec variable{7, 0, 13, {1, 2}, {}, {}};
  BTNode* even = Make(2, Over(702, 2, 0, Weights(variable, BTTreeWriter_FloatParam(1.0f))));
  for (int run = 0; run < 100; ++run) {
    even->Start();
    BTNode_StopTree(even);
  }
  EXPECT_GT(Starts(2), 20u);
  EXPECT_GT(Starts(3), 70u);
}

TEST_F(Composites, RandomForeverAlternatesEqualWeights) {
  Random_Seed(99, 7);
  BTNode* n = Make(1, Over(702, 2, 4, Weights(BTTreeWriter_FloatParam(1.0f), BTTreeWriter_FloatParam(1.0f))));
  FinishAtStart(this, "ss");
  n->Start();
  for (int i = 0; i < 20; ++i) n->TickTree(0.1f);
  EXPECT_FALSE(Done(n));
  // Starts logged as "S2 X2 S3 X3 ..."; no child twice in a row.
  const std::string& log = Log();
  std::string previous;
  uint32_t picks = 0;
  for (size_t at = log.find('S'); at != std::string::npos; at = log.find('S', at + 1), ++picks) {
    const std::string id = log.substr(at + 1, 1);
    EXPECT_NE(id, previous) << log;
    previous = id;
  }
  EXPECT_GE(picks, 40u);
}

TEST_F(Composites, RandomSequenceWithOnlySuccessesNeverEnds) {
  Random_Seed(5, 6);
  FinishAtStart(this, "sss");
  BTNode* n = Make(1, Over(702, 3, 1));
  n->Start();
  for (int i = 0; i < 10; ++i) n->TickTree(0.1f);
  EXPECT_FALSE(Done(n));
}

TEST_F(Composites, ParallelWaitsForChildrenThatCannotBeInterrupted) {
  // Policy 0: the first child to finish ends the run once the others can
  // be interrupted.
  Script(3).interruptible = false;
  BTNode* n = Make(1, Over(703, 2, 0));
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(Log(), "S2 S3 ");
  BTScripted_Finish(n, 2, true);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S2 S3 X2 R3 ");
  EXPECT_FALSE(Done(n));
  EXPECT_TRUE(Failed(n)) << "Failed from the finished children";
  n->TickTree(0.1f);
  EXPECT_FALSE(Done(n));
  Script(3).interruptible = true;
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n) && Failed(n));
  // Policy 4 restarts each child that finishes.
  BTNode* forever = Make(2, Over(703, 2, 4));
  forever->Start();
  for (int i = 0; i < 3; ++i) {
    BTScripted_Finish(forever, 2, false);
    forever->TickTree(0.1f);
  }
  EXPECT_FALSE(Done(forever));
  EXPECT_EQ(Starts(2), 1u + 1u + 3u);
  // Policy 3 ends when every child has finished; saved mid-run it keeps the
  // finished ones.
  BTNode* all = Make(3, Over(703, 2, 3));
  all->Start();
  BTScripted_Finish(all, 2, false);
  all->TickTree(0.1f);
  EXPECT_FALSE(Done(all));
  auto* back = static_cast<BTParallelNode*>(SaveAndRestore(all));
  EXPECT_EQ(back->visited.count, 1u);
  EXPECT_EQ(back->anySucceeded, 1);
  BTScripted_Finish(all, 3, false);
  all->TickTree(0.1f);
  EXPECT_TRUE(Done(all) && !Failed(all));
}

TEST_F(Composites, RolesFollowThePolicy) {
  BTNode* empty = Make(1, BTControl_Node(701, {}, 1));
  EXPECT_EQ(empty->GetRole(), 1u);
  EXPECT_TRUE(empty->Start());
  EXPECT_TRUE(Done(empty) && !Failed(empty));
  Script(2).role = 0;
  Script(3).role = 2;
  EXPECT_EQ(Make(2, Over(701, 2, 1))->GetRole(), 0u);
  EXPECT_EQ(Make(3, Over(701, 2, 2))->GetRole(), 2u);
  EXPECT_EQ(Make(4, Over(703, 2, 4))->GetRole(), 2u);
  Script(3).role = 1;
  EXPECT_EQ(Make(5, Over(701, 2, 3))->GetRole(), 1u) << "a role-0 child followed by auxiliaries";
}

TEST_F(Composites, PrioritySelectorSwitchesToAHigherReadyChildAtReChecks) {
  // A (2) is not ready, B (3) is.
  Script(2).role = 0;
  BTNode* n = Make(1, Over(704, 2, 4));
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(Log(), "S3 ");
  Script(2).role = 2;
  n->TickTree(0.1f);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 ") << "no re-check before the interval";
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 X3 S2 ");
  // A lower child that becomes ready never replaces the running one.
  n->TickTree(0.3f);
  EXPECT_EQ(Log(), "S3 X3 S2 ");
  // The selector re-checks as soon as its child finishes: A again.
  BTScripted_Finish(n, 2, false);
  n->TickTree(0.01f);
  EXPECT_EQ(Log(), "S3 X3 S2 X2 S2 ");
  EXPECT_FALSE(Done(n));
  // Saved mid-run.
  auto* back = static_cast<BTPrioritySelectorNode*>(SaveAndRestore(n));
  EXPECT_EQ(back->current, back->firstChild);
  EXPECT_EQ(back->visited.count, 1u);
  EXPECT_EQ(back->selectorFlags & kBTSelectorAnySucceeded, kBTSelectorAnySucceeded);
  EXPECT_FLOAT_EQ(back->interval, 0.25f);
}

TEST_F(Composites, PrioritySelectorWaitsForAChildThatCannotBeInterrupted) {
  Script(2).role = 0;
  Script(3).interruptible = false;
  BTNode* n = Make(1, Over(704, 2, 4));
  n->Start();
  Script(2).role = 2;
  for (int i = 0; i < 3; ++i) n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 R3 ");
  EXPECT_TRUE(static_cast<BTPrioritySelectorNode*>(n)->selectorFlags & kBTSelectorSwitchPending);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 R3 ");
  Script(3).interruptible = true;
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 R3 X3 S2 ");
  // Asked to stop: it ends, successful, once its child can be interrupted.
  Script(2).interruptible = false;
  n->RequestInterrupt();
  n->TickTree(0.1f);
  EXPECT_FALSE(Done(n));
  Script(2).interruptible = true;
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));
}

TEST_F(Composites, PrioritySelectorStartsAChildThatFinishesAtOnceAgain) {
  FinishAtStart(this, "s");
  BTNode* n = Make(1, Over(704, 2, 4));
  n->Start();
  EXPECT_EQ(Log(), "S2 X2 ");
  n->TickTree(0.01f);
  EXPECT_EQ(Log(), "S2 X2 S2 X2 ") << "the highest ready child in the same tick";
}

// A tree switch (root) whose single case has no condition.
BTNodeSpec Switch(uint32_t treeId) {
  return BTControl_Node(705, BTControl_Fields([treeId](ChunkBuilder& b) {
                          b.U32(1);
                          BTTreeWriter_EmptyTree(b);
                          b.U32(treeId).U8(0);
                        }));
}

TEST_F(Composites, TreeSwitchRunsTheChosenTreeAndKeepsItWhileChosen) {
  AddTree(10, BTScripted_Leaf());
  BTNode* n = Make(20, Switch(10));
  EXPECT_EQ(n->GetRole(), 2u) << "the role loads the tree";
  BTNode* child = n->firstChild;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetTreeId(), 10u);
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(n->firstChild, child) << "the same tree id keeps the subtree";
  EXPECT_EQ(Log(), "S1 ");
  BTScripted_Finish(n, 1, true);
  n->Update(0.0f);
  EXPECT_TRUE(Done(n) && Failed(n));
  auto* back = static_cast<BTTreeSwitchNode*>(SaveAndRestore(n));
  EXPECT_EQ(back->currentTreeId, 10u);
  EXPECT_NE(back->firstChild, nullptr);
  // Tree 0: no child, done.
  BTNode* none = Make(21, Switch(0));
  EXPECT_TRUE(none->Start());
  EXPECT_TRUE(Done(none) && !Failed(none));
  EXPECT_EQ(none->firstChild, nullptr);
  // A tree id without a tree.
  BTNode* absent = Make(22, Switch(99));
  EXPECT_EQ(absent->GetRole(), 0u);
  EXPECT_FALSE(absent->Start());
}

TEST_F(Composites, TreeSwitchRefusesATreeThatRunsAboveIt) {
  // Tree 30 selects itself; trees 40 and 41 select each other.
  BTNode* self = Make(30, Switch(30));
  EXPECT_EQ(self->GetRole(), 0u);
  EXPECT_FALSE(self->Start());
  EXPECT_EQ(self->firstChild, nullptr);
  AddTree(41, Switch(40));
  BTNode* outer = Make(40, Switch(41));
  EXPECT_FALSE(outer->Start());
  ASSERT_NE(outer->firstChild, nullptr);
  EXPECT_EQ(outer->firstChild->firstChild, nullptr) << "the inner switch made nothing";
}

// Enter (3), main (4) and exit (5) under a 706 (1) whose first child (2)
// belongs to no phase, so the phases are found by id.
BTNodeSpec Phases(bool withExit = true) {
  std::vector<BTNodeSpec> children(withExit ? 4 : 3, BTScripted_Leaf());
  return BTControl_Node(706, BTControl_Fields([withExit](ChunkBuilder& b) { b.U32(3).U32(3).U32(4).U32(withExit ? 5 : 0); }),
                        children);
}

TEST_F(Composites, EnterMainExitRunsThePhasesInTurn) {
  BTNode* n = Make(1, Phases());
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(Log(), "S3 ");
  EXPECT_FALSE(n->CanInterrupt()) << "enter runs, main and exit exist";
  BTScripted_Finish(n, 3, false);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 X3 S4 ");
  EXPECT_FALSE(n->CanInterrupt()) << "main runs, an exit exists";
  BTScripted_Finish(n, 4, true);
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 X3 S4 X4 S5 ");
  EXPECT_TRUE(n->CanInterrupt());
  auto* back = static_cast<BTEnterMainExitNode*>(SaveAndRestore(n));
  EXPECT_EQ(back->step, 7u);
  EXPECT_EQ(back->mainFailed, 1);
  BTScripted_Finish(n, 5, false);
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n) && Failed(n)) << "main failed; the exit does not count";
}

TEST_F(Composites, EnterMainExitSkipsMainAfterAFailedEnterButRunsTheExit) {
  // An enter child that refuses to start fails its phase.
  Script(3).startAnswer = false;
  Script(3).failAtStart = true;
  Script(5).doneAtStart = true;
  BTNode* n = Make(1, Phases());
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(Log(), "S3 X3 S5 X5 ");
  EXPECT_TRUE(Done(n) && Failed(n));
  // One that finishes failed inside its Start leaves the phase successful.
  BTScripted_Reset();
  Script(3).doneAtStart = true;
  Script(3).failAtStart = true;
  Script(4).doneAtStart = true;
  Script(5).doneAtStart = true;
  BTNode* quick = Make(2, Phases());
  EXPECT_TRUE(quick->Start());
  EXPECT_EQ(Log(), "S3 X3 S4 X4 S5 X5 ");
  EXPECT_TRUE(Done(quick) && !Failed(quick));
}

TEST_F(Composites, EnterMainExitStoppedDuringMainRunsTheExit) {
  // The exit cannot be interrupted, so it is asked to finish and runs.
  Script(5).interruptible = false;
  BTNode* n = Make(1, Phases());
  n->Start();
  BTScripted_Finish(n, 3, false);
  n->TickTree(0.1f);
  n->RequestInterrupt();
  n->TickTree(0.1f);
  EXPECT_EQ(Log(), "S3 X3 S4 X4 S5 R5 ");
  EXPECT_FALSE(Done(n));
  BTScripted_Finish(n, 5, true);
  n->TickTree(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n)) << "the enter and main results";
  // Without an exit the main phase may be interrupted.
  BTNode* bare = Make(2, Phases(false));
  bare->Start();
  BTScripted_Finish(bare, 3, false);
  bare->TickTree(0.1f);
  EXPECT_TRUE(bare->CanInterrupt());
}

}  // namespace

namespace {

// A sequence of a compare condition (a < b) and an idle leaf.
BTNodeSpec GuardedIdle(int32_t a, int32_t b) {
  BTNodeSpec compare = BTTreeWriter_Node(907, 907);
  BTCompareSpec less;
  less.condition.typeVersion = less.condition.newestTypeVersion = 4;
  less.valueA = BTParamSpec{7, 3, 2, {uint32_t(a)}, {}, {}};
  less.op = 5;
  less.valueB = BTParamSpec{7, 3, 2, {uint32_t(b)}, {}, {}};
  compare.body = BTTreeWriter_CompareBody(less);
  BTLeafSpec idleBody;
  idleBody.version = idleBody.newest = BTTreeWriter_LeafNewest(103);
  BTNodeSpec idle = BTTreeWriter_Node(103, 103);
  idle.body = BTTreeWriter_LeafBody(idleBody);
  return BTControl_Node(701, {compare, idle}, 1);
}

TEST_F(Composites, ASelectorOverGuardedBranchesRunsTheFirstWhoseGuardHolds) {
  BTNode* n = Make(1, BTControl_Node(704, {GuardedIdle(5, 3), GuardedIdle(3, 5)}, 4));
  EXPECT_EQ(n->firstChild->GetRole(), 0u);
  EXPECT_EQ(n->firstChild->nextSibling->GetRole(), 2u);
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(static_cast<BTPrioritySelectorNode*>(n)->current, n->firstChild->nextSibling);
  for (int i = 0; i < 5; ++i) n->TickTree(0.1f);
  EXPECT_EQ(static_cast<BTPrioritySelectorNode*>(n)->current, n->firstChild->nextSibling);
  EXPECT_FALSE(Done(n));
}

}  // namespace
