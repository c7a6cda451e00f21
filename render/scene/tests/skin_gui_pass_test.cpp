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
