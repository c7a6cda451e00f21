/*
 * Turns plain records into table chunks by appending their fields, in a fixed order, to a builder
 * the caller owns. Each writer opens one chunk with Begin, writes its records and closes it with
 * End, so chunks follow one another without nesting. The version argument decides which fields are
 * stored, and a field that version lacks is dropped silently. The file header and end marker are
 * left to the caller, except in the seed function, which builds whole files.
 */
#include "tools/table_chunk_writer.h"

#include <utility>

#include "tools/chunk_builder.h"

void TableChunkWriter_Entity(ChunkBuilder& b, uint32_t flags, uint32_t guid, uint16_t classId,
                             const std::vector<uint8_t>& body) {
  b.Begin("ENTI", 0, flags, {guid, classId});
  // An empty vector may have a null data pointer, so it is not passed on. The padding comes before
  // End so that it lies inside the chunk.
  if (!body.empty()) b.Bytes(body.data(), uint32_t(body.size()));
  b.PadTo4().End();
}

void TableChunkWriter_TextureList(ChunkBuilder& b, const std::vector<std::string>& names) {
  b.Begin("TEXT", 0, 0, {uint32_t(names.size())});
  for (const std::string& n : names) b.String(n.c_str());
  b.End();
}

void TableChunkWriter_StreamedTextures(ChunkBuilder& b, uint32_t version, const std::vector<std::string>& groups,
                                       const std::vector<StreamedTextureWriterRecord>& records) {
  b.Begin("TXST", version, 0);
  if (version >= 2) b.U32(uint32_t(groups.size()));
  b.U32(uint32_t(records.size()));
  // Below version 2 no group count is stored, so exactly one name must follow: the first group's,
  // or an empty string if the list is empty. Two groups at version 0 store only the first.
  const size_t g = version >= 2 ? groups.size() : 1;
  for (size_t i = 0; i < g; ++i) b.String(i < groups.size() ? groups[i].c_str() : "");
  for (const StreamedTextureWriterRecord& r : records) {
    b.U32(r.nameHash).U32(r.offset).U32(r.dataSize);
    if (version >= 1) b.U32(r.wordA);
    if (version >= 2) b.I32(r.group);
    if (version >= 3) b.U32(r.secondKey);
    // A version 4 record takes 29 bytes, seven words and this byte, with no padding before the
    // next record.
    if (version >= 4) b.U32(r.wordB).U8(r.flag);
  }
  b.End();
}

void TableChunkWriter_Wkxt(ChunkBuilder& b, uint32_t version, const char* textureName, uint32_t textureHash,
                           const std::vector<WkxtWriterRect>& rects) {
  b.Begin("WKXT", version, 0, {uint32_t(rects.size())});
  b.String(textureName);
  if (version >= 2) b.U32(textureHash);
  for (const WkxtWriterRect& r : rects) {
    b.F32(r.u0).F32(r.v0).F32(r.u1).F32(r.v1).F32(r.width).F32(r.height);
    b.String(r.name.c_str());
    if (version >= 2) b.U32(r.key);
  }
  b.End();
}

void TableChunkWriter_TextTable(ChunkBuilder& b, uint32_t version, uint32_t tableId,
                                const std::vector<TextWriterEntry>& entries) {
  uint32_t bytes = 0;
  // Counts the text bytes with each zero unit, but not the key and length words: "one",
  // "two|parts" and "" give (4 + 10 + 1) * 2 = 30.
  for (const TextWriterEntry& e : entries) bytes += uint32_t(e.text.size() + 1) * 2;
  b.Begin("HTXT", version, 0, {uint32_t(entries.size())});
  if (version >= 1) b.U32(tableId).U32(bytes);
  for (const TextWriterEntry& e : entries) {
    b.U32(e.key).U32(uint32_t(e.text.size() + 1));
    for (char16_t c : e.text) b.U16(uint16_t(c));
    b.U16(0);
  }
  if (version >= 2) b.String("texts");
  if (version >= 1) b.U32(4).U32(0xABCDEF01u);
  b.End();
}

void TableChunkWriter_Subtitles(ChunkBuilder& b, const std::vector<SubtitleWriterSet>& sets) {
  b.Begin("SUBT", 0, 0).U32(uint32_t(sets.size()));
  for (const SubtitleWriterSet& s : sets) {
    b.U32(0).U32(s.key).U32(uint32_t(s.lines.size()));
    for (const SubtitleWriterLine& l : s.lines) b.U32(0).U32(l.textKey).F32(l.start).F32(l.end);
  }
  b.End();
}

namespace {
void MaterialWriter_Hash(ChunkBuilder& b, uint32_t v, uint32_t hash) {
  b.U32(hash);
  // Below version 10 a hash takes two words, so leaving this one out would shift every later
  // field.
  if (v < 10) b.U32(0xDDDDDDDDu);
}
void MaterialWriter_Words(ChunkBuilder& b, uint32_t n, float first) {
  // Six words from 100 give 100 to 105. The blocks start at different hundreds, so a value read
  // from the wrong place shows where it came from.
  for (uint32_t i = 0; i < n; ++i) b.F32(first + float(i));
}
}  // namespace

void TableChunkWriter_Materials(ChunkBuilder& b, uint32_t v, const std::vector<MaterialWriterRecord>& records) {
  b.Begin("MARE", v, 0).U32(uint32_t(records.size()));
  for (const MaterialWriterRecord& m : records) {
    b.U32(m.id).U32(m.indexWord);
    for (int i = 0; i < 5; ++i) MaterialWriter_Hash(b, v, m.textureHash[i]);
    if (v < 24) b.Zeros(24);
    MaterialWriter_Hash(b, v, m.animHash);
    b.U32(m.wordI);
    MaterialWriter_Hash(b, v, m.textureHash[5]);
    MaterialWriter_Words(b, 6, 100.0f);  // block E
    b.U32(7);                            // word K
    // Both branches write 13 and then 6 floats, so water changes the values but not the layout.
    // Block Q below does the same with 6.
    if (m.water) {
      for (float f : m.blockL) b.F32(f);
      for (float f : m.blockM) b.F32(f);
    } else {
      MaterialWriter_Words(b, 13, 200.0f); // block L
      MaterialWriter_Words(b, 6, 300.0f);  // block M
    }
    b.F32(11.0f);                        // word N
    if (v > 12) b.F32(12.0f);            // word O
    b.F32(13.0f);                        // word P
    if (m.water) {
      for (float f : m.blockQ) b.F32(f);
    } else {
      MaterialWriter_Words(b, 6, 400.0f);  // block Q
    }
    b.U32(17);                           // word R
    MaterialWriter_Hash(b, v, m.textureHash[6]);
    b.U32(18);  // word C
    if (v > 8) {
      MaterialWriter_Hash(b, v, m.textureHash[7]);
      b.F32(0.5f);  // word F
    }
    if (v > 15) {
      // These two need no MaterialWriter_Hash: above version 15 a hash is a single word anyway.
      b.U32(m.textureHash[8]).U32(m.textureHash[9]);
      MaterialWriter_Words(b, 4, 500.0f);  // block H
    }
    if (v >= 18) b.U32(21);  // word J
    if (v > 16) {
      b.U32(m.optionFlags).U32(m.mode);
    } else if (v >= 14) {
      // Versions 14 to 16 pack both settings into one word: option bit 0 moves to bit 2, and mode
      // 2 sets bits 0 and 1. Flags 1 with mode 2 give 4 | 3 = 7; other modes and option bits are
      // lost.
      b.U32(((m.optionFlags & 1u) << 2) | (m.mode == 2 ? 3u : 0u));
    } else if (v >= 12) {
      b.U8(uint8_t(m.optionFlags & 1u)).U8(m.mode == 2).U8(m.mode == 2);
    } else if (v == 11) {
      b.U8(uint8_t(m.optionFlags & 1u));
    }
    if (v > 14) {
      b.F32(2.5f);  // word G
      if (v < 27) b.U32(0);
    }
    if (v > 18) {
      if (v <= 21) b.U32(24);
      else b.U32(24).U32(0x80000000u);
    }
    if (v >= 20) b.U32(m.water ? 1u : 25u);  // word D
    if (v > 20) {
      if (v < 23) b.Zeros(16);
      b.U32(26);
      MaterialWriter_Words(b, 3, 600.0f);
      if (v < 25) b.U32(0);
    }
    if (v > 27) b.U32(27).U32(28);
    if (v > 22) b.F32(m.albedo[0]).F32(m.albedo[1]).F32(m.albedo[2]).F32(m.albedo[3]);
    if (v > 25) b.F32(29.0f);
  }
  b.End();
}

void TableChunkWriter_MaterialRemap(ChunkBuilder& b, uint32_t version,
                                    const std::vector<MaterialRemapWriterGroup>& groups) {
  b.Begin("AMRO", version, 0).U32(uint32_t(groups.size()));
  for (const MaterialRemapWriterGroup& g : groups) {
    b.U32(g.key).U32(uint32_t(g.pairs.size()));
    for (const auto& p : g.pairs) b.U32(p.first).U32(p.second);
  }
  b.End();
}

// An unknown tag gives an empty list. The tag must not be null, because a std::string is built
// from it.
std::vector<std::vector<uint8_t>> TableChunkWriter_FuzzSeeds(const char* tag) {
  std::vector<std::vector<uint8_t>> seeds;
  const std::string t = tag;
  auto file = [&](auto write) {
    ChunkBuilder b;
    b.FileHeader();
    write(b);
    b.EndMarker();
    seeds.push_back(b.Take());
  };
  if (t == "MARE") {
    // Version 8 stores no mode or option flags, 12 stores them as bytes, 16 as the packed word and
    // the later ones as two full words.
    for (uint32_t v : {8u, 12u, 16u, 21u, 24u, 29u})
      file([&](ChunkBuilder& b) {
        MaterialWriterRecord a{0x5C13D641u, 0, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}, 0, 2, 1, 0};
        MaterialWriterRecord c{0x1234u, v == 29 ? 0x5C13D641u : 3, {}, 0x77u, 0, 0, 1};
        TableChunkWriter_Materials(b, v, {a, c, a});
        TableChunkWriter_MaterialRemap(b, 1, {{0x1F55802Cu, {{0x1234u, 0x5C13D641u}, {0x1234u, 1}}}});
      });
  } else if (t == "HTXT") {
    for (uint32_t v : {0u, 1u, 2u})
      file([&](ChunkBuilder& b) {
        TableChunkWriter_TextTable(b, v, 0x1111u + v, {{1, u"one"}, {2, u"two|parts"}, {3, u""}});
        TableChunkWriter_Subtitles(b, {{7, {{2, 0.0f, 2.0f}, {1, 2.5f, 4.0f}}}});
      });
  } else if (t == "TXST") {
    for (uint32_t v : {0u, 2u, 4u})
      file([&](ChunkBuilder& b) {
        TableChunkWriter_TextureList(b, {"tex\\a.dds", "tex\\b.dds"});
        TableChunkWriter_StreamedTextures(b, v, {"stream\\group0.str", "stream\\group1.str"},
                                          {{0x10u, 0, 64, 1, 0, 5, 6, 0}, {0x20u, 64, 32, 1, -2, 7, 8, 1}});
        // Seed versions 0 and 2 give chunk version 1, which drops the hash and the key; 4 gives 3,
        // which stores both.
        TableChunkWriter_Wkxt(b, v > 2 ? 3 : 1, "atlas.dds", 0x30u, {{0, 0, 1, 1, 256, 128, "button", 0x40u}});
      });
  }
  return seeds;
}
