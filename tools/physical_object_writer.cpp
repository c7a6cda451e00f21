/*
 * Builds the saved bytes of a physical object and of the physics block that can follow it, field
 * by field in stream order. The stored version decides which fields appear, how wide some are and
 * where the block ends, so the order of the writes and their version tests is the format itself.
 * The seed function runs both writers over a range of versions.
 */
#include "tools/physical_object_writer.h"

#include <cstring>

namespace {
// Shifting puts the low byte first whatever the host's byte order: 0x401 becomes 01 04 00 00.
void PhysWriterU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PhysWriterU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PhysWriterF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PhysWriterU32(out, v);
}
// The padding is measured on the whole buffer, so the number of zeros depends on what was written
// before the string.
void PhysWriterString(std::vector<uint8_t>& out, const std::string& s) {
  for (char c : s) out.push_back(uint8_t(c));
  out.push_back(0);
  while (out.size() % 4) out.push_back(0);
}
}  // namespace

std::vector<uint8_t> PhysicalObjectWriter_Block(const PhysicalObjectWriterBlock& b) {
  std::vector<uint8_t> out;
  PhysWriterU32(out, b.version);
  const std::vector<uint8_t> base = EntityBaseWriter_Block(b.entity);
  out.insert(out.end(), base.begin(), base.end());
  // Below version 16 the block is just the version word and the entity block.
  if (b.version < 16) return out;
  for (float f : b.position) PhysWriterF32(out, f);
  for (float f : b.rotation) PhysWriterF32(out, f);
  if (b.version >= 18) {
    for (float f : b.velocity) PhysWriterF32(out, f);
    for (float f : b.spin) PhysWriterF32(out, f);
    out.push_back(b.asleep);
  }
  PhysWriterF32(out, b.health);
  if (b.version >= 17) PhysWriterF32(out, b.maxHealth);
  // Up to version 20 there is a single model and no count; an empty list stores 0. Later versions
  // store a count and then the whole list.
  if (b.version <= 20) {
    PhysWriterU32(out, 0xDEAD0001u);
    PhysWriterU32(out, b.models.empty() ? 0 : b.models[0]);
  } else {
    if (b.version <= 22) PhysWriterU32(out, 0xDEAD0002u);
    PhysWriterU32(out, uint32_t(b.models.size()));
    for (uint32_t m : b.models) PhysWriterU32(out, m);
  }
  PhysWriterU32(out, b.animId);
  if (b.version <= 22) PhysWriterU32(out, 0xDEAD0003u);
  PhysWriterU32(out, b.animFlags);
  PhysWriterU32(out, b.shapeKey);
  PhysWriterU32(out, b.localFlags);
  PhysWriterU32(out, b.netFlags);
  PhysWriterF32(out, b.animElapsed);
  PhysWriterU16(out, b.texAnimSpeed);
  out.push_back(b.texAnimIndex);
  // The count is one byte before version 20, so an override of 300 is stored there as 44.
  const uint32_t linkCount = b.linkCountOverride >= 0 ? uint32_t(b.linkCountOverride) : uint32_t(b.links.size());
  if (b.version >= 20) PhysWriterU32(out, linkCount);
  else out.push_back(uint8_t(linkCount));
  // The zeros after this float align the link pairs in the stream, not in this buffer: with
  // streamOffset 1 and 50 bytes written, one zero brings the position to 52.
  PhysWriterF32(out, b.animEnd);
  while ((b.streamOffset + out.size()) % 4) out.push_back(0);
  for (const auto& [node, link] : b.links) {
    PhysWriterU16(out, node);
    PhysWriterU16(out, link);
  }
  // Copied with no length in front, so the bytes must already form a complete block.
  if (b.version >= 19 && (b.localFlags & 0x8)) out.insert(out.end(), b.behaviourBlock.begin(), b.behaviourBlock.end());
  if (b.version >= 23) {
    PhysWriterU32(out, b.namedCountOverride >= 0 ? uint32_t(b.namedCountOverride) : uint32_t(b.namedLinks.size()));
    for (const auto& [key, script] : b.namedLinks) {
      PhysWriterU32(out, key);
      PhysWriterU16(out, script);
    }
    PhysWriterU32(out, uint32_t(b.legacyRecords.size()));
    for (const std::string& s : b.legacyRecords) {
      PhysWriterString(out, s);
      PhysWriterU32(out, 0x1234u);
    }
    if (b.version >= 28) out.push_back(b.randomiseAnim);
  }
  return out;
}

// Each version extends the one before: 4 bytes for versions 0 and 1, 8 for version 2, 32 for
// version 3 and 36 from version 4 on.
std::vector<uint8_t> PhysicsObjectWriter_Block(const PhysicsObjectWriterBlock& b) {
  std::vector<uint8_t> out;
  PhysWriterU32(out, b.version);
  if (b.version < 2) return out;
  PhysWriterU32(out, b.typeWord);
  if (b.version < 3) return out;
  PhysWriterU32(out, b.shapeKind);
  PhysWriterF32(out, b.gravityScale);
  PhysWriterF32(out, b.restitution);
  PhysWriterF32(out, b.friction);
  PhysWriterF32(out, b.linearDamping);
  PhysWriterF32(out, b.inverseMass);
  if (b.version >= 4) PhysWriterF32(out, b.angularDamping);
  return out;
}

std::vector<std::vector<uint8_t>> PhysicalObjectWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 27u, 28u, 30u}) {
    PhysicalObjectWriterBlock b;
    b.version = v;
    // The selector byte stands ahead of the block, so the block starts at stream position 1 and
    // its padding must allow for that.
    b.streamOffset = 1;
    b.links = {{1, 0}, {2, 1}};
    b.models = {0x11, 0x22, 0x33};
    b.namedLinks = {{0xAA, 3}};
    b.legacyRecords = {"old"};
    std::vector<uint8_t> seed{0};
    const std::vector<uint8_t> block = PhysicalObjectWriter_Block(b);
    seed.insert(seed.end(), block.begin(), block.end());
    seeds.push_back(seed);
  }
  for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u}) {
    // This block keeps its default version; just the physics block behind it varies.
    PhysicalObjectWriterBlock b;
    b.streamOffset = 1;
    std::vector<uint8_t> seed{1};
    std::vector<uint8_t> block = PhysicalObjectWriter_Block(b);
    PhysicsObjectWriterBlock p;
    p.version = v;
    const std::vector<uint8_t> own = PhysicsObjectWriter_Block(p);
    block.insert(block.end(), own.begin(), own.end());
    seed.insert(seed.end(), block.begin(), block.end());
    seeds.push_back(seed);
  }
  return seeds;
}
