/*
 * Loads models from chunk bytes and checks what ends up in the shared model tables. A test fills a
 * descriptor, a writer turns it into a chunk, a load function reads that chunk, and the model is
 * then looked up by name. Chunks for detail levels, locators and bone boxes attach to a model by
 * name, so the model has to be loaded before them. The fixture supplies a collision mesh reader
 * that counts the meshes it has handed out, and teardown expects that count to be back at zero.
 * Name tables, mesh reader, material source and view factor outlive a single call, so tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "physics/geometry/box_volume.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/ray_query.h"
#include "resources/models/model_chunks.h"
#include "resources/models/model_services.h"
#include "resources/models/skinned_model.h"
#include "resources/tests/model_test_support.h"
#include "tools/chunk_builder.h"
#include "tools/collision_mesh_writer.h"
#include "tools/model_chunk_writer.h"

namespace {
// Collision meshes of the fixtures are one word.
struct FakeMesh {
  uint32_t word;
};
// Hands out FakeMesh objects under the CollisionMesh type. They can be compared with null and
// destroyed here, but using one as a real mesh would read memory that is not there.
class FakeMeshReader : public CollisionMeshReader {
 public:
  CollisionMesh* Read(ChunkReader* r) override {
    uint32_t w = 0;
    ChunkReader_ReadU32(r, &w);
    // The word 0xBAD stands for an unreadable mesh. It returns before the count goes up, because
    // no object exists that would need a Destroy.
    if (w == 0xBAD) return nullptr;
    ++live;
    return reinterpret_cast<CollisionMesh*>(new FakeMesh{w});
  }
  void Destroy(CollisionMesh* m) override {
    --live;
    delete reinterpret_cast<FakeMesh*>(m);
  }
  // Meshes handed out and not yet returned; above 0 after teardown means a leak.
  int live = 0;
};

class SkinnedModelTest : public ModelTablesTest {
 protected:
  void SetUp() override {
    ModelTablesTest::SetUp();
    ModelServices_SetCollisionMeshReader(&meshes);
  }
  void TearDown() override {
    // The base teardown goes first, since the meshes must have been returned by the time they are
    // counted. The reader is taken out last because it is needed to destroy them.
    ModelTablesTest::TearDown();
    EXPECT_EQ(meshes.live, 0);
    ModelServices_SetCollisionMeshReader(nullptr);
  }
  // Looks the name up only if the load function returned a model. A refused duplicate therefore
  // gives null, although a model of that name is in the table.
  SkinnedModel* Load(const SkinnedModelDesc& d) {
    ChunkBuilder b;
    ModelWriter_Hskn(b, d);
    return LoadChunk(b.Bytes(), [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; })
               ? SkinnedModels_FindByName(d.name.c_str())
               : nullptr;
  }
  // A chain in which bone 0 is the root, bone 1 hangs from 0 and bone 2 from 1. The offsets (1, 0,
  // 0) and (0, 2, 0) add up, so bone 2 sits at (1, 2, 0) in the model.
  static SkinnedModelDesc ThreeBones() {
    SkinnedModelDesc d;
    d.parents = {-1, 0, 1};
    d.locals.resize(3);
    d.locals[1].position[0] = 1.0f;
    d.locals[2].position[1] = 2.0f;
    d.boneHashes = {11, 22, 33};
    return d;
  }
  FakeMeshReader meshes;
};
}  // namespace

// Version x flags: what each combination keeps.
TEST_F(SkinnedModelTest, VersionFlagTable) {
  // The columns after the flags say what the loaded model should have. In the last row 0xC6
  // contains 0x80 for the remap, 0x4 for the mesh and 0x2 for the box; with both bounds present
  // the mesh is kept, so the box column is false.
  struct Case {
    uint32_t version, flags;
    bool hashes, remap, box, mesh, wordC, limbs;
  } cases[] = {
      {6, 0, false, false, false, false, false, false},     {6, 0x2, false, false, true, false, false, false},
      {6, 0x4, false, false, false, true, false, false},    {7, 0x1, true, false, false, false, false, false},
      {11, 0x30, true, false, false, false, false, false},  {12, 0x80, true, true, false, false, false, false},
      {13, 0x82, true, true, true, false, true, false},     {14, 0x0, true, false, false, false, true, true},
      {16, 0x81, true, true, false, false, true, true},     {17, 0xC6, true, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    // The cases share one name, and a second model of a name is ignored, so the previous one has
    // to go first.
    ModelTables_ClearAll();
    SkinnedModelDesc d = ThreeBones();
    d.version = c.version;
    d.flags = c.flags;
    d.oldLocators = 2;
    // Bone 1 is the one whose mesh is checked below, in the rows that have flag 1.
    d.boneMeshWords = {0, 5, 0};
    d.skeletonKey = 0x51;
    d.remap = {0, 2, 1};
    d.wordA = 0xA;
    d.wordC = 0xC;
    d.wordD = 0xD;
    // Bone 99 does not exist in a three-bone model and shows the clamping to bone 2.
    d.limbs = {{1.5f, 1}, {2.5f, 99}, {3.5f, 0}, {4.5f, 0}};
    SkinnedModel* m = Load(d);
    ASSERT_NE(m, nullptr) << "version " << c.version << " flags " << c.flags;
    SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
    EXPECT_EQ(m->boneCount, 3);
    EXPECT_EQ(m->parents[2], 1);
    EXPECT_EQ(m->boneNameHashes != nullptr, c.hashes);
    EXPECT_EQ(m->boneRemap != nullptr, c.remap);
    // The key is given in each case but expected only together with the remap.
    EXPECT_EQ(m->skeletonKey, c.remap ? 0x51u : 0u);
    // A model has a volume or a mesh as its bounds, not both.
    EXPECT_EQ(m->boundsVolume != nullptr, c.box && !c.mesh);
    EXPECT_EQ(m->boundsMesh != nullptr, c.mesh);
    EXPECT_EQ(m->boneMeshes != nullptr, (c.flags & 1) != 0);
    if (m->boneMeshes) {
      EXPECT_NE(m->boneMeshes[1], nullptr);
    }
    EXPECT_EQ(m->wordA, c.version >= 11 ? 0xAu : 0u);
    // Word A's bit 0 (clear here) decides the skinning-matrix path; older
    // models keep the default, set.
    EXPECT_EQ(m->auxFlag, c.version >= 11 ? 0 : 1);
    EXPECT_EQ(m->wordC, c.wordC ? 0xCu : 0u);
    EXPECT_EQ(m->wordD, m->wordC);  // version 17 reads D but keeps C
    if (c.limbs) {
      EXPECT_FLOAT_EQ(m->limbs[0].value, 1.5f);
      EXPECT_EQ(m->limbs[1].bone, 2);  // clamped to the last bone
      EXPECT_FLOAT_EQ(m->limbs[2].value, 3.5f);
    } else {
      EXPECT_FLOAT_EQ(m->limbs[0].value, kModelLimbDefault);
      EXPECT_EQ(m->limbs[0].bone, 2);  // INT_MAX clamped to B - 1
    }
    // World matrices built right after the bone block.
    EXPECT_FLOAT_EQ(m->world[2].m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m->world[2].m[3][1], 2.0f);
  }
}

TEST_F(SkinnedModelTest, LimbDefaultBits) {
  uint32_t bits;
  // Copies the bits to compare them exactly. EXPECT_FLOAT_EQ, used in the table test, accepts
  // neighbouring values as well.
  std::memcpy(&bits, &kModelLimbDefault, 4);
  EXPECT_EQ(bits, 0x42EB9E95u);
}

TEST_F(SkinnedModelTest, HostileModelsAreRefusedAndNothingIsPublished) {
  // Each row breaks one rule. In the cycle, bones 1 and 2 name each other and never reach the
  // root; in "second root", bone 1 has -1 as well, which is allowed for one bone only. The bone
  // count is 64 bits wide so that it can hold 0x80000000.
  struct Case {
    const char* what;
    std::vector<int32_t> parents;
    int64_t boneCount;
    uint32_t flags;
    std::vector<uint32_t> remap;
    std::vector<uint32_t> meshes;
  } cases[] = {
      {"parent cycle", {-1, 2, 1}, -1, 0, {}, {}},
      {"self parent", {-1, 1}, -1, 0, {}, {}},
      {"parent out of range", {-1, 5}, -1, 0, {}, {}},
      {"second root", {-1, -1}, -1, 0, {}, {}},
      {"bone count beyond the chunk", {-1, 0}, 1000000, 0, {}, {}},
      {"bone count huge", {-1, 0}, 0x80000000ll, 0, {}, {}},
      {"remap out of range", {-1, 0}, -1, 0x80, {0, 7}, {}},
      {"bad bone mesh", {-1, 0}, -1, 1, {}, {0, 0xBAD}},
  };
  for (const Case& c : cases) {
    SkinnedModelDesc d;
    d.version = 17;
    d.parents = c.parents;
    d.boneCountOverride = c.boneCount;
    d.flags = c.flags;
    d.remap = c.remap;
    d.boneMeshWords = c.meshes;
    EXPECT_EQ(Load(d), nullptr) << c.what;
    // A null from Load shows only that the load was refused. This second check shows that no
    // half-read model was left in the table.
    EXPECT_EQ(SkinnedModels_FindByName("model"), nullptr) << c.what;
  }
  // Without a mesh reader a model that carries a mesh is refused too.
  ModelServices_SetCollisionMeshReader(nullptr);
  // With flag 1 the chunk contains bone meshes, and without a reader there is no way to get past
  // them to the data that follows.
  SkinnedModelDesc d = ThreeBones();
  d.flags = 1;
  d.boneMeshWords = {3};
  EXPECT_EQ(Load(d), nullptr);
  ModelServices_SetCollisionMeshReader(&meshes);
}

TEST_F(SkinnedModelTest, BoneCollisionMeshesLoadThroughTheStreamReader) {
  // Real mesh streams need the real reader; the fake one would take a single word and leave the
  // rest in the way of the bone data.
  ModelServices_SetCollisionMeshReader(ModelServices_StreamMeshReader());
  ChunkBuilder mesh;
  CollisionMeshWriter_Write(mesh, CollisionMeshDesc_Grid(2, 2, 1.0f));
  SkinnedModelDesc d = ThreeBones();
  d.flags = 1;
  // Bone 0 has no mesh. Bones 1 and 2 use the same bytes, so the second loads correctly only if
  // the first was consumed to its exact end.
  d.boneMeshStreams = {{}, mesh.Bytes(), mesh.Bytes()};
  SkinnedModel* m = Load(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->boneMeshes[0], nullptr);
  for (int b = 1; b < 3; ++b) {
    CollisionMesh* cm = m->boneMeshes[b];
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->quadCount, 4u);
    // The ray starts at y = -2 under the grid and points up. The grid lies at y = 0, so the hit
    // comes at distance 2.
    RayQuery q{};
    q.origin = Vec3{0.5f, -2.0f, 0.5f};
    q.direction = Vec3{0.0f, 1.0f, 0.0f};
    q.maxDistance = 10.0f;
    q.includeMask = -1;
    RayHit hit;
    // The hit is prepared from the query before the cast, so this has to follow the lines that
    // fill q.
    RayHit_Reset(&hit, q);
    EXPECT_TRUE(cm->RayCast(nullptr, nullptr, q, &hit));
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
  }
  // The hashes after the bone block are read from the right place.
  EXPECT_EQ(m->boneNameHashes[2], 33u);

  // A mesh of an unknown version leaves the rest of the chunk unreadable:
  // the model is refused.
  CollisionMeshDesc old = CollisionMeshDesc_Grid(1, 1, 1.0f);
  old.version = 9;
  ChunkBuilder bad;
  CollisionMeshWriter_Write(bad, old);
  // A new name is needed, as otherwise the model would be refused as a duplicate and the mesh
  // version would not be tested.
  d.name = "other";
  d.boneMeshStreams = {{}, bad.Bytes()};
  EXPECT_EQ(Load(d), nullptr);
  ModelTables_ClearAll();  // the meshes go back through the reader that made them
  // Has to wait until the tables are empty: the fake reader would delete a real mesh as a FakeMesh
  // and take its count below 0.
  ModelServices_SetCollisionMeshReader(&meshes);
}

TEST_F(SkinnedModelTest, SecondModelOfANameIsIgnored) {
  SkinnedModelDesc d = ThreeBones();
  SkinnedModel* first = Load(d);
  ASSERT_NE(first, nullptr);
  // One bone where the first model has three, so a replaced model would show in the bone count
  // below.
  d.parents = {-1};
  EXPECT_EQ(Load(d), nullptr);
  EXPECT_EQ(SkinnedModels_FindByName("model"), first);
  EXPECT_EQ(first->boneCount, 3);
}

TEST_F(SkinnedModelTest, Version6WithoutFlagsReadsOnlyTheBones) {
  SkinnedModelDesc d = ThreeBones();
  d.version = 6;
  ChunkBuilder b;
  ModelWriter_Hskn(b, d);
  // The chunk is exactly header + name + 3 x (4 + 28).
  EXPECT_EQ(b.Size(), 24u + 8u + 3u * 32u);
  EXPECT_NE(Load(d), nullptr);
}

TEST_F(SkinnedModelTest, SkinningMatrixFlagComesFromWordAAndReachesTheLevels) {
  SkinnedModelDesc d = ThreeBones();
  // 0xB has bit 0 set, unlike the 0xA used in the version table, where the flag comes out as 0.
  d.wordA = 0xB;
  SkinnedModel* m = Load(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->auxFlag, 1);
  ChunkBuilder b;
  ModelWriter_Hskl(b, 1, 0, "model", "lod1", 0, 10.0f, 10.0f);
  ASSERT_TRUE(LoadBuilt(b, &SkinnedModelLodChunk_Load));
  ASSERT_NE(m->nextLevel, nullptr);
  EXPECT_EQ(m->nextLevel->auxFlag, 1);
}

TEST_F(SkinnedModelTest, LevelsOfDetailShareTheSkeletonAndAreChosenByDistance) {
  ASSERT_NE(Load(ThreeBones()), nullptr);
  ChunkBuilder b0, b1, bad;
  // The last two numbers are the switch distance and a second distance. They differ in both
  // levels, 10 and 0, then 20 and 99, so the checks can tell which of them was kept.
  ModelWriter_Hskl(b0, 0, 0, "model", "lod1", 1, 10.0f, 0.0f);
  ModelWriter_Hskl(b1, 1, 1, "model", "lod2", 3, 20.0f, 99.0f);
  ModelWriter_Hskl(bad, 1, 0, "absent", "lod", 0, 1.0f, 1.0f);
  EXPECT_TRUE(LoadBuilt(b0, &SkinnedModelLodChunk_Load));
  EXPECT_TRUE(LoadBuilt(b1, &SkinnedModelLodChunk_Load));
  // A level whose base model is not loaded is refused.
  EXPECT_FALSE(LoadBuilt(bad, &SkinnedModelLodChunk_Load));
  SkinnedModel* m = SkinnedModels_FindByName("model");
  SkinnedModel* l1 = m->nextLevel;
  ASSERT_NE(l1, nullptr);
  ASSERT_NE(l1->nextLevel, nullptr);
  // Compares the pointers: the level uses the base model's own array and not a copy, so that array
  // has to live as long as any of its levels.
  EXPECT_EQ(l1->parents, m->parents);
  EXPECT_EQ(l1->firstLevel, m);
  EXPECT_FLOAT_EQ(l1->secondDistance, 10.0f);  // version 0: the switch distance
  EXPECT_FLOAT_EQ(l1->nextLevel->secondDistance, 20.0f);  // version 1 too
  EXPECT_EQ(ModelLod_Select(m, 5.0f), m);
  // The switch distance itself already belongs to the next level: 5 stays on the base, 10 takes
  // the first level, and 25 is past the second one's 20.
  EXPECT_EQ(ModelLod_Select(m, 10.0f), l1);
  EXPECT_EQ(ModelLod_Select(m, 25.0f), l1->nextLevel);
  ModelLod_SetViewFactor(1.0f, 4.0f);  // distances count a quarter
  // 50 counts as 50 / 4 = 12.5, which lies between the switch distances 10 and 20.
  EXPECT_EQ(ModelLod_Select(m, 50.0f), l1);
  // The factor is shared and not stored in a model, so leaving it changed would affect the checks
  // that follow.
  ModelLod_SetViewFactor(1.0f, 1.0f);
  m->maxDistance = 100.0f;
  // Beyond the maximum distance no level is chosen at all, not even the coarsest.
  EXPECT_EQ(ModelLod_Select(m, 150.0f), nullptr);
}

TEST_F(SkinnedModelTest, LocatorsWithAndWithoutBone) {
  ASSERT_NE(Load(ThreeBones()), nullptr);
  ChunkBuilder b;
  // Bone -1 places a locator in the model itself; any other index places it relative to that bone.
  ModelWriter_Hmpt(b, "model",
                   {LocatorDesc{{1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, -1, "free"},
                    LocatorDesc{{0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, 2, "tip"}});
  EXPECT_TRUE(LoadBuilt(b, &LocatorChunk_Load));
  EXPECT_FALSE(LoadBuilt(b, &LocatorChunk_Load));  // already has locators
  SkinnedModel* m = SkinnedModels_FindByName("model");
  Vec3 p;
  Matrix3 r;
  ASSERT_TRUE(SkinnedModel_FindLocator(m, NameHash_Compute("free"), &p, &r));
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.z, 3.0f);
  // Either output may be null when only the other is wanted, as here and in the rotation lookup
  // below.
  ASSERT_TRUE(SkinnedModel_FindLocator(m, NameHash_Compute("tip"), &p, nullptr));
  EXPECT_FLOAT_EQ(p.x, 1.0f);  // bone 2 sits at (1, 2, 0)
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EXPECT_FLOAT_EQ(p.z, 1.0f);
  ASSERT_TRUE(SkinnedModel_FindLocator(m, NameHash_Compute("tip"), nullptr, &r));
  // Bone 2 is not turned, so the locator's own rotation comes back unchanged.
  EXPECT_FLOAT_EQ(r.m[0][1], 1.0f);
  EXPECT_FALSE(SkinnedModel_FindLocator(m, 12345, &p, &r));

  ChunkBuilder absent, badBone, tooMany;
  ModelWriter_Hmpt(absent, "nobody", {LocatorDesc{}});
  EXPECT_FALSE(LoadBuilt(absent, &LocatorChunk_Load));
  // Uses a model without locators, since "model" would refuse a further set before the contents
  // mattered.
  ASSERT_NE(Load([] {
              SkinnedModelDesc d = ThreeBones();
              d.name = "second";
              return d;
            }()),
            nullptr);
  // Bone 3 is one past the last bone of a three-bone model.
  ModelWriter_Hmpt(badBone, "second", {LocatorDesc{{0, 0, 0}, {}, 3, "x"}});
  EXPECT_FALSE(LoadBuilt(badBone, &LocatorChunk_Load));
  // Declares 1000000 locators but contains one; the count must be checked against the chunk before
  // it is used.
  ModelWriter_Hmpt(tooMany, "second", {LocatorDesc{}}, 1000000);
  EXPECT_FALSE(LoadBuilt(tooMany, &LocatorChunk_Load));
  // Both refusals must leave the model without locators. If the first had left some behind, the
  // second would have been refused for that reason.
  EXPECT_EQ(SkinnedModels_FindByName("second")->locators, nullptr);
}

TEST_F(SkinnedModelTest, BoneBoxesGiveTheBounds) {
  ASSERT_NE(Load(ThreeBones()), nullptr);
  ChunkBuilder wrong, good;
  // One box for three bones. The refusal must leave the model unchanged, or the correct chunk
  // below would be turned away.
  ModelWriter_Hsbb(wrong, "model", {{{0, 1, 0, 1, 0, 1}, 1}});
  EXPECT_FALSE(LoadBuilt(wrong, &BoneBoxChunk_Load));
  ModelWriter_Hsbb(good, "model", {{{0, 1, 0, 1, 0, 1}, 0}, {{-1, 1, -1, 1, -1, 1}, 1}, {{0, 1, 0, 1, 0, 1}, 1}});
  EXPECT_TRUE(LoadBuilt(good, &BoneBoxChunk_Load));
  EXPECT_FALSE(LoadBuilt(good, &BoneBoxChunk_Load));
  SkinnedModel* m = SkinnedModels_FindByName("model");
  // Bone 1 at (1, 0, 0): box -> (0..2, -1..1, -1..1); bone 2 at (1, 2, 0): (1..2, 2..3, 0..1).
  EXPECT_FLOAT_EQ(m->bounds.minX, 0.0f);
  EXPECT_FLOAT_EQ(m->bounds.maxX, 2.0f);
  EXPECT_FLOAT_EQ(m->bounds.minY, -1.0f);
  EXPECT_FLOAT_EQ(m->bounds.maxY, 3.0f);
  // The combined box measures 2 by 4 by 2, so the radius is half its diagonal: half the root of
  // 24, about 2.45.
  EXPECT_NEAR(m->boundsRadius, 0.5f * std::sqrt(4.0f + 16.0f + 4.0f), 1e-5f);
  ASSERT_NE(m->boundsVolume, nullptr);
  EXPECT_TRUE(m->boundsFlags & kModelBoundsVolume);
  // The volume holds the same combined box as the model's bounds.
  EXPECT_FLOAT_EQ(m->boundsVolume->box.maxY, 3.0f);
}

TEST_F(SkinnedModelTest, BoneMatricesAndInverses) {
  SkinnedModelDesc d = ThreeBones();
  // Bone 1 turned 90 degrees about z.
  d.locals[1].rotation[2] = std::sqrt(0.5f);
  // A quaternion stores the sine and cosine of half the angle. For 90 degrees about z both are the
  // root of one half, in z and w.
  d.locals[1].rotation[3] = std::sqrt(0.5f);
  SkinnedModel* m = Load(d);
  ASSERT_NE(m, nullptr);
  // Bone 2's offset (0, 2, 0) turns with bone 1: x -> y, y -> -x.
  EXPECT_NEAR(m->world[2].m[3][0], 1.0f - 2.0f, 1e-5f);
  EXPECT_NEAR(m->world[2].m[3][1], 0.0f, 1e-5f);
  // A matrix times its inverse has to give the identity. Bone 2 is used because both the turn and
  // the two offsets go into it.
  const Mat44 id = Mat44_Mul(m->world[2], m->inverseWorld[2]);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

TEST_F(SkinnedModelTest, MapAndMirrorBones) {
  SkinnedModelDesc d;
  d.flags = 0x80;
  d.parents = {-1, 0, 1, 2};
  // Bones 1 and 3 swap, while 0 and 2 map to themselves.
  d.remap = {0, 3, 2, 1};
  SkinnedModel* m = Load(d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SkinnedModel_MapBone(m, 1), 3);
  // An index outside the table comes back unchanged.
  EXPECT_EQ(SkinnedModel_MapBone(m, 9), 9);
  Quat q{1, 2, 3, 4};
  float value = 5.0f;
  // Bone 2 maps to itself: its parent 1 maps elsewhere.
  EXPECT_EQ(SkinnedModel_MirrorBone(m, 2, &q, &value), 1);
  EXPECT_FLOAT_EQ(q.y, 2.0f);
  // Bone 3 maps elsewhere: flip.
  EXPECT_EQ(SkinnedModel_MirrorBone(m, 3, &q, &value), -1);
  // y was still 2 after the call for bone 2, so the sign changes here come from the call for bone
  // 3 alone.
  EXPECT_FLOAT_EQ(q.y, -2.0f);
  EXPECT_FLOAT_EQ(q.z, -3.0f);
  EXPECT_FLOAT_EQ(value, -5.0f);
}

namespace {
// Knows one render mesh, "model", with two entries. The second uses materials 7 and 8, and 8
// exists only in the override table, so a query gives different answers with and without
// overrides.
class FakeMaterials : public ModelMaterialSource {
 public:
  // -1 means there is no render mesh of that name.
  int32_t MeshEntryCount(uint32_t hash) override { return hash == NameHash_Compute("model") ? 2 : -1; }
  void MeshEntryMaterials(uint32_t, int32_t entry, uint32_t out[2]) override {
    out[0] = entry == 0 ? 0 : 7;
    out[1] = entry == 0 ? 0 : 8;
  }
  const ModelMaterialInfo* FindRemapped(uint32_t id) override { return id == 8 ? &animated : nullptr; }
  // Returns null for 8, which makes the query fall back on the default material.
  const ModelMaterialInfo* Find(uint32_t id) override {
    if (id == 7) return &plain;
    return id == kDefaultMaterialId ? &fallback : nullptr;
  }
  ModelMaterialInfo plain{0, 0, 0}, animated{0xA, 0, 0}, fallback{0, 1, 0};
};
}  // namespace

TEST_F(SkinnedModelTest, MaterialQueries) {
  SkinnedModel* m = Load(ThreeBones());
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(ModelMaterials_Any(m, false, kMaterialAnimated));  // no renderer
  FakeMaterials mats;
  ModelServices_SetMaterialSource(&mats);
  EXPECT_TRUE(ModelMaterials_Any(m, true, kMaterialAnimated));    // 8 through the override table
  // Without overrides 8 becomes the default material, which is not animated, and neither is 7.
  EXPECT_FALSE(ModelMaterials_Any(m, false, kMaterialAnimated));
  EXPECT_TRUE(ModelMaterials_Any(m, false, kMaterialWordI));      // 8 is absent: the default material
  // The option flag set on the default material stops it from counting for this query.
  mats.fallback.optionFlags = 1;
  EXPECT_FALSE(ModelMaterials_Any(m, false, kMaterialWordI));
  SkinnedModel other;
  // No mesh entry goes with hash 5, so the source answers -1.
  other.nameHash = 5;
  EXPECT_FALSE(ModelMaterials_Any(&other, true, kMaterialAnimated));  // no render mesh
  // The source is a local of this test and must be removed before it goes out of scope.
  ModelServices_SetMaterialSource(nullptr);
}
