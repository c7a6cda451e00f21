// Frames on the device stand-in: the render mutex, the size targets, the
// frame constants and samplers, the full-screen passes recorded per frame,
// and the graphics options through their console names.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/engine.h"
#include "app/console.h"
#include "game/cameras/view/camera.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"

namespace {
// The resize callback is a bare function with no user pointer, so its count lives at file scope;
// SetUp sets it back to 0 so that one test's resizes do not show in the next.
int g_resizes = 0;
void CountResize() { ++g_resizes; }

// A null wrapper, or one whose shader was not made, gives 0, so a failed load ends in a comparison
// in the test instead of a null dereference.
uint64_t HashOf(GpuShader* s) { return s && s->shader ? s->shader->Hash() : 0; }

// Copies the draw records out of the context and drops the other kinds, so sizes and indices in
// the tests count draws alone, in recording order. Being a copy, the result stays as it was while
// the test records another frame.
std::vector<gpu::DrawRecord> LastFrameDraws() {
  uint32_t n = 0;
  const gpu::DrawRecord* r = RenderDevice_Get()->context->Records(&n, true);
  std::vector<gpu::DrawRecord> draws;
  for (uint32_t i = 0; i < n; ++i)
    if (r[i].op == gpu::kRecDraw) draws.push_back(r[i]);
  return draws;
}

// The offset is in bytes, not floats: 384 is float number 96. Copying the bytes avoids any
// alignment or aliasing demand on the mapped buffer.
float FloatAt(const uint8_t* bytes, uint32_t offset) {
  float f;
  std::memcpy(&f, bytes + offset, 4);
  return f;
}

class RenderFrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The tests here lock and unlock the render mutex through the frame calls and assert that it
    // is free in between, so the flag is down before Start runs.
    holdsMutex = false;
    g_resizes = 0;
  }
  void TearDown() override {
    RenderTest::TearDown();
    // Checked after the base class has torn down, so a frame that a test left open is reported by
    // that test and not by a later one that blocks.
    EXPECT_FALSE(RenderMutex_Held()) << "the render mutex outlived the test";
  }
  // The device with the full-screen pass and FXAA, as the renderer's
  // start-up makes them.
  void StartFrames(int32_t width = 1920, int32_t height = 1080) {
    // The device comes first because the pass and the FXAA shaders are created on it.
    Start(width, height);
    Render_InitFullscreenPass();
    Fxaa_Init();
  }
  void Frame() {
    Render_BeginFrame();
    Render_EndFrame();
  }
};

TEST_F(RenderFrameTest, SupersamplingSizesTheRenderTargetsAndNotTheResampleBuffer) {
  StartFrames(1280, 720);
  Render_RegisterResizeCallback(&CountResize);
  Render_RegisterResizeCallback(&CountResize);  // twice: runs twice
  Render_RegisterResizeCallback(nullptr);
  Render_SetSupersampling(1.5f);
  // This points at the shared set, not at a copy: after the later rebuild the same pointer shows
  // the new textures. A texture pointer read through it has to be fetched again after a size
  // change.
  const RenderTargets* t = RenderTargets_Get();
  // 1280 x 720 times 1.5 is 1920 x 1080 for the targets the scene is drawn into, while the
  // resample buffer below keeps the window's size because it receives the scaled-down image.
  for (const GpuTexture* tex : {t->mainBackBuffer, t->colour, t->normal, t->albedo, t->capture, t->depth->texture}) {
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 1920u);
    EXPECT_EQ(tex->height, 1080u);
  }
  EXPECT_EQ(t->resampleBuffer->width, 1280u);
  EXPECT_EQ(t->resampleBuffer->height, 720u);
  EXPECT_EQ(t->colour->format, kGpuFormatR11G11B10Float);
  EXPECT_EQ(t->normal->format, kGpuFormatRGBA16Float);
  EXPECT_EQ(t->mainBackBuffer->format, kGpuFormatRGBA8Typeless);
  EXPECT_STREQ(t->resampleLinearView->shaderView->Name(), "SS Resample  Linear Buffer view");
  EXPECT_EQ(t->depthReadOnly->depthView, t->depth->readOnlyView);
  // One size change times two registrations of the same function; the null registration adds
  // nothing and must not be called.
  EXPECT_EQ(g_resizes, 2);
  EXPECT_EQ(RenderSizes_Get()->areaWidth, 1920);

  // The same factor again makes nothing; 1.004 counts as 1.
  const uint32_t live = gpu::LiveCount(gpu::kKindCount);
  Render_SetSupersampling(1.5f);
  EXPECT_EQ(g_resizes, 2);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), live);
  Render_SetSupersampling(1.004f);
  // The stored factor is exactly 1, not 1.004, so code that compares it with 1 sees supersampling
  // as off.
  EXPECT_EQ(RenderDevice_Get()->supersampling, 1.0f);
  EXPECT_EQ(t->mainBackBuffer->width, 1280u);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), live) << "a rebuild leaked or lost targets";
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(RenderFrameTest, FrameConstantsFollowTheCameraAndTheRenderArea) {
  StartFrames(1280, 720);
  Camera_Select(0);
  Camera_SetPosition(Vec3{1, 2, 3}, true);
  Camera_SetNearClip(0.5f);
  Camera_SetFarClip(100.0f);
  Camera_SetFovY(1.0f, 1.0f);
  Render_BeginFrame();
  // Read inside the open frame: Render_BeginFrame has just filled the buffer from the camera set
  // above.
  const uint8_t* b = RenderFrame_Get()->frameConstants->buffer->SubresourceMemory(0);
  EXPECT_FLOAT_EQ(FloatAt(b, 384), 1.0f);
  EXPECT_FLOAT_EQ(FloatAt(b, 392), 3.0f);
  EXPECT_FLOAT_EQ(FloatAt(b, 400), 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(FloatAt(b, 404), 1.0f / 720.0f);
  // With near 0.5 and far 100 the pair is 50 / 99.5 = 0.5025 and 100 / 99.5 = 1.00503. For a
  // 0-to-1 depth d, the first divided by (second - d) gives the view distance back: d = 0 gives
  // 0.5 and d = 1 gives 100.
  EXPECT_FLOAT_EQ(FloatAt(b, 408), 0.5f * 100.0f / 99.5f);
  EXPECT_FLOAT_EQ(FloatAt(b, 412), 100.0f / 99.5f);
  const Camera* cam = Camera_Current();
  // The planes start at byte 416 and take 16 bytes each, so this is the fourth float of plane 2,
  // at byte 460. Its sign is the opposite of the distance the camera keeps.
  EXPECT_FLOAT_EQ(FloatAt(b, 416 + 16 * 2 + 12), -cam->frustum.distances[2]);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b[416 + 80 + i], 0) << "sixth plane byte " << i;
  // The view-projection is view x projection.
  Mat44 v, p;
  Camera_Matrix4View(&v);
  Camera_GetProjectionMatrix(&p);
  // The comparison is bit for bit, so the product has to be formed in the same order as the frame
  // code forms it; projection x view would give another matrix.
  const Mat44 vp = Mat44_Mul(v, p);
  EXPECT_EQ(std::memcmp(b + 128, vp.m, 64), 0);
  // "Floatx8" holds its frame values at pixel slot 7.
  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStagePixel, 7), RenderFrame_Get()->floatx8->buffer);
  EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageCompute, 0), RenderFrame_Get()->frameConstants->buffer);
  const uint8_t* x8 = RenderFrame_Get()->floatx8->buffer->SubresourceMemory(0);
  const float want[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  EXPECT_EQ(std::memcmp(x8, want, 32), 0);
  Render_EndFrame();
}

TEST_F(RenderFrameTest, TheEightSamplersFollowTheirTable) {
  StartFrames();
  struct Row {
    uint32_t filter, address;
  };
  // Filters come in pairs and the address mode alternates 1, 3 within each pair, so sampler i has
  // filter pair i / 2: sampler 5 is 0x55 with mode 3. Code that picks a sampler by index depends
  // on this order.
  const Row rows[8] = {{0x00, 1}, {0x00, 3}, {0x15, 1}, {0x15, 3}, {0x55, 1}, {0x55, 3}, {0x11, 1}, {0x11, 3}};
  gpu::Context* c = RenderDevice_Get()->context;
  (void)c;
  for (uint32_t i = 0; i < 8; ++i) {
    const GpuSamplerState* s = RenderFrame_Get()->samplers[i];
    ASSERT_NE(s, nullptr);
    const gpu::SamplerDesc& d = s->state->Sampler();
    EXPECT_EQ(d.filter, rows[i].filter) << i;
    EXPECT_EQ(d.addressU, rows[i].address) << i;
    EXPECT_EQ(d.addressW, rows[i].address) << i;
    EXPECT_EQ(d.maxAnisotropy, 4u);
    EXPECT_EQ(d.comparison, 1u);
    EXPECT_EQ(d.border[3], 1.0f);
    // Bounds instead of exact values: limits beyond 1e38 either way clamp no real mip level.
    EXPECT_LT(d.minLod, -1e38f);
    EXPECT_GT(d.maxLod, 1e38f);
  }
}

// What each frame script draws, by the programs at its draws.
TEST_F(RenderFrameTest, OverlayResampleRunsOncePerFrameAndOnlyWhenSupersampled) {
  StartFrames(1280, 720);
  const uint64_t gamma = HashOf(RenderFrame_Get()->gammaShader);
  const uint64_t resample = HashOf(RenderFrame_Get()->resampleShader);
  // Factor 1: no resample, the GUI draws into the final target.
  Render_BeginFrame();
  Render_BeginOverlayPass();
  EXPECT_EQ(Render_GetFinalTarget(), RenderTargets_Get()->finalTarget);
  Render_EndFrame();
  std::vector<gpu::DrawRecord> d = LastFrameDraws();
  // The single draw is the gamma pass that frame end adds; asking for the overlay pass at factor 1
  // records nothing.
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].shaders[0], gamma);
  // Three vertices of a triangle list: one triangle covers the screen.
  EXPECT_EQ(d[0].count, 3u);
  EXPECT_EQ(d[0].topology, gpu::kTopologyTriangleList);

  // Factor 2: one resample however often the pass is asked for.
  Render_SetSupersampling(2.0f);
  Render_BeginFrame();
  for (int i = 0; i < 3; ++i) Render_BeginOverlayPass();
  EXPECT_EQ(Render_GetFinalTarget(), RenderTargets_Get()->resampleTarget);
  EXPECT_EQ(Render_GetFinalLinearTarget(), RenderTargets_Get()->resampleLinearTarget);
  // Beginning the overlay brings the area down from 2560 to the window's 1280, so the GUI is laid
  // out in window pixels.
  EXPECT_EQ(RenderSizes_Get()->areaWidth, 1280);
  Render_EndFrame();
  d = LastFrameDraws();
  ASSERT_EQ(d.size(), 2u);
  // The order matters: the gamma pass has to read the image that the resample has already scaled
  // down.
  EXPECT_EQ(d[0].shaders[0], resample);
  EXPECT_EQ(d[1].shaders[0], gamma);
  // The next frame starts over at the render size.
  Render_BeginFrame();
  EXPECT_EQ(RenderSizes_Get()->areaWidth, 2560);
  EXPECT_EQ(Render_GetFinalTarget(), RenderTargets_Get()->finalTarget);
  Render_EndFrame();
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

// The image the full-screen passes work on: the scene colour until the
// HDR stage ends the phase, then the final target, or the resample buffer
// once the overlay pass has begun; every frame starts the phase again.
TEST_F(RenderFrameTest, TheSceneColourIsTheFinalImageAfterTheHdrPhase) {
  StartFrames(1280, 720);
  Render_SetSupersampling(2.0f);
  RenderDevice* rd = RenderDevice_Get();
  const RenderTargets* t = RenderTargets_Get();
  Render_BeginFrame();
  EXPECT_TRUE(rd->hdrPhase);
  EXPECT_EQ(Render_GetSceneColourTarget(), t->colourTarget);
  EXPECT_EQ(Render_GetSceneColourTexture(), t->colour);
  // Set by hand in place of the HDR stage, which this test does not run.
  rd->hdrPhase = false;
  EXPECT_EQ(Render_GetSceneColourTarget(), t->finalTarget);
  EXPECT_EQ(Render_GetSceneColourTexture(), t->finalView);
  // Factor 2 is what makes this switch to the resample buffer; at factor 1 the final target would
  // stay.
  Render_BeginOverlayPass();
  EXPECT_EQ(Render_GetSceneColourTarget(), t->resampleTarget);
  EXPECT_EQ(Render_GetSceneColourTexture(), t->resampleView);
  Render_EndFrame();
  Render_BeginFrame();
  EXPECT_TRUE(rd->hdrPhase) << "a new frame starts in the HDR phase";
  Render_EndFrame();
}

TEST_F(RenderFrameTest, FxaaDrawsTheShaderOfItsQuality) {
  StartFrames(1280, 720);
  struct Case {
    int32_t quality;
    size_t draws;
  };
  // Quality q draws with shader q - 1, plus the gamma draw at frame end, hence 2. Quality 0 leaves
  // just the gamma draw.
  for (const Case c : {Case{0, 1}, Case{3, 2}, Case{1, 2}}) {
    Render_SetAntiAliasing(c.quality);
    Render_BeginFrame();
    Fxaa_Apply();
    Render_EndFrame();
    const std::vector<gpu::DrawRecord> d = LastFrameDraws();
    ASSERT_EQ(d.size(), c.draws) << "quality " << c.quality;
    // Quality 0 has no shader; going on would index the table with -1.
    if (c.quality == 0) continue;
    EXPECT_EQ(d[0].shaders[0], HashOf(Fxaa_Get()->shaders[c.quality - 1]));
    EXPECT_EQ(d[0].shaders[1], HashOf(FullscreenPass_Get()->vertexShader));
    // Guards the two float reads below, which need 8 bytes of recorded constants.
    ASSERT_GE(d[0].constantBytes[0], 8u);
    EXPECT_FLOAT_EQ(FloatAt(d[0].constants[0], 0), 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(FloatAt(d[0].constants[0], 4), 1.0f / 720.0f);
  }
}

TEST_F(RenderFrameTest, FrameEndPresentsAndLeavesTheFinalTargetBound) {
  StartFrames(1280, 720);
  for (int i = 0; i < 3; ++i) Frame();
  RenderDevice* rd = RenderDevice_Get();
  EXPECT_EQ(rd->presentedFrames, 3u);
  EXPECT_EQ(rd->swapChain->PresentCount(), 3u);
  EXPECT_FALSE(RenderMutex_Held());
  // A draw between frames lands in the final image.
  EXPECT_EQ(rd->context->BoundTarget(0), RenderTargets_Get()->finalTarget->view);
}

TEST_F(RenderFrameTest, FramesBeforeTheDeviceLeaveTheMutexFree) {
  // No device was started, and no frame was begun either: an end without a begin must not unlock a
  // mutex that this thread does not hold.
  Render_EndFrame();
  EXPECT_FALSE(RenderMutex_Held());
  Render_BeginFrame();
  EXPECT_TRUE(RenderMutex_HeldHere());
  Render_EndFrame();
  EXPECT_FALSE(RenderMutex_Held());
  Render_EndFrame();  // a second end releases nothing more
  EXPECT_FALSE(RenderMutex_Held());
}

TEST_F(RenderFrameTest, ALostDeviceOnTheThirdFrameQuitsOnceAndTheFrameUnlocks) {
  // A lambda handed over as a plain function cannot capture, so the counter is static; it outlives
  // the test and is therefore zeroed on each run.
  static int quits = 0;
  quits = 0;
  AppQuitHook_Install([] { ++quits; });
  App_SetExitCode(0);
  StartFrames(1280, 720);
  Frame();
  Frame();
  gpu::TestSetPresentResult(gpu::kErrDeviceRemoved, gpu::kErrDeviceHung);
  // Three failing presents in a row still give one message box and one quit, and the presented
  // count stays at the 2 good frames.
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_FALSE(RenderMutex_Held());
  }
  EXPECT_EQ(PlatSys_MessageBoxCount(), 1u);
  EXPECT_EQ(App_ExitCode(), -3);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(RenderDevice_Get()->presentedFrames, 2u);
  // The forced result, the hook and the exit code outlast this test, so they are put back for the
  // next ones.
  gpu::TestSetPresentResult(gpu::kOk, 0);
  AppQuitHook_Install(nullptr);
  App_SetExitCode(0);
}

TEST_F(RenderFrameTest, AnUploadingThreadWaitsForTheFrameToEnd) {
  StartFrames(1280, 720);
  Render_BeginFrame();
  std::atomic<bool> uploaded{false};
  std::thread loader([&] {
    RenderMutex_Lock();
    uploaded = true;
    RenderMutex_Unlock();
  });
  // Gives the loader time to reach the lock. A thread that starts late can only make the check
  // pass, not fail it wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(uploaded.load()) << "the loader used the context inside the frame";
  // Has to come before the join: the loader is waiting for the mutex this thread holds, and
  // joining first would deadlock.
  Render_EndFrame();
  loader.join();
  EXPECT_TRUE(uploaded.load());
}

TEST_F(RenderFrameTest, ThePendingFullScreenSwitchIsRetriedUntilItSucceeds) {
  StartFrames(1280, 720);
  RenderDevice* rd = RenderDevice_Get();
  // The request is cleared by a switch that succeeds, not by the attempt, so the failing first
  // frame leaves it up for the second.
  rd->pendingFullscreenSwitch = true;
  gpu::TestSetFullscreenFails(true);
  Frame();
  EXPECT_TRUE(rd->pendingFullscreenSwitch);
  gpu::TestSetFullscreenFails(false);
  Frame();
  EXPECT_FALSE(rd->pendingFullscreenSwitch);
  bool full = false;
  rd->swapChain->GetFullscreenState(&full);
  EXPECT_TRUE(full);
}

TEST(RenderScaleTest, TheOnePresetKeepsTheFullSizeAndAnIndexOutsideIsActive) {
  RenderScale_Update();
  EXPECT_EQ(RenderScale_GetPair().x, 1.0f);
  EXPECT_FALSE(RenderScale_IsActive());
  // Index 5 lies outside the presets: the pair reads 0 x 0, which differs from full size and so
  // counts as active.
  RenderScale_Get()->currentScale = 5;
  EXPECT_EQ(RenderScale_GetPair().x, 0.0f);
  EXPECT_EQ(RenderScale_GetPair().y, 0.0f);
  EXPECT_TRUE(RenderScale_IsActive());
  RenderScale_Update();  // frame begin puts the default back
  EXPECT_FALSE(RenderScale_IsActive());
}
}  // namespace
