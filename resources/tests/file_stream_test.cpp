/*
 * Drives a FileStream over files opened in a resource slot and checks the chunk reader's walk on
 * top of it. Chunk bytes are built in memory, written under the test's root directories, opened as
 * a slot, probed and then read through the stream. The stream lives in an inner block, so it is
 * destroyed before ResFile_Close gives up its slot. The tests cover equal results across container
 * codecs, a body that ends early, and the accounting of a peeked word.
 */
#include "resources/file_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/string.h"
#include "resources/res_file.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SmallFile() {
  ChunkBuilder b;
  b.FileHeader()
      .Begin("ENTI", 2, 1)
      .U32(77)
      .String("barrel")
      .Vec3(1, 2, 3)
      .End()
      .Begin("FOG ", 1, 0)
      .End()  // empty body
      .Begin("BLUE", 1, 0)
      .Zeros(5000)  // skipped whole by the walk
      .U32(0xFEEDu)
      .End()
      .EndMarker();
  return b.Take();
}

class FileStreams : public RootedTest {};

TEST_F(FileStreams, WalksEveryContainerTheSameWay) {
  const Bytes plain = SmallFile();
  for (int32_t codec : {0, 1, 2, 3, 6}) {
    SCOPED_TRACE(codec);
    const Bytes container = ContainerWriter_Encode(codec, plain);
    ASSERT_TRUE(roots.WriteGameFile("Data/walk.rsrc", container.data(), container.size()));
    // The file was written as Data/walk.rsrc, so this open also needs the lookup to ignore case
    // and accept a backslash.
    int32_t slot = ResFile_Open("data\\walk.rsrc", false);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(ResFile_Probe(slot));
    {
      FileStream s(slot);
      EXPECT_EQ(s.GetFileIndex(), slot);
      // The 8-byte file header is already behind the stream, so the first word it delivers is a
      // chunk tag.
      EXPECT_EQ(s.Tell(), 8u);
      EXPECT_EQ(s.PeekU32(), ChunkTag("ENTI"));
      EXPECT_EQ(s.PeekU32(), ChunkTag("ENTI")) << "peeking twice reads nothing more";
      EXPECT_EQ(s.Tell(), 8u) << "a peek does not move the position";

      ASSERT_TRUE(ChunkReader_ReadTag(&s));
      EXPECT_EQ(s.lastTag, ChunkTag("ENTI"));
      uint32_t h[4];
      ASSERT_TRUE(ChunkReader_ReadHeader(&s, h, 16));
      EXPECT_EQ(h[2], 2u);
      uint32_t v = 0;
      ChunkReader_ReadU32(&s, &v);
      EXPECT_EQ(v, 77u);
      String name;
      EXPECT_EQ(ChunkReader_ReadStringOwned(&s, &name), 8u);
      EXPECT_STREQ(String_Text(&name), "barrel");
      ASSERT_TRUE(ChunkReader_SkipToEnd(&s)) << "the vector is left unread";

      ASSERT_TRUE(ChunkReader_ReadTag(&s));
      ASSERT_TRUE(ChunkReader_ReadHeader(&s, h, 16));
      EXPECT_EQ(ChunkReader_BytesLeft(&s), 0u);
      ASSERT_TRUE(ChunkReader_SkipToEnd(&s));

      ASSERT_TRUE(ChunkReader_ReadTag(&s));
      ASSERT_TRUE(ChunkReader_ReadHeader(&s, h, 16));
      ASSERT_TRUE(ChunkReader_SkipToEnd(&s));
      // The end marker takes the last 16 bytes, so the walk must stop exactly in front of it. The
      // failed ReadTag that follows is a normal end, kChunkEnd, and not kChunkFailed.
      EXPECT_EQ(s.Tell(), uint32_t(plain.size() - 16));
      EXPECT_FALSE(ChunkReader_ReadTag(&s));
      EXPECT_EQ(s.state, kChunkEnd);
    }
    ResFile_Close(slot, nullptr);
  }
}

TEST_F(FileStreams, TruncatedFileFailsAtTheChunkBoundary) {
  ChunkBuilder b;
  b.FileHeader().Begin("ENTI").U32(1).U32(2).U32(3).End();
  Bytes file = b.Take();
  // 8 file header + 4 tag + 16 chunk header + 12 body = 40 bytes; cutting 6 leaves 34, which holds
  // 6 body bytes.
  file.resize(file.size() - 6);  // cut inside the body, no end marker
  ASSERT_TRUE(roots.WriteGameFile("cut.rsrc", file.data(), file.size()));
  int32_t slot = ResFile_Open("cut.rsrc", false);
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(ResFile_Probe(slot));
  {
    FileStream s(slot);
    ASSERT_TRUE(ChunkReader_ReadTag(&s));
    uint32_t h[4];
    ASSERT_TRUE(ChunkReader_ReadHeader(&s, h, 16));
    EXPECT_EQ(ChunkReader_BytesLeft(&s), 6u) << "only the bytes the file holds";
    // After the first word 2 body bytes remain, so the 8-byte read fails as a whole. The nines
    // show that the buffer is cleared and not just left alone.
    uint32_t a = 0, c[2] = {9, 9};
    ChunkReader_ReadU32(&s, &a);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(s.Read(8, c), 0u) << "a failed slot read delivers nothing";
    EXPECT_EQ(c[0], 0u);
    EXPECT_EQ(c[1], 0u);
    EXPECT_FALSE(ChunkReader_SkipToEnd(&s));
    EXPECT_EQ(s.state, kChunkFailed);
  }
  ResFile_Close(slot, nullptr);
}

TEST_F(FileStreams, PeekedWordIsReadAgainAndCounted) {
  ChunkBuilder b;
  b.FileHeader().Begin("ABCD").U32(0x01020304u).End().EndMarker();
  Bytes file = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("peek.rsrc", file.data(), file.size()));
  int32_t slot = ResFile_Open("peek.rsrc", false);
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(ResFile_Probe(slot));
  {
    FileStream s(slot);
    EXPECT_EQ(s.PeekU32(), ChunkTag("ABCD"));
    uint8_t two[2];
    EXPECT_EQ(s.Read(2, two), 2u);  // half of the pushed-back word
    EXPECT_EQ(s.Tell(), 10u);
    // The peek spans two fields: 'C' and 'D' fill the low half, the low half of the size, 0x14,
    // the high one.
    EXPECT_EQ(s.PeekU32(), 0x00140000u | uint32_t('C') | (uint32_t('D') << 8)) << "rest of the tag, then the size";
    EXPECT_EQ(s.Skip(4), 4u);
    EXPECT_EQ(s.Tell(), 14u);
    // Two bytes read plus four skipped: peeked bytes count only once they are consumed.
    EXPECT_EQ(s.chunkBytes, 6u);
    EXPECT_EQ(s.Write(4, two), 0u);
  }
  ResFile_Close(slot, nullptr);
}

}  // namespace
