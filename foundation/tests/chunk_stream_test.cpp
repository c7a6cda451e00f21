/*
 * Exercises the tagged chunk format over several stream kinds: a memory buffer, a caller's cursor
 * and a fixed-capacity memory stream. Files are either produced by the writer or put together by
 * hand with sizes that may be false, then read in the order file header, tag, chunk header, body,
 * skip to end. The stream carries the state between those calls: a zero tag ends it normally,
 * while a bad size or a read past the chunk makes it failed, and later reads do not recover. Much
 * of the checking concerns staying in step, so that the field after a string or chunk is still
 * found.
 */
#include "foundation/streams/chunk_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "foundation/containers/string.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the word low byte first whatever the host's byte order, which is the order the readers
// are tested against.
void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
}

// A raw chunk: tag, size as given (not necessarily right), version, flags, body.
void PutChunk(Bytes* b, const char* tag, uint32_t size, const Bytes& body) {
  // The size goes out as given, so a test can claim 4096 for a chunk of 20 bytes. A correct size
  // counts the 16 header bytes as well as the body. The tag must have at least four characters, as
  // four bytes are copied.
  uint32_t word;
  memcpy(&word, tag, 4);
  Put32(b, word);
  Put32(b, size);
  Put32(b, 1);
  Put32(b, 0);
  b->insert(b->end(), body.begin(), body.end());
}

// Frames the chunks with the 8 magic bytes in front and 16 zero bytes behind. The zero tag in
// those last bytes is what a reader takes as the end, so a file without chunks is 24 bytes long.
Bytes FileOf(std::initializer_list<Bytes> chunks) {
  Bytes b(kChunkFileMagic, kChunkFileMagic + 8);
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  b.insert(b.end(), 16, 0);
  return b;
}

Bytes Chunk(const char* tag, uint32_t size, const Bytes& body) {
  Bytes b;
  PutChunk(&b, tag, size, body);
  return b;
}

// Everything a writer produced, copied out of a growable stream.
Bytes Contents(MemReadStream* s) { return Bytes(s->data, s->data + s->position); }

TEST(ChunkStream, WrittenFileReadsBack) {
  MemReadStream* w = MemReadStream_Create(8, true);  // small, so it must grow
  ASSERT_NE(w, nullptr);
  ChunkWriter_WriteFileHeader(w);
  const float v3[3] = {1.0f, 2.0f, 3.0f};
  // The fourth float of each row is filler. The writer stores nine floats, 36 bytes, and the
  // reader puts 0 where 99 stood, which the check of mat[7] shows.
  const float m[12] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
  String name("crate");
  String none;
  ASSERT_TRUE(ChunkWriter_BeginChunk(w, ChunkTag("ENTI"), 3, 1));
  ChunkWriter_WriteU32(w, 0xA1B2C3D4u);
  ChunkWriter_WriteVec3(w, v3);
  ChunkWriter_WriteMatrix3(w, m);
  // "crate" needs 6 bytes with its terminator and is padded to 8. A null String is written as a
  // single marker word, so it comes back as null and not as an empty text.
  EXPECT_EQ(ChunkWriter_WriteString(w, &name), 8u);
  EXPECT_EQ(ChunkWriter_WriteString(w, &none), 4u);
  ChunkWriter_WriteBool(w, true);
  ChunkWriter_PadTo4(w);
  ASSERT_TRUE(ChunkWriter_EndChunk(w));
  ASSERT_TRUE(ChunkWriter_BeginChunk(w, ChunkTag("FOG "), 1, 0));  // empty body
  ASSERT_TRUE(ChunkWriter_EndChunk(w));
  ChunkWriter_WriteEndMarker(w);
  Bytes file = Contents(w);
  delete w;

  MemReadStream r(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.lastTag, ChunkTag("ENTI"));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  // The size includes the header: 16 + 4 + 12 + 36 + 8 + 4 + 4 = 84. The last 4 are the bool's one
  // byte and three bytes of padding.
  EXPECT_EQ(h[1], 16u + 4 + 12 + 36 + 8 + 4 + 4);
  EXPECT_EQ(h[2], 3u);
  EXPECT_EQ(h[3], 1u);
  uint32_t word;
  float vec[4], mat[12];
  ChunkReader_ReadU32(&r, &word);
  ChunkReader_ReadVector(&r, vec);
  ChunkReader_ReadMatrix3(&r, mat);
  EXPECT_EQ(word, 0xA1B2C3D4u);
  EXPECT_EQ(vec[2], 3.0f);
  EXPECT_EQ(vec[3], 0.0f);
  EXPECT_EQ(mat[4], 4.0f);
  EXPECT_EQ(mat[7], 0.0f);
  // nullBack starts with text so that the null data checked afterwards can only come from the read
  // replacing it.
  String back, nullBack("x");
  EXPECT_EQ(ChunkReader_ReadStringOwned(&r, &back), 8u);
  EXPECT_STREQ(String_Text(&back), "crate");
  EXPECT_EQ(ChunkReader_ReadStringOwned(&r, &nullBack), 4u);
  EXPECT_EQ(nullBack.data, nullptr);
  bool flag = false;
  ChunkReader_ReadBool(&r, &flag);
  EXPECT_TRUE(flag);
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 3u);  // the padding
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));

  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  EXPECT_EQ(h[1], 16u);
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 0u);
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
  // The return value is false both at the end marker and on failure; only the state tells a
  // finished file from a broken one.
  EXPECT_FALSE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.state, kChunkEnd);
}

TEST(ChunkStream, HostileChunkSizesFailTheStream) {
  struct Case {
    const char* what;
    Bytes file;
    bool headerOk;
  } cases[] = {
      {"size below the header", FileOf({Chunk("ENTI", 8, {})}), false},
      {"size zero", FileOf({Chunk("ENTI", 0, {})}), false},
      {"size wraps the position space", FileOf({Chunk("ENTI", 0xFFFFFFF8u, {})}), false},
      {"size past the end of the file", FileOf({Chunk("ENTI", 4096, {1, 2, 3, 4})}), true},
  };
  // The third size wraps because the chunk starts at 8, and 8 + 0xFFFFFFF8 is 0 in 32 bits. The
  // fourth has a plausible header, so ReadHeader accepts it and the failure appears only when the
  // skip runs out of bytes. In each case the failed state persists and the next tag is refused.
  for (Case& c : cases) {
    MemReadStream r(c.file.data(), uint32_t(c.file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
    ASSERT_TRUE(ChunkReader_ReadTag(&r));
    uint32_t h[4];
    EXPECT_EQ(ChunkReader_ReadHeader(&r, h, 16), c.headerOk) << c.what;
    EXPECT_FALSE(ChunkReader_SkipToEnd(&r)) << c.what;
    EXPECT_EQ(r.state, kChunkFailed) << c.what;
    EXPECT_FALSE(ChunkReader_ReadTag(&r)) << c.what;
  }
}

TEST(ChunkStream, BytesLeftCountsOnlyBytesTheStreamHolds) {
  // A stored size of 4096 in a file of 44 bytes: a handler that bounds a
  // count by the bytes left must see the 20 that exist, not 4080.
  const Bytes file = FileOf({Chunk("ENTI", 4096, {1, 2, 3, 4})});
  MemReadStream r(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  // Of the 44 bytes, 8 are the file header and 16 the chunk header. The remaining 20 are 4 body
  // bytes and the 16 of the end marker, which the false size claims as body.
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 20u);

  // A memory stream ends at the bytes written, not at its capacity.
  MemoryStream* ms = MemoryStream_Create(8192);
  ASSERT_TRUE(ms->Write(file.data(), uint32_t(file.size())));
  ms->BeginRead();
  MemoryStreamReader mr(ms);
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&mr));
  ASSERT_TRUE(ChunkReader_ReadTag(&mr));
  ASSERT_TRUE(ChunkReader_ReadHeader(&mr, h, 16));
  EXPECT_EQ(ChunkReader_BytesLeft(&mr), 20u);
  MemoryStream_Destroy(ms);

  // A chunk that fits reports its own end.
  const Bytes fits = FileOf({Chunk("ENTI", 20, {1, 2, 3, 4})});
  MemReadStream f(fits.data(), uint32_t(fits.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&f));
  ASSERT_TRUE(ChunkReader_ReadTag(&f));
  ASSERT_TRUE(ChunkReader_ReadHeader(&f, h, 16));
  // A stored size of 20 less the 16 header bytes leaves 4, although the end marker follows in the
  // buffer.
  EXPECT_EQ(ChunkReader_BytesLeft(&f), 4u);
}

TEST(ChunkStream, BadHeadersAndTruncation) {
  Bytes notChunk = {'O', 'r', 'v', 'e', 'x', 'Z', 'l', 'b'};
  MemReadStream a(notChunk.data(), 8);
  EXPECT_FALSE(ChunkReader_ReadFileHeader(&a));
  EXPECT_EQ(a.state, kChunkFailed);

  Bytes file = FileOf({Chunk("ENTI", 16, {})});
  // After the file header and the tag only 6 bytes remain, fewer than the 12 that complete a
  // 16-byte chunk header.
  file.resize(8 + 10);  // cut inside the header
  MemReadStream b(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&b));
  ASSERT_TRUE(ChunkReader_ReadTag(&b));
  uint32_t h[4];
  EXPECT_FALSE(ChunkReader_ReadHeader(&b, h, 16));
  EXPECT_EQ(b.state, kChunkFailed);

  Bytes cut = FileOf({});
  // Two zero bytes are not a zero tag: a file cut there must count as failed, not as ended.
  cut.resize(10);  // a tag of two bytes
  MemReadStream c(cut.data(), uint32_t(cut.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&c));
  EXPECT_FALSE(ChunkReader_ReadTag(&c));
  EXPECT_EQ(c.state, kChunkFailed);
}

TEST(ChunkStream, ReadingPastTheChunkFailsAndLeavesZeros) {
  Bytes body = {1, 0, 0, 0};
  Bytes file = FileOf({Chunk("ENTI", 20, body), Chunk("FOG ", 16, {})});
  MemReadStream r(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  // b starts at 7 so that the 0 checked below proves the refused read wrote its output. Callers
  // can therefore use the value without reading leftovers, but must look at the state to know it
  // is real.
  uint32_t a = 0, b = 7;
  ChunkReader_ReadU32(&r, &a);
  ChunkReader_ReadU32(&r, &b);  // the next chunk's tag would be here
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(r.state, kChunkFailed);
  // A count read after the failure finds no room for its records.
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), 0u);
  EXPECT_FALSE(ChunkReader_SkipToEnd(&r));
}

TEST(ChunkStream, LongerHeadersCarryExtraWords) {
  MemReadStream* w = MemReadStream_Create(64, true);
  const uint32_t extra[2] = {11, 22};
  // Extra header words count in the chunk size: 16 + 8 + 4 = 28. The reader has to ask for the
  // same header length, here 24, or the extra words would be taken for body.
  ASSERT_TRUE(ChunkWriter_BeginChunk(w, ChunkTag("HANM"), 2, 0, extra, 2));
  ChunkWriter_WriteU32(w, 33);
  ASSERT_TRUE(ChunkWriter_EndChunk(w));
  Bytes bytes = Contents(w);
  delete w;
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  uint32_t h[6];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 24));
  EXPECT_EQ(h[1], 28u);
  EXPECT_EQ(h[4], 11u);
  EXPECT_EQ(h[5], 22u);
  EXPECT_EQ(ChunkReader_BytesLeft(&r), 4u);
  EXPECT_FALSE(ChunkReader_ReadHeader(&r, h, 18));  // not a word multiple
}

// Stored strings: {stored bytes, buffer size, expected text, bytes consumed}.
TEST(ChunkStream, PaddedStrings) {
  // Adds the terminator first and pads afterwards, so a text whose length is a multiple of 4 grows
  // by a whole word: "abcd" takes 8 bytes, and the empty text 4.
  auto stored = [](const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    while (b.size() % 4) b.push_back(0);
    return b;
  };
  std::string long3000(3000, 'q');
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t bufferSize;
    std::string expect;
    uint32_t consumed;
  } cases[] = {
      {"four characters take eight bytes", stored("abcd"), 64, "abcd", 8},
      {"empty string is one word", stored(""), 64, "", 4},
      {"null marker reads as empty", {0x00, 0xFF, 0xFF, 0x00}, 64, "", 4},
      {"cut to the buffer, consumed whole", stored("abcdefghij"), 8, "abcdefg", 12},
      {"buffer size rounded down to 4", stored("abcdefghij"), 10, "abcdefg", 12},
      {"3000 characters into 2048 bytes", stored(long3000), 2048, std::string(2047, 'q'), 3004},
  };
  for (Case& c : cases) {
    Bytes data = c.bytes;
    // This word shows that the reader consumed the full stored string, even when the text was cut
    // to fit the buffer; stopping at the cut would read string bytes here.
    Put32(&data, 0xCAFEF00Du);  // the next field
    MemReadStream r(data.data(), uint32_t(data.size()));
    // Filled with X so that a missing terminator would show up as extra characters in the
    // comparison. A size of 10 is rounded down to 8, leaving 7 characters and the terminator.
    std::vector<char> buf(c.bufferSize, 'X');
    EXPECT_EQ(ChunkReader_ReadString(&r, buf.data(), c.bufferSize), c.consumed) << c.what;
    EXPECT_EQ(std::string(buf.data()), c.expect) << c.what;
    uint32_t next = 0;
    ChunkReader_ReadU32(&r, &next);
    EXPECT_EQ(next, 0xCAFEF00Du) << c.what;
  }
}

TEST(ChunkStream, OwnedStringsAreBoundedAndStayInStep) {
  Bytes data(3000, 'z');
  data.push_back(0);
  while (data.size() % 4) data.push_back(0);
  Put32(&data, 0x12345678u);
  MemReadStream r(data.data(), uint32_t(data.size()));
  String s;
  // The 3000 characters and terminator take 3004 bytes in the stream. All of them are consumed
  // although the String keeps only kChunkMaxStringBytes - 1 characters.
  EXPECT_EQ(ChunkReader_ReadStringOwned(&r, &s), 3004u);
  EXPECT_EQ(s.length, int32_t(kChunkMaxStringBytes - 1));
  uint32_t next = 0;
  ChunkReader_ReadU32(&r, &next);
  EXPECT_EQ(next, 0x12345678u);

  // Inside a chunk, a string without its terminator stops at the chunk's end.
  Bytes unterminated = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  MemReadStream c(unterminated.data(), 8);
  // Entering a body of 8 bytes gives the string read a chunk end to stop at; reaching it without a
  // zero byte fails the stream.
  ChunkReader_EnterBody(&c, 8);
  String t;
  ChunkReader_ReadStringOwned(&c, &t);
  EXPECT_EQ(c.state, kChunkFailed);
}

TEST(ChunkStream, WriterCutsOverlongStringsToWhatReadersAccept) {
  MemReadStream* w = MemReadStream_Create(16, true);
  std::string big(5000, 'k');
  // The limit includes the terminator, so the last byte within it is 0 and the null marker of the
  // next string follows directly, with no padding between.
  EXPECT_EQ(ChunkWriter_WriteCString(w, big.c_str()), kChunkMaxStringBytes);
  EXPECT_EQ(ChunkWriter_WriteCString(w, nullptr), 4u);
  Bytes bytes = Contents(w);
  delete w;
  ASSERT_EQ(bytes.size(), kChunkMaxStringBytes + 4);
  EXPECT_EQ(bytes[kChunkMaxStringBytes - 1], 0);
  uint32_t marker;
  memcpy(&marker, bytes.data() + kChunkMaxStringBytes, 4);
  EXPECT_EQ(marker, kChunkNullString);
}

TEST(MemReadStream, AllOrNothingAndBufferRules) {
  uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  MemReadStream r(src, 6);
  uint8_t dst[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // A read that does not fit copies nothing and moves nothing: 8 bytes are asked of 6, so dst
  // keeps its 9s. The skip of 4 with 2 bytes left behaves the same way. Peeking also leaves the
  // position and the chunk byte count as they were.
  EXPECT_EQ(r.Read(8, dst), 0u);
  EXPECT_EQ(dst[0], 9);
  EXPECT_EQ(r.Tell(), 0u);
  EXPECT_EQ(r.PeekU32(), 0x04030201u);
  EXPECT_EQ(r.Tell(), 0u);
  EXPECT_EQ(r.chunkBytes, 0u);
  EXPECT_EQ(r.Read(4, dst), 4u);
  EXPECT_EQ(r.Skip(4), 0u);
  EXPECT_EQ(r.Skip(2), 2u);
  EXPECT_EQ(r.Write(1, dst), 0u) << "external buffers refuse writes";
  EXPECT_EQ(r.GetFileIndex(), -1);

  MemReadStream* fixed = MemReadStream_Create(4, false);
  EXPECT_EQ(fixed->Write(4, src), 4u);
  EXPECT_EQ(fixed->Write(1, src), 0u);
  // The arguments are count, source and offset. Two bytes at offset 3 would end at 5 in a buffer
  // of 4 and are refused whole; at offset 2 they just fit.
  EXPECT_EQ(fixed->WriteAt(2, src, 3), 0u);
  EXPECT_EQ(fixed->WriteAt(2, src + 4, 2), 2u);
  EXPECT_EQ(fixed->data[3], 6);
  delete fixed;

  MemReadStream* grow = MemReadStream_Create(4, true);
  std::vector<uint8_t> big(1000, 7);
  EXPECT_EQ(grow->Write(uint32_t(big.size()), big.data()), 1000u);
  EXPECT_GE(grow->size, 1000u);
  EXPECT_EQ(grow->chunkBytes, 1000u);
  delete grow;
}

TEST(MemReadStream, GrowAddsTheFirstDoubledCapacityAboveTheRequest) {
  struct Case {
    uint32_t capacity, extra, grown;
  } cases[] = {
      {16, 4, 48},     // one doubling already exceeds 4
      {16, 32, 80},    // 32 does not exceed 32: 64 is added
      {4, 996, 1028},  // 8, 16, ... 1024
  };
  for (const Case& c : cases) {
    MemReadStream* s = MemReadStream_Create(c.capacity, true);
    // The doubled value is added to the old capacity and does not replace it: 16 grows by 32 to
    // 48, and 4 grows by 1024 to 1028.
    ASSERT_TRUE(MemReadStream_Grow(s, c.extra));
    EXPECT_EQ(s->size, c.grown) << c.capacity << " + " << c.extra;
    delete s;
  }
  MemReadStream* fixed = MemReadStream_Create(16, false);
  EXPECT_FALSE(MemReadStream_Grow(fixed, 4));
  EXPECT_EQ(fixed->size, 16u);
  delete fixed;
}

TEST(CursorStream, WritesPatchOnlyWhatWasReached) {
  uint8_t buf[32] = {};
  uint8_t* cursor = buf;
  // The stream advances the caller's own pointer, so after the 16-byte header and one word, cursor
  // stands at buf + 20. EndChunk fills in the size at offset 4 by writing back into bytes already
  // reached.
  CursorStream w(&cursor, sizeof buf, false);
  ASSERT_TRUE(ChunkWriter_BeginChunk(&w, ChunkTag("ABCD"), 1, 0));
  ChunkWriter_WriteU32(&w, 5);
  ASSERT_TRUE(ChunkWriter_EndChunk(&w));
  EXPECT_EQ(cursor, buf + 20);
  uint32_t size;
  memcpy(&size, buf + 4, 4);
  EXPECT_EQ(size, 20u);
  uint32_t v = 1;
  EXPECT_EQ(w.WriteAt(4, &v, 20), 0u) << "beyond the position reached";
  uint8_t big[16] = {};
  // Position 20 plus 16 is 36, beyond the capacity of 32, so nothing is written and the position
  // stays at 20.
  EXPECT_EQ(w.Write(16, big), 0u) << "beyond the capacity";
  // A peek past what was written reads ahead without reaching: WriteAt may
  // not patch those bytes afterwards.
  EXPECT_EQ(w.PeekU32(), 0u);
  EXPECT_EQ(w.Tell(), 20u);
  EXPECT_EQ(w.reached, 20u);
  EXPECT_EQ(w.WriteAt(4, &v, 20), 0u) << "a peek is not a write";
  EXPECT_EQ(w.WriteAt(4, &v, 16), 4u) << "bytes that were written can be patched";

  uint8_t* rc = buf;
  // In read mode both kinds of write are refused. The patch above changed only the body word at
  // offset 16, so the header still says 20 and the skip ends exactly there.
  CursorStream r(&rc, 20, true);
  EXPECT_EQ(r.PeekU32(), ChunkTag("ABCD"));
  EXPECT_EQ(rc, buf);
  EXPECT_EQ(r.Write(4, &v), 0u);
  EXPECT_EQ(r.WriteAt(4, &v, 0), 0u);
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
  EXPECT_EQ(rc, buf + 20);
}

TEST(MemoryStream, CheckpointRoundTripAndOverflow) {
  MemoryStream* ms = MemoryStream_Create(64);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ms->Data()) % 16, 0u);
  // Passing true writes the 8-byte file header at once, which is why Tell counts 8 + 20 after the
  // chunk.
  ms->BeginWrite(true);
  MemoryStreamWriter w(ms);
  ASSERT_TRUE(ChunkWriter_BeginChunk(&w, ChunkTag("SAVE"), 2, 0));
  ChunkWriter_WriteU32(&w, 42);
  ASSERT_TRUE(ChunkWriter_EndChunk(&w));
  EXPECT_EQ(w.Tell(), 8u + 20u);
  ASSERT_TRUE(ms->WriteEndMarker());

  ms->BeginRead();
  MemoryStreamReader r(ms);
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  EXPECT_EQ(r.PeekU32(), ChunkTag("SAVE"));
  EXPECT_EQ(r.Tell(), 8u) << "a peeked word is not consumed";
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.lastTag, ChunkTag("SAVE"));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  EXPECT_EQ(h[1], 20u);
  uint32_t v = 0;
  ChunkReader_ReadU32(&r, &v);
  EXPECT_EQ(v, 42u);
  ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
  EXPECT_FALSE(ChunkReader_ReadTag(&r));
  EXPECT_EQ(r.state, kChunkEnd);

  // A chunk that does not fit: nothing partial is reported as whole.
  ms->BeginWrite(true);
  MemoryStreamWriter w2(ms);
  ASSERT_TRUE(ChunkWriter_BeginChunk(&w2, ChunkTag("SAVE"), 2, 0));
  uint8_t big[64] = {};
  EXPECT_EQ(w2.Write(sizeof big, big), 0u);
  EXPECT_EQ(ms->BytesWritten(), 24u);
  EXPECT_FALSE(ChunkWriter_EndChunk(&w2));
  EXPECT_EQ(w2.state, kChunkFailed);
  EXPECT_TRUE(ms->overflowed);

  EXPECT_EQ(ms->Reserve(-1), nullptr);
  EXPECT_EQ(ms->Reserve(int32_t(ms->SpaceLeft()) + 1), nullptr);
  // Reserving exactly the remaining space succeeds even after the overflow, and leaves none. In
  // WriteAt below, the source comes first, then count and offset: 62 + 4 is 66, past the 64 bytes
  // now written.
  EXPECT_NE(ms->Reserve(int32_t(ms->SpaceLeft())), nullptr);
  EXPECT_EQ(ms->SpaceLeft(), 0u);
  EXPECT_FALSE(ms->WriteAt(big, 4, 62)) << "past the bytes written";
  MemoryStream_Destroy(ms);
}

TEST(MemoryStream, ReaderShortReadsAreZeroFilled) {
  MemoryStream* ms = MemoryStream_Create(16);
  ms->BeginWrite(false);
  const uint8_t two[2] = {0xAA, 0xBB};
  ms->Write(two, 2);
  ms->BeginRead();
  MemoryStreamReader r(ms);
  // Unlike MemReadStream, this reader hands out a partial read: it returns the 2 bytes that exist
  // and zeroes the rest, so callers must compare the returned count. The peek pads its word the
  // same way and consumes nothing.
  EXPECT_EQ(r.PeekU32(), 0xBBAAu);
  uint8_t out[4] = {1, 1, 1, 1};
  EXPECT_EQ(r.Read(4, out), 2u);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  MemoryStream_Destroy(ms);
}

}  // namespace

// What is left is the chunk's rest inside a chunk and the buffer's rest
// outside one; a checked skip never moves past either.
TEST(ChunkStream, BytesAvailableAndCheckedSkipStopAtWhatIsLeft) {
  Bytes body = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes file = FileOf({Chunk("FOG ", 24, body)});
  MemReadStream r(file.data(), uint32_t(file.size()));
  // The file has 8 + 24 + 16 = 48 bytes. Outside a chunk the buffer's end is the bound; once the
  // header is read, the bound becomes the 8 body bytes.
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), file.size());
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), file.size() - 8);
  ASSERT_TRUE(ChunkReader_ReadTag(&r));
  uint32_t h[4];
  ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, 16));
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), 8u);
  EXPECT_TRUE(ChunkReader_SkipChecked(&r, 4));
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), 4u);
  // Only 4 body bytes are left, so skipping 5 fails although the end marker's bytes lie beyond. A
  // failed stream reports 0 available, which stops a later count from being accepted.
  EXPECT_FALSE(ChunkReader_SkipChecked(&r, 5));
  EXPECT_EQ(r.state, kChunkFailed);
  EXPECT_EQ(ChunkReader_BytesAvailable(&r), 0u);

  // A bare buffer: its own length bounds the skip.
  MemReadStream bare(body.data(), uint32_t(body.size()));
  EXPECT_TRUE(ChunkReader_SkipChecked(&bare, 6));
  EXPECT_EQ(ChunkReader_BytesAvailable(&bare), 2u);
  EXPECT_FALSE(ChunkReader_SkipChecked(&bare, 3));
  EXPECT_EQ(bare.state, kChunkFailed);
}
