// The messaging leaves on an instance that records what is posted to it and
// a router double, and the utility choice leaf on node entities of a
// stand-in entity service.
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "ai/actors/system/ai_system.h"
#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_message_nodes.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"
#include "ai/behaviour/tests/bt_leaf_make.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "ai/behaviour/utility/ai_utility.h"
#include "ai/behaviour/utility/utility_candidate.h"
#include "ai/behaviour/utility/utility_policy.h"
#include "animation/services/engine_entity_service.h"
#include "entity/core/guid_table.h"
#include "entity/objects/game_object.h"
#include "foundation/containers/avl_map.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/variant.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Runs behaviour-tree leaves against recording doubles and checks what they emit: messages posted
// to the instance or routed to an entity, and the variable a choice leaf writes. The message
// fixture begins a game so that messages can be made, installs the router and puts a fake walker
// in the node factory; the send-command and utility fixtures build on it and undo their own setup
// before its TearDown. A test makes a leaf from serialized fields, starts and updates it by hand,
// then reads the recorded copies or the leaf's flags. Definitions are registered under id 4, so
// the registry is cleared before another leaf is made.
struct Posted {
  uint16_t type;
  std::vector<uint8_t> payload;
  uint32_t sender;
  uint32_t destination;
};

// The payload bytes are copied out, so a record stays readable after the message itself is gone; a
// length of 0 gives an empty vector.
Posted Copy(const NetMessage* m) {
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  return Posted{m->type, std::vector<uint8_t>(p, p + m->payloadLength), m->sender, m->destination};
}

// An instance that records the messages posted to it and the variable
// written into it.
class MessageInstance : public BTInstance {
 public:
  using BTInstance::BTInstance;
  // The base handling is not called, so a message posted here stops at the record and true reports
  // it as taken.
  bool HandleMessage(NetMessage* m) override {
    posted.push_back(Copy(m));
    return true;
  }
  // Until a test sets walkerAt it equals kEntityGuidNone, so no real node counts as occupied.
  bool IsWalkerAt(uint32_t node) override { return node == walkerAt; }
  // One variable, holding an entity reference.
  bool GetVariable(const BTVarKey&, VariantPtr* out) override {
    // The key is ignored: a read gives back the GUID written last, or kEntityGuidNone before the
    // first write.
    VariantPtr_SetEntityRef(out, written.empty() ? kEntityGuidNone : written.back().guid, 0);
    return true;
  }
  bool SetVariable(const BTVarKey&, const VariantPtr* value) override {
    // A value that holds something other than an entity reference casts to null; it is refused and
    // leaves the written list as it was.
    const VariantEntityRef* e = Variant_Cast<VariantEntityRef>(value->value);
    if (!e) return false;
    written.push_back(e->payload);
    return true;
  }
  std::vector<Posted> posted;
  std::vector<VariantEntityRefData> written;
  uint32_t walkerAt = kEntityGuidNone;
};

// The walker child of a hosting walk node: records what it is told.
class FakeWalker : public BTNode {
 public:
  FakeWalker(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  bool HandleMessage(NetMessage* m) override {
    heard.push_back(Copy(m));
    return true;
  }
  // Static because the walker is built by the factory inside the leaf under test and may be
  // destroyed before the test looks. SetUp empties it, so counts start at 0 for each test.
  static std::vector<Posted> heard;
};
std::vector<Posted> FakeWalker::heard;

class Router : public NetDeliveryHooks {
 public:
  bool DeliverToEntity(NetMessage* m) override {
    routed.push_back(Copy(m));
    return true;
  }
  std::vector<Posted> routed;
};

class BTMessageNodesTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    // Messages come from a pool that exists while a game runs; without this call the leaves could
    // not post.
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    NetDeliveryHooks_Install(&router);
    // The fake walker stands in for the real one for these tests only.
    BTNodeFactory_Reset();
    // The size must be that of FakeWalker, because the lambda constructs one in place in the block
    // it is handed.
    BTNodeFactory_Register(kBTWalkerNodeType, sizeof(FakeWalker),
                           [](void* memory, BTInstance* instance, uint32_t type) -> BTNode* {
                             return new (memory) FakeWalker(instance, type);
                           });
    AIBehaviour_RegisterClasses();
    FakeWalker::heard.clear();
  }
  void TearDown() override {
    // The router is a member of the fixture, so the global hook has to let go of it before the
    // fixture is destroyed.
    NetDeliveryHooks_Install(nullptr);
    // Also reached after a test that has ended the game itself, so this call can run with no game
    // going.
    NetGame_End();
    // Resetting and registering again drops the fake walker, which later tests in the same process
    // must not get.
    BTNodeFactory_Reset();
    AIBehaviour_RegisterClasses();
    BTNodesTest::TearDown();
  }
  BTLeafNode* Make(uint32_t typeCode, const std::vector<uint8_t>& fields) {
    BTLeafNode* n = BTNodes_MakeNewestLeaf(&mine, 4, typeCode, fields);
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_NE(n, nullptr);
    return n;
  }
  // Field bytes of a leaf whose first field is an entity parameter, with the tail appended as raw
  // bytes. For the walk leaf the tail is hosting, then snap: {0, 1} is not hosting with snap.
  static std::vector<uint8_t> EntityField(uint32_t guid, std::vector<uint8_t> tail = {}) {
    ChunkBuilder b;
    BTTreeWriter_Param(b, BTTreeWriter_EntityParam(guid, 0));
    for (uint8_t t : tail) b.U8(t);
    return b.Take();
  }
  MessageInstance mine{&owner};
  Router router;
};

// Gives 0 when fewer than 4 bytes remain at the offset instead of reading past the end; memcpy
// keeps an unaligned offset valid.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t w = 0;
  if (bytes.size() >= at + 4) std::memcpy(&w, bytes.data() + at, 4);
  return w;
}

TEST_F(BTMessageNodesTest, LeaveAndEndWalkPostTheirMessagesFromThisMachine) {
  struct Case {
    uint32_t guid;
    // Without an entity just 100 is posted; with entity 4321 a 99 naming it goes first, so the
    // order of the list matters.
    std::vector<uint16_t> types;
  } cases[] = {{kEntityGuidNone, {100}}, {4321, {99, 100}}};
  for (const Case& c : cases) {
    mine.posted.clear();
    BTLeafNode* n = Make(114, EntityField(c.guid));
    EXPECT_TRUE(n->Start());
    // ASSERT, because the loop below indexes posted by the expected count.
    ASSERT_EQ(mine.posted.size(), c.types.size()) << c.guid;
    for (size_t i = 0; i < c.types.size(); ++i) {
      EXPECT_EQ(mine.posted[i].type, c.types[i]);
      EXPECT_EQ(mine.posted[i].sender, kNetMachineLocal);
    }
    // Two messages means the case with an entity, whose 99 carries the GUID as its whole payload
    // of 4 bytes.
    if (c.types.size() == 2) {
      EXPECT_EQ(mine.posted[0].payload.size(), 4u);
      EXPECT_EQ(Word(mine.posted[0].payload, 0), 4321u);
    }
    EXPECT_EQ(n->flags & kBTNodeDone, 0u);  // runs until stopped
    BTNode_Destroy(n);
    // The next pass registers another definition under id 4, so the current one goes first, after
    // the node bound to it.
    BTDefinitionRegistry_Clear();
  }
  mine.posted.clear();
  // The single field byte of leaf 115 comes back unchanged as the payload of message 101.
  BTLeafNode* end = Make(115, {1});
  EXPECT_TRUE(end->Start());
  ASSERT_EQ(mine.posted.size(), 1u);
  EXPECT_EQ(mine.posted[0].type, 101);
  EXPECT_EQ(mine.posted[0].payload, std::vector<uint8_t>{1});
  BTNode_Destroy(end);
}

TEST_F(BTMessageNodesTest, AnEmptyPoolMakesStartFalse) {
  NetGame_End();  // no game: no message pool
  // Not hosting on purpose: a hosting walk posts nothing in Start, so it would not depend on the
  // pool there.
  const std::vector<uint8_t> walk = EntityField(77, {0, 1});
  const struct {
    uint32_t type;
    std::vector<uint8_t> fields;
  } cases[] = {{114, EntityField(4321)}, {115, {1}}, {106, walk}};
  for (const auto& c : cases) {
    BTLeafNode* n = Make(c.type, c.fields);
    // Start has to report the message it could not get as a plain false.
    EXPECT_FALSE(n->Start()) << c.type;
    BTNode_Destroy(n);
    BTDefinitionRegistry_Clear();
  }
  EXPECT_TRUE(mine.posted.empty());
}

TEST_F(BTMessageNodesTest, WalkPostsAWalkerRequestOrRefusesANodeAWalkerStandsAt) {
  BTLeafNode* n = Make(106, EntityField(77, {0, 1}));  // not hosting, snap
  EXPECT_TRUE(n->Start());
  ASSERT_EQ(mine.posted.size(), 1u);
  const Posted& p = mine.posted[0];
  EXPECT_EQ(p.type, 105);
  // The request is 8 bytes: the node's GUID in bytes 0 to 3, snap in byte 4 and push in byte 5.
  ASSERT_EQ(p.payload.size(), 8u);
  EXPECT_EQ(Word(p.payload, 0), 77u);
  EXPECT_EQ(p.payload[4], 1);  // snap
  EXPECT_EQ(p.payload[5], 1);  // push a walker
  // With no walker of its own to wait for, the leaf is done in the first update after posting.
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);

  // The same leaf is started again with a walker standing at node 77. The check comes before
  // posting, so a refusal leaves no message behind.
  mine.walkerAt = 77;
  mine.posted.clear();
  EXPECT_FALSE(n->Start());
  EXPECT_TRUE(mine.posted.empty());
  BTNode_Destroy(n);
}

TEST_F(BTMessageNodesTest, AHostingWalkFollowsItsWalker) {
  BTLeafNode* n = Make(106, EntityField(78, {1, 0}));  // hosting, no snap
  EXPECT_TRUE(n->Start());
  EXPECT_TRUE(mine.posted.empty());
  // Start neither posts nor makes the walker; the first update creates the child and hands it the
  // request directly.
  n->Update(0.1f);
  BTNode* walker = BTNode_FindChild(n, kBTWalkerNodeType, false);
  ASSERT_NE(walker, nullptr);
  ASSERT_EQ(FakeWalker::heard.size(), 1u);
  EXPECT_EQ(FakeWalker::heard[0].type, 105);
  EXPECT_EQ(Word(FakeWalker::heard[0].payload, 0), 78u);
  // Push is 0 here, unlike the request of a walk that does not host, since the walker is already a
  // child of the leaf.
  EXPECT_EQ(FakeWalker::heard[0].payload[5], 0);
  EXPECT_EQ(n->flags & kBTNodeDone, 0u);

  // The leaf copies the walker's done and failed bits on each update, in both directions: setting
  // them ends the leaf, clearing them makes it run again.
  walker->flags |= kBTNodeDone | kBTNodeFailed;
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  walker->flags &= ~(kBTNodeDone | kBTNodeFailed);
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), 0u);
  EXPECT_EQ(FakeWalker::heard.size(), 1u);  // told once, when made

  // Stopping takes the walker child away, so a later start would begin without one.
  n->Stop();
  EXPECT_EQ(n->firstChild, nullptr);
  BTNode_Destroy(n);
}

// ---- send command --------------------------------------------------------------------------

// Records of 12 bytes: an id, a flags word and a value.
class TestCommandType : public BTCommandType {
 public:
  // The 12 bytes are returned unfilled; Read or the caller has to write them. Destroy frees them
  // with the matching heap call.
  void* Create() override {
    ++made;
    return Heap_Alloc(12);
  }
  void Destroy(void* record) override {
    ++destroyed;
    Heap_Free(record);
  }
  uint32_t PayloadSize(const void*) override { return 12; }
  void Write(const void* record, ChunkWriter* w) override {
    const uint32_t* r = static_cast<const uint32_t*>(record);
    for (int i = 0; i < 3; ++i) ChunkWriter_WriteU32(w, r[i]);
  }
  // A stream that ends early gives false, with the words read before that point already stored in
  // the record.
  bool Read(void* record, ChunkReader* reader) override {
    uint32_t* r = static_cast<uint32_t*>(record);
    for (int i = 0; i < 3; ++i)
      if (!ChunkReader_ReadU32(reader, &r[i])) return false;
    return true;
  }
  uint32_t StreamSize(const void*) override { return 12; }
  int made = 0, destroyed = 0;
};

class CommandOwnerObject : public GameObject {
 public:
  // EntityCore is a virtual base, so this most derived class has to initialise it itself; an
  // initialiser in GameObject would be ignored.
  explicit CommandOwnerObject(EntityGuid id) : EntityCore(2, id), GameObject(id) {}
  uint32_t PendingCommandCount() override { return pending; }
  uint32_t pending = 0;
};

class BTSendCommandTest : public BTMessageNodesTest {
 protected:
  void SetUp() override {
    BTMessageNodesTest::SetUp();
    // The command types live in the AI system's world, so the system must exist before type 31 can
    // be inserted.
    AISystem_InitStep();
    ASSERT_NE(AISystem_Get(), nullptr);
    AvlMap_Insert(&AISystem_Get()->world->objects, 31, static_cast<BTCommandType*>(&kind));
  }
  void TearDown() override {
    AISystem_ShutdownStep();
    BTMessageNodesTest::TearDown();
  }
  // A definition of command type 31 with the record {5, 0x3, 9}.
  BTLeafNode* MakeSend(uint8_t interruptible = 1) {
    ChunkBuilder b;
    // Type id 31, a byte 1, the record size 12, three words that must add up to that size, then
    // the interruptible byte: 22 bytes in all.
    b.U32(31).U8(1).U32(12).U32(5).U32(0x3).U32(9).U8(interruptible);
    return Make(111, b.Take());
  }
  TestCommandType kind;
};

TEST_F(BTSendCommandTest, SendsTheRecordToTheOwnerAndWaitsForItsCommands) {
  // Clears entries left by other tests, so GUID 7000, the owner's, leads to this object.
  EntityGuidTable_Reset();
  CommandOwnerObject object(7000);
  object.pending = 1;
  BTLeafNode* n = MakeSend(0);
  EXPECT_FALSE(n->CanInterrupt());
  ASSERT_TRUE(n->Start());
  ASSERT_EQ(router.routed.size(), 1u);
  const Posted& p = router.routed[0];
  EXPECT_EQ(p.type, 186);
  EXPECT_EQ(p.destination, 7000u);
  ASSERT_EQ(p.payload.size(), 12u);
  EXPECT_EQ(Word(p.payload, 0), 5u);
  // The definition holds 0x3; with bit 0 cleared on sending, 0x3 becomes 0x2.
  EXPECT_EQ(Word(p.payload, 4), 0x2u);  // bit 0 of the second word cleared
  // While the owner reports a pending command the leaf keeps running; the first update that sees 0
  // finishes it.
  n->Update(0.1f);
  EXPECT_EQ(n->flags & kBTNodeDone, 0u);
  object.pending = 0;
  n->Update(0.1f);
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);

  // The owner's 187 fails it.
  ASSERT_TRUE(n->Start());
  NetMessage failed{};
  failed.type = 187;
  // The leaf acts on the message and still returns false, so the flags are what tells that it
  // failed.
  EXPECT_FALSE(n->HandleMessage(&failed));
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(n);
}

TEST_F(BTSendCommandTest, NoPendingCommandFinishesInTheFirstUpdateAndAMissingOwnerFails) {
  EntityGuidTable_Reset();
  BTLeafNode* n = MakeSend();
  // Sending needs just the owner's id, so Start succeeds without a game object; the update is what
  // looks the object up.
  ASSERT_TRUE(n->Start());
  n->Update(0.1f);  // no game object of the owner
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  {
    // Constructing the object is enough for the update to find it. The restart also shows that
    // Start clears the earlier failure.
    CommandOwnerObject object(7000);
    ASSERT_TRUE(n->Start());
    n->Update(0.1f);
    EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);
  }
  BTNode_Destroy(n);
}

// Start fetches the record through the definition each time; a pointer kept from binding would
// refer to freed memory here.
TEST_F(BTSendCommandTest, TheRecordIsTakenFromTheDefinitionAfterItsTreeWent) {
  BTLeafNode* n = MakeSend();
  BTDefinitionRegistry_Clear();  // the record the node was bound to is freed
  EXPECT_FALSE(n->Start());      // the empty definition is no send-command one
  EXPECT_TRUE(router.routed.empty());
  BTNode_Destroy(n);
}

TEST_F(BTSendCommandTest, ASavedRecordIsOwnedAndFreedWithTheNode) {
  BTLeafNode* n = MakeSend();
  // Taken after the leaf is made, so that just the destruction of the saved record is counted
  // below.
  const int before = kind.destroyed;
  ChunkBuilder own;
  own.U32(31).U8(1).U32(12).U32(6).U32(1).U32(2);
  // The first argument is the state's version: 2 is old enough for Load to set the tick-on-done
  // flag.
  const std::vector<uint8_t> state = BTTreeWriter_LeafState(2, 1, 4, own.Take());
  MemReadStream s(state.data(), uint32_t(state.size()));
  ChunkReader_EnterBody(&s, uint32_t(state.size()));
  ASSERT_TRUE(n->Load(&s));
  EXPECT_NE(n->flags & kBTNodeTickOnDone, 0u);  // versions below 3
  ASSERT_TRUE(n->Start());
  ASSERT_EQ(router.routed.size(), 1u);
  EXPECT_EQ(Word(router.routed[0].payload, 0), 6u);  // the saved record, not the definition's
  BTNode_Destroy(n);
  // One more and no further: the saved record goes with the node, while the definition's own stays
  // with the registry.
  EXPECT_EQ(kind.destroyed, before + 1);

  // An unregistered type's record is stepped over by its size.
  BTDefinitionRegistry_Clear();
  n = MakeSend();
  ChunkBuilder other;
  // Type 32 has no handler to read it, so the size 5 is all that lets Load get past the five
  // bytes.
  other.U32(32).U8(1).U32(5).U8(1).U8(2).U8(3).U8(4).U8(5);
  const std::vector<uint8_t> skipped = BTTreeWriter_LeafState(3, 1, 4, other.Take());
  MemReadStream t(skipped.data(), uint32_t(skipped.size()));
  ChunkReader_EnterBody(&t, uint32_t(skipped.size()));
  EXPECT_TRUE(n->Load(&t));
  EXPECT_EQ(t.position, skipped.size());
  BTNode_Destroy(n);
}

// ---- utility choice --------------------------------------------------------------------------

class NodeEntities : public EngineEntityService {
 public:
  uint32_t NodeIndex_Count() override { return 3; }
  uint32_t NodeEntity_Count() override { return 3; }
  // Indices start at 1: entries 1 to 3 are 501 to 503, and 0 or 4 gives false with the outputs
  // untouched. The entries differ in GUID alone, so the scores decide.
  bool NodeIndex_Entry(uint32_t a, Vec3* position, bool* inUse, uint32_t* guid, bool* usable, bool* isFree) override {
    if (a < 1 || a > 3) return false;
    *position = Vec3{0, 0, 0};
    *inUse = *usable = *isFree = true;
    *guid = 500 + a;
    return true;
  }
};

// Scores by GUID; counts its bindings.
class TableUtility : public AIUtility {
 public:
  TableUtility(std::map<uint32_t, float> scores, float w, bool binds = true)
      : AIUtility(100), scores(std::move(scores)), binds(binds) {
    // The weight belongs to the base class, so it is set in the body and not in the initialiser
    // list.
    weight = w;
  }
  bool Bind(BTNode*) override {
    // Counted even when binding is refused, which lets a test tell a failed attempt from none.
    ++bound;
    return binds;
  }
  AIUtility* Clone() const override { return nullptr; }
  float Evaluate(BTNode*, const UtilityCandidate& c) override {
    auto it = scores.find(c.guid);
    // A candidate missing from the table scores 0, which neither removes nor favours it.
    return it == scores.end() ? 0.0f : it->second;
  }
  std::map<uint32_t, float> scores;
  bool binds;
  int bound = 0;
};

class BTUtilityChoiceTest : public BTMessageNodesTest {
 protected:
  void SetUp() override {
    BTMessageNodesTest::SetUp();
    EngineEntityService_Install(&entities);
  }
  void TearDown() override {
    EngineEntityService_Install(nullptr);
    BTMessageNodesTest::TearDown();
  }
  // A choice over the three node entities with the considerations given and
  // the best-score policy.
  BTLeafNode* MakeChoice(std::vector<TableUtility*> considerations) {
    // Makes a leaf from default fields, then replaces the parts of its definition in place; this
    // has to happen before Start.
    BTLeafNode* n = Make(109, BTTreeWriter_LeafFields(109));
    // Fetched anew on each call, as the pointer dies when the registry is cleared between two
    // choices.
    def = static_cast<BTUtilityChoiceDef*>(BTDefinitionRegistry_Find(4)->root);
    if (def->source) def->source->Destroy();
    AIUtilityCandidateSource* source = new AIUtilityCandidateSource();
    source->sourceKind = 2;
    def->source = source;
    def->ClearConsiderations();
    Heap_Free(def->considerations);
    // One slot more than needed, so the array is not empty even for an empty list.
    def->considerations = static_cast<AIUtility**>(Heap_AllocArray(sizeof(AIUtility*), considerations.size() + 1));
    def->considerationCapacity = uint32_t(considerations.size() + 1);
    // Relies on ClearConsiderations having put the count back to 0; otherwise the slots would be
    // filled from the wrong index.
    for (TableUtility* u : considerations) def->considerations[def->considerationCount++] = u;
    if (def->policy) def->policy->Destroy();
    def->policy = UtilityPolicy_Create(0);
    return n;
  }
  NodeEntities entities;
  BTUtilityChoiceDef* def = nullptr;
};

TEST_F(BTUtilityChoiceTest, TheBestScoredCandidateIsWritten) {
  // Weight 0 removes nothing and adds nothing, even for negative scores.
  BTLeafNode* n = MakeChoice({new TableUtility({{501, -5}, {502, -5}, {503, -5}}, 0.0f),
                              new TableUtility({{501, 1}, {502, 3}, {503, 2}}, 1.0f)});
  // 502 wins with 0 + 3 against 1 and 2. The first table gives -5 x 0 = -0, which does not compare
  // below 0.
  EXPECT_TRUE(n->Start());
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);
  ASSERT_EQ(mine.written.size(), 1u);
  EXPECT_EQ(mine.written[0].guid, 502u);
  EXPECT_EQ(mine.written[0].second, 53u);  // node entities
  BTNode_Destroy(n);
}

TEST_F(BTUtilityChoiceTest, ANegativeProductRemovesAndTheMovedRecordIsScoredNext) {
  // The source gives 501, 503, 502: 501 goes and 502 takes its place,
  // which must be scored too (and go); 503 scores 0 and stays, so it wins
  // although the second consideration likes 502 best. A NaN product counts
  // as below 0.
  BTLeafNode* n = MakeChoice({new TableUtility({{501, 1}, {502, 1}, {503, 0}}, -1.0f),
                              new TableUtility({{501, 1}, {502, 10}, {503, 1}}, 1.0f)});
  // 501 and 502 give 1 x -1 = -1 and go. 503 gives 0 x -1 = -0, not below 0, so it remains with a
  // total of 1.
  EXPECT_TRUE(n->Start());
  ASSERT_EQ(mine.written.size(), 1u);
  EXPECT_EQ(mine.written[0].guid, 503u);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  n = MakeChoice({new TableUtility({{501, NAN}, {502, NAN}, {503, 1}}, 1.0f)});
  EXPECT_TRUE(n->Start());
  // The list still holds the write of the first choice, hence the last entry.
  EXPECT_EQ(mine.written.back().guid, 503u);
  BTNode_Destroy(n);
}

TEST_F(BTUtilityChoiceTest, FailuresLeaveTheOutputAlone) {
  // Every candidate removed.
  BTLeafNode* n = MakeChoice({new TableUtility({{501, 1}, {502, 1}, {503, 1}}, -2.0f)});
  EXPECT_FALSE(n->Start());
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  // The first consideration does not bind: the later ones are not bound.
  TableUtility* first = new TableUtility({}, 1.0f, false);
  TableUtility* second = new TableUtility({}, 1.0f);
  n = MakeChoice({first, second});
  EXPECT_FALSE(n->Start());
  // Read before the registry is cleared, because the definition holds these two utilities.
  EXPECT_EQ(first->bound, 1);
  EXPECT_EQ(second->bound, 0);
  EXPECT_NE(n->flags & kBTNodeFailed, 0u);
  BTNode_Destroy(n);
  BTDefinitionRegistry_Clear();

  // A source of another utility type.
  n = MakeChoice({new TableUtility({}, 1.0f)});
  def->source->Destroy();
  // Type 4 is a valid utility but not a candidate source, so there is nothing to choose from.
  def->source = AIUtility_Create(4);
  EXPECT_FALSE(n->Start());
  BTNode_Destroy(n);
  // The list is not cleared between the three cases, so one check covers them all.
  EXPECT_TRUE(mine.written.empty());
}

}  // namespace
