/*
 * Packs message payloads field by field into byte vectors, copying words and floats as they lie in
 * memory. The payload functions know nothing of message types; ContainerMessageWriter_FuzzInput
 * adds the type, sender and length in front and appends to a running list. The fuzz seeds are such
 * lists, in which the order of the calls is the order of the messages. The snapshot seeds skip
 * that framing and put one selector byte before a full state.
 */
#include "tools/container_message_writer.h"

#include <cstring>

namespace {

// Copies the value's bytes in the machine's own order, so the output is little-endian on a
// little-endian machine.
void CmwPut(std::vector<uint8_t>& b, const void* p, size_t n) {
  const auto* c = static_cast<const uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
void CmwU32(std::vector<uint8_t>& b, uint32_t v) { CmwPut(b, &v, 4); }
void CmwF32(std::vector<uint8_t>& b, float v) { CmwPut(b, &v, 4); }

}  // namespace

std::vector<uint8_t> ContainerMessageWriter_FullState(const ContainerFullState& s) {
  std::vector<uint8_t> b;
  CmwU32(b, s.definitionId);
  // Counts are single bytes and count entries, not words, so each list has to stay within 255
  // entries.
  b.push_back(uint8_t(s.states.size()));
  b.push_back(uint8_t(s.transforms.size()));
  b.push_back(uint8_t(s.values.size()));
  // A bare number: no entries for it follow in the variable part.
  b.push_back(s.savedValueCount);
  b.push_back(uint8_t(s.marks.size()));
  b.push_back(uint8_t(s.locks.size()));
  b.push_back(0);  // driver poses
  b.push_back(0);  // extra bytes
  for (float f : s.position) CmwF32(b, f);
  for (float f : s.rotation) CmwF32(b, f);
  CmwU32(b, 0);  // packed move direction
  CmwF32(b, s.speed);
  b.push_back(s.flags);
  // Pads the flag byte to a full word. The head then adds up to 4 + 8 counts + 12 + 16 + 4 + 4 + 4
  // = 52 bytes.
  b.insert(b.end(), 3, 0);
  for (uint32_t v : s.states) CmwU32(b, v);
  // Entries are written at whatever width they have, so the caller must supply 8 words for a
  // transform, 2 for a value and 10 for a lock.
  for (const auto& e : s.transforms)
    for (uint32_t w : e) CmwU32(b, w);
  for (const auto& e : s.values)
    for (uint32_t w : e) CmwU32(b, w);
  // Locks come before marks here, although the head counts marks first.
  for (const auto& e : s.locks)
    for (uint32_t w : e) CmwU32(b, w);
  for (uint32_t m : s.marks) CmwU32(b, m);
  return b;
}

std::vector<uint8_t> ContainerMessageWriter_Channels(const uint8_t channels[8]) {
  // The array parameter is really a pointer; eight readable bytes are required.
  return std::vector<uint8_t>(channels, channels + 8);
}

std::vector<uint8_t> ContainerMessageWriter_Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> b;
  for (uint32_t w : words) CmwU32(b, w);
  return b;
}

std::vector<uint8_t> ContainerMessageWriter_Transform(float x, float y, float z, float qx, float qy, float qz,
                                                      float qw) {
  std::vector<uint8_t> b;
  for (float f : {x, y, z, qx, qy, qz, qw}) CmwF32(b, f);
  return b;
}

std::vector<uint8_t> ContainerMessageWriter_Health(int32_t pathId, float health) {
  std::vector<uint8_t> b;
  CmwPut(b, &pathId, 4);
  CmwF32(b, health);
  return b;
}

void ContainerMessageWriter_FuzzInput(std::vector<uint8_t>& out, uint8_t type, uint8_t sender,
                                      const std::vector<uint8_t>& payload) {
  out.push_back(type);
  out.push_back(sender);
  // Clamped so that the 16-bit length and the bytes copied below agree: a payload of 70000 bytes
  // is cut to 65535.
  const uint16_t n = uint16_t(payload.size() > 0xFFFF ? 0xFFFF : payload.size());
  // Low byte first on any machine: length 300 is stored as 0x2C, 0x01.
  out.push_back(uint8_t(n & 0xFF));
  out.push_back(uint8_t(n >> 8));
  out.insert(out.end(), payload.begin(), payload.begin() + n);
}

std::vector<std::vector<uint8_t>> ContainerMessageWriter_FuzzSeeds() {
  constexpr uint32_t kOn = 3551, kOff = 109935;
  // Only the first channel is given; the other seven are zero-initialised.
  const uint8_t on[8] = {1}, off[8] = {0};
  std::vector<std::vector<uint8_t>> seeds;
  // A state change, a transform and a health value from the host.
  std::vector<uint8_t> a;
  ContainerMessageWriter_FuzzInput(a, 152, 0, ContainerMessageWriter_Channels(off));
  ContainerMessageWriter_FuzzInput(a, 152, 0, ContainerMessageWriter_Channels(on));
  ContainerMessageWriter_FuzzInput(a, 184, 0, ContainerMessageWriter_Transform(1, 2, 3, 0, 0, 0, 1));
  ContainerMessageWriter_FuzzInput(a, 195, 0, ContainerMessageWriter_Health(1, 50.0f));
  seeds.push_back(a);
  // Group states, switch-offs, holding and a stranger's message.
  std::vector<uint8_t> b;
  ContainerMessageWriter_FuzzInput(b, 198, 0, ContainerMessageWriter_Words({0, 0xFFFF0000u, kOn, 0, 0, 0, 0, 0, 0, 0}));
  ContainerMessageWriter_FuzzInput(b, 211, 0, ContainerMessageWriter_Words({1}));
  // The same message again, so it also arrives when its first copy has already been handled.
  ContainerMessageWriter_FuzzInput(b, 211, 0, ContainerMessageWriter_Words({1}));
  ContainerMessageWriter_FuzzInput(b, 199, 0, {});
  ContainerMessageWriter_FuzzInput(b, 200, 0, {});
  ContainerMessageWriter_FuzzInput(b, 104, 2, {});
  seeds.push_back(b);
  // A full state with every part, then the two update sizes.
  ContainerFullState s;
  s.definitionId = 500;
  s.states = {kOn, kOff};
  s.savedValueCount = 2;
  // Entries are raw words, so floats appear as bit patterns: 0x3F800000 is 1.0f, which makes this
  // the identity rotation, and 0x42480000 below is 50.0f.
  s.transforms = {{1, 0, 0, 0, 0, 0, 0, 0x3F800000u}};
  s.values = {{1, 0x42480000u}};
  s.locks = {{0, 1, kOn, 0, 0, 0, 0, 0, 0, 0}};
  s.marks = {1};
  std::vector<uint8_t> c;
  // This payload has 144 bytes: the 52-byte head, then 8 for states, 32 for the transform, 8 for
  // the value, 40 for the lock and 4 for the mark.
  ContainerMessageWriter_FuzzInput(c, 153, 0, ContainerMessageWriter_FullState(s));
  std::vector<uint8_t> one(40, 0), many(172, 0);
  one[0] = 1;
  many[0] = 1;
  many[8] = 2;
  ContainerMessageWriter_FuzzInput(c, 196, 0, one);
  ContainerMessageWriter_FuzzInput(c, 197, 0, many);
  seeds.push_back(c);
  return seeds;
}

std::vector<std::vector<uint8_t>> ContainerMessageWriter_SnapshotSeeds() {
  constexpr uint32_t kOn = 3551, kOff = 109935;
  std::vector<std::vector<uint8_t>> seeds;
  ContainerFullState plain;
  plain.definitionId = 500;
  plain.states = {kOn};
  ContainerFullState every;
  every.definitionId = 500;
  every.states = {kOn, kOff};
  every.savedValueCount = 2;
  every.speed = 1.5f;
  every.transforms = {{1, 0, 0, 0, 0, 0, 0, 0x3F800000u}};
  every.values = {{1, 0x42480000u}};
  every.locks = {{0, 1, kOn, 0, 0, 0, 0, 0, 0, 0}};
  every.marks = {1};
  // Two states times two selector values give four seeds, the plain state's pair first.
  for (const ContainerFullState* s : {&plain, &every}) {
    for (uint8_t made : {0, 1}) {
      std::vector<uint8_t> seed{made};
      const std::vector<uint8_t> body = ContainerMessageWriter_FullState(*s);
      seed.insert(seed.end(), body.begin(), body.end());
      seeds.push_back(seed);
    }
  }
  return seeds;
}
