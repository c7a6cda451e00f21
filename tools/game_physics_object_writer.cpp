/*
 * Assembles a physics object record by appending the version word, the physics block, the entity
 * record and the class fields, in that order. The entity writer has to know where it starts in the
 * stream, so the parts before it must already be in the output. The seed function wraps such
 * records, and hand-made state inputs, behind a selector byte.
 */
#include "tools/game_physics_object_writer.h"

namespace {
// Low byte first: 4000 becomes A0 0F 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> GamePhysicsObjectWriter_Record(const GamePhysicsObjectWriterRecord& r, uint32_t streamOffset) {
  std::vector<uint8_t> out;
  PutU32(out, r.version);
  const std::vector<uint8_t> physics = PhysicsObjectWriter_Block(r.physics);
  out.insert(out.end(), physics.begin(), physics.end());
  const std::vector<uint8_t> entity = GameEntityWriter_Block(r.entity, streamOffset + uint32_t(out.size()));
  out.insert(out.end(), entity.begin(), entity.end());
  // From version 5 the surfaces shrink to their low byte, so 0x101 is stored as 1. The class
  // fields take 4 bytes in version 5, 5 from version 6 on, and none in version 0.
  if (r.version >= 5) {
    out.push_back(uint8_t(r.surfaceA));
    out.push_back(uint8_t(r.surfaceB));
    out.push_back(r.destroyWhenBroken);
    out.push_back(r.aiPointOfInterest);
    if (r.version >= 6) out.push_back(r.surfaceC);
  } else if (r.version >= 1) {
    PutU32(out, r.surfaceA);
    // B is stored between A and the flag bytes in version 4 alone, which makes its fields 10 bytes
    // against 6 in version 3.
    if (r.version == 4) PutU32(out, r.surfaceB);
    if (r.version >= 2) out.push_back(r.destroyWhenBroken);
    if (r.version >= 3) out.push_back(r.aiPointOfInterest);
  }
  return out;
}

std::vector<std::vector<uint8_t>> GamePhysicsObjectWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    GamePhysicsObjectWriterRecord r;
    r.version = v;
    r.surfaceA = 1;
    r.surfaceB = 7;
    std::vector<uint8_t> seed{0};
    const std::vector<uint8_t> record = GamePhysicsObjectWriter_Record(r, 0);
    seed.insert(seed.end(), record.begin(), record.end());
    seeds.push_back(seed);
  }
  // A state stream of 40 bytes (its count first) and one whose count is
  // larger than the message.
  std::vector<uint8_t> state{1};
  PutU32(state, 40);
  state.resize(state.size() + 40, 0x5A);
  seeds.push_back(state);
  std::vector<uint8_t> longCount{1};
  // The count claims 4000 bytes where 8 follow.
  PutU32(longCount, 4000);
  longCount.resize(longCount.size() + 8, 0);
  seeds.push_back(longCount);
  // A state record with an identity rotation and the three overrides, and
  // one cut a byte short.
  std::vector<uint8_t> record(1 + 84, 0);
  record[0] = 2;
  // Offsets skip the selector byte. Bytes 12 to 15 of the record become 00 00 80 3F, the float
  // 1.0, as the rotation's fourth component.
  record[1 + 15] = 0x3F;
  record[1 + 14] = 0x80;
  record[1 + 80] = record[1 + 81] = record[1 + 82] = 1;
  seeds.push_back(record);
  record.pop_back();
  record.pop_back();
  seeds.push_back(record);
  return seeds;
}
