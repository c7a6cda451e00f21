#include "tools/level_data_writer.h"

#include "foundation/streams/block_cipher.h"
#include "game/flow/levels/level_desc_check.h"
#include "tools/chunk_builder.h"

namespace {

void LevelDataWriter_Word(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void LevelDataWriter_Byte(std::vector<uint8_t>& out, bool v) { out.push_back(v ? 1 : 0); }

// The padded string layout of the chunk readers.
void LevelDataWriter_String(std::vector<uint8_t>& out, const std::string& s) {
  for (char c : s) out.push_back(uint8_t(c));
  for (size_t n = s.size() + 1; n > s.size(); ++n) {
    out.push_back(0);
    if (n % 4 == 0) break;
  }
}

void LevelDataWriter_Text(std::vector<uint8_t>& out, const LevelHeaderWriterText& t) {
  const uint32_t bytes = uint32_t((t.text.size() + 1) * 2);
  LevelDataWriter_Word(out, t.storedLength >= 0 ? uint32_t(t.storedLength) : bytes);
  for (char16_t c : t.text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  LevelDataWriter_Word(out, t.language);
}

}  // namespace

std::vector<uint8_t> LevelDescWriter_Payload(const LevelDescWriterRecord& r) {
  std::vector<uint8_t> out;
  LevelDataWriter_Word(out, 0);
  LevelDataWriter_Word(out, r.version);
  LevelDataWriter_Word(out, r.textKey);
  LevelDataWriter_Word(out, r.textTable);
  LevelDataWriter_Word(out, r.blueprintKey);
  LevelDataWriter_Word(out, r.levelKey);
  if (r.version >= 2) LevelDataWriter_Byte(out, r.flagged);
  return out;
}

void LevelDescWriter_Chunk(ChunkBuilder& b, const std::vector<uint8_t>& payload, const TeaKey& key,
                           const LevelDescWriterOptions& o) {
  std::vector<uint8_t> bytes = payload;
  const uint16_t check = LevelDesc_ComputeCheck(bytes.data(), bytes.size());
  if (!bytes.empty()) Tea_EncryptWithKey(key, bytes.data(), uint32_t(bytes.size()));
  b.Begin("dlcl", o.chunkVersion, 0);
  b.U16(o.check >= 0 ? uint16_t(o.check) : check);
  b.U32(o.storedLength >= 0 ? uint32_t(o.storedLength) : uint32_t(bytes.size()));
  if (!bytes.empty()) b.Bytes(bytes.data(), uint32_t(bytes.size()));
  b.End();
}

std::vector<uint8_t> LevelHeaderWriter_Entry(const LevelHeaderWriterEntry& e, uint32_t version) {
  std::vector<uint8_t> out;
  LevelDataWriter_Word(out, e.id);
  LevelDataWriter_String(out, e.name);
  size_t count = e.displayTexts.size();
  if (version >= 2) {
    LevelDataWriter_Word(out, e.storedTextCount >= 0 ? uint32_t(e.storedTextCount) : uint32_t(count));
  } else {
    count = 7;
  }
  const LevelHeaderWriterText empty{u"", 0xFFFFFFFFu, -1};
  for (size_t i = 0; i < count; ++i) LevelDataWriter_Text(out, i < e.displayTexts.size() ? e.displayTexts[i] : empty);
  for (size_t i = 0; i < count; ++i) LevelDataWriter_Text(out, i < e.descriptions.size() ? e.descriptions[i] : empty);
  LevelDataWriter_Byte(out, e.hasDetails);
  if (!e.hasDetails) return out;
  LevelDataWriter_Word(out, e.detailWords[0]);
  LevelDataWriter_Word(out, e.detailWords[1]);
  LevelDataWriter_Byte(out, e.detailFlag);
  LevelDataWriter_Word(out, e.packNumber);
  LevelDataWriter_String(out, e.environment);
  LevelDataWriter_Word(out, e.gameMode);
  for (int i = 2; i < 6; ++i) LevelDataWriter_Word(out, e.detailWords[i]);
  LevelDataWriter_String(out, e.mission);
  LevelDataWriter_String(out, e.extraName);
  LevelDataWriter_Word(out, e.detailWords[6]);
  LevelDataWriter_Word(out, e.detailWords[7]);
  LevelDataWriter_Byte(out, e.hasMapSettings);
  if (!e.hasMapSettings) return out;
  LevelDataWriter_Byte(out, e.mapFlagA);
  LevelDataWriter_Byte(out, e.mapFlagB);
  for (uint32_t w : e.mapWords) LevelDataWriter_Word(out, w);
  return out;
}

void LevelHeaderWriter_Chunk(ChunkBuilder& b, const LevelHeaderWriterEntry& entry, uint32_t version,
                             int64_t storedLength) {
  const std::vector<uint8_t> bytes = LevelHeaderWriter_Entry(entry, version);
  b.Begin("mhdr", version, 0);
  b.U32(storedLength >= 0 ? uint32_t(storedLength) : uint32_t(bytes.size()));
  b.Bytes(bytes.data(), uint32_t(bytes.size()));
  b.End();
}

void LevelNavWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<LevelNavWriterGroup>& groups,
                          uint32_t pairCount, int64_t storedGroupCount) {
  b.Begin("navn", version, 0);
  if (version == 1 || version == 2) {
    b.U32(0x11).U32(storedGroupCount >= 0 ? uint32_t(storedGroupCount) : uint32_t(groups.size())).U32(0x22).U32(0x33);
    for (const LevelNavWriterGroup& g : groups) {
      b.U32(uint32_t(g.items.size()));
      for (const std::vector<uint8_t>& item : g.items) {
        b.U32(0x44).U32(uint32_t(item.size()));
        if (!item.empty()) b.Bytes(item.data(), uint32_t(item.size()));
      }
    }
    if (version == 2) {
      b.U32(0x55).U32(pairCount);
      for (uint32_t i = 0; i < pairCount; ++i) b.U16(uint16_t(i)).U32(i * 3);
    }
  }
  b.End();
}

void ObjectInfoWriter_Chunk(ChunkBuilder& b, const std::vector<uint32_t>& words4) {
  b.Begin("oinf", 0, 0);
  b.U32(uint32_t(words4.size() / 4));
  for (size_t i = 0; i + 3 < words4.size(); i += 4) b.U32(words4[i]).U32(words4[i + 1]).U32(words4[i + 2]).U32(words4[i + 3]);
  b.End();
}
