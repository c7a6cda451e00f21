// The render device: the fatal start-up table, the refresh rate of the
// swap chain, the filtered mode list, the full-screen fallback chain, the
// resize steps and callbacks, and the lost-device report.
#include <cmath>

#include "animation/services/camera_service.h"
#include "app/engine.h"
#include "foundation/view/view_rect.h"
#include "game/flow/services/gui_service.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"

namespace {
gpu::ModeDesc Mode(uint32_t w, uint32_t h, uint32_t num = 60, uint32_t den = 1, uint32_t ordering = 1) {
  return gpu::ModeDesc{w, h, num, den, 0, ordering, 0};
}

// The exit hook only records the code, so Render_Init returns after a fatal error and the next
// case can run.
TEST_F(RenderTest, FailedStartsShowTheirTextAndExitWithOne) {
  struct Case {
    const char* what;
    int32_t level, createResult;
    // Creation reports success but hands over no device, so checking the result code alone isn't
    // enough.
    bool deviceless;
    const char* box;
  };
  const Case cases[] = {
      {"level 10_1", gpu::kLevel10_1, gpu::kOk, false,
       "Quillfen: Failed to initialise a D3D11 Device; DX10 and 10.1 devices are not supported."},
      {"failing result", gpu::kLevel11_0, int32_t(0x887A0004u), false,
       "Quillfen: Failed to initialise D3D11; HRESULT 887a0004"},
      {"success without a device", gpu::kLevel11_0, gpu::kOk, true, "Quillfen: Failed to initialise D3D11; Error Code 0"},
  };
  for (const Case& c : cases) {
    gpu::TestReset();
    gpu::TestSetFeatureLevel(c.level);
    gpu::TestSetCreateResult(c.createResult, c.deviceless);
    // Reset for each case, so the 1 left by the previous failure can't pass for this one.
    exitCode() = kNoExit;
    Render_Init();
    EXPECT_EQ(exitCode(), 1) << c.what;
    EXPECT_EQ(LastBox(), c.box) << c.what;
    EXPECT_FALSE(RenderDevice_Get()->ready) << c.what;
    EXPECT_EQ(RenderDevice_Get()->device, nullptr) << c.what;
    // At level 10_1 creation itself succeeds, so the device has to be released again before the
    // start gives up.
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u) << c.what;
  }
}

TEST_F(RenderTest, TheSwapChainTakesTheProgressiveRateOfItsSize) {
  // The first mode has the right size but is interlaced, and the third has the wrong size. That
  // leaves 60000/1001, about 59.94 Hz, although it isn't first in the list.
  const gpu::ModeDesc modes[] = {Mode(1920, 1080, 60, 1, 2), Mode(1920, 1080, 60000, 1001, 1), Mode(1280, 720, 75)};
  gpu::TestSetModes(modes, 3, false);
  Start();
  gpu::SwapChainDesc d{};
  RenderDevice_Get()->swapChain->GetDesc(&d);
  EXPECT_EQ(d.mode.refreshNumerator, 60000u);
  EXPECT_EQ(d.mode.refreshDenominator, 1001u);
  EXPECT_EQ(d.mode.scanlineOrdering, 1u);
  EXPECT_EQ(d.mode.format, uint32_t(gpu::kFmtR8G8B8A8UnormSrgb));
  EXPECT_EQ(d.usage, 0x30u);
  EXPECT_EQ(d.bufferCount, 2u);
  EXPECT_EQ(d.windowed, 1);
  EXPECT_EQ(d.flags, 2u);
  EXPECT_EQ(RenderDevice_Get()->featureLevel, gpu::kLevel11_0);

  // A size the monitor lacks keeps 60/1.
  Render_Shutdown();
  Start(1000, 700);
  RenderDevice_Get()->swapChain->GetDesc(&d);
  EXPECT_EQ(d.mode.refreshNumerator, 60u);
  EXPECT_EQ(d.mode.refreshDenominator, 1u);
}

TEST_F(RenderTest, TheFilteredListKeepsOneModeOfEachSizeAbove640x480) {
  // Both dimensions must exceed the limit, so 800 x 480 is dropped along with 640 x 480. The 75 Hz
  // 1024 x 768 and the interlaced 1280 x 720 are dropped because an entry of their size is already
  // kept.
  const gpu::ModeDesc modes[] = {
      Mode(640, 480),           Mode(800, 480),         Mode(800, 600, 60, 1, 2), Mode(800, 600),
      Mode(1024, 768),          Mode(1024, 768, 75),    Mode(1280, 720, 60, 1, 0), Mode(1280, 720, 60, 1, 2)};
  gpu::TestSetModes(modes, 8, false);
  Start();
  std::vector<gpu::ModeDesc> list;
  Render_GetModeList(&list);
  ASSERT_EQ(list.size(), 4u);
  // The device keeps the unfiltered count, and the best-refresh results below index that full
  // list: 5 is 1024 x 768 at 75 Hz, 3 the progressive 800 x 600.
  EXPECT_EQ(RenderDevice_Get()->modeCount, 8u);
  // An interlaced 800 x 600 came before the progressive one: both stay.
  EXPECT_EQ(list[0].width, 800u);
  EXPECT_EQ(list[0].scanlineOrdering, 2u);
  EXPECT_EQ(list[1].scanlineOrdering, 1u);
  EXPECT_EQ(list[2].width, 1024u);
  EXPECT_EQ(list[2].refreshNumerator, 60u);
  EXPECT_EQ(list[3].width, 1280u);
  for (const gpu::ModeDesc& m : list) EXPECT_TRUE(m.width > 640 && m.height > 480);
  // The best refresh of a size: a higher rate, or progressive over not.
  EXPECT_EQ(Render_FindBestRefresh(1024, 768), 5);
  EXPECT_EQ(Render_FindBestRefresh(800, 600), 3);
  EXPECT_EQ(Render_FindBestRefresh(999, 999), -1);
}

TEST_F(RenderTest, AFullScreenResizePicksARealMode) {
  struct Case {
    const char* what;
    std::vector<gpu::ModeDesc> modes;
    int32_t w, h;
    uint32_t wantW, wantH;
  };
  // The cases show the order of the fallbacks. In the fourth, 1700 x 800 is too low for 1600 x 900
  // but wide enough, and it beats 1280 x 720, which fits inside the request. With no modes at all
  // the requested size is used as it is.
  const Case cases[] = {
      {"exact size", {Mode(1280, 720), Mode(1600, 900), Mode(1920, 1080)}, 1600, 900, 1600, 900},
      {"smallest at least", {Mode(2560, 1440), Mode(1920, 1080), Mode(1280, 720)}, 1600, 900, 1920, 1080},
      {"largest at most", {Mode(800, 600), Mode(1280, 720), Mode(1024, 768)}, 1600, 900, 1280, 720},
      {"at least the width", {Mode(1280, 720), Mode(1700, 800)}, 1600, 900, 1700, 800},
      {"empty list", {}, 1600, 900, 1600, 900},
  };
  for (const Case& c : cases) {
    gpu::TestSetModes(c.modes.data(), uint32_t(c.modes.size()), false);
    // No case expects 1366 x 768, so a resize that does nothing fails the test.
    Start(1366, 768);
    // The swap chain must be full screen before the resize for a listed mode to be chosen.
    ASSERT_EQ(RenderDevice_Get()->swapChain->SetFullscreenState(true, nullptr), gpu::kOk);
    Render_ResizeSwapChain(c.w, c.h);
    EXPECT_EQ(RenderDevice_Get()->backBufferWidth, int32_t(c.wantW)) << c.what;
    EXPECT_EQ(RenderDevice_Get()->backBufferHeight, int32_t(c.wantH)) << c.what;
    Render_Shutdown();
  }
}

int g_calls = 0;
int g_order[4];
// The mask keeps the index inside the four entries even if callbacks run more often than expected.
void CallbackA() { g_order[g_calls++ & 3] = 1; }
void CallbackB() { g_order[g_calls++ & 3] = 2; }

class RecordingGui final : public GuiService {
 public:
  void GuiScreen_OnRenderSizeChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(RenderTest, AResizeRebuildsTargetsAndRunsTheCallbacksInOrder) {
  RecordingGui gui;
  GuiService_Install(&gui);
  EXPECT_FALSE(Render_SetResolution(1280, 720));  // not ready: the GUI hears of it only
  EXPECT_EQ(gui.changes, 1);
  Start();
  g_calls = 0;
  Render_RegisterResizeCallback(&CallbackA);
  // A null callback is ignored: it causes no crash and adds nothing to the two calls counted
  // below.
  Render_RegisterResizeCallback(nullptr);
  Render_RegisterResizeCallback(&CallbackB);

  // An unchanged size counts as success but skips the callbacks, while a zero or negative size is
  // refused.
  EXPECT_TRUE(Render_SetResolution(1920, 1080));  // the same size: nothing changes
  EXPECT_EQ(g_calls, 0);
  EXPECT_FALSE(Render_SetResolution(0, 720));
  EXPECT_FALSE(Render_SetResolution(1280, -1));

  GpuRenderTarget* before = RenderTargets_Get()->swapSrgb;
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(Render_SetResolution(1280, 1024));
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(g_order[0], 1);
  EXPECT_EQ(g_order[1], 2);
  const RenderDevice* rd = RenderDevice_Get();
  EXPECT_EQ(rd->backBufferWidth, 1280);
  EXPECT_EQ(rd->backBufferHeight, 1024);
  EXPECT_EQ(rd->renderWidth, 1280);
  // 1280 / 1024 = 1.25, so the view's aspect follows the new back buffer.
  EXPECT_FLOAT_EQ(View_ScreenAspect(), 1.25f);
  ASSERT_NE(RenderTargets_Get()->swapSrgb, nullptr);
  EXPECT_EQ(RenderTargets_Get()->swapSrgb->texture->width, 1280u);
  EXPECT_GE(gui.changes, 3);
  // The GUI object is a local, so it must be uninstalled before it goes out of scope.
  GuiService_Install(nullptr);
}

TEST_F(RenderTest, AHeldBackBufferReferenceFailsTheResize) {
  Start(1600, 900);
  g_calls = 0;
  Render_RegisterResizeCallback(&CallbackA);
  // DXGI refuses to resize the buffers while a reference to a back buffer is held. The old size
  // then stays and no callback runs.
  gpu::Resource* held = nullptr;
  ASSERT_EQ(RenderDevice_Get()->swapChain->GetBuffer(0, &held), gpu::kOk);
  Render_ResizeSwapChain(1280, 720);
  EXPECT_EQ(RenderDevice_Get()->backBufferWidth, 1600);
  EXPECT_EQ(g_calls, 0);
  EXPECT_NE(RenderTargets_Get()->swapSrgb, nullptr);  // targets made again for the kept size
  // With the reference gone the same call succeeds, so the failed attempt left nothing behind that
  // blocks a retry.
  held->Release();
  Render_ResizeSwapChain(1280, 720);
  EXPECT_EQ(RenderDevice_Get()->backBufferWidth, 1280);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(RenderTest, WinsizeGivesTheStartingBackBuffer) {
  // Start writes 1920 x 1080 into the device record, and the command line's size replaces it while
  // the device starts.
  ASSERT_TRUE(CmdLine_Parse("-winsize=1024,600"));
  Start();
  EXPECT_EQ(RenderDevice_Get()->backBufferWidth, 1024);
  EXPECT_EQ(RenderDevice_Get()->backBufferHeight, 600);
}

// Global, so the quit hook's lambda can count without capturing anything.
int g_quits = 0;
TEST_F(RenderTest, ALostDeviceIsReportedOnceWithExitCodeMinusThree) {
  struct Case {
    int32_t result, reason;
    const char* box;
  };
  // A removed device is reported with its reason, a reset one with the result alone.
  const Case cases[] = {
      {gpu::kErrDeviceRemoved, gpu::kErrDeviceHung,
       "Quillfen: D3D11 Lost Device Error; HResult 0x887a0005 Reason 0x887a0006"},
      {gpu::kErrDeviceReset, 0, "Quillfen: D3D11 Fatal Device Error; HResult 0x887a0007"},
  };
  AppQuitHook_Install([] { ++g_quits; });
  for (const Case& c : cases) {
    Start();
    EXPECT_TRUE(Render_IsDeviceLostResult(c.result));
    g_quits = 0;
    App_SetExitCode(0);
    PlatSys_MessageBoxReset();
    Render_ReportDeviceLost(c.result, c.reason);
    // The repeat must add neither a box nor a quit. The next case reports again, so the once-only
    // rule ends with a shutdown and new start.
    Render_ReportDeviceLost(c.result, c.reason);  // the next frame presents to the same lost device
    EXPECT_EQ(PlatSys_MessageBoxCount(), 1u);
    EXPECT_EQ(LastBox(), c.box);
    EXPECT_EQ(App_ExitCode(), -3);
    EXPECT_EQ(g_quits, 1);
    Render_Shutdown();
  }
  EXPECT_TRUE(Render_IsDeviceLostResult(gpu::kErrDriverDeviceRemoved));
  // A hung device is a reason for the loss, not a result that signals it.
  EXPECT_FALSE(Render_IsDeviceLostResult(gpu::kErrDeviceHung));
  AppQuitHook_Install(nullptr);
  // The exit code is global; without this, -3 would carry over into later tests.
  App_SetExitCode(0);
}

// Each hook appends its word to one string, so a single comparison checks both which steps ran and
// their order.
class RecordingScene final : public SceneService {
 public:
  void SceneModules_Init() override { log += "hdr-water-fog "; }
  void Skinning_Init() override { log += "skinning "; }
  void DeferredLighting_Init() override { log += "deferred "; }
  void ShadowCasters_Reset() override { log += "casters "; }
  std::string log;
};

TEST_F(RenderTest, InitSwitchesEveryStepOnAndShutdownLeavesNothing) {
  RecordingScene scene;
  SceneService_Install(&scene);
  // Turned off beforehand, so the loop below proves that initialisation switches it back on.
  RenderSwitches[5] = 0;
  Render_Init();
  EXPECT_EQ(scene.log, "hdr-water-fog skinning deferred ");
  Render_SetResolution(1600, 1200);
  // The caster reset appears only now: it belongs to the resize, not to initialisation.
  EXPECT_EQ(scene.log, "hdr-water-fog skinning deferred casters ");
  SceneService_Install(nullptr);
  Render_SetDisplayMode(2, true);
  // The mode has to reach both the device record and the window service, which each keep their own
  // value.
  EXPECT_EQ(RenderDevice_Get()->displayMode, 2);
  EXPECT_EQ(WindowServices_Get().DisplayMode(), 2);
  for (uint8_t s : RenderSwitches) EXPECT_EQ(s, 1);
  EXPECT_TRUE(RenderDevice_Get()->ready);
  EXPECT_NE(RenderDevice_Get()->queries[1], nullptr);
  Render_Shutdown();
  EXPECT_FALSE(RenderDevice_Get()->ready);
  EXPECT_EQ(RenderDevice_Get()->swapChain, nullptr);
  EXPECT_EQ(RenderDevice_Get()->modeCount, 0u);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
}
}  // namespace
