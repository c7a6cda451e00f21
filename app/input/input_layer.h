// The device layer's state, shared by the device files of this folder only.
#pragma once
#include <cstdint>

#include "app/input/input_device.h"

// A key-to-character cache entry not looked up yet.
constexpr uint16_t kInputCharUnknown = 272;

struct InputLayer {
  InputLayer();
  InputDevice* table[kInputSlotCount] = {};
  bool interfaceAlive = false;
  uint32_t activeSlot = 0;
  uint32_t activeKind = 0;
  float holdTimer = 0.0f;
  uint8_t padActive = 0;
  uint8_t padActiveOnKindChange = 0;
  uint8_t reprobe = 0;
  uint8_t windowActive = 1;
  uint8_t anyComputed = 0;
  uint8_t anyCached = 0;
  uint32_t modifiers = 0;
  KeyDownEntry queue[kKeyQueueCapacity] = {};
  uint32_t queueCount = 0;
  uint32_t textQueueCount = 0;
  uint16_t keyChars[256];
  uint32_t buttonMap[5];
  // Raw mouse accumulators.
  float rawX = 0.0f, rawY = 0.0f, rawWheel = 0.0f;
  uint8_t rawButtons[8] = {};
  // Buttons that went down since the last poll: a press released within the
  // same frame still reads down for that frame (a click is not lost).
  uint8_t rawPressed[8] = {};
  float lastAbsX = 0.0f, lastAbsY = 0.0f;
  uint8_t absoluteSeen = 0;
  uint8_t clearButtons = 0;
  uint8_t doubleClickLeft = 0, doubleClickRight = 0;
  float frameTimeOverride = -1.0f;
};
extern InputLayer g_inputLayer;

// Fills the mouse button map from the system's swap-buttons setting.
void Mouse_RefreshButtonMap();
// Drains the raw input: the frame's motion, wheel notches and button bytes.
void Mouse_PollRawInput(float* x, float* y, float* wheel, uint8_t* buttons);
void Mouse_UpdateControls(KeyboardMouseDevice* device);
