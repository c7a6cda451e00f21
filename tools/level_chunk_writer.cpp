/*
 * Serialises resource and level data chunks field by field, with the layout chosen by version
 * tests. Most writers open a chunk on the caller's ChunkBuilder, append the fields in stored order
 * and close it; the two block functions return plain bytes instead, which a caller can pass on as
 * the data of an RSCF chunk. The order of the calls is the format itself, so moving a line or a
 * version test changes what a reader meets. Some counts and sizes can be overridden to disagree
 * with the content, and the content is still written in full.
 */
#include "tools/level_chunk_writer.h"

#include <algorithm>

#include "tools/chunk_builder.h"

namespace {
// Negative means the real count, while 0 is a genuine override: stored -1 with three items gives
// 3, stored 0 gives 0.
uint32_t LevelWriterCount(int64_t stored, size_t real) { return stored >= 0 ? uint32_t(stored) : uint32_t(real); }

void LevelWriterPutEntries(std::vector<uint8_t>& out, uint32_t keyBytes,
                           const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& list) {
  // Writes the n low bytes of v, lowest first: put(0x0102, 4) appends 02 01 00 00. A key written
  // with 4 bytes loses its upper half.
  auto put = [&out](uint64_t v, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  put(list.size(), 4);
  for (const auto& e : list) {
    put(e.first, keyBytes);
    put(e.second.size(), 4);
    out.insert(out.end(), e.second.begin(), e.second.end());
  }
}
}  // namespace

void ResourceChunkWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t type, uint32_t kindOrFlags,
                               const char* name, const std::vector<uint8_t>& data, int64_t storedSize) {
  b.Begin("RSCF", version, flags, {type, kindOrFlags, LevelWriterCount(storedSize, data.size())}).String(name);
  if (!data.empty()) b.Bytes(data.data(), uint32_t(data.size()));
  b.End();
}

std::vector<uint8_t> BlobCacheWriter_Block(uint32_t version,
                                           const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& skipped,
                                           const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& handed) {
  std::vector<uint8_t> out;
  const uint32_t keyBytes = version >= 2 ? 8 : 4;
  LevelWriterPutEntries(out, keyBytes, skipped);
  // Version 0 has room for one list only, so handed entries are dropped there without notice. Keys
  // widen to 8 bytes from version 2 on, in both lists.
  if (version >= 1) LevelWriterPutEntries(out, keyBytes, handed);
  return out;
}

std::vector<uint8_t> ParticleShaderWriter_Block(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& shaders) {
  std::vector<uint8_t> out;
  LevelWriterPutEntries(out, 8, shaders);
  return out;
}

void ResourceFileListWriter_Write(ChunkBuilder& b, const std::vector<std::string>& paths, int64_t storedCount) {
  b.Begin("RSFL", 0, 0, {LevelWriterCount(storedCount, paths.size())});
  // Each path is followed by 12 zero bytes, also when the stored count is overridden.
  for (const std::string& p : paths) b.String(p.c_str()).Zeros(12);
  b.End();
}

void SoundZonesWriter_Write(ChunkBuilder& b, const SoundZonesWriter& z) {
  const uint32_t v = z.version;
  b.Begin("SBSN", v, 0, {LevelWriterCount(z.storedCount, z.zones.size()), z.valueS});
  if (v > 5) b.U32(z.counter);
  if (v > 4) b.U32(z.setCount);
  if (v >= 8) b.U32(z.setMask);
  b.U32(z.valueP);
  // From version 13 on a hash word takes the place of the set's name; the zones below switch from
  // name to word at the same version.
  if (v > 12) {
    b.U32(z.nameHashQ);
  } else {
    b.String(z.setName.c_str());
  }
  if (v > 3) b.U32(z.valueR);
  for (const SoundZoneWriter& s : z.zones) {
    if (v == 0) b.U32(0);
    b.U32(s.wordA).Floats6(s.box1).Floats6(s.box2);
    if (v > 1)
      for (float p : s.params) b.F32(p);
    if (v > 3) b.U32(s.wordF);
    if (v > 4) b.U32(0);
    if (v > 12) {
      b.U32(0x12345678u);
    } else {
      b.String(s.name.c_str());
    }
    if (v > 5) b.U32(s.flags).U32(s.zoneId).U32(s.guid);
    if (v > 6) b.F32(s.distances[0]).F32(s.distances[1]).Vec3(s.centre[0], s.centre[1], s.centre[2]);
    if (v > 8) b.U32(s.wordG);
    if (v > 9) b.Zeros(8);
    if (v > 10) b.U32(s.wordH).F32(s.moreDistances[0]).F32(s.moreDistances[1]);
    b.String("dropped");
    // Below version 6 the flags word is not in the chunk, so 1 is assumed here. Bit 2 is then
    // clear and no volume word is written, whatever s.flags holds.
    const uint32_t flags = v > 5 ? s.flags : 1;
    if (flags & 4u) b.U32(s.volumeWord);
    if (v > 13) b.U32(1).String("a").String("b").Zeros(16);
  }
  if (!z.zones.empty() && z.zoneTree) {
    // The box starts inside out, so the first zone replaces every bound. Bounds lie in pairs,
    // minimum then maximum per axis: x at 0 and 1, y at 2 and 3, z at 4 and 5.
    float root[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (const SoundZoneWriter& s : z.zones)
      for (int a = 0; a < 3; ++a) {
        root[2 * a] = std::min(root[2 * a], s.box2[2 * a]);
        root[2 * a + 1] = std::max(root[2 * a + 1], s.box2[2 * a + 1]);
      }
    b.Floats6(root);
    // Node k: leaf k first, then node k + 1 (the last node: the last two
    // leaves); no plane is pulled in.
    const size_t n = z.zones.size();
    // n zones need n - 1 nodes, so a single zone gets the root box alone. With three zones, node 0
    // holds leaf 0 and node 1 with flags 0x40, and node 1 holds leaves 1 and 2 with flags 0xC0.
    for (size_t k = 0; k + 1 < n; ++k) {
      const bool last = k + 2 == n;
      b.Zeros(6).U16(uint16_t(k)).U16(uint16_t(last ? k + 1 : k + 1)).U8(uint8_t(0x40 | (last ? 0x80 : 0))).U8(0);
    }
  } else if (!z.zones.empty()) {
    const float root[6] = {-1, 1, -1, 1, -1, 1};
    b.Floats6(root);
    // Three words match the 12 bytes of a real node, so both forms take the same space for the
    // same number of zones.
    for (size_t i = 1; i < z.zones.size(); ++i) b.U32(uint32_t(i)).U32(0).U32(0);
  }
  b.End();
}

void SoundStreamsWriter_Write(ChunkBuilder& b, uint32_t version, bool companion,
                              const std::vector<SoundStreamWriterEntry>& entries) {
  b.Begin("ASTS", version).U32(uint32_t(entries.size()));
  if (version >= 2) b.U8(companion ? 1 : 0);
  uint32_t total = 0;
  for (const SoundStreamWriterEntry& e : entries) {
    b.String(e.name.c_str()).U8(e.loop ? 1 : 0).U32(e.size);
    if (version == 0) {
      // In version 0 the sample bytes sit inside each entry. Later versions store an offset, taken
      // from the entry as given, and gather the bytes behind the table: sizes 100 and 50 add 150
      // zeros at the end, or none for a companion.
      b.Zeros(e.size);
    } else {
      b.U32(e.offset);
      total += e.size;
    }
  }
  if (version >= 1 && !companion) b.Zeros(total);
  b.End();
}

void TextureAnimWriter_Write(ChunkBuilder& b, uint32_t version, const char* name,
                             const std::vector<TextureAnimWriterSequence>& sequences) {
  b.Begin("TXAN", version).String(name);
  if (version > 2) b.String("dropped");
  b.U32(uint32_t(sequences.size()));
  for (const TextureAnimWriterSequence& s : sequences) {
    b.F32(s.duration).U32(s.flags).U32(uint32_t(s.frames.size()));
    for (const TextureAnimWriterSequence::Frame& f : s.frames) {
      b.F32(f.u).F32(f.v).F32(f.start);
      // Version 0 frames end after the start time, so their flags and mask are not stored.
      if (version > 0) b.U32(f.flags).U32(f.mask);
    }
  }
  b.End();
}

void WpsgWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t value) {
  b.Begin("WPSG", version);
  // Only versions 0 and 3 have this leading byte, giving a body of 30 bytes instead of 29.
  if (version == 0 || version == 3) b.U8(1);
  b.U8(2).U32(3).U32(value).Zeros(20);
  b.End();
}

void WeatherWriter_Write(ChunkBuilder& b, const WeatherWriter& w) {
  const uint32_t v = w.version;
  b.Begin("WTHR", v);
  if (v < 10) {
    for (uint32_t x : w.oldWords) b.U32(x);
    // The first old word counts blocks of 36 bytes that follow the six words directly: a value of
    // 2 adds 72 zeros.
    if (w.oldWords[0] != 0 && v >= 4 && v <= 9) b.Zeros(36 * w.oldWords[0]);
  }
  // values[0] is not written; the indices run from 1 to match the numbering of the weather values.
  for (uint32_t i = 1; i <= 7; ++i) b.U32(w.values[i]);
  if (v >= 8 && v <= 16) b.Zeros(8);
  b.U32(w.values[8]).U32(w.values[9]);
  if (v >= 11 && v <= 13) b.Zeros(12);
  if (v < 17) {
    // The version ranges overlap. Version 13 writes this list, then the single byte, then the next
    // list; version 16 writes both lists and the zones.
    if (v >= 13) {
      b.U32(uint32_t(w.list10.size()));
      for (uint32_t x : w.list10) b.U32(x);
    }
    if (v >= 11 && v <= 13) b.U8(0);
  }
  if (v >= 12 && v <= 16) {
    b.U32(uint32_t(w.list11.size()));
    for (uint32_t x : w.list11) b.U32(x);
  }
  if (v > 15) {
    b.U32(uint32_t(w.zones.size()));
    for (const WeatherWriterZone& z : w.zones) {
      b.String(z.name.c_str());
      for (uint32_t p : z.params) b.U32(p);
      b.String(z.texture.c_str());
    }
  }
  b.End();
}
