// Feeds the turret body's state stream (message 153) and, after one, a
// message 152: a selector byte, then the payload. Each run makes a fresh
// body, delivers the message as the host's and frees the body.
#include <cstddef>
#include <cstdint>

#include "game/vehicles/turret/turret.h"
#include "network/base/net_message.h"
#include "physics/world/physics_world.h"
#include "tools/turret_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size < 1 || size > 0xFFFF) return 0;
  NetMessage m{};
  m.type = 153;
  m.subtype = kTurretClassId;
  m.target = m.destination = 1320;
  m.sender = kNetMachineLocal;
  m.time = 1.0f;
  if (data[0] & 1) {
    // A body that read a plain state first.
    static const std::vector<uint8_t> first = TurretWriter_State(TurretStateWriter{});
    m.payload = const_cast<uint8_t*>(first.data());
    m.payloadLength = uint16_t(first.size());
  } else {
    m.payload = const_cast<uint8_t*>(data + 1);
    m.payloadLength = uint16_t(size - 1);
  }
  RuntimeObject* body = TurretBody_CreateFromState(&m);
  if (body && (data[0] & 1)) {
    m.type = 152;
    m.payload = const_cast<uint8_t*>(data + 1);
    m.payloadLength = uint16_t(size - 1);
    body->HandleMessage(&m);
  }
  delete body;
  Physics_Reset();
  return 0;
}
