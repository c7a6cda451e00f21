/*
 * Packs a message into a bit-level header followed by its payload as whole bytes, and builds fuzz
 * seeds from such messages. Optional header fields each follow a presence bit, so the header's
 * length depends on the values. Packed messages can simply be concatenated into a batch, and a
 * batch message can carry another packed message as its payload.
 */
#include "tools/net_packet_writer.h"

#include <cstring>

#include "foundation/streams/bit_stream.h"

namespace {
// The id 999 costs a single 0 bit. Others take a 1 bit, a two-bit width class and 2, 12, 18 or 24
// bits: 1001 uses 15 bits in total, 5000 uses 21. Above 0xFFFFFF only the low 24 bits survive.
void WriteId(BitWriter* w, uint32_t id) {
  BitWriter_WriteBits(w, id != 999, 1);
  if (id == 999) return;
  if (id <= 3) {
    BitWriter_WriteBits(w, 0, 2);
    BitWriter_WriteBits(w, id, 2);
  } else if (id <= 2047) {
    BitWriter_WriteBits(w, 1, 2);
    BitWriter_WriteBits(w, id, 12);
  } else if (id <= 0x3FFFF) {
    BitWriter_WriteBits(w, 2, 2);
    BitWriter_WriteBits(w, id, 18);
  } else {
    BitWriter_WriteBits(w, 3, 2);
    BitWriter_WriteBits(w, id & 0xFFFFFFu, 24);
  }
}

std::vector<uint8_t> Seed(uint8_t mode, uint8_t machine, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out = {mode, machine};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}
}  // namespace

std::vector<uint8_t> NetPacketWriter_Pack(const NetPacketMessage& m) {
  // The longest header is 118 bits, two 27-bit ids included, so it fits in 15 bytes. A new field
  // has to keep within these 16.
  uint8_t header[16] = {};
  BitWriter w;
  BitWriter_Init(&w, header, sizeof header, false);
  // High types are moved down to fit 9 bits: 32768 becomes 215 and 32833 becomes 280. Subtypes
  // shift likewise into 8 bits, 32768 becoming 98.
  BitWriter_WriteBits(&w, m.type >= 32768 ? m.type - 32553 : m.type, 9);
  BitWriter_WriteBits(&w, m.subtype != 0, 1);
  if (m.subtype) BitWriter_WriteBits(&w, m.subtype >= 32768 ? m.subtype - 32670 : m.subtype, 8);
  WriteId(&w, m.destination);
  WriteId(&w, m.target);
  BitWriter_WriteBits(&w, 1, 1);
  uint32_t timeBits;
  std::memcpy(&timeBits, &m.time, 4);
  BitWriter_WriteBits(&w, timeBits, 32);
  BitWriter_WriteBits(&w, !m.payload.empty(), 1);
  if (!m.payload.empty()) {
    BitWriter_WriteBits(&w, 0, 1);
    // The size field has 11 bits, so a payload must stay within 2047 bytes for the stored length
    // to match what is appended.
    BitWriter_WriteBits(&w, uint32_t(m.payload.size()) & 0x7FF, 11);
  }
  std::vector<uint8_t> out(header, header + BitWriter_BytesUsed(&w));
  out.insert(out.end(), m.payload.begin(), m.payload.end());
  return out;
}

std::vector<std::vector<uint8_t>> NetPacketWriter_FuzzSeeds() {
  NetPacketMessage respawn;
  respawn.type = 32833;
  respawn.destination = 0;
  respawn.target = 1001;
  respawn.payload = {1, 0, 0, 0};
  NetPacketMessage entity;
  entity.type = 3;
  entity.subtype = 97;
  entity.destination = 5000;
  entity.target = 5000;
  entity.time = 2.5f;
  entity.payload = {9, 8, 7, 6, 5, 4, 3, 2};
  NetPacketMessage system;
  system.type = 140;
  system.destination = 1;
  NetPacketMessage nested;
  nested.type = 154;
  nested.payload = NetPacketWriter_Pack(system);
  const std::vector<uint8_t> a = NetPacketWriter_Pack(respawn), b = NetPacketWriter_Pack(entity),
                             c = NetPacketWriter_Pack(system), n = NetPacketWriter_Pack(nested);
  std::vector<uint8_t> batch = a;
  batch.insert(batch.end(), b.begin(), b.end());
  batch.insert(batch.end(), c.begin(), c.end());
  // The last message, without subtype or payload, packs to 50 bits, or 7 bytes. Dropping 3 cuts it
  // short while the two before it stay whole.
  std::vector<uint8_t> cut(batch.begin(), batch.end() - 3);
  std::vector<uint8_t> withNested = a;
  withNested.insert(withNested.end(), n.begin(), n.end());
  std::vector<uint8_t> wire = {40, 4, 0, 1, 2, 3, 4};
  std::vector<uint8_t> wireShort = {40, 200, 0, 1, 2};
  return {Seed(kNetPacketFuzzHeader, 1, a), Seed(kNetPacketFuzzHeader, 1, b), Seed(kNetPacketFuzzBatch, 1, batch),
          Seed(kNetPacketFuzzBatch, 0, cut),  Seed(kNetPacketFuzzBatch, 2, withNested),
          Seed(kNetPacketFuzzWire, 1, wire),  Seed(kNetPacketFuzzWire, 0, wireShort)};
}
