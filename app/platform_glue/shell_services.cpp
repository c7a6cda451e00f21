/*
 * Passes the window's and the input devices' questions on to the display settings, the glue's
 * cursor decision, the pointer and the text layer. The two static objects add no data of their
 * own; they are handed out by reference, so their addresses hold for the whole run.
 */
#include "app/platform_glue/shell_services.h"

#include "app/input/pointer.h"
#include "app/input/text_line.h"
#include "app/platform_glue/platform_glue.h"
#include "app/settings/display_settings.h"

namespace {
ShellWindowServices g_shellWindowServices;
ShellInputServices g_shellInputServices;
}  // namespace

void ShellWindowServices::Resolution(int32_t* width, int32_t* height) {
  *width = g_displaySettings.width;
  *height = g_displaySettings.height;
}
// Stores the size only: no resize, no changed flag and no file write, unlike
// Display_SetWindowSize.
void ShellWindowServices::SetResolution(int32_t width, int32_t height) {
  g_displaySettings.width = width;
  g_displaySettings.height = height;
}
bool ShellWindowServices::Display_SetResolution(int32_t width, int32_t height) {
  // The leading :: picks the free function; without it the name would find this member and recurse
  // without end.
  return ::Display_SetResolution(width, height);
}
void ShellWindowServices::Display_SetWindowSize(int32_t width, int32_t height) {
  ::Display_SetWindowSize(width, height);
}
bool ShellWindowServices::GameWantsCursor() { return Platform_CursorWanted(); }
// The shell always has a virtual cursor, hence the fixed true.
bool ShellWindowServices::VirtualCursor(float* x, float* y) {
  const Pointer* p = Pointer_Current();
  *x = p->x;
  *y = p->y;
  return true;
}

void ShellInputServices::ClearConsumedClick() { Pointer_Current()->clickConsumed = 0; }
void ShellInputServices::MovePointer(float dx, float dy) { Pointer_UpdateFromMouse(dx, dy); }
void ShellInputServices::PublishTypedChars(const char16_t* chars, uint32_t count) {
  TextInput_PublishTypedChars(chars, count);
}
uint16_t ShellInputServices::SpecialKeyCode(uint32_t virtualKey) { return SpecialKeyCode_FromVirtualKey(virtualKey); }

ShellWindowServices& Shell_WindowServices() { return g_shellWindowServices; }
ShellInputServices& Shell_InputServices() { return g_shellInputServices; }
