/*
 * Each chunk function writes one complete chunk, from Begin to End, into the caller's builder, and
 * where the layout has variants the version argument decides which fields are stored. The
 * functions share no state, so chunks can be written in any order. Two helpers only prepare input:
 * one makes a page of glyphs for the font writer, the other packs the settings block that the sky
 * writer copies unchanged.
 */
#include "tools/asset_chunk_writer.h"

#include <cstring>

#include "tools/chunk_builder.h"

void AssetWriter_Model(ChunkBuilder& b, const char* path) {
  b.Begin("EMOD", 0, 0, {0}).String(path).End();
}

void AssetWriter_StartPoint(ChunkBuilder& b, uint32_t version, const float* rotation9, const float* position3,
                            uint32_t index, float extra) {
  b.Begin("STPS", version, 0);
  b.Matrix3(rotation9).Vec3(position3[0], position3[1], position3[2]);
  if (version >= 2) b.U32(index);
  if (version >= 3) b.F32(extra);
  b.End();
}

void DecalWriter_Chunk(ChunkBuilder& b, uint32_t v, const std::vector<DecalWriterType>& types,
                       const std::vector<DecalWriterSet>& sets) {
  b.Begin("DCAL", v, 0).U32(uint32_t(types.size()));
  for (const DecalWriterType& t : types) {
    b.String(t.name.c_str()).String("x");
    // The strings per type vary: four in versions 0 and 1, five in 2 and 3, two from version 4 on.
    if (v <= 3) b.String("x").String("x");
    if (v == 2 || v == 3) b.String("x");
    b.U32(t.typeId);
    if (v >= 4) b.U32(t.word2);
    b.U32(t.word3).U32(0);
    if (v >= 5) b.U8(t.flag1);
    b.U8(t.flag2).F32(t.values[0]).F32(t.values[1]).F32(t.values[2]);
    if (v >= 1) b.U8(t.flags345[0]).U8(t.flags345[1]).U8(t.flags345[2]);
    if (v >= 3)
      for (uint32_t w : t.words4to7) b.U32(w);
  }
  b.U32(uint32_t(sets.size()));
  for (const DecalWriterSet& s : sets) {
    b.String(s.name.c_str()).U32(s.word).U32(s.decalTypeId).U8(s.flag).U32(uint32_t(s.rects.size()));
    for (const DecalWriterRect& r : s.rects)
      b.F32(r.x).F32(r.y).F32(r.width).F32(r.height).U32(r.mirror).F32(r.size1).F32(r.size2);
  }
  b.End();
}

namespace {
void FontWriterFixed(ChunkBuilder& b, const std::string& text) {
  // A text of 100 characters fills the field without a terminator.
  char field[100] = {};
  // Longer texts are cut at 100 bytes; shorter ones leave the rest of the field zero.
  std::memcpy(field, text.c_str(), text.size() < sizeof field ? text.size() : sizeof field);
  b.Bytes(field, sizeof field);
}
}  // namespace

void FontWriter_Chunk(ChunkBuilder& b, uint32_t version, const char* fileName, float lineHeight, uint8_t distanceField,
                      float verticalOffset, const std::vector<FontWriterPage>& pages) {
  b.Begin("FONT", version, 0);
  FontWriterFixed(b, fileName);
  b.F32(lineHeight).U32(uint32_t(pages.size()));
  if (version >= 4) b.U8(distanceField);
  // Tied to version 5 alone, unlike the distance field byte, which later versions keep.
  if (version == 5) b.F32(verticalOffset);
  for (const FontWriterPage& p : pages) {
    FontWriterFixed(b, p.texture);
    b.U32(0).U32(0).U16(p.first).U16(p.last).U32(p.width).U32(p.height).U32(uint32_t(p.glyphs.size()));
    for (const FontWriterGlyph& g : p.glyphs) {
      b.F32(g.u).F32(g.v).F32(g.width);
      // A glyph takes 16 bytes before version 4 and 24 from then on.
      if (version >= 4) b.F32(g.fieldU).F32(g.fieldWidth);
      b.U16(g.character).U16(g.kerningIndex);
    }
  }
  b.End();
}

FontWriterPage FontWriter_DensePage(const char* texture, uint16_t first, uint16_t last, uint32_t size) {
  FontWriterPage p{texture, first, last, size, size, {}};
  // The counter is 32 bits wide because a 16-bit one would wrap at last = 65535 and never end the
  // loop. If first is above last, the page has no glyphs.
  for (uint32_t c = first; c <= last; ++c)
    p.glyphs.push_back({0.1f * float(c - first), 0.5f, 8.0f, 1.0f, 2.0f, uint16_t(c), 0xFFFF});
  return p;
}

void FontWriter_Kerning(ChunkBuilder& b, const std::vector<uint16_t>& entries) {
  b.Begin("FNTK", 0, 0).U32(uint32_t(entries.size()));
  for (uint16_t e : entries) b.U16(e);
  b.End();
}

void SkyWriter_Chunk(ChunkBuilder& b, const SkyWriterChunk& c) {
  const uint32_t v = c.version;
  b.Begin(c.tag, v, 0, {0, 0, 0});
  // Version 1 has an empty body.
  if (v != 1) {
    b.U32(0);
    // No count is stored, so the caller must give exactly as many names as the version holds.
    for (const std::string& n : c.names) b.String(n.c_str());
    if (v >= 4) b.U32(c.enableWord);
    if (v >= 7 && v <= 11) {
      b.U32(uint32_t(c.legacyWords.size()));
      for (uint32_t w : c.legacyWords) {
        b.Zeros(52).U32(w);
        // A non-zero word brings an extra zero word, so entries differ in size: in version 11 an
        // entry takes 64 bytes with w = 0 and 68 otherwise.
        if (w) b.U32(0);
        if (v >= 9) b.U32(0);
        if (v >= 11) b.U32(0);
      }
    }
    if (v >= 8) b.F32(c.colour[0]).F32(c.colour[1]).F32(c.colour[2]);
    if (v >= 10) b.String("dropped");
    // The tag's text is compared, not its pointer. A "SKYB" chunk leaves the settings out in every
    // version but still gets the sky byte from version 14.
    if (std::strcmp(c.tag, "SKYS") == 0 && v >= 13) b.Bytes(c.settings, sizeof c.settings);
    if (v >= 14) b.U8(c.skyByte);
  }
  b.End();
}

// Copies member by member because the block has no padding, while the struct may have some after
// the two sun flags. The sizes add up to 107: 12 + 24 + 4 + 24 + 2 + 8 + 8 + 24 + 1.
void SkyWriter_PackSettings(const SkyWriterSettings& s, uint8_t out[107]) {
  uint8_t* p = out;
  auto put = [&p](const void* data, size_t bytes) {
    std::memcpy(p, data, bytes);
    p += bytes;
  };
  put(s.baseColour, 12);
  put(s.hazeColours, 24);
  put(s.hazeFlags, 4);
  put(s.sunColours, 24);
  put(s.sunFlags, 2);
  put(s.hazePowers, 8);
  put(s.sunPowers, 8);
  put(s.sunDirections, 24);
  put(&s.skySwitch, 1);
}

void InterfaceAnimWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<InterfaceAnimWriterEntry>& anims,
                               uint32_t treeDepth) {
  b.Begin("UIAN", version, 0).U32(uint32_t(anims.size()));
  for (const InterfaceAnimWriterEntry& a : anims) {
    b.String(a.name.c_str());
    // No length is stored before the body, so its end can only be known from the bytes themselves.
    if (!a.body.empty()) b.Bytes(a.body.data(), uint32_t(a.body.size()));
  }
  if (version == 1) {
    // The third field is 1 on every node but the last: a treeDepth of 2 writes three nodes with 1,
    // 1 and 0.
    for (uint32_t d = 0; d <= treeDepth; ++d) b.U32(0).String("node").U32(d < treeDepth ? 1 : 0).U32(1).U32(d);
  }
  b.End();
}

void ContentPackWriter_Chunk(ChunkBuilder& b, uint32_t nameKey, uint32_t nameTableId, uint32_t blueprintKey) {
  b.Begin("DLRU", 0, 0).U32(0).U32(nameKey).U32(nameTableId).U32(blueprintKey).End();
}
