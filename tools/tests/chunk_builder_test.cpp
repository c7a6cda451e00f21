// The chunk builder against the engine's chunk reader: every field type
// reads back as written, and each deliberately malformed chunk is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "tools/chunk_builder.h"

namespace {

// The reads below must follow the order of the writes exactly, since the fields are told apart by
// position alone. PadTo4 has no matching read: 1 + 1 + 2 bytes already end on a multiple of 4.
TEST(ChunkBuilder, EveryFieldTypeReadsBack) {
  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const uint32_t w6[6] = {10, 11, 12, 13, 14, 15};
  ChunkBuilder b;
  b.FileHeader()
      .Begin("FOG ", 3, 1, {77})
      .U8(0xA5).Bool(true).U16(0xBEEF).PadTo4()
      .U32(0xDEADBEEF).I32(-5).F32(1.5f)
      .Vec3(1, 2, 3).Vector(4, 5, 6).Matrix3(m).Words6(w6)
      .String("abcd").NullString().String("")
      .End()
      .Begin("EMPT").End()
      .EndMarker();
  ASSERT_EQ(b.OpenChunks(), 0u);

  MemReadStream r(b.Bytes().data(), b.Size());
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.lastTag, ChunkTag("FOG "));
  uint32_t h[5];
  // 20 bytes are the four fixed header words and the one extra word, 77; a chunk without extra
  // words reads 16.
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 20));
  EXPECT_EQ(h[2], 3u);
  EXPECT_EQ(h[3], 1u);
  EXPECT_EQ(h[4], 77u);
  uint8_t u8;
  bool flag;
  uint16_t u16;
  uint32_t u32;
  int32_t i32;
  float f, v3[3], v4[4], m12[12];
  uint32_t words[6];
  ChunkReader_ReadU8(&r, &u8);
  ChunkReader_ReadBool(&r, &flag);
  ChunkReader_ReadU16(&r, &u16);
  EXPECT_EQ(u8, 0xA5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(u16, 0xBEEF);
  ChunkReader_ReadU32(&r, &u32);
  ChunkReader_ReadI32(&r, &i32);
  ChunkReader_ReadF32(&r, &f);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(f, 1.5f);
  ChunkReader_ReadVec3(&r, v3);
  ChunkReader_ReadVector(&r, v4);
  EXPECT_EQ(v3[2], 3.0f);
  EXPECT_EQ(v4[0], 4.0f);
  EXPECT_EQ(v4[3], 0.0f);
  // Nine stored floats spread over three rows of four, so m[3] lands at index 4 and m[8] at index
  // 10.
  ChunkReader_ReadMatrix3(&r, m12);
  EXPECT_EQ(m12[4], 4.0f);   // row 1 starts at 4 in memory
  EXPECT_EQ(m12[10], 9.0f);
  ChunkReader_ReadWords6(&r, words);
  EXPECT_EQ(words[5], 15u);
  char s[16];
  // The result is the bytes taken from the chunk, not the text length: four letters and the zero
  // make 5, padded to 8.
  EXPECT_EQ(ChunkReader_ReadString(&r, s, sizeof s), 8u);
  EXPECT_STREQ(s, "abcd");
  EXPECT_EQ(ChunkReader_ReadString(&r, s, sizeof s), 4u);  // the null marker
  // An empty string is one zero byte padded to 4, so its size equals that of the null marker.
  EXPECT_EQ(ChunkReader_ReadString(&r, s, sizeof s), 4u);
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 0u) << "the stored size covers exactly what was written";
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  EXPECT_EQ(h[1], 16u) << "a chunk with no body is its header";
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
  // False alone does not say why reading stopped; the state checked next tells a proper end from a
  // failure.
  EXPECT_FALSE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.state, kChunkEnd);
}

TEST(ChunkBuilder, MalformedChunksAreRefused) {
  struct Case {
    const char* name;
    void (*build)(ChunkBuilder&);
  } cases[] = {
      {"size below the header", [](ChunkBuilder& b) { b.Begin("ENTI").U32(1).EndWithSize(8).EndMarker(); }},
      {"size past the end", [](ChunkBuilder& b) { b.Begin("ENTI").U32(1).EndWithSize(4000).EndMarker(); }},
      {"string without NUL", [](ChunkBuilder& b) { b.Begin("TEXT").UnterminatedString("abcdefgh").End().EndMarker(); }},
      {"no end marker", [](ChunkBuilder& b) { b.Begin("TEXT").U32(3).End(); }},
  };
  for (const Case& c : cases) {
    ChunkBuilder b;
    b.FileHeader();
    c.build(b);
    MemReadStream r(b.Bytes().data(), b.Size());
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
    bool clean = true;
    uint32_t h[4];
    // Reads chunk after chunk until a header or skip fails or no further tag can be read.
    while (clean && ChunkReader_ReadTag(&r)) {
      clean = ChunkReader_ReadHeader(&r, h, 16);
      // Of the TEXT cases only the unterminated string has an 8-byte body; the other holds one
      // 4-byte word and is skipped unread. Testing for more than 16 first keeps the unsigned
      // subtraction from wrapping.
      if (clean && r.lastTag == ChunkTag("TEXT") && h[1] > 16 && h[1] - 16 == 8) {
        char s[64];
        ChunkReader_ReadString(&r, s, sizeof s);
      }
      clean = clean && ChunkReader_SkipToEnd(&r);
    }
    // A case passes if a header or skip failed, or if the walk stopped in any state but the proper
    // end. The second half is needed for the file without an end marker, whose only chunk is
    // itself well formed.
    EXPECT_TRUE(!clean || r.state != kChunkEnd) << c.name << ": read as a good file";
  }
}

}  // namespace
