// Container links against a recording container system.
#include "animation/model/container_attach.h"
#include "animation/tests/anim_test_support.h"
#include "physics/geometry/ray_query.h"

// Definitions and runtimes are small heap records; each runtime shows three
// blocks: physical ones in states 2 and 1, and a block of another kind.
struct ContainerDefinition {
  uint32_t id;
  // Borrowed pointer: DefinitionDestroy frees the definition alone, so a runtime set here has to
  // go through RuntimeDestroy by itself.
  ContainerRuntime* runtime;
};
struct ContainerRuntime {
  uint32_t type;
};
struct ContainerBlock {
  // The order matters, because the blocks array below fills these fields by position: {1, 2, 11,
  // 0} is kind 1, state 2, id 11, no flags.
  uint32_t kind, state, id, flags;
};
struct BlockObject {
  // Counts the transforms received. A skipped push and a repeated push to the same place differ
  // here, though `last` would look the same.
  int pushes = 0;
  Vec3 last{0, 0, 0};
};

// Stands in for the container system by counting calls instead of doing work. All definitions and
// runtimes share the one blocks array, so flags set through one link are seen by every other. The
// fixture holds the service as a member, so each test starts with zero counts and untouched
// blocks.
class ContainerAttachTestService : public ContainerService {
 public:
  ContainerDefinition* DefinitionCreate() override { return new ContainerDefinition{++nextId, nullptr}; }
  void DefinitionDestroy(ContainerDefinition* d) override {
    ++definitionsDestroyed;
    delete d;
  }
  uint32_t DefinitionId(ContainerDefinition* d) override { return d->id; }
  void DefinitionSetRuntime(ContainerDefinition* d, ContainerRuntime* r) override { d->runtime = r; }
  void DefinitionCollect(ContainerDefinition*, ContainerBlockVisitor* v) override {
    for (ContainerBlock& b : blocks) v->Visit(&b);
  }
  // Reports a hit whatever the ray is and fills in the distance alone. Any owner or sub-object id
  // a test finds in the hit was therefore put there by the code around this call.
  bool DefinitionRayTest(ContainerDefinition*, const RayQuery&, RayHit* hit) override {
    hit->distance = 1.0f;
    return true;
  }
  ContainerRuntime* RuntimeCreate(uint32_t type, ContainerDefinition*) override {
    ++created;
    return new ContainerRuntime{type};
  }
  void RuntimeDestroy(ContainerRuntime* r) override {
    // A runtime may be destroyed only while the teardown flag is raised. The check sits in the
    // double, so any test that frees a runtime outside that bracket fails, even if it never looks
    // at the flag.
    EXPECT_TRUE(teardown);
    ++destroyed;
    delete r;
  }
  void SetTeardown(bool raised) override { teardown = raised; }
  uint32_t RuntimeType(ContainerRuntime* r) override { return r->type; }
  // Keeps the length of the list and drops the ids, so tests can check trimming but not the
  // contents.
  void RuntimeSetBlockList(ContainerRuntime*, uint32_t count, const uint32_t*) override { lastCount = count; }
  ContainerPartCounts RuntimeCountParts(ContainerRuntime*, uint32_t, EntityGuid) override { return {1, 1}; }
  // The values are dropped and the calls counted, which is enough to tell whether a move was
  // filtered out before it got here.
  void RuntimeSetTransform(ContainerRuntime*, const Vec3&, const Matrix3&, bool) override { ++transforms; }
  void RuntimeVisitBlocks(ContainerRuntime*, ContainerBlockVisitor* v) override {
    for (ContainerBlock& b : blocks) v->Visit(&b);
  }
  uint32_t BlockKind(ContainerBlock* b) override { return b->kind; }
  uint32_t BlockState(ContainerBlock* b) override { return b->state; }
  uint32_t BlockId(ContainerBlock* b) override { return b->id; }
  uint32_t BlockFlags(ContainerBlock* b) override { return b->flags; }
  void BlockSetFlags(ContainerBlock* b, uint32_t f) override { b->flags = f; }
  // Counts calls in both directions, since the bool is ignored.
  void BlockSetPhysicsDisabled(ContainerBlock*, bool) override { ++physicsSwitches; }
  // A running balance rather than a total: inserts add one and erases take one away, so 0 after a
  // teardown means that each registration was undone.
  bool RegistryInsert(uint32_t, uint32_t, ContainerBlock*) override {
    ++registry;
    return true;
  }
  void RegistryErase(uint32_t, uint32_t) override { --registry; }
  BlockObjectPlacement BlockObjectDefinition(BlockObject*) override {
    BlockObjectPlacement p;
    p.hasOffset = true;
    // One unit along z, which is the +1 that BlockObjectFollowsItsPoint adds to the slot's z.
    p.offset = Vec3{0, 0, 1};
    return p;
  }
  void BlockObjectSetTransform(BlockObject* o, const Vec3& p, const Matrix3&) override {
    ++o->pushes;
    o->last = p;
  }

  // Kind 1 is the physical one. Block 11 is physical and in state 2, block 12 is physical but in
  // state 1, and block 13 has another kind and state. One block thus passes the registration rule
  // while two pass the physics switch.
  ContainerBlock blocks[3] = {{1, 2, 11, 0}, {1, 1, 12, 0}, {2, 3, 13, 0}};
  uint32_t nextId = 0;
  int created = 0, destroyed = 0, definitionsDestroyed = 0, transforms = 0, registry = 0, physicsSwitches = 0;
  uint32_t lastCount = 0;
  bool teardown = false;
};

class ContainerAttachTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // Installed before any node exists, because links make their definitions and runtimes through
    // the installed service.
    ContainerService_Install(&service);
    AddSkeleton("rack", 2);
    AddLocators("rack", {Point("slot", 1)});
    model = ModelInstance_Construct(Hash("rack"));
  }
  void TearDown() override {
    // The model goes while the service is still installed: nodes left on it hold definitions and
    // runtimes that only this service can free.
    delete model;
    ContainerService_Install(nullptr);
    AnimTestBase::TearDown();
  }
  ContainerAttachTestService service;
  ModelInstance* model = nullptr;
};

TEST_F(ContainerAttachTest, EmptyListsBuildNothing) {
  const uint32_t empty[] = {kContainerEmptyBlockId, 0};
  // Container type 3, two ids, owner 77. Neither the empty marker nor 0 counts as a real id, so
  // attaching succeeds without building a runtime or turning on ray tests.
  auto* node = new ContainerAttach(3, 2, empty, 77);
  ASSERT_TRUE(node->Attach(model, Hash("slot"), true));
  EXPECT_EQ(service.created, 0);
  EXPECT_EQ(node->link.runtime, nullptr);
  EXPECT_FALSE(node->flags & kAttachRayTest);
  // A real id builds it, with the physical blocks in state 2 registered.
  const uint32_t ids[] = {kContainerEmptyBlockId, 42};
  ContainerLink_SetIdList(&node->link, 2, ids, node);
  EXPECT_EQ(service.created, 1);
  // Of the three blocks only id 11 is both physical and in state 2. Id 12 fails on its state and
  // id 13 on its kind.
  EXPECT_EQ(node->link.registeredBlocks, 1u);
  EXPECT_EQ(service.registry, 1);
  EXPECT_TRUE(node->flags & kAttachRayTest);
  // More than 8 ids keep the first 8.
  const uint32_t many[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ContainerLink_SetIdList(&node->link, 10, many, node);
  EXPECT_EQ(node->link.blockCount, 8u);
  // The runtime is given the trimmed length too, not the 10 that was passed in.
  EXPECT_EQ(service.lastCount, 8u);
}

TEST_F(ContainerAttachTest, HidingTypeAndDetachRebuild) {
  const uint32_t ids[] = {42};
  auto* node = new ContainerAttach(3, 1, ids, 77);
  ASSERT_TRUE(node->Attach(model, Hash("slot"), false));
  ASSERT_NE(node->link.runtime, nullptr);
  // The baseline for the later counts, so they measure rebuilds and not the first build.
  const int built = service.created;
  node->SetHidden(true);
  EXPECT_EQ(node->link.runtime, nullptr);
  EXPECT_EQ(service.destroyed, 1);
  EXPECT_EQ(service.registry, 0);  // unhooked with the runtime
  node->SetHidden(false);
  EXPECT_NE(node->link.runtime, nullptr);
  EXPECT_EQ(service.created, built + 1);
  node->link.containerType = 4;  // another type: rebuilt
  // Writing the type field does nothing by itself. This call compares it with the running runtime
  // and replaces that one.
  ContainerLink_Rebuild(&node->link, node);
  EXPECT_EQ(service.created, built + 2);
  EXPECT_EQ(service.RuntimeType(node->link.runtime), 4u);
  node->Detach();
  EXPECT_EQ(node->link.runtime, nullptr);
  // After Detach the model no longer holds the node, so the test deletes it. The definition is
  // counted as destroyed once the node is gone.
  delete node;
  EXPECT_EQ(service.definitionsDestroyed, 1);
  // The runtimes from attaching, unhiding and the type change must all have been given back.
  EXPECT_EQ(service.created, service.destroyed);
}

TEST_F(ContainerAttachTest, TinyMovesReachNoRuntime) {
  const uint32_t ids[] = {42};
  auto* node = new ContainerAttach(3, 1, ids, 77);
  ASSERT_TRUE(node->Attach(model, Hash("slot"), true));
  const int before = service.transforms;
  ContainerLink_SetTransform(&node->link, Vec3{5, 0, 0}, Matrix3_Identity(), 0);
  ContainerLink_SetTransform(&node->link, Vec3{5.0005f, 0, 0}, Matrix3_Identity(), 0);
  // Two calls, one push: x = 5 goes through, and 5.0005 is only 0.0005 away from it and is
  // dropped. The next move, to 5.01, is 0.01 away and counts.
  EXPECT_EQ(service.transforms, before + 1);
  ContainerLink_SetTransform(&node->link, Vec3{5.01f, 0, 0}, Matrix3_Identity(), 0);
  EXPECT_EQ(service.transforms, before + 2);
  // A flagged transform is ignored unless the link accepts those.
  ContainerLink_SetTransform(&node->link, Vec3{9, 0, 0}, Matrix3_Identity(), 0x2000000);
  // x = 9 is far beyond the move threshold, so the flag alone explains why the count stays.
  EXPECT_EQ(service.transforms, before + 2);
  // Disabling the blocks switches the physical ones only.
  ContainerLink_SetBlocksDisabled(&node->link, true);
  // Blocks 11 and 12 are switched whatever their state, unlike registration, which also asks for
  // state 2.
  EXPECT_EQ(service.physicsSwitches, 2);
  EXPECT_EQ(service.blocks[0].flags, kContainerBlockPhysicsOff);
  EXPECT_EQ(service.blocks[2].flags, 0u);
}

TEST_F(ContainerAttachTest, RayIgnoringTheOwnerPasses) {
  const uint32_t ids[] = {42};
  auto* node = new ContainerAttach(3, 1, ids, 77);
  ASSERT_TRUE(node->Attach(model, Hash("slot"), true));
  RayQuery q{};
  q.direction = Vec3{0, 0, 1};
  q.maxDistance = 50.0f;
  RayHit hit;
  // The hit has to be reset from the query before each cast that is checked for a result, or it
  // would still carry the previous one.
  RayHit_Reset(&hit, q);
  EXPECT_TRUE(node->RayTest(Vec3{0, 0, 0}, Matrix3_Identity(), q, &hit));
  EXPECT_EQ(hit.ownerGuid, 77u);
  EXPECT_EQ(hit.subObjectId, -1);
  q.ignoreGuid = 77;
  RayHit_Reset(&hit, q);
  // The double would report a hit here, so the miss comes from the node comparing the ignored guid
  // with its owner, 77.
  EXPECT_FALSE(node->RayTest(Vec3{0, 0, 0}, Matrix3_Identity(), q, &hit));
  node->SetHidden(true);
  // Cleared so that hiding is the only reason left for the miss.
  q.ignoreGuid = 0;
  EXPECT_FALSE(node->RayTest(Vec3{0, 0, 0}, Matrix3_Identity(), q, &hit));
}

// A block object takes the node transform moved by its definition's offset,
// only when it moved; a copy carries no block object.
TEST_F(ContainerAttachTest, BlockObjectFollowsItsPoint) {
  BlockObject target;
  auto* node = new BlockObjectAttach(&target);
  ASSERT_TRUE(node->Attach(model, Hash("slot"), true));
  ModelInstance_SetTransform(model, Vec3{2, 0, 0}, Matrix3_Identity());
  ModelInstance_RefreshPose(model, 0, nullptr);
  Vec3 slot;
  // The expected place is asked from the model, so the test does not depend on where the skeleton
  // puts the slot.
  ASSERT_TRUE(ModelInstance_FindBoneByHash(model, Hash("slot"), &slot, nullptr, true, -1));
  // One push in total across the attach, the move and the refresh.
  ASSERT_EQ(target.pushes, 1);
  EXPECT_NEAR(target.last.x, slot.x, 1e-5f);
  EXPECT_NEAR(target.last.z, slot.z + 1.0f, 1e-5f);
  ModelInstance_RefreshPose(model, 0, nullptr);  // nothing moved
  EXPECT_EQ(target.pushes, 1);
  ModelInstance* copy = ModelInstance_CopyConstruct(model);
  // The cast is valid because the source model carries this single node, so the head of the copy's
  // list is its copy.
  EXPECT_EQ(static_cast<BlockObjectAttach*>(copy->nodes)->object, nullptr);
  delete copy;
}
