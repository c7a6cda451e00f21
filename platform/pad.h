// Pad stand-in: four scripted game pads (user indices 0 to 3) answering the
// three pad queries (state, capabilities, vibration) with their error codes,
// and the device interface the input layer creates at start-up.
//
// Tests script a pad by setting its connection, capabilities and input
// state; the vibration writes are logged, and a pad can answer "busy" to the
// next writes.
//
//   PlatPad_SetConnected(0, true);
//   PlatPadState s{};  s.buttons = kPlatPadA;  s.thumbLX = -32768;
//   PlatPad_SetInput(0, s);
#pragma once
#include <cstdint>

constexpr uint32_t kPlatPadCount = 4;

// Error codes of the pad queries.
constexpr uint32_t kPlatPadSuccess = 0;
constexpr uint32_t kPlatPadBusy = 170;
constexpr uint32_t kPlatPadNotConnected = 1167;

// Button bits of PlatPadState::buttons.
constexpr uint16_t kPlatPadDPadUp = 0x0001;
constexpr uint16_t kPlatPadDPadDown = 0x0002;
constexpr uint16_t kPlatPadDPadLeft = 0x0004;
constexpr uint16_t kPlatPadDPadRight = 0x0008;
constexpr uint16_t kPlatPadStart = 0x0010;
constexpr uint16_t kPlatPadBack = 0x0020;
constexpr uint16_t kPlatPadLeftThumb = 0x0040;
constexpr uint16_t kPlatPadRightThumb = 0x0080;
constexpr uint16_t kPlatPadLeftShoulder = 0x0100;
constexpr uint16_t kPlatPadRightShoulder = 0x0200;
constexpr uint16_t kPlatPadA = 0x1000;
constexpr uint16_t kPlatPadB = 0x2000;
constexpr uint16_t kPlatPadX = 0x4000;
constexpr uint16_t kPlatPadY = 0x8000;

// The capabilities query's flag asking for game pads only.
constexpr uint32_t kPlatPadFlagGamepad = 1;

struct PlatPadState {
  uint32_t packet;
  uint16_t buttons;
  uint8_t leftTrigger, rightTrigger;  // 0..255
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};

struct PlatPadCaps {
  uint16_t vibrationLow, vibrationHigh;  // motor speeds; 0 = no motor
};

// The device interface (created at start-up, released at shutdown); creation
// fails while a test forces it.
bool PlatPad_CreateInterface();
void PlatPad_ReleaseInterface();
bool PlatPad_InterfaceAlive();

uint32_t PlatPad_GetState(uint32_t user, PlatPadState* out);
uint32_t PlatPad_GetCapabilities(uint32_t user, uint32_t flags, PlatPadCaps* out);
uint32_t PlatPad_SetState(uint32_t user, uint16_t low, uint16_t high);
// Where the motor speeds of every successful vibration write go besides the
// log (a desktop's pad); null: none (the default).
using PlatPadVibrationSink = void (*)(uint32_t user, uint16_t low, uint16_t high);
void PlatPad_SetVibrationSink(PlatPadVibrationSink sink);

// ---- scripting (tests) -----------------------------------------------------------

void PlatPad_SetConnected(uint32_t user, bool connected);
void PlatPad_SetCaps(uint32_t user, uint16_t low, uint16_t high);
void PlatPad_SetInput(uint32_t user, const PlatPadState& state);
// The next `count` vibration writes answer busy (a negative count: always).
void PlatPad_SetBusyCount(uint32_t user, int32_t count);
void PlatPad_SetInterfaceFails(bool fails);
// State queries made of the pad so far.
uint32_t PlatPad_StateQueries(uint32_t user);
// Every vibration write, busy ones included.
struct PlatPadVibration {
  uint32_t user;
  uint16_t low, high;
  uint32_t result;
};
uint32_t PlatPad_VibrationCount();
PlatPadVibration PlatPad_VibrationAt(uint32_t index);
// All pads disconnected without motors, logs and forced failures cleared.
void PlatPad_ResetAll();
