/*
 * Serialises one game message, header then payload, into a single static buffer and returns its
 * size. NetMessage_WriteWire maps a message's fields to a header and goes through NetWire_Write,
 * so both share the same limits and the same buffer.
 */
#include "network/transport/net_wire.h"

#include <cstring>

#include "network/base/net_channel.h"
#include "network/base/net_message.h"
#include "network/transport/net_address.h"

namespace {
uint8_t g_wireBuffer[kNetWireLimitBytes];
}

const uint8_t* NetWire_Buffer() { return g_wireBuffer; }

uint32_t NetWire_Write(const NetWireHeader& h, const uint8_t* payload, uint32_t payloadLength, bool reliable) {
  // The sum is widened to 64 bits: in 32 bits a length of 0xFFFFFFFF plus 20 would wrap to 19 and
  // pass.
  if (uint64_t(payloadLength) + kNetWireHeaderBytes >= kNetWireLimitBytes) return 0;
  if (payloadLength && !payload) return 0;
  NetWire_PutU16(g_wireBuffer + 0, h.type);
  NetWire_PutU16(g_wireBuffer + 2, h.subtype);
  NetWire_PutU32(g_wireBuffer + 4, h.destination);
  NetWire_PutU32(g_wireBuffer + 8, h.target);
  uint32_t timeBits = 0;
  std::memcpy(&timeBits, &h.time, 4);
  NetWire_PutU32(g_wireBuffer + 12, timeBits);
  // Lengths stay below 2048, so bit 31 is free: 3 reliable bytes give 0x80000003.
  NetWire_PutU32(g_wireBuffer + 16, payloadLength | (reliable ? 0x80000000u : 0u));
  if (payloadLength) std::memcpy(g_wireBuffer + kNetWireHeaderBytes, payload, payloadLength);
  return kNetWireHeaderBytes + payloadLength;
}

uint32_t NetMessage_WriteWire(const NetMessage* m) {
  if (!m) return 0;
  NetWireHeader h;
  h.type = m->type;
  h.subtype = m->subtype;
  h.destination = m->destination;
  h.target = m->target;
  h.time = m->time;
  return NetWire_Write(h, static_cast<const uint8_t*>(m->payload), m->payloadLength,
                       (m->flags & kNetMessageReliable) != 0);
}
