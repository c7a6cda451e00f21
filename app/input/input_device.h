// Input devices: every physical input is the float value of a numbered
// control of one of five devices. Slot 0 holds the keyboard-and-mouse device
// (272 controls: virtual keys 0-255, mouse buttons 256-260, double-clicks
// 261-262, wheel 263-264, motion 265-268, buttons 6-8 at 269-271), slots 1
// to 4 one pad each (24 controls, pad user indices 0 to 3). Once per frame
// (Input_UpdateDevices) every device copies its values to its previous
// values and polls; higher layers read only these values.
//
//   Input_CreateDevices();                   // start-up
//   Input_UpdateDevices();                   // every frame
//   if (Input_IsControlJustPressed(1, kPadA)) ...
//   float x = Input_GetPartnerAxisValue(1, kPadLeftRight);
//
// The window procedure feeds the key-down queue, raw mouse records and the
// double-click flags during the message pump; the device update consumes
// them in the frame that follows. Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kInputSlotCount = 5;
constexpr uint32_t kKeyboardMouseControls = 272;
constexpr uint32_t kPadControls = 24;
constexpr uint32_t kInputKindKeyboardMouse = 0;
constexpr uint32_t kInputKindPad = 1;

// Keyboard-and-mouse controls above the virtual keys.
constexpr uint32_t kMousePrimary = 256;
constexpr uint32_t kMouseSecondary = 257;
constexpr uint32_t kMouseMiddle = 258;
constexpr uint32_t kMouseExtra1 = 259;
constexpr uint32_t kMouseExtra2 = 260;
constexpr uint32_t kMouseDoubleClickPrimary = 261;
constexpr uint32_t kMouseDoubleClickSecondary = 262;
constexpr uint32_t kMouseWheelForward = 263;
constexpr uint32_t kMouseWheelBackward = 264;
constexpr uint32_t kMouseUp = 265;
constexpr uint32_t kMouseDown = 266;
constexpr uint32_t kMouseLeft = 267;
constexpr uint32_t kMouseRight = 268;

// Pad controls.
enum PadControl : uint32_t {
  kPadA = 0, kPadB = 1, kPadX = 2, kPadY = 3,
  kPadDPadUp = 4, kPadDPadDown = 5, kPadDPadLeft = 6, kPadDPadRight = 7,
  kPadStart = 8, kPadBack = 9, kPadLeftShoulder = 10, kPadLeftTrigger = 11,
  kPadLeftStickButton = 12, kPadRightShoulder = 13, kPadRightTrigger = 14, kPadRightStickButton = 15,
  kPadLeftUp = 16, kPadLeftDown = 17, kPadLeftLeft = 18, kPadLeftRight = 19,
  kPadRightUp = 20, kPadRightDown = 21, kPadRightLeft = 22, kPadRightRight = 23,
};

// Modifier bits (Input_Modifiers).
constexpr uint32_t kModShift = 1u << 0, kModLeftShift = 1u << 1, kModRightShift = 1u << 2;
constexpr uint32_t kModControl = 1u << 3, kModLeftControl = 1u << 4, kModRightControl = 1u << 5;
constexpr uint32_t kModAlt = 1u << 6, kModLeftAlt = 1u << 7, kModRightAlt = 1u << 8;

constexpr uint32_t kKeyQueueCapacity = 16;
// The pad destructor's retries of the motor stop while the pad answers busy.
constexpr uint32_t kPadStopRetries = 8;

// The base of both device classes.
class InputDevice {
 public:
  // Enters itself in the slot of the device table (a slot already taken
  // keeps its device, and this one stays out of the table).
  InputDevice(uint32_t slot, uint32_t controlCount, uint32_t kind);
  virtual ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  virtual void OnActivate() {}
  // Two constant answers no caller in this system relies on.
  virtual bool ConstantQueryFalse() const { return false; }
  virtual bool ConstantQueryTrue() const { return true; }
  virtual bool IsPad() const { return false; }
  virtual bool IsConnected() const { return true; }
  virtual float GetRange(uint32_t /*control*/) const { return 1.0f; }
  // The two controls of the axis the control belongs to (positive first).
  virtual bool GetAxisPartner(uint32_t /*control*/, uint32_t* /*first*/, uint32_t* /*second*/) const { return false; }
  // Press threshold of a button or dead zone of a stick or trigger: a
  // control is down when its value is strictly above it.
  virtual float GetThreshold(uint32_t /*control*/) const { return 0.0f; }
  virtual bool IsAnyControlDown(bool includeAxes, bool ignoreConnection) const;
  virtual bool WasAnyControlPressed(bool includeAxes) const;
  virtual bool IsAxis(uint32_t /*control*/) const { return false; }
  virtual bool IsExcluded(uint32_t /*control*/) const { return false; }
  virtual void SetVibration(float /*low*/, float /*high*/) {}
  virtual void PrePoll() {}
  virtual void Poll() {}

  uint32_t slot;
  uint32_t controlCount;
  uint32_t kind;
  float* current;   // controlCount values
  float* previous;  // the values of the frame before
};

class KeyboardMouseDevice : public InputDevice {
 public:
  KeyboardMouseDevice();
  float GetRange(uint32_t control) const override;
  bool GetAxisPartner(uint32_t control, uint32_t* first, uint32_t* second) const override;
  bool IsAxis(uint32_t control) const override { return control >= kMouseUp && control <= kMouseRight; }
  void Poll() override;
};

class PadDevice : public InputDevice {
 public:
  explicit PadDevice(uint32_t slot);
  // Stops the motors (retrying a bounded number of times while busy).
  ~PadDevice() override;
  bool IsPad() const override { return true; }
  bool IsConnected() const override;
  bool GetAxisPartner(uint32_t control, uint32_t* first, uint32_t* second) const override;
  float GetThreshold(uint32_t control) const override;
  bool IsAxis(uint32_t control) const override { return control >= kPadLeftUp && control <= kPadRightRight; }
  // Speeds 0..1; at most one command per 1/120 s, later ones are dropped.
  void SetVibration(float low, float high) override;
  void Poll() override;
  // Reads the capabilities: vibration-capable when both motors report.
  void Probe();

  uint8_t connected = 0;
  uint8_t vibrationCapable = 0;
  int64_t lastVibration = 0;  // counter value of the last command
};

void KeyboardMouseDevice_Poll(KeyboardMouseDevice* device);
void PadDevice_Poll(PadDevice* device);
void PadDevice_SetVibration(PadDevice* device, float low, float high);
// Clears the four D-pad controls and sets the first pressed direction in the
// order left, right, up, down.
void PadDevice_SetDPad(PadDevice* device, uint16_t buttons);

// ---- the device layer ------------------------------------------------------------

// Start-up: creates the device interface, then the keyboard-and-mouse device
// and the four pads (probed). A failed interface creates no device.
void Input_CreateDevices();
// Shutdown: destroys the devices of slots 0 to 4, releases the interface.
void Input_DestroyDevices();
// The per-frame step; true when the active device is a pad.
bool Input_UpdateDevices();

InputDevice* Input_Device(uint32_t slot);
float InputDevice_GetValue(const InputDevice* device, uint32_t control);
float InputDevice_GetAxisValue(const InputDevice* device, uint32_t first, uint32_t second);
bool InputDevice_IsControlDown(const InputDevice* device, uint32_t control);
bool InputDevice_WasControlDown(const InputDevice* device, uint32_t control);
bool Input_IsControlJustPressed(uint32_t slot, uint32_t control);
float Input_GetControlValue(uint32_t slot, uint32_t control);
float Input_GetPartnerAxisValue(uint32_t slot, uint32_t control);
// Once per frame: a second call in the same frame returns the cached answer
// whatever its argument.
bool Input_AnyDeviceButtonPressed(bool includeAxes);
bool Input_AnyMouseButtonPressed();
bool Input_IsBackPressed();
// The console's toggle key: the first key (1 to 255, not the number pad)
// whose character is the back quote; 0 when none.
uint32_t Input_FindConsoleKey();
// The key's character, cached per key.
uint16_t Input_KeyToChar(uint32_t virtualKey);

// Active device.
uint32_t Input_ActiveSlot();
uint32_t Input_ActiveKind();
bool Input_PadActive();
// Republished only when the kind changes.
bool Input_PadActiveOnKindChange();
uint32_t Input_Modifiers();

// The keys that went down this frame.
struct KeyDownEntry {
  uint8_t virtualKey;
  uint16_t character;  // the key's character, or 0xE000 + n for special keys
};
uint32_t Input_KeyQueueCount();
// The copy of the count the text layer reads (kept until the next pump).
uint32_t Input_TextKeyQueueCount();
const KeyDownEntry* Input_KeyQueue();

// ---- window procedure side -------------------------------------------------------

void Input_QueueKeyDown(uint32_t virtualKey);
void Mouse_ReadRawInputMessage(int64_t handle);
// Applies one raw input record (header and body); non-mouse records and
// records shorter than a mouse record are skipped.
void Mouse_ApplyRawInput(const uint8_t* record, uint32_t size);
void Input_SetDoubleClick(bool right);
void Input_RequestReprobe();
bool Input_ReprobeRequested();
void Input_SetWindowActive(bool active);
bool Input_WindowActive();
// Activation: window-active flag, re-probe, OnActivate on every device and
// clearing the mouse buttons at the next poll.
void Input_OnWindowActivated();
// The keyboard layout changed: every key's character is looked up again.
void Input_ResetKeyChars();
// Start of a message pump pass: both key-queue counts return to 0.
void Input_BeginPumpPass();

// ---- services of later subsystems -------------------------------------------------

// The pointer, text input, menus and console as the devices reach them; every
// operation has a null default.
class InputServices {
 public:
  virtual ~InputServices() = default;
  // Pointer (start of a frame): clear the consumed-click flag.
  virtual void ClearConsumedClick() {}
  // Pointer: move by the frame's mouse motion.
  virtual void MovePointer(float /*dx*/, float /*dy*/) {}
  // Text input: the characters typed during the frame.
  virtual void PublishTypedChars(const char16_t* /*chars*/, uint32_t /*count*/) {}
  // Text input: the special code (0xE000 + n) of a key without a character,
  // 0 when it has none.
  virtual uint16_t SpecialKeyCode(uint32_t /*virtualKey*/) { return 0; }
  // Menus: action 14 (back) of the menu context while the GUI has it pushed.
  virtual bool MenuBackAction() { return false; }
  virtual bool ConsoleOpen() { return false; }
};
void InputServices_Install(InputServices* services);
InputServices& InputServices_Get();

// The frame time the devices and bindings use: the frame clock's real frame
// time, or the value a test sets (a negative value returns to the clock).
float Input_FrameTime();
void Input_SetFrameTimeOverride(float seconds);
