// The shell's own answers to the window's and the input devices' service
// questions: the display settings keep the resolution and take the
// renderer-side resize and the user's window size, the glue's decision says
// whether the game wants a cursor, the pointer is the virtual cursor and is
// moved by the mouse, and the text layer takes the typed characters and the
// special key codes. Platform_Install installs both; later subsystems derive
// from them to add their own answers.
#pragma once
#include "app/input/input_device.h"
#include "app/window.h"

class ShellWindowServices : public WindowServices {
 public:
  void Resolution(int32_t* width, int32_t* height) override;
  void SetResolution(int32_t width, int32_t height) override;
  bool Display_SetResolution(int32_t width, int32_t height) override;
  void Display_SetWindowSize(int32_t width, int32_t height) override;
  bool GameWantsCursor() override;
  bool VirtualCursor(float* x, float* y) override;
};

class ShellInputServices : public InputServices {
 public:
  void ClearConsumedClick() override;
  void MovePointer(float dx, float dy) override;
  void PublishTypedChars(const char16_t* chars, uint32_t count) override;
  uint16_t SpecialKeyCode(uint32_t virtualKey) override;
};

ShellWindowServices& Shell_WindowServices();
ShellInputServices& Shell_InputServices();
