// Resource-file slots over real files: every coding reads back the same
// decoded bytes and digest whatever the access pattern; the slot limit;
// stored strings; opening and closing from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/streams/md5.h"
#include "resources/res_file.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the matrix: an encoder and the codec number that ResFile_Codec must report for its
// output. Two rows share 3 and three share 6, so only the name tells every row apart.
struct Coding {
  const char* name;
  int32_t codec;
  Bytes (*encode)(const Bytes&);
};
// Test names and messages show the case by its name, not as object bytes.
void PrintTo(const Coding& c, std::ostream* os) { *os << c.name; }

// The two Zbb rows differ only in block size: 1 << 30 exceeds the sample, which stays in one
// block, while 7000 cuts it into many, so that reads and seeks cross block borders.
const Coding kSlotCodings[] = {
    {"Plain", 0, [](const Bytes& f) { return f; }},
    {"Cmp", 1, [](const Bytes& f) { return ContainerWriter_Cmp(f); }},
    {"Zlb", 2, [](const Bytes& f) { return ContainerWriter_Zlb(f); }},
    {"ZbbOneBlock", 3, [](const Bytes& f) { return ContainerWriter_Zbb(f, 1u << 30); }},
    {"ZbbManyBlocks", 3, [](const Bytes& f) { return ContainerWriter_Zbb(f, 7000); }},
    {"LzmUnknownSize", 6, [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kUnknownSizeWithMarker); }},
    {"LzmKnownSizeMarker", 6, [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kKnownSizeWithMarker); }},
    {"LzmKnownSizeNoMarker", 6, [](const Bytes& f) { return ContainerWriter_Lzm(f, LzmaForm::kKnownSizeNoMarker); }},
};

// Reads [from, to) of the decoded stream in pieces of `step`.
Bytes ReadRange(int32_t slot, uint32_t from, uint32_t to, uint32_t step) {
  Bytes out;
  // This also verifies the probe, skip or seek that came before: from is where the caller expects
  // the slot to stand, and nothing here moves it there.
  EXPECT_EQ(ResFile_Tell(slot), from);
  std::vector<uint8_t> buf(step);
  for (uint32_t at = from; at < to;) {
    uint32_t n = std::min(step, to - at);
    // A failed read returns the bytes so far, so the caller's comparison fails too. A fatal
    // assertion cannot be used in a function that returns a value.
    if (!ResFile_Read(slot, buf.data(), n)) {
      ADD_FAILURE() << "read failed at " << at;
      break;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    at += n;
  }
  return out;
}

Bytes Slice(const Bytes& b, uint32_t from, uint32_t to) { return Bytes(b.begin() + from, b.begin() + to); }

class ResFileMatrix : public ::testing::TestWithParam<Coding> {
 protected:
  TestRoots roots;
};

TEST_P(ResFileMatrix, EveryAccessPatternGivesTheSameBytesAndDigest) {
  const Bytes chunkFile = ChunkBuilder_SampleFile(120000, 11);
  const Bytes file = GetParam().encode(chunkFile);
  ASSERT_TRUE(roots.WriteGameFile("Envs/Matrix.pc", file.data(), file.size()));
  const uint32_t size = uint32_t(chunkFile.size());
  uint8_t expected[16];
  // One digest is expected for all four patterns, even for kSeekToEnd, which reads only the last
  // 16 bytes.
  ContainerWriter_ExpectedDigest(file, chunkFile, expected);

  enum Pattern { kSequential, kSkip, kSeekBack, kSeekToEnd };
  for (Pattern pattern : {kSequential, kSkip, kSeekBack, kSeekToEnd}) {
    for (bool digest : {false, true}) {
      SCOPED_TRACE(testing::Message() << "pattern " << pattern << (digest ? ", digest on" : ", digest off"));
      // Case and "\" differ from the file on disk.
      int32_t slot = ResFile_Open("envs\\MATRIX.pc", digest);
      ASSERT_GE(slot, 0);
      ASSERT_TRUE(ResFile_Probe(slot));
      EXPECT_EQ(ResFile_Codec(slot), GetParam().codec);
      EXPECT_EQ(ResFile_Tell(slot), 8u) << "the first chunk is at 8 in every coding";
      switch (pattern) {
        case kSequential:
          EXPECT_EQ(ReadRange(slot, 8, size, 1000), Slice(chunkFile, 8, size));
          break;
        case kSkip:
          EXPECT_EQ(ReadRange(slot, 8, 100, 13), Slice(chunkFile, 8, 100));
          ASSERT_TRUE(ResFile_Skip(slot, 50000));
          EXPECT_EQ(ReadRange(slot, 50100, size, 20000), Slice(chunkFile, 50100, size));
          break;
        case kSeekBack:
          EXPECT_EQ(ReadRange(slot, 8, 70000, 4096), Slice(chunkFile, 8, 70000));
          // The first move back starts in mid-stream, from 70000 to 300, and the second from the
          // very end to 2, so a slot must be able to go back in both states.
          ASSERT_TRUE(ResFile_Seek(slot, 300));
          EXPECT_EQ(ReadRange(slot, 300, size, 3000), Slice(chunkFile, 300, size));
          ASSERT_TRUE(ResFile_Seek(slot, 2)) << "position 2 lies inside the file header";
          EXPECT_EQ(ReadRange(slot, 2, 40, 5), Slice(chunkFile, 2, 40));
          break;
        case kSeekToEnd: {
          ASSERT_TRUE(ResFile_Seek(slot, size - 16));
          EXPECT_EQ(ReadRange(slot, size - 16, size, 16), Slice(chunkFile, size - 16, size));
          uint8_t extra;
          EXPECT_FALSE(ResFile_Read(slot, &extra, 1)) << "nothing lies past the end";
          break;
        }
      }
      uint8_t got[16] = {};
      // The digest is handed out by the close. With digest off the buffer is still passed, but its
      // contents are not compared.
      ResFile_Close(slot, got);
      if (digest) {
        EXPECT_EQ(0, std::memcmp(got, expected, 16));
      }
      EXPECT_EQ(ResFile_OpenCount(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllCodings, ResFileMatrix, ::testing::ValuesIn(kSlotCodings),
                         [](const auto& info) { return std::string(info.param.name); });

class ResFileTest : public RootedTest {};

TEST_F(ResFileTest, PlainDigestIsTheFileMd5AndSeekingToTheSizeFails) {
  const Bytes file = ChunkBuilder_SampleFile(5000, 2);
  ASSERT_TRUE(roots.WriteGameFile("plain.pc", file.data(), file.size()));
  int32_t slot = ResFile_Open("plain.pc", true);
  ASSERT_TRUE(ResFile_Probe(slot));
  // A seek to the size is refused, yet a skip may end there: further down, 8 plus size - 8 is
  // accepted. The refused skip would have ended 8 bytes past the size.
  EXPECT_FALSE(ResFile_Seek(slot, uint32_t(file.size())));
  EXPECT_FALSE(ResFile_Skip(slot, uint32_t(file.size())));
  EXPECT_EQ(ResFile_Tell(slot), 8u) << "a refused seek or skip leaves the position";
  ASSERT_TRUE(ResFile_Skip(slot, uint32_t(file.size()) - 8));
  uint8_t got[16], want[16];
  // No byte was read through ResFile_Read, so the skipped data must still enter the digest for it
  // to match the MD5 of the whole file.
  ResFile_Close(slot, got);
  Md5_Digest(file.data(), file.size(), want);
  EXPECT_EQ(0, std::memcmp(got, want, 16));
}

TEST_F(ResFileTest, SmallReadsOfAPlainSlotCrossTheWindowBoundary) {
  // A sparse file just over one 32 MB window with known bytes around the
  // boundary, read in every field size from 1 to 17 bytes.
  const uint32_t window = 32u << 20;
  const uint32_t size = window + 64;
  Bytes marks(128);
  // The factor 37 is odd, so the 128 values are all different and a byte taken from the wrong
  // offset shows up.
  for (size_t i = 0; i < marks.size(); ++i) marks[i] = uint8_t(i * 37 + 1);
  const std::string path = roots.GameRoot() + "/big.pc";
  {
    std::ofstream f(path, std::ios::binary);
    f.write("Orvex   ", 8);
  }
  // The inner block has closed the stream, so the header is written before the file grows. The
  // added part reads as zeros.
  std::filesystem::resize_file(path, size);
  {
    // Opening with in as well as out keeps the contents; out alone would empty the file.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(window - 64);
    f.write(reinterpret_cast<const char*>(marks.data()), std::streamsize(marks.size()));
  }
  int32_t slot = ResFile_Open("BIG.pc", false);
  ASSERT_GE(slot, 0);
  ASSERT_TRUE(ResFile_Probe(slot));
  ASSERT_TRUE(ResFile_Seek(slot, window - 64));
  Bytes got;
  uint8_t buf[17];
  // Lengths 1 to 15 add up to 120, and the loop ends there because 16 more would pass the 128
  // marks. The read of 11 bytes covers offsets 55 to 65 and so crosses the boundary at offset 64.
  for (uint32_t n = 1; got.size() + n <= marks.size(); n = n % 17 + 1) {
    ASSERT_TRUE(ResFile_Read(slot, buf, n)) << "at " << got.size();
    got.insert(got.end(), buf, buf + n);
    ASSERT_EQ(ResFile_Tell(slot), window - 64 + got.size());
  }
  EXPECT_TRUE(std::equal(got.begin(), got.end(), marks.begin()));
  // Past the end nothing is copied, and the position stays.
  uint32_t at = ResFile_Tell(slot);
  std::memset(buf, 0xEE, sizeof buf);
  // After 120 bytes the position is 8 short of the size, so this asks for 9: a read that is only
  // partly available must be refused as a whole.
  EXPECT_FALSE(ResFile_Read(slot, buf, size - at + 1));
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(ResFile_Tell(slot), at);
  // A seek back into the first window reads the header again.
  ASSERT_TRUE(ResFile_Seek(slot, 0));
  ASSERT_TRUE(ResFile_Read(slot, buf, 8));
  EXPECT_EQ(0, std::memcmp(buf, "Orvex   ", 8));
  ResFile_Close(slot, nullptr);
}

TEST_F(ResFileTest, ThirteenthOpenFailsUntilASlotIsClosed) {
  const Bytes file = ChunkBuilder_SampleFile(100, 1);
  ASSERT_TRUE(roots.WriteGameFile("a.pc", file.data(), file.size()));
  int32_t slots[kResFileSlotCount];
  for (int32_t& s : slots) {
    s = ResFile_Open("a.pc", false);
    ASSERT_GE(s, 0);
  }
  EXPECT_EQ(ResFile_Open("a.pc", false), -1);
  // This leaves exactly one free slot, which is why the next open must return the same number.
  ResFile_Close(slots[5], nullptr);
  int32_t again = ResFile_Open("a.pc", false);
  EXPECT_EQ(again, slots[5]);
  slots[5] = again;
  for (int32_t s : slots) ResFile_Close(s, nullptr);
  EXPECT_EQ(ResFile_OpenCount(), 0);
  EXPECT_EQ(ResFile_Open("missing.pc", false), -1);
  EXPECT_EQ(ResFile_OpenCount(), 0) << "a failed open gives its slot back";
  ResFile_Close(-1, nullptr);  // ignored
}

TEST_F(ResFileTest, ReadStringConsumesTheWholeStoredString) {
  const std::string longText(2047, 'q');  // the longest a stored string may be
  const std::string text511(511, 'w');
  ChunkBuilder b;
  // Each number after a string reads back right only if that string was consumed to its padded
  // end. The last string has 2100 characters, more than the 2048 bytes searched for a terminator.
  b.FileHeader()
      .String("abcd")
      .U32(0x11111111)
      .String("")
      .NullString()
      .String(longText.c_str())
      .U32(0x22222222)
      .String(text511.c_str())
      .U32(0x33333333)
      .UnterminatedString(std::string(2100, 'z').c_str());
  ASSERT_TRUE(roots.WriteGameFile("strings.pc", b.Bytes().data(), b.Size()));
  int32_t slot = ResFile_Open("strings.pc", false);
  ASSERT_TRUE(ResFile_Probe(slot));
  uint32_t word = 0;
  bool ok = false;

  EXPECT_STREQ(ResFile_ReadString(slot, &ok), "abcd");
  EXPECT_TRUE(ok);
  EXPECT_EQ(ResFile_Tell(slot), 16u) << "four characters take eight bytes";
  ASSERT_TRUE(ResFile_Read(slot, &word, 4));
  EXPECT_EQ(word, 0x11111111u);
  EXPECT_STREQ(ResFile_ReadString(slot), "");
  // A stored null and a failed read are told apart by ok: null comes with true, while the
  // unterminated string at the end gives an empty string with false.
  EXPECT_EQ(ResFile_ReadString(slot, &ok), nullptr) << "the null marker";
  EXPECT_TRUE(ok);

  const char* cut = ResFile_ReadString(slot, &ok);
  ASSERT_NE(cut, nullptr);
  // Only the first 511 characters come back, though all 2048 bytes including the terminator are
  // consumed. A text of exactly 511 comes back whole, as text511 shows.
  EXPECT_EQ(std::string(cut), longText.substr(0, 511));
  ASSERT_TRUE(ResFile_Read(slot, &word, 4));
  EXPECT_EQ(word, 0x22222222u) << "the field after a long string is read right";

  EXPECT_EQ(std::string(ResFile_ReadString(slot)), text511);
  ASSERT_TRUE(ResFile_Read(slot, &word, 4));
  EXPECT_EQ(word, 0x33333333u);

  EXPECT_STREQ(ResFile_ReadString(slot, &ok), "");
  EXPECT_FALSE(ok) << "no terminator within 2048 bytes";
  ResFile_Close(slot, nullptr);
}

TEST_F(ResFileTest, CurrentFileSizeFollowsTheLoaderSlot) {
  const Bytes chunkFile = ChunkBuilder_SampleFile(9000, 4);
  const Bytes zlb = ContainerWriter_Zlb(chunkFile);
  ASSERT_TRUE(roots.WriteGameFile("z.pc", zlb.data(), zlb.size()));
  ASSERT_TRUE(roots.WriteGameFile("p.pc", chunkFile.data(), chunkFile.size()));
  EXPECT_EQ(ResFile_CurrentFileSize(), 0u);
  int32_t z = ResFile_Open("z.pc", false);
  int32_t p = ResFile_Open("p.pc", false);
  ASSERT_TRUE(ResFile_Probe(z));
  ASSERT_TRUE(ResFile_Probe(p));
  ResFile_SetLoaderSlot(z);
  EXPECT_EQ(ResFile_CurrentFileSize(), chunkFile.size()) << "the decoded size, not the file's";
  ResFile_SetLoaderSlot(p);
  EXPECT_EQ(ResFile_CurrentFileSize(), chunkFile.size());
  // Slot z is still open here, yet the size falls to 0: the loader slot does not go back to one
  // set earlier.
  ResFile_Close(p, nullptr);
  EXPECT_EQ(ResFile_CurrentFileSize(), 0u) << "closing the loader's slot ends it";
  ResFile_Close(z, nullptr);
}

// The comparison ignores case and treats both slashes as equal. Only the folder part, here the ten
// characters of Envs\Farm/, is overwritten, so the length stays the same and the rest keeps its
// own spelling.
TEST_F(ResFileTest, MatchFolderPrefixTakesTheSlotsSpelling) {
  ASSERT_TRUE(roots.WriteGameFile("Envs/Farm/level.pc", "Orvex   ", 8));
  int32_t slot = ResFile_Open("Envs\\Farm/level.pc", false);
  ASSERT_GE(slot, 0);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"envs/farm\\tex.dds", "Envs\\Farm/tex.dds"},
      {"ENVS\\FARM\\sub\\a.dds", "Envs\\Farm/sub\\a.dds"},
      {"envs/far", "envs/far"},            // shorter than the folder
      {"other/farm/x.dds", "other/farm/x.dds"},
  };
  for (const Case& c : cases) {
    char path[64];
    std::strcpy(path, c.in);
    ResFile_MatchFolderPrefix(slot, path);
    EXPECT_STREQ(path, c.out) << c.in;
  }
  ResFile_Close(slot, nullptr);
}

TEST_F(ResFileTest, SlotsOpenAndCloseFromSeveralThreads) {
  const Bytes chunkFile = ChunkBuilder_SampleFile(30000, 9);
  const Bytes zlb = ContainerWriter_Zlb(chunkFile);
  ASSERT_TRUE(roots.WriteGameFile("t.pc", zlb.data(), zlb.size()));
  // More threads than slots: some opens find none, and none may read wrong.
  constexpr int kThreads = 16;
  std::atomic<int> opened{0}, refused{0}, wrong{0}, maxOpen{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> buf(chunkFile.size());
      for (int i = 0; i < 30; ++i) {
        int32_t slot = ResFile_Open("t.pc", (i + t) % 2 == 0);
        if (slot < 0) {
          refused++;
          std::this_thread::yield();
          continue;
        }
        opened++;
        int n = ResFile_OpenCount();
        // Raises the maximum without a lock. A failed exchange reloads m with the current value,
        // so the loop ends once n is stored or another thread has stored at least as much.
        for (int m = maxOpen.load(); n > m && !maxOpen.compare_exchange_weak(m, n);) {
        }
        // The probe leaves the position at 8, hence the offset in the buffer and the shortened
        // length. The threads only count errors; the main thread checks the totals after the
        // joins.
        if (!ResFile_Probe(slot) || !ResFile_Read(slot, buf.data() + 8, uint32_t(chunkFile.size() - 8)) ||
            std::memcmp(buf.data() + 8, chunkFile.data() + 8, chunkFile.size() - 8) != 0) {
          wrong++;
        }
        // Closed even after a wrong read, since a kept slot would starve the other threads and
        // spoil the final count.
        ResFile_Close(slot, nullptr);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(opened.load(), 0);
  EXPECT_LE(maxOpen.load(), kResFileSlotCount);
  EXPECT_EQ(opened.load() + refused.load(), kThreads * 30);
  EXPECT_EQ(ResFile_OpenCount(), 0);
  ResFile_ReleaseBuffers();
}

}  // namespace
