/*
 * Drives the child table of one game object through adding, finding, dropping, grouping and
 * deleting children, and checks what each step leaves behind. Tests fill a ChildTestSet with
 * attributes and hand its set to AddChild, which returns the key in use, or 0 when it refuses. The
 * containers double decides how many ids a definition yields and records what a drop spawned.
 * Steps within a test build on each other, so their order matters.
 */
#include "entity/objects/tests/objects_test_support.h"
#include "foundation/streams/attrib_set.h"

// Builds attribute sets entry by entry.
class ChildTestSet {
 public:
  // The key stays 0 unless given; the tests that leave it out pass a key to AddChild instead.
  explicit ChildTestSet(uint32_t key = 0) {
    AttribSet_Reserve(&set, 32);
    set.key = key;
  }
  // The entry starts zeroed, so whatever is not set here is 0, and the returned reference lets
  // calls be chained.
  ChildTestSet& Hash(uint32_t key, uint32_t value) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetHash(&e.value, value);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  ChildTestSet& Int(uint32_t key, int32_t value) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetInt(&e.value, value);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  ChildTestSet& Bool(uint32_t key, bool value) {
    AttribEntry e{};
    e.key = key;
    AttribValue_SetBool(&e.value, value);
    AttribSet_AddEntry(&set, &e);
    return *this;
  }
  AttribSet set;
};

class ChildObjectTableTest : public ObjectsTestBase {
 protected:
  void SetUp() override {
    ObjectsTestBase::SetUp();
    owner = MakeObject(700);
    table = GameObject_GetChildTable(owner);
  }
  ObjTestGameObject* owner = nullptr;
  // Borrowed from the owner; the fixture neither allocates nor frees it.
  ChildObjectTable* table = nullptr;
};

TEST_F(ChildObjectTableTest, IdListChildrenAndDuplicateKeys) {
  containersDouble.idCounts[0x44] = 3;
  containersDouble.idCounts[0x45] = 20;
  // Two keys are on offer, 0x500 from the set and 0x11 from the id attribute. With a key argument
  // of 0 the attribute wins.
  ChildTestSet a(0x500);
  a.Hash(kChildAttrIdList, 0x44).Hash(kChildAttrBone, kObjTestBoneA).Hash(kChildAttrId, 0x11);
  EXPECT_EQ(table->AddChild(&a.set, 0, 0, 0), 0x11u);
  ChildObject* c = ChildObjectTable_Find(table, 0x11);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsA(kChildObjectIdList));
  EXPECT_TRUE(c->IsActive());
  auto* node = static_cast<IdListAttachment*>(c->node);
  EXPECT_EQ(node->list.count, 3u);
  // Slot 0 gets an id of its own, while slot 2, the last of the three, gets the general one.
  EXPECT_EQ(node->list.ids[0], kChildIdListFirst);
  EXPECT_EQ(node->list.ids[2], kChildIdListOther);
  EXPECT_EQ(node->key, 0x11u);
  EXPECT_EQ(node->owner, 700u);
  // The same key again: refused, the first child untouched.
  ChildTestSet b;
  b.Hash(kChildAttrIdList, 0x45).Hash(kChildAttrBone, kObjTestBoneB);
  EXPECT_EQ(table->AddChild(&b.set, 0x11, 0, 0), 0u);
  EXPECT_EQ(ChildObjectTable_Find(table, 0x11), c);
  // Set b named bone B, so bone A here shows that the refused call wrote nothing into the existing
  // child.
  EXPECT_EQ(c->boneHash, kObjTestBoneA);
  // Clamped to 8 ids; a missing definition gives 1; key 0 falls to the set's key.
  ChildTestSet big(0x501);
  big.Hash(kChildAttrIdList, 0x45).Hash(kChildAttrBone, kObjTestBoneB);
  EXPECT_EQ(table->AddChild(&big.set, 0, 0, 0), 0x501u);
  EXPECT_EQ(static_cast<IdListAttachment*>(ChildObjectTable_GetObject(table, 0x501))->list.count, 8u);
  ChildTestSet missing;
  missing.Hash(kChildAttrIdList, 0x46).Hash(kChildAttrBone, kObjTestBoneB);
  EXPECT_EQ(table->AddChild(&missing.set, 0x12, 0, 0), 0x12u);
  EXPECT_EQ(static_cast<IdListAttachment*>(ChildObjectTable_GetObject(table, 0x12))->list.count, 1u);
  // SetValue hands a changed list to the component; the flag follows the negated bool.
  ChildObjectTable_SetValue(table, 0x11, 0x77);
  EXPECT_EQ(node->components[0].list.ids[0], 0x77u);
  // Only the component's list takes 0x77; the node's own list keeps its first id.
  EXPECT_EQ(node->list.ids[0], kChildIdListFirst);
  EXPECT_TRUE(node->components[0].flag40);
}

TEST_F(ChildObjectTableTest, ChildWithoutIdHasNoNode) {
  ChildTestSet empty;
  // An id list hash of 0 still makes a child under key 0x20, but no node is built for it, so there
  // is nothing to attach.
  empty.Hash(kChildAttrIdList, 0).Hash(kChildAttrBone, kObjTestBoneA);
  ASSERT_EQ(table->AddChild(&empty.set, 0x20, 0, 0), 0x20u);
  ChildObject* c = ChildObjectTable_Find(table, 0x20);
  EXPECT_EQ(c->node, nullptr);
  EXPECT_FALSE(c->Attach(0));
  EXPECT_FALSE(c->IsActive());
  ChildTestSet none;
  // Attribute 0x1234 selects no kind of child, so the set is refused with 0, as a null set is.
  none.Int(0x1234, 5);
  EXPECT_EQ(table->AddChild(&none.set, 0x21, 0, 0), 0u);
  EXPECT_EQ(table->AddChild(nullptr, 0x22, 0, 0), 0u);
}

TEST_F(ChildObjectTableTest, MessagesAnswerTrueAndDefinitionZeroDoesNothing) {
  // The words are a child key, a bone and a definition. With the definition 0 the message is
  // answered but adds no child.
  uint32_t w[3] = {0x30, kObjTestBoneA, 0};
  EXPECT_TRUE(owner->HandleMessage(Msg(123, w, 12)));
  EXPECT_EQ(ChildObjectTable_Find(table, 0x30), nullptr);
  EXPECT_TRUE(ChildObjectTable_HandleMessage(table, Msg(128, w, 4)));  // short: nothing, still true
  EXPECT_TRUE(ChildObjectTable_HandleMessage(table, Msg(126, w, 4)));  // no such child
  // The table does not handle type 129 and says so with false, unlike the handled types above,
  // which answer true even when they do nothing.
  EXPECT_FALSE(ChildObjectTable_HandleMessage(table, Msg(129, w, 4)));
}

TEST_F(ChildObjectTableTest, DroppingSpawnsOnlyInAGameAndAlwaysDestroys) {
  ChildTestSet s;
  s.Hash(kChildAttrIdList, 0x44).Hash(kChildAttrBone, kObjTestBoneA);
  containersDouble.idCounts[0x44] = 2;
  // Outside a game: no entity, the child is gone.
  table->AddChild(&s.set, 0x40, 0, 0);
  EXPECT_EQ(ChildObjectTable_Drop(table, 0x40), 999u);
  EXPECT_EQ(ChildObjectTable_Find(table, 0x40), nullptr);
  // From here on a game is running, so the next drop yields a real GUID in place of 999.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  table->AddChild(&s.set, 0x41, 0, 0);
  EXPECT_EQ(ChildObjectTable_Drop(table, 0x41), 20000001u);
  EXPECT_EQ(containersDouble.spawnedDefinition, 0x44u);
  // The spawned list differs from that of an attached child in slot 0, which now holds
  // kChildIdListDropped.
  EXPECT_EQ(containersDouble.spawnedIds.ids[0], kChildIdListDropped);
  EXPECT_EQ(containersDouble.spawnedIds.ids[1], kChildIdListOther);
  EXPECT_EQ(containersDouble.wakes, 1);
  // The spawn record outlives the child: key 0x41 still leads to the GUID though the child itself
  // is gone.
  EXPECT_EQ(ChildObjectTable_FindSpawned(table, 0x41), 20000001u);
  EXPECT_EQ(ChildObjectTable_Find(table, 0x41), nullptr);
  // A detached child answers no entity and is still destroyed.
  table->AddChild(&s.set, 0x42, 0, 0);
  uint32_t key = 0x42;
  // Message 126 carries just the key and detaches the child, leaving it in the table. The game
  // still runs, so the 999 below comes from the detachment.
  owner->HandleMessage(Msg(126, &key, 4));
  EXPECT_FALSE(ChildObjectTable_Find(table, 0x42)->IsActive());
  EXPECT_EQ(ChildObjectTable_Drop(table, 0x42), 999u);
  EXPECT_EQ(ChildObjectTable_Find(table, 0x42), nullptr);
  // A second drop finds no child and also gives 999, so the result alone does not tell whether a
  // child was destroyed.
  EXPECT_EQ(ChildObjectTable_Drop(table, 0x42), 999u);
}

TEST_F(ChildObjectTableTest, EmptiedGroupIsFreedAndMadeAgain) {
  const uint32_t group = 0xCAFE;
  ChildTestSet s;
  s.Hash(kChildAttrModel, 0x61).Hash(kChildAttrBone, kObjTestBoneA).Hash(Attrib_NumberedKey(kChildAttrGroup, 1), group);
  table->AddChild(&s.set, 0x50, 0, 0);
  table->AddChild(&s.set, 0x51, 0, 0);
  // This pointer is good only while the group has members, as the group is freed with its last
  // one. The checks after the deletes look it up again.
  ChildGroup* g = ChildObjectTable_FindGroup(table, group);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->members.elementCount, 2);
  ChildObjectTable_AddToGroup(table, 0x50, group);  // already a member
  EXPECT_EQ(g->members.elementCount, 2);
  ChildObjectTable_Delete(table, 0x50);
  EXPECT_EQ(ChildObjectTable_FindGroup(table, group)->members.elementCount, 1);
  ChildObjectTable_Delete(table, 0x51);
  EXPECT_EQ(ChildObjectTable_FindGroup(table, group), nullptr);
  table->AddChild(&s.set, 0x52, 0, 0);
  ASSERT_NE(ChildObjectTable_FindGroup(table, group), nullptr);
  EXPECT_EQ(ChildObjectTable_FindGroup(table, group)->members.elementCount, 1);
}

TEST_F(ChildObjectTableTest, SpawnedListStaysSortedAndARecreatedKeyErasesItsPair) {
  // Key 10 comes twice, so the seven calls leave six pairs.
  const uint32_t keys[] = {30, 10, 20, 10, 50, 40, 60};
  for (uint32_t k : keys) ChildObjectTable_RecordSpawned(table, k, 1000 + k);
  ChildObjectTable_RecordSpawned(table, 70, 999);  // no GUID: nothing
  ASSERT_EQ(table->spawned.count, 6u);
  EXPECT_EQ(table->spawned.capacity, 10u);
  // Index 0 expects 10 and index 5 expects 60, though the keys were recorded out of order.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(table->spawned[i].key, 10 * (i + 1));
  EXPECT_EQ(ChildObjectTable_FindSpawned(table, 10), 1010u);
  ChildTestSet s;
  s.Int(kChildAttrMask, 1);
  // Making a child under key 20 removes the pair 20 and 1020, so the count falls from 6 to 5.
  ASSERT_EQ(table->AddChild(&s.set, 20, 0, 0), 20u);
  EXPECT_EQ(ChildObjectTable_FindSpawned(table, 20), 999u);
  EXPECT_EQ(table->spawned.count, 5u);
}

TEST_F(ChildObjectTableTest, MaskAndModelChildren) {
  ChildTestSet mask;
  // The value is an index into the mesh's part mask: 2 switches entry 2 on while the child is
  // attached, and Invoke switches it off again.
  mask.Int(kChildAttrMask, 2);
  table->AddChild(&mask.set, 0x60, 0, 0);
  ObjTestMesh* mesh = MeshOf(owner);
  EXPECT_EQ(mesh->partMask[2], 1);
  ChildObjectTable_Invoke(table, 0x60);
  EXPECT_EQ(mesh->partMask[2], 0);
  EXPECT_FALSE(ChildObjectTable_Find(table, 0x60)->IsActive());
  ChildObjectTable_Reattach(table, 0x60);
  EXPECT_TRUE(ChildObjectTable_Find(table, 0x60)->IsActive());

  // A model child carries its own mesh; a second child hangs on it.
  ChildTestSet model;
  // 0x9999 is an extra attribute holding model 0x63. SetValue is later given the attribute's key,
  // not the model, and puts 0x63 in the mesh.
  model.Hash(kChildAttrModel, 0x62).Hash(kChildAttrBone, kObjTestBoneA).Hash(0x9999, 0x63);
  ASSERT_EQ(table->AddChild(&model.set, 0x61, 0, 0), 0x61u);
  ChildObject* m = ChildObjectTable_Find(table, 0x61);
  ASSERT_NE(m->mesh, nullptr);
  EXPECT_TRUE(mesh->HasNode(m->node));
  ChildTestSet inner;
  inner.Hash(kChildAttrModel, 0x64);
  // The inner set names no bone, so bone B comes from the argument. The last argument names the
  // child whose mesh carries this one, in place of the owner's mesh.
  ASSERT_EQ(table->AddChild(&inner.set, 0x62, kObjTestBoneB, 0x61), 0x62u);
  ChildObject* in = ChildObjectTable_Find(table, 0x62);
  EXPECT_TRUE(m->mesh->HasNode(in->node));
  EXPECT_EQ(ChildObjectTable_GetBone(table, 0x62), kObjTestBoneB);
  EXPECT_TRUE(ChildObjectTable_MoveChildToBone(table, 0x61, kObjTestBoneB));
  EXPECT_EQ(m->node->boneHash, kObjTestBoneB);
  ChildObjectTable_SetValue(table, 0x61, 0x9999);
  EXPECT_EQ(m->mesh->modelHashes[0], 0x63u);
  // Deleting the carrier first leaves the inner child detached, not dangling.
  ChildObjectTable_Delete(table, 0x61);
  EXPECT_FALSE(in->IsActive());
  EXPECT_FALSE(ChildObjectTable_MoveChildToBone(table, 0x99, kObjTestBoneA));
}
