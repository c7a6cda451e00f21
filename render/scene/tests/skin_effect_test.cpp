// The skin effect: its constant block at the shaders' byte offsets against
// hand values, the cut and band arithmetic the shaders share, and on the
// device stand-in the draws of a dissolving model in the opaque and the
// translucent pass and of a queued one in the scene-copy pass, reached
// through the scene service as the game's controller and the glow stage's
// drain reach it.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "game/cameras/view/camera.h"
#include "game/entities/effects/plane_probe.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/queue/render_queue.h"
#include "render/scene/tests/mesh_test_support.h"
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/render_scene.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace skin_effect_test {

PlaneProbe Probe(uint32_t row, float speed, float margin, int32_t mode) {
  PlaneProbe p;
  p.variant = row;
  p.waveSpeed = speed;
  p.thresholdMargin = margin;
  p.mode = mode;
  return p;
}

TEST(SkinEffectParams, FieldsSitAtTheShadersOffsets) {
  EXPECT_EQ(offsetof(SkinEffectParams, plane), 16u);
  EXPECT_EQ(offsetof(SkinEffectParams, objectSpaceCamera), 32u);
  EXPECT_EQ(offsetof(SkinEffectParams, transitionColour), 48u);
  EXPECT_EQ(offsetof(SkinEffectParams, params), 64u);
  EXPECT_EQ(offsetof(SkinEffectParams, currentTime), 72u);
  EXPECT_EQ(offsetof(SkinEffectParams, distortionType), 76u);
  EXPECT_EQ(offsetof(SkinEffectParams, useNoise), 80u);
  EXPECT_EQ(offsetof(SkinEffectParams, usePlane), 84u);
  EXPECT_EQ(offsetof(SkinEffectParams, useSecondary), 88u);
  EXPECT_EQ(offsetof(SkinEffectParams, useDamageMaps), 92u);

  // Row 7 at time 0 with noise speed 2: (0 + 0.5, 1 + 0.5, 1 + 0.5).
  PlaneProbe p = Probe(7, 2.0f, 0.5f, kSkinEffectModeNoise);
  p.shaderOption = kSkinDistortionFrosted;
  p.shaderFlag = 1;
  p.shaderScale = 3.0f;
  p.planeNormal = Vec3{0, 1, 0};
  p.planeDistance = 2.0f;
  SkinEffectParams k;
  std::memset(&k, 0xCD, sizeof k);
  SkinEffectParams_Fill(&k, &p, 0.0f, 1);
  EXPECT_FLOAT_EQ(k.offset[0], 0.5f);
  EXPECT_FLOAT_EQ(k.offset[1], 1.5f);
  EXPECT_FLOAT_EQ(k.offset[2], 1.5f);
  EXPECT_FLOAT_EQ(k.params[0], 3.0f);
  EXPECT_FLOAT_EQ(k.params[1], 2.0f) << "1 / band width";
  EXPECT_FLOAT_EQ(k.plane[1], 1.0f);
  EXPECT_FLOAT_EQ(k.plane[3], 2.0f);
  EXPECT_FLOAT_EQ(k.transitionColour[0], 2.0f);
  EXPECT_EQ(k.distortionType, kSkinDistortionFrosted);
  EXPECT_EQ(k.useNoise, 1u);
  EXPECT_EQ(k.usePlane, 0u);
  EXPECT_EQ(k.useSecondary, 1u);
  EXPECT_EQ(k.useDamageMaps, 1u);
  uint8_t untouched[16];
  std::memset(untouched, 0xCD, 16);
  EXPECT_EQ(std::memcmp(k.objectSpaceCamera, untouched, 16), 0) << "the camera is the transform step's";

  // Later in time the waves move; a random row past 7 wraps into the table.
  SkinEffectParams_Fill(&k, &p, 0.25f, 0);
  EXPECT_FLOAT_EQ(k.offset[0], std::sin(0.5f) + 0.5f);
  EXPECT_FLOAT_EQ(k.offset[1], std::cos(1.53f * 0.5f) + 0.5f);
  EXPECT_FLOAT_EQ(k.offset[2], std::cos(1.17f * 0.5f) + 0.5f);
  EXPECT_FLOAT_EQ(k.currentTime, 0.25f);
  p.variant = 9;
  SkinEffectParams_Fill(&k, &p, 0.0f, 0);
  EXPECT_FLOAT_EQ(k.offset[0], 0.5f) << "row 1";
  EXPECT_FLOAT_EQ(k.offset[1], 1.0f);
  // A band width of 0 gives no reciprocal rather than infinity.
  p.thresholdMargin = 0.0f;
  SkinEffectParams_Fill(&k, &p, 0.0f, 0);
  EXPECT_EQ(k.params[1], 0.0f);
}

TEST(SkinEffectParams, TheThresholdKeepsASolidModelAndDropsADissolvedOne) {
  // The noise's mean lies in [0, 1]: a solid model (amount 0) keeps every
  // pixel (e <= 0), a dissolved one (amount 1) none.
  struct Case {
    float amount;
    float offsetW;
    bool keepsDarkest, keepsBrightest;
  } cases[] = {
      {0.0f, -1.5001f, true, true},
      {1.0f, 1.5001f, false, false},
      {0.5f, 1.5001f, false, false},  // v = 0: the clamped ramp has reached its top
      {0.4f, 1.5001f * (2.0f * -0.2f * 1.5001f + 1.0f), true, false},
  };
  for (const Case& c : cases) {
    PlaneProbe p = Probe(0, 0.0f, 0.5f, kSkinEffectModeNoise);
    p.amount = c.amount;
    p.value = PlaneProbe_DissolveValue(&p);
    SkinEffectParams k;
    SkinEffectParams_Fill(&k, &p, 0.0f, 0);
    EXPECT_NEAR(k.offset[3], c.offsetW, 1e-4f) << c.amount;
    EXPECT_EQ(SkinEffect_NoiseEdge(0.0f, k) <= 0.0f, c.keepsDarkest) << c.amount;
    EXPECT_EQ(SkinEffect_NoiseEdge(1.0f, k) <= 0.0f, c.keepsBrightest) << c.amount;
  }
}

TEST(SkinEffectParams, PlaneCutBandFadeAndTheCameraInObjectSpace) {
  PlaneProbe p = Probe(0, 0.0f, 0.25f, kSkinEffectModePlane);
  p.planeNormal = Vec3{0, 0, 1};
  p.planeDistance = 0.5f;
  SkinEffectParams k;
  SkinEffectParams_Fill(&k, &p, 0.0f, 0);
  EXPECT_EQ(k.usePlane, 1u);
  EXPECT_TRUE(SkinEffect_PlaneDiscards(Vec3{3, -2, 0.49f}, k));
  EXPECT_FALSE(SkinEffect_PlaneDiscards(Vec3{3, -2, 0.5f}, k));
  EXPECT_FALSE(SkinEffect_PlaneDiscards(Vec3{0, 0, 7}, k));
  // The band: full colour at the edge, gone a band width (0.25) away.
  EXPECT_FLOAT_EQ(SkinEffect_BandFade(0.0f, k), 1.0f);
  EXPECT_FLOAT_EQ(SkinEffect_BandFade(0.125f, k), 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(SkinEffect_BandFade(-0.125f, k), 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(SkinEffect_BandFade(0.3f, k), 0.0f);

  // A model turned a quarter about z (its x axis along world y) at (1, 2, 3):
  // a camera at (1, 5, 3) is 3 along the model's x.
  Mat44 world = Mat44_Identity();
  world.m[0][0] = 0.0f;
  world.m[0][1] = 1.0f;
  world.m[1][0] = -1.0f;
  world.m[1][1] = 0.0f;
  world.m[3][0] = 1.0f;
  world.m[3][1] = 2.0f;
  world.m[3][2] = 3.0f;
  const Vec3 c = SkinEffect_ObjectSpaceCamera(world, Vec3{1, 5, 3});
  EXPECT_FLOAT_EQ(c.x, 3.0f);
  EXPECT_FLOAT_EQ(c.y, 0.0f);
  EXPECT_FLOAT_EQ(c.z, 0.0f);
}

// ---- draws on the device stand-in -----------------------------------------------------

enum : uint32_t { kSkin = 401, kGlass = 402, kBodyMesh = 0x200, kHeadMesh = 0x201 };

class FixedCamera final : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* position, Matrix3* orientation) override {
    *position = Vec3{0, 0, 0};
    *orientation = Matrix3_Identity();
    return true;
  }
};

class CopyCounter final : public RenderEffectsAnswers {
 public:
  GpuTexture* FSFX_CopySceneToPingPong() override {
    ++copies;
    return nullptr;
  }
  int copies = 0;
};

class SkinEffectDrawTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    SkinRenderer_Init();
    SkinEffect_Init();
    RenderScene_Install();
    CameraService_Install(&camera_);
    RenderEffectsAnswers_Install(&copies_);
    RenderFrame_Get()->plainCopy = false;  // the copy goes through the post effects
    MaterialRecord* existing = nullptr;
    Material_GetOrCreate(kSkin, &existing);
    if (MaterialRecord* glass = Material_GetOrCreate(kGlass, &existing)) glass->blendMode = 1;
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    SkinMeshTest_LoadTriangles(kBodyMesh, {kSkin, kSkin, kGlass});
    SkinMeshTest_LoadTriangles(kHeadMesh, {kSkin});
    body.nameHash = kBodyMesh;
    head.nameHash = kHeadMesh;
    body.boneCount = head.boneCount = 1;
    model.skeletons[0] = &body;
    model.position = Vec3{0, 0, 10};
    probe = Probe(0, 1.0f, 0.5f, kSkinEffectModeNoise);
    probe.state = kPlaneProbeRising;
    probe.amount = 0.3f;
    probe.value = PlaneProbe_DissolveValue(&probe);  // -0.6
    SkinEffectQueue_Init();
  }
  void TearDown() override {
    model.skeletons[0] = model.skeletons[1] = model.skeletons[2] = nullptr;
    SkinRenderer_FrameState()->translucentOverride = false;
    SkinEffectQueue_Flush();
    RenderEffectsAnswers_Install(nullptr);
    CameraService_Install(nullptr);
    SceneService_Install(nullptr);
    RenderQueue_SetDrawer(nullptr);  // the scene's install set the model drawer
    SkinMeshTable_Clear();
    SkinEffect_Release();
    SkinRenderer_Release();
    Materials_Release(true);
    RenderTest::TearDown();
  }
  // The draws from draw `from` on.
  std::vector<gpu::DrawRecord> From(size_t from) {
    std::vector<gpu::DrawRecord> d = Draws();
    d.erase(d.begin(), d.begin() + long(from));
    return d;
  }
  static uint64_t Hash(GpuShader* s) { return s->shader->Hash(); }
  FixedCamera camera_;
  CopyCounter copies_;
  SkinnedModel body, head;
  ModelInstance model;
  PlaneProbe probe;
};

TEST_F(SkinEffectDrawTest, TheOpaquePassDrawsTheLitShapeWithTheObjectsBlock) {
  const SkinEffectObjects* o = SkinEffect_Objects();
  SceneService_Get()->PlaneEffect_Render(&model, &probe);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 2u) << "the two opaque submeshes; the glass waits for the translucent pass";
  for (const gpu::DrawRecord& r : d) {
    EXPECT_EQ(r.shaders[0], Hash(o->deferredPs));
    EXPECT_EQ(r.shaders[1], Hash(o->litVs));
  }
  // The block as bound at slot 7 of both stages.
  gpu::Context* c = RenderDevice_Get()->context;
  ASSERT_EQ(c->BoundConstantBuffer(kGpuStagePixel, kSkinEffectParamsSlot), o->constants->buffer);
  ASSERT_EQ(c->BoundConstantBuffer(kGpuStageVertex, kSkinEffectParamsSlot), o->constants->buffer);
  SkinEffectParams k;
  std::memcpy(&k, o->constants->buffer->SubresourceMemory(0), sizeof k);
  EXPECT_FLOAT_EQ(k.objectSpaceCamera[2], -10.0f) << "the camera 10 behind the model";
  EXPECT_FLOAT_EQ(k.objectSpaceCamera[3], 1.0f);
  EXPECT_NEAR(k.offset[3], 1.5001f * -0.2f, 1e-3f);
  EXPECT_EQ(k.useNoise, 1u);
  EXPECT_FALSE(SkinEffect_Staging()->filled) << "consumed by the bind";
  EXPECT_EQ(c->BoundShaderView(kGpuStagePixel, kSkinEffectNoiseSlot), nullptr) << "unbound after the walk";
}

TEST_F(SkinEffectDrawTest, TwoFilledSlotsWalkAllThreeAndAttachmentsFollow) {
  // Slots 0 and 2 filled: all three are walked (slot 1 has nothing to draw).
  model.skeletons[2] = &head;
  SceneService_Get()->PlaneEffect_Render(&model, &probe);
  EXPECT_EQ(Draws().size(), 3u);
  // A hung model draws with the body, and so does a model hung on it; in the
  // translucent pass the second one is walked again under its own state.
  ModelInstance gear, bolt;
  gear.skeletons[0] = &head;
  bolt.skeletons[0] = &body;  // its glass submesh is the translucent one
  HungModel boltNode(&bolt, 2);
  HungModel gearNode(&gear, 1);
  gear.nodes = &boltNode;
  model.nodes = &gearNode;
  size_t before = Draws().size();
  SkinEffect_DrawModel(&probe, &model);
  EXPECT_EQ(Draws().size() - before, 3u + 1 + 2);
  SkinRenderer_FrameState()->translucentOverride = true;
  before = Draws().size();
  SkinEffect_DrawModel(&probe, &model);
  EXPECT_EQ(Draws().size() - before, 2u + 1 + 1) << "pre-pass, colour draw, the bolt's glass twice";
  model.nodes = gear.nodes = nullptr;
  gear.skeletons[0] = bolt.skeletons[0] = nullptr;
  // A model without a primary slot draws nothing.
  model.skeletons[0] = nullptr;
  before = Draws().size();
  SkinEffect_DrawModel(&probe, &model);
  EXPECT_EQ(Draws().size(), before);
}

TEST_F(SkinEffectDrawTest, TheTranslucentPassLaysDepthThenRefractsATransformedModel) {
  const SkinEffectObjects* o = SkinEffect_Objects();
  SkinRenderer_FrameState()->translucentOverride = true;
  probe.state = kPlaneProbeDissolved;
  SkinEffect_DrawModel(&probe, &model);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 2u) << "the glass: its pre-pass and its colour draw";
  EXPECT_EQ(d[0].blend, o->noColour->state);
  EXPECT_EQ(d[0].shaders[0], Hash(o->deferredPs)) << "the pre-pass keeps the cut's discard";
  EXPECT_EQ(d[1].shaders[0], Hash(o->refractionPs));
  EXPECT_EQ(d[1].shaders[1], Hash(o->refractionVs));
  // Still transforming: the colour draw is the lit, fogged forward one.
  probe.state = kPlaneProbeRising;
  const size_t before = Draws().size();
  SkinEffect_DrawModel(&probe, &model);
  const std::vector<gpu::DrawRecord> later = From(before);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[1].shaders[0], Hash(o->forwardPs));
  EXPECT_EQ(later[1].shaders[1], Hash(o->litVs));
}

TEST_F(SkinEffectDrawTest, TheGlowStagesDrainDrawsQueuedModelsOverAFreshSceneCopy) {
  const SkinEffectObjects* o = SkinEffect_Objects();
  // A transformed model is at rest: the opaque pass only queues it.
  probe.state = kPlaneProbeDissolved;
  probe.amount = 1.0f;
  PlaneProbe_QueueDraw(&probe, &model);
  EXPECT_EQ(Draws().size(), 0u);
  ASSERT_EQ(SkinEffectQueue_Count(), 1u);
  SkinEffectQueue_Flush();
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), 2u);
  for (const gpu::DrawRecord& r : d) {
    EXPECT_EQ(r.shaders[0], Hash(o->refractionPs));
    EXPECT_EQ(r.shaders[1], Hash(o->refractionVs));
    EXPECT_EQ(r.blend, o->alpha->state);
  }
  EXPECT_EQ(copies_.copies, 1) << "the scene copied once for the queued model";
  EXPECT_FALSE(SkinEffect_SceneCopyPass()) << "the pass flag is cleared after the drain";
  EXPECT_EQ(SkinEffectQueue_Count(), 0u);
  // Mid-way the scene-copy draw is the noisy refraction.
  probe.state = kPlaneProbeRising;
  PlaneProbe_QueueDraw(&probe, &model);
  const size_t before = Draws().size();
  SkinEffectQueue_Flush();
  const std::vector<gpu::DrawRecord> later = From(before);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(later[0].shaders[0], Hash(o->noisyRefractionPs));
}

}  // namespace skin_effect_test
