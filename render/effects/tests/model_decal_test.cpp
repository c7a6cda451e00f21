// Model decals: the ring placement of the shared store and index blocks,
// the projection onto a written skin mesh (bones, limits, misses), the trip
// through the worker and the rings (a destroyed model, a burst of requests
// larger than the rings), expiry, and on the device stand-in the draw after
// the model with its palette and the merged runs.
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "foundation/streams/memory_stream.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/decals/model_decal.h"
#include "render/effects/decals/model_decal_programs.h"
#include "platform/gpu_raster.h"
#include "render/effects/tests/decal_fixture.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/scene_switches.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"
#include "tools/skin_mesh_writer.h"
#include "resources/services/render_effects_decals.h"

namespace model_decal_test {
using namespace decal_fixture;

// ---- the ring placement ----------------------------------------------------------------

struct RingCase {
  const char* what;
  uint32_t start, used, count;
  bool placed;
  uint32_t position, usedAfter;
};

TEST(ModelDecalRing, PlacementsNeverEndAtTheEndAndSkipTheTail) {
  constexpr uint32_t N = kModelDecalStoreVertices;
  const RingCase cases[] = {
      {"fits behind the live span", 0, 100, 50, true, 100, 150},
      {"would end exactly at N, and 168 > start", 100, N - 168 - 100, 168, false, 0, N - 168 - 100},
      {"goes to 0, the tail gap counts as used", 5000, N - 768 - 5000, 900, true, 0, N - 768 - 5000 + 768 + 900},
      {"wrapped: fits before start", 5000, N - 5000 + 100, 4900, true, 100, N},
      {"wrapped: one past start", 5000, N - 5000 + 100, 4901, false, 0, N - 5000 + 100},
  };
  for (const RingCase& c : cases) {
    ModelDecalRing r{N, c.start, c.used, 0, 0};
    uint32_t at = 12345;
    EXPECT_EQ(ModelDecalRing_Place(&r, c.count, &at), c.placed) << c.what;
    if (c.placed) {
      EXPECT_EQ(at, c.position) << c.what;
    }
    EXPECT_EQ(r.used, c.usedAfter) << c.what;
  }
  ModelDecalRing tight{N, 100, N - 168 - 100, 0, 0};
  EXPECT_LT(ModelDecalRing_Room(tight), 168u) << "the room test sends the upload to eviction first";
}

TEST(ModelDecalRing, FreeingInPlacementOrderSkipsTheTailGap) {
  constexpr uint32_t N = kModelDecalStoreVertices;
  ModelDecalRing r{N, 0, 0, 0, 0};
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(ModelDecalRing_Place(&r, N - 800, &a));
  ASSERT_TRUE(ModelDecalRing_Place(&r, 32, &b));  // ends 768 before N
  ModelDecalRing_FreeOldest(&r, N - 800);
  ASSERT_TRUE(ModelDecalRing_Place(&r, 900, &c));
  EXPECT_EQ(c, 0u);
  ModelDecalRing_FreeOldest(&r, 32);
  EXPECT_EQ(r.start, N - 768);
  ModelDecalRing_FreeOldest(&r, 900);
  EXPECT_EQ(r.start, 900u);
  EXPECT_EQ(r.used, 0u) << "everything placed was freed, the gap with it";
  EXPECT_EQ(ModelDecalRing_Room(r), N - 900 - 1);
}

TEST(ModelDecalBuffer, AppendStopsAtEitherLimitAndAddsNothing) {
  struct {
    uint32_t vertices, indices, k;
    bool fits;
  } const cases[] = {{1019, 0, 5, true}, {1020, 0, 5, false}, {0, 3069, 3, true}, {0, 3070, 3, false}, {0, 3066, 4, true}};
  ModelDecalClipVertex polygon[5] = {};
  for (const auto& c : cases) {
    ModelDecalBuffer* b = new ModelDecalBuffer;
    b->vertexCount = c.vertices;
    b->indexCount = c.indices;
    EXPECT_EQ(ModelDecal_AppendPolygon(b, polygon, c.k, Vec3{1, 0, 0}, Vec3{0, -1, 0}, 2.0f, 7), c.fits);
    EXPECT_EQ(b->vertexCount, c.vertices + (c.fits ? c.k : 0));
    EXPECT_EQ(b->indexCount, c.indices + (c.fits ? 3 * c.k - 6 : 0));
    delete b;
  }
  // A pentagon is three triangles, odd ones turned to keep the winding.
  ModelDecalBuffer* b = new ModelDecalBuffer;
  ASSERT_TRUE(ModelDecal_AppendPolygon(b, polygon, 5, Vec3{1, 0, 0}, Vec3{0, -1, 0}, 2.0f, 7));
  EXPECT_EQ(std::vector<uint16_t>(b->indices, b->indices + 9), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
  EXPECT_EQ(b->vertices[4].bone[0], 7);
  EXPECT_EQ(b->vertices[4].spawnTime, 2.0f);
  EXPECT_EQ(b->vertices[4].position[3], 1.0f);
  delete b;
}

// ---- projection, the worker and drawing on the device stand-in ----------------------------

constexpr uint32_t kMesh = 0x5151u;
constexpr uint32_t kSkinMaterial = 301;

class ModelDecalTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    Materials_Release(true);
    DecalModules_SetUp();
    DecalWriterType shortLived = Material(2);
    shortLived.lifetime = 1.0f;
    LoadDecals({Material(1), shortLived}, {Set(10, 1), Set(11, 2)});
    MakeMaterial(501, 0);
    MakeMaterial(502, 2);
    MakeMaterial(kSkinMaterial, 0);
    Decals_InitGpu();
    SkinRenderer_Init();
    ModelDecalWorker_Init();
    switchBefore_ = RenderSwitches[kSwitchModelDecals];
    RenderSwitches[kSwitchModelDecals] = 1;
    body.nameHash = kMesh;
    body.boneCount = 3;
    model.skeletons[0] = &body;
    SetPose(Vec3{0, 0, 0});
  }
  void TearDown() override {
    ModelDecalWorker_Drain();
    ModelDecals_DeleteReady();
    EXPECT_EQ(ModelDecals_LiveCount(), 0u);
    ModelDecalWorker_Release();
    RenderSwitches[kSwitchModelDecals] = switchBefore_;
    model.skeletons[0] = nullptr;
    SkinMeshTable_Clear();
    SkinRenderer_Release();
    DecalModules_TearDown();
    Materials_Release(true);
    Materials_Shutdown();
    RenderTest::TearDown();
  }
  static void MakeMaterial(uint32_t id, uint32_t blend) {
    MaterialRecord* existing = nullptr;
    MaterialRecord* m = Material_GetOrCreate(id, &existing);
    if (!m) m = existing;
    ASSERT_NE(m, nullptr);
    m->blendMode = blend;
  }
  // The pose the decals capture: bones 0 and 1 where the model is, bone 2
  // moved by `bone2`.
  void SetPose(Vec3 bone2) {
    Mat44 bones[3] = {Mat44_Identity(), Mat44_Identity(), Mat44_Identity()};
    bones[2].m[3][0] = bone2.x;
    bones[2].m[3][1] = bone2.y;
    bones[2].m[3][2] = bone2.z;
    PosePalette source;
    source.matrices = bones;
    source.count = 3;
    ASSERT_TRUE(Pose_CopyFrom(&model.storedPose, &source));
    source.matrices = nullptr;
    source.count = 0;
  }
  // A unit cube on bone 2, its first vertex (the first two triangles' first
  // one) put on `firstBone`.
  static void LoadCube(uint8_t firstBone) {
    SkinMeshDesc d;
    const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
    SkinMeshWriter_AddBox(&d, kSkinMaterial, lo, hi, 2);
    d.vertexBytes[32] = firstBone;
    const std::vector<uint8_t> bytes = SkinMeshWriter_Payload(d);
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    bool existed = false;
    SkinMesh* mesh = SkinMeshTable_Acquire(kMesh, &existed);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(SkinMesh_Read(mesh, &s));
  }
  // A request of the set on the model at p, projecting along +x.
  ModelDecalRequest Request(uint32_t set, Vec3 p) {
    DecalRequest d;
    d.set = set;
    d.variant = 0;
    ModelDecalRequest r;
    r.model = &model;
    r.variant = Decal_PickModelDefinition(d);
    r.position = p;
    Matrix3_FromDirection(&r.basis, Vec3{1, 0, 0});
    return r;
  }
  // The request's projection made here, without the worker.
  ModelDecal* ProjectNow(const ModelDecalRequest& r) {
    SkinModelDecal* d = new SkinModelDecal;
    d->snapshot = new ModelDecalSnapshot;
    EXPECT_TRUE(Pose_CopyFrom(&d->snapshot->pose, &model.storedPose));
    d->snapshot->position = r.position;
    d->snapshot->variant = *r.variant;
    d->snapshot->basis = r.basis;
    d->snapshot->meshIds[0] = kMesh;
    ModelDecal_Project(d);
    return d;
  }
  static uint64_t SkinVs() { return SkinRenderer_Objects()->skinVs->shader->Hash(); }
  SkinnedModel body;
  ModelInstance model;
  uint8_t switchBefore_ = 0;
};

TEST_F(ModelDecalTest, NothingOnAnEmptyFirstSlotOrOneBuildingSkinningMatrices) {
  LoadCube(2);
  model.skeletons[0] = nullptr;
  EXPECT_EQ(ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0})), nullptr);
  model.skeletons[0] = &body;
  body.auxFlag = 1;
  EXPECT_EQ(ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0})), nullptr);
  body.auxFlag = 0;
  EXPECT_EQ(ModelDecals_LiveCount(), 0u);
  EXPECT_EQ(model.decalOldest, nullptr);
}

TEST_F(ModelDecalTest, TrianglesMoveWithTheirFirstVertexBoneAndUnknownBonesAreSkipped) {
  // Bone 2 is far away: only the triangles whose first vertex is on bone 1
  // stay inside the box, and every vertex they give is on bone 1.
  LoadCube(1);
  SetPose(Vec3{100, 0, 0});
  ModelDecal* d = ProjectNow(Request(10, Vec3{-0.5f, 0, 0}));
  EXPECT_EQ(d->state.load(), kModelDecalProjected);
  EXPECT_EQ(d->snapshot, nullptr);
  ASSERT_NE(d->buffers[0], nullptr);
  EXPECT_GE(d->buffers[0]->vertexCount, 6u) << "the face's two triangles";
  for (uint32_t i = 0; i < d->buffers[0]->vertexCount; ++i) {
    EXPECT_EQ(d->buffers[0]->vertices[i].bone[0], 1) << i;
    EXPECT_NEAR(d->buffers[0]->vertices[i].position[0], -0.5f, 1e-3f) << "bind space: the -x face";
  }
  delete d;

  // A first vertex on bone 5 of a three-bone pose: its triangles are left
  // out, the rest of the cube (bone 2, now in place) is projected.
  SkinMeshTable_Clear();
  LoadCube(5);
  SetPose(Vec3{0, 0, 0});
  d = ProjectNow(Request(10, Vec3{-0.5f, 0, 0}));
  ASSERT_NE(d->buffers[0], nullptr);
  for (uint32_t i = 0; i < d->buffers[0]->vertexCount; ++i) EXPECT_EQ(d->buffers[0]->vertices[i].bone[0], 2) << i;
  delete d;
}

TEST_F(ModelDecalTest, TheEffectServicePlacesAWoundOnABodysModel) {
  LoadCube(2);
  RenderEffectsDecals* fx = RenderEffectsDecals_Get();
  DecalRequest r;
  r.set = 10;
  r.variant = 0;
  r.position = Vec3_Sub(Vec3{-0.5f, 0, 0}, fx->Decal_Origin());
  r.direction = Vec3{0, 0, 0};
  EXPECT_FALSE(fx->Decal_PlaceOnModel(r, &model)) << "no direction";
  r.direction = Vec3{-1, 0, 0};  // into the -x face
  r.set = 99;
  EXPECT_FALSE(fx->Decal_PlaceOnModel(r, &model)) << "no such set";
  r.set = 10;
  ASSERT_TRUE(fx->Decal_PlaceOnModel(r, &model));
  ModelDecalWorker_Drain();
  ASSERT_NE(model.decalOldest, nullptr);
  ASSERT_NE(model.decalOldest->draws[0], nullptr) << "projected and uploaded";
  EXPECT_GT(model.decalOldest->draws[0]->indexCount, 0u);
  EXPECT_NEAR(model.decalOldest->lifetime, 0.2f + 5.0f + 30.0f, 1e-4f);
}

TEST_F(ModelDecalTest, ABoxThatMissesLeavesNothingAndTheDecalGoesAtOnce) {
  LoadCube(2);
  ModelDecal* d = ProjectNow(Request(10, Vec3{20, 20, 20}));
  for (ModelDecalBuffer* b : d->buffers) EXPECT_EQ(b, nullptr);
  delete d;
  ASSERT_NE(ModelDecal_Create(Request(10, Vec3{20, 20, 20})), nullptr);
  EXPECT_EQ(ModelDecals_Pending(), 1u);
  ModelDecalWorker_Drain();
  EXPECT_EQ(ModelDecals_Pending(), 0u);
  EXPECT_EQ(ModelDecals_LiveCount(), 0u) << "ready without a draw record: deleted when processed";
  EXPECT_EQ(model.decalOldest, nullptr);
}

TEST_F(ModelDecalTest, AModelGoneWhileItsDecalIsProjectedGetsNoUpload) {
  LoadCube(2);
  ModelDecal* d = ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0}));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(model.decalOldest, d);
  ModelDecals_DetachModel(&model);  // what the instance's removal asks for
  EXPECT_EQ(model.decalOldest, nullptr);
  EXPECT_EQ(model.decalNewest, nullptr);
  ModelDecalWorker_Drain();
  EXPECT_EQ(ModelDecals_LiveCount(), 0u);
  EXPECT_EQ(ModelDecals_Store()->ring.used, 0u) << "nothing was uploaded";
}

TEST_F(ModelDecalTest, MeshesGoOnlyOnceTheWorkerHasNoJobLeft) {
  // The worker reads the mesh table's CPU copies: a release of the meshes
  // first brings every job home.
  LoadCube(2);
  for (int i = 0; i < 3; ++i) ASSERT_NE(ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0})), nullptr);
  SkinMeshTable_Clear();
  EXPECT_EQ(ModelDecals_Pending(), 0u);
  EXPECT_EQ(SkinMeshTable_Count(), 0u);
}

TEST_F(ModelDecalTest, MoreRequestsThanTheRingsHoldInOneFrameAllComeBack) {
  // 200 requests with nobody draining in between: the request ring fills
  // while the worker waits on the full done ring.
  LoadCube(2);
  for (int i = 0; i < 200; ++i) ASSERT_NE(ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0})), nullptr);
  ModelDecalWorker_Drain();
  EXPECT_EQ(ModelDecals_Pending(), 0u);
  EXPECT_GT(ModelDecals_LiveCount(), 0u);
  // The oldest were evicted to make room; the survivors are the newest.
  EXPECT_EQ(ModelDecals_Newest(), model.decalNewest);
  for (ModelDecal* d = ModelDecals_Oldest(); d; d = d->globalNewer) {
    EXPECT_EQ(d->state.load(), kModelDecalReady);
    EXPECT_NE(d->draws[0], nullptr);
  }
}

TEST_F(ModelDecalTest, DecalsExpireOldestFirst) {
  LoadCube(2);
  ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0}));  // 35.2 s
  ModelDecal_Create(Request(11, Vec3{-0.5f, 0, 0}));  // 6.2 s
  ModelDecals_Update();
  ModelDecalWorker_Drain();
  ASSERT_EQ(ModelDecals_LiveCount(), 2u);
  AdvanceGameTime(7.0f);
  ModelDecals_Update();
  EXPECT_EQ(ModelDecals_LiveCount(), 2u) << "the expired one waits behind the older live one";
  const size_t before = Draws().size();
  ModelDecals_BindDrawState();
  ModelDecals_DrawModel(model.decalOldest);
  EXPECT_EQ(Draws().size() - before, 1u) << "only the live one is drawn";
  AdvanceGameTime(29.0f);
  ModelDecals_Update();
  EXPECT_EQ(ModelDecals_LiveCount(), 0u);
  EXPECT_EQ(ModelDecals_Store()->ring.used, 0u);
  EXPECT_EQ(model.decalOldest, nullptr);
}

TEST_F(ModelDecalTest, RunsOfOneMaterialMergeIntoOneDraw) {
  LoadCube(2);
  struct {
    uint32_t middleSet;
    size_t draws;
  } const cases[] = {{10, 1}, {11, 3}};
  for (const auto& c : cases) {
    ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0}));
    ModelDecal_Create(Request(c.middleSet, Vec3{-0.5f, 0, 0}));
    ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0}));
    ModelDecalWorker_Drain();
    uint32_t total = 0;
    for (ModelDecal* d = model.decalOldest; d; d = d->modelNewer) total += d->draws[0]->indexCount;
    const size_t before = Draws().size();
    ModelDecals_BindDrawState();
    ModelDecals_DrawModel(model.decalOldest);
    const std::vector<gpu::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size() - before, c.draws) << "middle set " << c.middleSet;
    uint32_t drawn = 0;
    for (size_t i = before; i < draws.size(); ++i) drawn += draws[i].count;
    EXPECT_EQ(drawn, total) << "every span drawn once";
    ModelDecals_DeleteReady();
  }
}

TEST_F(ModelDecalTest, TheModelDrawIsFollowedByItsDecalsWithTheSamePalette) {
  LoadCube(2);
  ModelDecal_Create(Request(10, Vec3{-0.5f, 0, 0}));
  ModelDecalWorker_Drain();
  ASSERT_NE(model.decalOldest, nullptr);
  const size_t before = Draws().size();
  SkinRenderer_DrawLod(&model, &body, &model.storedPose, model.storedPose.matrices);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_GE(draws.size() - before, 2u);
  EXPECT_EQ(draws[before].shaders[1], SkinVs()) << "the model first";
  EXPECT_NE(draws.back().shaders[1], SkinVs()) << "then its decal";
  EXPECT_NE(draws.back().shaders[1], 0u);
  // The palette the decal draw uploaded is the model's.
  SkinConstants expected;
  SkinConstants_SetTransforms(&expected, model.storedPose.world);
  SkinConstants_SetBones(&expected, model.storedPose.matrices, 3, &model);
  const uint8_t* bytes = SkinRenderer_Objects()->constants->buffer->SubresourceMemory(0);
  EXPECT_EQ(std::memcmp(bytes + 160, expected.bones, 3 * 48), 0);
  // Without the model-decal stage the state is bound but nothing drawn.
  RenderSwitches[kSwitchModelDecals] = 0;
  const size_t later = Draws().size();
  SkinRenderer_DrawLod(&model, &body, &model.storedPose, model.storedPose.matrices);
  EXPECT_EQ(Draws().back().shaders[1], SkinVs());
  EXPECT_GT(Draws().size(), later);
}


// The stand-in's decal vertex program moves each vertex with its own bone of
// the palette the draw uploads (the first one for an index past the
// palette), then through the view and projection; the atlas coordinates and
// the decoded normal pass on.
TEST_F(ModelDecalTest, TheDecalVertexProgramMovesEachVertexWithItsBone) {
  ModelDecalPrograms_Register();
  const gpu::RasterVertexProgram vs = gpu::Raster_VertexProgram(kModelDecalVsProgram);
  ASSERT_NE(vs, nullptr);
  std::vector<float> k(kSkinConstantsBytes / 4, 0.0f);
  for (int i = 0; i < 4; ++i) k[i * 5] = k[16 + i * 5] = 1.0f;  // world and view-projection identity
  for (int bone = 0; bone < 2; ++bone)
    for (int row = 0; row < 3; ++row) k[40 + 12 * bone + 4 * row + row] = 1.0f;
  k[40 + 12 + 3] = 2.0f;  // bone 1 moves 2 m along x
  gpu::Device* dev = RenderDevice_Get()->device;
  gpu::Context* ctx = RenderDevice_Get()->context;
  const gpu::BufferDesc bd{kSkinConstantsBytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
  const gpu::SubresourceData init{k.data(), 0, 0};
  gpu::Resource* buffer = nullptr;
  ASSERT_EQ(dev->CreateBuffer(bd, &init, &buffer), gpu::kOk);
  ctx->SetConstantBuffers(gpu::kStageVertex, kSkinConstantsSlot, 1, &buffer);
  struct Case {
    uint8_t bone;
    float x;
  };
  for (const Case c : {Case{1, 2.5f}, Case{0, 0.5f}, Case{200, 0.5f}}) {
    ModelDecalVertex v{};
    v.position[0] = 0.5f, v.position[2] = 0.25f, v.position[3] = 1.0f;
    v.normal[0] = v.normal[1] = 0x3800, v.normal[2] = 0x3C00;  // halves 0.5, 0.5, 1: the normal +z
    v.texcoord[0] = 0x3400, v.texcoord[1] = 0x3A00;            // 0.25, 0.75
    v.bone[0] = c.bone;
    gpu::RasterVertex out{};
    vs(gpu::RasterEnv{ctx}, reinterpret_cast<const uint8_t*>(&v), 0, &out);
    EXPECT_FLOAT_EQ(out.pos[0], c.x) << "bone " << int(c.bone);
    EXPECT_FLOAT_EQ(out.pos[2], 0.25f);
    EXPECT_FLOAT_EQ(out.pos[3], 1.0f);
    EXPECT_FLOAT_EQ(out.v[0], 0.25f);
    EXPECT_FLOAT_EQ(out.v[1], 0.75f);
    EXPECT_FLOAT_EQ(out.v[4], 1.0f) << "the normal's z";
  }
  ctx->ClearState();
  buffer->Release();
}

}  // namespace model_decal_test
