// Static decals on the device stand-in: the GPU objects, the one indexed
// draw per material with its shaders and "DecalConstants", the lazy upload
// to the next buffer pair, and nothing at all without a device.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/tests/decal_fixture.h"
#include "resources/materials/material_table.h"

namespace decal_draw_test {
using namespace decal_fixture;

class DecalDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    Materials_Release(true);
    DecalModules_SetUp();
    DecalWriterType blended = Material(2);
    blended.wobble[0] = 1.0f;
    blended.wobble[2] = 0.5f;
    LoadDecals({Material(1), blended}, {Set(10, 1), Set(11, 2)});
    MakeMaterial(501, 0);
    MakeMaterial(502, 2);
    PhenWriterLevel level;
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
    if (!m) m = existing;
    ASSERT_NE(m, nullptr);
    m->blendMode = blend;
  }
  static void Place(uint32_t set, float x) {
    const DecalPlacement p = Placement(set, Vec3{x, 0, 0}, Vec3{0, -1, 0});
    Decal_Place(&p);
    ASSERT_EQ(Decal_LastPolygonCount(), 1u);
  }
  static std::vector<gpu::DrawRecord> IndexedDraws() { return Draws(); }
  static uint64_t ShaderHash(const GpuShader* s) { return s && s->shader ? s->shader->Hash() : 0; }
};

TEST_F(DecalDrawTest, OneIndexedDrawPerMaterialWithItsShaderAndConstants) {
  const DecalGpuObjects* gpu = Decals_Gpu();
  ASSERT_NE(gpu->vertexShader, nullptr);
  ASSERT_NE(gpu->layout, nullptr);
  ASSERT_NE(gpu->constants, nullptr);
  EXPECT_EQ(gpu->vertexShader->codeSize, 3604u);
  EXPECT_EQ(gpu->pixelOpaque->codeSize, 8712u);
  EXPECT_EQ(gpu->pixelBlended->codeSize, 8688u);
  EXPECT_EQ(gpu->rasterizer->desc.cullMode, 0u);
  EXPECT_EQ(gpu->rasterizer->desc.depthBias, -256);
  EXPECT_EQ(gpu->rasterizer->desc.slopeScaledDepthBias, -3.0f);

  Place(10, 0.0f);
  Place(10, 2.0f);
  Place(11, 4.0f);
  DecalRenderer_Draw(DecalRenderer_Get());
  const std::vector<gpu::DrawRecord> draws = IndexedDraws();
  ASSERT_EQ(draws.size(), 2u) << "one draw per material";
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
  EXPECT_EQ(m->currentPair, 1u);
  EXPECT_EQ(m->dirty, 0u);
  const uint8_t* uploaded = m->vertexBuffers[1]->buffer->SubresourceMemory(0);
  EXPECT_EQ(std::memcmp(uploaded, m->vertices, m->verticesInUse * sizeof(DecalVertex)), 0);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(m->currentPair, 1u) << "nothing changed, nothing uploaded";
  Place(10, 2.0f);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(m->currentPair, 2u);
  EXPECT_EQ(m->liveDecals, 2u);
  EXPECT_EQ(IndexedDraws().back().count, 3 * m->liveTriangles);
}

TEST_F(DecalDrawTest, ExpiredDecalsAreNotDrawnAndNothingRunsWithoutADevice) {
  Place(10, 0.0f);
  AdvanceGameTime(35.4f);
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_TRUE(IndexedDraws().empty()) << "30 s shown and 5 s of fade-out have passed";
  EXPECT_EQ(DecalRenderer_Get()->head->liveDecals, 0u);

  Place(10, 0.0f);
  RenderDevice_Get()->ready = false;
  DecalRenderer_Draw(DecalRenderer_Get());
  EXPECT_EQ(Decal_BindMaterial(1), nullptr);
  RenderDevice_Get()->ready = true;
  EXPECT_TRUE(IndexedDraws().empty());
  EXPECT_EQ(DecalRenderer_Get()->head->liveDecals, 1u) << "decals are still added without a device";
}

}  // namespace decal_draw_test
