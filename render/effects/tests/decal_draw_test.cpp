// Static decals on the device stand-in: the GPU objects, the one indexed
// draw per material with its shaders and "DecalConstants", the lazy upload
// to the next buffer pair, and nothing at all without a device.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/core/frame/render_frame.h"
#include "render/effects/decals/decal_programs.h"
#include "render/scene/environment/world_mesh.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/tests/decal_fixture.h"
#include "resources/materials/material_table.h"

namespace decal_draw_test {
using namespace decal_fixture;

// Places decals on a one-triangle floor, draws them and inspects the recorded draws, buffers and
// bindings. SetUp brings up the device and material table, loads decal materials 1 and 2, creates
// the render materials 501 and 502 they refer to, loads the floor and creates the decal GPU
// objects last. Tests then call Place, which needs definitions and collision, and
// DecalRenderer_Draw, which also brings the meshes' live counts and uploads up to date before they
// are checked. TearDown releases the decal modules before the materials and the device.
class DecalDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    Materials_Release(true);
    DecalModules_SetUp();
    DecalWriterType blended = Material(2);
    // Scroll in U is sin(time x wobble[0]) x wobble[2], so these values give the sin(time) x 0.5
    // checked in the constants. Blending does not come from this record but from the blend mode of
    // render material 502.
    blended.wobble[0] = 1.0f;
    blended.wobble[2] = 0.5f;
    LoadDecals({Material(1), blended}, {Set(10, 1), Set(11, 2)});
    MakeMaterial(501, 0);
    MakeMaterial(502, 2);
    PhenWriterLevel level;
    // The floor's two legs are 25 long from the corner (-5, 0, -5). Place uses x from 0 to 4 at z
    // 0, well inside the slanted edge, so each decal meets exactly one polygon.
    AddCorners(&level, {-5, 0, -5}, {20, 0, -5}, {-5, 0, 20});
    LoadCollision(level);
    Decals_InitGpu();
  }
  void TearDown() override {
    DecalModules_TearDown();
    Materials_Release(true);
    Materials_Shutdown();
    RenderTest::TearDown();
  }
  static void MakeMaterial(uint32_t id, uint32_t blend) {
    MaterialRecord* existing = nullptr;
    MaterialRecord* m = Material_GetOrCreate(id, &existing);
    // A null return is taken to mean that the id exists already, and the record then comes from
    // the second output.
    if (!m) m = existing;
    ASSERT_NE(m, nullptr);
    m->blendMode = blend;
  }
  static void Place(uint32_t set, float x) {
    const DecalPlacement p = Placement(set, Vec3{x, 0, 0}, Vec3{0, -1, 0});
    Decal_Place(&p);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(Decal_LastPolygonCount(), 1u);
  }
  static std::vector<gpu::DrawRecord> IndexedDraws() { return Draws(); }
  // A missing shader gives 0 instead of a crash, so the comparison with the recorded hash fails in
  // a readable way.
  static uint64_t ShaderHash(const GpuShader* s) { return s && s->shader ? s->shader->Hash() : 0; }
};

TEST_F(DecalDrawTest, OneIndexedDrawPerMaterialWithItsShaderAndConstants) {
  // This local does not hide the namespace in gpu::DrawRecord below, because a name before :: is
  // looked up among namespaces and types only.
  const DecalGpuObjects* gpu = Decals_Gpu();
  ASSERT_NE(gpu->vertexShader, nullptr);
  ASSERT_NE(gpu->layout, nullptr);
  ASSERT_NE(gpu->constants, nullptr);
  // The sizes pin the exact shader code, so replacing a shader means updating these numbers too.
  EXPECT_EQ(gpu->vertexShader->codeSize, 3604u);
  EXPECT_EQ(gpu->pixelOpaque->codeSize, 8712u);
  EXPECT_EQ(gpu->pixelBlended->codeSize, 8688u);
  EXPECT_EQ(gpu->rasterizer->desc.cullMode, 0u);
  // Decals lie in the plane of the surface under them; the negative biases lower their depth so
  // that the two do not come out equal.
  EXPECT_EQ(gpu->rasterizer->desc.depthBias, -256);
  EXPECT_EQ(gpu->rasterizer->desc.slopeScaledDepthBias, -3.0f);

  // Two decals of material 1 share one mesh and the third gets its own, so three decals make two
  // draws.
  Place(10, 0.0f);
  Place(10, 2.0f);
  Place(11, 4.0f);
  DecalRenderer_Draw(DecalRenderer_Get());
  const std::vector<gpu::DrawRecord> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 2u) << "one draw per material";
  // New meshes go to the head of the list, while drawing starts with the oldest, so draws[0]
  // belongs to head->next.
  const DecalMesh* newer = DecalRenderer_Get()->head;
  const DecalMesh* older = newer->next;
  ASSERT_NE(older, nullptr);
  ASSERT_EQ(older->liveDecals, 2u);
  // The older mesh (material 1, opaque) draws first, every live triangle.
  EXPECT_EQ(draws[0].count, 3 * older->liveTriangles);
  EXPECT_EQ(draws[0].shaders[0], ShaderHash(gpu->pixelOpaque));
  EXPECT_EQ(draws[0].shaders[1], ShaderHash(gpu->vertexShader));
  EXPECT_EQ(draws[1].count, 3 * newer->liveTriangles);
  EXPECT_EQ(draws[1].shaders[0], ShaderHash(gpu->pixelBlended)) << "a blended render material";

  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageVertex, kDecalConstantsSlot), gpu->constants->buffer);
  float constants[8];
  // Both materials write to this one buffer, so after the draw it holds the values of material 2,
  // drawn last: time, fade-in, fade-out, lifetime, then the scroll.
  std::memcpy(constants, gpu->constants->buffer->SubresourceMemory(0), sizeof constants);
  EXPECT_EQ(constants[0], GameClock_Time());
  EXPECT_FLOAT_EQ(constants[1], 0.2f);
  EXPECT_FLOAT_EQ(constants[2], 5.0f);
  EXPECT_FLOAT_EQ(constants[3], 30.0f);
  EXPECT_FLOAT_EQ(constants[4], std::sin(GameClock_Time()) * 0.5f) << "the last material's wobble";
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, 0), Materials_Get()->materialsTexture->shaderView);
}

TEST_F(DecalDrawTest, UploadsOnlyChangedMeshesToTheNextBufferPair) {
  Place(10, 0.0f);
  DecalMesh* m = DecalRenderer_Get()->head;
  ASSERT_NE(m, nullptr);
  DecalRenderer_Draw(DecalRenderer_Get());
  // An upload steps to the next pair before it writes, so the first one fills pair 1 and leaves
  // the pair used before untouched.
  EXPECT_EQ(m->currentPair, 1u);
  EXPECT_EQ(m->dirty, 0u);
  const uint8_t* uploaded = m->vertexBuffers[1]->buffer->SubresourceMemory(0);
  EXPECT_EQ(std::memcmp(uploaded, m->vertices, m->verticesInUse * sizeof(DecalVertex)), 0);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(m->currentPair, 1u) << "nothing changed, nothing uploaded";
  // A new decal marks the mesh as changed, so the next draw uploads again, into pair 2.
  Place(10, 2.0f);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(m->currentPair, 2u);
  EXPECT_EQ(m->liveDecals, 2u);
  EXPECT_EQ(IndexedDraws().back().count, 3 * m->liveTriangles);
}

TEST_F(DecalDrawTest, ExpiredDecalsAreNotDrawnAndNothingRunsWithoutADevice) {
  Place(10, 0.0f);
  // The fade-in counts as part of the 30 s lifetime, so a decal is gone at 30 + 5 = 35 s; 35.4
  // leaves a small margin.
  AdvanceGameTime(35.4f);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_TRUE(IndexedDraws().empty()) << "30 s shown and 5 s of fade-out have passed";
  // The mesh stays in the list after its last decal has expired; only its live count drops to 0.
  EXPECT_EQ(DecalRenderer_Get()->head->liveDecals, 0u);

  Place(10, 0.0f);
  RenderDevice_Get()->ready = false;
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(Decal_BindMaterial(1), nullptr);
  // Set back before the test ends, so that TearDown finds the device in the state SetUp left it.
  RenderDevice_Get()->ready = true;
  EXPECT_TRUE(IndexedDraws().empty());
  EXPECT_EQ(DecalRenderer_Get()->head->liveDecals, 1u) << "decals are still added without a device";
}

// The decals draw into the geometry buffers (colour, normal, albedo with the
// scene depth) whatever the stage found bound, and give those back.
TEST_F(DecalDrawTest, TheDrawFillsTheGeometryBuffersAndRestoresTheBoundTargets) {
  const RenderTargets* t = RenderTargets_Get();
  ASSERT_NE(t->normalTarget, nullptr);
  // One colour target and no depth differs from what the decal pass binds, so a restore that did
  // nothing would show in the checks below.
  Render_SetRenderTargets(&t->colourTarget, 1, nullptr);
  Place(10, 0.0f);
  DecalRenderer_Draw(DecalRenderer_Get());
  const std::vector<gpu::DrawRecord> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].targetCount, 3u);
  EXPECT_EQ(draws[0].target0, t->colourTarget->view);
  EXPECT_EQ(RenderBindings_Get()->targets[0], t->colourTarget);
  EXPECT_EQ(RenderBindings_Get()->targets[1], nullptr);
  EXPECT_EQ(RenderBindings_Get()->depth, nullptr);
}

// The stand-in's programs: the vertex program places the vertex through the
// frame's view-projection, moves the atlas coordinates by the wobble scroll
// and fades by the vertex's spawn time (a table of ages: fading in, shown,
// fading out, gone, and a fade-in of no length); the pixel programs discard
// below 0.05 and fill the three targets, the opaque one keeping the view
// distance and material row, the blended one taking the alpha in all three.
TEST_F(DecalDrawTest, TheProgramsPlaceFadeAndFillTheGeometryBuffers) {
  StaticDecalPrograms_Register();
  const gpu::RasterVertexProgram vs = gpu::Raster_VertexProgram(kStaticDecalVsProgram);
  const gpu::RasterPixelProgram opaque = gpu::Raster_PixelProgram(kStaticDecalOpaquePsProgram);
  const gpu::RasterPixelProgram blended = gpu::Raster_PixelProgram(kStaticDecalBlendedPsProgram);
  ASSERT_TRUE(vs && opaque && blended);
  gpu::Device* dev = RenderDevice_Get()->device;
  gpu::Context* ctx = RenderDevice_Get()->context;
  std::vector<gpu::Resource*> buffers;
  // Each call makes a new buffer and keeps it in the list, because it must outlive the program run
  // that reads it; all are released at the end.
  auto bind = [&](uint32_t stage, uint32_t slot, const void* bytes, uint32_t size) {
    const gpu::BufferDesc bd{size, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{bytes, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    ctx->SetConstantBuffers(stage, slot, 1, &b);
    buffers.push_back(b);
  };
  float frame[48] = {};
  for (int i = 0; i < 4; ++i) frame[32 + 5 * i] = 1.0f;  // the view-projection at 128: identity, then
  // Positions are row vectors, so the last row holds the offset: x = 0.5 + 1 = 1.5, and w is 2
  // whatever the position.
  frame[44] = 1.0f, frame[47] = 2.0f;                     // x + 1 and w 2
  bind(gpu::kStageVertex, 0, frame, sizeof frame);
  DecalVertex v{};
  v.position[0] = 0.5f, v.position[1] = 0.25f, v.position[2] = 0.75f;
  v.texcoord[0] = 0.25f, v.texcoord[1] = 0.5f, v.texcoord[2] = 10.0f, v.texcoord[3] = 1.0f;  // spawned at 10 s
  v.normal[2] = 1.0f;
  struct Age {
    // Ages count from the spawn at 10 s. Age 1 of a 2 s fade-in gives 0.5; 15 is fully shown; 32
    // is 2 s into the 4 s fade-out, 0.5; 35 is past the end at 34. The last case, age 0 with no
    // fade-in, must give 1 and not divide zero by zero.
    float now, fadeIn, alpha;
  };
  // Fade-in 2 s, fade-out 4 s, lifetime 30 s.
  for (const Age& a : {Age{11.0f, 2.0f, 0.5f}, Age{25.0f, 2.0f, 1.0f}, Age{42.0f, 2.0f, 0.5f},
                       Age{45.0f, 2.0f, 0.0f}, Age{10.0f, 0.0f, 1.0f}}) {
    // Same layout as the constants the renderer writes. The scroll moves u from 0.25 to 0.375 and
    // v from 0.5 to 0.25.
    const float k[8] = {a.now, a.fadeIn, 4.0f, 30.0f, 0.125f, -0.25f, 0.0f, 0.0f};
    bind(gpu::kStageVertex, kDecalConstantsSlot, k, sizeof k);
    gpu::RasterVertex out{};
    vs(gpu::RasterEnv{ctx}, reinterpret_cast<const uint8_t*>(&v), 0, &out);
    EXPECT_FLOAT_EQ(out.pos[0], 1.5f);
    EXPECT_FLOAT_EQ(out.pos[1], 0.25f);
    EXPECT_FLOAT_EQ(out.pos[3], 2.0f);
    EXPECT_FLOAT_EQ(out.v[0], 0.375f) << "u moved by the scroll";
    EXPECT_FLOAT_EQ(out.v[1], 0.25f);
    EXPECT_NEAR(out.v[2], a.alpha, 1e-6f) << "fade at " << a.now << " s";
    EXPECT_FLOAT_EQ(out.v[5], 1.0f) << "the normal's z";
    EXPECT_FLOAT_EQ(out.v[6], 2.0f) << "the view distance";
  }
  // No material maps or constants bound: albedo white, row 0.
  gpu::RasterPixel px{};
  // The pixel input uses the vertex output's numbering: 2 is the fade, 3 to 5 the normal, 6 the
  // view distance.
  px.v[5] = 1.0f, px.v[6] = 7.0f;
  float out[16];
  px.v[2] = 0.04f;
  EXPECT_FALSE(opaque(gpu::RasterEnv{ctx}, px, out)) << "below 0.05: discarded";
  px.v[2] = 0.5f;
  ASSERT_TRUE(opaque(gpu::RasterEnv{ctx}, px, out));
  // Each target takes four floats: colour from 0, normal from 4, albedo from 8. The opaque program
  // puts the fade in the first alpha only; 7 keeps the view distance and 11 the material row.
  EXPECT_FLOAT_EQ(out[0], kWorldMeshAmbient[0]);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  EXPECT_FLOAT_EQ(out[4], 1.0f) << "the normal +z encoded";
  EXPECT_FLOAT_EQ(out[5], 0.0f);
  EXPECT_FLOAT_EQ(out[7], 7.0f);
  EXPECT_FLOAT_EQ(out[8], 1.0f);
  EXPECT_FLOAT_EQ(out[11], 0.0f);
  ASSERT_TRUE(blended(gpu::RasterEnv{ctx}, px, out));
  // The blended program writes the fade of 0.5 as the alpha of all three targets, in place of the
  // distance and the row.
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  EXPECT_FLOAT_EQ(out[7], 0.5f);
  EXPECT_FLOAT_EQ(out[11], 0.5f);
  // Unbinds the buffers before their references are dropped, so the context is not left pointing
  // at released ones.
  ctx->ClearState();
  for (gpu::Resource* b : buffers) b->Release();
}

}  // namespace decal_draw_test
