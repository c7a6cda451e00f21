// The container decoders over memory: every coding decodes what the writers
// made, whatever the read sizes; the Huffman code rules; refused headers.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/memory/heap.h"
#include "resources/container_codec.h"
#include "resources/container_huffman.h"
#include "resources/container_lzma.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes a whole container (magic included) with reads of `step` bytes.
// Returns false when the header is refused.
bool DecodeAll(const Bytes& file, uint32_t step, Bytes* out) {
  if (file.size() < 8) return false;
  ContainerMemoryInput in(file.data() + 8, file.size() - 8);
  ContainerDecoder dec;
  bool ok = Codec_Init(&dec, Container_CodecForMagic(file.data()), &in, "test");
  if (ok) {
    std::vector<uint8_t> buf(step);
    for (;;) {
      uint32_t n = Codec_Read(&dec, buf.data(), step);
      out->insert(out->end(), buf.begin(), buf.begin() + n);
      if (n < step) break;
    }
  }
  Codec_Release(&dec);
  return ok;
}

struct CodingCase {
  const char* name;
  Bytes (*encode)(const Bytes&);
};
// Test names and messages show the case by its name, not as object bytes.
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.name; }

const CodingCase kCodings[] = {
    {"Cmp", [](const Bytes& f) { return ContainerWriter_Cmp(f); }},
    {"Zlb", [](const Bytes& f) { return ContainerWriter_Zlb(f); }},
    {"ZbbOneBlock", [](const Bytes& f) { return ContainerWriter_Zbb(f, 1u << 30); }},
    {"ZbbManyBlocks", [](const Bytes& f) { return ContainerWriter_Zbb(f, 5000); }},
    {"LzmUnknownSize", [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kUnknownSizeWithMarker); }},
    {"LzmKnownSizeMarker", [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kKnownSizeWithMarker); }},
    {"LzmKnownSizeNoMarker", [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kKnownSizeNoMarker); }},
};

class ContainerRoundTrip : public ::testing::TestWithParam<CodingCase> {};

TEST_P(ContainerRoundTrip, DecodesTheChunkFileAtEveryReadSize) {
  const Bytes file = ChunkBuilder_SampleFile(150000, 3);
  const Bytes container = GetParam().encode(file);
  ASSERT_GT(container.size(), 8u);
  // 1 and 7 cross every internal buffer edge; 20000 takes the direct path
  // past the 16 KB output buffer; the last reads everything at once.
  for (uint32_t step : {1u, 7u, 4096u, 20000u, uint32_t(file.size() + 100)}) {
    SCOPED_TRACE(step);
    Bytes out;
    ASSERT_TRUE(DecodeAll(container, step, &out));
    EXPECT_EQ(out, file);
  }
}

INSTANTIATE_TEST_SUITE_P(AllCodings, ContainerRoundTrip, ::testing::ValuesIn(kCodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerMagic, NamesTheCodecWithoutCase) {
  struct Case {
    const char* magic;
    int32_t codec;
  } cases[] = {
      {"Orvex   ", 0}, {"ORVEX   ", 0}, {"OrvexCmp", 1}, {"orvexzlb", 2}, {"ORVEXZLB", 2},
      {"OrvexZbb", 3}, {"OrvexLzm", 6}, {"OrvexLZM", 6}, {"OrvexZip", -1}, {"Orvex\0\0\0", -1},
      {"Xrvex   ", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Container_CodecForMagic(reinterpret_cast<const uint8_t*>(c.magic)), c.codec) << c.magic;
  }
}

TEST(Huffman, CountsMustMakeOneCompleteCodeOfAtMost256Codes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> lengthCounts;  // (length, count)
    bool valid;
  } cases[] = {
      {"two 1-bit codes", {{1, 2}}, true},
      {"1, 2, 3, 3", {{1, 1}, {2, 1}, {3, 2}}, true},
      {"256 codes of 8 bits", {{8, 256}}, true},
      {"mixed up to 11 bits", {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 2}},
       true},
      {"no codes", {}, false},
      {"one 1-bit code", {{1, 1}}, false},
      {"incomplete", {{1, 1}, {2, 1}}, false},
      {"oversubscribed", {{1, 2}, {2, 1}}, false},
      {"huge count wraps nothing", {{1, 0x80000002u}}, false},
      {"complete but 2048 codes", {{11, 2048}}, false},
      {"complete but 257 codes", {{8, 254}, {9, 3}, {10, 0}, {11, 4}}, false},
  };
  for (const auto& c : cases) {
    uint32_t counts[11] = {};
    for (auto [len, n] : c.lengthCounts) counts[len - 1] = n;
    EXPECT_EQ(Huffman_CheckCounts(counts) == nullptr, c.valid) << c.name;
    uint32_t table[2048];
    std::memset(table, 0xAB, sizeof table);
    uint8_t symbols[256] = {};
    EXPECT_EQ(Huffman_BuildTable(counts, symbols, table), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(table[0], 0xABABABABu) << c.name << ": a refused code leaves the table as it was";
    }
  }
}

TEST(Huffman, TwoOneBitCodesTakeTheLastSymbolForBitZero) {
  // Header by hand: 4 bytes of code words, 6 decoded bytes, two 1-bit codes.
  const char* magic = "OrvexCmp";
  Bytes f(magic, magic + 8);
  auto u32 = [&f](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  u32(4);
  u32(6);
  u32(2);
  for (int i = 1; i < 11; ++i) u32(0);
  uint8_t symbols[256] = {};
  symbols[255] = 'A';
  symbols[254] = 'B';
  f.insert(f.end(), symbols, symbols + 256);
  u32(0x26);  // bits LSB first: 0 1 1 0 0 1 -> A B B A A B
  Bytes out;
  ASSERT_TRUE(DecodeAll(f, 64, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "ABBAAB");

  // The decoder stops at the decoded size even though bits remain.
  f[12] = 3;
  out.clear();
  ASSERT_TRUE(DecodeAll(f, 64, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "ABB");

  // A decoded size past what the code words hold stops at their end: 4
  // bytes are 32 one-bit codes, never more.
  f[12] = 40;
  out.clear();
  ASSERT_TRUE(DecodeAll(f, 64, &out));
  EXPECT_EQ(out.size(), 32u);
}

// Lengths 1, 2, 3, 3, worked by hand from the canonical, bit-reversed build:
// A = 0, B = 01, C = 011, D = 111 read from table-index bit 0 upwards, each
// entry repeated every 2^length indices. Pinned against the stored layout,
// not against our writer.
TEST(Huffman, MultiBitCodesFollowTheStoredLayout) {
  uint32_t counts[11] = {1, 1, 2};
  uint8_t symbols[256] = {};
  symbols[255] = 'A';  // the last byte is the symbol of the first code
  symbols[254] = 'B';
  symbols[253] = 'C';
  symbols[252] = 'D';
  static uint32_t table[kHuffmanTableSize];
  ASSERT_TRUE(Huffman_BuildTable(counts, symbols, table));
  const uint32_t first8[8] = {0x4101, 0x4202, 0x4101, 0x4303, 0x4101, 0x4202, 0x4101, 0x4403};
  for (uint32_t i = 0; i < kHuffmanTableSize; ++i) ASSERT_EQ(table[i], first8[i % 8]) << "index " << i;

  // The same code in a container: "ABCDA" is the bits 0 10 110 111 0 read
  // least significant first, the word 0x000001DA.
  const char* magic = "OrvexCmp";
  Bytes f(magic, magic + 8);
  auto u32 = [&f](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  u32(4);
  u32(5);
  for (uint32_t c : counts) u32(c);
  f.insert(f.end(), symbols, symbols + 256);
  u32(0x1DA);
  Bytes out;
  ASSERT_TRUE(DecodeAll(f, 64, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "ABCDA");
}

TEST(Huffman, SkewedDataStillGetsCodesOfAtMost11Bits) {
  // Fibonacci frequencies over 30 symbols give an unlimited Huffman tree far
  // deeper than 11; the writer must limit it and the decoder accept it.
  Bytes file;
  uint64_t a = 1, b = 1;
  for (int s = 0; s < 30; ++s) {
    for (uint64_t i = 0; i < a; ++i) file.push_back(uint8_t('A' + s));
    uint64_t c = a + b;
    a = b;
    b = c;
    if (file.size() > 400000) break;
  }
  uint64_t freq[256] = {};
  for (uint8_t c : file) ++freq[c];
  uint8_t lengths[256];
  ContainerWriter_HuffmanLengths(freq, lengths, 11);
  uint64_t space = 0;
  for (int s = 0; s < 256; ++s) {
    EXPECT_LE(lengths[s], 11);
    EXPECT_EQ(lengths[s] != 0, freq[s] != 0) << s;
    if (lengths[s]) space += uint64_t(1) << (11 - lengths[s]);
  }
  EXPECT_EQ(space, 2048u);
  Bytes out;
  ASSERT_TRUE(DecodeAll(ContainerWriter_Cmp(file), 1000, &out));
  EXPECT_EQ(out, file);
}

TEST(Lzma, TheMemoryLimitRefusesALargeDictionaryCleanly) {
  const Bytes file = ChunkBuilder_SampleFile(20000, 5);
  const Bytes lzm = ContainerWriter_Lzm(file, LzmaForm::kUnknownSizeWithMarker, 8u << 20);
  uint64_t old = LzmaDecoder_MemoryLimit();
  LzmaDecoder_SetMemoryLimit(1u << 20);
  Bytes out;
  bool init = DecodeAll(lzm, 4096, &out);
  LzmaDecoder_SetMemoryLimit(old);
  EXPECT_TRUE(!init || out.empty());
  // A known size below the dictionary cuts the dictionary, so the same
  // limit admits a small file with a large declared dictionary.
  LzmaDecoder_SetMemoryLimit(2u << 20);
  out.clear();
  bool known = DecodeAll(ContainerWriter_Lzm(file, LzmaForm::kKnownSizeNoMarker, 8u << 20), 4096, &out);
  LzmaDecoder_SetMemoryLimit(old);
  EXPECT_TRUE(known);
  EXPECT_EQ(out, file);
}

TEST(Lzma, OutputStopsAtTheDeclaredSize) {
  const Bytes file = ChunkBuilder_SampleFile(30000, 6);
  Bytes lzm = ContainerWriter_Lzm(file, LzmaForm::kKnownSizeNoMarker);
  // Declare fewer bytes than the stream holds: the decoder never writes more.
  const uint64_t declared = 1000;
  for (int i = 0; i < 8; ++i) lzm[13 + i] = uint8_t(declared >> (8 * i));
  Bytes out;
  ASSERT_TRUE(DecodeAll(lzm, 300, &out));
  ASSERT_EQ(out.size(), declared);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin()));
}

TEST(ContainerDecoder, OneRecordDecodesFilesOfDifferentCodingsInTurn) {
  const Bytes file = ChunkBuilder_SampleFile(40000, 8);
  const int64_t liveBefore = Heap_LiveBlocks();
  ContainerDecoder dec;
  for (int round = 0; round < 2; ++round) {
    for (const CodingCase& c : kCodings) {
      SCOPED_TRACE(c.name);
      Bytes container = c.encode(file);
      ContainerMemoryInput in(container.data() + 8, container.size() - 8);
      ASSERT_TRUE(Codec_Init(&dec, Container_CodecForMagic(container.data()), &in, "turn"));
      Bytes out(file.size() + 1);
      // Stop half-way: the next Init must start clean anyway.
      uint32_t n = Codec_Read(&dec, out.data(), uint32_t(round ? file.size() / 2 : out.size()));
      EXPECT_EQ(n, round ? file.size() / 2 : file.size());
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, file.begin()));
    }
  }
  Codec_Release(&dec);
  EXPECT_EQ(Heap_LiveBlocks(), liveBefore) << "the decoders gave back every block they took";
}

}  // namespace
