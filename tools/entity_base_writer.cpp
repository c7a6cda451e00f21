#include "tools/entity_base_writer.h"

namespace {
void EntityBaseWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void EntityBaseWriterU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
}  // namespace

std::vector<uint8_t> EntityBaseWriter_Block(const EntityBaseWriterBlock& b) {
  std::vector<uint8_t> out;
  EntityBaseWriterU32(out, b.version);
  if (b.version < 2) return out;
  EntityBaseWriterU32(out, b.blueprintEntry);
  EntityBaseWriterU32(out, b.blueprintKey);
  if (b.version >= 5) {
    out.push_back(b.ownState);
    out.push_back(b.inheritedState);
    if (b.version >= 6) out.push_back(b.freezable);
  } else if (b.version >= 3) {
    out.push_back(b.ownState);
    out.push_back(b.inheritedState);
    out.push_back(0);
    out.push_back(0);
  } else {
    EntityBaseWriterU32(out, b.ownState);
  }
  EntityBaseWriterU32(out, b.countOverride >= 0 ? uint32_t(b.countOverride) : uint32_t(b.links.size()));
  for (const auto& link : b.links) {
    EntityBaseWriterU16(out, link.first);
    EntityBaseWriterU16(out, link.second);
  }
  return out;
}
