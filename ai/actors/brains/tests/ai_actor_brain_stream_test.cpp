// The actor brain's saved state in its versions and its own messages.
#include <cstring>

#include "ai/actors/brains/tests/ai_actor_brain_fixture.h"
#include "ai/behaviour/core/bt_node.h"
#include "ai/behaviour/nodes/bt_composite_nodes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "tools/ai_brain_writer.h"

namespace {

constexpr uint32_t kTree = 0x4400u;

// The helpers come in two directions. Saved and Loaded run the brain's own code, while Written
// builds bytes from a spec, so old, future and damaged streams can be fed in without a brain that
// would write them.
class AIActorBrainStreamTest : public AIActorBrainFixture {
 protected:
  // Copies the bytes up to the write position and then deletes the stream, so the result does not
  // depend on the stream's memory.
  static std::vector<uint8_t> Saved(AIActorBrain* b) {
    MemReadStream* w = MemReadStream_Create(256, true);
    b->Save(w);
    std::vector<uint8_t> bytes(w->data, w->data + w->position);
    delete w;
    return bytes;
  }
  // The reader must enter a chunk body before Load. The body is as long as the vector, so a
  // shortened vector looks to the brain like a chunk that ends early.
  static bool Loaded(AIActorBrain* b, const std::vector<uint8_t>& bytes) {
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    return b->Load(&r);
  }
  static std::vector<uint8_t> Written(const AIBrainStreamSpec& s) {
    ChunkBuilder b;
    AIBrainWriter_Stream(b, s);
    return b.Take();
  }
  // The message is posted as if to entity 500, the guid the message tests give their soldier. The
  // sender defaults to this machine; passing another number exercises the brain's check of where a
  // message came from.
  bool Post(AIActorBrain* b, uint16_t type, std::vector<uint8_t> payload, uint32_t sender = kNetMachineLocal) {
    return b->HandleMessage(Msg(type, 500, payload.data(), uint32_t(payload.size()), sender));
  }
  // Packs the words in the machine's own byte order, one after another without gaps, so four words
  // make a 16-byte payload.
  static std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, uint32_t extraBytes = 0) {
    std::vector<uint8_t> bytes(words.size() * 4 + extraBytes, 0);
    uint32_t i = 0;
    for (uint32_t w : words) std::memcpy(bytes.data() + 4 * i++, &w, 4);
    return bytes;
  }
};

// Fills the brain with recognisable values, saves it, and loads the bytes into the brain of a
// second soldier. What the second brain holds can then only have come from the stream.
TEST_F(AIActorBrainStreamTest, Version12RoundTripRestartsTheRunningTree) {
  Tree(kTree, kBrainTestMarkTask);
  Character* c = Soldier(500);
  AIActorBrain* b = BrainOf(c);
  b->defaultTreeId = kTree;
  b->Init();
  Enable(b);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_NE(b->treeStack, nullptr);
  EXPECT_EQ(b->flags & kBTInstanceSaveTrees, 0);  // not busy between thinks
  b->profileState = 2;
  b->wasAlerted = 0;
  // The ids in this block are 71, 72, 73 and 74, so a load that reads two of them in the wrong
  // order fails on the value and not just on a missing field.
  b->sniperPointId = 71;
  b->warningShots = 9;
  b->burstIndex = 5;
  b->pendingTreeId = 12;
  b->scriptedTarget = {72, 32769, 3};
  b->scriptedTreeId = 13;
  b->alertState = 2;
  b->justAlerted = 1;
  b->orderModeChanged = 0;
  b->engageTargetId = 73;
  b->engageMode = {1, 0x55u};
  b->engagePosition = {1, 2, 3};
  b->turretId = 74;
  b->turretInUse = 1;
  b->turretValid = 1;
  // Claiming a node that is already held returns true but adds no entry. The three calls therefore
  // leave two claims, which is the count checked after the load.
  ASSERT_TRUE(b->ClaimNode(7001));
  ASSERT_TRUE(b->ClaimNode(7002));
  ASSERT_TRUE(b->ClaimNode(7001));  // once only
  const std::vector<uint8_t> bytes = Saved(b);

  Character* other = Soldier(501);
  AIActorBrain* r = BrainOf(other);
  ASSERT_TRUE(Loaded(r, bytes));
  EXPECT_EQ(r->sniperPointId, 71u);
  // The test never sets this field. Load derives it from the saved sniper point, so both end up as
  // 71.
  EXPECT_EQ(r->sniperRefPrevious.guid, 71u);
  EXPECT_EQ(r->warningShots, 9);
  EXPECT_EQ(r->burstIndex, 5);
  EXPECT_EQ(r->pendingTreeId, 12);
  EXPECT_EQ(r->scriptedTarget.guid, 72u);
  EXPECT_EQ(r->scriptedTarget.classId, 32769);
  EXPECT_EQ(r->scriptedTarget.flags, 3);
  EXPECT_EQ(r->scriptedTreeId, 13);
  EXPECT_EQ(r->alertState, 2);
  EXPECT_EQ(r->justAlerted, 1);
  EXPECT_EQ(r->orderModeChanged, 0);
  EXPECT_EQ(r->engageTargetId, 73u);
  EXPECT_EQ(r->engageMode.hash, 0x55u);
  EXPECT_EQ(r->engagePosition.z, 3.0f);
  EXPECT_EQ(r->turretId, 74u);
  EXPECT_EQ(r->turretValid, 1);
  EXPECT_EQ(r->wasAlerted, 0);
  ASSERT_EQ(r->claimedCount, 2u);
  // The claims keep their order through the stream: 7001 is entry 0 and 7002 entry 1.
  EXPECT_EQ(r->claimedNodes[1], 7002u);
  ASSERT_NE(r->localValues, nullptr);
  // The running tree was saved by its id and started again on its Character.
  ASSERT_NE(r->treeStack, nullptr);
  EXPECT_EQ(r->treeStack->GetTreeId(), kTree);
  EXPECT_NE(other->stateFlags & 0x400u, 0u);
}

TEST_F(AIActorBrainStreamTest, ABusySaveKeepsTheTreesInTheRecordAndStoresTreeIdZero) {
  Tree(kTree, kBrainTestMarkTask);
  AIActorBrain* b = BrainOf(Soldier(500));
  b->defaultTreeId = kTree;
  Enable(b);
  ASSERT_NE(b->treeStack, nullptr);
  // The flag is set by hand after the tree has started, which puts the brain in the busy state
  // that the first test shows it is not in between thinks.
  b->flags |= kBTInstanceSaveTrees;
  const std::vector<uint8_t> bytes = Saved(b);
  // The running tree id is the word before the targeting flag and the claim count.
  uint32_t treeId = 1;
  // Counted from the end: 4 bytes of tree id, 1 byte of flag and 4 bytes of claim count make 9.
  // This holds only because no node is claimed here; any claimed ids would follow the count and
  // move the word.
  std::memcpy(&treeId, bytes.data() + bytes.size() - 9, 4);
  EXPECT_EQ(treeId, 0u);
  AIActorBrain* r = BrainOf(Soldier(501));
  ASSERT_TRUE(Loaded(r, bytes));
  // With id 0 in the stream there is no tree to start by name, so a tree on the stack shows that
  // the other way of restoring was taken. The null link below shows it was restored once, not
  // twice.
  ASSERT_NE(r->treeStack, nullptr);  // from the instance's record
  EXPECT_EQ(r->treeStack->nextInStack, nullptr);
}

TEST_F(AIActorBrainStreamTest, ABusySaveClearsTheTreeOfEveryIdleTreeSwitch) {
  AIActorBrain* b = BrainOf(Soldier(500));
  auto* running = static_cast<BTTreeSwitchNode*>(BTInstance_CreateNode(b, 705));
  auto* idle = static_cast<BTTreeSwitchNode*>(BTInstance_CreateNode(b, 705));
  ASSERT_TRUE(running && idle);
  BTNode_LinkChild(running, idle);
  // The two nodes differ in this flag alone, and it decides which one keeps its tree id when a
  // busy save walks from the stack's root to the children.
  running->flags |= kBTNodeActive;
  running->currentTreeId = idle->currentTreeId = 0x77u;
  b->treeStack = running;
  b->flags &= ~kBTInstanceSaveTrees;
  Saved(b);
  EXPECT_EQ(idle->currentTreeId, 0x77u);  // not busy: nothing cleared
  b->flags |= kBTInstanceSaveTrees;
  // Saving changes the live nodes, not just the bytes written: the idle switch loses its id in the
  // brain that was saved.
  Saved(b);
  EXPECT_EQ(running->currentTreeId, 0x77u);
  EXPECT_EQ(idle->currentTreeId, 0u);
}

TEST_F(AIActorBrainStreamTest, OlderNewerAndShortStreams) {
  AIActorBrain* b = BrainOf(Soldier(500));
  // Version 7 has no sniper point, shots, burst or pending tree: the
  // defaults stay, and the sniper point (999) still reaches the previous
  // sniper reference.
  b->sniperRefPrevious.guid = 5;
  AIBrainStreamSpec v7;
  v7.version = 7;
  v7.profileState = 2;
  v7.wasAlerted = 0;
  v7.values = true;
  ASSERT_TRUE(Loaded(b, Written(v7)));
  EXPECT_EQ(b->profileState, 2);
  EXPECT_EQ(b->wasAlerted, 0);
  EXPECT_EQ(b->sniperPointId, kEntityGuidNone);
  EXPECT_EQ(b->warningShots, 3);
  EXPECT_EQ(b->burstIndex, 4);
  EXPECT_EQ(b->pendingTreeId, -1);
  EXPECT_EQ(b->sniperRefPrevious.guid, kEntityGuidNone);

  // Version 1 names the default tree and has no profile state (0).
  AIBrainStreamSpec v1;
  v1.version = 1;
  v1.treeId = 0x99u;
  ASSERT_TRUE(Loaded(b, Written(v1)));
  EXPECT_EQ(b->defaultTreeId, 0x99u);
  // The version 7 load left 2 here, so the 0 is stored by this load and is not a leftover.
  EXPECT_EQ(b->profileState, 0);

  // Versions 0 and 13 are ignored after their word.
  b->warningShots = 8;
  // The spec carries 1 for the shots. Had the body been read, the 8 would be gone. An unknown
  // version still counts as a successful load.
  for (uint32_t version : {0u, 13u}) {
    AIBrainStreamSpec s;
    s.version = version;
    s.warningShots = 1;
    EXPECT_TRUE(Loaded(b, Written(s))) << version;
    EXPECT_EQ(b->warningShots, 8) << version;
  }

  // A stream cut anywhere, or a claimed-node count past the bytes left,
  // leaves the brain's fields as they were.
  AIBrainStreamSpec v12;
  v12.warningShots = 1;
  v12.claimedNodes = {7001};
  const std::vector<uint8_t> whole = Written(v12);
  // Starts one byte past the four-byte version word. A step of 3 against four-byte words makes the
  // cuts fall at different offsets inside them, not just on their borders.
  for (size_t cut = 5; cut < whole.size(); cut += 3) {
    const std::vector<uint8_t> part(whole.begin(), whole.begin() + cut);
    EXPECT_FALSE(Loaded(b, part)) << cut;
    EXPECT_EQ(b->warningShots, 8) << cut;
  }
  // The stream holds one id but announces a million, so the count has to be checked against the
  // bytes left before it is used.
  v12.claimedCountOverride = 1000000;
  EXPECT_FALSE(Loaded(b, Written(v12)));
  EXPECT_EQ(b->warningShots, 8);
  v12.claimedCountOverride = -1;
  // An override of -1 writes the real count again. The same spec now loads, which shows that the
  // failures above came from the cuts and the count.
  ASSERT_TRUE(Loaded(b, Written(v12)));
  EXPECT_EQ(b->warningShots, 1);
  EXPECT_EQ(b->claimedCount, 1u);
}

TEST_F(AIActorBrainStreamTest, AlertStateMessage) {
  AIActorBrain* b = BrainOf(Soldier(500));
  b->alertState = 1;
  b->justAlerted = 1;
  EXPECT_TRUE(Post(b, kAIMessageAlertState, {1, 0, 0, 0, 0}));  // the current state: only cleared
  EXPECT_EQ(b->alertState, 1);
  EXPECT_EQ(b->justAlerted, 0);
  b->justAlerted = 1;
  // The state is the first four bytes, here 3, and a fifth byte follows it.
  EXPECT_TRUE(Post(b, kAIMessageAlertState, {3, 0, 0, 0, 1}));
  EXPECT_EQ(b->alertState, 3);
  EXPECT_EQ(b->justAlerted, 0);
  // Shorter than its five bytes, or from another machine: dropped.
  b->justAlerted = 1;
  EXPECT_FALSE(Post(b, kAIMessageAlertState, {2, 0, 0, 0}));
  EXPECT_FALSE(Post(b, kAIMessageAlertState, {2, 0, 0, 0, 0}, 3));
  EXPECT_EQ(b->alertState, 3);
  EXPECT_EQ(b->justAlerted, 1);
}

// The weapon holder's sub-state and request pass through the brain without
// effect, from this machine or another (a client's own soldier's shots):
// handled, its alert state unchanged.
TEST_F(AIActorBrainStreamTest, TheHoldersMessagesAreTakenFromAnyMachine) {
  AIActorBrain* b = BrainOf(Soldier(500));
  b->alertState = 2;
  for (uint32_t sender : {kNetMachineLocal, 0u, 1u}) {
    EXPECT_TRUE(Post(b, kGameMsgItemSubState, {}, sender)) << sender;
    EXPECT_TRUE(Post(b, kGameMsgItemRequest, {1, 0, 0, 0}, sender)) << sender;
  }
  EXPECT_EQ(b->alertState, 2);
}

TEST_F(AIActorBrainStreamTest, ScriptedTargetMessage) {
  AIActorBrain* b = BrainOf(Soldier(500));
  // Entity 510 gives the row that resolves fully, with class 32769.
  Soldier(510);  // a Character: it has a position
  Keep(new GameEntity(32784, 520));  // a squad
  struct Row {
    const char* what;
    uint32_t mode, kind, guid;
    uint32_t expectGuid;
    uint16_t expectClass;
  } rows[] = {
      {"entity with a position", 0, 1, 510, 510, 32769},
      {"squad", 0, 1, 520, kEntityGuidNone, 0},
      {"no such entity", 0, 1, 530, 530, 0},
      {"kind other than 1", 0, 2, 510, kEntityGuidNone, 0},
      {"mode 1", 1, 1, 510, kEntityGuidNone, 0},
  };
  for (const Row& r : rows) {
    // Each row starts from a target that no row expects, so a message that did nothing would fail
    // even where the target should be cleared.
    b->scriptedTarget = {5, 5, 0};
    EXPECT_TRUE(Post(b, kAIMessageScriptedTarget, Words({r.mode, r.kind, 0, r.guid}))) << r.what;
    EXPECT_EQ(b->scriptedTarget.guid, r.expectGuid) << r.what;
    EXPECT_EQ(b->scriptedTarget.classId, r.expectClass) << r.what;
  }
  b->scriptedTarget = {5, 5, 0};
  const std::vector<uint8_t> full = Words({0, 1, 0, 510});
  // One byte short of the 16 the four words need. This and the message from machine 2 are refused,
  // and the 5 set above stays.
  EXPECT_FALSE(Post(b, kAIMessageScriptedTarget, std::vector<uint8_t>(full.begin(), full.end() - 1)));
  EXPECT_FALSE(Post(b, kAIMessageScriptedTarget, full, 2));
  EXPECT_EQ(b->scriptedTarget.guid, 5u);
}

}  // namespace
