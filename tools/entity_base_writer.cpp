/*
 * Builds the base block that entity bodies embed, and fuzz seeds made from it. The block's layout
 * depends on its version, and its size is not always a multiple of four, so code that appends
 * after it must do its own aligning. A seed starts with a selector byte: 0 for a base block, 1 for
 * a message-script entry.
 */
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
  // Versions 0 and 1 are the version word alone; links and a count override are ignored.
  if (b.version < 2) return out;
  EntityBaseWriterU32(out, b.blueprintEntry);
  EntityBaseWriterU32(out, b.blueprintKey);
  // The states take two bytes in version 5, three from 6 and four below 5, so the link count
  // starts at offset 14, 15 or 16.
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
    // Version 2 stores one state as a whole word and drops the inherited one.
    EntityBaseWriterU32(out, b.ownState);
  }
  EntityBaseWriterU32(out, b.countOverride >= 0 ? uint32_t(b.countOverride) : uint32_t(b.links.size()));
  for (const auto& link : b.links) {
    EntityBaseWriterU16(out, link.first);
    EntityBaseWriterU16(out, link.second);
  }
  return out;
}

std::vector<std::vector<uint8_t>> EntityBaseWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  // Version 9 is written with the version 6 layout.
  for (uint32_t v : {0u, 2u, 3u, 4u, 5u, 6u, 9u}) {
    EntityBaseWriterBlock b;
    b.version = v;
    b.links = {{0, 1}, {1, 2}, {7, 0xFFFF}};
    std::vector<uint8_t> seed{0};
    const std::vector<uint8_t> block = EntityBaseWriter_Block(b);
    seed.insert(seed.end(), block.begin(), block.end());
    seeds.push_back(seed);
  }
  // Message-script entries of record version 11: type, length, destination,
  // delay, probability, extra, stored size, then the stored block.
  const std::vector<std::pair<uint16_t, std::vector<uint32_t>>> entries = {
      {8, {0, 1, 2, 0x40000405u, 4, 6, 8}}, {102, {1, 2, 10, 1, 11, 20, 0, 21}}, {150, {0, 0x01020304u}},
      {33, {0, 42}}, {121, {3, 1, 2, 3, 4, 1}}, {105, {2, 8, 0x0101}}};
  for (const auto& [type, words] : entries) {
    std::vector<uint8_t> seed{1};
    auto u32 = [&seed](uint32_t v) {
      for (int i = 0; i < 4; ++i) seed.push_back(uint8_t(v >> (8 * i)));
    };
    // The byte size is stored twice, as 16 bits in the header and as a word before the block:
    // seven words give 28 in both.
    const uint32_t stored = uint32_t(words.size() * 4);
    seed.push_back(uint8_t(type));
    seed.push_back(uint8_t(type >> 8));
    seed.push_back(uint8_t(stored));
    seed.push_back(uint8_t(stored >> 8));
    u32(999);
    u32(0);
    // The probability, 1.0f as raw bits.
    u32(0x3F800000u);
    u32(0);
    u32(stored);
    for (uint32_t w : words) u32(w);
    seeds.push_back(seed);
  }
  return seeds;
}
