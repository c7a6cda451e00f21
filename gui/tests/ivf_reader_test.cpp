// The IVF reader on files from the IVF writer: header checks, the frame
// duration, frame sizes at and past the buffer, truncation and decoding.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/movies/ivf_reader.h"
#include "tools/ivf_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Encoded once, on the first call; a case that edits a frame works on its own copy.
const std::vector<IvfFrame>& Bars32() {
  static const std::vector<IvfFrame> frames = IvfWriter_EncodeBars(32, 32, 3, 25);
  return frames;
}

struct ReaderCase {
  const char* name;
  Bytes file;
  bool open;
  uint32_t framesRead;  // before the first false
  int32_t status;       // after the last read
  uint32_t rate;
  int64_t durationNs;
  const char* error;  // part of the kept message ("" = none)
};

class IvfReaderTest : public RootedTest {
 protected:
  void SetUp() override { reader = IvfReader_Create(); ASSERT_NE(reader, nullptr); }
  void TearDown() override { IvfReader_Destroy(reader); }
  // Written as FMV/Test.ivf but opened as fmv\test.ivf, so the lookup has to ignore case and take
  // backslashes. Whether the open succeeded is left unchecked, as some files are meant to be
  // refused.
  void Play(const Bytes& file) {
    ASSERT_TRUE(roots.WriteGameFile("FMV/Test.ivf", file.data(), file.size()));
    IvfReader_Open(reader, "fmv\\test.ivf");
  }
  IvfReader* reader = nullptr;
};

TEST_F(IvfReaderTest, HeadersFrameSizesAndTruncation) {
  ASSERT_EQ(Bars32().size(), 3u);
  const Bytes good = IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 3), Bars32());
  Bytes notDkif = good;
  notDkif[3] = 'G';
  Bytes truncated = good;
  // Cuts the last frame's data while its size field keeps the full length, so frames 1 and 2 still
  // read.
  truncated.resize(truncated.size() - 3);
  std::vector<IvfFrame> exact = Bars32(), over = Bars32(), empty = Bars32();
  // A frame of exactly the limit must still decode despite its zero padding; one byte more must be
  // refused.
  exact[0].data.resize(kIvfMaxFrameBytes, 0);
  exact[0].size = kIvfMaxFrameBytes;
  over[1].data.resize(kIvfMaxFrameBytes + 1, 0);
  over[1].size = kIvfMaxFrameBytes + 1;
  empty[1].data.clear();
  empty[1].size = 0;
  Bytes huge = IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 3), Bars32());
  // The IVF file header takes 32 bytes and a frame header starts with its 4-byte size, so these
  // bytes are the first frame's size. As -1 it would pass a signed check against the upper limit.
  huge[32] = huge[33] = huge[34] = huge[35] = 0xFF;  // a negative size read as signed

  std::vector<ReaderCase> cases;
  cases.push_back({"25/1", good, true, 3, 0, 25, 40000000, ""});
  // Single precision gives 33333336 ns for 1 / 30 s, where whole-number division would give
  // 33333333.
  cases.push_back({"30000/1001", IvfWriter_File(IvfWriter_Header(30000, 1001, 32, 32, 3), Bars32()), true, 3, 0,
                   30, 33333336, ""});
  cases.push_back({"rate 0", IvfWriter_File(IvfWriter_Header(0, 1, 32, 32, 3), Bars32()), false, 0, 0, 0, 0,
                   "no frame rate"});
  cases.push_back({"scale 0", IvfWriter_File(IvfWriter_Header(25, 0, 32, 32, 3), Bars32()), false, 0, 0, 0, 0,
                   "no frame rate"});
  cases.push_back({"rate below scale - 1", IvfWriter_File(IvfWriter_Header(5, 10, 32, 32, 3), Bars32()), false,
                   0, 0, 0, 0, "no frame rate"});
  // One byte less than the file header, with the signature intact, so only the length can give it
  // away.
  cases.push_back({"short header", Bytes(good.begin(), good.begin() + 31), false, 0, 0, 0, 0,
                   "this is not an IVF file: 'fmv\\test.ivf'"});
  cases.push_back({"not DKIF", notDkif, false, 0, 0, 0, 0, "this is not an IVF file"});
  cases.push_back({"frame of 2 MB", IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 3), exact), true, 3, 0, 25,
                   40000000, ""});
  cases.push_back({"frame over 2 MB", IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 3), over), true, 1, -1, 25,
                   40000000, "Frame 2 data too big for example code buffer"});
  cases.push_back({"size 0xFFFFFFFF", huge, true, 0, -1, 25, 40000000, "Frame 1 data too big"});
  cases.push_back({"truncated last frame", truncated, true, 2, -1, 25, 40000000,
                   "Frame 3 failed to read complete frame"});
  cases.push_back({"empty frame", IvfWriter_File(IvfWriter_Header(25, 1, 32, 32, 3), empty), true, 1, -1, 25,
                   40000000, "Frame 2 failed to decode"});
  // One reader serves all the rows, and the row expecting Frame 1 follows one expecting Frame 2,
  // so the frame count has to restart with each open.
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.file);
    EXPECT_EQ(reader->isOpen, c.open ? 1 : 0);
    uint32_t frames = 0;
    while (IvfReader_ReadFrame(reader)) ++frames;
    EXPECT_EQ(frames, c.framesRead);
    // Status tells the kinds of false apart: 0 at the end of the file or for a refused one, -1 for
    // a frame that failed.
    EXPECT_EQ(reader->status, c.status);
    EXPECT_FALSE(IvfReader_ReadFrame(reader));  // stays ended
    if (c.open) {
      EXPECT_EQ(reader->rate, c.rate);
      EXPECT_EQ(reader->frameDurationNs, c.durationNs);
    }
    EXPECT_NE(std::strstr(reader->error, c.error), nullptr) << reader->error;
    IvfReader_Close(reader);
  }
}

TEST_F(IvfReaderTest, MissingAndOverlongPathsStayClosed) {
  IvfReader_Open(reader, "FMV\\none.ivf");
  EXPECT_EQ(reader->isOpen, 0);
  EXPECT_STREQ(reader->error, "unable to open file: 'FMV\\none.ivf'");
  EXPECT_FALSE(IvfReader_ReadFrame(reader));
  IvfReader_Open(reader, std::string(600, 'a').c_str());
  EXPECT_EQ(reader->isOpen, 0);
  EXPECT_FALSE(IvfReader_ReadFrame(reader));
}

TEST_F(IvfReaderTest, DecodesTheBarsAtOddSizes) {
  // 641 x 361: chroma planes hold (w + 1) / 2 samples; the bars' centres
  // come back close to the colours written.
  Play(IvfWriter_BarsFile(641, 361, 2, 25, 1));
  ASSERT_TRUE(IvfReader_ReadFrame(reader));
  ASSERT_TRUE(reader->hasImage);
  EXPECT_EQ(reader->image.width, 641u);
  EXPECT_EQ(reader->image.height, 361u);
  const IvfImage& im = reader->image;
  const uint8_t* y = im.planes[0] + 100 * im.strides[0];
  EXPECT_NEAR(y[40], 180, 4);     // white 75 %: 16 + 219 x 0.749
  EXPECT_NEAR(y[600], 16, 4);     // black
  // Chroma has half the luma resolution, so column 260 of row 50 covers luma column 520 of row
  // 100. Blue at 75 % gives U = 128 + 112 x 0.75 = 212.
  EXPECT_NEAR(im.planes[1][50 * im.strides[1] + 260], 212, 6);  // blue: U high
  EXPECT_TRUE(IvfReader_ReadFrame(reader));
  EXPECT_FALSE(IvfReader_ReadFrame(reader));
}

TEST_F(IvfReaderTest, ASizeChangeGivesTheNewSize) {
  std::vector<IvfFrame> frames = IvfWriter_EncodeBars(64, 36, 2, 25);
  const std::vector<IvfFrame> bigger = IvfWriter_EncodeBars(160, 90, 2, 25);
  frames.insert(frames.end(), bigger.begin(), bigger.end());
  // The header announces 64 x 36 for all four frames, so the 160 x 90 seen later can only come
  // from the frames themselves.
  Play(IvfWriter_File(IvfWriter_Header(25, 1, 64, 36, 4), frames));
  ASSERT_TRUE(IvfReader_ReadFrame(reader));
  EXPECT_EQ(reader->image.width, 64u);
  ASSERT_TRUE(IvfReader_ReadFrame(reader));
  ASSERT_TRUE(IvfReader_ReadFrame(reader));
  EXPECT_EQ(reader->image.width, 160u);
  EXPECT_EQ(reader->image.height, 90u);
}

// The effective rate is not rate / scale: 50/2 expects 50. Rows with a scale above 1 fit
// whole-number division by scale - 1: 50 / 1 = 50 and 30000 / 1000 = 30. The refused 5/10 file
// above fits too, as 5 / 9 gives 0.
TEST(IvfFrameDuration, RatesAndScales) {
  struct { uint32_t rate, scale, effective; int64_t ns; } cases[] = {
      {25, 1, 25, 40000000}, {30, 1, 30, 33333336}, {30000, 1001, 30, 33333336},
      {50, 2, 50, 20000000}, {0, 1, 0, 0},          {25, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so the zero rows pass only if the function writes its
    // result.
    uint32_t effective = 99;
    EXPECT_EQ(Ivf_FrameDurationNs(c.rate, c.scale, &effective), c.ns) << c.rate << "/" << c.scale;
    EXPECT_EQ(effective, c.effective);
  }
}
}  // namespace
