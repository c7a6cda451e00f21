/*
 * Tests the placed pickup object: its place in the pickup set, the effects and model it shows as
 * its state changes, and the bounding volume tree built over the pickups in the set. SetUp
 * installs an effect service double, empties the set, marks the tree dirty and loads a small
 * definitions blueprint through the chunk dispatcher, so the effects come from data that was
 * written and parsed. Tests make pickups through MakePickup, change their state or box, and read
 * back what the doubles recorded. The tree is shared state fetched with PickupTree_Get, and its
 * refits depend on NextFrame being called in between.
 */
#include <vector>

#include "entity/manager/entity_manager.h"
#include "entity/manager/entity_manager_hooks.h"
#include "entity/objects/pickups/pickup_object.h"
#include "entity/objects/pickups/pickup_tree.h"
#include "entity/objects/tests/objects_test_support.h"
#include "foundation/containers/array.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "physics/geometry/bvh_tree.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "resources/services/render_effects_answers.h"

constexpr uint32_t kPickupTestDefinition = 0x5001;
constexpr uint32_t kPickupTestChildBlueprint = 0x6001;

// A game pickup class with a box it reports as its bounds.
class PickupTestObject : public PickupObject {
 public:
  // EntityCore and GameObject are virtual bases, so this most derived class has to construct them
  // itself; the initialisers for them further up the hierarchy are ignored here. The class id is
  // therefore fixed at this point.
  explicit PickupTestObject(EntityGuid id)
      : EntityCore(kPickupObjectClassId, id), GameObject(id), PickupObject(id) {}
  void GetBounds(Aabb* out) override { *out = box; }
  bool AcceptsChildEntry(uint32_t index) override { return index != skipIndex; }
  Aabb box = Aabb{0, 1, 0, 1, 0, 1};
  uint32_t skipIndex = 0xFFFFFFFFu;
};

// Counts deactivations besides the spawns of the shared effect double.
class PickupTestEffects : public ObjTestEffects {
 public:
  uint32_t Spawn(const Vec3& p, const Matrix3& m, uint32_t templateId, uint32_t kind, EntityGuid owner) override {
    ObjTestEffects::Spawn(p, m, templateId, kind, owner);
    templates.push_back(templateId);
    orientation = m;
    lastOwner = owner;
    // Ids start at 101 and are never 0, the value idleEffect holds when there is no effect.
    return 100 + uint32_t(templates.size());
  }
  // An activation is recorded as 0, so a list holding just one effect id also proves that nothing
  // was activated.
  void QueueSetActive(uint32_t id, bool active) override { deactivated.push_back(active ? 0 : id); }
  std::vector<uint32_t> templates, deactivated;
  Matrix3 orientation = Matrix3_Identity();
  EntityGuid lastOwner = 0;
};

void PickupTestLoadBlueprints() {
  using V = AttribWriterValue;
  BlueprintWriterBlueprint defs;
  defs.key = kPickupDefinitionsBlueprint;
  BlueprintWriterProperty& p = defs.properties.emplace_back();
  p.key = p.set.key = kPickupTestDefinition;
  p.set.entries = {AttribWriterEntry::Make(kPickupAttrTakenEffect, V::Hash(0xA1)),
                   AttribWriterEntry::Make(kPickupAttrIdleEffect, V::Hash(0xA2)),
                   AttribWriterEntry::Make(kPickupAttrRespawnEffect, V::Hash(0xA3)),
                   AttribWriterEntry::Make(kPickupAttrDefinitionId, V::Hash(0x77)),
                   AttribWriterEntry::Make(kPickupAttrChildBlueprint, V::Hash(kPickupTestChildBlueprint)),
                   AttribWriterEntry::Make(Attrib_NumberedKey(kPickupAttrChildList, 1), V::Int(0x701)),
                   AttribWriterEntry::Make(Attrib_NumberedKey(kPickupAttrChildList, 2), V::Int(0x702)),
                   AttribWriterEntry::Make(Attrib_NumberedKey(kPickupAttrChildList, 3), V::Int(0x703))};
  BlueprintWriterBlueprint children;
  children.key = kPickupTestChildBlueprint;
  // These keys match the numbers in the definition's child list, which is how an entry there leads
  // to its child here; 0x701 gets model 0x9701.
  for (uint32_t key : {0x701u, 0x702u, 0x703u}) {
    BlueprintWriterProperty& c = children.properties.emplace_back();
    c.key = c.set.key = key;
    c.set.entries = {AttribWriterEntry::Make(kChildAttrModel, V::Hash(0x9000 + key))};
  }
  ChunkBuilder b;
  b.FileHeader();
  BlueprintWriter_WriteChunk(b, 3, false, {defs, children});
  b.EndMarker();
  std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  // The guard ends the loop after ten dispatched chunks at the latest, should the dispatcher keep
  // reporting success.
  while (Chunk_Dispatch(&s, -1) && ++guard < 10) {
  }
}

class PickupObjectTest : public ObjectsTestBase {
 protected:
  void SetUp() override {
    ObjectsTestBase::SetUp();
    RenderEffectsAnswers_Install(&fx);
    EntitySet_Clear(EntitySets_Pickups());
    PickupTree_Free();
    PickupTree_SetDirty();
    Blueprints_ReleaseAll();
    // The reset has to come before the handler is installed, and the handler before the load, or
    // the blueprint chunk would reach no handler.
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    PickupTestLoadBlueprints();
  }
  void TearDown() override {
    ObjectsTestBase::TearDown();
    EntitySet_Clear(EntitySets_Pickups());
    PickupTree_Free();
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
  }
  PickupTestObject* MakePickup(EntityGuid guid, bool withDefinition = true) {
    auto* p = new PickupTestObject(guid);
    made_.push_back(p);
    if (withDefinition) p->blueprintEntry = kPickupTestDefinition;
    return p;
  }
  static void NextFrame() { Time_EndFrame(); }
  PickupTestEffects fx;
};

TEST_F(PickupObjectTest, ConstructionJoinsThePickupSetOncePerGuid) {
  PickupTestObject* a = MakePickup(900);
  EXPECT_EQ(a->blueprintKey, kPickupDefinitionsBlueprint);
  EXPECT_EQ(a->holder.owner, static_cast<GameObject*>(a));
  EXPECT_TRUE(a->inPickupSet);
  PickupTestObject* twin = MakePickup(900);
  EXPECT_FALSE(twin->inPickupSet);
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_Pickups(), 900), static_cast<RuntimeObject*>(a));
  // The twin leaving must not take the first one out.
  made_.pop_back();
  delete twin;
  EXPECT_EQ(EntitySet_FindRuntimeByGuid(EntitySets_Pickups(), 900), static_cast<RuntimeObject*>(a));
  EXPECT_EQ(EntitySet_Count(EntitySets_Pickups()), 1);
}

TEST_F(PickupObjectTest, StateChangesPlayTheDefinitionEffects) {
  PickupTestObject* p = MakePickup(901);
  p->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
  PickupObject_Start(p);
  ASSERT_EQ(fx.templates, (std::vector<uint32_t>{0xA2}));
  const uint32_t idle = p->idleEffect;
  EXPECT_NE(idle, 0u);
  EXPECT_EQ(fx.lastKind, kFxKindObject);
  EXPECT_EQ(fx.lastOwner, kEntityGuidNone);
  EXPECT_FLOAT_EQ(fx.spawns.back().y, 2.0f);
  // Oriented along (0, -1, 0).
  Matrix3 expected;
  Matrix3_FromDirection(&expected, Vec3{0, -1, 0});
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(fx.orientation.m[r][c], expected.m[r][c]);

  PickupObject_SetState(p, kPickupStateTaken);
  // The extra bit changes the word but the pickup was taken already, so no effect is played or
  // stopped a second time.
  PickupObject_SetState(p, kPickupStateTaken | 0x4);  // taken again
  EXPECT_EQ(fx.deactivated, (std::vector<uint32_t>{idle}));
  EXPECT_EQ(p->idleEffect, 0u);
  EXPECT_EQ(fx.templates, (std::vector<uint32_t>{0xA2, 0xA1}));
  // Without a node the taken pickup is suppressed.
  EXPECT_TRUE(p->suppression & kPlacedSuppressBit0);

  PickupObject_SetState(p, 0);
  // Becoming free again starts the idle effect first and the respawn effect after it, so the
  // double hands out 103 for the idle effect and 104 for the other.
  EXPECT_EQ(fx.templates, (std::vector<uint32_t>{0xA2, 0xA1, 0xA2, 0xA3}));
  EXPECT_NE(p->idleEffect, 0u);
  EXPECT_FALSE(p->suppression & kPlacedSuppressBit0);

  // Leaving deactivates the idle effect.
  const uint32_t idle2 = p->idleEffect;
  made_.pop_back();
  delete p;
  EXPECT_EQ(fx.deactivated.back(), idle2);
}

TEST_F(PickupObjectTest, WithoutADefinitionNoEffectsPlay) {
  PickupTestObject* p = MakePickup(902, false);
  PickupObject_Start(p);
  PickupObject_SetState(p, kPickupStateTaken);
  PickupObject_SetState(p, 0);
  EXPECT_TRUE(fx.templates.empty());
  EXPECT_EQ(PickupObject_SpawnDefinitionEffect(p, kPickupAttrIdleEffect), 0u);
  // A definition without the attribute gives none either.
  p->blueprintEntry = kPickupTestDefinition;
  EXPECT_EQ(PickupObject_SpawnDefinitionEffect(p, 0x12345678u), 0u);
}

TEST_F(PickupObjectTest, StartCreatesTheAcceptedChildrenAndNoIdleWhenTaken) {
  PickupTestObject* p = MakePickup(903);
  p->skipIndex = 1;
  // The state is set directly, before Start, so no change of state plays an effect and Start
  // itself has to see that the pickup is taken.
  p->state = kPickupStateTaken;
  PickupObject_Start(p);
  ASSERT_NE(p->childTable, nullptr);
  EXPECT_EQ(p->childTable->children.elementCount, 2);
  EXPECT_TRUE(fx.templates.empty());
  EXPECT_EQ(p->idleEffect, 0u);
}

TEST_F(PickupObjectTest, BlueprintAndVisualFollowTheState) {
  PickupTestObject* p = MakePickup(904);
  AttribSet set;
  AttribSet_Reserve(&set, 4);
  AttribEntry e{};
  e.key = kPickupAttrDefinitionId;
  AttribValue_SetHash(&e.value, 0x4242);
  AttribSet_AddEntry(&set, &e);
  p->ApplyBlueprint(&set);
  EXPECT_EQ(p->definitionId, 0x4242u);
  AttribSet empty;
  // An absent attribute resets the definition id to 0 instead of keeping the 0x4242 applied
  // before.
  p->ApplyBlueprint(&empty);
  EXPECT_EQ(p->definitionId, 0u);

  // Update does nothing without a node; with one the selected component
  // follows the state and the owner shows the lying form while free.
  PickupObject_Update(p);
  auto* node = new IdListAttachment();
  p->holder.node = node;
  // The variant picks the component that Update fills: false fills component 1 and true component
  // 0. The state picks the id, shown when free and hidden when taken.
  p->holder.variant = false;
  PickupObject_Update(p);
  EXPECT_EQ(node->components[1].list.count, 1u);
  EXPECT_EQ(node->components[1].list.ids[0], kPickupIdShown);
  EXPECT_EQ(node->components[0].list.count, 0u);
  EXPECT_TRUE(p->renderModel.flags & kRenderLyingForm);
  p->state = kPickupStateTaken;
  p->holder.variant = true;
  PickupObject_Update(p);
  EXPECT_EQ(node->components[0].list.ids[0], kPickupIdHidden);
  p->parentGuid = 5;  // attached: held form
  PickupObject_Update(p);
  EXPECT_FALSE(p->renderModel.flags & kRenderLyingForm);
  p->parentGuid = kEntityGuidNone;
  // With a node, taking it no longer suppresses the object.
  PickupObject_SetState(p, kPickupStateTaken);
  EXPECT_FALSE(p->suppression & kPlacedSuppressBit0);
  // The node's selected component submits its model; none, nothing.
  renderer.submits.clear();
  // The variant is still true, so component 0 is the one to submit, and it has no model yet.
  p->SubmitForRender();
  EXPECT_TRUE(renderer.submits.empty());
  ObjTestMesh mesh(0x33);
  node->components[0].model = &mesh;
  p->SubmitForRender();
  EXPECT_EQ(renderer.submits, (std::vector<uint32_t>{0}));
}

TEST_F(PickupObjectTest, ReleaseDetachesANodeThatHangsOnAMesh) {
  PickupTestObject* p = MakePickup(905);
  ObjTestMesh mesh(0x44);
  auto* node = new IdListAttachment();
  ASSERT_TRUE(mesh.AttachNodeAt(node, kObjTestBoneA));
  p->holder.node = node;
  made_.pop_back();
  delete p;
  // The mesh outlives the pickup here, so its list head shows whether the destructor unhooked the
  // node.
  EXPECT_EQ(mesh.nodes, nullptr);
  // A state word read from a stream.
  PickupTestObject* q = MakePickup(906);
  uint32_t word = 0x5;
  MemReadStream s(&word, 4);
  q->ReadState(&s);
  EXPECT_EQ(q->state, 5u);
}

TEST_F(PickupObjectTest, TreeOfNoneOneAndTwoIdenticalBoxes) {
  BvhTree* tree = PickupTree_Get();
  EXPECT_EQ(tree->nodes, nullptr);
  EXPECT_EQ(tree->nodeCount, 0u);

  PickupTestObject* a = MakePickup(910);
  tree = PickupTree_Get();
  ASSERT_EQ(tree->nodeCount, 1u);
  // A firstChild of 0 marks a leaf: index 0 is the root, which can be nobody's child.
  EXPECT_EQ(tree->nodes[0].firstChild, 0u);
  EXPECT_EQ(tree->nodes[0].object, static_cast<void*>(a));

  PickupTestObject* b = MakePickup(911);
  tree = PickupTree_Get();
  // A binary tree with one pickup per leaf has 2n - 1 nodes, here 3, even though the equal boxes
  // give a split nothing to separate them by.
  ASSERT_EQ(tree->nodeCount, 3u);
  EXPECT_EQ(tree->nodes[0].firstChild, 1u);
  EXPECT_NE(tree->nodes[1].object, nullptr);
  EXPECT_NE(tree->nodes[2].object, nullptr);
  EXPECT_NE(tree->nodes[1].object, tree->nodes[2].object);
  (void)b;

  // A pending pickup is left out of the next build.
  EntityCore_SetPending(a, true);
  PickupTree_SetDirty();
  tree = PickupTree_Get();
  ASSERT_EQ(tree->nodeCount, 1u);
  // A void pointer comparison adjusts nothing, so b is converted to PickupObject first, the type
  // whose address the leaf stores.
  EXPECT_EQ(tree->nodes[0].object, static_cast<void*>(static_cast<PickupObject*>(b)));
  EntityCore_SetPending(a, false);
}

TEST_F(PickupObjectTest, TreeRefitsOncePerFrameAndRebuildsAtTheLimit) {
  PickupTestObject* a = MakePickup(920);
  PickupTestObject* b = MakePickup(921);
  b->box = Aabb{5, 6, 0, 1, 0, 1};
  NextFrame();
  BvhTree* tree = PickupTree_Get();
  ASSERT_EQ(tree->nodeCount, 3u);
  EXPECT_EQ(tree->refitCount, 0u);
  // The same frame: nothing changes even when a pickup moved.
  a->box = Aabb{-4, -3, 0, 1, 0, 1};
  PickupTree_Get();
  // The root spans 0 to 6 in x and keeps minX 0, although a now begins at -4.
  EXPECT_FLOAT_EQ(tree->nodes[0].bounds.minX, 0.0f);
  NextFrame();
  // The result can be dropped because tree stays valid: Get refits and rebuilds the same BvhTree
  // object in place.
  PickupTree_Get();
  EXPECT_EQ(tree->refitCount, 1u);
  EXPECT_FLOAT_EQ(tree->nodes[0].bounds.minX, -4.0f);
  PickupTree_Get();
  EXPECT_EQ(tree->refitCount, 1u);
  // One refit has been counted, so 99 more frames bring it to 100, and the Get in the frame after
  // that rebuilds and starts from 0.
  for (int i = 0; i < 99; ++i) {
    NextFrame();
    PickupTree_Get();
  }
  EXPECT_EQ(tree->refitCount, 100u);
  NextFrame();
  PickupTree_Get();
  EXPECT_EQ(tree->refitCount, 0u);  // rebuilt at the hundredth refit
  ASSERT_EQ(tree->nodeCount, 3u);
  // A new member rebuilds at once, in the same frame.
  MakePickup(922);
  // Three pickups make 2 * 3 - 1 = 5 nodes, with no call to mark the tree dirty and no new frame.
  PickupTree_Get();
  EXPECT_EQ(tree->nodeCount, 5u);
}

TEST_F(PickupObjectTest, TreeBuildsPastThirtyOneStackedRanges) {
  // Points at -2^i: every split leaves one point behind and carries the
  // rest on, so the ranges waiting on the stack pile up one per level.
  for (uint32_t i = 0; i < 40; ++i) {
    PickupTestObject* p = MakePickup(1000 + i);
    // The shift is done in 64 bits because i reaches 39; each power of two is exact in a float.
    const float x = -float(1ull << i);
    p->box = Aabb{x, x, 0, 0, 0, 0};
  }
  BvhTree* tree = PickupTree_Get();
  ASSERT_EQ(tree->nodeCount, 79u);
  uint32_t leaves = 0;
  for (uint32_t i = 0; i < tree->nodeCount; ++i)
    if (tree->nodes[i].firstChild == 0 && tree->nodes[i].object) ++leaves;
  EXPECT_EQ(leaves, 40u);
  // A balanced tree over 40 leaves would be about 6 levels deep, so passing 31 shows that the long
  // chain really formed.
  EXPECT_GT(tree->deepestLevel, 31u);
}

TEST_F(PickupObjectTest, TheLevelResetFreesTheTree) {
  MakePickup(930);
  BvhTree* tree = PickupTree_Get();
  ASSERT_EQ(tree->nodeCount, 1u);
  EXPECT_EQ(EntityManager_Hook(kEntityManagerHookFreePickupTree), &PickupTree_Free);
  EntityManager_CallHook(kEntityManagerHookFreePickupTree);
  // Peek reads the tree without building it; Get would build it again here, as the pickup is still
  // in the set.
  EXPECT_EQ(PickupTree_Peek()->nodes, nullptr);
  EXPECT_EQ(PickupTree_Peek()->refitLimit, kBvhTreeRefitLimit);
}
