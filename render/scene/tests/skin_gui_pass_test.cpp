// The skinned models of the GUI's pass on the device stand-in: the colour
// draw goes into the bound (menus') target, through the final target's
// linear view, over the pass's own depth with the lit program, hidden submeshes stay out, the scene's targets and viewport
// come back at the end; the frame's queue draws only this frame's models and
// forgets freed ones; the light's arithmetic and the display encoding.
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "foundation/time/clock.h"
#include "game/cameras/tests/camera_snapshot.h"
#include "game/cameras/view/camera.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_gui_pass.h"
#include "render/scene/meshes/skin_mesh.h"
#include "render/scene/meshes/skin_renderer.h"
#include "render/scene/tests/mesh_test_support.h"
#include "resources/materials/material_table.h"
#include "resources/models/skinned_model.h"

namespace skin_gui_pass_test {

constexpr uint32_t kMeshId = 0x6A17u;
constexpr uint32_t kCloth = 301, kHidden = 302;

class SkinGuiPassTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;
  void SetUp() override {
    RenderTest::SetUp();
    Start(640, 360);
    SkinRenderer_Init();
    MaterialRecord* existing = nullptr;
    MaterialRecord* cloth = Material_GetOrCreate(kCloth, &existing);
    ASSERT_NE(cloth, nullptr);
    const float albedo[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    std::memcpy(cloth->albedoModifier, albedo, sizeof albedo);
    MaterialRecord* hidden = Material_GetOrCreate(kHidden, &existing);
    ASSERT_NE(hidden, nullptr);
    hidden->wordC = 2;  // not drawn in colour passes
    SkinMeshTest_LoadTriangles(kMeshId, {kCloth, kHidden, kCloth});
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    skeleton.nameHash = kMeshId;
    skeleton.boneCount = 1;
    model.skeletons[0] = &skeleton;
    model.position = Vec3{0, 0, 5};
    Render_SetRenderTarget(Render_GetFinalTarget(), RenderTargets_Get()->depth);
    Render_SetViewport(0, 0, 640, 360);
  }
  void TearDown() override {
    SkinGuiPass_End();
    SkinGuiPass_Forget(&model);
    model.skeletons[0] = nullptr;
    SkinGuiPass_Release();
    SkinMeshTable_Clear();
    SkinRenderer_Release();
    Materials_Release(true);
    RenderTest::TearDown();
  }
  std::vector<gpu::DrawRecord> TakeDraws() {
    const std::vector<gpu::DrawRecord> all = Draws();
    std::vector<gpu::DrawRecord> out(all.begin() + long(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  SkinnedModel skeleton;
  ModelInstance model;
  size_t seen_ = 0;
};

TEST_F(SkinGuiPassTest, APassDrawsIntoTheMenusTargetAndGivesTheTargetsBack) {
  GpuRenderTarget* final = Render_GetFinalTarget();
  GpuRenderTarget* linear = Render_GetFinalLinearTarget();
  ASSERT_NE(final, nullptr);
  ASSERT_NE(linear, nullptr);
  GpuDepthTarget* sceneDepth = RenderTargets_Get()->depth;
  // A model view's camera: the right half of the screen's middle band.
  Camera* camera = Camera_Current();
  camera->viewportScaleX = 0.5f;
  camera->viewportScaleY = 0.5f;
  camera->viewportOffsetX = 0.5f;
  camera->viewportOffsetY = 0.25f;
  TakeDraws();
  ASSERT_TRUE(SkinGuiPass_Begin());
  EXPECT_FALSE(SkinGuiPass_Begin()) << "a pass does not nest";
  const gpu::Viewport inPass = RenderBindings_Get()->viewport;
  EXPECT_EQ(RenderBindings_Get()->targets[0], linear) << "display colours land unconverted";
  EXPECT_NE(RenderBindings_Get()->depth, sceneDepth) << "the pass has a depth buffer of its own";
  SkinRenderer_DrawModel(&model, 0xFFFFFFFFu);
  EXPECT_EQ(SkinGuiPass_ModelsDrawn(), 1u);
  SkinGuiPass_End();
  EXPECT_FLOAT_EQ(inPass.x, 320.0f);
  EXPECT_FLOAT_EQ(inPass.y, 90.0f);
  EXPECT_FLOAT_EQ(inPass.width, 320.0f);
  EXPECT_FLOAT_EQ(inPass.height, 180.0f);
  const std::vector<gpu::DrawRecord> draws = TakeDraws();
  ASSERT_EQ(draws.size(), 2u) << "the hidden submesh stays out";
  EXPECT_EQ(draws[0].start, 0u);
  EXPECT_EQ(draws[1].start, 6u) << "the hidden submesh still moves the start index";
  for (const gpu::DrawRecord& d : draws) {
    EXPECT_EQ(d.target0, linear->view) << "not the scene's deferred targets";
    EXPECT_EQ(d.targetCount, 1u);
    EXPECT_EQ(d.shaders[1], SkinRenderer_Objects()->skinVs->shader->Hash());
  }
  EXPECT_NE(draws[0].shaders[0], 0u) << "the lit program colours the model";
  // Back as the menus had them.
  EXPECT_FALSE(SkinGuiPass_Active());
  EXPECT_EQ(RenderBindings_Get()->targets[0], final);
  EXPECT_EQ(RenderBindings_Get()->depth, sceneDepth);
  EXPECT_FLOAT_EQ(RenderBindings_Get()->viewport.width, 640.0f);
  // Outside the pass the model goes back to the scene's targets.
  SkinRenderer_DrawModel(&model, 0xFFFFFFFFu);
  for (const gpu::DrawRecord& d : TakeDraws()) EXPECT_NE(d.target0, linear->view);
}

TEST_F(SkinGuiPassTest, TheQueueDrawsThisFramesModelsOnce) {
  ModelInstance other;
  other.skeletons[0] = &skeleton;
  ASSERT_TRUE(SkinGuiPass_Queue(&model));
  ASSERT_TRUE(SkinGuiPass_Queue(&other));
  ASSERT_TRUE(SkinGuiPass_Queue(&model));
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 2u) << "a model is queued once";
  SkinGuiPass_Forget(&other);  // its owner frees it
  other.skeletons[0] = nullptr;
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 1u);
  TakeDraws();
  SkinGuiPass_DrawQueued();
  EXPECT_EQ(TakeDraws().size(), 2u) << "the queued model's two shown submeshes";
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 0u);
  SkinGuiPass_DrawQueued();
  EXPECT_TRUE(TakeDraws().empty()) << "a drawn queue is empty";
  // A model queued in an earlier frame is dropped undrawn.
  ASSERT_TRUE(SkinGuiPass_Queue(&model));
  FrameClock later;
  FrameClock_Copy(&later);
  ++later.frameCounter;
  FrameClock_ReadFrom(&later);
  SkinGuiPass_DrawQueued();
  FrameClock_ReadFrom(nullptr);
  EXPECT_TRUE(TakeDraws().empty());
  EXPECT_EQ(SkinGuiPass_QueuedCount(), 0u);
  // A full queue refuses more.
  ModelInstance many[kSkinGuiQueueSize];
  for (ModelInstance& m : many) EXPECT_TRUE(SkinGuiPass_Queue(&m));
  EXPECT_FALSE(SkinGuiPass_Queue(&model));
  for (ModelInstance& m : many) SkinGuiPass_Forget(&m);
}

// A supersampled or scaled scene keeps its depth at another size than the
// GUI's target: the pass's own depth takes the scene's at each pixel's
// scaled place (the nearest sample of the drawn area); a depth of another
// format is refused, untouched.
TEST_F(SkinGuiPassTest, TheSceneDepthIsReadAtTheScaledPlace) {
  GpuDepthTarget* scene = GpuDepthTarget_Create(0, false, 0, 6, 4);
  GpuDepthTarget* own = GpuDepthTarget_Create(0, false, 0, 4, 2);
  GpuDepthTarget* other = GpuDepthTarget_Create(1, false, 0, 4, 2);
  ASSERT_TRUE(scene && own && other);
  gpu::Resource* from = scene->texture->resource;
  gpu::Resource* to = own->texture->resource;
  const uint32_t fromPitch = from->SubresourceRowPitch(0), toPitch = to->SubresourceRowPitch(0);
  ASSERT_EQ(fromPitch, 6u * 8u);
  uint8_t* src = from->SubresourceMemory(0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 6; ++x) {
      const float d = float(x) + 10.0f * float(y);
      std::memcpy(src + y * fromPitch + x * 8u, &d, sizeof d);
    }
  auto at = [&](uint32_t x, uint32_t y) {
    float d = 0;
    std::memcpy(&d, to->SubresourceMemory(0) + y * toPitch + x * 8u, sizeof d);
    return d;
  };
  EXPECT_FALSE(SkinGuiPass_SceneDepthFits(scene, 4, 2));
  EXPECT_TRUE(SkinGuiPass_SceneDepthFits(scene, 6, 4));
  ASSERT_TRUE(SkinGuiPass_CopyScaledDepth(scene, own));
  // Columns 0.75, 2.25, 3.75, 5.25 of 6 and rows 1, 3 of 4.
  const float whole[2][4] = {{10, 12, 13, 15}, {30, 32, 33, 35}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), whole[y][x]) << x << " " << y;
  // A render scale of a half: the scene drew the top left 3 x 2.
  const RenderScale saved = *RenderScale_Get();
  RenderScale_Get()->presets[size_t(saved.currentPreset)].scales[size_t(saved.currentScale)] = RenderScalePair{0.5f, 0.5f};
  EXPECT_FALSE(SkinGuiPass_SceneDepthFits(scene, 6, 4)) << "the scene drew only a part of its depth";
  ASSERT_TRUE(SkinGuiPass_CopyScaledDepth(scene, own));
  *RenderScale_Get() = saved;
  const float half[2][4] = {{0, 1, 1, 2}, {10, 11, 11, 12}};
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), half[y][x]) << x << " " << y;
  EXPECT_FALSE(SkinGuiPass_CopyScaledDepth(scene, other)) << "another format";
  EXPECT_FALSE(SkinGuiPass_CopyScaledDepth(scene, nullptr));
  for (GpuDepthTarget* d : {scene, own, other}) {
    GpuTexture* texture = d->texture;
    GpuObject_Drop(d);
    GpuObject_Release(texture);
  }
}

TEST(SkinGuiPassShade, AlbedoUnderTheAmbientAndTheKeyLight) {
  SkinGuiParams p{};
  const float albedo[4] = {0.5f, 0.4f, 0.2f, 1.0f}, light[4] = {0, -1, 0, 0}, colour[4] = {1, 1, 0.5f, 0},
              ambient[4] = {0.2f, 0.2f, 0.2f, 0};
  std::memcpy(p.albedo, albedo, 16);
  std::memcpy(p.lightDirection, light, 16);
  std::memcpy(p.lightColour, colour, 16);
  std::memcpy(p.ambient, ambient, 16);
  struct Case {
    const char* what;
    float normal[3];
    float expect[3];
  } cases[] = {
      {"facing the light", {0, -2, 0}, {0.6f, 0.48f, 0.14f}},
      {"away from it: the ambient alone", {0, 1, 0}, {0.1f, 0.08f, 0.04f}},
      {"half way", {0.8660254f, -0.5f, 0}, {0.35f, 0.28f, 0.09f}},
  };
  for (const Case& c : cases) {
    float out[4];
    SkinGuiPass_Shade(p, c.normal, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expect[i], 1e-5f) << c.what;
    EXPECT_EQ(out[3], 1.0f) << c.what;
  }
  // The display encoding: the straight part, the curve, and clamped ends.
  EXPECT_NEAR(SkinGuiPass_ToDisplay(0.002f), 0.02584f, 1e-5f);
  EXPECT_NEAR(SkinGuiPass_ToDisplay(0.5f), 0.735357f, 1e-5f);
  EXPECT_EQ(SkinGuiPass_ToDisplay(-1.0f), 0.0f);
  EXPECT_NEAR(SkinGuiPass_ToDisplay(3.0f), 1.0f, 1e-6f);
}

}  // namespace skin_gui_pass_test
