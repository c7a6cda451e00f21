/*
 * Unit tests for physics constraints, conveyor force fields, blocked link sets, the waypoint
 * tree's box query and container context entries. Constraint and conveyor cases turn a writer
 * struct into body bytes, load an entity from them, and then check the joint or push fields that
 * result. Much of the state touched is shared by the whole process: the joint tables, the
 * installed services, the physics world, the waypoint table and tree. The fixtures therefore set
 * it up before a case and undo it afterwards, and the order of those steps matters. The blocked
 * link set is tested on its own storage first and then against a published waypoint table.
 */
#include <algorithm>
#include <vector>

#include "ai/actors/navigation/nav_install.h"
#include "entity/core/entity_set.h"
#include "entity/engine_classes/misc/container_support.h"
#include "entity/engine_classes/misc/conveyor.h"
#include "entity/engine_classes/misc/physics_constraint.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/registry.h"
#include "foundation/logic/logic.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/spatial/bvh4.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/constraints/constraints.h"
#include "physics/geometry/box_volume.h"
#include "physics/listeners/push_volume.h"
#include "physics/world/physics_world.h"
#include "tools/physical_support_writer.h"

namespace {
// ---- physics constraints --------------------------------------------------------

// Containers whose blocks the test lays out: container entities are made
// by the test, their runtime objects answered here, their blocks handed in
// the order listed; the constraint users each container recorded.
class ConstraintContainers : public ContainerService {
 public:
  // A linear search in which the first match wins. The flag argument is ignored, and a GUID no
  // test registered gives null.
  RuntimeObject* Find(EntityGuid guid, bool) override {
    for (auto& r : runtimes)
      if (r->guid == guid) return r;
    return nullptr;
  }
  // Calls are appended as they come and repeats are kept, so a test can ask whether a given pair
  // was recorded, not how often attaching ran.
  void Container_AddConstraintUser(Entity* container, EntityGuid constraint) override {
    users.push_back({container->guid, constraint});
  }
  // Visits synchronously and in list order. The tests depend on that order, because the choice
  // between two blocks with the same key goes by which was visited later.
  void Container_VisitConstraintBlocks(RuntimeObject* container,
                                       void (*visit)(void*, const ConstraintBlockView&), void* context) override {
    for (const auto& b : blocks)
      if (b.first == container->guid) visit(context, b.second);
  }
  std::vector<RuntimeObject*> runtimes;
  // The first of each pair is the owning container's GUID, the second the view handed to visitors.
  std::vector<std::pair<EntityGuid, ConstraintBlockView>> blocks;
  std::vector<std::pair<EntityGuid, EntityGuid>> users;
};

class PhysicsConstraintTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    // The joint tables outlive a single case, and several cases expect exact counts such as 1 or
    // 0, so they must start empty.
    OneBodyConstraints_Clear();
    TwoBodyConstraints_Clear();
    ContainerService_Install(&containers);
  }
  void TearDown() override {
    // The containers leave the set while their pointers are still valid, before the base teardown
    // runs.
    for (Entity* c : containerEntities) EntitySet_RemoveEntityBoth(EntitySets_Containers(), c);
    ContainerService_Install(nullptr);
    EngineClassTest::TearDown();
    // Cleared again after the base teardown, so that no joint of this case is counted by the next
    // one.
    OneBodyConstraints_Clear();
    TwoBodyConstraints_Clear();
  }
  // A container entity and its runtime object under one GUID.
  void Container(EntityGuid guid) {
    Entity* e = MakeEntity(83, guid);
    EntitySet_InsertEntity(EntitySets_Containers(), e);
    // Remembered so that TearDown can take the entity out of the set again.
    containerEntities.push_back(e);
    containers.runtimes.push_back(MakeRuntime(83, guid));
  }
  // The defaults describe a block that attaching accepts. A test spoils one argument at a time to
  // show that this argument alone gets the block passed over.
  void Block(EntityGuid container, uint32_t key, int32_t body, uint32_t kind = 1, uint32_t physicsKind = 2,
             uint32_t physicsFlags = 0) {
    ContainerService::ConstraintBlockView v;
    v.definitionKind = kind;
    v.key = key;
    v.physicsKind = physicsKind;
    v.physicsFlags = physicsFlags;
    v.bodyId = body;
    containers.blocks.push_back({container, v});
  }
  template <class T>
  T* Constraint(EntityGuid guid, const std::vector<uint8_t>& body) {
    T* c = new T(guid);
    // Registered with the fixture before loading, so the object is already tracked while its body
    // is read.
    made_.push_back(c);
    LoadBody(c, body);
    return c;
  }
  // With no container or object under bodyGuid the constraint still loads and has a joint; it just
  // finds nothing to attach to. Some cases pass 999 for this.
  OneBodyPhysicsConstraint* OneBody(EntityGuid guid, EntityGuid bodyGuid, uint32_t key) {
    PhysicalSupportWriterOneBody w;
    w.body = bodyGuid;
    w.key = key;
    return Constraint<OneBodyPhysicsConstraint>(guid, PhysicalSupportWriter_OneBody(w));
  }
  TwoBodyPhysicsConstraint* TwoBody(EntityGuid guid, EntityGuid a, uint32_t keyA, EntityGuid b, uint32_t keyB) {
    PhysicalSupportWriterTwoBody w;
    w.bodyA = a;
    w.bodyB = b;
    w.keyA = keyA;
    w.keyB = keyB;
    return Constraint<TwoBodyPhysicsConstraint>(guid, PhysicalSupportWriter_TwoBody(w));
  }
  ConstraintContainers containers;
  std::vector<Entity*> containerEntities;
};
}  // namespace

TEST_F(PhysicsConstraintTest, ConstructionFilesTheDefaultJointUnderTheNextSharedId) {
  // ConstraintIds_Next does not use the id up: the first constraint built afterwards still gets
  // this very number, and the second gets the one after it.
  const int32_t first = ConstraintIds_Next();
  auto* one = new OneBodyPhysicsConstraint(7850);
  made_.push_back(one);
  auto* two = new TwoBodyPhysicsConstraint(7851);
  made_.push_back(two);
  EXPECT_EQ(one->jointId, first);
  EXPECT_EQ(two->jointId, first + 1) << "one counter for both tables";
  ASSERT_NE(one->Joint(), nullptr);
  ASSERT_NE(two->Joint(), nullptr);
  const OneBodyConstraint& j = *one->Joint();
  EXPECT_FLOAT_EQ(j.params.breakSpeed, 20.0f);
  EXPECT_FLOAT_EQ(j.params.tolerance, 0.001f);
  EXPECT_FLOAT_EQ(j.params.twistLimit, kConstraintPi);
  EXPECT_EQ(j.state, kConstraintSettled) << "bit 2 set, bits 0 and 1 clear";
  EXPECT_EQ(j.attachment.bodyId, -1);
  EXPECT_EQ(two->Joint()->a.bodyId, -1);
  EXPECT_FALSE(one->regFlags & kEntityRegInUpdateSet) << "no per-frame work";
  EXPECT_FALSE(one->IsReplicated());
  // The lookup by GUID covers both kinds of constraint, and an unknown GUID gives null.
  EXPECT_EQ(PhysicsConstraint_FindByGuid(7851), two);
  EXPECT_EQ(PhysicsConstraint_FindByGuid(999), nullptr);
}

TEST_F(PhysicsConstraintTest, LoadReadsEachVersionAndSavesVersionOne) {
  PhysicalSupportWriterOneBody old;
  // A version 0 body carries the GUID but no key, so the key must stay 0.
  old.version = 0;
  old.body = 7860;
  OneBodyPhysicsConstraint* v0 = Constraint<OneBodyPhysicsConstraint>(7850, PhysicalSupportWriter_OneBody(old));
  EXPECT_EQ(v0->bodyGuid, 7860u);
  EXPECT_EQ(v0->bodyKey, 0u) << "version 0 has no key";

  PhysicalSupportWriterTwoBody w;
  w.bodyA = 7861;
  w.bodyB = 7862;
  w.keyA = 4;
  w.keyB = 5;
  w.joint.breakSpeed = 7.5f;
  w.joint.point[1] = 2.0f;
  const std::vector<uint8_t> body = PhysicalSupportWriter_TwoBody(w);
  TwoBodyPhysicsConstraint* two = Constraint<TwoBodyPhysicsConstraint>(7851, body);
  EXPECT_EQ(two->bodyKeyA, 4u);
  EXPECT_EQ(two->bodyKeyB, 5u);
  ASSERT_NE(two->Joint(), nullptr);
  EXPECT_FLOAT_EQ(two->Joint()->params.breakSpeed, 7.5f);
  EXPECT_EQ(ConstraintTable_TwoBodyCount(), 1u) << "the default joint made way for the loaded one";
  // A byte for byte round trip, which also covers the joint values this test left at the writer's
  // defaults.
  EXPECT_EQ(Saved(two), body);

  // A body newer than the class reads nothing of its own.
  PhysicalSupportWriterOneBody newer;
  // 999 is what the constructor leaves in bodyGuid. Finding it below, and not 7863, shows that the
  // unknown version was not read as if it were version 1.
  newer.version = 2;
  newer.body = 7863;
  OneBodyPhysicsConstraint* v2 = Constraint<OneBodyPhysicsConstraint>(7852, PhysicalSupportWriter_OneBody(newer));
  EXPECT_EQ(v2->bodyGuid, 999u);
}

TEST_F(PhysicsConstraintTest, ACutJointBlockReadsNothingPastTheBody) {
  PhysicalSupportWriterTwoBody w;
  w.bodyA = 7861;
  std::vector<uint8_t> body = PhysicalSupportWriter_TwoBody(w);
  // Takes 20 bytes off the end, where the joint block lies, so the block stops short of its full
  // size.
  body.resize(body.size() - 20);
  const uint32_t bodySize = uint32_t(body.size());
  // What follows the body in the file: the next chunk.
  body.insert(body.end(), 64, 0xAB);
  auto* c = new TwoBodyPhysicsConstraint(7851);
  made_.push_back(c);
  // The stream covers the body and the 64 filler bytes, but the reader is told of bodySize only.
  // Reading too far would therefore not hit the stream's end; it would pick up 0xAB bytes and move
  // Tell past bodySize.
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, bodySize);
  c->Load(&s);
  EXPECT_EQ(s.Tell(), bodySize);
  EXPECT_TRUE(ChunkReader_SkipToEnd(&s)) << "the stream stays sound";
  ASSERT_NE(c->Joint(), nullptr) << "the joint keeps what was read";
  // 20 is the constructed default as well, so this shows that no filler byte reached the field.
  EXPECT_FLOAT_EQ(c->Joint()->params.breakSpeed, 20.0f);
}

TEST_F(PhysicsConstraintTest, BodiesComeFromPhysicalObjectsOrContainerBlocks) {
  // A physical object's body.
  auto* object = new PhysicalObject(2, 7870);
  made_.push_back(object);
  PhysicsHandle handle{};
  handle.bodyId = 41;
  object->handle = &handle;
  OneBodyPhysicsConstraint* held = OneBody(7850, 7870, 0);
  // The body is looked up here and not during the load, so whatever is to be found must exist
  // before this call.
  held->InitialiseState();
  EXPECT_EQ(held->Joint()->attachment.bodyId, 41);
  EXPECT_TRUE(held->Joint()->state & kConstraintAttached);
  // The handle is a local and dies with this function, while the object stays in made_ until
  // TearDown. The pointer has to be cleared before then.
  object->handle = nullptr;

  // Two blocks of one container share key 3: one body takes the later
  // block; a two-body constraint naming the container twice takes the later
  // as body A and the earlier as body B. Blocks of another kind, with
  // another part kind or a disabled part are passed over.
  Container(7880);
  Block(7880, 3, 10);
  Block(7880, 3, 11);
  // The three unfit blocks come after body 11 on purpose. If the kind, part kind or flag check
  // were dropped, the later block would win and the result would be 12, 13 or 14.
  Block(7880, 3, 12, 2);
  Block(7880, 3, 13, 1, 1);
  Block(7880, 3, 14, 1, 2, 0x4);
  OneBodyPhysicsConstraint* one = OneBody(7851, 7880, 3);
  one->InitialiseState();
  EXPECT_EQ(one->Joint()->attachment.bodyId, 11);
  // Both sides ask for container 7880 and key 3. The two fitting blocks are shared out from the
  // last one back: A gets 11, B gets 10.
  TwoBodyPhysicsConstraint* two = TwoBody(7852, 7880, 3, 7880, 3);
  two->InitialiseState();
  EXPECT_EQ(two->Joint()->a.bodyId, 11);
  EXPECT_EQ(two->Joint()->b.bodyId, 10);
  EXPECT_TRUE(two->Joint()->state & kConstraintAttached);
  EXPECT_TRUE(std::count(containers.users.begin(), containers.users.end(), std::make_pair(EntityGuid(7880), EntityGuid(7852))))
      << "the container learns which constraints use its blocks";

  // The container's blocks change: re-attaching its users follows them, and
  // an attached joint whose block went is detached from that side.
  containers.blocks.clear();
  // With a single block left under key 3 there is no second one to give to side B, so both sides
  // end up on body 20.
  Block(7880, 3, 20);
  // 7899 names no constraint and is skipped, hence 2 out of 3. The temporary vector lives until
  // the end of the full expression, so data() stays valid during the call.
  EXPECT_EQ(PhysicsConstraints_AttachUsers(std::vector<EntityGuid>{7851, 7852, 7899}.data(), 3), 2u);
  EXPECT_EQ(one->Joint()->attachment.bodyId, 20);
  EXPECT_EQ(two->Joint()->a.bodyId, 20);
  EXPECT_EQ(two->Joint()->b.bodyId, 20);
  containers.blocks.clear();
  // The one-body joint is attached at this point, so finding no block resets its body id to -1 and
  // clears the attached bit.
  one->Attach();
  EXPECT_EQ(one->Joint()->attachment.bodyId, -1);
  EXPECT_FALSE(one->Joint()->state & kConstraintAttached);

  // An unattached two-body joint with one side missing stays as it was.
  TwoBodyPhysicsConstraint* half = TwoBody(7853, 7880, 3, 7999, 0);
  // Side A now has a fitting block in body 30, but 7999 names nothing. Because side B is missing,
  // A is not filled in either and stays at -1.
  Block(7880, 3, 30);
  half->InitialiseState();
  EXPECT_EQ(half->Joint()->a.bodyId, -1);
  EXPECT_FALSE(half->Joint()->state & kConstraintAttached);
}

TEST_F(PhysicsConstraintTest, OnlyDestroyIsHandledAndItRemovesTheJoint) {
  OneBodyPhysicsConstraint* c = OneBody(7850, 999, 0);
  // Refused messages return false and leave the joint in its table, as the count of 1 below
  // confirms.
  EXPECT_FALSE(Send(c, 3)) << "Activate is not the constraint's";
  EXPECT_FALSE(Send(c, 5));
  EXPECT_EQ(ConstraintTable_OneBodyCount(), 1u);
  EXPECT_TRUE(Send(c, 2));
  EXPECT_EQ(c->jointId, -1);
  EXPECT_EQ(ConstraintTable_OneBodyCount(), 0u) << "removed though never attached";
  // Message 2 takes the joint out at once, but the entity itself still exists and is only marked
  // pending. Lookups by GUID already pass it over.
  EXPECT_TRUE(EntityCore_IsPending(c));
  EXPECT_EQ(PhysicsConstraint_FindByGuid(7850), nullptr) << "pending destruction";

  // Deleting a constraint removes its joint too.
  TwoBodyPhysicsConstraint* two = TwoBody(7851, 999, 0, 999, 0);
  ASSERT_EQ(ConstraintTable_TwoBodyCount(), 1u);
  // The constraint is about to be deleted by hand, and made_ would otherwise keep a dangling
  // pointer to it.
  Forget(two);
  delete two;
  EXPECT_EQ(ConstraintTable_TwoBodyCount(), 0u);
}

TEST_F(PhysicsConstraintTest, ARefusedFilingLeavesNoJointAndNothingToSave) {
  // Another joint already holds the next id.
  const OneBodyConstraint squatter;
  // The insert returns a bucket index, and one below kConstraintBuckets means it was filed.
  // Inserting by hand does not advance the shared counter, so the constraint built next is given
  // the same id and is turned away.
  ASSERT_LT(ConstraintTable_InsertOneBody(ConstraintIds_Next(), squatter), kConstraintBuckets);
  auto* c = new OneBodyPhysicsConstraint(7850);
  made_.push_back(c);
  EXPECT_EQ(c->jointId, -1);
  EXPECT_EQ(c->GetJoint(), nullptr);
  c->bodyGuid = 7870;
  // Attach and SetFrames have to cope with a constraint that has no joint. Reaching the next line
  // is the check.
  c->Attach();
  c->SetFrames(PhysicsConstraintFrames{});
  EXPECT_EQ(Saved(c).size(), 12u) << "the keys only";
  // A missing joint does not hide the constraint from lookups by GUID.
  EXPECT_EQ(PhysicsConstraint_FindByGuid(7850), c);
  // While the entity lock is set nothing is found.
  EntityLevel_SetClearing(true);
  EXPECT_EQ(PhysicsConstraint_FindByGuid(7850), nullptr);
  // The flag is not tied to this fixture, so it is put back before teardown and later tests.
  EntityLevel_SetClearing(false);
}

// ---- the conveyor ----------------------------------------------------------------

namespace {
class ConveyorTest : public EngineClassTest {
 protected:
  void SetUp() override {
    EngineClassTest::SetUp();
    Physics_Init();
    // Starts each case from an emptied world, since StepListeners_Count and the step both work on
    // everything in it.
    Physics_Reset();
  }
  void TearDown() override {
    // The world goes first, as at a level's end: the conveyors must not
    // free the fields the world destroyed.
    Physics_Reset();
    EngineClassTest::TearDown();
    Physics_Shutdown();
    // The shapes go last, once the world has been shut down, because bodies in it may have pointed
    // at them.
    for (BoxVolume* s : shapes_) delete s;
  }
  ForceField_Conveyor* Conveyor(EntityGuid guid, const PhysicalSupportWriterConveyor& w) {
    auto* c = new ForceField_Conveyor(guid);
    made_.push_back(c);
    LoadBody(c, PhysicalSupportWriter_Conveyor(w));
    return c;
  }
  static PhysicalSupportWriterConveyor OneBox(float x, float velocityX) {
    PhysicalSupportWriterConveyor w;
    w.volume.position[0] = x;
    w.velocity[0] = velocityX;
    PhysicalSupportWriterBox b;
    // The bounds are min and max for x, y and z in turn. They give half extents 1, 1 and 3 and a
    // local centre of 0, 1, 0, so an entity at x = 10 has its field centred at 10, 1, 0.
    const float bounds[6] = {-1, 1, 0, 2, -3, 3};
    std::copy(bounds, bounds + 6, b.bounds);
    w.boxes.push_back(b);
    return w;
  }
  // False covers two cases: the field is missing, or it exists and is stopped.
  static bool Active(const ForceField_Conveyor* c, uint32_t i) {
    const PushVolume* f = ForceField_Conveyor_Field(c, i);
    return f && (f->flags & kStepListenerRuns);
  }
  std::vector<BoxVolume*> shapes_;
};
}  // namespace

TEST_F(ConveyorTest, EachBoxBecomesAFieldAtTheEntitysPosition) {
  ForceField_Conveyor* c = Conveyor(7855, OneBox(10, 3));
  ASSERT_EQ(c->boxCount, 1u);
  const PushVolume* f = ForceField_Conveyor_Field(c, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->halfExtents.x, 1.0f);
  EXPECT_FLOAT_EQ(f->halfExtents.y, 1.0f);
  EXPECT_FLOAT_EQ(f->halfExtents.z, 3.0f);
  EXPECT_FLOAT_EQ(f->centre.x, 10.0f);
  EXPECT_FLOAT_EQ(f->centre.y, 1.0f);
  EXPECT_FLOAT_EQ(f->centre.z, 0.0f);
  EXPECT_FLOAT_EQ(f->rows[0].x, 1.0f);
  EXPECT_FLOAT_EQ(f->rows[1].y, 1.0f);
  EXPECT_FLOAT_EQ(f->velocity.x, 3.0f);
  EXPECT_TRUE(Active(c, 0)) << "loaded running";

  // Loading again rebuilds: one field per box, never more.
  const uint32_t before = StepListeners_Count();
  PhysicalSupportWriterConveyor two = OneBox(10, 3);
  // The same box twice is enough here, since equal boxes are not merged and each still gets its
  // own field.
  two.boxes.push_back(two.boxes[0]);
  LoadBody(c, PhysicalSupportWriter_Conveyor(two));
  EXPECT_EQ(StepListeners_Count(), before + 1);
  LoadBody(c, PhysicalSupportWriter_Conveyor(two));
  EXPECT_EQ(StepListeners_Count(), before + 1);
  EXPECT_EQ(Saved(c), PhysicalSupportWriter_Conveyor(two));

  // A world reset destroys the fields first; the conveyor then holds none
  // and frees none a second time when it goes.
  Physics_Reset();
  EXPECT_EQ(ForceField_Conveyor_Field(c, 0), nullptr);
  EXPECT_EQ(ForceField_Conveyor_Field(c, 1), nullptr);
  // Switching on a conveyor whose fields are gone must do nothing and must not touch freed memory.
  ForceField_Conveyor_SetActive(c, true);
}

TEST_F(ConveyorTest, TriggeringSwitchesTheFields) {
  PhysicalSupportWriterConveyor w = OneBox(0, 1);
  w.volume.trigger.base.ownState = 0;
  ForceField_Conveyor* c = Conveyor(7855, w);
  EXPECT_FALSE(Active(c, 0)) << "loaded inactive";
  // The entity's active state and the running fields are separate: message 5 starts the fields and
  // message 10 stops them.
  EntityCore_SetActive(c, true);
  EXPECT_FALSE(Active(c, 0)) << "activation alone switches nothing";
  EXPECT_TRUE(Send(c, 5));
  EXPECT_TRUE(Active(c, 0));
  EXPECT_TRUE(Send(c, 10));
  EXPECT_FALSE(Active(c, 0));

  // No boxes: nothing to switch.
  ForceField_Conveyor* empty = Conveyor(7856, PhysicalSupportWriterConveyor{});
  EXPECT_EQ(empty->forceFields, nullptr);
  // Without boxes there is no field array at all, yet both messages still count as handled.
  EXPECT_TRUE(Send(empty, 10));
  EXPECT_TRUE(Send(empty, 5));
}

TEST_F(ConveyorTest, OldDataDeriveTheirAnglesAndHostileCountsKeepNoBoxes) {
  PhysicalSupportWriterConveyor w = OneBox(0, 0);
  w.version = 0;
  w.velocity[0] = 0;
  w.velocity[2] = -4;
  // A decoy: this angle must not show up in the conveyor, whose angles have to follow from the
  // velocity alone.
  w.angles[1] = 1.0f;
  ForceField_Conveyor* c = Conveyor(7855, w);
  Matrix3 frame;
  // The expected angles come from the same matrix routines applied to the velocity 0, 0, -4, so
  // the test does not fix a particular Euler convention.
  Matrix3_FromDirection(&frame, Vec3{0, 0, -4});
  const Vec3 expected = Matrix3_ToEuler(frame);
  EXPECT_FLOAT_EQ(c->angles.x, expected.x);
  EXPECT_FLOAT_EQ(c->angles.y, expected.y);
  EXPECT_FLOAT_EQ(c->angles.z, expected.z);

  PhysicalSupportWriterConveyor hostile = OneBox(0, 1);
  // Claims 268,435,456 boxes where the body holds one. The load drops them all, the real one
  // included, and allocates no field array.
  hostile.countOverride = 0x10000000;
  ForceField_Conveyor* h = Conveyor(7856, hostile);
  EXPECT_EQ(h->boxCount, 0u);
  EXPECT_EQ(h->forceFields, nullptr);
}

TEST_F(ConveyorTest, ARunningConveyorCarriesABodyAlong) {
  ForceField_Conveyor* c = Conveyor(7855, OneBox(0, 9));
  PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
  ASSERT_TRUE(h && h->body);
  auto* shape = new BoxVolume;
  shapes_.push_back(shape);
  BoxVolume_Construct(shape, Aabb{-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f});
  PhysicsHandle_SetShape(h, shape);
  PhysicsHandle_Teleport(h, Vec3{0, 1, 0});
  // The world box is written by hand to agree with the teleport: a centre of y = 1 and a half size
  // of 0.25 give 0.75 to 1.25, well inside the field's 0 to 2.
  h->body->box = Aabb{-0.25f, 0.25f, 0.75f, 1.25f, -0.25f, 0.25f};
  // With gravity off, any change in y could only come from the field, which the check on centre.y
  // relies on.
  h->body->flags &= ~kBodyGravity;
  PhysicsWorld* w = Physics_World();
  const float x0 = h->body->centre.x;
  w->timeScale = 1.0f;
  // Slightly more than one step length, so rounding cannot keep the step from running, yet far too
  // little for a second one. The body should therefore move by 9 times one step length.
  w->accumulator += w->stepLength * 1.01f;
  Physics_Step();
  EXPECT_NEAR(h->body->centre.x, x0 + 9.0f * w->stepLength, 1e-4f) << "carried by the running field";
  EXPECT_GT(h->body->centre.y, 0.99f) << "along its velocity only";
  EXPECT_TRUE(Send(c, 10));
  EXPECT_FALSE(ForceField_Conveyor_Field(c, 0)->flags & kStepListenerRuns);
  // The body is destroyed before the fixture deletes the shape it uses.
  PhysicsHandle_Destroy(h);
}

// ---- the container's support routines ------------------------------------------------

namespace {
bool Same(const BlockedLink& a, const BlockedLink& b) {
  return a.blockKey == b.blockKey && a.waypoint == b.waypoint && a.link == b.link;
}
}  // namespace

TEST(BlockedLinkSetTest, KeysOrderByBlockThenWaypointThenLink) {
  struct Case {
    BlockedLink a, b;
    bool before;
  };
  // In most pairs the lower fields point the other way, so only the leading difference can decide:
  // 1/65535/65535 still precedes 2/0/0. Read as signed, 0x80000000 would be negative and sort
  // before 1. The equal pair must give false, as the order is strict.
  const Case cases[] = {
      {{1, 65535, 65535}, {2, 0, 0}, true},
      {{2, 0, 0}, {1, 65535, 65535}, false},
      {{0x80000000u, 0, 0}, {1, 0, 0}, false},  // unsigned
      {{5, 1, 9}, {5, 2, 0}, true},
      {{5, 2, 1}, {5, 2, 2}, true},
      {{5, 2, 2}, {5, 2, 2}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlockedLink_Before(c.a, c.b), c.before) << c.a.blockKey << "/" << c.a.waypoint << "/" << c.a.link;
}

TEST(BlockedLinkSetTest, InsertPlacesInOrderAndNeverGrows) {
  BlockedLinkSet set;
  EXPECT_FALSE(BlockedLinkSet_Insert(&set, BlockedLink{1, 0, 0})) << "no storage refuses";
  ASSERT_TRUE(Array_ReservePtr(set, 4));
  // Given out of order, these end up as 1/3/1, 1/65535/65535, 2/0/0, with one of the four places
  // free.
  for (BlockedLink l : {BlockedLink{2, 0, 0}, BlockedLink{1, 65535, 65535}, BlockedLink{1, 3, 1}})
    EXPECT_TRUE(BlockedLinkSet_Insert(&set, l));
  // An equal key goes in front of the one present: the lower bound of it is
  // the first of the two.
  EXPECT_EQ(BlockedLink_LowerBound(set, 0, set.count, BlockedLink{1, 3, 1}), 0u);
  EXPECT_TRUE(BlockedLinkSet_Insert(&set, BlockedLink{1, 3, 1}));
  const std::vector<BlockedLink> want = {{1, 3, 1}, {1, 3, 1}, {1, 65535, 65535}, {2, 0, 0}};
  ASSERT_EQ(set.count, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(set.items[i], want[i])) << i;
  // This key would belong at the very front, so a set that shifted its entries before noticing it
  // was full would damage items[0]. That is why the first entry is checked again below.
  EXPECT_FALSE(BlockedLinkSet_Insert(&set, BlockedLink{0, 0, 0})) << "full";
  EXPECT_EQ(set.count, 4u);
  EXPECT_TRUE(Same(set.items[0], want[0]));
  EXPECT_EQ(BlockedLink_LowerBound(set, 0, set.count, BlockedLink{3, 0, 0}), 4u) << "all before: the end";
  EXPECT_FALSE(Array_InsertPtrAt(set, 5, BlockedLink{9, 9, 9}));
}

TEST(BlockedLinkSetTest, SaveAndLoad) {
  BlockedLinkSet set;
  // Room is reserved first because inserting into a set without storage fails.
  Array_ReservePtr(set, 3);
  for (BlockedLink l : {BlockedLink{7, 1, 2}, BlockedLink{3, 4, 5}, BlockedLink{7, 0, 9}}) BlockedLinkSet_Insert(&set, l);
  MemReadStream* w = MemReadStream_Create(64, true);
  EXPECT_TRUE(BlockedLinkSet_Save(&set, w));
  EXPECT_EQ(w->position, 32u) << "8 + 8 bytes a key";
  // The bytes are copied out before the stream is deleted, as they are read back at the end of the
  // test.
  std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;

  // Keys stored in any order land sorted, after what the set held.
  const std::vector<uint8_t> unsorted =
      PhysicalSupportWriter_BlockedLinks({{9, 1u | (2u << 16)}, {4, 0}, {9, 0u | (7u << 16)}});
  BlockedLinkSet loaded;
  // Room for one key, which the next line uses up. Loading three more must make its own room,
  // unlike a plain insert.
  Array_ReservePtr(loaded, 1);
  BlockedLinkSet_Insert(&loaded, BlockedLink{5, 0, 0});
  MemReadStream s(unsorted.data(), uint32_t(unsorted.size()));
  ChunkReader_EnterBody(&s, uint32_t(unsorted.size()));
  EXPECT_TRUE(BlockedLinkSet_Load(&loaded, &s));
  // The second word of a stored key holds the waypoint in its low 16 bits and the link in its high
  // 16. So 1 | (2 << 16) becomes waypoint 1, link 2, and 0 | (7 << 16) becomes waypoint 0, link 7.
  const std::vector<BlockedLink> want = {{4, 0, 0}, {5, 0, 0}, {9, 0, 7}, {9, 1, 2}};
  ASSERT_EQ(loaded.count, 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(loaded.items[i], want[i])) << i;

  // Our own save reads back as it was.
  BlockedLinkSet again;
  MemReadStream r(saved.data(), uint32_t(saved.size()));
  ChunkReader_EnterBody(&r, uint32_t(saved.size()));
  EXPECT_TRUE(BlockedLinkSet_Load(&again, &r));
  ASSERT_EQ(again.count, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(Same(again.items[i], set.items[i]));
}

TEST(BlockedLinkSetTest, LoadRefusesOtherVersionsAndImpossibleCounts) {
  struct Case {
    uint32_t version;
    int64_t count;
    uint32_t read;  // bytes read before the refusal
  };
  // A wrong version is refused after its 4 bytes, before the count is looked at. The last case is
  // refused after 8: 0x20000000 keys of 8 bytes make 2^32 bytes, which wraps to 0 in 32 bits, so a
  // size check that multiplied in 32 bits would let it through.
  const Case cases[] = {{0, -1, 4}, {2, -1, 4}, {1, 0x20000000, 8}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> body = PhysicalSupportWriter_BlockedLinks({{1, 2}}, c.version, c.count);
    BlockedLinkSet set;
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    EXPECT_FALSE(BlockedLinkSet_Load(&set, &s)) << c.version;
    EXPECT_EQ(s.Tell(), c.read) << c.version;
    EXPECT_EQ(set.count, 0u);
  }
}

TEST(BlockedLinkSetTest, AssignCopiesAndKeepsCapacity) {
  BlockedLinkSet a, b;
  Array_ReservePtr(a, 2);
  BlockedLinkSet_Insert(&a, BlockedLink{1, 2, 3});
  BlockedLinkSet_Insert(&a, BlockedLink{4, 5, 6});
  EXPECT_EQ(&Array_AssignPtr(a, a), &a);
  EXPECT_EQ(a.count, 2u) << "self-assignment changes nothing";
  // The target has no storage yet, so assigning has to provide it, which inserting would not do.
  Array_AssignPtr(b, a);
  ASSERT_EQ(b.count, 2u);
  EXPECT_TRUE(Same(b.items[1], a.items[1]));
  BlockedLinkSet empty;
  Array_ReservePtr(b, 8);
  Array_AssignPtr(b, empty);
  EXPECT_EQ(b.count, 0u);
  // At least 8 and not exactly 8, since reserving may round up.
  EXPECT_GE(b.capacity, 8u);
}

namespace {
// Sixteen waypoints, waypoint 2 with two links, waypoint 3 with one.
class WaypointFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), 16));
    auto* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), 3));
    auto* states = static_cast<uint8_t*>(Heap_Alloc(16));
    // Waypoints not given links below must have a null pointer and a count of 0, so the memory is
    // zeroed first.
    std::memset(w, 0, sizeof(Waypoint) * 16);
    std::memset(l, 0, sizeof(WaypointLink) * 3);
    std::memset(states, 0, 16);
    // One array holds all three links: entries 0 and 1 go to waypoint 2, entry 2 to waypoint 3.
    w[2].links = &l[0];
    w[2].linkCount = 2;
    w[3].links = &l[2];
    w[3].linkCount = 1;
    // After this the arrays belong to the table. The fixture keeps no pointer to them and lets go
    // of them through WaypointTable_Release.
    WaypointTable_Publish(w, 16, l, 3, states);
    WaypointGraph_InstallLinkService();
  }
  void TearDown() override {
    // The service is uninstalled while the table it works on still exists.
    NavLinkService_Install(nullptr);
    WaypointTree_Release();
    WaypointTable_Release();
  }
  // A tree of `count` nodes with every slot empty.
  static Bvh4* Tree(uint32_t count) {
    Bvh4* t = WaypointTree_Get();
    // Drops the nodes of an earlier call, so one test can build several trees in turn.
    Bvh4_Free(t);
    t->nodes = Bvh4_AllocNodes(count);
    t->nodeCount = count;
    for (uint32_t i = 0; i < count; ++i) Bvh4Node_Clear(&t->nodes[i]);
    return t;
  }
  static void Slot(Bvh4* t, uint32_t node, uint32_t slot, const Aabb& box, uint32_t word) {
    Bvh4Node_SetBox(&t->nodes[node], slot, box);
    // The low byte of a word is a count of waypoints and the rest is an index. 0x503 is a leaf of
    // 3 waypoints from 5 on; 0x700 has count 0 and so leads to node 7; a word of 0 is an empty
    // slot.
    t->nodes[node].child[slot] = word;
  }
};

// Records which hook was called as well as the waypoint: 1005 means TestShapes(5), while a plain 5
// means TestBody(5). Neither hook reads through the body or shapes pointer.
class RecordingScan : public WaypointBoxScan {
 public:
  void TestBody(uint32_t waypoint) override { got.push_back(waypoint); }
  void TestShapes(uint32_t waypoint) override { got.push_back(1000 + waypoint); }
  std::vector<uint32_t> got;
};
}  // namespace

TEST_F(WaypointFixture, BoxQueryHandsLeafWaypointsToTheScanner) {
  Bvh4* t = Tree(8);
  const Aabb unit{0, 1, 0, 1, 0, 1};
  Slot(t, 0, 0, unit, 0x00000503);                          // waypoints 5, 6, 7
  Slot(t, 0, 1, unit, 0x00000700);                          // inner node 7
  Slot(t, 0, 2, unit, 0);                                   // empty
  Slot(t, 0, 3, Aabb{5, 6, 0, 1, 0, 1}, 0x00000101);        // waypoint 1, outside the box
  Slot(t, 7, 0, Aabb{1, 2, 0, 1, 0, 1}, 0x00000A01);        // waypoint 10: max x 1 meets min x 1
  Slot(t, 7, 1, Aabb{1.01f, 2, 0, 1, 0, 1}, 0x00000B01);    // waypoint 11, just outside
  const Aabb query{0, 1, 0, 1, 0, 1};

  RecordingScan body;
  int marker = 0;
  // The query picks the hook by which pointer is set, so any non-null address will do.
  body.body = &marker;
  EXPECT_TRUE(WaypointTree_QueryBox(query, &body));
  // Waypoint 10 shows that boxes which merely touch count as overlapping, while 11 starts at 1.01
  // and is left out.
  EXPECT_EQ(body.got, (std::vector<uint32_t>{5, 6, 7, 10}));

  RecordingScan shapes;
  shapes.shapes = &marker;
  WaypointTree_QueryBox(query, &shapes);
  EXPECT_EQ(shapes.got, (std::vector<uint32_t>{1005, 1006, 1007, 1010}));

  RecordingScan neither;
  EXPECT_TRUE(WaypointTree_QueryBox(query, &neither));
  EXPECT_TRUE(neither.got.empty()) << "the tree is walked, nothing handed over";

  WaypointTree_Release();
  RecordingScan none;
  none.body = &marker;
  // Having no tree is not a failure: the query returns true and hands nothing over.
  EXPECT_TRUE(WaypointTree_QueryBox(query, &none));
  EXPECT_TRUE(none.got.empty()) << "no tree loaded";
}

TEST_F(WaypointFixture, BoxQueryStopsOnADamagedOrTooDeepTree) {
  // Inner words pointing back or past the tree are not followed; leaf
  // ranges past the table are cut.
  Bvh4* t = Tree(3);
  const Aabb unit{0, 1, 0, 1, 0, 1};
  Slot(t, 0, 0, unit, 0x00000200);  // node 2
  Slot(t, 2, 1, unit, 0x00000100);            // node 1: backwards
  Slot(t, 2, 2, unit, 0x00006300);            // node 99: past the end
  Slot(t, 2, 3, unit, 0x00000E04);            // waypoints 14 .. 17 of 16
  RecordingScan scan;
  int marker = 0;
  scan.body = &marker;
  // Bad words are skipped and the walk still reports success. The leaf 0xE04 claims 14 to 17, but
  // the table ends at 15.
  EXPECT_TRUE(WaypointTree_QueryBox(unit, &scan));
  EXPECT_EQ(scan.got, (std::vector<uint32_t>{14, 15}));

  // Every node pushes its successor four times: the pending nodes grow by
  // three a level and pass the stack; the walk stops there.
  const uint32_t depth = 60;
  t = Tree(depth);
  // Each word is the next node's index shifted past the count byte, so all four slots lead one
  // level down. A node popped and four pushed adds three, which over 59 levels would leave 178
  // pending.
  for (uint32_t i = 0; i + 1 < depth; ++i)
    for (uint32_t k = 0; k < 4; ++k) Slot(t, i, k, unit, (i + 1) << 8);
  // The one leaf, waypoint 0, sits in the deepest node. An empty result therefore shows that the
  // walk gave up before it got there.
  Slot(t, depth - 1, 0, unit, 0x00000001);
  RecordingScan deep;
  deep.body = &marker;
  EXPECT_FALSE(WaypointTree_QueryBox(unit, &deep));
  EXPECT_TRUE(deep.got.empty());
}

TEST_F(WaypointFixture, ABlocksKeysBlockOnlyLinksTheTableHas) {
  BlockedLinkSet set;
  Array_ReservePtr(set, 5);
  for (BlockedLink l : {BlockedLink{4, 2, 0}, BlockedLink{4, 2, 1}, BlockedLink{4, 3, 1}, BlockedLink{4, 40, 0},
                        BlockedLink{5, 3, 0}})
    BlockedLinkSet_Insert(&set, l);
  // Four keys belong to block 4. 4/2/0 and 4/2/1 name real links; the other two are skipped and
  // not counted.
  EXPECT_EQ(BlockedLinkSet_SetBlockBlocked(&set, 4, true), 2u) << "waypoint 3 has no link 1, there is no waypoint 40";
  const WaypointTable* t = WaypointTable_Get();
  EXPECT_TRUE(t->waypoints[2].links[0].flags & kWaypointLinkBlocked);
  EXPECT_TRUE(t->waypoints[2].links[1].flags & kWaypointLinkBlocked);
  EXPECT_FALSE(t->waypoints[3].links[0].flags & kWaypointLinkBlocked) << "block 5's key";
  // Unblocking goes through the same keys and returns the same count, whatever the flags were
  // before.
  EXPECT_EQ(BlockedLinkSet_SetBlockBlocked(&set, 4, false), 2u);
  EXPECT_FALSE(t->waypoints[2].links[0].flags & kWaypointLinkBlocked);
  EXPECT_EQ(BlockedLinkSet_SetBlockBlocked(&set, 6, true), 0u);
}

namespace {
int g_contextObjectsAlive = 0;
class ContextEntry : public RegistryObject {
 public:
  ContextEntry() { ++g_contextObjectsAlive; }
  ~ContextEntry() override { --g_contextObjectsAlive; }
  uint32_t TypeKey() const override { return kContainerContextOwnerKind; }
  // Builds a new object instead of copying this one: the implicit copy constructor would not raise
  // the counter, but the destructor would still lower it.
  RegistryObject* Clone() const override { return new ContextEntry; }
  bool Read(ChunkReader*) override { return true; }
};
class ContextEntryFactory : public RegistryFactory {
 public:
  RegistryObject* CloneFrom(const RegistryObject*) override { return new ContextEntry; }
  RegistryObject* Create() override { return new ContextEntry; }
};
// The registry is given a pointer to this object, so it has static storage and outlives the test
// that registers it.
ContextEntryFactory g_contextEntryFactory;
}  // namespace

TEST(ContainerContextTest, EntriesAreMadeOnceAndKindsWithoutFactoryRefused) {
  // Being static, the registration runs once per process even if the test is repeated. The
  // assertion below also accepts a factory that was already there for this kind.
  static const bool registered =
      Registry_Insert(ContainerFactoryRegistry(), nullptr, kContainerContextOwnerKind, &g_contextEntryFactory);
  ASSERT_TRUE(registered || Registry_FindFactory(ContainerFactoryRegistry(), kContainerContextOwnerKind));
  HashTable table;
  ASSERT_TRUE(HashTable_Init(&table, 16));
  RegistryObject* first = nullptr;
  ASSERT_TRUE(ContainerContext_CreateOwnerEntry(&table, &first));
  EXPECT_EQ(ContextTable_Get(&table, kContainerContextOwnerKind), first);
  // Taken after the first entry exists, so an unchanged count means the second attempt left no
  // extra object behind.
  const int alive = g_contextObjectsAlive;
  RegistryObject* second = nullptr;
  EXPECT_FALSE(ContainerContext_CreateOwnerEntry(&table, &second));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(g_contextObjectsAlive, alive) << "the refused object was destroyed";
  EXPECT_EQ(ContextTable_Get(&table, kContainerContextOwnerKind), first) << "the old entry stays";
  // Checked only when nothing in this process has registered a factory for the root kind;
  // otherwise creating the entry could succeed.
  if (!Registry_FindFactory(ContainerFactoryRegistry(), kContainerContextRootKind)) {
    RegistryObject* root = nullptr;
    EXPECT_FALSE(ContainerContext_CreateRootEntry(&table, &root)) << "no factory for the kind";
  }
  ContextTable_Destroy(&table);
}

TEST_F(PhysicsConstraintTest, TheContainerTableRemovesWhatItHolds) {
  Entity* e = MakeEntity(83, 7890);
  // Inserted directly and not through Container(), because the test removes the entity itself and
  // TearDown must not do so again.
  EntitySet_InsertEntity(EntitySets_Containers(), e);
  EXPECT_EQ(ContainerEntity_FindByGuid(7890, true), e);
  EXPECT_TRUE(ContainerEntityTable_Remove(e));
  // A second removal finds nothing and reports false, so callers can tell whether the entity was
  // still held.
  EXPECT_FALSE(ContainerEntityTable_Remove(e));
  EXPECT_EQ(ContainerEntity_FindByGuid(7890, true), nullptr);
}
