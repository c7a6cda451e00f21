// The render world: the screen fade's alpha over its states and steps, where
// it draws, the sun glare's screen position and its bloom decisions, the
// order of the start-up, shutdown and reset calls into the post effects, and
// the frame handlers under their stage ids in the render and second-eye
// lists.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "animation/services/game_flow_view.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "game/cameras/view/camera.h"
#include "game/flow/profile/benchmark.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "render/scene/world/env_volumes.h"
#include "render/scene/world/noise.h"
#include "render/scene/world/render_world.h"
#include "render/scene/world/screen_fade.h"
#include "render/scene/world/sun_glare.h"
#include "resources/effects/fog_settings.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"
#include "game/cameras/tests/camera_snapshot.h"
#include "foundation/updates/update_registry.h"
#include "foundation/values/accumulating_values.h"
#include "foundation/view/view_rect.h"
#include "render/scene/queue/render_queue.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_answers.h"

namespace render_world_test {

// Stands in for the post effects and logs each call by name, with arguments where a test needs
// them, so a test can compare a whole sequence of strings. MotionBlur_LastFrame is the one
// override that logs nothing: it only answers from the two blur fields.
class RecordingEffects final : public RenderEffectsAnswers {
 public:
  std::vector<std::string> calls;
  // Copies of the settings from the latest HdrBloom_Render. Clearing `calls` leaves them alone, so
  // read them only after checking that the call was made.
  HdrBloomSettings bloom;
  HdrRadialSettings radial;
  // What MotionBlur_LastFrame answers: whether a blur has run, and in which frame. A test sets
  // both before it draws.
  bool blurRan = false;
  uint32_t blurFrame = 0;

  void Decals_InitGpu() override { calls.push_back("Decals_InitGpu"); }
  void DecalNodes_Init() override { calls.push_back("DecalNodes_Init"); }
  void DecalRenderer_Create() override { calls.push_back("DecalRenderer_Create"); }
  void ModelDecalWorker_Init() override { calls.push_back("ModelDecalWorker_Init"); }
  void Corona_Init() override { calls.push_back("Corona_Init"); }
  void LensFlare_Init() override { calls.push_back("LensFlare_Init"); }
  void Fx_Init() override { calls.push_back("Fx_Init"); }
  void DecalDefs_Release() override { calls.push_back("DecalDefs_Release"); }
  void LensFlare_Release() override { calls.push_back("LensFlare_Release"); }
  void ModelDecalWorker_Drain() override { calls.push_back("ModelDecalWorker_Drain"); }
  void ModelDecals_DeleteReady() override { calls.push_back("ModelDecals_DeleteReady"); }
  void ModelDecalWorker_Release() override { calls.push_back("ModelDecalWorker_Release"); }
  void Decals_Release() override { calls.push_back("Decals_Release"); }
  void Fx_Release() override { calls.push_back("Fx_Release"); }
  void FxGroups_Release() override { calls.push_back("FxGroups_Release"); }
  void StaticDecals_DeleteAll() override { calls.push_back("StaticDecals_DeleteAll"); }
  void Fx_ResetAll() override { calls.push_back("Fx_ResetAll"); }
  void Fx_ClearAssets() override { calls.push_back("Fx_ClearAssets"); }
  void FSFXPresetMix_AdvanceAll() override { calls.push_back("FSFXPresetMix_AdvanceAll"); }
  void ModelDecals_Update() override { calls.push_back("ModelDecals_Update"); }
  void DecalRenderer_Draw() override { calls.push_back("DecalRenderer_Draw"); }
  // The layer number is part of the logged text, so a test can tell the draws of layers 0, 1 and 2
  // apart by their place in the order.
  void Fx_DrawLayer(int32_t layer) override { calls.push_back("Fx_DrawLayer " + std::to_string(layer)); }
  void HdrBloom_Render(const HdrBloomSettings& b, const HdrRadialSettings& r) override {
    calls.push_back("HdrBloom_Render");
    bloom = b;
    radial = r;
  }
  void LensFlare_RenderAll() override {
    calls.push_back("LensFlare_RenderAll");
    // The phase is sampled inside the call, because the HDR stage has already ended it by the time
    // a test can look at the device.
    phaseAtFlares = RenderDevice_Get()->hdrPhase;
  }
  bool phaseAtFlares = false;
  void FSFX_RenderCutscenePreset() override { calls.push_back("FSFX_RenderCutscenePreset"); }
  void FSFX_RenderMixes() override { calls.push_back("FSFX_RenderMixes"); }
  // Logs the id and then the command: command 4 for effect 5 reads "QueueCommand 5 4", the text
  // the weather test looks for.
  bool QueueCommand(uint32_t id, uint32_t command) override {
    calls.push_back("QueueCommand " + std::to_string(id) + " " + std::to_string(command));
    return true;
  }
  // Logs only the template; position, orientation and the last two arguments are ignored. The
  // answer is 31 whatever is spawned.
  uint32_t Spawn(const Vec3&, const Matrix3&, uint32_t templateId, uint32_t, uint32_t) override {
    calls.push_back("Spawn " + std::to_string(templateId));
    return 31;
  }
  bool MotionBlur_LastFrame(uint32_t* frame) override {
    *frame = blurFrame;
    return blurRan;
  }
  // The FXAA pass reads the scene copy first: its call marks the pass.
  GpuTexture* FSFX_CopySceneToPingPong() override {
    calls.push_back("FXAA");
    return nullptr;
  }
};

// Counts the fade's end notices. It hears them only while installed as the game flow view, and
// TearDown uninstalls it.
class FadeEnds final : public GameFlowView {
 public:
  void ScreenFadeOutEnded() override { ++count; }
  int count = 0;
};

// The glare's results are floats stored in the environment's 32-bit words. This reads the bits
// back as a float; a plain conversion would turn the bit pattern into a huge number.
float Float(uint32_t w) { return std::bit_cast<float>(w); }

// The code under test keeps its state in globals, so SetUp brings them to a known start and
// TearDown puts them back, lest one test's fade, camera, clock or hooks reach the next.
class RenderWorldTest : public ::testing::Test {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderEffectsAnswers_Install(&fx_);
    // Switches start on, so a test that expects a pass to be skipped has to turn its switch off
    // itself.
    for (uint8_t& s : RenderSwitches) s = 1;
    GraphicsOptions_Reset();
    *ScreenFade_Get() = ScreenFade();
    Time_Init();
    // A fixed step makes the alpha values exact: 0.125 is a power of two, so adding it up brings
    // no rounding error. The assertion stops the test if the clock refuses the step.
    ASSERT_TRUE(Time_SetFixedStep(kStep));
    Camera_Select(0);
    camera_ = Camera_Current();
    // A whole copy of the current camera. Tests write its viewport, orientation, environment and
    // active flag straight through the pointer, and TearDown copies this back.
    saved_ = *camera_;
    ShadowCascades_Init();
    SunGlareVetoHook_Install(nullptr);
  }
  void TearDown() override {
    RenderEffectsAnswers_Install(nullptr);
    GameFlowView_Install(nullptr);
    Benchmark_SetRunning(false);
    Time_SetFixedStep(0.0f);
    Time_SetScale(1.0f);
    Time_Init();
    *camera_ = saved_;
    ShadowCasters_Reset();
    SunGlareVetoHook_Install(nullptr);
    RenderWorld_SetAssetReset(false);
    QuadRenderer_ResetBatch();
    *RenderDevice_Get() = RenderDevice();
  }
  // One frame of the fixed step, then the fade's update.
  static void FadeFrame() {
    // The clock has to advance first: the fade's update takes the step that ending the frame has
    // just set.
    Time_EndFrame();
    ScreenFade_Update();
  }
  // The alpha is the top byte of the colour word, so 0xDF804020 gives 223.
  static int32_t Alpha() { return int32_t(ScreenFade_Get()->colour >> 24); }
  // The sun shining from `towardSun` (camera space of the identity camera),
  // active for the level.
  void Sun(Vec3 towardSun, bool active = true) {
    // With the identity orientation and both cotangents at 1, a direction (x, y, 1) projects to
    // plain x and y, which keeps the expected screen positions easy to work out by hand.
    camera_->orientation = Matrix3_Identity();
    camera_->cotHalfFovX = camera_->cotHalfFovY = 1.0f;
    // The light's direction is the way the light travels, so the vector towards the sun is
    // negated.
    ShadowLight_SetDirection(Vec3{-towardSun.x, -towardSun.y, -towardSun.z}, 1.0f, 1.0f, 200.0f);
    if (active) ShadowCascades_BeginWith(ShadowView());
  }

  static constexpr float kStep = 0.125f;
  RecordingEffects fx_;
  Camera* camera_ = nullptr;
  Camera saved_;
};

// Alpha bytes after each update of 1/8 s; -1: the fade has ended (state 0).
struct FadeCase {
  const char* what;
  // 1 fades to the colour, 2 fades from it, 3 holds the full colour first and then fades from it.
  int32_t state;
  float duration;
  // True steps the fade by the main step, which ignores the time scale; false uses the game's
  // step, which follows it.
  bool mainStep;
  float timeScale;
  std::vector<int32_t> alphas;
};

// The alpha is 255 times the fraction of the fade, rounded down. Over 0.5 s an update is a
// quarter: 63.75 gives 63, then 127, 191 and 255. The 2 s hold stays at 255 for eight updates and
// then loses an eighth per update: 223, 191 and so on to 31. At time scale 0.5 the game's step is
// 0.0625 s, an eighth of 0.5 s, hence 223, 191, 159.
TEST_F(RenderWorldTest, FadeAlphaFollowsStateAndTime) {
  const FadeCase cases[] = {
      {"to colour rises, then holds", 1, 0.5f, true, 1.0f, {63, 127, 191, 255, 255}},
      {"from colour falls, then ends", 2, 0.5f, true, 1.0f, {191, 127, 63, -1}},
      {"to colour of duration 0 is full at once", 1, 0.0f, true, 1.0f, {255, 255}},
      {"from colour of duration 0 ends at once", 2, 0.0f, true, 1.0f, {-1}},
      {"hold then fade of duration 0 ends at once", 3, 0.0f, true, 1.0f, {-1}},
      {"hold then fade of 2 s holds for the first second",
       3,
       2.0f,
       true,
       1.0f,
       {255, 255, 255, 255, 255, 255, 255, 255, 223, 191, 159, 127, 95, 63, 31, -1}},
      {"the game's step follows the time scale", 2, 0.5f, false, 0.5f, {223, 191, 159}},
      {"the main step does not", 2, 0.5f, true, 0.5f, {191, 127}},
  };
  for (const FadeCase& c : cases) {
    Time_SetScale(c.timeScale);
    ScreenFade_Start(c.state, c.duration, 0xFF102030u, 0, c.mainStep);
    for (size_t i = 0; i < c.alphas.size(); ++i) {
      FadeFrame();
      // A negative entry means the fade is over. Only the state is checked then, as the colour no
      // longer matters.
      if (c.alphas[i] < 0) {
        EXPECT_EQ(ScreenFade_Get()->state, kScreenFadeNone) << c.what << ", update " << i;
      } else {
        EXPECT_EQ(ScreenFade_Get()->state, c.state) << c.what << ", update " << i;
        EXPECT_EQ(Alpha(), c.alphas[i]) << c.what << ", update " << i;
        // Only the alpha byte may change; red, green and blue stay as they were given to the start
        // call.
        EXPECT_EQ(ScreenFade_Get()->colour & 0xFFFFFFu, 0x102030u) << c.what;
      }
    }
  }
}

// The fade counts as clear when none runs, or when a fade to the colour has used up its time. It
// then still covers the screen at alpha 255.
TEST_F(RenderWorldTest, FadeToColourIsClearOnceItsTimeIsUpAndTellsTheBenchmark) {
  FadeEnds ends;
  GameFlowView_Install(&ends);
  EXPECT_TRUE(ScreenFade_IsClear());
  // 0.25 s is two updates of 0.125 s, so the first leaves the fade unfinished and the second
  // completes it.
  ScreenFade_Start(1, 0.25f, 0xFF000000u, 255, true);
  EXPECT_FALSE(ScreenFade_IsClear());
  FadeFrame();
  EXPECT_FALSE(ScreenFade_IsClear());
  FadeFrame();
  EXPECT_TRUE(ScreenFade_IsClear());
  EXPECT_EQ(Alpha(), 255);
  EXPECT_EQ(ends.count, 0) << "only while the benchmark runs";

  // The same fade again with the benchmark running: still no notice after the first update, when
  // half the time is left, and at least one after the second.
  Benchmark_SetRunning(true);
  ScreenFade_Start(1, 0.25f, 0xFF000000u, 255, true);
  FadeFrame();
  EXPECT_EQ(ends.count, 0);
  FadeFrame();
  // At least one, not exactly one: how often the notice is repeated while the finished fade holds
  // is left open.
  EXPECT_GE(ends.count, 1);
  // Fades from a colour are never clear while they run.
  for (int32_t state : {2, 3}) {
    ScreenFade_Start(state, 1.0f, 0xFF000000u, 255, true);
    FadeFrame();
    EXPECT_FALSE(ScreenFade_IsClear()) << state;
  }
}

// Two places can draw the fade, the overlay and the late pass, and `lateDraw` picks which. Each
// case runs both, so a fade drawn twice or in the wrong place shows up in the counts.
TEST_F(RenderWorldTest, FadeDrawsOverTheViewportInItsStage) {
  RenderDevice_Get()->renderWidth = 200;
  RenderDevice_Get()->renderHeight = 100;
  camera_->viewportScaleX = 0.5f;
  camera_->viewportOffsetX = 0.5f;
  struct Case {
    bool running;
    uint8_t late;
    uint32_t overlayQuads, lateQuads;
  } cases[] = {{true, 0, 1, 0}, {true, 1, 0, 1}, {false, 0, 0, 0}};
  for (const Case& c : cases) {
    // State 0 means no fade, so neither place may add a quad.
    ScreenFade_Start(c.running ? 2 : 0, 1.0f, 0xFF804020u, 0, true);
    ScreenFade_Get()->lateDraw = c.late;
    FadeFrame();
    QuadRenderer_ResetBatch();
    RenderWorld_DrawOverlay();
    // A quad is six vertices in the batch, so one fade gives 6 and none gives 0.
    EXPECT_EQ(QuadRenderer_Get()->batchCount, c.overlayQuads * 6) << "late " << int(c.late);
    QuadRenderer_ResetBatch();
    RenderWorld_DrawLateFade();
    EXPECT_EQ(QuadRenderer_Get()->batchCount, c.lateQuads * 6) << "late " << int(c.late);
  }
  // The right half of the screen (pixels 100..200 of 200: clip x 0..1), in
  // the fade colour with its current alpha.
  ScreenFade_Start(2, 1.0f, 0xFF804020u, 0, true);
  FadeFrame();
  QuadRenderer_ResetBatch();
  ScreenFade_Draw();
  const QuadVertex* v = QuadRenderer_Get()->staging;
  // Vertex 0 is the top left corner and vertex 2 the bottom right. Clip y runs from 1 at the top
  // to -1 at the bottom, so the quad has the full height but only the right half of the width.
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(v[0].y, 1.0f);
  EXPECT_FLOAT_EQ(v[2].x, 1.0f);
  EXPECT_FLOAT_EQ(v[2].y, -1.0f);
  // One update of 0.125 s into a 1 s fade leaves 255 x 0.875 = 223, which is 0xDF, over the
  // unchanged 804020.
  EXPECT_EQ(v[0].colour, 0xDF804020u);
  EXPECT_EQ(QuadRenderer_Get()->batchTexture, -1);
}

// Screen positions run from 0 to 1 with y downwards, so 0.5 and -0.5 in camera space land at 0.5 +
// 0.25 = 0.75 and 0.5 - 0.25 = 0.25. The factor is (1 - distance from the centre) / 64: 1/64 =
// 0.015625 in the middle, about 0.0101 at a distance of sqrt(0.125).
TEST_F(RenderWorldTest, SunGlarePlacesTheSunOnScreen) {
  struct Case {
    const char* what;
    Vec3 towardSun;
    bool visible;
    float x, y, factor;
  } cases[] = {
      {"straight ahead", Vec3{0, 0, 1}, true, 0.5f, 0.5f, 0.015625f},
      {"up and to the right", Vec3{0.5f, -0.5f, 1}, true, 0.75f, 0.25f, (1.0f - std::sqrt(0.125f)) / 64.0f},
      {"behind", Vec3{0.2f, 0, -1}, false, -10.5f, -10.5f, 0.0f},
  };
  for (const Case& c : cases) {
    Sun(c.towardSun);
    CameraEnvironmentParams glow{};
    // With the sun behind, the answer is false but the words are still written: both positions
    // become -10.5, well off the screen, and the factor 0.
    EXPECT_EQ(SunGlare_ScreenPosition(&glow), c.visible) << c.what;
    EXPECT_NEAR(Float(glow.words[kGlowRadialScreenX]), c.x, 1e-5f) << c.what;
    EXPECT_NEAR(Float(glow.words[kGlowRadialScreenY]), c.y, 1e-5f) << c.what;
    EXPECT_NEAR(Float(glow.words[kGlowRadialFactor]), c.factor, 1e-6f) << c.what;
  }
}

// True lets the glare through and false stops it, the reverse of what the name suggests. It is a
// global because the hook is a plain function that carries no state.
bool g_veto = true;
bool Veto() { return g_veto; }

// Each case turns one condition at a time. Radial glow needs an active sun in front of the camera,
// while the game's hook and the switch each stop bloom and glow together.
TEST_F(RenderWorldTest, SunGlareDecidesBloomAndRadialGlow) {
  struct Case {
    const char* what;
    uint32_t bloomOn, radialOn;
    bool sunActive, sunAhead, allowed, switchOn;
    bool drawn, bloom, radial;
  } cases[] = {
      {"bloom alone", 1, 0, true, true, true, true, true, true, false},
      {"radial glow with the sun ahead", 0, 1, true, true, true, true, true, false, true},
      {"no sun in the level", 0, 1, false, true, true, true, false, false, false},
      {"the sun behind the camera", 0, 1, true, false, true, true, false, false, false},
      {"vetoed by the game", 1, 1, true, true, false, true, false, false, false},
      {"switched off", 1, 1, true, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    fx_.calls.clear();
    // The defaults come first and the two flags are then set over them; the iterations and the
    // threshold checked below are these defaults.
    CameraEnvironment_Defaults(&camera_->environment);
    camera_->environment.words[kGlowBloomOn] = c.bloomOn;
    camera_->environment.words[kGlowRadialOn] = c.radialOn;
    Sun(c.sunAhead ? Vec3{0, 0, 1} : Vec3{0, 0, -1}, c.sunActive);
    // Drops the active sun that an earlier case left behind; not starting a new one would not be
    // enough.
    if (!c.sunActive) ShadowCasters_Reset();
    g_veto = c.allowed;
    SunGlareVetoHook_Install(&Veto);
    RenderSwitches[kSwitchSunGlare] = c.switchOn ? 1 : 0;
    SunGlare_Update();
    // One call is the bloom render. When both effects are off it is left out altogether, not made
    // with both disabled.
    ASSERT_EQ(fx_.calls.size(), c.drawn ? 1u : 0u) << c.what;
    // Without a call, the recorded settings are still those of an earlier case, so there is
    // nothing to compare.
    if (!c.drawn) continue;
    EXPECT_EQ(fx_.bloom.enabled, c.bloom ? 1 : 0) << c.what;
    EXPECT_EQ(fx_.radial.enabled, c.radial ? 1 : 0) << c.what;
    EXPECT_EQ(SunGlare_Flags().bloom, c.bloom) << c.what;
    EXPECT_EQ(SunGlare_Flags().radial, c.radial) << c.what;
    // The camera's default settings travel with the decisions.
    EXPECT_EQ(fx_.bloom.iterations, 4) << c.what;
    EXPECT_FLOAT_EQ(fx_.bloom.threshold, 2.0f) << c.what;
    if (c.radial) {
      EXPECT_FLOAT_EQ(fx_.radial.centreX, 0.5f);
      // The sun is straight ahead in this case, so the glow sits at the centre with the full
      // factor of 1/64 as its brightness.
      EXPECT_FLOAT_EQ(fx_.radial.brightness, 0.015625f);
    }
  }
}

TEST_F(RenderWorldTest, LifeCycleCallsThePostEffectsInOrder) {
  // Puts wrong values in first (a running fade, a tint of 3, layer 2 off), so the checks below
  // show that Init really resets them.
  ScreenFade_Start(1, 1.0f, 0xFF000000u, 255, true);
  RenderWorld_Sky()->tint[1] = 3.0f;
  RenderWorld_Sky()->effectsLayer2 = 0;
  RenderWorld_Init();
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"Decals_InitGpu", "DecalNodes_Init", "DecalRenderer_Create",
                                                 "ModelDecalWorker_Init", "Corona_Init", "LensFlare_Init",
                                                 "Fx_Init"}));
  EXPECT_EQ(ScreenFade_Get()->state, kScreenFadeNone);
  EXPECT_EQ(RenderWorld_Sky()->tint[1], 255.0f);
  EXPECT_EQ(RenderWorld_Sky()->effectsLayer2, 1);
  EXPECT_TRUE(Noise_Tables()->perlinFilled && Noise_Tables()->simplexFilled);

  // Reset runs without and with the asset reset; the flag adds Fx_ClearAssets straight after
  // Fx_ResetAll and changes nothing else in the order.
  for (bool assetReset : {false, true}) {
    fx_.calls.clear();
    RenderWorld_SetAssetReset(assetReset);
    ScreenFade_Start(2, 1.0f, 0xFF000000u, 255, true);
    // Leaves the queue open with one entry, so that both the closing and the emptying can be seen
    // after the reset.
    RenderQueue_Begin();
    RenderQueue_Submit(nullptr, 0, 0);
    RenderWorld_Reset();
    EXPECT_FALSE(RenderQueue_State()->open) << "the render queues are reset";
    EXPECT_EQ(RenderQueue_State()->count, 0u);
    std::vector<std::string> expected = {"StaticDecals_DeleteAll", "Fx_ResetAll"};
    if (assetReset) expected.push_back("Fx_ClearAssets");
    // The worker is drained before the ready decals are deleted, so results it finishes during the
    // drain are there to be deleted too.
    expected.insert(expected.end(), {"ModelDecalWorker_Drain", "ModelDecals_DeleteReady"});
    EXPECT_EQ(fx_.calls, expected) << "asset reset " << assetReset;
    EXPECT_EQ(ScreenFade_Get()->state, kScreenFadeNone);
  }

  fx_.calls.clear();
  RenderWorld_Release();
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"DecalDefs_Release", "LensFlare_Release", "ModelDecalWorker_Drain",
                                                 "ModelDecals_DeleteReady", "ModelDecalWorker_Release",
                                                 "Decals_Release", "Fx_Release", "FxGroups_Release"}));
}

TEST_F(RenderWorldTest, FrameHandlersRunUnderTheirStagesInListOrder) {
  // The second-eye list is emptied first, so that later only the handlers bound here run from it.
  StageList_Clear(Engine_StageList(kStageListSecond));
  Engine_RegisterStages();
  Engine_RegisterUpdateStages();
  // Binding comes after the registration, since the handlers are attached to stages that must
  // already be in the lists.
  RenderWorld_BindStages();
  ScreenFade_Start(2, 1.0f, 0xFF000000u, 255, true);

  Time_EndFrame();
  StageList_Run(Engine_StageList(kStageListUpdate));
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"FSFXPresetMix_AdvanceAll", "ModelDecals_Update"}));
  EXPECT_EQ(Alpha(), 223) << "the update steps the fade";

  fx_.calls.clear();
  StageList_Run(Engine_StageList(kStageListFirst));
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"DecalRenderer_Draw", "Fx_DrawLayer 2", "Fx_DrawLayer 0",
                                                 "HdrBloom_Render", "LensFlare_RenderAll", "FXAA",
                                                 "FSFX_RenderCutscenePreset", "FSFX_RenderMixes",
                                                 "Fx_DrawLayer 1"}));
  // The second eye gets the overlay stages only.
  fx_.calls.clear();
  StageList_Run(Engine_StageList(kStageListSecond));
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"Fx_DrawLayer 1"}));

  // Switches: static decals, layer 2 (the sky's), FXAA.
  RenderSwitches[kSwitchStaticDecals] = 0;
  RenderSwitches[kSwitchFxaa] = 0;
  // Also takes HdrBloom_Render out of the frame; the flares belong to the same stage but do not
  // depend on this switch.
  RenderSwitches[kSwitchSunGlare] = 0;
  RenderWorld_Sky()->effectsLayer2 = 0;
  fx_.calls.clear();
  StageList_Run(Engine_StageList(kStageListFirst));
  // Four of the nine calls are gone and the other five keep their order.
  EXPECT_EQ(fx_.calls, (std::vector<std::string>{"Fx_DrawLayer 0", "LensFlare_RenderAll",
                                                 "FSFX_RenderCutscenePreset", "FSFX_RenderMixes",
                                                 "Fx_DrawLayer 1"}));
  // The sky's state is global and the fixture does not restore it, so the test does.
  RenderWorld_Sky()->effectsLayer2 = 1;
  // Takes the bound handlers out again, so that a later test starts without them.
  Engine_ClearStages();
}

// The HDR stage ends the HDR phase once the flares are drawn: FXAA and the
// full-screen passes after it work on the tone-mapped image.
TEST_F(RenderWorldTest, TheHdrStageEndsTheHdrPhase) {
  RenderDevice* rd = RenderDevice_Get();
  rd->hdrPhase = true;
  RenderWorld_DrawHdr();
  EXPECT_TRUE(fx_.phaseAtFlares);
  EXPECT_FALSE(rd->hdrPhase);
  rd->hdrPhase = true;
}

// FXAA is skipped in the frame of the blur and in the one after it, and returns from the second
// on. If no blur has run, the frame number is ignored.
TEST_F(RenderWorldTest, FxaaWaitsOneFrameAfterTheMotionBlur) {
  const uint32_t now = FrameClock_Get().frameCounter;
  struct Case {
    bool ran;
    uint32_t frame;
    bool fxaa;
  } cases[] = {{false, 0, true}, {true, now, false}, {true, now - 1, false}, {true, now - 2, true}};
  for (const Case& c : cases) {
    fx_.calls.clear();
    fx_.blurRan = c.ran;
    fx_.blurFrame = c.frame;
    RenderWorld_DrawPost();
    // FXAA is the first call of the post stage when it runs. The test for empty guards the index,
    // as the stage might call nothing.
    EXPECT_EQ(!fx_.calls.empty() && fx_.calls[0] == "FXAA", c.fxaa) << c.ran << " " << c.frame;
  }
}

class SkyThing final : public PlacedObject {
 public:
  // The entity core is a virtual base, so this most derived class has to construct it itself; the
  // call in the placed object's constructor is skipped.
  explicit SkyThing(EntityGuid id) : EntityCore(5, id), PlacedObject(id) {}
};
struct SkyDraw {
  PlacedObject* object;
  // Held by value: the draw hook gets only a pointer, so the three numbers are copied out during
  // the call.
  float halfTint[3];
  bool secondPass;
};
std::vector<SkyDraw> g_skyDraws;
// Records the draw, then spoils the fog on purpose, so that a pass that failed to restore it would
// leave 1 in both fields.
void DrawSky(PlacedObject* object, const Camera&, const float halfTint[3], bool secondPass) {
  g_skyDraws.push_back({object, {halfTint[0], halfTint[1], halfTint[2]}, secondPass});
  // A sky object's own drawing may touch the fog; the pass puts it back.
  CurrentFog()->start = 1.0f;
  CurrentFog()->useCurve = 1;
}

// The pass hands over half the sky's tint: 200 becomes 100, and the untouched second component of
// 255 becomes 127.5. Both draws are for the same object, with the second-pass flag first off and
// then on.
TEST_F(RenderWorldTest, SkyObjectsDrawTwiceWithHalfTheTintAndKeepTheFog) {
  SkyThing moon(4100);
  ASSERT_TRUE(EntitySet_InsertRuntime(RenderWorld_SkyObjects(), &moon));
  RenderWorld_SetSkyObjectDraw(&DrawSky);
  RenderWorld_Sky()->tint[0] = 200.0f;
  camera_->active = 1;
  CurrentFog()->start = 30.0f;
  CurrentFog()->end = 90.0f;
  CurrentFog()->useCurve = 0;
  g_skyDraws.clear();
  RenderWorld_SkyObjectPass();
  ASSERT_EQ(g_skyDraws.size(), 2u);
  EXPECT_EQ(g_skyDraws[0].object, &moon);
  EXPECT_FALSE(g_skyDraws[0].secondPass);
  EXPECT_TRUE(g_skyDraws[1].secondPass);
  EXPECT_EQ(g_skyDraws[0].halfTint[0], 100.0f);
  EXPECT_EQ(g_skyDraws[0].halfTint[1], 127.5f);
  EXPECT_EQ(CurrentFog()->start, 30.0f);
  EXPECT_EQ(CurrentFog()->useCurve, 0);
  EXPECT_EQ(RenderWorld_Sky()->updateFlags[0], 0) << "the pass clears the sky's update flag";

  // Switched off, nothing; emptied with the sky lists, nothing to draw.
  g_skyDraws.clear();
  RenderSwitches[kSwitchSky] = 0;
  RenderWorld_SkyObjectPass();
  EXPECT_TRUE(g_skyDraws.empty());
  RenderSwitches[kSwitchSky] = 1;
  // This also takes `moon` out of the global set before the local object goes out of scope.
  RenderWorld_ClearSkyLists();
  // Clearing the lists raises the update flag that the pass above had lowered.
  EXPECT_EQ(RenderWorld_Sky()->updateFlags[0], 1);
  RenderWorld_SkyObjectPass();
  EXPECT_TRUE(g_skyDraws.empty());
  RenderWorld_SetSkyObjectDraw(nullptr);
  RenderWorld_Sky()->tint[0] = 255.0f;
}


namespace {
// Gives the size of the list when the call is absent. "Less than the size" therefore means it was
// made, "equal to the size" that it was not, and a missing call sorts after those present.
size_t IndexOf(const std::vector<std::string>& calls, const std::string& call) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == call) return i;
  return calls.size();
}
}  // namespace

// Release and Reset stop the weather's effects in their place and empty the
// volumes' entries; Init empties them too.
TEST_F(RenderWorldTest, LifeCycleStopsTheWeatherAndEmptiesTheVolumes) {
  for (int pass = 0; pass < 2; ++pass) {
    fx_.calls.clear();
    // A non-zero value in the slot stands for a running effect, here number 5, which the life
    // cycle call has to stop.
    Weather_State()->effects[0] = 5;
    // Asking for an unknown key adds an entry, which gives the call below something to empty.
    EnvVolumes_GetEntry(42);
    if (pass == 0) RenderWorld_Reset();
    else RenderWorld_Release();
    const size_t stop = IndexOf(fx_.calls, "QueueCommand 5 4");
    ASSERT_LT(stop, fx_.calls.size()) << pass;
    // The stop must be queued before the effects are taken down: before the static decals go in
    // Reset, and before the flares are released in Release.
    EXPECT_LT(stop, IndexOf(fx_.calls, pass == 0 ? "StaticDecals_DeleteAll" : "LensFlare_Release")) << pass;
    EXPECT_EQ(Weather_State()->effects[0], 0u);
    EXPECT_EQ(EnvVolumes_EntryCount(), 0u);
  }
  EnvVolumes_GetEntry(43);
  RenderWorld_Init();
  EXPECT_EQ(EnvVolumes_EntryCount(), 0u);
  RenderWorld_Release();
}

// The post stage runs the weather only with its switch on.
TEST_F(RenderWorldTest, PostStageRunsTheWeatherUnderItsSwitch) {
  Weather_CreateDefault();
  Weather_Current()->effectTemplate = 88;
  Weather_Current()->intensity = 1.0f;
  camera_->active = 1;
  RenderSwitches[kSwitchWeather] = 0;
  RenderWorld_DrawPost();
  EXPECT_EQ(IndexOf(fx_.calls, "Spawn 88"), fx_.calls.size());
  RenderSwitches[kSwitchWeather] = 1;
  RenderWorld_DrawPost();
  EXPECT_LT(IndexOf(fx_.calls, "Spawn 88"), fx_.calls.size());
  // The weather's state is global, so the effect slot is emptied by hand before the weather is
  // released.
  Weather_State()->effects[0] = 0;
  Weather_Release();
}

// While a cutscene runs the overlay asks the renderables in key order until
// one answers true, and only then takes the view's aspect anew; the
// listener steps every time.
class AskedRenderable final : public UpdateRegistryObject {
 public:
  // The renderables share one log, so it shows the order across objects as well as who was asked.
  AskedRenderable(const char* n, std::vector<std::string>* l) : log(l) { name = n; }
  void Update(float) override {}
  bool Query() override {
    log->push_back(name);
    return answer;
  }
  bool answer = false;
  std::vector<std::string>* log;
};
class ListenerAudio final : public AudioAnswers {
 public:
  void UpdateListener() override { ++steps; }
  int steps = 0;
};
// A back buffer of 300 x 100 gives an aspect of 3, easily told from the 1 that each case starts
// with.
class WideScreen final : public ViewRenderer {
 public:
  void BackBufferSize(int32_t* width, int32_t* height) override {
    *width = 300;
    *height = 100;
  }
};
uint32_t g_cutscenes = 0;
uint32_t Cutscenes() { return g_cutscenes; }

TEST_F(RenderWorldTest, OverlayAsksTheRenderablesDuringACutsceneUntilOneAnswers) {
  std::vector<std::string> asked;
  AskedRenderable a("a", &asked), b("b", &asked), c("c", &asked);
  // The registry keeps pointers to these locals, which is why they are removed before the test
  // ends.
  for (AskedRenderable* r : {&a, &b, &c}) ASSERT_TRUE(UpdateRegistry_Register(UpdateRegistry_Get(), r));
  ListenerAudio audio;
  AudioAnswers_Install(&audio);
  WideScreen screen;
  View_SetRenderer(&screen);
  RenderWorld_SetCutsceneCount(&Cutscenes);
  struct Case {
    const char* what;
    uint32_t cutscenes;
    bool bAnswers, suspended;
    std::vector<std::string> asked;
    float aspect;
  } cases[] = {
      {"no cutscene", 0, true, false, {}, 1.0f},
      {"the second answers", 1, true, false, {"a", "b"}, 3.0f},
      {"none answers", 2, false, false, {"a", "b", "c"}, 1.0f},
      {"the walk suspended", 1, true, true, {}, 1.0f},
  };
  for (const Case& k : cases) {
    asked.clear();
    g_cutscenes = k.cutscenes;
    // Only the second one's answer varies. When it is true, `c` must not be asked; when it is
    // false, the walk goes on to the end and the aspect stays as it was.
    b.answer = k.bAnswers;
    View_SetScreenAspect(1.0f);
    View_SuspendAspect(k.suspended);
    // The counter runs on through the cases, so each compares with the value from just before its
    // own draw.
    const int steps = audio.steps;
    RenderWorld_DrawOverlay();
    EXPECT_EQ(asked, k.asked) << k.what;
    EXPECT_FLOAT_EQ(View_ScreenAspect(), k.aspect) << k.what;
    EXPECT_EQ(audio.steps, steps + 1) << k.what;
  }
  for (AskedRenderable* r : {&a, &b, &c}) UpdateRegistry_Remove(UpdateRegistry_Get(), r);
  RenderWorld_SetCutsceneCount(nullptr);
  View_SetRenderer(nullptr);
  View_ResetState();
  AudioAnswers_Install(nullptr);
}

// The update stage adds the game step x rate to every accumulating value.
TEST_F(RenderWorldTest, UpdateStepsTheAccumulatingValues) {
  AccumulatingValues_Add(0x51u, 2.0f);
  AccumulatingValues_Add(0x451u, -4.0f);
  Time_EndFrame();
  const float dt = GameClock_Step();
  // With a step of zero both totals would be 0 and the comparisons would pass without proving
  // anything.
  ASSERT_GT(dt, 0.0f);
  RenderWorld_Update();
  RenderWorld_Update();
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(0x51u)->total, 4.0f * dt);
  EXPECT_FLOAT_EQ(AccumulatingValues_Find(0x451u)->total, -8.0f * dt);
  AccumulatingValues_Clear();
}

}  // namespace render_world_test
