/*
 * Serialises message scripts and delayed messages into chunk bodies, whole files and fuzz seeds.
 * The functions in the unnamed namespace append to a builder they are handed, so a bare body and
 * the same body inside a file come from one piece of code, while the public functions own the
 * builder and finish with Take. An override replaces only the stated count or length; the data
 * written after it stays as it is. The parameter-block seeds at the end use none of this and are
 * built field by field.
 */
#include "tools/message_script_writer.h"

#include "tools/chunk_builder.h"

namespace {
// Below version 11 the stated length decides how many payload bytes follow: missing ones are
// written as 0 and surplus ones dropped. From version 11 the stored bytes go out whole, whatever
// the length says.
void MessageScriptWriterEntryTo(ChunkBuilder& b, const MessageScriptWriterEntry& e, uint32_t version, bool padded) {
  b.U16(e.type).U16(e.length).U32(e.destination).F32(e.delay).F32(e.probability);
  if (version >= 6) b.U32(e.extra);
  if (padded) b.Zeros(version < 10 ? 4 : 8);
  if (version >= 11) {
    // The size word depends on the stated length and the bytes on the stored vector, so the two
    // can disagree: length 8 with nothing stored gives a size of 0 and no bytes.
    if (e.length != 0) b.U32(uint32_t(e.stored.size()));
    if (!e.stored.empty()) b.Bytes(e.stored.data(), uint32_t(e.stored.size()));
    return;
  }
  // Rounds up to a multiple of 4 in 32 bits: 5 becomes 8, and 65535 becomes 65536 instead of
  // wrapping to 0.
  const uint32_t rounded = (uint32_t(e.length) + 3u) & ~3u;
  for (uint32_t i = 0; i < rounded; ++i) b.U8(i < e.stored.size() ? e.stored[i] : 0);
}

void MessageScriptWriterScriptTo(ChunkBuilder& b, const MessageScriptWriterScript& s) {
  // A negative override means the true count, which leaves 0 usable as a false one.
  const uint32_t count = s.countOverride >= 0 ? uint32_t(s.countOverride) : uint32_t(s.entries.size());
  b.U32(s.trailerCount).U32(s.entryVersion).U32(s.flags).U32(count);
  const bool padded = (s.flags & 1u) != 0;
  for (const MessageScriptWriterEntry& e : s.entries) MessageScriptWriterEntryTo(b, e, s.entryVersion, padded);
  if (padded && s.trailerCount >= 1) b.U32(0);
}

void DelayedMessageWriterEntriesTo(ChunkBuilder& b, const std::vector<DelayedMessageWriterEntry>& entries,
                                   int64_t countOverride) {
  b.U32(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(entries.size()));
  for (const DelayedMessageWriterEntry& e : entries) {
    const uint32_t length = e.lengthOverride >= 0 ? uint32_t(e.lengthOverride) : uint32_t(e.payload.size());
    // The length field keeps only the low 16 bits, and the payload after it gets no padding,
    // unlike a script entry below version 11.
    b.U16(e.type).U16(uint16_t(length)).U32(e.destination).F32(e.delay).F32(e.probability).U32(e.extra);
    if (!e.payload.empty()) b.Bytes(e.payload.data(), uint32_t(e.payload.size()));
    b.F32(e.remaining).U32(e.subject);
  }
}
}  // namespace

std::vector<uint8_t> MessageScriptWriter_Script(const MessageScriptWriterScript& script) {
  ChunkBuilder b;
  MessageScriptWriterScriptTo(b, script);
  return b.Take();
}

std::vector<uint8_t> MessageScriptWriter_File(uint32_t version, const std::vector<MessageScriptWriterScript>& scripts,
                                              int64_t scriptCountOverride) {
  const uint32_t count = scriptCountOverride >= 0 ? uint32_t(scriptCountOverride) : uint32_t(scripts.size());
  ChunkBuilder b;
  b.FileHeader().Begin("SMSG", version, 0, {count});
  for (const MessageScriptWriterScript& s : scripts) MessageScriptWriterScriptTo(b, s);
  b.End().EndMarker();
  return b.Take();
}

std::vector<uint8_t> DelayedMessageWriter_Body(const std::vector<DelayedMessageWriterEntry>& entries,
                                               int64_t countOverride) {
  ChunkBuilder b;
  DelayedMessageWriterEntriesTo(b, entries, countOverride);
  return b.Take();
}

std::vector<uint8_t> DelayedMessageWriter_File(const std::vector<DelayedMessageWriterEntry>& entries,
                                               int64_t countOverride) {
  ChunkBuilder b;
  b.FileHeader().Begin("SMGM", 2, 0);
  DelayedMessageWriterEntriesTo(b, entries, countOverride);
  b.End().EndMarker();
  return b.Take();
}

std::vector<std::vector<uint8_t>> MessageScriptWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto withSelector = [&seeds](uint8_t selector, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> seed{selector};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(std::move(seed));
  };
  MessageScriptWriterScript plain;
  plain.entries.push_back({3, 0, 2, 0.0f, 1.0f, 0, {}});
  plain.entries.push_back({118, 8, 12, 1.5f, 0.5f, 7, {0, 0, 0, 0, 5, 0, 0, 0}});
  MessageScriptWriterScript padded = plain;
  padded.entryVersion = 10;
  padded.flags = 1;
  padded.trailerCount = 1;
  MessageScriptWriterScript old = plain;
  old.entryVersion = 5;
  // The same two entries at versions 11, 10 and 5 cover three layouts: a separate size word, the
  // 8-byte gap of a padded script, and an entry without the extra word.
  withSelector(0, MessageScriptWriter_File(9, {plain, padded, old}));
  withSelector(0, MessageScriptWriter_File(12, {plain}, 40));
  DelayedMessageWriterEntry a{3, 2, 1.0f, 1.0f, 0, {}, 0.5f, 1000, -1};
  DelayedMessageWriterEntry b{118, 12, 0.0f, 1.0f, 9, {5, 0, 0, 0, 0xE7, 3, 0, 0}, -0.25f, 1001, -1};
  withSelector(1, DelayedMessageWriter_Body({a, b}));
  b.lengthOverride = 4000;
  // Two entries stand under a count of 101, and the second states 4000 bytes but carries 8.
  withSelector(1, DelayedMessageWriter_Body({a, b}, 101));
  return seeds;
}

// ---- the game's message parameter blocks ----

std::vector<std::vector<uint8_t>> GameMessageBlocks_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  auto seed = [&seeds](uint16_t selector, ChunkBuilder& block) {
    ChunkBuilder s;
    s.U16(selector);
    const std::vector<uint8_t> bytes = block.Take();
    s.Bytes(bytes.data(), uint32_t(bytes.size()));
    seeds.push_back(s.Take());
  };
  // Every type with the stored forms of versions 0 to 3: words, then flags.
  for (uint16_t n = 0; n < 53; ++n) {
    // With 53 selectors and 4 versions this gives 212 seeds, whose fields after the version word
    // are all alike.
    for (uint32_t version = 0; version < 4; ++version) {
      ChunkBuilder b;
      b.U32(version).U32(40).U8(1).U8(1).U8(1).U8(0).U32(7).U32(8).U32(9);
      seed(n, b);
    }
  }
  // Type 32812 of version 1 with a count of 5, and one claiming 1000.
  ChunkBuilder room;
  room.U32(1).U32(5).U32(3).Zeros(240);
  seed(43, room);
  ChunkBuilder hostile;
  hostile.U32(0).U32(1000).Zeros(48);
  seed(43, hostile);
  // Type 121 with the game's version before (1002) and after (1000) the
  // engine's block.
  ChunkBuilder before;
  before.U32(1002).U32(6).U32(1).U32(2).U32(3).U32(4).U8(1).U8(1).U32(5).U8(0).Zeros(3);
  seed(52, before);
  ChunkBuilder after;
  after.U32(0).U32(1).U32(2).U32(1000).U32(5);
  seed(52, after);
  return seeds;
}
