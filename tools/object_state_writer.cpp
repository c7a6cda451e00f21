/*
 * Lays a state record out at fixed offsets in an 80-byte buffer, and strings such records into
 * fuzz seeds. Fields are copied as they lie in memory, so the little-endian layout relies on a
 * little-endian host.
 */
#include "tools/object_state_writer.h"

#include <cstring>

namespace {
void ObjectStatePut(std::vector<uint8_t>& b, uint32_t offset, const void* v, uint32_t n) {
  std::memcpy(b.data() + offset, v, n);
}
}  // namespace

std::vector<uint8_t> ObjectStateWriter_Bytes(const ObjectStateWriterRecord& r) {
  // Zero-filling also settles byte 79, which no field covers. The copies below are not
  // bounds-checked, so offset plus size must stay within 80.
  std::vector<uint8_t> b(80, 0);
  ObjectStatePut(b, 0, r.rotation, 16);
  ObjectStatePut(b, 16, r.position, 12);
  ObjectStatePut(b, 28, &r.health, 4);
  ObjectStatePut(b, 32, r.models, 12);
  ObjectStatePut(b, 44, &r.animId, 4);
  ObjectStatePut(b, 48, &r.animFlags, 4);
  ObjectStatePut(b, 52, &r.elapsed, 4);
  ObjectStatePut(b, 56, &r.animEnd, 4);
  ObjectStatePut(b, 60, &r.stateFlags, 4);
  ObjectStatePut(b, 64, &r.parent, 4);
  ObjectStatePut(b, 68, &r.parentBone, 4);
  ObjectStatePut(b, 72, &r.blueprint, 4);
  ObjectStatePut(b, 76, &r.texSpeedPercent, 2);
  b[78] = r.texIndex;
  return b;
}

std::vector<std::vector<uint8_t>> ObjectStateWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const uint32_t flagSets[] = {0x0, 0x2, 0x80, 0x4040, 0x1000 | 0x20 | 0x1, 0x10};
  for (uint32_t i = 0; i < sizeof flagSets / sizeof flagSets[0]; ++i) {
    std::vector<uint8_t> seed{uint8_t(i)};
    // Three successive states under one flag set make a seed of 1 + 3 * 80 = 241 bytes. Health
    // runs 1, 0, -1, and the parent goes from 999 to 900 and back.
    for (uint32_t step = 0; step < 3; ++step) {
      ObjectStateWriterRecord r;
      r.stateFlags = flagSets[i];
      r.position[0] = float(step);
      r.health = 1.0f - float(step);
      r.animId = step;
      r.parent = step == 1 ? 900 : 999;  // the fuzz target's parent object
      r.parentBone = 0xB0A0u;
      r.texIndex = uint8_t(step);
      std::vector<uint8_t> bytes = ObjectStateWriter_Bytes(r);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    seeds.push_back(seed);
  }
  return seeds;
}
