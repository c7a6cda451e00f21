// Timed messages and damage volumes (the authoritative-machine rule, the
// 201 payload, the own-container bits, refused radii, the restore rule),
// placed volumes, and joints on the physics constraint tables.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "containers_test_support.h"
#include "entity/containers/blocks/damage_volume_block.h"
#include "entity/containers/blocks/joint_block.h"
#include "entity/containers/blocks/restore_flags.h"
#include "entity/containers/blocks/timed_message_block.h"
#include "entity/containers/blocks/volume_block.h"
#include "entity/containers/components/container_operations.h"
#include "entity/containers/components/leaf_components.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/core/explosion_definition.h"
#include "foundation/time/clock.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/constraints/constraints.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/ragdolls/ragdoll_model.h"
#include "physics/world/physics_world.h"
#include "resources/chunk_dispatcher.h"
#include "tools/ragdoll_def_writer.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"

namespace {

// Timed messages, damage volumes and joints are run through the block runtime on a fixed clock
// step, with recorders taking the place of the message route and the container operations. A
// typical test registers definitions, places them in a group that is switched on and attached to a
// guid, moves the block, calls Frame, and then reads the recorders, the timer count or the
// constraint tables. The network game has to be begun before the blocks are placed, since timers
// and constraint records depend on it. Loops that build several trees release the old one and
// clear both root pointers before the next.
constexpr uint32_t kDamageGuid = 0x7FFF0600u;
constexpr uint32_t kOtherGuid = 0x7FFF0601u;
constexpr uint32_t kDamageInfoKey = 0xDA3A6E01u;
constexpr uint32_t kNegativeRadiusKey = 0xDA3A6E02u;
constexpr uint32_t kEndlessRadiusKey = 0xDA3A6E03u;

// Area damage infos: inner radius 2, outer 6, impulses 10 and 4, and two
// with radii no hit may use.
void DamageTest_LoadInfos() {
  BlueprintWriterBlueprint bp;
  bp.key = kExplosionDefinitionsBlueprint;
  // The infos differ in key and radii alone; both impulses are the same in all three, so a refusal
  // can come only from a radius.
  auto add = [&](uint32_t key, float inner, float outer) {
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    p.key = p.set.key = key;
    p.set.entries = {AttribWriterEntry::Make(0x911AC639u, AttribWriterValue::Float(inner)),
                     AttribWriterEntry::Make(0xD321C6E6u, AttribWriterValue::Float(outer)),
                     AttribWriterEntry::Make(0xEB311BC9u, AttribWriterValue::Float(10.0f)),
                     AttribWriterEntry::Make(0xE8A46C52u, AttribWriterValue::Float(4.0f))};
  };
  add(kDamageInfoKey, 2.0f, 6.0f);
  add(kNegativeRadiusKey, -1.0f, 6.0f);
  add(kEndlessRadiusKey, 2.0f, INFINITY);
  // A failed ASSERT leaves just this helper, but gtest sees the fatal failure once SetUp ends and
  // does not run the test body.
  ASSERT_TRUE(ContainersTest_LoadBlueprint(bp));
}

// The ring may already hold matching lines from earlier work, so callers compare a count taken
// before with one taken after. Lines are narrowed character by character, which is enough for
// plain ASCII search text.
uint32_t DamageTest_ConsoleLinesWith(const char* text) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string narrow;
    for (const char16_t* p = Console_RingLine(i); p && *p; ++p) narrow += char(*p);
    if (narrow.find(text) != std::string::npos) ++n;
  }
  return n;
}

// What goes to the other machines (messages to the server included).
class DamageTestTransport : public NetRouteHooks {
 public:
  bool Send(const NetMessage* m) override {
    sent.push_back(*m);
    // The copied message still points at the sender's payload, which need not outlive this call,
    // so the bytes are copied as well. The entry at an index here belongs to the message at the
    // same index in the other list.
    payloads.emplace_back(static_cast<const uint8_t*>(m->payload),
                          static_cast<const uint8_t*>(m->payload) + m->payloadLength);
    return true;
  }
  std::vector<NetMessage> sent;
  std::vector<std::vector<uint8_t>> payloads;
};

struct DamageTestHit {
  uint32_t target;
  int32_t body;
  Vec3 origin;
  Vec3 direction;
  uint32_t source;
};
class DamageTestOperations : public ContainerOperations {
 public:
  void ApplyHit(Entity*, const Vec3& origin, const Vec3& direction, const ContainerHitPayload& payload,
                const ExplosionDefinition&, uint32_t targetId, int32_t bodyId) override {
    hits.push_back(DamageTestHit{targetId, bodyId, origin, direction, payload.sourceGuid});
    // The hit is recorded before the callback runs, so a callback that releases the volume still
    // leaves that hit counted.
    if (onHit) onHit();
  }
  // The same frames are given for every entity and id; null, the default, means there are no saved
  // frames.
  const JointFrames* GetJointFrames(Entity*, int32_t) override { return frames; }
  std::vector<DamageTestHit> hits;
  // A plain function pointer accepts only lambdas without captures, which is why a test that needs
  // the tree reaches it through a static.
  void (*onHit)() = nullptr;
  const JointFrames* frames = nullptr;
};

class DamageBlockTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    Time_Init();
    // The repeat intervals used here are 0.5 and 1, well above this step, so a repeating block
    // that fires in one Frame is waiting again when that Frame ends.
    Time_SetFixedStep(0.1f);
    DamageTest_LoadInfos();
    NetMessage_SetRouteHooks(&transport_);
    ContainerOperations_Install(&operations_);
  }
  void TearDown() override {
    for (PhysicsBody* b : bodies_) PhysicsBody_Free(b);
    for (Entity* e : containers_) {
      // Taken out of the table before the delete, so the table holds no pointer to a freed entity.
      ContainerTable_Remove(e);
      delete e;
    }
    ContainerRestore_SetSnapshotApplying(false);
    // The recorders are members of this fixture and die with it, so both global hooks are unset
    // here.
    ContainerOperations_Install(nullptr);
    NetMessage_SetRouteHooks(nullptr);
    Time_SetFixedStep(0);
    // Releasing the tree lets joint blocks remove their own constraint records. The tables are
    // therefore cleared after it, which also sweeps up records a test inserted by hand.
    BlockTreeTest::TearDown();
    OneBodyConstraints_Clear();
    TwoBodyConstraints_Clear();
  }
  static void Frame() {
    // The clock moves first, so the update sees the new time when it looks for due timers.
    Time_EndFrame();
    ContainerRuntime_Update();
  }
  // The one child of a new group, switched on and attached.
  ContainerBlock* Placed(uint32_t groupId, uint32_t childId) {
    Group(groupId, {childId});
    auto* g = static_cast<GroupBlock*>(Build(groupId));
    // The child exists only while the group is on: switching the group off sets its child pointer
    // to null, as the release test shows. Build overwrites the root pointer without releasing an
    // older tree, so callers release that first.
    Switch(g, kStateOn);
    g->Attach(nullptr, kDamageGuid);
    return g->children.data[0];
  }
  static TimedMessageDefinition* Message(uint32_t id, uint32_t flags, float repeat) {
    auto* d = static_cast<TimedMessageDefinition*>(Plain(kBlockType_TimedMessage, id));
    d->messageFlags = flags;
    d->repeatInterval = repeat;
    // The usable info is the default; a test for a refused radius replaces this key on the
    // returned definition before placing the block.
    d->settingsKey = kDamageInfoKey;
    return d;
  }
  static DamageVolumeDefinition* Volume(uint32_t id, uint32_t flags, float repeat, float radius) {
    auto* d = static_cast<DamageVolumeDefinition*>(Plain(kBlockType_DamageVolume, id));
    d->damageFlags = flags;
    d->repeatInterval = repeat;
    d->radius = radius;
    d->settingsKey = kDamageInfoKey;
    return d;
  }
  // A dynamic body of an owner centred at a point, with a unit box.
  PhysicsBody* Body(EntityGuid owner, Vec3 at) {
    PhysicsBody* b = PhysicsBody_Allocate(kPhysicsBodyDynamic);
    EXPECT_NE(b, nullptr);
    b->owner = owner;
    b->origin = b->centre = Vec4{at.x, at.y, at.z, 0};
    // The box reaches half a unit each way, so a body at x = 3 spans 2.5 to 3.5. The fixture keeps
    // the body and frees it in TearDown.
    b->box = Aabb{at.x - 0.5f, at.x + 0.5f, at.y - 0.5f, at.y + 0.5f, at.z - 0.5f, at.z + 0.5f};
    bodies_.push_back(b);
    return b;
  }
  // The fixture owns the entity; tests create one for a guid when hits or joint frames need a
  // registered container behind it.
  Entity* Container(EntityGuid guid) {
    auto* e = new Entity(kContainerClassId, guid);
    EXPECT_TRUE(ContainerTable_Add(e));
    containers_.push_back(e);
    return e;
  }

  DamageTestTransport transport_;
  DamageTestOperations operations_;
  std::vector<PhysicsBody*> bodies_;
  std::vector<Entity*> containers_;
};

TEST_F(DamageBlockTest, TimedMessagesStartOnlyWhereTheGameIsDecided) {
  Message(1601, kDamageHitsOthers, 0.0f);
  struct Case {
    bool game, networked, host;
    uint32_t timers;
  } cases[] = {
      {false, false, true, 0},  // no network game set up
      {true, false, true, 1},   // single player
      {true, true, true, 1},    // the host
      {true, true, false, 0},   // a client: the host sends the damage
  };
  uint32_t groupId = 1610;
  for (const Case& c : cases) {
    if (c.game) {
      ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
      NetGame_Get()->networked = c.networked;
      NetGame_Get()->host = c.host;
    }
    // Each round takes a new group id because the earlier groups stay in the table, while all of
    // them share message 1601.
    Placed(groupId++, 1601);
    // The count is read before any Frame has run, so the decision whether to start a timer falls
    // when the block is placed, not when it would fire.
    EXPECT_EQ(ContainerRuntime_TimerCount(), c.timers) << c.networked << c.host;
    BlockDefinitionTable_ReleaseInstance(root_);
    root_ = owner_.root = nullptr;
    // The tree goes first, then the runtime and the game, so the blocks are released while both
    // still stand.
    ContainerRuntime_Reset();
    NetGame_End();
  }
}

// Hitting others alone excludes the own container, hitting the own container alone restricts the
// damage to it, and with both bits neither field names it.
TEST_F(DamageBlockTest, TheTimedMessageCarriesItsPositionKeyAndTheEntitiesItSpares) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  struct Case {
    uint32_t flags;
    uint32_t excluded, restricted;
  } cases[] = {
      {kDamageHitsOthers, kDamageGuid, 999},
      {kDamageHitsOwnContainer, 999, kDamageGuid},
      {kDamageHitsOthers | kDamageHitsOwnContainer, 999, 999},
  };
  uint32_t id = 1700;
  for (const Case& c : cases) {
    Message(id + 1, c.flags, 0.0f);
    ContainerBlock* m = Placed(id, id + 1);
    m->SetTransform(Vec3{1, 2, 3}, Matrix3_Identity());
    // The recorder outlives the round; without this the single message expected below would become
    // two in the second round.
    transport_.sent.clear();
    transport_.payloads.clear();
    Frame();
    ASSERT_EQ(transport_.sent.size(), 1u) << c.flags;
    const NetMessage& sent = transport_.sent[0];
    EXPECT_EQ(sent.type, 201);
    EXPECT_EQ(sent.subtype, 83);
    EXPECT_EQ(sent.destination, 0u);
    EXPECT_EQ(sent.target, kDamageGuid);
    // Three floats of position take 12 bytes, and the info key, the excluded guid and the
    // restricted guid take 4 each, 24 in all.
    ASSERT_EQ(transport_.payloads[0].size(), 24u);
    float position[3];
    uint32_t words[3];
    std::memcpy(position, transport_.payloads[0].data(), 12);
    std::memcpy(words, transport_.payloads[0].data() + 12, 12);
    // The block was placed at (1, 2, 3), so the second float is its y.
    EXPECT_EQ(position[1], 2.0f);
    EXPECT_EQ(words[0], kDamageInfoKey);
    EXPECT_EQ(words[1], c.excluded) << c.flags;
    EXPECT_EQ(words[2], c.restricted) << c.flags;
    // Without a repeat interval the block hides itself: no second message.
    EXPECT_TRUE(m->flags & kBlockHidden);
    EXPECT_EQ(ContainerRuntime_TimerCount(), 0u);
    BlockDefinitionTable_ReleaseInstance(root_);
    root_ = owner_.root = nullptr;
    // Both the group and its message stay registered, so the next pair starts ten ids further on.
    id += 10;
  }
}

TEST_F(DamageBlockTest, WithoutHitFlagsOrWithUnusableRadiiNothingIsSent) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  // No flags: the timer only re-arms.
  ContainerBlock* quiet = Placed(1800, Message(1801, 0, 0.5f)->id);
  // The repeat interval of 0.5 is what keeps this block going: the timer is armed again and the
  // block stays visible although it sent nothing.
  Frame();
  EXPECT_TRUE(transport_.sent.empty());
  EXPECT_EQ(ContainerRuntime_TimerCount(), 1u);
  EXPECT_FALSE(quiet->flags & kBlockHidden);
  BlockDefinitionTable_ReleaseInstance(root_);
  root_ = owner_.root = nullptr;
  ContainerRuntime_Reset();
  // A negative or endless radius refuses the damage with a line.
  if (!Console_IsInitialised()) Console_Init();
  // Counted before the loop; the two unusable infos then add one line each.
  const uint32_t before = DamageTest_ConsoleLinesWith("refuses area damage");
  for (uint32_t key : {kNegativeRadiusKey, kEndlessRadiusKey}) {
    Message(1811, kDamageHitsOthers, 0.0f)->settingsKey = key;
    Placed(1810, 1811);
    Frame();
    EXPECT_TRUE(transport_.sent.empty()) << key;
    BlockDefinitionTable_ReleaseInstance(root_);
    root_ = owner_.root = nullptr;
    // Lets the second round register 1810 and 1811 again.
    BlockDefinitionTable_Clear();
  }
  EXPECT_EQ(DamageTest_ConsoleLinesWith("refuses area damage"), before + 2);
}

TEST_F(DamageBlockTest, TimedKindsMadeDuringARestoreStartHiddenWhenAsked) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Message(1901, kDamageHitsOthers | kDamageRestoreHidden, 0.0f);
  Volume(1902, kDamageHitsOthers | kDamageRestoreHidden, 0.0f, 1.0f);
  Message(1903, kDamageHitsOthers, 0.0f);
  Group(1900, {1901, 1902, 1903});
  // The flag is up while the blocks are made and switched on, and down again before they are
  // attached and the frame runs. Being hidden is thus settled during the making and lasts
  // afterwards.
  ContainerRestore_SetSnapshotApplying(true);
  auto* g = static_cast<GroupBlock*>(Build(1900));
  Switch(g, kStateOn);
  ContainerRestore_SetSnapshotApplying(false);
  g->Attach(nullptr, kDamageGuid);
  EXPECT_TRUE(g->children.data[0]->flags & kBlockHidden);
  EXPECT_TRUE(g->children.data[1]->flags & kBlockHidden);
  // This message lacks the restore bit, so the same restore leaves it visible and it sends the one
  // message.
  EXPECT_FALSE(g->children.data[2]->flags & kBlockHidden);
  Frame();
  EXPECT_EQ(transport_.sent.size(), 1u);  // only the one not hidden
}

TEST_F(DamageBlockTest, ADamageVolumeHitsWhatItsFlagsAllowAlongItsThirdAxis) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Container(kDamageGuid);
  Container(kOtherGuid);
  // At distance 3 and 4 these two bodies lie inside the radius of 5 and differ only in owner, so
  // the flags alone decide between them.
  PhysicsBody* own = Body(kDamageGuid, Vec3{3, 0, 0});
  PhysicsBody* other = Body(kOtherGuid, Vec3{0, 4, 0});
  Body(kOtherGuid, Vec3{0, 40, 0});  // outside the radius
  struct Case {
    uint32_t flags;
    std::vector<int32_t> bodies;
  } cases[] = {
      {0, {}},
      {kDamageHitsOthers, {other->id}},
      {kDamageHitsOwnContainer, {own->id}},
      {kDamageHitsOthers | kDamageHitsOwnContainer, {own->id, other->id}},
  };
  uint32_t id = 2000;
  for (const Case& c : cases) {
    Volume(id + 1, c.flags, 1.0f, 5.0f);
    ContainerBlock* v = Placed(id, id + 1);
    v->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
    operations_.hits.clear();
    Frame();
    std::vector<int32_t> hit;
    for (const DamageTestHit& h : operations_.hits) hit.push_back(h.body);
    // The order in which bodies are hit is not part of the check, so both lists are sorted.
    std::sort(hit.begin(), hit.end());
    std::vector<int32_t> expected = c.bodies;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hit, expected) << c.flags;
    // Even the row with no flags, which hits nothing, keeps its timer for the next interval.
    EXPECT_EQ(ContainerRuntime_TimerCount(), 1u);  // re-armed either way
    for (const DamageTestHit& h : operations_.hits) {
      EXPECT_EQ(h.source, 999u);
      // An identity rotation has (0, 0, 1) as its third column, and the hit direction follows it
      // rather than pointing from the volume to the body.
      EXPECT_FLOAT_EQ(h.direction.z, 1.0f);
      if (h.body == own->id) {
        // On the line through the body's centre along the axis, as far back
        // as the block is from the centre.
        EXPECT_FLOAT_EQ(h.origin.x, 3.0f);
        // The body's centre (3, 0, 0) is 3 away from the block; going back 3 along (0, 0, 1) gives
        // (3, 0, -3).
        EXPECT_FLOAT_EQ(h.origin.z, -3.0f);
        EXPECT_EQ(h.target, kDamageGuid);
      }
    }
    BlockDefinitionTable_ReleaseInstance(root_);
    root_ = owner_.root = nullptr;
    ContainerRuntime_Reset();
    id += 10;
  }
}

TEST_F(DamageBlockTest, AShapedDamageVolumeHitsInsideItsPlacedShapesOnly) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Container(kOtherGuid);
  // The radius of 100 takes in both bodies below, so the box shape alone separates them.
  DamageVolumeDefinition* d = Volume(2101, kDamageHitsOthers, 1.0f, 100.0f);
  auto* box = new VolumeBox;
  // Given in the block's own space: placed at x = 10 it spans 9 to 11, which holds the body at
  // (10, 0, 0.5) and leaves out the one at the origin.
  box->box = Aabb{-1, 1, -1, 1, -1, 1};
  Volume_AddShape(&d->volume, box);
  PhysicsBody* inside = Body(kOtherGuid, Vec3{10, 0, 0.5f});
  Body(kOtherGuid, Vec3{0, 0, 0});  // where the shape was before it was placed
  auto* v = static_cast<DamageVolumeBlock*>(Placed(2100, 2101));
  v->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity());
  Frame();
  ASSERT_EQ(operations_.hits.size(), 1u);
  EXPECT_EQ(operations_.hits[0].body, inside->id);
  // The frame has rebuilt the placed shapes before testing bodies against them, so nothing is left
  // pending.
  EXPECT_EQ(v->volumeDirty, 0);
  Aabb placed;
  Volume_GetBounds(&v->volume, &placed);
  EXPECT_FLOAT_EQ(placed.minX, 9.0f);
}

// A hit on the own container that switches its tree off releases the
// volume in the middle of its hits: the rest are not handed out.
TEST_F(DamageBlockTest, AHitThatReleasesTheVolumeEndsItsHits) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  Container(kDamageGuid);
  Body(kDamageGuid, Vec3{1, 0, 0});
  Body(kDamageGuid, Vec3{2, 0, 0});
  Volume(2201, kDamageHitsOwnContainer, 1.0f, 5.0f);
  Placed(2200, 2201);
  // Static so that the lambda can use it without a capture; it is assigned on the next line at
  // each run, because the tree differs each time.
  static GroupBlock* s_group;
  s_group = static_cast<GroupBlock*>(root_);
  operations_.onHit = [] { Switch(s_group, kStateOff); };  // releases the volume
  Frame();
  // Both bodies are in range, but the first hit already releases the volume, so the second is
  // dropped.
  EXPECT_EQ(operations_.hits.size(), 1u);
  EXPECT_EQ(s_group->children.data[0], nullptr);
}

// A one-bone model standing where it is put.
class DamageTestRagdollModel : public RagdollModel {
 public:
  bool HasSkeleton() const override { return true; }
  uint32_t BoneCount() const override { return 1; }
  int32_t BoneParent(uint32_t) const override { return -1; }
  // The rotation is dropped, and reading the transform back gives the identity.
  void SetTransform(const Vec4& p, const Matrix3&) override { position = p; }
  void GetTransform(Vec4* p, Matrix3* r) const override {
    *p = position;
    *r = Matrix3_Identity();
  }
  void Update(float) override {}
  void Evaluate() override {}
  void PushBoneTransforms() override {}
  void GetPoseBone(uint32_t, Vec4* p, Quat* r) const override {
    *p = Vec4{0, 0, 0, 0};
    *r = Quat_Identity();
  }
  void SetPoseBone(uint32_t, const Vec4&, const Quat&) override {}
  bool PoseIsModelSpace() const override { return false; }
  void SetPoseModelSpace(bool) override {}
  void MarkBoneOverridden(uint32_t) override {}
  // Returning false leaves the output untouched: there is no velocity for a ragdoll to take over
  // from this model.
  bool GetOwnerVelocity(Vec4*) const override { return false; }
  bool GetRootVelocity(Vec4*) const override { return false; }
  uint32_t OwnerGuid() const override { return 999; }
  void PoseChanged(const Aabb&) override {}
  Vec4 position{0, 0, 0, 0};
};

TEST_F(DamageBlockTest, RagdollsArePushedAlongTheAxisByTheirDistance) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  RagdollDefs_Clear();
  RagdollDefs_Install();  // the "RAGD" reader (it may be there already)
  RagdollWriterDef def;
  def.version = 19;
  def.name = "damage_test_doll";
  RagdollWriterMapping mapping;
  mapping.boneIndex = 0;
  def.mappings.push_back(mapping);
  RagdollWriterBone bone;
  bone.skeletonBone = 0;
  bone.inverseMass = 1.0f;
  def.bones.push_back(bone);
  ChunkBuilder b;
  b.FileHeader();
  RagdollDefWriter_Chunk(b, def);
  b.EndMarker();
  std::vector<uint8_t> file = b.Take();
  // The stream reads from the local byte vector, which therefore has to live until the chunks are
  // dispatched.
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  // The counter bounds the loop should a chunk keep reporting success.
  for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 10; ++guard) {
  }
  const RagdollDef* doll = RagdollDef_Find(NameHash_Compute("damage_test_doll"));
  ASSERT_NE(doll, nullptr);
  // At the inner radius, at the outer radius and halfway between.
  const float distances[] = {2.0f, 6.0f, 4.0f};
  // The impulse falls in a straight line from 10 at radius 2 to 4 at radius 6. At distance 4,
  // halfway, it is 10 - 6 * (4 - 2) / (6 - 2) = 7.
  const float expected[] = {10.0f, 4.0f, 7.0f};
  DamageTestRagdollModel models[3];
  RagdollInstance* dolls[3];
  for (int i = 0; i < 3; ++i) {
    const int32_t id = RagdollDef_Spawn(doll, &models[i], Vec4{distances[i], 0, 0, 0}, Matrix3_Identity(), 0.0f);
    ASSERT_GE(id, 0);
    dolls[i] = RagdollPool_GetById(id);
    ASSERT_NE(dolls[i], nullptr);
    // Starting at rest, the doll's velocity after the frame is the push alone; with an inverse
    // mass of 1 the change in speed equals the impulse.
    dolls[i]->bones[0].linearVelocity = Vec4{0, 0, 0, 0};
  }
  // The volume's own radius of 10 covers even the doll at 6, so the falloff comes from the info's
  // radii.
  Volume(2251, kDamageHitsOthers, 1.0f, 10.0f);
  ContainerBlock* v = Placed(2250, 2251);
  Matrix3 up = Matrix3_Identity();  // the third column points along +y
  // Swapping y and z gives a symmetric matrix, so its third row and third column are both (0, 1,
  // 0). The dolls stand along x, so a push away from the volume would show up in x, which must
  // stay 0.
  up.m[1][1] = 0;
  up.m[1][2] = 1;
  up.m[2][1] = 1;
  up.m[2][2] = 0;
  v->SetTransform(Vec3{0, 0, 0}, up);
  const float savedStep = Physics_World()->stepLength;
  Physics_World()->stepLength = 1.0f / 90.0f;  // velocities are kept per step
  Frame();
  // Read before the old value returns, because the velocities were stored with this step: an
  // impulse of 10 is kept as 10 / 90 and divides back to 10.
  const float step = Physics_World()->stepLength;
  Physics_World()->stepLength = savedStep;
  for (int i = 0; i < 3; ++i) {
    const Vec4 got = dolls[i]->bones[0].linearVelocity;
    EXPECT_NEAR(got.y / step, expected[i], 1e-3f) << distances[i];
    EXPECT_FLOAT_EQ(got.x, 0.0f);
    EXPECT_FLOAT_EQ(got.z, 0.0f);
    // The instances were spawned on the local models, so they are released before those go out of
    // scope.
    RagdollPool_Release(dolls[i]->id);
  }
  RagdollDefs_Clear();
}

TEST_F(DamageBlockTest, AVolumeMovedByLessThanAThousandthKeepsItsPlacement) {
  auto* d = static_cast<VolumeDefinition*>(Plain(kBlockType_Volume, 2301));
  auto* sphere = new VolumeSphere;
  Volume_AddShape(&d->volume, sphere);
  // Made directly rather than through Build, so the fixture does not know the block and the test
  // destroys it itself at the end.
  auto* v = static_cast<VolumeBlock*>(BlockDefinition_CreateBlock(d, &owner_, nullptr));
  ASSERT_NE(v, nullptr);
  v->SetTransform(Vec3{5, 0, 0}, Matrix3_Identity());
  VolumeBlock_Rebuild(v);
  ASSERT_EQ(v->volumeDirty, 0);
  EXPECT_FLOAT_EQ(static_cast<VolumeSphere*>(v->volume.shapes[0])->centre.x, 5.0f);
  // A shift of 0.0005 is under the threshold, so the shapes stay placed for x = 5.
  v->MoveTo(Vec3{5.0005f, 0, 0}, Matrix3_Identity());
  EXPECT_EQ(v->volumeDirty, 0);
  Matrix3 turned = Matrix3_Identity();
  turned.m[0][1] = 1e-7f;
  // The position is the one already tolerated and one rotation entry differs by a mere 1e-7, yet
  // this call marks the placement for a rebuild.
  v->SetTransformNotify(Vec3{5.0005f, 0, 0}, turned, false);
  EXPECT_EQ(v->volumeDirty, 1);
  v->Destroy(1);
}

// ---- joints -------------------------------------------------------------------------

class JointBlockTest : public DamageBlockTest {
 protected:
  // A group of two dynamic bodies (paths 1 and 2) and a joint (path 3)
  // between the bodies at pathA and pathB.
  GroupBlock* Jointed(uint32_t pathA, uint32_t pathB, uint32_t type = kBlockType_Joint) {
    const uint32_t model = AddModel("joint_box");
    // Calls the overload taking a definition id and flags, which this fixture brings back into
    // reach below.
    Body(2401, kBodyDefDynamic)->modelKey = model;
    Body(2402, kBodyDefDynamic)->modelKey = model;
    BlockDefinition* j = Plain(type, 2403);
    if (type == kBlockType_Joint) {
      static_cast<JointDefinition*>(j)->wordA = pathA;
      static_cast<JointDefinition*>(j)->wordB = pathB;
    } else {
      // A simple joint has one path, so pathB is not used for it.
      static_cast<SimpleJointDefinition*>(j)->wordA = pathA;
    }
    Group(2400, {2401, 2402, 2403});
    auto* g = static_cast<GroupBlock*>(Build(2400));
    Switch(g, kStateOn);
    g->Attach(nullptr, kDamageGuid);
    // Moves the whole group to y = 1, the height at which the simple joint test later expects its
    // world point.
    g->SetTransform(Vec3{0, 1, 0}, Matrix3_Identity());
    return g;
  }
  // Takes the index in the group, which is one less than the path id: index 1 is the body at path
  // 2. The joint, path 3, is at index 2.
  static BodyBlock* BodyAt(GroupBlock* g, uint32_t i) { return static_cast<BodyBlock*>(g->children.data[i]); }
  static JointBlockBase* JointOf(GroupBlock* g) { return static_cast<JointBlockBase*>(g->children.data[2]); }
  // The base fixture's Body, which takes an owner and a point, hides the tree fixture's function
  // of the same name. Redeclaring it makes the id and flags form callable again and in turn hides
  // the other one here.
  BodyDefinition* Body(uint32_t id, uint32_t flags) { return BlockTreeTest::Body(id, flags); }
};

TEST_F(JointBlockTest, AJointIsBuiltOnceBothBodiesAreThereAndRebindsAfterwards) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  // Read before the tree is made, because the joint takes exactly this id and moves the counter on
  // by one. It also serves for the lookup at the end, when the block is already gone.
  const int32_t next = ConstraintIds_Next();
  GroupBlock* g = Jointed(1, 2);
  JointBlockBase* j = JointOf(g);
  EXPECT_EQ(j->constraintId, next);
  EXPECT_EQ(ConstraintIds_Next(), next + 1);
  // The cast is unchecked, so the caller must know the kind: a plain joint has a two-body record
  // and a simple joint a one-body record.
  auto* c = static_cast<TwoBodyConstraint*>(j->GetConstraint());
  ASSERT_NE(c, nullptr);
  // The defaults until the first rebuild.
  EXPECT_EQ(c->params.breakSpeed, 20.0f);
  EXPECT_EQ(c->state, kConstraintSettled);
  // The record exists from the block's creation, but the bodies are tied to it only when the next
  // frame rebuilds the joint.
  EXPECT_FALSE(j->flags & kJointBuilt);
  Frame();
  EXPECT_TRUE(j->flags & kJointBuilt);
  EXPECT_EQ(c->a.bodyId, BodyAt(g, 0)->body->bodyId);
  EXPECT_EQ(c->b.bodyId, BodyAt(g, 1)->body->bodyId);
  EXPECT_TRUE(c->state & kConstraintAttached);
  EXPECT_FALSE(c->state & kConstraintSettled);
  // Body B goes away: the next rebuild detaches it.
  PhysicsHandle_SetDisabled(BodyAt(g, 1)->body, true);
  // The move makes the next frame rebuild the joint, and that rebuild finds the disabled body
  // missing.
  g->SetTransform(Vec3{0, 2, 0}, Matrix3_Identity());
  Frame();
  EXPECT_EQ(c->b.bodyId, -1);
  // Body A keeps its id in the record even though the constraint as a whole is no longer attached.
  EXPECT_EQ(c->a.bodyId, BodyAt(g, 0)->body->bodyId);
  EXPECT_FALSE(c->state & kConstraintAttached);
  // Released with its block.
  BlockDefinitionTable_ReleaseInstance(root_);
  root_ = owner_.root = nullptr;
  EXPECT_EQ(ConstraintTable_FindTwoBody(next), nullptr);
}

TEST_F(JointBlockTest, AJointWhoseSecondBodyIsMissingIsNeverBuilt) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  // The group has paths 1 to 3, so path 9 finds nothing.
  GroupBlock* g = Jointed(1, 9);
  Frame();
  JointBlockBase* j = JointOf(g);
  auto* c = static_cast<TwoBodyConstraint*>(j->GetConstraint());
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(j->flags & kJointBuilt);
  EXPECT_FALSE(c->state & kConstraintAttached);
  // Body A does exist, yet it is not tied either: the joint binds neither side until both are
  // found.
  EXPECT_EQ(c->a.bodyId, -1);
}

TEST_F(JointBlockTest, ATakenIdFailsTheJointAndLeavesTheCounter) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  const int32_t next = ConstraintIds_Next();
  // Takes the id the next joint would get. The insert returns the bucket used, and the bucket
  // count itself means failure, as the repeated insert shows.
  ASSERT_LT(ConstraintTable_InsertTwoBody(next, TwoBodyConstraint{}), kConstraintBuckets);
  EXPECT_EQ(ConstraintTable_InsertTwoBody(next, TwoBodyConstraint{}), kConstraintBuckets);
  auto* d = static_cast<JointDefinition*>(Plain(kBlockType_Joint, 2501));
  EXPECT_EQ(BlockDefinition_CreateBlock(d, &owner_, nullptr), nullptr);
  // The failed joint used up no id, and the one record counted next is the one inserted by hand.
  EXPECT_EQ(ConstraintIds_Next(), next);
  EXPECT_EQ(ConstraintTable_TwoBodyCount(), 1u);
  // An id in neither table removes nothing.
  EXPECT_FALSE(JointConstraint_Remove(next + 100));
  EXPECT_EQ(ConstraintTable_TwoBodyCount(), 1u);
  // Without a network game no record is made at all.
  NetGame_End();
  auto* plain = static_cast<JointBlockBase*>(BlockDefinition_CreateBlock(d, &owner_, nullptr));
  ASSERT_NE(plain, nullptr);
  // The id is still taken, but without a game no insert is tried, so the block is made after all
  // and its id of -1 stands for having no record.
  EXPECT_EQ(plain->constraintId, -1);
  EXPECT_EQ(plain->GetConstraint(), nullptr);
  plain->Destroy(1);
}

TEST_F(JointBlockTest, ASimpleJointTiesItsBodyAndTakesTheLimitValue) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  // Path 2 is the second body, index 1 in the group; the 0 is ignored for this kind.
  GroupBlock* g = Jointed(2, 0, kBlockType_SimpleJoint);
  JointBlockBase* j = JointOf(g);
  // Set before the first frame, so the rebuild in that frame carries the value into the
  // constraint's health.
  j->SetValue(7.5f);
  Frame();
  auto* c = static_cast<OneBodyConstraint*>(j->GetConstraint());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(j->flags & kJointBuilt);
  EXPECT_EQ(c->attachment.bodyId, BodyAt(g, 1)->body->bodyId);
  EXPECT_EQ(c->params.health, 7.5f);
  EXPECT_FLOAT_EQ(c->worldPoint.y, 1.0f);
  // A negative limit value releases the joint when the limits apply.
  JointLimits limits;
  // Applied straight to the live constraint, without the block: the negative value marks it broken
  // and takes the attachment away at once.
  JointLimits_Apply(&limits, c, -1.0f);
  EXPECT_TRUE(c->state & kConstraintBroken);
  EXPECT_FALSE(c->state & kConstraintAttached);
}

TEST_F(JointBlockTest, SavedFramesOfTheContainerReplaceTheJointsFrames) {
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  // Registers an entity under the guid the group is attached to, so there is a container whose
  // saved frames can be asked for.
  Container(kDamageGuid);
  JointFrames frames{};
  frames.position[0] = Vec3{0.5f, 0, 0};
  frames.position[1] = Vec3{0, 0, -0.5f};
  const float s = std::sqrt(0.5f);
  frames.rotation[0] = Quat{0, 0, 0, 1};
  // With s the square root of one half, z and w are the sine and cosine of 45 degrees, half the
  // angle, so the turn is 90 degrees.
  frames.rotation[1] = Quat{0, 0, s, s};
  // Has to be in place before the frame that builds the joint, as that is when the anchors are
  // taken over.
  operations_.frames = &frames;
  GroupBlock* g = Jointed(1, 2);
  Frame();
  auto* c = static_cast<TwoBodyConstraint*>(JointOf(g)->GetConstraint());
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->a.localAnchor.x, 0.5f);
  EXPECT_FLOAT_EQ(c->b.localAnchor.z, -0.5f);
  // A quarter turn about z carries the x axis onto the y axis. The absolute value accepts either
  // sign, which depends on whether the rows hold the rotation or its transpose.
  EXPECT_NEAR(std::fabs(c->b.rows[0].y), 1.0f, 1e-5f);  // a quarter turn about z
}

}  // namespace
