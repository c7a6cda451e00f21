// The keyboard-and-mouse device: virtual keys from the key-down queue, the
// mouse from raw input.
#include <algorithm>
#include <cstring>

#include "app/input/input_layer.h"
#include "app/window.h"
#include "platform/window.h"

namespace {
constexpr uint32_t kRawBufferBytes = 512;

// Copies the bytes out, so the source pointer needs no particular alignment.
uint32_t RawReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Scrolling at the window border for an absolute pointer that did not move
// on this axis.
float RawBorderScroll(int32_t offset, int32_t size, float speed) {
  // The speed ramps up over the last 20 pixels: at offset 5 the result is -0.75 * speed, at the
  // edge it is -speed. Clamping keeps a cursor outside the window at full speed, and in a window
  // too narrow for both bands the low edge wins.
  int32_t p = std::clamp(offset, 0, std::max(size, 0));
  if (p < 20) return -speed * std::min(float(20 - p) * 0.05f, 1.0f);
  if (p > size - 20) return speed * std::min(float(p - (size - 20)) * 0.05f, 1.0f);
  return 0.0f;
}
}  // namespace

KeyboardMouseDevice::KeyboardMouseDevice() : InputDevice(0, kKeyboardMouseControls, kInputKindKeyboardMouse) {}

float KeyboardMouseDevice::GetRange(uint32_t control) const {
  // This range test depends on the wheel and motion controls staying contiguous in the
  // enumeration. Motion values are rates without an upper limit, hence the huge range.
  return (control >= kMouseWheelForward && control <= kMouseRight) ? 1e30f : 1.0f;
}

// Returns the two directions of the perpendicular axis; for other controls the outputs stay
// untouched.
bool KeyboardMouseDevice::GetAxisPartner(uint32_t control, uint32_t* first, uint32_t* second) const {
  if (control == kMouseUp || control == kMouseDown) {
    *first = kMouseLeft;
    *second = kMouseRight;
    return true;
  }
  if (control == kMouseLeft || control == kMouseRight) {
    *first = kMouseUp;
    *second = kMouseDown;
    return true;
  }
  return false;
}

void KeyboardMouseDevice::Poll() { KeyboardMouseDevice_Poll(this); }

void KeyboardMouseDevice_Poll(KeyboardMouseDevice* d) {
  InputLayer& L = g_inputLayer;
  // The code below indexes by virtual key and mouse control without further checks, so the array
  // must hold the full set.
  if (d->controlCount < kKeyboardMouseControls) return;
  if (!L.windowActive) {
    std::memset(d->current, 0, sizeof(float) * d->controlCount);
    return;
  }
  // Release check: a key whose release message was missed.
  for (uint32_t vk = 1; vk <= 255; ++vk)
    if (d->current[vk] > d->GetThreshold(vk) && !PlatKey_IsDown(vk)) d->current[vk] = 0.0f;
  // AltGr arrives as left Control and right Alt: no Control press.
  bool altGr = false;
  // The whole queue is scanned first, because the Control entry can come before the right Alt that
  // marks it as false.
  for (uint32_t i = 0; i < L.queueCount; ++i)
    if (L.queue[i].virtualKey == 0xA5) altGr = true;
  // This runs after the release check, so a key tapped and let go between two polls still reads 1
  // for one poll.
  for (uint32_t i = 0; i < L.queueCount; ++i) {
    uint32_t vk = L.queue[i].virtualKey;
    if (altGr && (vk == 0xA2 || vk == 0x11)) continue;
    d->current[vk] = 1.0f;
  }
  L.queueCount = 0;  // the text layer's copy stays until the next pump
  Mouse_UpdateControls(d);
}

void Mouse_RefreshButtonMap() {
  InputLayer& L = g_inputLayer;
  bool swapped = PlatMouse_ButtonsSwapped();
  // Raw input reports physical buttons; the map keeps slot 0 the primary button when the user has
  // swapped them.
  L.buttonMap[0] = swapped ? 1 : 0;
  L.buttonMap[1] = swapped ? 0 : 1;
  L.buttonMap[2] = 2;
  L.buttonMap[3] = 3;
  L.buttonMap[4] = 4;
}

void Mouse_ApplyRawInput(const uint8_t* record, uint32_t size) {
  if (!record || size < kPlatRawMouseRecordSize) return;
  if (RawReadU32(record) != kPlatRawTypeMouse) return;
  InputLayer& L = g_inputLayer;
  const uint8_t* m = record + kPlatRawHeaderSize;
  uint16_t flags, buttons;
  int16_t wheel;
  int32_t x, y;
  std::memcpy(&flags, m, 2);
  std::memcpy(&buttons, m + 4, 2);
  std::memcpy(&wheel, m + 6, 2);
  std::memcpy(&x, m + 12, 4);
  std::memcpy(&y, m + 16, 4);
  // Each button has two bits, down then up: button 1 uses 4 and 8. A press also sets rawPressed,
  // which a release leaves alone.
  for (uint32_t n = 0; n < 5; ++n) {
    uint32_t byte = L.buttonMap[n] & 7;
    if (buttons & (1u << (2 * n))) L.rawButtons[byte] = L.rawPressed[byte] = 1;
    if (buttons & (1u << (2 * n + 1))) L.rawButtons[byte] = 0;
  }
  if (flags & kPlatRawMouseAbsolute) {
    // The first absolute record only sets the base position, since there is nothing to subtract
    // from. A relative record drops that base.
    if (L.absoluteSeen) {
      L.rawX = float(x) - L.lastAbsX;
      L.rawY = float(y) - L.lastAbsY;
    }
    L.lastAbsX = float(x);
    L.lastAbsY = float(y);
    L.absoluteSeen = 1;
  } else {
    L.absoluteSeen = 0;
    L.rawX += float(x);
    L.rawY += float(y);
  }
  if (buttons & kPlatRawWheel) L.rawWheel += float(int32_t(wheel) / 120);  // whole notches only
}

void Mouse_ReadRawInputMessage(int64_t handle) {
  uint8_t record[64];
  int32_t size = PlatRawInput_GetData(handle, record, sizeof record, kPlatRawHeaderSize);
  if (size > 0) Mouse_ApplyRawInput(record, uint32_t(size));
}

void Mouse_PollRawInput(float* x, float* y, float* wheel, uint8_t* buttons) {
  InputLayer& L = g_inputLayer;
  *x = *y = *wheel = 0.0f;
  if (L.clearButtons) {
    std::memset(L.rawButtons, 0, sizeof L.rawButtons);
    std::memset(L.rawPressed, 0, sizeof L.rawPressed);
    L.clearButtons = 0;
    L.rawX = L.rawY = L.rawWheel = 0.0f;
    std::memcpy(buttons, L.rawButtons, sizeof L.rawButtons);
    return;
  }
  // Filled before the early return, so held buttons are still reported when the buffer query
  // fails.
  std::memcpy(buttons, L.rawButtons, sizeof L.rawButtons);
  if (PlatRawInput_BufferSize(kPlatRawHeaderSize) < 0) return;  // skip the frame's mouse input
  Mouse_RefreshButtonMap();
  alignas(8) uint8_t buffer[kRawBufferBytes];
  for (;;) {
    // The call receives this by address, so the capacity is set again on each pass.
    uint32_t bytes = sizeof buffer;
    int32_t count = PlatRawInput_GetBuffer(buffer, &bytes, kPlatRawHeaderSize);
    if (count <= 0) break;
    uint32_t offset = 0;
    for (int32_t i = 0; i < count && offset + kPlatRawHeaderSize <= sizeof buffer; ++i) {
      uint32_t size = RawReadU32(buffer + offset + 4);
      if (size < kPlatRawHeaderSize || size > sizeof buffer - offset) break;
      Mouse_ApplyRawInput(buffer + offset, size);
      // Records start on 8-byte boundaries: a 44-byte record at offset 0 puts the next at 48.
      offset = (offset + size + 7u) & ~7u;
    }
    PlatRawInput_DefProc(uint32_t(count));
  }
  // Merging the latch reports a click that began and ended between polls as pressed for one poll.
  for (uint32_t n = 0; n < 8; ++n) buttons[n] = L.rawButtons[n] | L.rawPressed[n];
  std::memset(L.rawPressed, 0, sizeof L.rawPressed);
  *x = L.rawX;
  *y = L.rawY;
  *wheel = L.rawWheel;
  L.rawX = L.rawY = L.rawWheel = 0.0f;
  if (L.absoluteSeen) {
    *x /= 32.0f;
    *y /= 32.0f;
    PlatRect client{};
    Window_GetClientScreenRect(&client);
    int32_t cx = 0, cy = 0;
    PlatCursor_GetPos(&cx, &cy);
    // Scales with frame time, which Mouse_UpdateControls divides out again: at full speed the
    // control reads 1000 * 0.0005 = 0.5 at any frame rate.
    float speed = Input_FrameTime() * 1000.0f;
    if (*x == 0.0f) *x = RawBorderScroll(cx - client.left, client.right - client.left, speed);
    if (*y == 0.0f) *y = RawBorderScroll(cy - client.top, client.bottom - client.top, speed);
  }
}

void Mouse_UpdateControls(KeyboardMouseDevice* d) {
  InputLayer& L = g_inputLayer;
  float x = 0, y = 0, wheel = 0;
  uint8_t buttons[8];
  Mouse_PollRawInput(&x, &y, &wheel, buttons);
  InputServices_Get().MovePointer(x, y);
  float* v = d->current;
  for (uint32_t n = 0; n < 5; ++n) v[kMousePrimary + n] = buttons[n] ? 1.0f : 0.0f;
  // Rates per second; a frame of no measurable length gives no motion.
  const float dt = Input_FrameTime();
  float mx = 0, my = 0, w = 0;
  if (dt > 0.0f) {
    // For example, 10 counts in 0.02 s and 5 counts in 0.01 s both give 0.25.
    mx = x * 0.0005f / dt;
    my = y * 0.0005f / dt;
    w = std::clamp(wheel * 5.0f / dt, -1.0f, 1.0f);
  }
  // Each signed rate is split over two opposite controls that never go negative; at most one of
  // them is nonzero.
  v[kMouseRight] = mx > 0 ? mx : 0.0f;
  v[kMouseLeft] = mx < 0 ? -mx : 0.0f;
  v[kMouseDown] = my > 0 ? my : 0.0f;
  v[kMouseUp] = my < 0 ? -my : 0.0f;
  v[kMouseWheelForward] = w > 0 ? w : 0.0f;
  v[kMouseWheelBackward] = w < 0 ? -w : 0.0f;
  bool swapped = PlatMouse_ButtonsSwapped();
  // The double-click flags belong to physical buttons, so they are exchanged here, then cleared to
  // last a single poll.
  v[kMouseDoubleClickPrimary] = (swapped ? L.doubleClickRight : L.doubleClickLeft) ? 1.0f : 0.0f;
  v[kMouseDoubleClickSecondary] = (swapped ? L.doubleClickLeft : L.doubleClickRight) ? 1.0f : 0.0f;
  L.doubleClickLeft = L.doubleClickRight = 0;
  Cursor_UpdateVisibility();
}
