/*
 * Keeps the scripted pads in one global record, written by the scripting setters and read back by
 * the pad queries. A vibration write passes the connection and busy checks, is logged with its
 * outcome, and reaches the optional sink only on success. An out-of-range user is answered as not
 * connected, or ignored by the setters.
 */
#include "platform/pad.h"

#include <vector>

namespace {
struct StandInPad {
  bool connected = false;
  PlatPadCaps caps{0, 0};
  PlatPadState state{};
  int32_t busy = 0;
  uint32_t stateQueries = 0;
};

struct PadStandIn {
  StandInPad pads[kPlatPadCount];
  bool interfaceAlive = false;
  bool interfaceFails = false;
  std::vector<PlatPadVibration> log;
};
PadStandIn g_pads;
}  // namespace

bool PlatPad_CreateInterface() {
  if (g_pads.interfaceFails) return false;
  g_pads.interfaceAlive = true;
  return true;
}
void PlatPad_ReleaseInterface() { g_pads.interfaceAlive = false; }
bool PlatPad_InterfaceAlive() { return g_pads.interfaceAlive; }

uint32_t PlatPad_GetState(uint32_t user, PlatPadState* out) {
  if (user >= kPlatPadCount) return kPlatPadNotConnected;
  StandInPad& p = g_pads.pads[user];
  // Counted before the connection check, so polling an unplugged pad still shows up in
  // PlatPad_StateQueries.
  p.stateQueries++;
  if (!p.connected) return kPlatPadNotConnected;
  if (out) *out = p.state;
  return kPlatPadSuccess;
}

uint32_t PlatPad_GetCapabilities(uint32_t user, uint32_t /*flags*/, PlatPadCaps* out) {
  if (user >= kPlatPadCount || !g_pads.pads[user].connected) return kPlatPadNotConnected;
  if (out) *out = g_pads.pads[user].caps;
  return kPlatPadSuccess;
}

namespace {
// Kept outside g_pads, so PlatPad_ResetAll leaves an installed sink in place.
PlatPadVibrationSink g_vibrationSink = nullptr;
}  // namespace

void PlatPad_SetVibrationSink(PlatPadVibrationSink sink) { g_vibrationSink = sink; }

uint32_t PlatPad_SetState(uint32_t user, uint16_t low, uint16_t high) {
  if (user >= kPlatPadCount) return kPlatPadNotConnected;
  StandInPad& p = g_pads.pads[user];
  uint32_t result = kPlatPadSuccess;
  if (!p.connected) {
    result = kPlatPadNotConnected;
  } else if (p.busy != 0) {
    result = kPlatPadBusy;
    // A positive count runs down with each refused write: 2 gives busy, busy, then success. A
    // negative count is left alone and so stays busy.
    if (p.busy > 0) p.busy--;
  }
  g_pads.log.push_back(PlatPadVibration{user, low, high, result});
  if (result == kPlatPadSuccess && g_vibrationSink) g_vibrationSink(user, low, high);
  return result;
}

void PlatPad_SetConnected(uint32_t user, bool connected) {
  if (user < kPlatPadCount) g_pads.pads[user].connected = connected;
}
void PlatPad_SetCaps(uint32_t user, uint16_t low, uint16_t high) {
  if (user < kPlatPadCount) g_pads.pads[user].caps = PlatPadCaps{low, high};
}
void PlatPad_SetInput(uint32_t user, const PlatPadState& state) {
  if (user < kPlatPadCount) {
    // The packet number continues from the pad's own, whatever the caller put in state.packet. A
    // pad at 4 goes to 5 even when the same input is set twice.
    uint32_t packet = g_pads.pads[user].state.packet + 1;
    g_pads.pads[user].state = state;
    g_pads.pads[user].state.packet = packet;
  }
}
void PlatPad_SetBusyCount(uint32_t user, int32_t count) {
  if (user < kPlatPadCount) g_pads.pads[user].busy = count;
}
void PlatPad_SetInterfaceFails(bool fails) { g_pads.interfaceFails = fails; }
uint32_t PlatPad_StateQueries(uint32_t user) { return user < kPlatPadCount ? g_pads.pads[user].stateQueries : 0; }
uint32_t PlatPad_VibrationCount() { return uint32_t(g_pads.log.size()); }
PlatPadVibration PlatPad_VibrationAt(uint32_t index) {
  return index < g_pads.log.size() ? g_pads.log[index] : PlatPadVibration{0, 0, 0, kPlatPadNotConnected};
}
void PlatPad_ResetAll() { g_pads = PadStandIn{}; }
