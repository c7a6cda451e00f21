/*
 * Casts rays at a three-bone test body and checks which part is met, the entry and exit record
 * kept on the body, and the ray globals left behind. The fixture's Cast sends a 100 m ray along +z
 * straight to the body's TestQuery, so from z = -10 the expected distances are 10 plus the z of
 * the struck face. The ray globals outlive a single cast, so the tests change them through scopes
 * or reset them for each case. One test needs no body and works on records alone; the last puts a
 * collision-mesh model in the body's place for one cast.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/entities/base/ai_ray_mode.h"
#include "game/entities/base/tests/body_hit_parts_test_support.h"
#include "animation/services/game_entities_plane_probes.h"
#include "game/flow/services/game_entities_ghosts.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_entities_contacts.h"
#include "game/entities/base/services/game_entities_damage.h"
#include "animation/services/game_entities_phys_objects.h"
#include "resources/models/model_services.h"
#include "tools/collision_mesh_writer.h"

TEST_F(BodyHitPartsTest, PartsEntriesExitAndPrunedPairs) {
  BodyRayLeadScope lead(Vec3{10, 1.5f, -10}, 0.0f, kEntityGuidNone);  // lead mode, no speed: no offset
  RayHit hit;
  ASSERT_TRUE(Cast(Vec3{10, 1.5f, -10}, &hit));
  // The wide box's near face is at z = -0.5, so 10 - 0.5 = 9.5; the narrow box on the same bone
  // would give 9.75.
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f) << "the wide level-1 box is met first";
  EXPECT_EQ(hit.partIndex, 1);
  EXPECT_EQ(hit.ownerGuid, 8400u);
  const BodyHitPartRecord* r = body->hitRecord;
  ASSERT_TRUE(r);
  // There is one slot per bone. The bones cover y 0 to 1, 1 to 2 and 2 to 3, so a ray at y = 1.5
  // marks index 1 alone.
  EXPECT_EQ(r->partCount, 3u);
  EXPECT_EQ(r->parts[0], 0);
  EXPECT_EQ(r->parts[1], 1);
  EXPECT_EQ(r->parts[2], 0);
  EXPECT_EQ(r->firstPart, 1);
  // The narrow box's pair lies inside the wide one's and is pruned.
  ASSERT_EQ(r->entryCount, 2u);
  // The wide pair is 9.5 and 10.5. The narrow pair, 9.75 and 10.25, falls between them, which is
  // why two entries remain and not four.
  EXPECT_FALSE(r->entries[0].exit);
  EXPECT_NEAR(r->entries[0].distance, 9.5f, 1e-4f);
  EXPECT_TRUE(r->entries[1].exit);
  EXPECT_NEAR(r->entries[1].distance, 10.5f, 1e-3f) << "exit measured along the ray by the reverse ray";
  EXPECT_NEAR(r->exitPoint.z, 0.5f, 1e-3f);
  EXPECT_NEAR(r->entries[1].normal.z, 1.0f, 1e-4f) << "the exit face's normal";
  EXPECT_NEAR(BodyRay_Globals().lastHitPosition.x, 10.0f, 1e-5f);

  // A miss of the bounding sphere leaves the record as it was.
  const uint32_t frame = r->frame;
  // At x = 40 the ray passes 30 m beside the body. The unchanged frame shows that the record was
  // not even reset, unlike the masked cast below, which gets past the sphere.
  ASSERT_FALSE(Cast(Vec3{40, 1.5f, -10}, &hit));
  EXPECT_EQ(r->entryCount, 2u);
  EXPECT_EQ(r->parts[1], 1);
  EXPECT_EQ(r->frame, frame);

  // A masked part is skipped; the record is reset for the test that ran.
  model->rayIgnoreMask[0] = 1u << 1;
  // Both boxes at this height sit on bone 1, so its one mask bit takes away the narrow and the
  // wide box and the cast misses altogether.
  EXPECT_FALSE(Cast(Vec3{10, 1.5f, -10}, &hit));
  EXPECT_EQ(r->entryCount, 0u);
  EXPECT_EQ(r->parts[1], 0);
  model->rayIgnoreMask[0] = 0;
  // Bone 0 has only the narrow box.
  ASSERT_TRUE(Cast(Vec3{10, 0.5f, -10}, &hit));
  EXPECT_EQ(hit.partIndex, 0);
  EXPECT_NEAR(hit.distance, 9.75f, 1e-4f);
}

// The body is tested where it will be when the shot arrives: velocity times distance over speed.
// At speed 10 the 10 m take 1 s, and 2 m/s moves the body from x = 10 to 12; at speed 20 it gets
// to 11. The wide box reaches 0.5 m to each side, so a ray at x = 10 misses a body led to 12.
TEST_F(BodyHitPartsTest, LeadMovesTheBodyByItsVelocityOverTheFlightTime) {
  body->velocityTracker.velocity = Vec3{2, 0, 0};
  const Vec3 shooter{10, 0, -10};  // 10 m from the body
  struct Case {
    const char* what;
    float speed;
    float health;
    bool lead;
    float originX;
    bool hit;
  } cases[] = {
      {"one second of flight: 2 m ahead", 10.0f, 100.0f, true, 12.0f, true},
      {"not where it stands", 10.0f, 100.0f, true, 10.0f, false},
      {"half a second: 1 m ahead", 20.0f, 100.0f, true, 11.0f, true},
      {"speed 0: no lead", 0.0f, 100.0f, true, 10.0f, true},
      {"dead body: no offset", 10.0f, 0.0f, true, 10.0f, true},
      {"lead mode off: the engine test (no render model)", 10.0f, 100.0f, false, 12.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset the last hit position of an earlier case could satisfy the check of a
    // later one.
    BodyRay_Globals() = BodyRayGlobals{};
    body->health = c.health;
    RayHit hit;
    if (c.lead) {
      BodyRayLeadScope lead(shooter, c.speed, kEntityGuidNone);
      EXPECT_EQ(Cast(Vec3{c.originX, 1.5f, -10}, &hit), c.hit);
      // Read while the scope is still open, because its end puts the mode back to 0.
      EXPECT_EQ(BodyRay_Globals().leadMode, 1);
    } else {
      EXPECT_EQ(Cast(Vec3{c.originX, 1.5f, -10}, &hit), c.hit);
    }
    EXPECT_EQ(BodyRay_Globals().leadMode, 0) << "the scope restores the mode";
    if (c.hit) {
      // The ray runs along z, so its hit has the ray's own x. Finding that x here means the lead
      // offset was not taken off the stored position again.
      EXPECT_NEAR(BodyRay_Globals().lastHitPosition.x, c.originX, 1e-4f) << "led position kept";
    }
  }
}

// The rows separate the conditions. The untargetable mode and body flag bit 6 hide the body only
// together, so each is also tried alone and must still give a hit.
TEST_F(BodyHitPartsTest, BodiesThatTakeNoQueriesAreNotHit) {
  RayHit hit;
  struct Case {
    const char* what;
    bool queryFlag;
    uint8_t untargetable;
    uint32_t bodyFlags;
    EntityGuid excluded;
    bool lead;
    bool hit;
  } cases[] = {
      {"hit with lead", true, 0, 0, kEntityGuidNone, true, true},
      {"flag 0x20 clear, lead off", false, 0, 0, kEntityGuidNone, false, false},
      {"flag 0x20 clear, lead on", false, 0, 0, kEntityGuidNone, true, false},
      {"untargetable mode and bit 6", true, 1, 0x40, kEntityGuidNone, true, false},
      {"untargetable mode without bit 6", true, 1, 0, kEntityGuidNone, true, true},
      {"bit 6 without the mode", true, 0, 0x40, kEntityGuidNone, true, true},
      {"excluded GUID", true, 0, 0, 8400, true, false},
      {"another GUID excluded", true, 0, 0, 8401, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyRay_Globals() = BodyRayGlobals{};
    AIRayModeScope mode(c.untargetable != 0);
    // Exclusion and lead mode are written directly instead of through a BodyRayLeadScope, so that
    // a row can vary one without the other.
    BodyRay_Globals().excludedGuid = c.excluded;
    BodyRay_Globals().leadMode = c.lead ? 1 : 0;
    body->bodyFlags = c.bodyFlags;
    if (c.queryFlag) {
      body->placedFlags |= kPlacedQueryVisible;
    } else {
      // The rows share one body and SetUp gives it the flag, so a row without it has to clear it,
      // and the next row has to set it again.
      body->placedFlags &= uint8_t(~kPlacedQueryVisible);
    }
    EXPECT_EQ(Cast(Vec3{10, 1.5f, -10}, &hit), c.hit);
  }
}

TEST(BodyHitPartRecord, InsertKeepsDistanceOrderAndPruneKeepsOutermostPairs) {
  auto make = [](std::initializer_list<std::pair<float, bool>> list) {
    BodyHitPartRecord r;
    uint32_t part = 0;
    for (const auto& [distance, exit] : list) {
      BodyHitEntry e;
      e.distance = distance;
      e.exit = exit ? 1 : 0;
      // The part index is the entry's place in the insertion order, so keptParts can name the
      // survivors after sorting has moved them.
      e.partIndex = part++;
      EXPECT_TRUE(BodyHitPartRecord_Insert(&r, e));
    }
    return r;
  };
  // In the overlapping row the pairs 1 to 3 and 2 to 4 merge into one from 1 to 4, which leaves
  // parts 0 and 3. In the last row distance 5 goes in first as part 0 but ends up behind distance
  // 2, hence {1, 0}.
  struct Case {
    const char* what;
    BodyHitPartRecord record;
    std::vector<uint32_t> keptParts;
  } cases[] = {
      {"two apart", make({{1, false}, {2, true}, {3, false}, {4, true}}), {0, 1, 2, 3}},
      {"nested", make({{1, false}, {4, true}, {2, false}, {3, true}}), {0, 1}},
      {"overlapping", make({{1, false}, {3, true}, {2, false}, {4, true}}), {0, 3}},
      {"inserted out of order", make({{5, true}, {2, false}}), {1, 0}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The order is checked before pruning, so it is the insertion that has to provide it.
    for (uint32_t i = 1; i < c.record.entryCount; ++i)
      EXPECT_LE(c.record.entries[i - 1].distance, c.record.entries[i].distance);
    BodyHitPartRecord_Prune(&c.record);
    ASSERT_EQ(c.record.entryCount, c.keptParts.size());
    for (uint32_t i = 0; i < c.record.entryCount; ++i) EXPECT_EQ(c.record.entries[i].partIndex, c.keptParts[i]);
  }
  BodyHitPartRecord full;
  for (uint32_t i = 0; i < kBodyHitEntriesMax; ++i) EXPECT_TRUE(BodyHitPartRecord_Insert(&full, BodyHitEntry{}));
  EXPECT_FALSE(BodyHitPartRecord_Insert(&full, BodyHitEntry{})) << "a full record refuses more";
}

namespace {
// The struck material's contact-effect table, as the game answers it.
class MaterialTables : public GameEntitiesContacts {
 public:
  // An answer of 0 means the material has no table of its own, and the entry then gets the default
  // value 0xDEF.
  uint32_t Material_PhysObjectValue(uint32_t materialId) override { return materialId == 0x4D41u ? 0x7AB1u : 0u; }
  uint32_t DefaultPhysObjectValue() override { return 0xDEFu; }
};

// A one-bone model whose part is a written collision mesh: two faces of a
// slab, at z = -0.25 facing -z (material 0x4D41) and at z = +0.25 facing
// +z (material 0x4D42), 1 m high along the bone.
void AddSlabModel(const char* name) {
  CollisionMeshDesc slab;
  // The first four corners lie at z = -0.25 and the last four at z = +0.25. The two groups run
  // round in opposite directions, which makes the faces look away from each other.
  slab.vertices = {-0.5f, 0, -0.25f, -0.5f, 1, -0.25f, 0.5f, 1, -0.25f, 0.5f, 0, -0.25f,
                   -0.5f, 0, 0.25f,  0.5f,  0, 0.25f,  0.5f, 1, 0.25f,  -0.5f, 1, 0.25f};
  slab.quads = {0, 1, 2, 3, 4, 5, 6, 7};
  slab.quadMaterials = {0x4D41u, 0x4D42u};
  ChunkBuilder mesh;
  CollisionMeshWriter_Write(mesh, slab);
  SkinnedModelDesc d;
  d.name = name;
  d.parents = {-1};
  d.locals.resize(1);
  d.flags = 1 | 2;  // bone meshes and the bounds box
  const float box[6] = {-0.5f, 0.5f, 0.0f, 1.0f, -0.25f, 0.25f};
  for (int i = 0; i < 6; ++i) d.boundsBox[i] = box[i];
  d.boneMeshStreams = {mesh.Bytes()};
  ChunkBuilder c;
  ModelWriter_Hskn(c, d);
  ASSERT_TRUE(LoadBuilt(c, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
}
}  // namespace

TEST_F(BodyHitPartsTest, APartsCollisionMeshGivesTheEntryAndExitWithTheMaterialsTables) {
  ModelServices_SetCollisionMeshReader(ModelServices_StreamMeshReader());
  AddSlabModel("hp_slab");
  ModelInstance* slab = ModelInstance_Construct(NameHash_Compute("hp_slab"));
  ASSERT_TRUE(slab);
  ModelInstance_SetTransform(slab, Vec3{10, 0, 0}, Matrix3_Identity());
  ModelInstance_Update(slab, 0.0f);
  ModelInstance_RefreshPose(slab, 0, nullptr);
  // The fixture's TearDown deletes its own `model`, so the slab only borrows the body's pointer
  // and this test deletes it itself.
  body->model = slab;
  MaterialTables tables;
  GameEntitiesContacts_Install(&tables);
  BodyRayLeadScope lead(Vec3{10, 0.5f, -10}, 0.0f, kEntityGuidNone);
  RayHit hit;
  // The result is kept and asserted after the clean-up. A failing ASSERT returns at once and would
  // leave the local `tables` installed and the slab on the body.
  const bool met = Cast(Vec3{10, 0.5f, -10}, &hit);
  GameEntitiesPlaneProbes_Install(nullptr);
  GameEntitiesGhosts_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GameEntitiesNetPlayers_Install(nullptr);
  GameEntitiesContacts_Install(nullptr);
  GameEntitiesDamage_Install(nullptr);
  GameEntitiesPhysObjects_Install(nullptr);
  body->model = model;
  ASSERT_TRUE(met);
  EXPECT_NEAR(hit.distance, 9.75f, 1e-4f) << "the mesh's front face";
  EXPECT_EQ(hit.partIndex, 0);
  EXPECT_EQ(hit.materialId, 0x4D41u);
  const BodyHitPartRecord* r = body->hitRecord;
  ASSERT_TRUE(r);
  ASSERT_EQ(r->entryCount, 2u);
  EXPECT_EQ(r->entries[0].surfaceKey, 0x7AB1u) << "the struck material's table";
  EXPECT_EQ(r->entries[1].surfaceKey, 0xDEFu) << "a material without one: the world's default table";
  EXPECT_TRUE(r->entries[1].exit);
  EXPECT_NEAR(r->entries[1].distance, 10.25f, 1e-3f) << "the exit by the reverse ray through the mesh";
  EXPECT_NEAR(r->exitPoint.z, 0.25f, 1e-3f);
  EXPECT_EQ(r->entrySurfaceKey, 0x7AB1u);
  EXPECT_EQ(r->exitSurfaceKey, 0xDEFu);
  delete slab;
}
