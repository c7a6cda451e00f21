// The simple category-100 leaves: their definitions in every stored
// version and their runtime rules on a recording owner.
#include <string>

#include "ai/behaviour/nodes/bt_common_def.h"
#include "ai/behaviour/nodes/bt_leaf_commands.h"
#include "ai/behaviour/nodes/bt_leaf_defs.h"
#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"

namespace {

// Logs owner calls as short words, so a test can compare kind, argument and order in one string.
// The x position is cut to a whole number.
class RecordingOwner : public BTNodesOwner {
 public:
  void PlaySoundEvent(uint32_t hash) override { log += "play" + std::to_string(hash) + " "; }
  bool IsPlayingSoundEvent(uint32_t) override { return playing; }
  void SetTransform(const Vec3& p, const Matrix3&, bool) override { log += "teleport" + std::to_string(int(p.x)) + " "; }
  std::string log;
  // Starts as true, so a leaf that waits for the sound keeps waiting until the test clears it.
  bool playing = true;
};

class RecordingCommands : public BTLeafCommands {
 public:
  void PlayAnimation(BTInstance*, int32_t id, bool, const Vec3&, const Matrix3&) override {
    log += "anim" + std::to_string(id) + " ";
  }
  void StopAnimation(BTInstance*) override { log += "stop "; }
  bool IsAnimationDone(BTInstance*, int32_t) override { return done; }
  std::string log;
  bool done = false;
};

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
std::vector<uint8_t> Fields(void (*fill)(ChunkBuilder&)) {
  ChunkBuilder b;
  fill(b);
  return b.Take();
}

// `version` is the layout the body is written in and `newest` the highest one its class knows; a
// body with version above newest is one from the future. Id 3 lets a test see whether the common
// block was read.
BTLeafSpec Leaf(uint32_t version, uint32_t newest, std::vector<uint8_t> fields = {}) {
  BTLeafSpec s;
  s.version = version;
  s.newest = newest;
  s.common.id = 3;
  s.fields = std::move(fields);
  return s;
}

class BTLeafTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    // The commands are installed globally and point into this fixture, so TearDown removes them
    // before the object dies.
    BTLeafCommands_Install(&commands);
  }
  void TearDown() override {
    BTLeafCommands_Install(nullptr);
    BTNodesTest::TearDown();
  }
  // Always uses tree id 4 and the base fixture's instance. A test that calls it twice clears the
  // definition registry in between, and owner calls made by these leaves do not reach `recording`.
  BTLeafNode* Make(uint32_t typeCode, const BTLeafSpec& s) {
    AddTree(4, BTNodes_Node(typeCode, BTTreeWriter_LeafBody(s)));
    return static_cast<BTLeafNode*>(Instantiate(4));
  }
  RecordingOwner recording;
  // Declared after `recording`, whose address it takes, so it is also destroyed first.
  BTInstance ownInstance{&recording};
  RecordingCommands commands;
};

TEST_F(BTLeafTest, DefinitionsReadEveryVersionAndSaveTheNewest) {
  // 108: the wait byte is dropped (waits after every load); old versions tick on done.
  for (uint32_t version : {0u, 1u, 2u}) {
    BTLeafSpec s = Leaf(version, 2, Fields([](ChunkBuilder& b) { b.I32(17); }));
    // Version 0 has no wait byte. The later ones store 0 here, and waitForEnd must still load as
    // 1.
    if (version >= 1) s.fields.push_back(0);  // waitForEnd 0
    s.common.tickOnDone = 0;
    BTDefNode* d = LoadBody(108, BTTreeWriter_LeafBody(s));
    auto* a = static_cast<BTPlayAnimationDef*>(d);
    EXPECT_EQ(a->animationId, 17);
    EXPECT_EQ(a->waitForEnd, 1);
    // The stored byte is 0 in all three versions; versions 0 and 1 override it with 1, and version
    // 2 keeps it.
    EXPECT_EQ(a->tickOnDone, version < 2 ? 1 : 0) << version;
    EXPECT_EQ(a->id, 3u);
    // Loads what was just saved, so an old body must survive the step to the newest layout with
    // its animation and id.
    BTDefNode* again = LoadBody(108, SaveBody(d));
    EXPECT_EQ(static_cast<BTPlayAnimationDef*>(again)->animationId, 17);
    EXPECT_EQ(again->id, 3u);
    delete again;
    delete d;
  }
  // 110 version 2: a key, then the value binding; version 0: an unversioned typed value.
  BTDefNode* d = LoadBody(110, BTTreeWriter_LeafBody(Leaf(2, 3, Fields([](ChunkBuilder& b) {
                                 b.U32(0x10).U32(0x20);
                                 BTTreeWriter_Param(b, BTTreeWriter_FloatParam(4.0f));
                               }))));
  auto* sv = static_cast<BTSetVariableDef*>(d);
  const VariantValueRef* key = Variant_Cast<VariantValueRef>(sv->target.value.value);
  ASSERT_NE(key, nullptr);
  // The key is two words, and the second, 0x20, ends up in payload.b.
  EXPECT_EQ(key->payload.b, 0x20u);
  EXPECT_TRUE(BTParam_IsConstFloat(&sv->value, 4.0f));
  delete d;
  // The last word, 9, must come back as the payload of an integer value.
  d = LoadBody(110, BTTreeWriter_LeafBody(Leaf(0, 3, Fields([](ChunkBuilder& b) { b.U32(1).U32(2).U32(2).U32(9); }))));
  const VariantInt* i = Variant_Cast<VariantInt>(static_cast<BTSetVariableDef*>(d)->value.value.value);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->payload, 9);
  delete d;
  // 119: word and value from version 2, value from 1.
  d = LoadBody(119, BTTreeWriter_LeafBody(Leaf(1, 2, Fields([](ChunkBuilder& b) { b.F32(7.0f).String("hi"); }))));
  EXPECT_EQ(static_cast<BTNoteDef*>(d)->value, 7.0f);
  EXPECT_STREQ(String_Text(&static_cast<BTNoteDef*>(d)->text), "hi");
  EXPECT_TRUE(d->IsTransparent());
  delete d;
  // 123 of versions 0 to 5 keeps its defaults; a version above the newest
  // reads nothing more (not even the common block).
  d = LoadBody(123, BTTreeWriter_LeafBody(Leaf(5, 6)));
  EXPECT_EQ(static_cast<BTSetTransformDef*>(d)->rotationFromParam, 0);
  EXPECT_EQ(d->id, 3u);
  // A definition answers to its own type and to its base kinds 100, 99 and 1, but not to an
  // unrelated one.
  EXPECT_TRUE(d->IsA(123) && d->IsA(100) && d->IsA(99) && d->IsA(1) && !d->IsA(900));
  delete d;
  d = LoadBody(103, BTTreeWriter_LeafBody(Leaf(2, 1)));
  // The body was written with id 3, so reading 0 shows that loading stopped before the common
  // block.
  EXPECT_EQ(d->id, 0u);
  delete d;
}

// The walk down is 119, then its first child 120, then the 103 below it, which becomes the root.
// The second 103 under node 119 is not made, hence no sibling.
TEST_F(BTLeafTest, ATransparentDefinitionMakesOnlyItsFirstChild) {
  const std::vector<uint8_t> note = BTTreeWriter_LeafBody(Leaf(2, 2, Fields([](ChunkBuilder& b) {
                                                            b.U32(0).F32(1).NullString();
                                                          })));
  const std::vector<uint8_t> pass = BTTreeWriter_LeafBody(Leaf(0, 0));
  // 119 and 120 are both transparent: the idle leaf stands in their place.
  AddTree(8, BTNodes_Node(119, note,
                          {BTNodes_Node(120, pass, {BTNodes_Node(103, BTTreeWriter_LeafBody(Leaf(1, 1)))}),
                           BTNodes_Node(103, BTTreeWriter_LeafBody(Leaf(1, 1)))}));
  BTNode* root = Instantiate(8);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->type, 103u);
  EXPECT_EQ(root->GetDefId(), 3u);
  EXPECT_EQ(root->nextSibling, nullptr);
  EXPECT_EQ(root->firstChild, nullptr);
  BTNode_Destroy(root);
}

TEST_F(BTLeafTest, NoteFinishesByItsSavedRest) {
  struct Case {
    float remaining;
    bool doneAtStart;
    bool doneAfter3s;
  };
  // A rest within a small margin of zero, on either side, is done at the start. 3.0 runs out over
  // time, while -0.5 is too far below zero for the margin and does not finish at all.
  const Case cases[] = {{0.05f, true, true}, {-0.05f, true, true}, {3.0f, false, true}, {-0.5f, false, false}};
  for (const Case& c : cases) {
    auto* n = static_cast<BTNoteNode*>(BTInstance_CreateNode(&instance, 119));
    // Set before Start because Start already judges the rest; the node has no definition here to
    // take it from.
    n->remaining = c.remaining;
    ASSERT_TRUE(n->Start());
    EXPECT_EQ((n->flags & kBTNodeDone) != 0, c.doneAtStart) << c.remaining;
    // 29 updates of 0.1 take 3.0 down to about 0.1, which must not count as finished yet. The two
    // updates after the check pass 3.0 with one to spare for float rounding.
    for (int k = 0; k < 29; ++k) n->Update(0.1f);
    if (c.remaining == 3.0f) {
      EXPECT_EQ(n->flags & kBTNodeDone, 0u);
    }
    n->Update(0.1f);
    n->Update(0.1f);
    EXPECT_EQ((n->flags & kBTNodeDone) != 0, c.doneAfter3s) << c.remaining;
    BTNode_Destroy(n);
  }
}

TEST_F(BTLeafTest, SetVariableAndCheckFailWithoutAValueOrATarget) {
  // The value is a constant but the target variable exists nowhere.
  BTLeafNode* set = Make(110, Leaf(3, 3, Fields([](ChunkBuilder& b) {
                            BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}});
                            BTTreeWriter_Param(b, BTTreeWriter_FloatParam(1.0f));
                          })));
  EXPECT_FALSE(set->Start());
  EXPECT_EQ(set->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  // The node is destroyed before the registry that holds its definition is cleared. Clearing then
  // frees tree id 4 for the next Make.
  BTNode_Destroy(set);
  BTDefinitionRegistry_Clear();
  // An empty condition tree fails the check.
  BTLeafNode* check = Make(121, Leaf(0, 0, Fields([](ChunkBuilder& b) { b.U32(0).U8(0).U32(0); })));
  EXPECT_FALSE(check->Start());
  EXPECT_EQ(check->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
  BTNode_Destroy(check);
}

// Built on ownInstance so that the sound call reaches the recording owner. Of the two value words
// the second, 0x55 = 85, is the one played. The leaf stays unfinished while the owner reports
// playing and ends on the first update after that.
TEST_F(BTLeafTest, OwnerPlayWaitsWhileTheOwnerPlays) {
  AddTree(6, BTNodes_Node(113, BTTreeWriter_LeafBody(Leaf(0, 0, Fields([](ChunkBuilder& b) {
                                    BTTreeWriter_Param(b, BTParamSpec{7, 3, 12, {0x77, 0x55}, {}, {}});
                                    b.U32(1);  // wait while running
                                  })))));
  bool ok = true;
  BTNode* n = BTInstance_InstantiateTree(&ownInstance, BTDefinitionRegistry_Find(6)->root, 6, &ok);
  ASSERT_TRUE(n && n->Start());
  EXPECT_EQ(recording.log, "play85 ");
  n->Update(0.1f);
  EXPECT_EQ(n->flags & kBTNodeDone, 0u);
  recording.playing = false;
  n->Update(0.1f);
  EXPECT_NE(n->flags & kBTNodeDone, 0u);
  BTNode_Destroy(n);
}

TEST_F(BTLeafTest, PlayAnimationWaitsForTheEndAndStopsItsRequest) {
  BTLeafNode* n = Make(108, Leaf(2, 2, Fields([](ChunkBuilder& b) { b.I32(5).U8(1); })));
  ASSERT_TRUE(n->Start());
  n->Update(0.1f);
  EXPECT_EQ(n->flags & kBTNodeDone, 0u);
  // Stopped while still waiting, so the leaf has to withdraw its request. It also loses its active
  // flag and can be started again below.
  n->Stop();
  EXPECT_EQ(commands.log, "anim5 stop ");
  EXPECT_EQ(n->flags & kBTNodeActive, 0u);
  ASSERT_TRUE(n->Start());
  commands.done = true;
  n->Update(0.1f);
  EXPECT_NE(n->flags & kBTNodeDone, 0u);
  // The saved state brings the animation id back.
  MemReadStream* w = MemReadStream_Create(64, true);
  n->Save(w);
  // Created by type alone, without a definition, so the animation id and definition id checked
  // below can only come from the saved state.
  auto* back = static_cast<BTPlayAnimationNode*>(BTInstance_CreateNode(&instance, 108));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  EXPECT_TRUE(back->Load(&r));
  EXPECT_EQ(back->animationId, 5);
  EXPECT_EQ(back->GetDefId(), n->GetDefId());
  // The reading stream was built on this one's bytes, so it is deleted only after Load.
  delete w;
  BTNode_Destroy(back);
  BTNode_Destroy(n);
}

// Tree 20 has both values; tree 21 has a float where the rotation belongs. The second must fail
// its Start without moving the owner, not apply the position alone, and it still ends up done.
TEST_F(BTLeafTest, SetTransformNeedsBothPositionAndRotation) {
  BTLeafSpec both = Leaf(6, 6, Fields([](ChunkBuilder& b) {
    BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {BTTreeWriter_FloatWord(4), 0, 0}, {}, {}});
    BTTreeWriter_Param(b, BTParamSpec{7, 3, 16, {0, 0, 0, BTTreeWriter_FloatWord(1)}, {}, {}});
    b.U8(1);
  }));
  BTLeafSpec noRotation = Leaf(6, 6, Fields([](ChunkBuilder& b) {
    BTTreeWriter_Param(b, BTParamSpec{7, 3, 6, {BTTreeWriter_FloatWord(4), 0, 0}, {}, {}});
    BTTreeWriter_Param(b, BTTreeWriter_FloatParam(1.0f));
    b.U8(1);
  }));
  int tree = 20;
  for (const BTLeafSpec& s : {both, noRotation}) {
    AddTree(tree, BTNodes_Node(123, BTTreeWriter_LeafBody(s)));
    bool ok = true;
    BTNode* n = BTInstance_InstantiateTree(&ownInstance, BTDefinitionRegistry_Find(tree)->root, tree, &ok);
    // Cleared for each tree, so an empty log for the second one really means that no teleport took
    // place.
    recording.log.clear();
    EXPECT_EQ(n->Start(), tree == 20);
    EXPECT_EQ(recording.log, tree == 20 ? "teleport4 " : "");
    EXPECT_NE(n->flags & kBTNodeDone, 0u);
    BTNode_Destroy(n);
    ++tree;
  }
}

}  // namespace
