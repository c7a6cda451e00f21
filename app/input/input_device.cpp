// The device base, the device table and the per-frame device update.
#include "app/input/input_device.h"

#include <cstring>

#include "app/input/input_layer.h"
#include "app/window.h"
#include "foundation/memory/heap.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "platform/pad.h"
#include "platform/window.h"

InputLayer g_inputLayer;

namespace {
InputServices g_defaultInputServices;
// Never null: InputServices_Install swaps a null argument for the default object, so
// InputServices_Get dereferences it without a check. The installed object is not owned here, so it
// has to outlive its use.
InputServices* g_inputServices = &g_defaultInputServices;

}  // namespace

InputLayer::InputLayer() {
  // Zero could not serve as the marker, because Input_KeyToChar stores 0 as the real answer for a
  // key without a character.
  for (uint16_t& c : keyChars) c = kInputCharUnknown;
  for (uint32_t i = 0; i < 5; ++i) buttonMap[i] = i;
}

// ---- the base ----------------------------------------------------------------

InputDevice::InputDevice(uint32_t slot_, uint32_t controlCount_, uint32_t kind_)
    : slot(slot_), controlCount(controlCount_), kind(kind_) {
  current = static_cast<float*>(Heap_AllocArray(sizeof(float), controlCount));
  previous = static_cast<float*>(Heap_AllocArray(sizeof(float), controlCount));
  // The count has to drop before the two memsets: if just one array was allocated, its memset then
  // covers 0 bytes, and the loops and range checks below find no control to read through the null
  // pointer.
  if (!current || !previous) controlCount = 0;  // out of memory: a device without controls
  if (current) std::memset(current, 0, sizeof(float) * controlCount);
  if (previous) std::memset(previous, 0, sizeof(float) * controlCount);
  if (slot < kInputSlotCount && !g_inputLayer.table[slot]) g_inputLayer.table[slot] = this;
}

InputDevice::~InputDevice() {
  Heap_Free(current);
  Heap_Free(previous);
  // The identity check matters for a device that found its slot taken: destroying it must not
  // remove the device that holds the slot.
  if (slot < kInputSlotCount && g_inputLayer.table[slot] == this) g_inputLayer.table[slot] = nullptr;
}

// A control has to pass two limits, its own threshold and a fixed 0.5. With a threshold of 0.2, a
// value of 0.4 is down for InputDevice_IsControlDown but does not count here, so a light touch
// does not make a device active. The thresholds come from the device in the table, and 0 is used
// when the slot is empty.
bool InputDevice::IsAnyControlDown(bool includeAxes, bool ignoreConnection) const {
  if (!ignoreConnection && !IsConnected()) return false;
  const InputDevice* owner = Input_Device(slot);
  for (uint32_t c = 0; c < controlCount; ++c) {
    if (IsExcluded(c) || (!includeAxes && IsAxis(c))) continue;
    float threshold = owner ? owner->GetThreshold(c) : 0.0f;
    if (threshold < current[c] && current[c] > 0.5f) return true;
  }
  return false;
}

bool InputDevice::WasAnyControlPressed(bool includeAxes) const {
  if (!IsConnected()) return false;
  for (uint32_t c = 0; c < controlCount; ++c) {
    if (IsExcluded(c) || (!includeAxes && IsAxis(c))) continue;
    float threshold = GetThreshold(c);
    // Rising edge only: a control already above its threshold in the previous frame does not
    // count. The 0.5 limit of IsAnyControlDown does not apply here.
    if (current[c] > threshold && !(previous[c] > threshold)) return true;
  }
  return false;
}

// ---- queries -----------------------------------------------------------------

InputDevice* Input_Device(uint32_t slot) { return slot < kInputSlotCount ? g_inputLayer.table[slot] : nullptr; }

float InputDevice_GetValue(const InputDevice* d, uint32_t control) {
  if (!d || !d->IsConnected() || control >= d->controlCount) return 0.0f;
  return d->current[control];
}

// Both halves of an axis are stored as separate positive values, so the difference gives the sign:
// 0.75 and 0 give 0.75, while 0 and 0.5 give -0.5. An index out of range counts as 0.
float InputDevice_GetAxisValue(const InputDevice* d, uint32_t first, uint32_t second) {
  if (!d || !d->IsConnected()) return 0.0f;
  return InputDevice_GetValue(d, first) - InputDevice_GetValue(d, second);
}

bool InputDevice_IsControlDown(const InputDevice* d, uint32_t control) {
  return d && d->IsConnected() && control < d->controlCount && d->current[control] > d->GetThreshold(control);
}

// The connection is tested as it is now, not as it was in the previous frame, so a device that has
// just disconnected answers false here as well.
bool InputDevice_WasControlDown(const InputDevice* d, uint32_t control) {
  return d && d->IsConnected() && control < d->controlCount && d->previous[control] > d->GetThreshold(control);
}

bool Input_IsControlJustPressed(uint32_t slot, uint32_t control) {
  const InputDevice* d = Input_Device(slot);
  return d && InputDevice_IsControlDown(d, control) && !InputDevice_WasControlDown(d, control);
}

float Input_GetControlValue(uint32_t slot, uint32_t control) { return InputDevice_GetValue(Input_Device(slot), control); }

float Input_GetPartnerAxisValue(uint32_t slot, uint32_t control) {
  const InputDevice* d = Input_Device(slot);
  uint32_t first = 0, second = 0;
  if (!d || !d->IsConnected() || !d->GetAxisPartner(control, &first, &second)) return 0.0f;
  return InputDevice_GetAxisValue(d, first, second);
}

bool Input_AnyDeviceButtonPressed(bool includeAxes) {
  InputLayer& L = g_inputLayer;
  // Input_UpdateDevices clears the flag, so the answer holds until the next device update.
  if (L.anyComputed) return L.anyCached != 0;
  bool any = false;
  for (InputDevice* d : L.table)
    if (d && d->IsAnyControlDown(includeAxes, false)) any = true;
  L.anyComputed = 1;
  L.anyCached = any ? 1 : 0;
  return any;
}

bool Input_AnyMouseButtonPressed() {
  // Wheel and motion controls are left out, so scrolling or moving the mouse does not count as a
  // button.
  static const uint32_t kButtons[] = {kMousePrimary, kMouseSecondary, kMouseMiddle, kMouseExtra1, kMouseExtra2,
                                      269, 270, 271, kMouseDoubleClickPrimary, kMouseDoubleClickSecondary};
  for (uint32_t c : kButtons)
    if (Input_IsControlJustPressed(0, c)) return true;
  return false;
}

bool Input_IsBackPressed() {
  InputLayer& L = g_inputLayer;
  // With a pad active, B counts for as long as it is held, not just in the frame it goes down. The
  // keyboard branch below reads the key-down queue instead, and there an open console also counts
  // as back.
  if (L.activeKind == kInputKindPad) {
    const InputDevice* d = Input_Device(L.activeSlot);
    return (d && InputDevice_IsControlDown(d, kPadB)) || InputServices_Get().MenuBackAction();
  }
  for (uint32_t i = 0; i < L.textQueueCount && i < kKeyQueueCapacity; ++i)
    if (WChar_ToLowerAscii(char16_t(L.queue[i].character)) == 27) return true;
  return InputServices_Get().ConsoleOpen();
}

uint32_t Input_FindConsoleKey() {
  for (uint32_t vk = 1; vk <= 255; ++vk) {
    // These are virtual-key codes, while the 96 below is a character. Key 96 is the number pad's
    // 0, character 96 the back quote.
    if (vk >= 96 && vk <= 111) continue;  // the number pad
    if (WChar_ToLowerAscii(char16_t(Input_KeyToChar(vk))) == 96) return vk;
  }
  return 0;
}

uint16_t Input_KeyToChar(uint32_t virtualKey) {
  if (virtualKey > 255) return 0;
  // A reference into the cache, so the assignment below stores the result. A 0 is stored too, and
  // the key is not looked up again until Input_ResetKeyChars.
  uint16_t& c = g_inputLayer.keyChars[virtualKey];
  if (c == kInputCharUnknown) c = PlatKey_ToChar(virtualKey);
  return c;
}

uint32_t Input_ActiveSlot() { return g_inputLayer.activeSlot; }
uint32_t Input_ActiveKind() { return g_inputLayer.activeKind; }
bool Input_PadActive() { return g_inputLayer.padActive != 0; }
bool Input_PadActiveOnKindChange() { return g_inputLayer.padActiveOnKindChange != 0; }
uint32_t Input_Modifiers() { return g_inputLayer.modifiers; }
uint32_t Input_KeyQueueCount() { return g_inputLayer.queueCount; }
uint32_t Input_TextKeyQueueCount() { return g_inputLayer.textQueueCount; }
const KeyDownEntry* Input_KeyQueue() { return g_inputLayer.queue; }

// ---- start-up, shutdown, the frame ---------------------------------------------

void Input_CreateDevices() {
  InputLayer& L = g_inputLayer;
  // Has to come before the layer is reset: the reset clears the table and interfaceAlive, which
  // are what the destruction works from.
  Input_DestroyDevices();
  const float frameTime = L.frameTimeOverride;
  L = InputLayer();  // no key, button or motion is carried over from an earlier run
  L.frameTimeOverride = frameTime;
  L.reprobe = 1;
  L.windowActive = Window_IsActive() ? 1 : 0;
  if (!PlatPad_CreateInterface()) return;  // no devices: every query answers 0
  L.interfaceAlive = true;
  // The pointer is not kept because the base constructor enters the device in the table, and
  // Input_DestroyDevices deletes it from there. This relies on the slots being empty at this
  // point.
  new KeyboardMouseDevice();
  PlatRawInput_RegisterMouse();
  Mouse_RefreshButtonMap();
  for (uint32_t slot = 1; slot < kInputSlotCount; ++slot) {
    PadDevice* pad = new PadDevice(slot);
    pad->Probe();
  }
}

void Input_DestroyDevices() {
  InputLayer& L = g_inputLayer;
  // Devices go before the interface because a pad's destructor still sends a motor stop. Each
  // destructor also sets its own table entry to null, so a second call finds nothing to delete.
  for (uint32_t slot = 0; slot < kInputSlotCount; ++slot) delete L.table[slot];
  if (L.interfaceAlive) PlatPad_ReleaseInterface();
  L.interfaceAlive = false;
  L.activeSlot = L.activeKind = 0;
  L.holdTimer = 0.0f;
  L.padActive = L.padActiveOnKindChange = 0;
}

bool Input_UpdateDevices() {
  InputLayer& L = g_inputLayer;
  L.anyComputed = 0;
  InputServices_Get().ClearConsumedClick();

  uint32_t m = 0;
  // Each side sets its own bit and the shared one: left shift alone gives 1 + 2 = 3, both shifts
  // give 7.
  if (PlatKey_IsDown(0xA0)) m |= kModShift | kModLeftShift;
  if (PlatKey_IsDown(0xA1)) m |= kModShift | kModRightShift;
  if (PlatKey_IsDown(0xA2)) m |= kModControl | kModLeftControl;
  if (PlatKey_IsDown(0xA3)) m |= kModControl | kModRightControl;
  if (PlatKey_IsDown(0xA4)) m |= kModAlt | kModLeftAlt;
  if (PlatKey_IsDown(0xA5)) m |= kModAlt | kModRightAlt;
  L.modifiers = m;
  uint32_t typed = 0;
  const char16_t* chars = Window_TypedChars(&typed);
  InputServices_Get().PublishTypedChars(chars, typed);

  for (InputDevice* d : L.table) {
    if (!d) continue;
    // Must run before Poll overwrites the current values. Without this copy, presses could not be
    // told from holds.
    std::memcpy(d->previous, d->current, sizeof(float) * d->controlCount);
    d->PrePoll();
    d->Poll();
  }

  // The active device: a later slot wins within one pass; a lower slot takes
  // over only once the hold has run out.
  L.holdTimer -= Input_FrameTime();
  uint32_t kind = L.activeKind;
  for (uint32_t slot = 0; slot < kInputSlotCount; ++slot) {
    InputDevice* d = L.table[slot];
    if (!d || !d->IsAnyControlDown(true, false)) continue;
    // Example: pad 1 is active and released while a key is held on slot 0. With frames of 0.03 s
    // the timer runs 0.07, 0.04, 0.01, -0.02, so the keyboard takes over in the fourth frame.
    // While the pad still has a control down, it sets the timer back to 0.1 in each frame.
    if (slot >= L.activeSlot || L.holdTimer <= 0.0f) {
      L.activeSlot = slot;
      kind = d->kind;
      L.holdTimer = 0.1f;
    }
  }
  if (kind != L.activeKind) {
    L.activeKind = kind;
    L.padActiveOnKindChange = kind == kInputKindPad ? 1 : 0;
  }
  // Cleared after the polls, so a request made before this update is still visible to each
  // device's Poll.
  L.reprobe = 0;
  L.padActive = L.activeKind == kInputKindPad ? 1 : 0;
  return L.padActive != 0;
}

// ---- window procedure side -------------------------------------------------------

void Input_QueueKeyDown(uint32_t virtualKey) {
  InputLayer& L = g_inputLayer;
  // A full queue drops further keys until Input_BeginPumpPass empties it.
  if (virtualKey == 0 || virtualKey > 255 || L.queueCount >= kKeyQueueCapacity) return;
  uint16_t c = Input_KeyToChar(virtualKey);
  if (c == 0) {
    // A key with neither a character nor a special code in this range is still queued, with
    // character 0.
    c = InputServices_Get().SpecialKeyCode(virtualKey);
    if (c < 0xE000 || c > 0xE02A) c = 0;
  }
  L.queue[L.queueCount] = KeyDownEntry{uint8_t(virtualKey), c};
  L.queueCount++;
  L.textQueueCount = L.queueCount;
}

void Input_SetDoubleClick(bool right) {
  if (right) g_inputLayer.doubleClickRight = 1;
  else g_inputLayer.doubleClickLeft = 1;
}

void Input_RequestReprobe() { g_inputLayer.reprobe = 1; }
bool Input_ReprobeRequested() { return g_inputLayer.reprobe != 0; }
void Input_SetWindowActive(bool active) { g_inputLayer.windowActive = active ? 1 : 0; }
bool Input_WindowActive() { return g_inputLayer.windowActive != 0; }

void Input_OnWindowActivated() {
  InputLayer& L = g_inputLayer;
  L.windowActive = 1;
  L.reprobe = 1;
  for (InputDevice* d : L.table)
    if (d) d->OnActivate();
  L.clearButtons = 1;
}

void Input_ResetKeyChars() {
  for (uint16_t& c : g_inputLayer.keyChars) c = kInputCharUnknown;
}

void Input_BeginPumpPass() {
  g_inputLayer.queueCount = 0;
  g_inputLayer.textQueueCount = 0;
}

void InputServices_Install(InputServices* services) {
  g_inputServices = services ? services : &g_defaultInputServices;
}
InputServices& InputServices_Get() { return *g_inputServices; }

float Input_FrameTime() {
  // Zero is a valid override and stops time for the hold timer. Only a negative value falls
  // through to the clock.
  if (g_inputLayer.frameTimeOverride >= 0.0f) return g_inputLayer.frameTimeOverride;
  return FrameClock_Get().frameDelta;
}
void Input_SetFrameTimeOverride(float seconds) { g_inputLayer.frameTimeOverride = seconds; }
