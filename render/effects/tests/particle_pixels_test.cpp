// The particle renderer on the device stand-in with its programs run by the
// software rasteriser: one emitter's quads drawn into a small target cover
// the pixels they project to in the particles' colour, tested against the
// scene depth (or not, drawn over everything); a texture of -1 is not
// drawn; an absent permutation keeps the program bound before; the buffer
// stays mapped while the emitters write and is unmapped before it is drawn;
// the heat-haze entries draw after the layer over a copy of the scene;
// crossfaded frames blend, soft particles fade before the scene, fogged
// ones take the fog's colour by its ramp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu_raster.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/particles/fx_worker.h"
#include "render/effects/particles/particle_emitter.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/particles/particle_shaders.h"
#include "render/effects/particles/trail_emitter.h"
#include "render/scene/atmosphere/fog.h"
#include "resources/effects/effect_definitions.h"
#include "resources/effects/fx_templates.h"
#include "tools/effect_chunk_writer.h"

namespace particle_pixels_test {

constexpr uint32_t kSide = 64;
constexpr int32_t kTexture = 5;
constexpr uint32_t kEmitter = 0xF1, kParticle = 0xF2, kTemplate = 0xF3;

class SeeingBackend : public FxBackend {
 public:
  bool CameraActive() override { return true; }
  bool BoxVisibleCached(uint32_t*, const Aabb&) override { return true; }
};

void Constant(Curve* c, float v) {
  Curve_SetSampleCount(c, 1);
  c->samples[0] = v;
}
void Constant3(Vec3Curve* c, float x, float y, float z) {
  Vec3Curve_SetSampleCount(c, 1);
  c->samples[0] = x, c->samples[1] = y, c->samples[2] = z;
}

class ParticlePixelsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start(kSide, kSide);
    BlendStates_Create();
    gpu::Raster_Enable(true);
    FxBackend_Install(&backend);
    Fx_SetEnabled(true);
    Fx_ResetIds();
    Fx_SetEmitterFactories(&ParticleEmitter_Create, &TrailEmitter_Create);
    PfxCamera camera;
    camera.valid = true;
    camera.position = Vec3{0, 0, -1};
    camera.right = Vec3{1, 0, 0};
    camera.up = Vec3{0, 1, 0};
    camera.forward = Vec3{0, 0, 1};
    Pfx_SetCamera(camera);
    Pfx_Init();
    const std::vector<uint8_t> plain = PfxPixelBlob(0);
    Pfx_PrecompileShader(0, uint32_t(plain.size()), plain.data());
    // A white opaque texture, and a target of our own whose bytes read back.
    const std::vector<uint8_t> white(4 * 4 * 4, 0xFF);
    GpuTexture* texture = GpuTexture_Create2D(kGpuFormatBGRA8Srgb, kGpuBindShaderResource, 4, 4, 0, 0, white.data());
    Texture_StoreBase(kTexture, texture);
    GpuObject_Release(texture);
    colour = GpuTexture_Create2D(kGpuFormatRGBA8, kGpuBindShaderResource | kGpuBindRenderTarget, kSide, kSide, 0, 0,
                                 nullptr);
    target = GpuRenderTarget_Create(colour, kGpuFormatNone);
    // The frame constants' view-projection is the identity: world x and y
    // are clip x and y, z the depth.
    std::vector<uint8_t> frame(kFrameConstantsBytes, 0);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(frame.data() + 128, identity, sizeof identity);
    const float unpack[2] = {1.0f, 2.0f};
    std::memcpy(frame.data() + 408, unpack, sizeof unpack);
    GpuConstantBuffer_Update(RenderFrame_Get()->frameConstants, kFrameConstantsBytes, frame.data());
    Render_BindConstantBuffer(kGpuStageVertex, 0, RenderFrame_Get()->frameConstants);
    Render_BindConstantBuffer(kGpuStagePixel, 0, RenderFrame_Get()->frameConstants);
    Render_SetViewport(0, 0, float(kSide), float(kSide));
    Render_SetScissor(0, 0, int32_t(kSide), int32_t(kSide));
  }
  void TearDown() override {
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
    Fx_ResetIds();
    Fx_SetEmitterFactories(nullptr, nullptr);
    Pfx_Release();
    Pfx_SetCamera(PfxCamera{});
    FxBackend_Install(nullptr);
    Render_UnbindRenderTargets();
    RenderDevice_Get()->context->ClearState();
    GpuObject_Drop(target);
    GpuObject_Drop(colour);
    Texture_ReleaseBase(kTexture);
    BlendStates_Release();
    gpu::Raster_Enable(false);
    RenderTest::TearDown();
  }
  // One still particle of size `size` at `at`, coloured (1, 0.5, 0.25, 1).
  EffectInstance* Emit(const Vec3& at, float size, int32_t texture, uint32_t spawnFlags = 0, uint32_t blendMode = 1,
                       float softDepthScale = 0.0f) {
    auto* p = new ParticleDef;
    p->lifetime = 10.0f;
    p->flags = kParticleFixedAngle;
    Vec4Curve_SetSampleCount(&p->colour, 1);
    const float rgba[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    std::memcpy(p->colour.samples, rgba, sizeof rgba);
    Constant(&p->size, size);
    Constant(&p->rotation, 0.0f);
    Constant(&p->sizeVariance, 0.0f);
    p->frames.texture = texture;
    p->frames.blendMode = blendMode;
    p->softDepthScale = softDepthScale;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreParticle), kParticle, p);
    particle = p;
    auto* e = new EmitterDef;
    e->particleDefId = kParticle;
    e->maxParticles = 1;
    e->flags = kEmitterBurst;
    Constant(&e->speed, 0.0f);
    Constant3(&e->direction, 0, 0, 0);
    Constant(&e->speedVariance, 0.0f);
    Constant3(&e->spread, 0, 0, 0);
    Constant(&e->rate, 0.0f);
    Constant(&e->spawnChance, 1.0f);
    Constant(&e->acceleration, 0.0f);
    Constant(&e->noise, 0.0f);
    e->duration = 100.0f;
    FxAssetStore_Insert(FxAssetStore_Get(kFxStoreEmitter), kEmitter, e);
    EffectTemplateWriter_AddToStore(kTemplate, 100.0f, {kEmitter}, 0, false);
    auto* fx = new EffectInstance;
    EffectInstance_Construct(fx, 15);
    EffectInstance_Start(fx, at, Matrix3_Identity(), kTemplate, nullptr, 15, 42);
    fx->kind |= spawnFlags;
    return fx;
  }
  // The frame: clears, the map, the emitter's update (as the worker runs
  // it), then layer 0's draw.
  void Frame(EffectInstance* fx, float sceneDepth) {
    Clear(fx, sceneDepth);
    Pfx_BeginDraw(0);
    EXPECT_FALSE(Pfx_Mapped());
    fx->emitters[0]->Render();
    Pfx_EndDraw(0);
  }
  void Clear(EffectInstance* fx, float sceneDepth) {
    gpu::Context* c = RenderDevice_Get()->context;
    const float black[4] = {0, 0, 0, 0};
    c->ClearRenderTarget(target->view, black);
    c->ClearDepthStencil(RenderTargets_Get()->depth->depthView, 1, sceneDepth, 0);
    Render_SetRenderTarget(target, RenderTargets_Get()->depth);
    ASSERT_TRUE(Pfx_MapVertexBuffer());
    fx->emitters[0]->Update(0.1f, 0, true);
    EXPECT_TRUE(Pfx_Mapped()) << "the buffer stays mapped until the layer draws";
  }
  // Covered pixels (any colour) and the colour at the centre.
  uint32_t Covered(uint8_t centre[4]) const {
    const uint8_t* px = colour->resource->SubresourceMemory(0);
    uint32_t n = 0;
    for (uint32_t i = 0; i < kSide * kSide; ++i) n += (px[4 * i] | px[4 * i + 1] | px[4 * i + 2]) != 0;
    std::memcpy(centre, px + 4 * (kSide / 2 * kSide + kSide / 2), 4);
    return n;
  }
  SeeingBackend backend;
  ParticleDef* particle = nullptr;
  GpuTexture* colour = nullptr;
  GpuRenderTarget* target = nullptr;
};

TEST_F(ParticlePixelsTest, AQuadCoversThePixelsItProjectsToInItsColourUnlessTheSceneIsNearer) {
  const std::vector<uint8_t> soft = PfxPixelBlob(kPfxKeySoft);
  Pfx_PrecompileShader(kPfxKeySoft, uint32_t(soft.size()), soft.data());
  struct Case {
    float sceneDepth;
    uint32_t spawnFlags;
    float softDepthScale;
    uint32_t covered;
    int red;  // at the centre
  };
  // The quad: half-size 0.25 in clip space at depth 0.5, 16 x 16 pixels of
  // 64 x 64. The frame's depth unpack (1, 2) makes device depth d the view
  // depth 1 / (2 - d).
  const Case cases[] = {
      {1.0f, 0, 0.0f, 256, 255},                       // in front of the cleared depth
      {0.3f, 0, 0.0f, 0, 0},                           // behind the scene: tested away
      {0.3f, kEffectSpawnSecondLayer, 0.0f, 256, 255},  // drawn over everything
      {1.0f, 0, 0.1f, 256, 255},                       // soft, far from the scene behind
      {0.52f, 0, 0.1f, 256, 46},                       // soft, 0.009 before it: alpha 0.009 / 0.05
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sceneDepth << " " << k.spawnFlags << " " << k.softDepthScale);
    EffectInstance* fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, kTexture, k.spawnFlags, 1, k.softDepthScale);
    const uint32_t errors = gpu::ValidationErrors();
    Frame(fx, k.sceneDepth);
    uint8_t centre[4];
    EXPECT_EQ(Covered(centre), k.covered);
    EXPECT_NEAR(centre[0], k.red, 3);
    if (k.red == 255) {
      EXPECT_NEAR(centre[1], 128, 1);
      EXPECT_NEAR(centre[2], 64, 1);
    }
    EXPECT_EQ(Pfx_Material().depthStencil, k.spawnFlags ? 0u : 2u);
    EXPECT_EQ(Pfx_Material().boundKey, k.softDepthScale > 0.0f ? uint64_t(kPfxKeySoft) : 0u);
    EXPECT_EQ(gpu::ValidationErrors(), errors) << "no draw from a mapped buffer, no hazard with the depth";
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
  }
}

TEST_F(ParticlePixelsTest, NoTextureIsNotDrawnAndAnAbsentPermutationKeepsTheBoundProgram) {
  EffectInstance* fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, -1);
  Frame(fx, 1.0f);
  uint8_t centre[4];
  EXPECT_EQ(Covered(centre), 0u);
  EXPECT_TRUE(Draws().empty()) << "texture -1: nothing drawn";
  Fx_DestroyAllInstances();
  Fx_ClearAssets();

  // Fog has no permutation here: the plain program drawn before stays.
  fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, kTexture);
  Frame(fx, 1.0f);
  const std::vector<gpu::DrawRecord> first = Draws();
  ASSERT_EQ(first.size(), 1u);
  Pfx_BindMaterial(kTexture, false, 0.0f, true, 1, false);
  EXPECT_EQ(Pfx_Material().key, uint64_t(kPfxKeyFog));
  EXPECT_EQ(Pfx_Material().boundKey, 0u);
  Pfx_DrawVertices(static_cast<ParticleEmitter*>(fx->emitters[0])->vertexStart, 6, false, 1);
  const std::vector<gpu::DrawRecord> both = Draws();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].shaders[0], first[0].shaders[0]);
  EXPECT_NE(both[1].shaders[0], 0u);
}

TEST_F(ParticlePixelsTest, CrossfadedFramesBlendByTheirWeight) {
  const std::vector<uint8_t> crossfade = PfxPixelBlob(kPfxKeyCrossfade);
  Pfx_PrecompileShader(kPfxKeyCrossfade, uint32_t(crossfade.size()), crossfade.data());
  // Four texels, B G R A: two red, two blue; frame A the red half, B the blue.
  const uint8_t texels[16] = {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  GpuTexture* halves = GpuTexture_Create2D(kGpuFormatBGRA8Srgb, kGpuBindShaderResource, 4, 1, 0, 0, texels);
  Texture_StoreBase(kTexture + 1, halves);
  GpuObject_Release(halves);
  EffectInstance* fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, kTexture + 1);
  FrameTable& t = particle->frames;
  ASSERT_TRUE(FrameTable_Reserve(&t, 2));
  t.frames[0] = TextureFrame{0.0f, 0.0f, 0.5f, 1.0f, 0.0f};
  t.frames[1] = TextureFrame{0.5f, 0.0f, 1.0f, 1.0f, 0.0f};
  t.frameCount = 2;
  t.framesByRate = true;
  t.crossfadeFrames = true;
  // Born 0.1 s back of a 10 s life at 2.5 frames a second: a quarter of
  // the way from A to B, A weighs 0.75.
  t.frameRate = 2.5f;
  Frame(fx, 1.0f);
  uint8_t centre[4];
  EXPECT_EQ(Covered(centre), 256u);
  EXPECT_NEAR(centre[0], 191, 2) << "0.75 of red";
  EXPECT_EQ(centre[1], 0);
  EXPECT_NEAR(centre[2], 16, 2) << "0.25 of blue x the colour's 0.25";
  Texture_ReleaseBase(kTexture + 1);
}

TEST_F(ParticlePixelsTest, FoggedParticlesMoveTowardsTheFogByTheRamp) {
  const std::vector<uint8_t> fog = PfxPixelBlob(kPfxKeyFog);
  Pfx_PrecompileShader(kPfxKeyFog, uint32_t(fog.size()), fog.data());
  // "FogParams" at constant slot 12 and a ramp of 0.5 all along at slot 30,
  // as the fog module leaves them bound for the frame: blue fog.
  FogParams params{};
  params.colour[2] = 1.0f;
  params.rcpDepth = 0.01f;
  params.farClip = 2000.0f;
  params.enabled = 1;
  GpuConstantBuffer* constants = GpuConstantBuffer_Create(sizeof params);
  GpuConstantBuffer_Update(constants, sizeof params, &params);
  const float half[2] = {0.5f, 0.5f};
  GpuTexture* ramp = GpuTexture_Create2D(kGpuFormatR32Float, kGpuBindShaderResource, 2, 1, 0, 0, half);
  Render_BindConstantBuffer(kGpuStagePixel, kFogConstantSlot, constants);
  Render_BindShaderResource(kGpuStagePixel, kFogRampSlot, ramp);
  EffectInstance* fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, kTexture);
  particle->flags |= kParticleFog;
  Frame(fx, 1.0f);
  uint8_t centre[4];
  EXPECT_EQ(Covered(centre), 256u);
  EXPECT_EQ(Pfx_Material().boundKey, uint64_t(kPfxKeyFog));
  EXPECT_NEAR(centre[0], 128, 2) << "half way from 1 to the fog's 0";
  EXPECT_NEAR(centre[1], 64, 2);
  EXPECT_NEAR(centre[2], 159, 2) << "half way from 0.25 to the fog's 1";
  Render_BindConstantBuffer(kGpuStagePixel, kFogConstantSlot, nullptr);
  Render_BindShaderResource(kGpuStagePixel, kFogRampSlot, nullptr);
  GpuObject_Release(constants);
  GpuObject_Release(ramp);
}

TEST_F(ParticlePixelsTest, TheHeatHazePassDrawsTheSceneCopyWithBlendOneAfterTheLayer) {
  const std::vector<uint8_t> haze = PfxPixelBlob(kPfxKeyHeatHaze);
  Pfx_PrecompileShader(kPfxKeyHeatHaze, uint32_t(haze.size()), haze.data());
  RenderFrame_Get()->plainCopy = true;
  // The scene's colour is green; the haze quad shows (a moved sample of) it
  // in our black target.
  const float green[4] = {0, 1, 0, 1};
  RenderDevice_Get()->context->ClearRenderTarget(RenderTargets_Get()->colourTarget->view, green);
  EffectInstance* fx = Emit(Vec3{0, 0, 0.5f}, 0.25f, kTexture, 0, 11);
  Clear(fx, 1.0f);
  EffectEmitter* e = fx->emitters[0];
  ASSERT_TRUE(EffectRenderList_Add(Fx_Layer(0), e, e->GetSortKey(0)));
  Fx_DrawLayer(0);
  RenderFrame_Get()->plainCopy = false;
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u) << "only in the haze pass";
  EXPECT_EQ(Pfx_Material().key, uint64_t(kPfxKeyHeatHaze));
  EXPECT_EQ(Pfx_Material().blend, 1u);
  EXPECT_FALSE(Fx_HeatHazePass());
  uint8_t centre[4];
  EXPECT_EQ(Covered(centre), 256u);
  EXPECT_EQ(centre[0], 0);
  EXPECT_EQ(centre[1], 255);
  EXPECT_EQ(centre[2], 0);
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 2), nullptr) << "the copy is unbound after";
}

TEST_F(ParticlePixelsTest, LayerTwoDrawsBehindTheSceneAndTheOthersReadItsDepth) {
  Render_SetRenderTarget(target, RenderTargets_Get()->depth);
  Pfx_BeginDraw(2);
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1), nullptr)
      << "an empty layer takes no copy of the depth";
  Pfx_EndDraw(2);
  EffectInstance* fx = Emit(Vec3{0, 0, 1.5f}, 0.25f, kTexture);
  ASSERT_TRUE(EffectRenderList_Add(Fx_Layer(2), fx->emitters[0], fx->emitters[0]->GetSortKey(0)));
  Pfx_BeginDraw(2);
  EXPECT_FLOAT_EQ(RenderBindings_Get()->viewport.minDepth, 0.999f);
  EXPECT_EQ(RenderDevice_Get()->context->BoundDepth(), RenderTargets_Get()->depth->depthView)
      << "the writable depth stays bound";
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1),
            RenderTargets_Get()->depthCopy->texture->shaderView)
      << "the second depth texture, not the bound one";
  Pfx_EndDraw(2);
  Fx_Layer(2)->count.store(0);
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1), nullptr);
  EXPECT_FLOAT_EQ(RenderBindings_Get()->viewport.minDepth, 0.0f);
  Pfx_BeginDraw(0);
  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_EQ(c->BoundDepth(), RenderTargets_Get()->depth->readOnlyView);
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, 1), RenderTargets_Get()->depth->texture->shaderView)
      << "the scene depth beside its read-only view";
  Pfx_EndDraw(0);
  EXPECT_EQ(c->BoundDepth(), RenderTargets_Get()->depth->depthView);
  EXPECT_EQ(c->BoundTarget(0), target->view);
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, 1), nullptr);
}

// A camera-relative particle lies behind the whole scene: the scene's depth
// hides it wherever anything was drawn, and a soft one fades against the
// scene depth it reads from the second depth texture.
TEST_F(ParticlePixelsTest, LayerTwoIsHiddenByTheSceneAndFadesAgainstItsDepthCopy) {
  const std::vector<uint8_t> soft = PfxPixelBlob(kPfxKeySoft);
  Pfx_PrecompileShader(kPfxKeySoft, uint32_t(soft.size()), soft.data());
  struct Case {
    float sceneDepth;
    float softDepthScale;
    uint32_t covered;
    int red;  // at the centre
  };
  // The quad at clip depth 0.5 lands at device depth 0.9995 in the raised
  // viewport: view depth 1 / (2 - 0.9995) against the cleared 1.0's 1.
  const Case cases[] = {
      {1.0f, 0.0f, 256, 255},  // nothing drawn in front
      {0.9f, 0.0f, 0, 0},      // a wall in front, however near the particle is placed
      {1.0f, 0.1f, 256, 3},    // soft: 0.0005 before the scene, alpha 0.0005 / 0.05
      {0.3f, 0.1f, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sceneDepth << " " << k.softDepthScale);
    // Camera-relative: the camera at z -1 puts it at z 0.5.
    EffectInstance* fx = Emit(Vec3{0, 0, 1.5f}, 0.25f, kTexture, 0, 1, k.softDepthScale);
    EffectInstance_SetLayer(fx, 2);
    const uint32_t errors = gpu::ValidationErrors();
    Clear(fx, k.sceneDepth);
    ASSERT_TRUE(EffectRenderList_Add(Fx_Layer(2), fx->emitters[0], fx->emitters[0]->GetSortKey(0)));
    Fx_DrawLayer(2);
    EXPECT_EQ(Fx_Layer(2)->count.load(), 0u);
    uint8_t centre[4];
    EXPECT_EQ(Covered(centre), k.covered);
    EXPECT_NEAR(centre[0], k.red, 2);
    EXPECT_EQ(gpu::ValidationErrors(), errors);
    Fx_DestroyAllInstances();
    Fx_ClearAssets();
  }
}

TEST(ParticlePacking, TheWeightAndSoftScaleRideInTheSecondPairAndComeBack) {
  struct Case {
    float coordinate, value;
    bool soft;
    float tolerance;  // of the value: absolute for weights, relative for scales
  };
  const Case cases[] = {
      {0.0f, 0.0f, false, 0.004f},   {1.0f, 1.0f, false, 0.004f},   {-3.5f, 0.5f, false, 0.004f},
      {3.9f, 0.3f, false, 0.004f},   {0.25f, 0.05f, true, 0.022f},  {0.75f, 12.5f, true, 0.022f},
      {-2.0f, 900.0f, true, 0.022f}, {0.5f, 0.001f, true, 0.022f},
  };
  for (const Case& k : cases) {
    float value = -1.0f;
    const float back = k.soft ? PfxUnpackSoft(PfxPackSoft(k.coordinate, k.value), &value)
                              : PfxUnpack(PfxPack(k.coordinate, k.value, kPfxWeightSteps), kPfxWeightSteps, &value);
    EXPECT_NEAR(back, k.coordinate, 1e-3f) << k.coordinate << " " << k.value;
    EXPECT_NEAR(value, k.value, k.tolerance * (k.soft ? k.value : 1.0f)) << k.coordinate << " " << k.value;
  }
  float value = -1.0f;
  PfxUnpack(PfxPack(0.5f, -2.0f, kPfxWeightSteps), kPfxWeightSteps, &value);
  EXPECT_EQ(value, 0.0f) << "negative weights pack as 0";
  PfxUnpackSoft(PfxPackSoft(0.5f, 0.0f), &value);
  EXPECT_EQ(value, 0.0f) << "no soft scale stays none";
}

}  // namespace particle_pixels_test
