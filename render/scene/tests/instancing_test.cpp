// The instanced draw on the device stand-in, over writer-made meshes and
// scenery: the batch buffers' sizes, what a group's visible list turns into
// (the entries a part's LOD range skips, the instance stream offsets, the
// draw mode per pass, the shader variants), lists longer than the mesh's
// capacity, the mesh reader's refusals and the light shadows' single draws;
// the software rasteriser's casters, placed by their records.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/materials/material_binding.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/meshes/instancing.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"
#include "render/core/textures/texture_table.h"
#include "tools/dds_writer.h"
#include "tools/instanced_mesh_writer.h"
#include "tools/instances_writer.h"

namespace instancing_test {

enum : uint32_t { kPlain = 301, kNoShadow, kNoColour, kFoliage };

void MakeMaterial(uint32_t id, uint32_t drawKind, uint32_t response = 0) {
  MaterialRecord* existing = nullptr;
  MaterialRecord* m = Material_GetOrCreate(id, &existing);
  if (!m) m = existing;
  ASSERT_NE(m, nullptr);
  m->wordC = drawKind;
  m->wordK = response;
  m->shaderKey = 0x40;
}

uint32_t ConsoleLinesWith(const char* text) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
    std::string line;
    for (const char16_t* c = Console_RingLine(i); c && *c; ++c) line += char(*c & 0x7F);
    n += line.find(text) != std::string::npos;
  }
  return n;
}

InstancesWriterInstance At(float x, float z, uint32_t type) {
  InstancesWriterInstance i;
  i.position[0] = x, i.position[2] = z;
  i.type = type;
  i.radius = 0.5f;
  i.sh[3] = float(type + 1);
  return i;
}

class InstancingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Console_Init();
    Instances_Init();
    Instances_SetDetailSwitch(true);
    Instancing_Init();
    MakeMaterial(kPlain, 0);
    MakeMaterial(kNoShadow, 1);
    MakeMaterial(kNoColour, 2);
    MakeMaterial(kFoliage, 0, kInstancingFoliageTypes[1]);
  }
  void TearDown() override {
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
    Instancing_Release();
    Instances_Shutdown();
    Materials_Release(true);
    Console_Shutdown();
    RenderTest::TearDown();
  }
  static bool ReadMesh(uint32_t format, uint32_t capacity, uint32_t itemFormat = 0, int64_t storedIndices = -1) {
    InstancedMeshDesc m = InstancedMeshWriter_Quad(format, capacity);
    m.storedIndexCount = storedIndices;
    return ReadPayload(InstancedMeshWriter_Payload(m), format, itemFormat);
  }
  static bool ReadPayload(const std::vector<uint8_t>& p, uint32_t format, uint32_t itemFormat = 0) {
    MemReadStream s(p.data(), uint32_t(p.size()));
    ChunkReader_EnterBody(&s, uint32_t(p.size()));
    return Instancing_ReadMesh(&s, itemFormat, format, uint32_t(p.size()));
  }
  static void Load(InstancesWriter w) {
    const std::vector<uint8_t> body = InstancesWriter_Body(w);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    ASSERT_TRUE(Instances_ReadChunk(&s, w.version));
  }
  // Instances in a row in front of the view at the origin, one per metre
  // from z = 2 on.
  static void AddRow(InstancesWriter* w, uint32_t count, uint32_t type, float x = 0.0f) {
    for (uint32_t i = 0; i < count; ++i) w->sets[0].instances.push_back(At(x, 2.0f + float(i), type));
  }
  static void Frame() {
    Instances_BeginFrameWith(InstancesView{});
    Instances_FinishCulling();
  }
  static std::vector<gpu::DrawRecord> Take() {
    std::vector<gpu::DrawRecord> d = Draws();
    return d;
  }
  static uint32_t Listed(uint32_t type, uint32_t list = 0) {
    uint32_t n = 0;
    Instances_List(type, list, &n);
    return n;
  }
};

TEST_F(InstancingTest, BatchBuffersFollowTheBatchSize) {
  struct Row {
    uint32_t batch, size;
  } rows[] = {{0, 10}, {1, 10}, {10, 10}, {11, 50}, {50, 50}, {301, 400}, {901, 1360}, {1360, 1360}, {1361, 1360}};
  for (const Row& r : rows) EXPECT_EQ(Instancing_ShBufferSize(r.batch), r.size) << r.batch;

  // A colour batch of 11 uploads the 50-entry buffer whole; one of 1361
  // draws 1360 instances.
  ASSERT_TRUE(ReadMesh(0, 2000));
  InstancesWriter w;
  w.types = {{16, 1, 0, 0, 5000.0f}, {2000, 1, 1, 0, 5000.0f}};
  w.parts = {{kPlain, 6, 0, 0}, {kPlain, 6, 0, 0}};
  AddRow(&w, 11, 0, -1.0f);
  for (uint32_t i = 0; i < 1361; ++i) w.sets[0].instances.push_back(At(1.0f + float(i % 40) * 0.1f, 2.0f + float(i / 40), 1));
  Load(w);
  Frame();
  ASSERT_EQ(Listed(0), 11u);
  ASSERT_EQ(Listed(1), 1361u);
  Instancing_BeginFrame();
  Instancing_BeginPass(0, nullptr);
  Instancing_DrawGroup(0, 0, 0);
  EXPECT_EQ(Instancing_Stats()->lastShSize, 50u);
  EXPECT_EQ(Instancing_Stats()->lastShBytes, 2400u);
  Instancing_DrawGroup(1, 0, 0);
  EXPECT_EQ(Instancing_Stats()->lastShBytes, 1360u * 48u);
  const std::vector<gpu::DrawRecord> d = Take();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].instances, 11u);
  EXPECT_EQ(d[1].instances, 1360u);
  EXPECT_EQ(d[1].instanceOffset, 11u * 36u) << "the second group's records follow the first's";
}

TEST_F(InstancingTest, PartsDrawTheirLodRangeOfTheListWithTheirPassesAndVariants) {
  ASSERT_TRUE(ReadMesh(0, 64));
  ASSERT_TRUE(ReadMesh(1, 64));
  InstancesWriter w;
  // Group 0: a part for the near half (keys up to 4.5 m), one for the far
  // half, one whose range lies past every entry. Group 1 sways; its parts
  // face the camera, are two-sided, or draw only in colour.
  w.types = {{16, 3, 0, 0, 5000.0f}, {16, 2, 3, kSceneryTypeSways, 5000.0f}};
  w.parts = {{kPlain, 6, 0, 0, 0, 576},
             {kPlain, 6, 0, 0, 577, 100000},
             {kPlain, 6, 0, 0, 100000, 200000},
             {kNoShadow, 6, 0, 6, 0, 100000, kPartFacesCamera | kPartTwoSided},
             {kFoliage, 6, 0, 0, 0, 100000, kPartFormat1}};
  AddRow(&w, 6, 0, -1.0f);  // distances 2 .. 7 m
  AddRow(&w, 3, 1, 1.0f);
  Load(w);
  Frame();
  ASSERT_EQ(Listed(0), 6u);
  Instancing_BeginFrame();
  Instancing_BeginPass(0, nullptr);
  Instancing_DrawGroup(0, 0, 0);
  std::vector<gpu::DrawRecord> d = Take();
  ASSERT_EQ(d.size(), 2u) << "the part past every key draws nothing";
  EXPECT_EQ(d[0].instances, 3u);
  EXPECT_EQ(d[0].instanceOffset, 0u);
  EXPECT_EQ(d[1].instances, 3u);
  EXPECT_EQ(d[1].instanceOffset, 3u * 36u) << "the far part starts past the near entries it skipped";
  EXPECT_EQ(Instancing_Stats()->lastShSize, 10u) << "the empty part still uploads its batch";

  struct Variant {
    bool sway, facing;
    uint32_t v;
  } variants[] = {{false, false, 0}, {true, false, 1}, {true, true, 2}, {false, true, 3}};
  for (const Variant& r : variants) EXPECT_EQ(Instancing_Variant(r.sway, r.facing), r.v);
  Instancing_DrawGroup(1, 0, 0);
  EXPECT_EQ(Instancing_Stats()->variant, 1u) << "the last part: swaying, not facing";
  EXPECT_EQ(Instancing_Stats()->lastKey, (0x40ull | kInstancingFoliageKeyBits) & ~4ull) << "foliage key, bit 2 kept clear";
  EXPECT_EQ(Instancing_ShaderKey(Material_Find(kPlain, true), false), 0x40ull | kInstancingKeyBit);
  d = Take();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_NE(d[2].shaders[1], d[3].shaders[1]) << "facing and plain sway variants differ";

  // The sun's cascade 0: the colour-only part is not drawn there.
  ShadowView view;
  view.position = Vec3{0, 2, 0};
  view.tanX = view.tanY = 1.0f;
  ShadowLight_SetDirection(Vec3{0.3f, -1, 0.5f}, 1.0f, 1.0f, 200.0f);
  ShadowCasters_SetEnvironmentItems(nullptr, 0);
  ShadowCascades_BeginWith(view);
  Frame();
  ShadowCascades_Finish();
  ASSERT_GT(Listed(1, 1), 0u);
  const size_t before = Take().size();
  const Mat44 vp = Mat44_Identity();
  Instancing_BeginPass(1, &vp);
  EXPECT_TRUE(Instances_CascadeConsumed(0));
  EXPECT_FALSE(Instances_ShadowListsChanged());
  Instancing_DrawGroup(1, 1, 0);
  d = Take();
  ASSERT_EQ(d.size(), before + 1) << "only the foliage part draws in the cascade";
  EXPECT_EQ(d.back().instances, Listed(1, 1));
}

TEST_F(InstancingTest, ListsLongerThanTheMeshCapacityDrawWhatTheStreamHolds) {
  ASSERT_TRUE(ReadMesh(0, 4));
  InstancesWriter w;
  w.types = {{16, 1, 0, 0, 5000.0f}, {16, 1, 1, 0, 5000.0f}};
  w.parts = {{kPlain, 6, 0, 0}, {kPlain, 6, 0, 0}};
  AddRow(&w, 3, 0, -1.0f);
  AddRow(&w, 3, 1, 1.0f);
  Load(w);
  Frame();
  Instancing_BeginFrame();
  Instancing_BeginPass(0, nullptr);
  Instancing_DrawGroup(0, 0, 0);
  Instancing_DrawGroup(1, 0, 0);
  const std::vector<gpu::DrawRecord> d = Take();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].instances, 3u);
  EXPECT_EQ(d[1].instances, 1u) << "one record of the second list found room";
  EXPECT_EQ(Instancing_Stats()->colourWritten, 4u);
  EXPECT_EQ(Instancing_Stats()->droppedColour, 2u);
  Instancing_BeginPass(0, nullptr);
  EXPECT_EQ(ConsoleLinesWith("capacity of 4"), 1u) << "reported once";
  EXPECT_EQ(gpu::ValidationErrors(), 0u) << "no draw read past the stream";
}

TEST_F(InstancingTest, MeshReadsRefuseWhatDoesNotFitAndKeepTheEarlierMesh) {
  ASSERT_TRUE(ReadMesh(0, 64));
  ASSERT_TRUE(ReadMesh(1, 8)) << "a simple mesh after the full one";
  EXPECT_EQ(Instancing_Stats()->capacity, 8u) << "the last capacity wins";
  EXPECT_EQ(Instancing_Stats()->meshVertices[0], 12u);
  InstancedMeshDesc quad = InstancedMeshWriter_Quad(0, 16);
  struct Row {
    const char* what;
    std::vector<uint8_t> payload;
    uint32_t itemFormat;
  } rows[] = {
      {"item format", InstancedMeshWriter_Payload(quad), 1},
      {"vertex count", [&] { InstancedMeshDesc m = quad; m.storedVertexCount = 0xFFFFFFFF; return InstancedMeshWriter_Payload(m); }(), 0},
      {"index count", [&] { InstancedMeshDesc m = quad; m.storedIndexCount = 0x80000001; return InstancedMeshWriter_Payload(m); }(), 0},
      {"capacity", [&] { InstancedMeshDesc m = quad; m.capacity = kInstancingMaxCapacity + 1; return InstancedMeshWriter_Payload(m); }(), 0},
      {"short counts", {1, 0, 0, 0, 2, 0}, 0},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(ReadPayload(r.payload, 0, r.itemFormat)) << r.what;
    EXPECT_EQ(Instancing_Stats()->meshVertices[0], 12u) << r.what;
    EXPECT_EQ(Instancing_Stats()->capacity, 8u) << r.what;
  }
  EXPECT_EQ(ConsoleLinesWith("above the limit of 1048576"), 1u);
}

// The instanced programs as they were before a test registered them.
struct SavedPrograms {
  std::vector<uint8_t> vertex{0x70, 0x75, 0x76, 0x61, 0x62, 0x63, 0x65, 0x66, 0x67, 0x69, 0x6A, 0x6B};
  std::vector<gpu::RasterVertexProgram> vs;
  gpu::RasterPixelProgram alpha = gpu::Raster_PixelProgram(kInstancingAlphaShadowProgram);
  SavedPrograms() {
    for (uint8_t n : vertex) vs.push_back(gpu::Raster_VertexProgram(n));
  }
  ~SavedPrograms() {
    for (size_t i = 0; i < vertex.size(); ++i) {
      gpu::Raster_SetVertexProgram(vertex[i], nullptr);
      gpu::Raster_SetVertexProgram(vertex[i], vs[i]);
    }
    gpu::Raster_SetPixelProgram(kInstancingAlphaShadowProgram, nullptr);
    gpu::Raster_SetPixelProgram(kInstancingAlphaShadowProgram, alpha);
  }
};

// Cascade casters (opaque and alpha-tested: the transparency map's right
// half is clear) and a light's single-record casters rasterise where their
// records place them.
TEST_F(InstancingTest, TheRasteriserDrawsEachCasterWhereItsRecordPlacesIt) {
  ASSERT_TRUE(ReadMesh(0, 64));
  // An 8 x 8 mask: opaque for u below one half.
  DdsDesc mask;
  mask.width = mask.height = 8;
  std::vector<uint8_t> image = DdsWriter_Image(mask);
  for (uint32_t t = 0; t < 64; ++t) image[128 + 4 * t + 3] = t % 8 < 4 ? 255 : 0;
  constexpr int32_t kMaskIndex = 6;
  ASSERT_TRUE(Texture_LoadFromMemory(image.data(), uint32_t(image.size()), kMaskIndex, 0, "mask", false, false, 0));
  enum : uint32_t { kMasked = 320 };
  MakeMaterial(kMasked, 0);
  MaterialRecord* existing = nullptr;
  MaterialRecord* masked = Material_GetOrCreate(kMasked, &existing);
  if (!masked) masked = existing;
  masked->textureIndex[kSlotTransparency] = kMaskIndex;

  // An 8 x 8 depth map seen from the side: clip x = x / 2, y = the height
  // (up is -y), depth = z / 10, the caster's view-projection at its slot.
  gpu::Device* dev = RenderDevice_Get()->device;
  gpu::Context* ctx = RenderDevice_Get()->context;
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &depth), gpu::kOk);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  float m[16] = {};
  m[0] = 0.5f, m[5] = -1.0f, m[10] = 0.1f, m[15] = 1.0f;
  const gpu::BufferDesc bd{64, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
  const gpu::SubresourceData init{m, 0, 0};
  gpu::Resource* vp = nullptr;
  ASSERT_EQ(dev->CreateBuffer(bd, &init, &vp), gpu::kOk);
  auto at = [&](int x, int y) {
    float d;
    std::memcpy(&d, depth->SubresourceMemory(0) + y * depth->SubresourceRowPitch(0) + x * 4, 4);
    return d;
  };

  struct Case {
    const char* what;
    uint32_t material;
    bool single;  // a light's single-record draws, else the cascade's instanced one
    float columns[8];
  };
  // The quads span half a metre each side of x = -1 and x = 1 and a metre up.
  const Case cases[] = {
      {"opaque cascade casters", kPlain, false, {1, 0.3f, 0.3f, 1, 1, 0.5f, 0.5f, 1}},
      {"alpha-tested cascade casters", kMasked, false, {1, 0.3f, 1, 1, 1, 0.5f, 1, 1}},
      {"single-record casters", kPlain, true, {1, 0.3f, 0.3f, 1, 1, 0.5f, 0.5f, 1}},
      {"alpha-tested single-record casters", kMasked, true, {1, 0.3f, 1, 1, 1, 0.5f, 1, 1}},
  };
  SavedPrograms saved;
  Instancing_RegisterPrograms();
  for (const Case& c : cases) {
    InstancesWriter w;
    w.types = {{16, 1, 0, 0, 5000.0f}};
    w.parts = {{c.material, 6, 0, 0, 0, 100000}};  // the upright unit quad
    w.sets[0].instances = {At(-1.0f, 3.0f, 0), At(1.0f, 5.0f, 0)};
    Load(w);
    ShadowView view;
    view.position = Vec3{0, 2, 0};
    view.tanX = view.tanY = 1.0f;
    ShadowLight_SetDirection(Vec3{0.3f, -1, 0.5f}, 1.0f, 1.0f, 200.0f);
    ShadowCasters_SetEnvironmentItems(nullptr, 0);
    ShadowCascades_BeginWith(view);
    Frame();
    ShadowCascades_Finish();
    ASSERT_EQ(Listed(0, 1), 2u) << c.what;

    gpu::Raster_Enable(true);
    Instancing_BeginFrame();
    const Mat44 identity = Mat44_Identity();
    Instancing_BeginPass(c.single ? 2 : 1, &identity);
    ctx->SetRenderTargets(0, nullptr, dv);
    const gpu::Viewport port{0, 0, 8, 8, 0, 1};
    ctx->SetViewports(1, &port);
    ctx->ClearDepthStencil(dv, 1, 1.0f, 0);
    ctx->SetConstantBuffers(gpu::kStageVertex, kShadowCasterVertexSlot, 1, &vp);
    if (c.single) {
      Instancing_DrawShadowRecord(0);
      Instancing_DrawShadowRecord(1);
    } else {
      Instancing_DrawGroup(0, 1, 0);
    }
    gpu::Raster_Enable(false);
    for (int x = 0; x < 8; ++x) {
      EXPECT_NEAR(at(x, 1), c.columns[x], 1e-4f) << c.what << ", x " << x;
      EXPECT_NEAR(at(x, 6), 1.0f, 1e-6f) << c.what << ", below the quads, x " << x;
    }
    ctx->ClearState();
  }
  Texture_ReleaseBase(kMaskIndex);
  vp->Release();
  dv->Release();
  depth->Release();
}

// The variants' placement: the rows turn and scale the mesh, a sway bends
// the vertex along the record's sway vector by its weight keeping its
// distance from the instance's origin, and the camera-facing variants turn
// it to the camera's axes.
TEST(InstancingPlacementTest, SwayBendsAndFacingTurnsToTheCamera) {
  const float rows[3][4] = {{2, 0, 0, 0.5f}, {0, 2, 0, 0}, {0, 0, 2, 0}};  // scale 2, sway along +x
  const float at[3] = {10, 0, 20};
  const float p[4] = {0, -1, 0, 1};  // a metre up, full weight
  const float n[3] = {0, 0, -1};
  const float axes[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};  // right, up, forward
  struct Case {
    uint32_t variant;
    const float (*axes)[3];
    float w[3], wn[3];
  };
  // (0, -2, 0) moved by 1 x 2 x 0.5 along x to (1, -2, 0), then back to length 2.
  const float bx = 2.0f / std::sqrt(5.0f), by = -4.0f / std::sqrt(5.0f);
  const Case cases[] = {
      {0, nullptr, {10, -2, 20}, {0, 0, -2}},
      {1, nullptr, {10 + bx, by, 20}, {0, 0, -2}},
      {3, axes, {10, -2, 20}, {1, 0, 0}},
      {2, axes, {10 + bx, by, 20}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    float w[3], wn[3];
    Instancing_PlaceVertex(rows, at, p, n, c.variant, c.axes, w, wn);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(w[i], c.w[i], 1e-5f) << "variant " << c.variant << " axis " << i;
      EXPECT_NEAR(wn[i], c.wn[i], 1e-5f) << "variant " << c.variant << " axis " << i;
    }
  }
}

TEST_F(InstancingTest, LightShadowsDrawSingleRecordsByTheirLodKey) {
  ASSERT_TRUE(ReadMesh(0, 16));
  InstancesWriter w;
  w.types = {{16, 3, 0, 0, 5000.0f}};
  // Near part up to 3 m, far part from 3 m, and a colour-only part.
  w.parts = {{kPlain, 6, 0, 0, 0, 300}, {kPlain, 6, 0, 6, 301, 100000}, {kNoShadow, 6, 0, 0, 0, 100000}};
  AddRow(&w, 2, 0);  // at 2 m and 3 m
  Load(w);
  Instances_SetView(InstancesView{});
  const Mat44 vp = Mat44_Identity();
  Instancing_BeginFrame();
  Instancing_BeginPass(2, &vp);
  Instancing_DrawShadowRecord(0);
  Instancing_DrawShadowRecord(1);
  Instancing_DrawShadowRecord(99);  // past the records: nothing
  const std::vector<gpu::DrawRecord> d = Take();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].start, 0u) << "the near record draws the near part";
  EXPECT_EQ(d[1].start, 6u) << "the far one the far part";
  EXPECT_EQ(d[0].instances, 1u);
  EXPECT_EQ(Instancing_Stats()->singleDraws, 2u);
}

}  // namespace instancing_test
