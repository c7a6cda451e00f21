// Attribute blocks read from chunk bytes made by the writers, per layout
// version, and hostile blocks that must fail without reading past the chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "foundation/containers/string.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// One chunk holding the given block bytes; the stream stands inside it.
struct ChunkFixture {
  std::vector<uint8_t> bytes;
  MemReadStream* stream = nullptr;
  uint32_t header[4] = {};

  explicit ChunkFixture(const AttribWriterSet& set, bool withNames, uint32_t trailingBytes = 0) {
    ChunkBuilder b;
    b.Begin("TEST", 1, 0);
    AttribWriter_WriteSet(b, set, withNames);
    b.Zeros(trailingBytes);
    b.End();
    Open(b.Take());
  }
  explicit ChunkFixture(std::vector<uint8_t> raw) { Open(std::move(raw)); }
  ~ChunkFixture() { delete stream; }

  void Open(std::vector<uint8_t> raw) {
    bytes = std::move(raw);
    stream = new MemReadStream(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(ChunkReader_ReadTag(stream));
    EXPECT_TRUE(ChunkReader_ReadHeader(stream, header, 16));
  }
  uint32_t Left() { return ChunkReader_BytesLeft(stream); }
};

uint32_t AttribHash(const char* s) { return NameHash_Compute(s); }

// After Heap_FailAfter(n): true when the armed failure is still pending,
// i.e. the code under test made at most n allocations. Disarms it.
bool NextAllocationFails() {
  void* probe = Heap_Alloc(8);
  Heap_FailAfter(-1);
  Heap_Free(probe);
  return probe == nullptr;
}

AttribWriterSet SampleSet(uint32_t version) {
  AttribWriterSet s;
  s.version = version;
  s.key = AttribHash("set");
  s.parentKey = AttribHash("parentset");
  s.name = "set name";
  AttribWriterValue hashValue = AttribWriterValue::Hash(0xCAFEF00D);
  hashValue.name = "hash name";
  s.entries = {
      AttribWriterEntry::Make(AttribHash("count"), AttribWriterValue::Int(-7), kAttribMode_Add),
      AttribWriterEntry::Make(AttribHash("flag"), AttribWriterValue::Bool(true)),  // one byte: unaligns what follows
      AttribWriterEntry::Make(AttribHash("scale"), AttribWriterValue::Float(0.75f), kAttribMode_Multiply),
      AttribWriterEntry::Make(AttribHash("kind"), hashValue),
  };
  s.entries[0].extra = 0x5A5A;
  s.entries[0].name = "count";
  s.entries[0].description = "a count";
  if (version >= 8) {
    s.entries.push_back(AttribWriterEntry::Make(AttribHash("label"), AttribWriterValue::Str("hello world")));
    s.entries.push_back(AttribWriterEntry::Make(AttribHash("after"), AttribWriterValue::Int(99)));
  }
  return s;
}

TEST(AttribBlockTest, EveryLayoutVersionReadsBack) {
  struct Case {
    uint32_t version;
    bool withNames;
  } cases[] = {{10, false}, {10, true}, {9, true}, {9, false}, {8, true}, {7, true}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " names " << c.withNames);
    ChunkFixture f(SampleSet(c.version), c.withNames);
    AttribSet set;
    ASSERT_TRUE(AttribSet_Read(&set, f.stream, c.withNames));
    EXPECT_EQ(f.Left(), 0u);  // read exactly to the end of the block
    EXPECT_EQ(set.key, AttribHash("set"));
    EXPECT_EQ(set.parentKey, AttribHash("parentset"));
    const AttribEntry* count = AttribSet_FindEntry(&set, AttribHash("count"), false);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->mode, kAttribMode_Add);
    EXPECT_EQ(count->extra, 0x5A5Au);
    EXPECT_EQ(count->value.i, -7);
    EXPECT_TRUE(AttribSet_GetBool(&set, AttribHash("flag"), false));
    EXPECT_EQ(AttribSet_FindEntry(&set, AttribHash("scale"), false)->value.f, 0.75f);
    EXPECT_EQ(AttribSet_GetHash(&set, AttribHash("kind"), 0), 0xCAFEF00Du);
    if (c.version >= 8) {
      String s;
      AttribSet_GetString(&set, &s, AttribHash("label"), "");
      EXPECT_STREQ(String_Text(&s), "hello world");
      EXPECT_EQ(AttribSet_GetInt(&set, AttribHash("after"), 0), 99);
    }
  }
}

// One version-10 block with names, every byte written out by hand from the
// stored layout (not by our writer): a bool payload that leaves the stream
// unaligned before its value-name flag, and a string payload padded so the
// bytes read in the chunk reach a multiple of 4.
TEST(AttribBlockTest, AHandWrittenBlockPinsTheStoredLayout) {
  const std::vector<uint8_t> raw = {
      'T', 'E', 'S', 'T', 112, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // chunk header: tag, size, version, flags
      10, 0, 0, 0,                                                // block version
      0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,             // key, parent key
      'a', 'b', 0, 0,                                             // the set's name
      2, 0, 0, 0,                                                 // count
      // Entry 1: key, name "", description "x", mode add, extra, a discarded word,
      // type bool, one byte, value-name flag 1, value name "nm".
      0x33, 0x33, 0x33, 0x33, 0, 0, 0, 0, 'x', 0, 0, 0, 2, 0, 0, 0, 0x5A, 0x5A, 0, 0,
      0xEF, 0xBE, 0xAD, 0xDE, 2, 0, 0, 0, 1, 1, 0, 0, 0, 'n', 'm', 0, 0,
      // Entry 2: key, two empty strings, mode set, extra 0, a discarded word,
      // type string, length 5, "hello", two bytes of padding.
      0x44, 0x44, 0x44, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0,
  };
  ASSERT_EQ(raw.size(), 112u);
  ChunkFixture f(raw);
  AttribSet set;
  ASSERT_TRUE(AttribSet_Read(&set, f.stream, true));
  EXPECT_EQ(f.Left(), 0u) << "the padding is consumed";
  EXPECT_EQ(set.key, 0x11111111u);
  EXPECT_EQ(set.parentKey, 0x22222222u);
  const AttribEntry* flag = AttribSet_FindEntry(&set, 0x33333333u, false);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->mode, kAttribMode_Add);
  EXPECT_EQ(flag->extra, 0x5A5Au);
  EXPECT_EQ(flag->value.type, 2u);
  EXPECT_EQ(flag->value.b, 1u);
  String text;
  AttribSet_GetString(&set, &text, 0x44444444u, "");
  EXPECT_STREQ(String_Text(&text), "hello");
}

TEST(AttribBlockTest, AStringAsLongAsItsChunkAllows) {
  // Only the chunk bounds a string value: well over a megabyte reads whole,
  // and the value after it is still found (padding counted in the chunk).
  std::string text(1536 * 1024 + 3, 'q');
  text[7] = 'Z';
  AttribWriterSet s;
  s.version = 10;
  s.entries = {AttribWriterEntry::Make(AttribHash("flag"), AttribWriterValue::Bool(true)),
               AttribWriterEntry::Make(AttribHash("long"), AttribWriterValue::Str(text)),
               AttribWriterEntry::Make(AttribHash("after"), AttribWriterValue::Int(99))};
  ChunkFixture f(s, false);
  AttribSet set;
  ASSERT_TRUE(AttribSet_Read(&set, f.stream, false));
  EXPECT_EQ(f.Left(), 0u);
  String out;
  AttribSet_GetString(&set, &out, AttribHash("long"), "");
  EXPECT_EQ(out.length, int32_t(text.size()));
  EXPECT_EQ(String_Text(&out)[7], 'Z');
  EXPECT_EQ(AttribSet_GetInt(&set, AttribHash("after"), 0), 99);
}

TEST(AttribBlockTest, OddTypesAndVersionFive) {
  AttribWriterSet s;
  s.version = 7;  // payload C: a string type is an int
  s.entries = {AttribWriterEntry::Make(1, AttribWriterValue::Int(5)),
               AttribWriterEntry::Make(2, AttribWriterValue::Int(6))};
  s.entries[0].value.type = 4;
  s.entries[1].value.type = 12;  // unknown: an int of type 0
  {
    ChunkFixture f(s, true);
    AttribSet set;
    ASSERT_TRUE(AttribSet_Read(&set, f.stream, true));
    EXPECT_EQ(f.Left(), 0u);
    EXPECT_EQ(AttribSet_GetInt(&set, 1, 0), 5);
    EXPECT_EQ(AttribSet_GetInt(&set, 2, 0), 6);
  }

  AttribWriterSet v5;
  v5.version = 5;
  AttribWriterEntry three = AttribWriterEntry::Make(7, {});
  three.values = {AttribWriterValue::Int(1), AttribWriterValue::Float(2.0f), AttribWriterValue::Hash(3)};
  AttribWriterEntry none = AttribWriterEntry::Make(8, {});
  v5.entries = {three, none};
  {
    ChunkFixture f(v5, true);
    AttribSet set;
    ASSERT_TRUE(AttribSet_Read(&set, f.stream, true));
    EXPECT_EQ(f.Left(), 0u);
    EXPECT_EQ(AttribSet_GetHash(&set, 7, 0), 3u);  // the last value stays
    EXPECT_EQ(AttribSet_GetInt(&set, 8, -1), 0);   // no value: an empty int
  }

  AttribWriterSet unknown;
  unknown.version = 4;  // entries of unknown layouts store nothing
  unknown.storedCount = 2;
  {
    ChunkFixture f(unknown, false);
    AttribSet set;
    ASSERT_TRUE(AttribSet_Read(&set, f.stream, false));
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.entries[0].key, 0u);
  }

  AttribWriterSet negative;
  negative.storedCount = -3;
  {
    ChunkFixture f(negative, false);
    AttribSet set;
    EXPECT_TRUE(AttribSet_Read(&set, f.stream, false));
    EXPECT_EQ(set.count, 0);
  }
}

TEST(AttribBlockTest, HostileBlocksFailInsideTheChunk) {
  const int64_t live = Heap_LiveBlocks();
  {
    // More entries than a set can hold, with the bytes to back them: the
    // read stops instead of adding past the capacity.
    AttribWriterSet big;
    big.version = 4;
    big.storedCount = 70000;
    ChunkFixture f(big, false);
    AttribSet set;
    EXPECT_FALSE(AttribSet_Read(&set, f.stream, false));
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.entries, nullptr);
    EXPECT_NE(f.stream->state, kChunkFailed);
    EXPECT_TRUE(ChunkReader_SkipToEnd(f.stream));
  }
  {
    // A count far beyond what the chunk holds is refused before any entry.
    AttribWriterSet liar = SampleSet(10);
    liar.storedCount = 60000;
    ChunkFixture f(liar, false);
    AttribSet set;
    Heap_FailAfter(0);
    EXPECT_FALSE(AttribSet_Read(&set, f.stream, false));
    EXPECT_TRUE(NextAllocationFails());  // the refusal allocated nothing
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(ChunkReader_SkipToEnd(f.stream));
  }
  {
    // A string value whose length runs past the chunk.
    ChunkBuilder b;
    b.Begin("TEST", 1, 0).U32(10).U32(1).U32(0).U32(1);  // version, key, parent, count
    b.U32(AttribHash("s")).U32(0).U32(0).U32(0).U32(4).U32(100000).Bytes("abcd", 4).End();
    ChunkFixture f(b.Take());
    AttribSet set;
    Heap_FailAfter(1);
    EXPECT_FALSE(AttribSet_Read(&set, f.stream, false));
    EXPECT_TRUE(NextAllocationFails());  // the entry array only, not the string
    EXPECT_EQ(set.count, 0);
    EXPECT_TRUE(ChunkReader_SkipToEnd(f.stream));
  }
  {
    // The chunk ends in the middle of the entries.
    AttribWriterSet cut = SampleSet(9);
    cut.storedCount = 3;
    cut.entries.resize(2);
    ChunkFixture f(cut, true, 24);  // passes the size bound, then ends mid-entry
    AttribSet set;
    EXPECT_FALSE(AttribSet_Read(&set, f.stream, true));
    EXPECT_EQ(set.count, 0);
    EXPECT_LE(f.stream->Tell(), f.stream->chunkEnd);
  }
  {
    // Version 5 with a value count the chunk cannot hold.
    ChunkBuilder b;
    b.Begin("TEST", 1, 0).U32(5).U32(1).U32(0).String("").U32(1);
    b.U32(7).String("").String("").U32(0).U32(0).U32(0x40000000).Zeros(16).End();
    ChunkFixture f(b.Take());
    AttribSet set;
    EXPECT_FALSE(AttribSet_Read(&set, f.stream, true));
    EXPECT_TRUE(ChunkReader_SkipToEnd(f.stream));
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

}  // namespace
