// The pad device over the pad stand-in.
#include <cmath>
#include <cstring>

#include "app/input/input_layer.h"
#include "platform/pad.h"
#include "platform/time.h"

namespace {
// Splits a stick axis into its two controls: v / 32768 below 0 on the
// negative control, v / 32767 otherwise on the positive one.
void PadSplitAxis(float* v, int16_t raw, uint32_t negative, uint32_t positive) {
  // The divisors differ because the raw range is lopsided: -32768 and 32767 both come out as
  // exactly 1. The opposite control is zeroed so that no value from an earlier poll remains when
  // the stick changes sides.
  if (raw < 0) {
    v[negative] = -float(raw) / 32768.0f;
    v[positive] = 0.0f;
  } else {
    v[positive] = float(raw) / 32767.0f;
    v[negative] = 0.0f;
  }
}

float PadSpeed(float s) { return (s > 0.0f) ? (s < 1.0f ? s : 1.0f) : 0.0f; }  // NaN gives 0
}  // namespace

// Pad slots count from 1 while the platform counts pads from 0, hence slot - 1 in the platform
// calls: slot 1 is pad 0.
PadDevice::PadDevice(uint32_t slot_) : InputDevice(slot_, kPadControls, kInputKindPad) {}

// Any answer other than busy ends the loop, failures included.
PadDevice::~PadDevice() {
  // Stop the motors; a pad that stays busy is given up on after a few tries.
  for (uint32_t tries = 0; tries < kPadStopRetries; ++tries)
    if (PlatPad_SetState(slot - 1, 0, 0) != kPlatPadBusy) break;
}

// An inactive window counts as disconnected, which makes the poll zero the controls although the
// pad itself still answers.
bool PadDevice::IsConnected() const { return connected && g_inputLayer.windowActive; }

// Gives the two controls of the same stick's other axis. On false the outputs are left unwritten.
bool PadDevice::GetAxisPartner(uint32_t control, uint32_t* first, uint32_t* second) const {
  switch (control) {
    case kPadLeftUp: case kPadLeftDown: *first = kPadLeftLeft; *second = kPadLeftRight; return true;
    case kPadLeftLeft: case kPadLeftRight: *first = kPadLeftUp; *second = kPadLeftDown; return true;
    case kPadRightUp: case kPadRightDown: *first = kPadRightLeft; *second = kPadRightRight; return true;
    case kPadRightLeft: case kPadRightRight: *first = kPadRightUp; *second = kPadRightDown; return true;
    default: return false;
  }
}

float PadDevice::GetThreshold(uint32_t control) const {
  if (control >= kPadLeftUp && control <= kPadLeftRight) return 0.24f;
  if (control >= kPadRightUp && control <= kPadRightRight) return 0.265f;
  if (control == kPadLeftTrigger || control == kPadRightTrigger) return 0.118f;
  return 0.0f;
}

void PadDevice::SetVibration(float low, float high) { PadDevice_SetVibration(this, low, high); }
void PadDevice::Poll() { PadDevice_Poll(this); }

// Capability is cleared first, so a failed query or a zero value for either motor turns
// PadDevice_SetVibration into a no-op.
void PadDevice::Probe() {
  PlatPadCaps caps{};
  vibrationCapable = 0;
  if (PlatPad_GetCapabilities(slot - 1, kPlatPadFlagGamepad, &caps) == kPlatPadSuccess && caps.vibrationLow != 0 &&
      caps.vibrationHigh != 0)
    vibrationCapable = 1;
}

// At most one direction is set, in the priority left, right, up, down: left and up held together
// report left only.
void PadDevice_SetDPad(PadDevice* d, uint16_t buttons) {
  float* v = d->current;
  v[kPadDPadUp] = v[kPadDPadDown] = v[kPadDPadLeft] = v[kPadDPadRight] = 0.0f;
  if (buttons & kPlatPadDPadLeft) v[kPadDPadLeft] = 1.0f;
  else if (buttons & kPlatPadDPadRight) v[kPadDPadRight] = 1.0f;
  else if (buttons & kPlatPadDPadUp) v[kPadDPadUp] = 1.0f;
  else if (buttons & kPlatPadDPadDown) v[kPadDPadDown] = 1.0f;
}

void PadDevice_Poll(PadDevice* d) {
  // The writes below index up to the pad's full control set, so a smaller array is refused.
  if (d->controlCount < kPadControls) return;
  // Absent pads are asked only on a re-probe: the query is expensive.
  if (!d->connected && !g_inputLayer.reprobe) return;
  PlatPadState s{};
  bool was = d->connected != 0;
  d->connected = PlatPad_GetState(d->slot - 1, &s) == kPlatPadSuccess ? 1 : 0;
  // Capabilities are queried only when the pad changes from absent to present, not on every poll.
  if (d->connected && !was) d->Probe();
  float* v = d->current;
  // Tests the window as well as the pad, so controls held while the window loses focus drop to
  // zero.
  if (!d->IsConnected()) {
    std::memset(v, 0, sizeof(float) * d->controlCount);
    return;
  }
  PadSplitAxis(v, s.thumbLY, kPadLeftDown, kPadLeftUp);
  PadSplitAxis(v, s.thumbLX, kPadLeftLeft, kPadLeftRight);
  PadSplitAxis(v, s.thumbRY, kPadRightDown, kPadRightUp);
  PadSplitAxis(v, s.thumbRX, kPadRightLeft, kPadRightRight);
  v[kPadLeftTrigger] = float(s.leftTrigger) / 255.0f;
  v[kPadRightTrigger] = float(s.rightTrigger) / 255.0f;
  auto button = [&](uint32_t control, uint16_t bit) { v[control] = (s.buttons & bit) ? 1.0f : 0.0f; };
  button(kPadA, kPlatPadA);
  button(kPadB, kPlatPadB);
  button(kPadX, kPlatPadX);
  button(kPadY, kPlatPadY);
  button(kPadLeftShoulder, kPlatPadLeftShoulder);
  button(kPadRightShoulder, kPlatPadRightShoulder);
  button(kPadLeftStickButton, kPlatPadLeftThumb);
  button(kPadRightStickButton, kPlatPadRightThumb);
  button(kPadStart, kPlatPadStart);
  button(kPadBack, kPlatPadBack);
  PadDevice_SetDPad(d, s.buttons);
}

void PadDevice_SetVibration(PadDevice* d, float low, float high) {
  if (!d->vibrationCapable) return;
  const int64_t now = PlatTime_Counter();
  // Converts the gap to counter ticks: at 10,000,000 ticks per second it is 83,333.
  const int64_t minGap = int64_t(double(PlatTime_Frequency()) * 0.008333334);
  if (now - d->lastVibration < minGap) return;  // within 1/120 s: dropped
  // PadSpeed limits the factor to 0 to 1, which keeps the product inside 16 bits; 0.5 becomes
  // 32767.
  PlatPad_SetState(d->slot - 1, uint16_t(PadSpeed(low) * 65535.0f), uint16_t(PadSpeed(high) * 65535.0f));
  // Only a sent request restarts the gap, so a stream of dropped calls cannot postpone the next
  // one.
  d->lastVibration = now;
}
