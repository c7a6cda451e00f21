/*
 * Builds level-data chunks, mostly in two stages: one function turns a record into bytes or
 * fields, and another wraps them in a chunk with its header and any length or check. The version
 * given decides which fields appear. Overrides named stored replace only the number written; the
 * content itself is still emitted in full, so fixtures can announce more or less than they hold.
 * The functions share no state, and chunks are appended to the caller's builder in the order of
 * the calls.
 */
#include "tools/level_data_writer.h"

#include "foundation/streams/block_cipher.h"
#include "game/flow/levels/level_desc_check.h"
#include "tools/chunk_builder.h"

namespace {

void LevelDataWriter_Text(ChunkBuilder& b, const LevelHeaderWriterText& t) {
  // The length is in bytes and includes the two-byte terminator: "ab" gives (2 + 1) * 2 = 6.
  const uint32_t bytes = uint32_t((t.text.size() + 1) * 2);
  b.U32(t.storedLength >= 0 ? uint32_t(t.storedLength) : bytes);
  for (char16_t c : t.text) b.U16(uint16_t(c));
  b.U16(0).U32(t.language);
}

}  // namespace

std::vector<uint8_t> LevelDescWriter_Payload(const LevelDescWriterRecord& r) {
  ChunkBuilder b;
  // Six words, 24 bytes in all. The record's version inside the payload is separate from the chunk
  // version in LevelDescWriterOptions.
  b.U32(0).U32(r.version).U32(r.textKey).U32(r.textTable).U32(r.blueprintKey).U32(r.levelKey);
  if (r.version >= 2) b.Bool(r.flagged);
  return b.Take();
}

void LevelDescWriter_Chunk(ChunkBuilder& b, const std::vector<uint8_t>& payload, const TeaKey& key,
                           const LevelDescWriterOptions& o) {
  // Encryption works in place, so it gets a copy and the caller's payload stays readable.
  std::vector<uint8_t> bytes = payload;
  // The check covers the plain bytes and must be computed before the encryption on the next line;
  // afterwards it would describe the enciphered data.
  const uint16_t check = LevelDesc_ComputeCheck(bytes.data(), bytes.size());
  if (!bytes.empty()) Tea_EncryptWithKey(key, bytes.data(), uint32_t(bytes.size()));
  b.Begin("dlcl", o.chunkVersion, 0);
  b.U16(o.check >= 0 ? uint16_t(o.check) : check);
  b.U32(o.storedLength >= 0 ? uint32_t(o.storedLength) : uint32_t(bytes.size()));
  if (!bytes.empty()) b.Bytes(bytes.data(), uint32_t(bytes.size()));
  b.End();
}

std::vector<uint8_t> LevelHeaderWriter_Entry(const LevelHeaderWriterEntry& e, uint32_t version) {
  ChunkBuilder b;
  b.U32(e.id).String(e.name.c_str());
  size_t count = e.displayTexts.size();
  if (version >= 2) {
    // The override changes this word only; the loops below still follow displayTexts.
    b.U32(e.storedTextCount >= 0 ? uint32_t(e.storedTextCount) : uint32_t(count));
  } else {
    // Old versions have no count word, so the number of texts is fixed.
    count = 7;
  }
  const LevelHeaderWriterText empty{u"", 0xFFFFFFFFu, -1};
  for (size_t i = 0; i < count; ++i) LevelDataWriter_Text(b, i < e.displayTexts.size() ? e.displayTexts[i] : empty);
  // The number of display texts also rules the descriptions. From version 2 on, two display texts
  // and one description give a second, empty description with language 0xFFFFFFFF, and a third
  // description would be left out.
  for (size_t i = 0; i < count; ++i) LevelDataWriter_Text(b, i < e.descriptions.size() ? e.descriptions[i] : empty);
  b.Bool(e.hasDetails);
  // The entry ends right after a false flag; the details and map settings are absent rather than
  // zeroed. The same holds for hasMapSettings below.
  if (!e.hasDetails) return b.Take();
  b.U32(e.detailWords[0]).U32(e.detailWords[1]).Bool(e.detailFlag).U32(e.packNumber);
  b.String(e.environment.c_str()).U32(e.gameMode);
  // The detail words are not contiguous in the entry: 0 and 1 come before the flag, 2 to 5 after
  // the game mode, 6 and 7 after the two names.
  for (int i = 2; i < 6; ++i) b.U32(e.detailWords[i]);
  b.String(e.mission.c_str()).String(e.extraName.c_str());
  b.U32(e.detailWords[6]).U32(e.detailWords[7]).Bool(e.hasMapSettings);
  if (!e.hasMapSettings) return b.Take();
  b.Bool(e.mapFlagA).Bool(e.mapFlagB);
  for (uint32_t w : e.mapWords) b.U32(w);
  return b.Take();
}

void LevelHeaderWriter_Chunk(ChunkBuilder& b, const LevelHeaderWriterEntry& entry, uint32_t version,
                             int64_t storedLength) {
  const std::vector<uint8_t> bytes = LevelHeaderWriter_Entry(entry, version);
  b.Begin("mhdr", version, 0);
  b.U32(storedLength >= 0 ? uint32_t(storedLength) : uint32_t(bytes.size()));
  // The bytes need no empty test here, since an entry holds at least its id.
  b.Bytes(bytes.data(), uint32_t(bytes.size()));
  b.End();
}

void LevelNavWriter_Chunk(ChunkBuilder& b, uint32_t version, const std::vector<LevelNavWriterGroup>& groups,
                          uint32_t pairCount, int64_t storedGroupCount) {
  b.Begin("navn", version, 0);
  // Any other version gives a chunk with no body, whatever groups and pairs were passed.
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
      // Pair i is the 16-bit index and three times the index as 32 bits, so pair 2 is 2 and 6. The
      // 16-bit half wraps after 65535.
      for (uint32_t i = 0; i < pairCount; ++i) b.U16(uint16_t(i)).U32(i * 3);
    }
  }
  b.End();
}

namespace {
void ObjectInfoWriter_Fields(ChunkBuilder& b, const ObjectInfoWriterSpec& spec) {
  b.U32(spec.storedCount >= 0 ? uint32_t(spec.storedCount) : uint32_t(spec.objectives.size()));
  b.U32(spec.current);
  for (const ObjectInfoWriterObjective& o : spec.objectives) {
    b.U32(o.number).U32(o.table).U32(o.key).U32(o.target);
    if (spec.version == 0) continue;
    // The count is in triples, while the loop below writes every float. The positions should
    // therefore come in multiples of three: 6 floats are announced as 2.
    b.U32(o.storedPositionCount >= 0 ? uint32_t(o.storedPositionCount) : uint32_t(o.positions.size() / 3));
    for (float f : o.positions) b.F32(f);
  }
  if (spec.version < 2) return;
  b.U32(spec.storedIconCount >= 0 ? uint32_t(spec.storedIconCount) : uint32_t(spec.icons.size()));
  for (const ObjectInfoWriterIcon& icon : spec.icons) {
    for (float f : icon.position) b.F32(f);
    for (float f : icon.direction) b.F32(f);
    b.U32(icon.flag);
  }
}
}  // namespace

void ObjectInfoWriter_Chunk(ChunkBuilder& b, const ObjectInfoWriterSpec& spec) {
  b.Begin("oinf", spec.version, 0);
  ObjectInfoWriter_Fields(b, spec);
  b.End();
}

std::vector<uint8_t> ObjectInfoWriter_Body(const ObjectInfoWriterSpec& spec) {
  ChunkBuilder b;
  // The version shapes the body but is not stored in it, so whoever reads the body must learn the
  // version separately.
  ObjectInfoWriter_Fields(b, spec);
  return b.Take();
}

std::vector<std::vector<uint8_t>> ObjectInfoWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version = 0; version <= 3; ++version) {
    ObjectInfoWriterSpec spec;
    spec.version = version;
    spec.current = 2;
    for (uint32_t i = 0; i < 3; ++i) {
      ObjectInfoWriterObjective o;
      o.number = 2 - i;
      o.table = 0x3FA06E5Au;
      o.key = 0x1000u + i;
      o.target = i;
      // The three objectives get 1, 2 and 12 positions, the last being 36 floats.
      o.positions.assign(size_t(3) * (i == 2 ? 12 : i + 1), 1.5f);
      spec.objectives.push_back(o);
    }
    ObjectInfoWriterIcon icon;
    icon.flag = 1;
    spec.icons = {icon, ObjectInfoWriterIcon()};
    std::vector<uint8_t> seed = {uint8_t(version)};
    const std::vector<uint8_t> body = ObjectInfoWriter_Body(spec);
    seed.insert(seed.end(), body.begin(), body.end());
    seeds.push_back(seed);
    // Set only after the normal body has been built, so the second seed differs in its announced
    // objective count while its content stays the same.
    spec.storedCount = 0x40000000;
    // The low two bits still carry the version and bit 2 marks the second form, so the first bytes
    // run from 4 to 7.
    std::vector<uint8_t> huge = {uint8_t(version | 4)};
    const std::vector<uint8_t> hugeBody = ObjectInfoWriter_Body(spec);
    huge.insert(huge.end(), hugeBody.begin(), hugeBody.end());
    seeds.push_back(huge);
  }
  return seeds;
}
