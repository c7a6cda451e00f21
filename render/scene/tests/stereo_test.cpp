// The stereo pair on the device stand-in: when the eye pass runs (a capable
// device, "Stereo3D", a strength above 0, StereoAllowed, once a frame and
// never inside the second eye's stages), what it binds and draws, the
// reprojection's constants and parallax, and the second eye's overlay
// stages in order with disabled ones skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/tasks/stage_list.h"
#include "game/cameras/tests/camera_snapshot.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/stereo/stereo_pass.h"

namespace stereo_test {

// The stages are plain functions with no context argument, so they reach the running test's log
// through this pointer. It is set between SetUp and TearDown; outside them it is null and the
// stages must not run.
std::vector<std::string>* g_log = nullptr;

class StereoTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;
  StereoResources saved_;
  StereoState savedState_;
  std::vector<std::string> log_;
  // The stereo switches, state and stage list are shared by the whole program. They are saved
  // before being changed, then set so that the eye pass would run, and each test turns off what it
  // needs. Stages already in the list are dropped, or they would run among the test's own.
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    saved_ = *StereoResources_Get();
    savedState_ = *Stereo_State();
    StereoResources* s = StereoResources_Get();
    s->capable = true;
    s->enabled = true;
    s->strength = 1.0f;
    *Stereo_State() = StereoState{};
    g_log = &log_;
    StageList_Clear(Engine_StageList(kStageListSecond));
  }
  // The stages go before the log they write to. The switches are restored one by one because the
  // resources struct also holds the shader and constant buffer, and copying the saved struct back
  // whole could bring back outdated pointers to them.
  void TearDown() override {
    StageList_Clear(Engine_StageList(kStageListSecond));
    g_log = nullptr;
    *Stereo_State() = savedState_;
    StereoResources* s = StereoResources_Get();
    s->capable = saved_.capable;
    s->enabled = saved_.enabled;
    s->strength = saved_.strength;
    s->scoped = saved_.scoped;
    RenderTest::TearDown();
  }
  // Counts the draws since the device started, so tests compare two readings.
  static size_t DrawCount() { return Draws().size(); }
};

TEST_F(StereoTest, TheEyePassRunsOnlyWhenEverySwitchAllowsIt) {
  struct Case {
    const char* what;
    bool capable, enabled;
    float strength;
    bool allowed, runs;
  };
  // Each row after the first turns off a single switch, so a failure names the switch that was
  // ignored.
  const Case cases[] = {
      {"all on", true, true, 1.0f, true, true},
      {"no stereo device", false, true, 1.0f, true, false},
      {"Stereo3D off", true, false, 1.0f, true, false},
      {"strength 0", true, true, 0.0f, true, false},
      {"StereoAllowed off", true, true, 1.0f, false, false},
  };
  StereoResources* s = StereoResources_Get();
  for (const Case& c : cases) {
    s->capable = c.capable;
    s->enabled = c.enabled;
    s->strength = c.strength;
    Stereo_SetAllowed(c.allowed);
    // Without this the pass of the first row would count as this frame's, and later rows would
    // draw nothing for the wrong reason.
    Stereo_State()->eyesRendered = false;
    const size_t before = DrawCount();
    Stereo_RenderEyes(false);
    EXPECT_EQ(DrawCount() - before, c.runs ? 1u : 0u) << c.what;
    EXPECT_EQ(s->stereoFrame, c.runs) << c.what;
    EXPECT_EQ(Stereo_State()->eyesRendered, c.runs) << c.what;
  }
  // The last row left stereo disallowed, which would make the once-a-frame check below pass
  // without testing anything.
  Stereo_SetAllowed(true);
  // Once a frame: the second call before the composite draws nothing.
  s->capable = s->enabled = true;
  s->strength = 1.0f;
  Stereo_State()->eyesRendered = false;
  Stereo_RenderEyes(false);
  const size_t once = DrawCount();
  Stereo_RenderEyes(false);
  EXPECT_EQ(DrawCount(), once);
}

TEST_F(StereoTest, TheEyePassWritesBothEyesFromColourAndDepthThenRebindsTheMainTarget) {
  StereoResources* s = StereoResources_Get();
  RenderTargets* t = RenderTargets_Get();
  // Sets a blend state other than the pass's own, so that the opaque state seen in the draw must
  // have come from the pass.
  Render_SetBlendState(1);
  Stereo_RenderEyes(true);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // One triangle of three vertices writes both eyes in a single draw, one eye to each of the two
  // targets.
  EXPECT_EQ(draws[0].count, 3u);
  EXPECT_EQ(draws[0].targetCount, 2u);
  EXPECT_EQ(draws[0].target0, t->finalTarget->view);
  EXPECT_EQ(draws[0].pixelView0, t->colour->shaderView);
  EXPECT_EQ(draws[0].blend, RenderFrame_Get()->defaultBlend->state) << "the opaque copy";
  EXPECT_EQ(draws[0].shaders[0], s->pixelShader->shader->Hash());
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 10) << "recorded as left unchanged";
  StereovisionConsts k;
  // Reads the constants back from the buffer's memory, so this checks what was uploaded, not just
  // what was computed.
  std::memcpy(&k, s->constants->buffer->SubresourceMemory(0), sizeof k);
  EXPECT_FLOAT_EQ(k.g_fMaxSeperation, 0.0084375f);
  EXPECT_FLOAT_EQ(k.g_fZPP, 1.25f);
  EXPECT_FLOAT_EQ(k.g_fShowDepthDivisor, 200.0f);
  EXPECT_FLOAT_EQ(k.g_fShowParallaxMult, 10.0f);
  const RenderBindings* b = RenderBindings_Get();
  EXPECT_EQ(b->targets[0], t->finalTarget);
  // The second eye's target must be let go, or later draws meant for the main target would still
  // have it bound.
  EXPECT_EQ(b->targets[1], nullptr);
  EXPECT_EQ(b->depth, nullptr);
  EXPECT_FLOAT_EQ(b->viewport.width, 1920.0f);
  EXPECT_FLOAT_EQ(b->viewport.height, 1080.0f);
  EXPECT_FLOAT_EQ(b->viewport.maxDepth, 1.0f);
  gpu::Context* c = RenderDevice_Get()->context;
  // The pass's inputs are unbound again because a texture cannot be read by a shader and drawn
  // into at the same time, and later passes may draw into them.
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, 0), nullptr);
  EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, 1), nullptr);
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageVertex, kStereoConstantsSlot), s->constants->buffer);
}

// A depth source for Stereo_EyeCoordinates that gives the same depth at every coordinate, taken
// from the context pointer, so the taps cannot differ.
float FlatDepth(float, const void* context) { return *static_cast<const float*>(context); }
// Near geometry (depth 0.2) at u below 0.5, the far plane beyond.
float Edge(float u, const void*) { return u < 0.5f ? 0.2f : 1.0f; }

TEST_F(StereoTest, ParallaxIsZeroAtTheZeroPlaneAndTheFullSeparationFarAway) {
  // The far plane of 1.0e9 puts a depth value of 1 practically at infinity, where the parallax
  // reaches the full separation.
  const StereovisionConsts k = Stereo_BuildConstants(1920, 1080, 0.5f, 1.0e9f, 1.0f);
  EXPECT_FLOAT_EQ(k.g_fMaxSeperation, 0.0084375f);
  EXPECT_FLOAT_EQ(Stereo_BuildConstants(1920, 1080, 0.5f, 100, 0.0f).g_fMaxSeperation, 0.0f);
  // The depth value whose view distance is 1.25: Y - X / 1.25.
  const float atPlane = k.g_fDepthProjViewUnpackY - k.g_fDepthProjViewUnpackX / 1.25f;
  EXPECT_NEAR(Stereo_ViewDistance(k, atPlane), 1.25f, 1e-4f);
  EXPECT_NEAR(Stereo_Parallax(k, atPlane), 0.0f, 1e-6f);
  EXPECT_NEAR(Stereo_Parallax(k, 1.0f), k.g_fMaxSeperation, 1e-6f) << "at infinity";
  float l = 0, r = 0;
  Stereo_EyeCoordinates(k, 0.3f, &FlatDepth, &atPlane, &l, &r);
  EXPECT_NEAR(l, 0.3f, 1e-6f);
  EXPECT_NEAR(r, 0.3f, 1e-6f);
  const float far = 1.0f;
  // The eyes shift by equal amounts in opposite directions: with a separation of 0.0084375, 0.3
  // becomes 0.3084375 for the left and 0.2915625 for the right.
  Stereo_EyeCoordinates(k, 0.3f, &FlatDepth, &far, &l, &r);
  EXPECT_NEAR(l, 0.3f + k.g_fMaxSeperation, 1e-6f);
  EXPECT_NEAR(r, 0.3f - k.g_fMaxSeperation, 1e-6f);
  // Each eye takes the nearest of its three taps: just right of the edge
  // the right eye's taps reach the near side, the left eye's do not.
  Stereo_EyeCoordinates(k, 0.5f + 0.6f * k.g_fMaxSeperation, &Edge, nullptr, &l, &r);
  // u is 0.5050625. A full separation to the left lands on 0.496625, before the edge at 0.5 and so
  // on near geometry, while moving right stays on the far plane. The right eye therefore uses the
  // parallax of depth 0.2 and the left eye that of depth 1.
  const float u = 0.5f + 0.6f * k.g_fMaxSeperation;
  EXPECT_NEAR(l, u + Stereo_Parallax(k, 1.0f), 1e-6f);
  EXPECT_NEAR(r, u - Stereo_Parallax(k, 0.2f), 1e-6f);
}

// Logs the in-progress flag as a digit, so "A 1" proves it is already set while a stage runs.
void StageA() { g_log->push_back("A " + std::to_string(Stereo_State()->secondEyeInProgress)); }
void StageB() { g_log->push_back("B"); }
void StageC() {
  g_log->push_back("C");
  Stereo_RenderEyes(false);  // inside the second eye's stages: nothing
}

TEST_F(StereoTest, TheSecondEyeDrawsTheEnabledOverlayStagesInOrderIntoItsTarget) {
  StageList* second = Engine_StageList(kStageListSecond);
  StageList_Append(second, 1, FunctionFunctor(&StageA));
  StageList_Append(second, 2, FunctionFunctor(&StageB));
  StageList_Append(second, 3, FunctionFunctor(&StageC));
  // The stage is disabled by its id, 2, and stays in the list, so the run has to pass over it and
  // still reach C.
  StageList_SetEnabled(second, 2, false);
  // Called before the eye pass on purpose: with eyesRendered false the stages must not run.
  Stereo_RenderSecondEyeStages();
  EXPECT_TRUE(log_.empty()) << "no eyes this frame: no second eye";
  Stereo_RenderEyes(false);
  const size_t afterEyes = DrawCount();
  Stereo_RenderSecondEyeStages();
  EXPECT_EQ(log_, (std::vector<std::string>{"A 1", "C"}));
  EXPECT_EQ(DrawCount(), afterEyes) << "the eye pass stayed off inside the stages";
  EXPECT_FALSE(Stereo_State()->secondEyeInProgress);
  // Clearing this flag after the stages is what lets the next eye pass draw, which the last check
  // confirms with one more draw.
  EXPECT_FALSE(Stereo_State()->eyesRendered);
  EXPECT_EQ(RenderBindings_Get()->targets[0], RenderTargets_Get()->finalTarget);
  // The next frame's eyes run again.
  Stereo_RenderEyes(false);
  EXPECT_EQ(DrawCount(), afterEyes + 1);
}

}  // namespace stereo_test
