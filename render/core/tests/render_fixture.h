// The renderer core's tests run on the device stand-in over the shell's
// headless window; the fatal paths' exit is recorded instead of ending the
// test, and every test ends with no device object alive.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/window.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/sys.h"
#include "platform/window.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/options/graphics_options.h"
#include "tools/testsupport/test_roots.h"

class RenderTest : public RootedTest {
 protected:
  void SetUp() override {
    PlatWindow_ResetAll();
    CmdLine_Free();
    gpu::TestReset();
    PlatSys_MessageBoxReset();
    exitCode() = kNoExit;
    PlatExitHook_Install([](int32_t code) { exitCode() = code; });
    // The cameras and the render sizes outlive the device: a test that sets
    // a field of view or marks the view dirty must not change what the next
    // device start recomputes.
    for (int i = 0; i < kCameraCount; ++i) cameras_[i] = *Camera_Record(i);
    cameraIndex_ = Camera_CurrentIndex();
    cameraChanged_ = Camera_Changed();
    sizes_ = *RenderSizes_Get();
    *RenderDevice_Get() = RenderDevice();
    GraphicsOptions_Reset();
    Render_ClearResizeCallbacks();
    ASSERT_TRUE(Window_Create(false));
  }
  void TearDown() override {
    Render_Shutdown();
    for (; heldMutex_ > 0; --heldMutex_) RenderMutex_Unlock();
    Render_ClearResizeCallbacks();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u) << "device objects alive after shutdown";
    Window_DestroyAll();
    PlatExitHook_Install(nullptr);
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
    CmdLine_Free();
    PlatWindow_ResetAll();
    Camera_Select(cameraIndex_);
    for (int i = 0; i < kCameraCount; ++i) *Camera_Record(i) = cameras_[i];
    if (cameraChanged_) Camera_SetChanged(); else Camera_ClearChanged();
    *RenderSizes_Get() = sizes_;
  }
  // The device on a window of this client size.
  void Start(int32_t width = 1920, int32_t height = 1080) {
    RenderDevice_Get()->backBufferWidth = width;
    RenderDevice_Get()->backBufferHeight = height;
    ASSERT_TRUE(Render_StartDevice());
    // The test's own calls on the context run as the main thread's would
    // inside a frame: under the render mutex.
    if (holdsMutex) {
      RenderMutex_Lock();
      ++heldMutex_;
    }
  }
  // Frame tests leave the mutex to the frame bracket.
  bool holdsMutex = true;
  int heldMutex_ = 0;
  Camera cameras_[kCameraCount];
  int32_t cameraIndex_ = 0;
  bool cameraChanged_ = false;
  RenderSizes sizes_;
  static constexpr int32_t kNoExit = 12345;
  static int32_t& exitCode() {
    static int32_t code = kNoExit;
    return code;
  }
  // The draws recorded in the frame so far (or the last presented one).
  static std::vector<gpu::DrawRecord> Draws(bool lastFrame = false) {
    uint32_t n = 0;
    const gpu::DrawRecord* r = RenderDevice_Get()->context->Records(&n, lastFrame);
    std::vector<gpu::DrawRecord> draws;
    for (uint32_t i = 0; i < n; ++i)
      if (r[i].op == gpu::kRecDraw) draws.push_back(r[i]);
    return draws;
  }
  static std::string LastBox() {
    const char* caption = nullptr;
    const char* text = nullptr;
    const uint32_t n = PlatSys_MessageBoxCount();
    if (!n || !PlatSys_MessageBoxAt(n - 1, &caption, &text)) return "";
    return std::string(caption) + ": " + text;
  }
};
