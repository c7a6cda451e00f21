// The world-mesh passes' range steps and the water on the device stand-in:
// which rasterizer state and shader key a range draws with in the plain and
// lit paths, when a material pair is bound again, the alpha-tested casters'
// texture and constants, the water constants as uploaded (with and without
// normal maps, without a sun), the effects of layer 4 drawn before the
// water, and the water shader's reference kernels.
#include <cstring>
#include <string>
#include <vector>

#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_caches.h"
#include "render/core/options/graphics_options.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/lighting/level_probes.h"
#include "render/scene/lighting/scene_passes.h"
#include "resources/effects/fog_chunks.h"
#include "render/scene/meshes/world_passes.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/materials/material_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace world_passes_test {

// The ids run on from 401, so kWaterMapped is 406; 0 is not among them and can stand for "no
// material" in the tables below.
enum : uint32_t { kPlain = 401, kDecalLike, kVariant, kOther, kWater, kWaterMapped };

// Safe to call again for an id that exists: the record then comes back through `existing`. Flags
// and key are overwritten on each call, so a test that wants another key must set it after this
// returns.
MaterialRecord* MakeMaterial(uint32_t id, uint32_t flags) {
  MaterialRecord* existing = nullptr;
  MaterialRecord* m = Material_GetOrCreate(id, &existing);
  if (!m) m = existing;
  m->flags = flags;
  m->shaderKey = 0x1000;
  return m;
}

struct Hooked {
  std::vector<std::pair<int32_t, int32_t>> pairs;
};
// The hook lambda captures nothing and can only reach a global. The pairs outlive a test, so a
// user clears them first.
Hooked g_hooked;

// Writes the layer into the same call list as the water's own entries, so one list shows their
// order.
class RecordingEffects final : public RenderEffectsAnswers {
 public:
  void Fx_DrawLayer(int32_t layer) override { ScenePasses_Record("Fx_DrawLayer", layer); }
};

// Gives each test a started device, four world materials, zeroed pass statistics and a bound
// triangle. The counters add up within a test, so the expected values are running totals since
// SetUp.
class WorldPassesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    for (uint32_t id : {kPlain, kOther}) MakeMaterial(id, 0);
    MakeMaterial(kDecalLike, kWorldMeshBiasedFlag);
    MakeMaterial(kVariant, kWorldMeshVariantFlag);
    WorldPasses_ResetStats();
    range.indexCount = 3;
    // The draws read no buffers of their own: give them one triangle.
    const uint16_t indices[3] = {0, 1, 2};
    // Three vertices of 18 floats, 72 bytes each, matching the stride bound below. The contents
    // don't matter, since the tests look at state and constants and not at pixels.
    const float vertices[3 * 18] = {};
    ib = GpuBuffer_CreateIndex(sizeof indices, indices, kGpuUsageImmutable, kGpuCpuNone);
    vb = GpuBuffer_CreateVertex(sizeof vertices, vertices, kGpuUsageImmutable, kGpuCpuNone);
    RenderDevice_Get()->context->SetIndexBuffer(ib->buffer, 57, 0);
    Render_BindVertexBuffer(vb, 72, 0, 0);
  }
  // Hooks and recording are global and would carry over into the next test. A test's effects
  // object is a local of its body, so the installed pointer is cleared before the renderer is
  // taken down. Bindings go before the buffers they refer to, and the base fixture goes last.
  void TearDown() override {
    WorldMesh_SetMaterialChangeHook(nullptr);
    RenderEffectsAnswers_Install(nullptr);
    ScenePasses_SetRecording(false);
    ScenePasses_ClearCalls();
    Render_ClearBindings();
    GpuObject_Drop(ib);
    GpuObject_Drop(vb);
    WorldMesh_Release();
    Materials_Release(true);
    RenderTest::TearDown();
  }
  static const MaterialRecord* M(uint32_t id) { return Material_Find(id, false); }
  static gpu::State* Rasterizer() { return RenderDevice_Get()->context->BoundRasterizer(); }
  EnvironmentRange range{};
  GpuBuffer* ib = nullptr;
  GpuBuffer* vb = nullptr;
};

TEST_F(WorldPassesTest, TheBiasedStateAndTheVariantKeyBelongToTheLitPath) {
  ASSERT_TRUE(WorldMesh_BeginPass(false));
  WorldMeshMaterialCells cells;
  // The same flagged material is drawn plain and then lit, so a difference in state can only come
  // from the path taken.
  WorldMesh_DrawRange(0, range, M(kDecalLike), nullptr, &cells);
  EXPECT_EQ(Rasterizer(), WorldPasses_RasterizerState(0)) << "plain ranges keep the world state";
  WorldMesh_DrawRangeLit(0, 1, range, M(kDecalLike), nullptr, &cells);
  EXPECT_EQ(Rasterizer(), WorldPasses_RasterizerState(1));
  // Follows a biased draw on purpose: the world state has to be set again, not merely left alone.
  WorldMesh_DrawRangeLit(1, 2, range, M(kPlain), nullptr, &cells);
  EXPECT_EQ(Rasterizer(), WorldPasses_RasterizerState(0)) << "a lit range without flag bit 0";
  // The variant flag leaves the key at 0x1000 here; the lit draw of mode 1 below adds
  // kWorldMeshVariantKeyBit to it.
  WorldMesh_DrawRange(3, range, M(kVariant), nullptr, &cells);
  EXPECT_EQ(WorldPasses_Stats()->lastKey, 0x1000u);
  WorldMesh_DrawRangeLit(1, 4, range, M(kVariant), nullptr, &cells);
  EXPECT_EQ(WorldPasses_Stats()->lastKey, 0x1000u + kWorldMeshVariantKeyBit);
  WorldMesh_EndPass();
  // Of the five draws only the lit one with kDecalLike counts; its plain draw does not.
  EXPECT_EQ(WorldPasses_Stats()->biasedDraws, 1u);
  EXPECT_EQ(Draws().size(), 5u);
}

// A range drawn with one material twice loses its second material when a
// variant exists for the material's key, the parallax bits dropped while
// parallax mapping is off.
TEST_F(WorldPassesTest, PreparingMaterialsDropsTheRepeatedSecondWhereAVariantExists) {
  struct Case {
    const char* what;
    uint64_t key;
    bool parallax;
    uint32_t second;  // 0: the range's own material
    bool cleared;
  };
  const Case cases[] = {
      {"a variant for the key", 0x1000, true, 0, true},
      {"no variant for the key", 0x2000, true, 0, false},
      {"parallax bits with parallax on", 0x1000 | kWorldMeshParallaxBits, true, 0, false},
      {"parallax bits with parallax off", 0x1000 | kWorldMeshParallaxBits, false, 0, true},
      {"two different materials", 0x1000, true, kOther, false},
  };
  // The bytes are never run. Only the presence of an entry under 0x1000 matters to the lookup.
  const uint8_t code[8] = {1};
  bool present = false;
  MaterialShaders_Add(0x1000, code, sizeof code, &present);
  GraphicsOptions* options = GraphicsOptions_Get();
  const GraphicsOptions saved = *options;
  options->motionBlur = true;  // keeps the same bits in the key
  for (const Case& c : cases) {
    // The key is set after the call because MakeMaterial puts 0x1000 back each time. With the
    // parallax bits added, the lookup misses while parallax is on; with it off they are dropped,
    // 0x1000 is found and the second material goes.
    MakeMaterial(kPlain, 0)->shaderKey = c.key;
    options->parallaxMapping = c.parallax;
    EnvironmentRange r[2] = {};
    // This range repeats its material too and would qualify, but only r[1] is handed over, so a
    // change here would mean the step ran outside its list.
    r[0].material = r[0].secondMaterial = kPlain;
    r[1].material = kPlain;
    r[1].secondMaterial = c.second ? c.second : kPlain;
    WorldMesh_PrepareRanges(&r[1], 1);
    EXPECT_EQ(r[1].secondMaterial, c.cleared ? 0u : (c.second ? c.second : uint32_t(kPlain))) << c.what;
    EXPECT_EQ(r[0].secondMaterial, uint32_t(kPlain)) << "outside the list";
  }
  *options = saved;
  // Options and shader cache are shared by the whole process; the added variant would otherwise be
  // found by later tests.
  MaterialCaches_Clear();
}

// Lit ranges of mode 1 take the level's probe light at their box's centre as
// their SH terms; mode 0 and a level without probes sample nothing.
TEST_F(WorldPassesTest, TransparentRangesTakeTheProbeLightAtTheirCentre) {
  // Three probes: the root and one child far from the range, the other
  // child at its centre.
  LightSampleNode nodes[4] = {};
  // A node holds its position in values 0 to 2 and twelve light terms from 3 on. The near probe's
  // terms are 1 to 12, all different, so a swapped order shows; the far ones have 10 throughout.
  // Node 0 stays zero, as the root is node 1.
  for (uint32_t k = 0; k < 12; ++k) {
    nodes[1].values[3 + k] = nodes[3].values[3 + k] = 10.0f;
    nodes[2].values[3 + k] = float(k + 1);
  }
  nodes[1].values[0] = 500.0f;  // split axis 0 in y's low bits
  nodes[3].values[0] = 900.0f;
  nodes[2].values[0] = 2.0f, nodes[2].values[1] = 3.0f, nodes[2].values[2] = 4.0f;
  // The box is stored as minimum and maximum per axis: 1 to 3, 2 to 4 and 3 to 5 give the centre
  // (2, 3, 4), exactly where node 2 sits.
  range.box[0] = 1, range.box[1] = 3, range.box[2] = 2, range.box[3] = 4, range.box[4] = 3, range.box[5] = 5;
  ASSERT_TRUE(WorldMesh_BeginPass(false));
  WorldMeshMaterialCells cells;
  WorldMesh_DrawRangeLit(1, 0, range, M(kPlain), nullptr, &cells);
  EXPECT_EQ(WorldPasses_Stats()->probeSamples, 0u) << "no probes loaded";
  LevelProbes_Set(nodes, 4);
  ASSERT_EQ(LevelProbes_Count(), 4u);
  WorldMesh_DrawRangeLit(0, 1, range, M(kPlain), nullptr, &cells);
  EXPECT_EQ(WorldPasses_Stats()->probeSamples, 0u) << "mode 0 is not lit from the probes";
  WorldMesh_DrawRangeLit(1, 2, range, M(kPlain), nullptr, &cells);
  WorldMesh_EndPass();
  EXPECT_EQ(WorldPasses_Stats()->probeSamples, 1u);
  float sh[12];
  // The terms lead the primitive constants. For the first channel the probe's 1, 2, 3, 4 should
  // arrive as 3, 4.5, 6, 1.5: each times 1.5, with the constant moved to the end. The tolerance
  // leaves room for the far probes' small weight.
  std::memcpy(sh, WorldPasses_Stats()->lastPrimitive, sizeof sh);
  // Nearly all weight on the probe at the centre, every term x 1.5; held as
  // (constant, x, y, z) and uploaded as (x, y, z, constant).
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t k = 0; k < 4; ++k)
      EXPECT_NEAR(sh[4 * c + k], 1.5f * float(4 * c + (k + 1) % 4 + 1), 0.01f) << c << " " << k;
  // TearDown does not unload the probes, so a later lit draw would still sample them.
  LevelProbes_Set(nullptr, 0);
  EXPECT_EQ(LevelProbes_Count(), 0u);
}

TEST_F(WorldPassesTest, APairIsBoundAgainOnlyWhenItChangesAndTheFirstStayingRebindsTheVariant) {
  WorldMesh_SetMaterialChangeHook([](int32_t a, int32_t b) { g_hooked.pairs.emplace_back(a, b); });
  g_hooked.pairs.clear();
  ASSERT_TRUE(WorldMesh_BeginPass(false));
  WorldMeshMaterialCells cells;
  struct Step {
    // The bind counts are totals after the step. The repeated pair adds nothing, a new second
    // beside the same first adds one variant bind, and a new first adds one full bind whatever the
    // second is.
    uint32_t first, second;  // 0: none
    uint32_t fullBinds, variantBinds;
  } steps[] = {{kPlain, 0, 1, 0}, {kPlain, 0, 1, 0}, {kPlain, kOther, 1, 1}, {kOther, kOther, 2, 1}, {kPlain, 0, 3, 1}};
  for (const Step& s : steps) {
    WorldMesh_DrawRange(0, range, M(s.first), s.second ? M(s.second) : nullptr, &cells);
    EXPECT_EQ(WorldPasses_Stats()->fullBinds, s.fullBinds) << s.first << " " << s.second;
    EXPECT_EQ(WorldPasses_Stats()->variantBinds, s.variantBinds) << s.first << " " << s.second;
  }
  // Five steps make four calls, as the repeated pair is silent; a missing second material is
  // reported as -1.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {kPlain, -1}, {kPlain, kOther}, {kOther, kOther}, {kPlain, -1}};
  EXPECT_EQ(g_hooked.pairs, expected);
  WorldMesh_EndPass();
}

TEST_F(WorldPassesTest, AlphaTestedCastersBindTheirTextureAndAnimationOffset) {
  gpu::Context* c = RenderDevice_Get()->context;
  WorldMesh_DrawCasterRange(0, range, M(kPlain), 0);
  // Mode 0 must leave both slots empty. The check comes before the alpha-tested draw, which fills
  // the constant slot.
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageVertex, kWorldMeshCasterParamsSlot), nullptr);
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, kWorldMeshCasterAlphaSlot), nullptr);
  WorldMesh_DrawCasterRange(1, range, M(kPlain), kWorldMeshCasterAlphaMode);
  EXPECT_NE(c->BoundConstantBuffer(gpu::kStageVertex, kWorldMeshCasterParamsSlot), nullptr);
  // An alpha-tested caster counts in both totals.
  EXPECT_EQ(WorldPasses_Stats()->casterDraws, 2u);
  EXPECT_EQ(WorldPasses_Stats()->alphaCasterDraws, 1u);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 2u);
}

TEST_F(WorldPassesTest, WaterDrawsAfterLayerFourWithItsConstants) {
  MaterialRecord* w = MakeMaterial(kWater, 0);
  float* L = w->blockL;
  const float l[13] = {0.1f, 0.2f, 3.0f, -0.1f, 0.05f, 2.0f, 0.25f, 2.0f, 0.5f, 0.3f, 0.2f, 0.4f, 1.5f};
  std::memcpy(L, l, sizeof l);
  const float m[6] = {0.1f, 0.3f, 0.7f, 0.2f, 0.3f, 0.4f};
  std::memcpy(w->blockM, m, sizeof m);
  // An index of -1 means no map, which keeps this material's map flags at 0. The second material
  // differs in having two indices set, so the flags that turn to 1 later come from those.
  for (int32_t& t : w->textureIndex) t = -1;
  MaterialRecord* mapped = MakeMaterial(kWaterMapped, 0);
  std::memcpy(mapped->blockL, l, sizeof l);
  for (int32_t& t : mapped->textureIndex) t = -1;
  mapped->textureIndex[kSlotNormal] = 5;
  mapped->textureIndex[kSlotTransparency] = 6;

  RecordingEffects effects;
  RenderEffectsAnswers_Install(&effects);
  ScenePasses_SetRecording(true);
  // Cleared just before the pass so that entry 0 is the pass's own start.
  ScenePasses_ClearCalls();
  // A precondition for the all-zero shadow block checked below.
  ASSERT_FALSE(ShadowCascades_SunActive());
  ASSERT_TRUE(Water_BeginPass());
  Water_DrawRange(7, range, M(kWater), nullptr);
  uint32_t n = 0;
  const ScenePassCall* calls = ScenePasses_Calls(&n);
  ASSERT_GE(n, 3u);
  EXPECT_STREQ(calls[0].name, "Water_BeginPass");
  EXPECT_STREQ(calls[1].name, "Fx_DrawLayer");
  EXPECT_EQ(calls[1].argument, 4);
  EXPECT_STREQ(calls[2].name, "Water_DrawRange");

  const uint8_t zero[kWaterCsmParamsBytes] = {};
  EXPECT_EQ(std::memcmp(WorldPasses_Stats()->lastCsmParams, zero, sizeof zero), 0) << "no sun: all zero";
  // Points into the live statistics, not at a copy: after the second draw the same two lambdas
  // read the newly uploaded block.
  const uint8_t* p = WorldPasses_Stats()->lastWaterParams;
  auto f = [&](uint32_t at) {
    float v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  auto u = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
  };
  EXPECT_FLOAT_EQ(f(8), 3.0f) << "scroll 1's scale is not timed";
  EXPECT_FLOAT_EQ(f(80), 0.25f);
  EXPECT_FLOAT_EQ(f(84), 2.5f) << "5 / the volumetric depth";
  EXPECT_FLOAT_EQ(f(88), 0.5f);
  EXPECT_FLOAT_EQ(f(92), 0.3f);
  EXPECT_FLOAT_EQ(f(96), 0.2f);
  EXPECT_FLOAT_EQ(f(112), 0.1f);
  EXPECT_EQ(u(108), 0u) << "no normal map";
  EXPECT_EQ(u(124), 0u) << "no second material";
  EXPECT_EQ(u(128), 0u);
  // The block is uploaded at its full size, so the tail past the written fields must be zero and
  // not leftover memory.
  for (uint32_t at = kWaterParamsWritten; at < kWaterParamsBytes; ++at) EXPECT_EQ(p[at], 0u) << at;

  // One material serves as first and second, so the flag at 124 can be told from the earlier draw,
  // where the second was null.
  Water_DrawRange(8, range, M(kWaterMapped), M(kWaterMapped));
  EXPECT_EQ(u(108), 1u);
  EXPECT_EQ(u(124), 1u) << "the second material's normal map";
  EXPECT_EQ(u(128), 1u) << "the transparency map";
  EXPECT_EQ(RenderDevice_Get()->context->BoundRasterizer(), WorldPasses_RasterizerState(2));
  EXPECT_EQ(WorldPasses_Stats()->waterDraws, 2u);
}

TEST(WaterKernelTest, FresnelRefractionAndOpacityFollowTheSurfaceAndTheDepthBehind) {
  struct Row {
    float vDotN, fresnel;
  } rows[] = {{1.0f, 0.3f}, {0.0f, 1.0f}, {0.5f, 0.3f + 0.7f * 0.125f}};
  // The rows fit 0.3 + 0.7 (1 - v.n)^3: 0.3 looking straight down, 1 at grazing, and 0.3875 at one
  // half.
  for (const Row& r : rows) EXPECT_FLOAT_EQ(Water_Fresnel(r.vDotN), r.fresnel) << r.vDotN;
  // Water at 10 m, the scene behind at 14 m.
  const WaterRefraction behind = Water_Refract(0.5f, 0.5f, 14.0f, 10.0f, 0.01f, -0.02f, 12.0f);
  // The shifted sample is 12 m away, behind the water at 10, so its coordinates and distance
  // replace the unshifted ones. At 8 m it would show something in front of the surface, and the
  // original 0.5 and 14 m are kept.
  EXPECT_TRUE(behind.shifted);
  EXPECT_FLOAT_EQ(behind.u, 0.51f);
  EXPECT_FLOAT_EQ(behind.sceneDistance, 12.0f);
  const WaterRefraction inFront = Water_Refract(0.5f, 0.5f, 14.0f, 10.0f, 0.01f, -0.02f, 8.0f);
  EXPECT_FALSE(inFront.shifted) << "the shifted sample lies in front of the water";
  EXPECT_FLOAT_EQ(inFront.u, 0.5f);
  EXPECT_FLOAT_EQ(inFront.sceneDistance, 14.0f);
  // The water thickness is measured against a fifth of the depth, 0.4 m here: 0.5 m is past it,
  // 0.3 m is three quarters of it, 0.2 m is half. A scene point nearer than the water gives a
  // negative thickness, held at 0.
  EXPECT_FLOAT_EQ(Water_Opacity(10.5f, 10.0f, 2.0f), 1.0f) << "opaque from a fifth of the depth on";
  EXPECT_LT(Water_Opacity(10.3f, 10.0f, 2.0f), 1.0f);
  EXPECT_NEAR(Water_Opacity(10.2f, 10.0f, 2.0f), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Water_Opacity(9.0f, 10.0f, 2.0f), 0.0f);
}

}  // namespace world_passes_test
