// The context-move tuning and the four probes on collision made by the
// context collision builder.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/characters/services/game_entities_player_teams.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "game/characters/services/game_entities_pickups.h"
#include "game/characters/services/game_entities_traps.h"
#include "game/characters/services/game_entities_areas.h"
#include "game/player/services/game_entities_airlocks.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_entities_squads.h"
#include "entity/objects/physical/physics_object.h"
#include "entity/objects/services/object_services.h"
#include "foundation/math/quat.h"
#include "game/player/game_player.h"
#include "game/player/tests/context_test_support.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/geometry/box_volume.h"

namespace {

// Wraps loose key and value entries into the one attribute set the tuning loader looks for, so
// each test states just the keys it cares about. Degrees go in, and the checks read back the
// cosines and sines the loader derives.
class ContextTuningTest : public ContextTest {
 protected:
  static AttribWriterSet Tuning(std::vector<AttribWriterEntry> entries) {
    AttribWriterSet set;
    set.key = kContextTuningSet;
    set.entries = std::move(entries);
    return set;
  }
  static AttribWriterEntry Float(uint32_t key, float v) { return AttribWriterEntry::Make(key, AttribWriterValue::Float(v)); }
};

// The loader may be called before its blueprint exists. Such a call must leave the compiled-in
// values alone and must not count as done, or the set loaded further down would be ignored and
// StepHeight would stay 1.0 instead of 1.5.
TEST_F(ContextTuningTest, WithoutTheSetTheDefaultsStayAndTheNextLevelRetries) {
  ContextMoveTuning_Load();
  EXPECT_FLOAT_EQ(ContextMove_Tuning().StepHeight, 1.0f);
  EXPECT_FLOAT_EQ(ContextMove_Tuning().EmergeSideReachA, 0.3f);
  EXPECT_FLOAT_EQ(ContextMove_Tuning().BodyDepth, 0.56f);
  EXPECT_FLOAT_EQ(ContextProbeBox_Get().minZ, -0.375f);
  LoadBlueprint(kContextMovesClass, {Tuning({Float(0xdcb95a46, 1.5f)})});
  ContextMoveTuning_Load();
  EXPECT_FLOAT_EQ(ContextMove_Tuning().StepHeight, 1.5f) << "not latched: the second call loads";
}

TEST_F(ContextTuningTest, MissingKeysTakeTheirFallbackThroughTheConversion) {
  LoadBlueprint(kContextMovesClass, {Tuning({Float(0x2a0efa7b, 60.0f)})});
  ContextMoveTuning_Load();
  const ContextMoveTuning& t = ContextMove_Tuning();
  EXPECT_NEAR(t.CoverWallCos, 0.258819f, 1e-5f) << "cos(180 - 105)";
  EXPECT_FLOAT_EQ(t.EmergeSideReachA, 1.0f);
  EXPECT_FLOAT_EQ(t.EmergeSideReachB, 1.5f);
  EXPECT_NEAR(t.EmergeSideCosA, 0.7071068f, 1e-5f) << "cos 45";
  // The one key the set does give: 60 degrees, stored as cos 60 = 0.5.
  EXPECT_NEAR(t.StealthKillBehindCos, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(t.StepHeight, 0.0f) << "a loaded set without the key stores its fallback";
  EXPECT_FLOAT_EQ(t.BodyDepth, 0.56f) << "no probe box: kept";
}

// One key per kind of conversion: 75 becomes cos(180 - 75) = cos 105 = -0.258819, 5 becomes sin 5
// = 0.0871557, and the full search angle 120 is halved first, giving cos 60 = 0.5. StepHeight is
// stored as it is.
TEST_F(ContextTuningTest, ConversionsAndTheLatchAgainstALaterLevel) {
  LoadBlueprint(kContextMovesClass, {Tuning({Float(0x7e076694, 75.0f), Float(0x1e705d08, 5.0f),
                                             Float(0xfe4693a8, 120.0f), Float(0xdcb95a46, 1.0f)})});
  ContextMoveTuning_Load();
  EXPECT_NEAR(ContextMove_Tuning().CoverWallCos, -0.258819f, 1e-5f);
  EXPECT_NEAR(ContextMove_Tuning().WallTiltSin, 0.0871557f, 1e-5f);
  EXPECT_NEAR(ContextMove_Tuning().CoverSearchHalfCos, 0.5f, 1e-5f);
  // Releasing the blueprints does not undo the latch. With the first set gone, the 1.0 read below
  // can come from nothing but the values kept from the first load, since the new set says 2.0.
  Blueprints_ReleaseAll();
  LoadBlueprint(kContextMovesClass, {Tuning({Float(0xdcb95a46, 2.0f)})});
  ContextMoveTuning_Load();
  EXPECT_FLOAT_EQ(ContextMove_Tuning().StepHeight, 1.0f) << "latched after the first success";
}

// The sample data's set, in degrees as level data holds it, loads to the
// compiled-in values but for the cover tests' wall-to-ground cosine, which
// takes 105 degrees (cos 75) so that flat ground at a wall's foot is ground.
TEST_F(ContextTuningTest, TheSampleSetHoldsTheDefaultsButFlatGroundAtTheWallFoot) {
  // Copied by value before the load, so the compiled-in values are still at hand once the loaded
  // ones have replaced them.
  const ContextMoveTuning defaults = ContextMove_Tuning();
  std::vector<AttribWriterSet> sets;
  for (const BlueprintWriterProperty& p : ContextCollision_MovesBlueprint().properties) sets.push_back(p.set);
  LoadBlueprint(kContextMovesClass, sets);
  ContextMoveTuning_Load();
  const ContextMoveTuning& t = ContextMove_Tuning();
  EXPECT_EQ(t.CoverSearchSteps, defaults.CoverSearchSteps);
  EXPECT_NEAR(t.CoverWallCos, 0.258819f, 1e-5f);
  EXPECT_NEAR(defaults.CoverWallCos, -0.258819f, 1e-6f);
  // The whole struct is compared as an array of float-sized words, so a float field added later is
  // covered without touching the test. A field of another type needs its own exception in the
  // loop, and one of another size would shift the word indices.
  constexpr size_t kWords = sizeof(ContextMoveTuning) / sizeof(float);
  float loaded[kWords], wanted[kWords];
  std::memcpy(loaded, &t, sizeof loaded);
  std::memcpy(wanted, &defaults, sizeof wanted);
  // Byte offsets divided by the word size give the indices of the two fields the loop leaves out:
  // the step count, compared exactly above, and the wall cosine, which differs on purpose.
  const size_t steps = offsetof(ContextMoveTuning, CoverSearchSteps) / sizeof(float);
  const size_t wall = offsetof(ContextMoveTuning, CoverWallCos) / sizeof(float);
  for (size_t i = 0; i < kWords; ++i) {
    if (i == steps || i == wall) continue;
    EXPECT_NEAR(loaded[i], wanted[i], 2e-6f) << "word " << i;
  }
  // The obstacle boxes are there for the vault.
  ContextBox landing;
  ASSERT_TRUE(ContextMove_GetObstacleBox(&landing, 0x4fb5df88));
  // Up is -y, so a minY of -1.8 puts the top of the box 1.8 above its origin.
  EXPECT_FLOAT_EQ(landing.minY, -1.8f);
}

// Both blueprints must be in place before the single load call: the body depth follows the probe
// box and would otherwise stay at 0.56.
TEST_F(ContextTuningTest, TheProbeBoxSetsTheBodyDepthAndTheTakedownKeysTheirOffsets) {
  LoadBlueprint(kBoxShapeBlueprintKey, {BoxSet(kContextProbeBoxKey, {-0.2f, 0.2f, -1.0f, 0.0f, -0.6f, 0.4f})});
  // The takedown offsets live in a second set beside the tuning. The tuning entry holds that set's
  // key as a hash, 0x1234, and the offset lookup follows it to the x and z entries. The other
  // takedown has no entry, so its key reads 0.
  AttribWriterSet offsets;
  offsets.key = 0x1234;
  offsets.entries = {Float(0x4488fec4, 0.25f), Float(0x4488fec6, -0.5f)};
  LoadBlueprint(kContextMovesClass,
                {Tuning({AttribWriterEntry::Make(0x8318e217, AttribWriterValue::Hash(0x1234))}), offsets});
  ContextMoveTuning_Load();
  EXPECT_NEAR(ContextMove_Tuning().BodyDepth, 0.61f, 1e-6f);
  EXPECT_EQ(ContextMove_TakedownKey(true), 0x1234u);
  EXPECT_EQ(ContextMove_TakedownKey(false), 0u);
  float x = 0, z = 0;
  ContextMove_TakedownOffset(true, &x, &z);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_FLOAT_EQ(z, -0.5f);
}

// ---- the probes ----------------------------------------------------------------------------------

// Markings of the physics objects the tests make, by GUID.
class MarkingObjects : public GameEntitiesPhysObjects {
 public:
  // The markings are cleared before the GUID is compared, so a caller asking about a different
  // object gets zeros along with the false.
  bool PhysObject_ContextMarkings(uint32_t guid, uint8_t m[3]) override {
    m[0] = m[1] = m[2] = 0;
    if (guid != objectGuid) return false;
    std::memcpy(m, markings, 3);
    return true;
  }
  uint32_t objectGuid = 0;
  uint8_t markings[3] = {};
};

// Adds physics cubes and a forward ray to the shared context fixture. The fixture owns the handles
// and shapes it makes, while the services the tests install are locals of the test bodies.
class ContextProbeTest : public ContextTest {
 protected:
  void TearDown() override {
    // Handles go before shapes because each body still refers to its shape. The service slots are
    // then cleared, since they point at objects that ended with the test body, and the base
    // teardown comes last.
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    for (BoxVolume* v : shapes_) delete v;
    GameEntitiesPlaneProbes_Install(nullptr);
    GameEntitiesGhosts_Install(nullptr);
    GameEntitiesPlayerInfo_Install(nullptr);
    GameEntitiesPlayerTeams_Install(nullptr);
    GameEntitiesNetPlayers_Install(nullptr);
    GameEntitiesContacts_Install(nullptr);
    GameEntitiesDamage_Install(nullptr);
    GameEntitiesPhysObjects_Install(nullptr);
    GameEntitiesPickups_Install(nullptr);
    GameEntitiesTraps_Install(nullptr);
    GameEntitiesAreas_Install(nullptr);
    GameEntitiesAirlocks_Install(nullptr);
    GameEntitiesTriggers_Install(nullptr);
    GameEntitiesSquads_Install(nullptr);
    ContainerService_Install(nullptr);
    ContextTest::TearDown();
  }
  // A static 1 m cube centred at `at` owned by `owner`.
  int32_t Cube(Vec3 at, EntityGuid owner) {
    PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyStatic);
    EXPECT_TRUE(h && h->body);
    // EXPECT_TRUE records a failure but does not stop the function, so the null case must return
    // by itself. Callers assert that the id is not negative.
    if (!h || !h->body) return -1;
    BoxVolume* shape = new BoxVolume;
    BoxVolume_ConstructFromMinMax(shape, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    shapes_.push_back(shape);
    handles_.push_back(h);
    PhysicsHandle_SetShape(h, shape);
    PhysicsHandle_Teleport(h, at);
    // The world bounds are written by hand to match the teleported shape. A cube centred at z 2.5
    // spans 2.0 to 3.0, hence the distance of 2.0 that the ray tests expect.
    h->body->box = Aabb{at.x - 0.5f, at.x + 0.5f, at.y - 0.5f, at.y + 0.5f, at.z - 0.5f, at.z + 0.5f};
    // The owner's GUID ties the body to an object or container, and through it to the markings the
    // probes weigh.
    h->body->owner = owner;
    return h->body->id;
  }
  // Casts 3.0 along +z from half a metre above the ground, so the floor stays out of the way. An
  // answer of exactly 999.0 means that nothing counted.
  float Ray(uint16_t flags, Vec3* normal = nullptr, bool reject = false) {
    return ContextMove_RayTest(Vec3{0, -0.5f, 0}, 3.0f, Vec3{0, 0, 1}, flags, state_->ignoreBodyId, 0.0f, reject,
                               normal);
  }
  std::vector<PhysicsHandle*> handles_;
  std::vector<BoxVolume*> shapes_;
};

TEST_F(ContextProbeTest, ALevelWallCountsUnlessItsSurfaceFlagsShareTheProbeFlags) {
  PhenWriterLevel level;
  ContextCollision_AddWallZ(&level, 2.0f, -2, 2, 3, kProbeIgnoreB);
  LoadLevel(level);
  Vec3 n{0, 0, 0};
  EXPECT_NEAR(Ray(0, &n), 2.0f, 0.01f);
  EXPECT_NEAR(n.z, -1.0f, 1e-4f);
  // One shared bit is enough to drop the wall, whatever other bits the probe carries. The cast is
  // needed because | yields an int and the list must have a single element type.
  for (uint16_t flags : {kProbeIgnoreB, uint16_t(kProbeIgnoreB | kProbeIgnoreA)}) EXPECT_EQ(Ray(flags), 999.0f);
  EXPECT_NEAR(Ray(kProbeIgnoreA), 2.0f, 0.01f);
  EXPECT_NEAR(ContextMove_RayTest(Vec3{0, -0.5f, 0}, 3.0f, Vec3{0, 0, 1}, 0, -1, 1.0f, false, nullptr), 2.0f, 0.01f)
      << "the start offset counts into the distance";
}

TEST_F(ContextProbeTest, ACharacterInTheWayNeverCounts) {
  LoadLevel(PhenWriterLevel{});
  Actor* other = Keep(new Actor(9401));
  other->SetTransform(Vec3{0, 0, 1.5f}, Matrix3_Identity());
  // Without a physics body the ray would miss for the wrong reason and the test would prove
  // nothing.
  ASSERT_NE(other->physicsHandle, nullptr);
  PhysicsHandle_Teleport(other->physicsHandle, Vec3{0, 0, 1.5f});
  // The flags are 0, so no marking or surface flag explains the miss: the body is passed over
  // because it belongs to a character.
  EXPECT_EQ(Ray(0), 999.0f);
}

TEST_F(ContextProbeTest, ObjectMarkingsPassTheProbeOnlyUnderTheirFlag) {
  LoadLevel(PhenWriterLevel{});
  MarkingObjects markings;
  GameEntitiesPhysObjects_Install(&markings);
  PhysicsObject* object = Keep(new PhysicsObject(7, 9500));
  ASSERT_EQ(PhysicsObjectRegistry_Find(9500), object);
  markings.objectGuid = 9500;
  ASSERT_GE(Cube(Vec3{0, -0.5f, 2.5f}, 9500), 0);
  struct Case {
    uint8_t marks[3];
    uint16_t flags;
    bool counts;
  };
  // Each marking answers to its own flag: the first to kProbeIgnoreA, the second to kProbeIgnoreB,
  // the third to kProbeIgnoreC. A marked object still counts when the probe carries a different
  // flag, as the third and last rows show.
  const Case cases[] = {
      {{0, 0, 0}, kProbeIgnoreA, true},  {{1, 0, 0}, kProbeIgnoreA, false}, {{1, 0, 0}, kProbeIgnoreB, true},
      {{0, 1, 0}, kProbeIgnoreB, false}, {{0, 0, 1}, kProbeIgnoreC, false}, {{0, 0, 1}, kProbeIgnoreA, true},
  };
  for (const Case& c : cases) {
    std::memcpy(markings.markings, c.marks, 3);
    const float d = Ray(c.flags);
    EXPECT_EQ(d != 999.0f, c.counts) << int(c.marks[0]) << int(c.marks[1]) << int(c.marks[2]) << " " << c.flags;
    if (c.counts) {
      EXPECT_NEAR(d, 2.0f, 0.01f);
    }
  }
  std::memset(markings.markings, 0, 3);
  // Markings and flags are both zero here, so the reject argument alone turns the cube down.
  EXPECT_EQ(Ray(0, nullptr, true), 999.0f) << "bodies rejected";
  // The vertical probe reads the first two markings only.
  markings.markings[2] = 1;
  state_->probeFlags = kProbeIgnoreC;
  // The cube spans y -1.0 to 0.0, so its top is 1.0 up, inside the window from 1.5 down to 0.5.
  // The third marking and its flag are both set, yet the top is still found.
  EXPECT_NEAR(ContextMove_VerticalProbe(state_, 1.5f, 0.5f, Vec3{0, 0, 2.5f}), 1.0f, 0.01f);
}

// One container with its two marking bytes.
class MarkingContainers : public ContainerService {
 public:
  // Answers only when live containers are asked for. The returned pointer serves as an identity,
  // since ContextMarkings ignores it and nothing here reads through it.
  RuntimeObject* Find(EntityGuid guid, bool liveOnly) override {
    return guid == kGuid && liveOnly ? reinterpret_cast<RuntimeObject*>(&token) : nullptr;
  }
  void ContextMarkings(RuntimeObject*, uint8_t m[2]) override {
    m[0] = markings[0];
    m[1] = markings[1];
  }
  static constexpr EntityGuid kGuid = 9510;
  int token = 0;
  uint8_t markings[2] = {};
};

TEST_F(ContextProbeTest, ContainerMarkingsPassTheProbeUnderTheFirstTwoFlags) {
  LoadLevel(PhenWriterLevel{});
  MarkingContainers containers;
  ContainerService_Install(&containers);
  ASSERT_GE(Cube(Vec3{0, -0.5f, 2.5f}, MarkingContainers::kGuid), 0);
  EXPECT_NEAR(Ray(kProbeIgnoreA), 2.0f, 0.01f);
  containers.markings[0] = 1;
  EXPECT_EQ(Ray(kProbeIgnoreA), 999.0f);
  EXPECT_NEAR(Ray(kProbeIgnoreB | kProbeIgnoreC), 2.0f, 0.01f) << "a container has no third marking";
  containers.markings[1] = 1;
  EXPECT_EQ(Ray(kProbeIgnoreB), 999.0f);
  // A marked container does not block a sweep under its flag.
  const ContextBox box{-0.2f, 0.2f, -0.8f, -0.2f, -0.2f, 0.2f};
  EXPECT_TRUE(ContextMove_SweepBox(box, Vec3{0, 0, 2.5f}, Matrix3_Identity(), kProbeIgnoreB, -1, true, true, true, false));
  // The same box in the same place, z 2.3 to 2.7 well inside the cube's 2.0 to 3.0, differs only
  // in the flags: with none set, the markings do not help and the cube blocks.
  EXPECT_FALSE(ContextMove_SweepBox(box, Vec3{0, 0, 2.5f}, Matrix3_Identity(), 0, -1, true, true, true, false));
}

TEST_F(ContextProbeTest, ABoxTouchingAtItsStartIsBlockedAndOneAClearCentimetreAwayIsFree) {
  PhenWriterLevel level;
  ContextCollision_AddWallZ(&level, 1.0f, -2, 2, 3);
  LoadLevel(level);
  Matrix3 basis;
  Matrix3_FromDirection(&basis, Vec3{0, 0, 1});
  const ContextBox box{-0.2f, 0.2f, -1.0f, -0.5f, 0.0f, 0.5f};
  // The box reaches 0.5 ahead, so from z 0.5 its front lies exactly on the wall at 1.0, and
  // contact alone counts as blocked. From 0.3 the front is at 0.8, leaving a gap of 0.2.
  EXPECT_FALSE(ContextMove_SweepBox(box, Vec3{0, 0, 0.5f}, basis, 0, -1, true, true, true, false)) << "touching";
  EXPECT_TRUE(ContextMove_SweepBox(box, Vec3{0, 0, 0.3f}, basis, 0, -1, true, true, true, false));
  EXPECT_TRUE(ContextMove_SweepBox(box, Vec3{0, 0, 0.5f}, basis, 0, -1, true, true, false, false))
      << "level collision not tested";
}

TEST_F(ContextProbeTest, ABodyOfNoKnownOwnerBlocksOnlyWhenDynamicBodiesAreTested) {
  LoadLevel(PhenWriterLevel{});
  // No installed service knows GUID 9600, so there are no markings to excuse the cube. The sweep
  // box lies wholly inside it, which leaves the dynamic-body switch as the one difference between
  // the two sweeps.
  ASSERT_GE(Cube(Vec3{0, -0.5f, 1.0f}, 9600), 0);
  Matrix3 basis = Matrix3_Identity();
  const ContextBox box{-0.2f, 0.2f, -0.8f, -0.2f, -0.2f, 0.2f};
  EXPECT_FALSE(ContextMove_SweepBox(box, Vec3{0, 0, 1.0f}, basis, 0, -1, true, true, true, false));
  EXPECT_TRUE(ContextMove_SweepBox(box, Vec3{0, 0, 1.0f}, basis, 0, -1, true, false, true, false));
}

TEST_F(ContextProbeTest, CentreSpanShiftsAwayFromTheNearWallOrNotAtAllWithoutRoom) {
  struct Case {
    float along, against;  // the walls' distances along and against the axis
    float shift;
    bool sideSet;
  };
  // The span needs 0.5 on each side. With a wall 0.3 along the axis, 0.2 is missing, and the shift
  // is that plus about 0.02 of clearance: -0.22. In the second case 0.4 + 0.5 = 0.9 is less than
  // the 1.0 needed, so nothing moves. The third case mirrors the first.
  const Case cases[] = {{0.3f, 1.0f, -0.22f, false}, {0.4f, 0.5f, 0.0f, false}, {1.0f, 0.3f, 0.22f, true}};
  for (const Case& c : cases) {
    // Each case needs its own pair of walls, so the collision world is torn down and installed
    // afresh; otherwise walls of an earlier case could still narrow the span.
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    ContextCollision_AddQuad(&level, {c.along, 0, -2}, {c.along, -3, -2}, {c.along, -3, 2}, {c.along, 0, 2}, {-1, 0, 0});
    ContextCollision_AddQuad(&level, {-c.against, 0, -2}, {-c.against, -3, -2}, {-c.against, -3, 2},
                             {-c.against, 0, 2}, {1, 0, 0});
    LoadLevel(level, false);
    // The side flag starts opposite to the expected result, so the check below passes only if the
    // call really wrote it: set for a shift along the axis, cleared for one against it.
    state_->stateFlags = c.sideSet ? 0 : kStateSide;
    // A value no case expects, so an output left unwritten shows up, also in the case whose right
    // answer is 0.
    Vec3 shift{9, 9, 9};
    const Vec3 r = ContextMove_CentreSpan(state_, &shift, Vec3{0, -1, 0}, Vec3{1, 0, 0}, 0.5f, 0.5f);
    EXPECT_NEAR(shift.x, c.shift, 0.011f) << c.along << " / " << c.against;
    EXPECT_EQ(r.x, shift.x);
    if (c.shift != 0.0f) {
      EXPECT_EQ((state_->stateFlags & kStateSide) != 0, c.sideSet);
    }
  }
}

TEST_F(ContextProbeTest, TheVerticalProbeAnswersTheTopWithinItsWindowOnly) {
  LoadLevel(Obstacle(1.0f, 2.0f, 1.0f));
  state_->probeFlags = 0;
  // The window runs downward from the first height to the second: 1.2 to 0.9 contains the top at
  // 1.0, while the two windows below lie wholly under or over it.
  EXPECT_NEAR(ContextMove_VerticalProbe(state_, 1.2f, 0.9f, Vec3{0, 0, 1.5f}), 1.0f, 0.01f);
  EXPECT_EQ(ContextMove_VerticalProbe(state_, 0.9f, 0.5f, Vec3{0, 0, 1.5f}), 999.0f) << "starts below the top";
  EXPECT_EQ(ContextMove_VerticalProbe(state_, 1.5f, 1.1f, Vec3{0, 0, 1.5f}), 999.0f) << "ends above the top";
}

TEST_F(ContextProbeTest, ObstacleBoxesNeedAnExtentOnEveryAxis) {
  // A bound of 0 is fine as long as the opposite one differs: the second box has minX 0 and maxX
  // 0.3 and is accepted. The first is flat in y and is refused, like a key that was not loaded and
  // the key 0.
  LoadContextClass({{0x100, {-0.3f, 0.3f, 0.0f, 0.0f, -0.2f, 0.2f}}, {0x101, {0.0f, 0.3f, -1.0f, 0.0f, 0.0f, 0.2f}}});
  ContextBox box;
  EXPECT_FALSE(ContextMove_GetObstacleBox(&box, 0x100)) << "both y bounds 0";
  EXPECT_TRUE(ContextMove_GetObstacleBox(&box, 0x101));
  EXPECT_FLOAT_EQ(box.maxX, 0.3f);
  EXPECT_FALSE(ContextMove_GetObstacleBox(&box, 0x102));
  EXPECT_FALSE(ContextMove_GetObstacleBox(&box, 0));
}

}  // namespace

// An item goes an arm's length in front of the body, on the ground within
// its tolerance; a wall in the way or no ground there refuses it.
TEST_F(ContextProbeTest, AnItemIsPlacedOnTheGroundInFrontUnlessAWallOrADropIsThere) {
  struct Case {
    const char* name;
    bool floor, wall;
    bool placed;
  } cases[] = {{"open floor", true, false, true}, {"a wall ahead", true, true, false}, {"no ground", false, false, false}};
  GamePlayerService service;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldCollision_Free();
    ASSERT_TRUE(WorldCollision_Install());
    PhenWriterLevel level;
    // The wall at 0.4 stands between the body and the spot 0.6 ahead where the item would go, so
    // the refusal comes from the way there being blocked.
    if (c.wall) ContextCollision_AddWallZ(&level, 0.4f, -2, 2, 3, 0);
    LoadLevel(level, c.floor);
    Vec3 point{9, 9, 9};
    // All zeros is not a valid rotation, so the check on w below also proves that the call filled
    // it in.
    Quat rotation{0, 0, 0, 0};
    EXPECT_EQ(service.ContextMove_TestPlacement(player_, &point, &rotation, 0, 0.5f), c.placed);
    // After a refusal just the false result is checked; point and rotation are left unexamined.
    if (!c.placed) continue;
    EXPECT_NEAR(point.x, 0.0f, 1e-4f);
    EXPECT_NEAR(point.y, 0.0f, 0.01f) << "on the floor";
    EXPECT_NEAR(point.z, 0.6f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the sign of w is dropped before
    // comparing.
    EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-4f) << "the body's facing along +z";
  }
}
