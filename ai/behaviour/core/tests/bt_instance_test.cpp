// Runtime nodes and the tree instance on a recording owner.
#include <cstring>

#include "ai/behaviour/core/tests/bt_test_support.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/timer_list.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "tools/chunk_builder.h"

namespace {

// Services whose timer list is a plain member, so a test can read it directly and count the timers
// an instance leaves behind.
class BTTestTimers : public BTCoreServices {
 public:
  TimerList* TreeTimers() override { return &timers; }
  TimerList timers;
};

class BTInstanceTest : public BTCoreTest {
 protected:
  // The base fixture comes first, then a net game whose callback accepts each message and drops
  // it, then the services. A failed ASSERT here keeps the test body from running, but TearDown
  // still runs.
  void SetUp() override {
    BTCoreTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    BTCoreServices_Install(&services);
  }
  // Undoes SetUp in reverse. The installed services pointer refers to a member of this fixture, so
  // it must be cleared before the fixture is destroyed.
  void TearDown() override {
    BTCoreServices_Install(nullptr);
    NetGame_End();
    BTCoreTest::TearDown();
  }
  // A message made here (local sender) with an optional payload.
  NetMessage Message(uint16_t type, const void* payload = nullptr, uint16_t length = 0) {
    // The braces zero the fields not set below. The payload is borrowed: the caller's buffer must
    // outlive the message, and a later change to that buffer shows through the same message, which
    // MessageRoutingByType relies on.
    NetMessage m{};
    m.type = type;
    m.payload = const_cast<void*>(payload);
    m.payloadLength = length;
    m.sender = kNetMachineLocal;
    return m;
  }
  // Type 3 switches the instance on. Tests that want a tree from it set defaultTreeId first, since
  // enabling is what pushes the default tree.
  void Enable(BTInstance& i) {
    NetMessage m = Message(3);
    EXPECT_TRUE(i.HandleMessage(&m));
  }
  BTTestNode* Top(BTInstance& i) { return static_cast<BTTestNode*>(i.treeStack); }
  BTTestTimers services;
};

// Four nodes: root 1 with children 2, 3 and 4. Only 2 refuses to start, which lets one run show
// both the combined answer and that a refusal does not cut the sibling loop short.
TEST_F(BTInstanceTest, StartTreeStartsEveryChildAndAnswersTheAnd) {
  BTTest_Log().refuseDefIds = {2};
  AddTree(9, BTTest_Node({BTTest_Node(), BTTest_Node(), BTTest_Node()}));
  BTInstance instance(&owner);
  bool ok = true;
  BTNode* root = BTInstance_InstantiateTree(&instance, BTDefinitionRegistry_Find(9)->root, 9, &ok);
  ASSERT_TRUE(ok && root);
  // False because node 2 refused, yet the log below still holds start3 and start4: the answers are
  // combined without stopping at the first false.
  EXPECT_FALSE(BTNode_StartTree(root));
  EXPECT_EQ(BTTest_Log().Joined(), "start1 start2 start3 start4");
  // An active node answers at once and starts none of its children.
  BTTest_Log().events.clear();
  // The answer is true although child 2 is still not running. An active root is not a promise that
  // its children started.
  EXPECT_TRUE(BTNode_StartTree(root));
  EXPECT_EQ(BTTest_Log().Joined(), "");
  // Stopping a suspended tree resumes it first.
  root->SuspendTree();
  BTTest_Log().events.clear();
  BTNode_StopTree(root);
  // Resume goes from parent to children, stop from children to parent, so a node is stopped while
  // its parent is still active. Node 2 never started and is missing from both passes.
  EXPECT_EQ(BTTest_Log().Joined(), "resume1 resume3 resume4 stop3 stop4 stop1");
  // The tree was instantiated but never pushed, so it is not on the instance's stack and the test
  // has to destroy it.
  BTNode_Destroy(root);
}

TEST_F(BTInstanceTest, BroadcastReachesEveryActiveNodeOnly) {
  // Pre-order numbering makes the root 1, its first child 2, the grandchild 3 and the second child
  // 4.
  AddTree(9, BTTest_Node({BTTest_Node({BTTest_Node()}), BTTest_Node()}));
  BTInstance instance(&owner);
  ASSERT_NE(BTInstance_PushTree(&instance, 9, true), nullptr);
  BTNode* root = instance.treeStack;
  // The push activated the root alone. Starting node 4 by hand leaves 1 and 4 active and 2 and 3
  // inactive, the mix this test needs.
  BTNode_StartTree(root->firstChild->nextSibling);
  NetMessage m = Message(77);
  BTTest_Log().events.clear();
  // Node 1 answers true; the others are still visited. Node 2 is inactive,
  // so 3 below it is skipped.
  EXPECT_TRUE(BTNode_BroadcastMessage(root, &m));
  EXPECT_EQ(BTTest_Log().Joined(), "m77@1 m77@4");
}

TEST_F(BTInstanceTest, NodeStateRecords) {
  struct Case {
    uint32_t version, stored, before, after;
  };
  // Versions 3 and 2 replace the flags outright: 0x10 before and 0x5 stored gives 0x5. Version 1
  // also sets bit 2: 0x19 | 0x04 = 0x1D. Version 4 is unknown, so the earlier 0x2 stays.
  const Case cases[] = {
      {3, 0x5, 0x10, 0x5}, {2, 0x9, 0, 0x9}, {1, 0x19, 0x10, 0x1D}, {4, 0x1, 0x2, 0x2},
  };
  BTInstance instance(&owner);
  for (const Case& c : cases) {
    // A new node for each row, so the flags left by one version cannot hide a wrong result in the
    // next.
    BTTestNode node(&instance, kBTTestPlain);
    node.flags = c.before;
    ChunkBuilder b;
    b.U32(c.version).U32(c.stored);
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    // True for the unknown version 4 as well: a node state that is too new is passed over, not
    // treated as a failed load.
    EXPECT_TRUE(BTNode_LoadBase(&node, &s));
    EXPECT_EQ(node.flags, c.after) << c.version;
  }
}

// A removed tree leaves its nodes with the empty definition, not a dangling one.
TEST_F(BTInstanceTest, RemovedTreeGivesTheEmptyDefinition) {
  AddTree(9, BTTest_Node({BTTest_Node()}));
  BTInstance instance(&owner);
  ASSERT_NE(BTInstance_PushTree(&instance, 9, true), nullptr);
  // Kept across the removal below. Removing a definition must leave the runtime nodes alive, or
  // the later calls through this pointer would read freed memory.
  BTNode* child = instance.treeStack->firstChild;
  EXPECT_EQ(child->GetDefinition(), BTDefNode_FindById(BTDefinitionRegistry_Find(9)->root, 2));
  BTDefinitionRegistry_Remove(9);
  // The same node now gets another answer, so a definition pointer taken from GetDefinition must
  // not be held across a registry removal.
  EXPECT_EQ(child->GetDefinition(), BTDefNode_Empty());
  // The empty definition is a real object that answers type queries: it is a 1 and not a 2, so
  // callers need no null check after a removal.
  EXPECT_TRUE(child->GetDefinition()->IsA(1));
  EXPECT_FALSE(child->GetDefinition()->IsA(2));
}

TEST_F(BTInstanceTest, AddChildThatRefusesLeavesTheListAlone) {
  BTInstance instance(&owner);
  BTTestNode parent(&instance, kBTTestPlain);
  // The refusing child must not stay linked: a null answer goes with an unchanged child list.
  EXPECT_EQ(BTNode_AddChild(&parent, kBTTestRefuse), nullptr);
  EXPECT_EQ(parent.firstChild, nullptr);
  BTNode* c = BTNode_AddChild(&parent, kBTTestPlain);
  ASSERT_NE(c, nullptr);
  // AddChild activates the child it returns; no separate start call is needed.
  EXPECT_TRUE(c->flags & kBTNodeActive);
  EXPECT_EQ(BTNode_FindChild(&parent, kBTTestPlain, false), c);
  // Removal goes by type, not by pointer. With a single plain child the list ends up empty, and c
  // must not be used after this.
  BTNode_RemoveChild(&parent, kBTTestPlain);
  EXPECT_EQ(parent.firstChild, nullptr);
  EXPECT_EQ(BTInstance_CreateNode(&instance, 55555), nullptr);  // no size registered
}

// Three ways for a push to fail: tree 2 has a root that refuses activation, tree 3 holds a child
// that cannot be created, and tree 4 was never added to the registry.
TEST_F(BTInstanceTest, PushesThatFailKeepTheOldTop) {
  AddTree(1, BTTest_Node({BTTest_Node()}));
  AddTree(2, BTTest_Node({}, kBTTestRefuse));
  AddTree(3, BTTest_Node({BTTest_Node({}, 55555)}));  // a child type with no class
  BTInstance instance(&owner);
  BTNode* first = BTInstance_PushTree(&instance, 1, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(BTInstance_PushTree(&instance, 2, true), nullptr);
  EXPECT_EQ(BTInstance_PushTree(&instance, 3, true), nullptr);
  EXPECT_EQ(BTInstance_PushTree(&instance, 4, true), nullptr);
  EXPECT_EQ(instance.treeStack, first);
  // A successful push suspends the old top, so a failed one has to leave it running. Otherwise the
  // instance would be stuck with a suspended tree and nothing above it.
  EXPECT_FALSE(first->flags & kBTNodeSuspended);
  EXPECT_EQ(BTInstance_TreeCount(&instance), 1u);
}

TEST_F(BTInstanceTest, ActivateTopPopsRefusingRoots) {
  AddTree(1, BTTest_Node());
  AddTree(2, BTTest_Node({}, kBTTestRefuse));
  BTInstance instance(&owner);
  // With false the push does not activate the root, so tree 2 can sit on the stack here although
  // pushing it with true fails. The refusal surfaces only in ActivateTop.
  ASSERT_NE(BTInstance_PushTree(&instance, 1, false), nullptr);
  ASSERT_NE(BTInstance_PushTree(&instance, 2, false), nullptr);
  ASSERT_NE(BTInstance_PushTree(&instance, 2, false), nullptr);
  EXPECT_EQ(BTInstance_TreeCount(&instance), 3u);
  BTInstance_ActivateTop(&instance);
  // Both copies of tree 2 refuse and are popped, 3 down to 1. The loop ends at tree 1, whose root
  // accepts.
  EXPECT_EQ(BTInstance_TreeCount(&instance), 1u);
  EXPECT_TRUE(instance.treeStack->flags & kBTNodeActive);
}

// Enabling pushes the default tree; a Done root is popped and the tree
// below resumes; the timer ticks every 0.1 s.
TEST_F(BTInstanceTest, EnableUpdateAndTick) {
  AddTree(1, BTTest_Node({BTTest_Node()}));
  AddTree(2, BTTest_Node({}, kBTTestDoneOnUpdate));
  BTInstance instance(&owner);
  instance.defaultTreeId = 1;
  Enable(instance);
  ASSERT_EQ(BTInstance_TreeCount(&instance), 1u);
  EXPECT_TRUE(instance.flags & kBTInstanceUpdatesOn);
  // Timer ids start at 0 and -1 means no timer, so 0 has to count as valid.
  EXPECT_GE(instance.timerId, 0);
  BTNode* bottom = instance.treeStack;
  instance.Update(0.1f);
  EXPECT_TRUE(bottom->flags & kBTNodeActive);
  EXPECT_EQ(static_cast<BTTestNode*>(bottom)->updates, 1u);
  ASSERT_NE(BTInstance_PushTree(&instance, 2, true), nullptr);
  EXPECT_TRUE(bottom->flags & kBTNodeSuspended);
  // Only the top tree is updated in this call. The bottom resumes but gets no update of its own,
  // which is why its counter still reads 1 further down.
  instance.Update(0.1f);  // the pushed root is Done: popped, the bottom resumes
  EXPECT_EQ(instance.treeStack, bottom);
  EXPECT_FALSE(bottom->flags & kBTNodeSuspended);
  EXPECT_TRUE(instance.flags & kBTInstanceUpdatedThisFrame);
  // The updated mark lasts until EndFrame and is not cleared by Update itself.
  instance.EndFrame();
  EXPECT_FALSE(instance.flags & kBTInstanceUpdatedThisFrame);
  // A paused or unusable owner's tree does not run.
  owner.usable = false;
  instance.Update(0.1f);
  // Still 1 after three Update calls: the first counted, the second went to tree 2, and this one
  // was held back by the unusable owner.
  EXPECT_EQ(static_cast<BTTestNode*>(bottom)->updates, 1u);
  owner.usable = true;
  // Type 4 disables the instance: it pops the trees and drops the timer. The pointer bottom is
  // dead from here on.
  NetMessage off = Message(4);
  instance.HandleMessage(&off);
  EXPECT_EQ(instance.treeStack, nullptr);
  EXPECT_EQ(instance.timerId, -1);
  // Checked on the list itself, because resetting timerId alone would leave a timer that still
  // fires into the instance.
  EXPECT_EQ(TimerList_Count(&services.timers), 0u);
}

TEST_F(BTInstanceTest, MessagesWhileBusyAreQueuedInOrder) {
  AddTree(1, BTTest_Node());
  BTInstance instance(&owner);
  instance.defaultTreeId = 1;
  Enable(instance);
  instance.Update(0.0f);  // starts the root
  BTTest_Log().events.clear();
  NetMessage a = Message(70), b = Message(71);
  // Any event posted while busy is nonzero must wait, so that a node is not re-entered in the
  // middle of its own work.
  instance.busy = 1;
  // False here means put off, not refused: the tree has not seen the message yet, so it has no
  // answer to give.
  EXPECT_FALSE(BTInstance_PostEvent(&instance, &a));
  EXPECT_FALSE(BTInstance_PostEvent(&instance, &b));
  EXPECT_EQ(instance.queueCount, 2u);
  EXPECT_EQ(BTTest_Log().Joined(), "");
  instance.busy = 0;
  // The queue is emptied first in, first out. Clearing busy does not deliver anything; the drain
  // is a separate step and must come after it.
  BTInstance_DrainEvents(&instance);
  EXPECT_EQ(BTTest_Log().Joined(), "m70@1 m71@1");
  // Idle: handled at once, with the tree's answer.
  EXPECT_TRUE(BTInstance_PostEvent(&instance, &a));
}

TEST_F(BTInstanceTest, MessageRoutingByType) {
  AddTree(1, BTTest_Node());
  AddTree(5, BTTest_Node({BTTest_Node()}));
  BTInstance instance(&owner);
  instance.defaultTreeId = 1;
  // 122 while disabled: false; 66 without walker: true, never reaches the tree.
  uint32_t push[2] = {0, 5};
  NetMessage m122 = Message(122, push, 8);
  EXPECT_FALSE(instance.HandleMessage(&m122));
  Enable(instance);
  instance.Update(0.0f);
  BTTest_Log().events.clear();
  NetMessage m66 = Message(66);
  EXPECT_TRUE(instance.HandleMessage(&m66));
  EXPECT_EQ(BTTest_Log().Joined(), "");
  // 122 mode 0 pushes, mode 1 pops every tree first, mode 2 does nothing.
  EXPECT_TRUE(instance.HandleMessage(&m122));
  EXPECT_EQ(BTInstance_TreeCount(&instance), 2u);
  // m122 still points at this array, so changing the word changes the message that is sent again
  // below.
  push[0] = 1;
  EXPECT_TRUE(instance.HandleMessage(&m122));
  EXPECT_EQ(BTInstance_TreeCount(&instance), 1u);
  // The count alone cannot tell which tree survived. Tree 1 is a lone root while tree 5 has a
  // child, so a child proves that 5 was pushed after the others were popped.
  EXPECT_NE(instance.treeStack->firstChild, nullptr);
  push[0] = 2;
  EXPECT_TRUE(instance.HandleMessage(&m122));
  EXPECT_EQ(BTInstance_TreeCount(&instance), 1u);
  // 122 shorter than its two words is dropped.
  NetMessage shortPush = Message(122, push, 7);
  EXPECT_FALSE(instance.HandleMessage(&shortPush));
  // 42 pauses and unpauses (suspending the top tree).
  uint8_t pause[5] = {0, 0, 0, 0, 1};
  NetMessage m42 = Message(42, pause, 5);
  EXPECT_TRUE(instance.HandleMessage(&m42));
  EXPECT_TRUE(instance.flags & kBTInstancePaused);
  EXPECT_TRUE(instance.treeStack->flags & kBTNodeSuspended);
  // Pausing gives the timer back instead of letting it tick for nothing.
  EXPECT_EQ(instance.timerId, -1);
  pause[4] = 0;
  EXPECT_TRUE(instance.HandleMessage(&m42));
  EXPECT_FALSE(instance.flags & kBTInstancePaused);
  EXPECT_FALSE(instance.treeStack->flags & kBTNodeSuspended);
  // 105 pushes a walker first (the test class stands for it) and passes on.
  uint8_t walk[6] = {1, 0, 0, 0, 0, 0};
  NetMessage m105 = Message(105, walk, 6);
  instance.HandleMessage(&m105);
  EXPECT_EQ(BTInstance_TreeCount(&instance), 2u);
  EXPECT_EQ(instance.treeStack->type, kBTTestWalker);
  NetMessage m105short = Message(105, walk, 5);
  // One byte short of the six it needs, the message is dropped before a walker is pushed, so the
  // count stays at 2.
  EXPECT_FALSE(instance.HandleMessage(&m105short));
  EXPECT_EQ(BTInstance_TreeCount(&instance), 2u);
}

// Messages from other machines: the host's and the owner machine's only.
TEST_F(BTInstanceTest, SenderRules) {
  AddTree(1, BTTest_Node());
  // With the lambdas below, the host is player 1 on machine 1 and the owner is player 2 on machine
  // 2. Machine 3 is neither, so its message must be refused.
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) -> uint32_t { return 2; };
  NetGame_Get()->machineOf = [](uint32_t player) { return int32_t(player); };  // owner N plays on machine N
  BTInstance instance(&owner);
  instance.defaultTreeId = 1;
  NetMessage m = Message(3);
  m.sender = 3;
  EXPECT_FALSE(instance.HandleMessage(&m));
  // The flag is checked as well as the answer, since a refused message must not have taken effect.
  EXPECT_FALSE(instance.flags & kBTInstanceEnabled);
  m.sender = 2;
  EXPECT_TRUE(instance.HandleMessage(&m));
  EXPECT_TRUE(instance.flags & kBTInstanceEnabled);
  NetMessage off = Message(4);
  off.sender = 1;
  EXPECT_TRUE(instance.HandleMessage(&off));
  EXPECT_FALSE(instance.flags & kBTInstanceEnabled);
}

// Returns just the bytes written, copied out before the stream is deleted. Two results can be
// compared with == to find a change in anything Save writes.
std::vector<uint8_t> SaveState(BTInstance& i) {
  MemReadStream* w = MemReadStream_Create(1024, true);
  i.Save(w);
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  return bytes;
}

// Treats the whole vector as one record body, so a shortened vector looks like a record that ends
// early. The stream reads from the caller's bytes, which must stay alive during the load.
bool LoadState(BTInstance& i, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return i.Load(&s);
}

TEST_F(BTInstanceTest, StateRoundTrip) {
  AddTree(1, BTTest_Node({BTTest_Node(), BTTest_Node()}));
  AddTree(2, BTTest_Node());
  BTInstance instance(&owner);
  instance.defaultTreeId = 1;
  Enable(instance);
  ASSERT_NE(BTInstance_PushTree(&instance, 2, true), nullptr);
  BTInstance_PushModeValue(&instance, 7);
  instance.animation.animationId = 12;
  // All three low bits are set on purpose, to show which of them survives a load.
  instance.animation.flags = 0x7;
  const std::vector<uint8_t> saved = SaveState(instance);
  BTInstance copy(&owner);
  ASSERT_TRUE(LoadState(copy, saved));
  EXPECT_EQ(BTInstance_TreeCount(&copy), 2u);
  EXPECT_EQ(copy.treeStack->type, kBTTestPlain);
  // From the top, tree 2, down to tree 1 and on to its second child: both the stack order and the
  // sibling order have to come back.
  EXPECT_EQ(copy.treeStack->nextInStack->firstChild->nextSibling->type, kBTTestPlain);
  EXPECT_EQ(copy.defaultTreeId, 1u);
  EXPECT_EQ(copy.modeCount, 1u);
  EXPECT_EQ(copy.animation.animationId, 12u);
  EXPECT_EQ(copy.animation.flags, 0x3u);  // bit 2 cleared on load
  EXPECT_TRUE(copy.flags & kBTInstanceEnabled);
  EXPECT_GE(copy.timerId, 0);  // UpdatesOn: a new timer
  // Restored nodes find their definitions by tree and node id.
  EXPECT_EQ(static_cast<BTBoundNode*>(copy.treeStack)->treeId, 2u);
  EXPECT_EQ(copy.treeStack->GetDefinition(), BTDefinitionRegistry_Find(2)->root);
  // Loading turned 0x7 into 0x3. Bit 2 is put back so that the comparison below tests the rest of
  // the record and not this known difference.
  copy.animation.flags = 0x7;
  EXPECT_EQ(SaveState(copy), saved);
}

TEST_F(BTInstanceTest, OlderStateVersions) {
  struct Case {
    uint32_t version, storedFlags, expectedFlags;
  };
  // Version 16 takes the flags as stored. Version 15 adds 0x40, so 0x04 becomes 0x44. Versions 14
  // and 12 add 0x10 too, giving 0x54.
  const Case cases[] = {
      {16, 0x04, 0x04}, {15, 0x04, 0x44}, {14, 0x04, 0x54}, {12, 0x04, 0x54},
  };
  BTInstance instance(&owner);
  for (const Case& c : cases) {
    BTStateSpec s;
    s.version = c.version;
    // The flags take the low byte. The 3 above them must reach neither flags nor walkerCount, as
    // the checks below show.
    s.flagsWord = c.storedFlags | (3u << 8);
    s.animationId = 9;
    s.elapsed = 1.0f;
    ChunkBuilder b;
    BTTreeWriter_State(b, s);
    ASSERT_TRUE(LoadState(instance, b.Take())) << c.version;
    EXPECT_EQ(instance.flags, c.expectedFlags) << c.version;
    EXPECT_EQ(instance.walkerCount, 0u) << c.version;
    EXPECT_EQ(instance.animation.animationId, 9u) << c.version;
  }
  // Versions up to 11 read nothing more; above 16 are ignored.
  for (uint32_t version : {0u, 11u, 17u}) {
    ChunkBuilder b;
    // The word of ones stands where more data would follow. Load has to answer true without
    // reading a meaning into it.
    b.U32(version).U32(0xFFFFFFFF);
    EXPECT_TRUE(LoadState(instance, b.Take()));
  }
}

TEST_F(BTInstanceTest, HostileStateRecords) {
  BTRuntimeSpec leaf{0, kBTTestPlain, 0x1, {}, {}};
  AddTree(2, BTTest_Node({BTTest_Node()}));
  struct Case {
    const char* what;
    BTStateSpec spec;
    uint32_t cut;  // bytes cut off the end of the record
  };
  BTStateSpec manyTrees;
  // The record claims 0x10000000 trees and holds none, so the count has to be refused instead of
  // being used to reserve memory or loop.
  manyTrees.treeCountOverride = 0x10000000;
  BTStateSpec manyModes;
  manyModes.modes = {1};
  BTStateSpec badType;
  badType.modes = {5, 6};
  // A good leaf stands before the bad node. The load fails when one tree and both modes have
  // already been read, so it must discard finished work too.
  badType.trees = {leaf, BTRuntimeSpec{0, 55555, 0, {}, {}}};
  BTStateSpec badFrame;
  badFrame.trees = {BTRuntimeSpec{1, kBTTestPlain, 0, {}, {}}};
  BTRuntimeSpec deep = leaf;
  // Each round wraps the tree in one more parent: 130 rounds around a leaf give 131 levels, which
  // is past the depth the loader accepts.
  for (int i = 0; i < 130; ++i) deep = BTRuntimeSpec{0, kBTTestPlain, 0x1, {deep}, {}};
  BTStateSpec tooDeep;
  tooDeep.trees = {leaf, deep};
  BTStateSpec shortAnimation;
  // Modes and trees are complete here. Cutting 24 bytes off the end makes the load fail late, in
  // the animation part, when all else has been read.
  shortAnimation.modes = {5};
  shortAnimation.trees = {leaf};
  shortAnimation.animationId = 9;
  const Case cases[] = {{"tree count", manyTrees, 0},     {"unknown type", badType, 0}, {"frame version", badFrame, 0},
                        {"depth", tooDeep, 0},            {"short animation", shortAnimation, 24}};
  for (const Case& c : cases) {
    // A refused record changes nothing: trees, modes, flags and animation
    // save as they did before it.
    BTInstance instance(&owner);
    instance.defaultTreeId = 2;
    Enable(instance);
    ASSERT_NE(BTInstance_PushTree(&instance, 2, true), nullptr);
    BTInstance_PushModeValue(&instance, 7);
    instance.animation.animationId = 12;
    const BTNode* top = instance.treeStack;
    const std::vector<uint8_t> before = SaveState(instance);
    ChunkBuilder b;
    BTTreeWriter_State(b, c.spec);
    std::vector<uint8_t> bytes = b.Take();
    bytes.resize(bytes.size() - c.cut);
    EXPECT_FALSE(LoadState(instance, bytes)) << c.what;
    // Pointer equality, not just equal content: the old tree must be the very same object, never
    // torn down and rebuilt.
    EXPECT_EQ(instance.treeStack, top) << c.what;
    EXPECT_EQ(instance.modeCount, 1u) << c.what;
    // Compares all that Save writes. The failed records carry other modes and, in the last case,
    // animation id 9, so a partly applied load would show.
    EXPECT_EQ(SaveState(instance), before) << c.what;
  }
  // A mode count past the data.
  ChunkBuilder b;
  BTTreeWriter_State(b, manyModes);
  std::vector<uint8_t> bytes = b.Take();
  // The count goes from 1 to 255 while the record still holds data for one mode.
  bytes[16] = 0xFF;  // the mode count's low byte
  BTInstance instance(&owner);
  EXPECT_FALSE(LoadState(instance, bytes));
}

}  // namespace
