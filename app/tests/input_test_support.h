// Shared fixture of the window and input tests: a fresh window stand-in and
// pad stand-in, a recording double of the window's services, the window and
// the five devices, and a frame step (pump, device update, contexts).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/input_context.h"
#include "app/input/input_device.h"
#include "app/window.h"
#include "foundation/time/clock.h"
#include "platform/pad.h"
#include "platform/time.h"
#include "platform/window.h"

class RecordingWindowServices : public WindowServices {
 public:
  bool Display_SetResolution(int32_t w, int32_t h) override {
    log.push_back("SetResolution " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }
  void Display_SetWindowSize(int32_t w, int32_t h) override {
    log.push_back("SetWindowSize " + std::to_string(w) + "x" + std::to_string(h));
  }
  bool RendererUp() override { return rendererUp; }
  bool Render_ResizeBackBuffers(int32_t w, int32_t h) override {
    log.push_back("Resize " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }
  // The renderer answers a display-mode switch by applying it to the window.
  void Render_SetDisplayMode(int32_t mode, bool keepSize) override {
    log.push_back("RenderMode " + std::to_string(mode));
    SetDisplayMode(mode);
    Window_ChangeDisplayMode(keepSize);
  }
  bool RendererOffersMode(int32_t w, int32_t h) override { return !(w == 1600 && h == 900); }
  void SetSoundMuted(bool muted) override { log.push_back(muted ? "Mute" : "Unmute"); }
  bool ShouldPauseOnFocusLoss() override { return inLevel; }
  void InGamePage_RequestPause() override { log.push_back("Pause"); }
  bool NetworkGameRunning() override { return networkGame; }

  std::vector<std::string> log;
  bool rendererUp = true;
  bool inLevel = false;
  bool networkGame = false;
};

class InputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
    PlatTime_FakeEnable(true, 1000000000);
    Time_SetMaxFrameRate(0);
    WindowServices_Install(&services);
    Window_SetHooks(&Window_OnToggleDisplayMode, &CountClose, nullptr);
    closes = 0;
    ASSERT_TRUE(Window_Create(false));
    Input_SetFrameTimeOverride(1.0f / 60.0f);
    Input_CreateDevices();
  }
  void TearDown() override {
    InputContext_ClearAll();
    Input_DestroyDevices();
    Window_DestroyAll();
    WindowServices_Install(nullptr);
    Window_SetHooks(nullptr, nullptr, nullptr);
    Input_SetFrameTimeOverride(-1.0f);
    Time_SetMaxFrameRate(0);
    PlatTime_FakeEnable(false);
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
  }
  // One frame as the program runs it: the pump, then the update stages of
  // input.
  static void Frame() {
    Window_PumpMessages();
    Input_UpdateDevices();
    InputContext_EvaluateAll();
  }
  static void Key(uint32_t vk, bool down) { PlatWindow_InjectKey(vk, down); }
  static void Pad(uint32_t user, const PlatPadState& s) {
    PlatPad_SetConnected(user, true);
    PlatPad_SetInput(user, s);
  }
  static float Value(uint32_t slot, uint32_t control) { return Input_GetControlValue(slot, control); }
  static void CountClose() { ++closes; }

  RecordingWindowServices services;
  static inline int closes = 0;
};
