#include "tools/game_physics_object_writer.h"

namespace {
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
  if (r.version >= 5) {
    out.push_back(uint8_t(r.surfaceA));
    out.push_back(uint8_t(r.surfaceB));
    out.push_back(r.destroyWhenBroken);
    out.push_back(r.aiPointOfInterest);
    if (r.version >= 6) out.push_back(r.surfaceC);
  } else if (r.version >= 1) {
    PutU32(out, r.surfaceA);
    if (r.version == 4) PutU32(out, r.surfaceB);
    if (r.version >= 2) out.push_back(r.destroyWhenBroken);
    if (r.version >= 3) out.push_back(r.aiPointOfInterest);
  }
  return out;
}
