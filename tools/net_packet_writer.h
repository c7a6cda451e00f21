// Network messages as they travel inside a batch (type 154), written bit by
// bit on their own, and the seeds of the network messages' fuzz target.
//
//   NetPacketMessage m; m.type = 32833; m.destination = 0; m.payload = {1, 2};
//   std::vector<uint8_t> batch = NetPacketWriter_Pack(m);   // one member
//
// Fuzz input: byte 0 the mode (kNetPacketFuzz*), byte 1 the machine it
// comes from, then the bytes the mode reads.
#pragma once
#include <cstdint>
#include <vector>

enum NetPacketFuzzMode : uint8_t {
  kNetPacketFuzzHeader = 0,  // a packed header alone
  kNetPacketFuzzBatch = 1,   // the payload of a batch off the wire
  kNetPacketFuzzWire = 2,    // byte 2: the type; bytes 3-4: the length claimed; then the payload
};

struct NetPacketMessage {
  uint16_t type = 0;
  uint16_t subtype = 0;
  uint32_t destination = 999;
  uint32_t target = 999;
  float time = 0.0f;
  std::vector<uint8_t> payload;
};

// The packed header, padded to a byte, then the payload.
std::vector<uint8_t> NetPacketWriter_Pack(const NetPacketMessage& message);
std::vector<std::vector<uint8_t>> NetPacketWriter_FuzzSeeds();
