/*
 * Builds WAV and xWMA files in memory, runs them through WavReader_Parse and WaveData_Load, and
 * checks what is accepted, what comes out and where the stream stops. Parser tests mostly go
 * through Parse, which frees the parser's buffers and returns copies; one sets up a WavReader by
 * hand to leave its limit unset. Tests that check messages start the console before parsing and
 * copy its ring before shutting it down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/console.h"
#include "audio/device/wav_reader.h"
#include "audio/tests/audio_test_support.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/text/utf8.h"

namespace {
struct Parsed {
  bool ok = false;
  PlatWaveFormat format;
  uint32_t size = 0;
  std::vector<uint8_t> data;
  std::vector<uint32_t> seek, packets;
  uint32_t endPosition = 0;
};

// Gives the parser the exact file size as its limit. With readData false the data output is null,
// so size is still filled but no samples come back. The caller has to release the parser's buffers
// with AlignedFree; an output left null gives an empty vector.
Parsed Parse(const std::vector<uint8_t>& file, bool readData = true) {
  Parsed p;
  BytesStream s(file);
  uint8_t* data = nullptr;
  uint32_t* seek = nullptr;
  uint32_t* packets = nullptr;
  uint32_t seekCount = 0, packetCount = 0;
  WavReader r;
  r.stream = s.Reader();
  r.limit = file.size();
  r.format = &p.format;
  r.dataSize = &p.size;
  r.data = readData ? &data : nullptr;
  r.seekTable = &seek;
  r.seekCount = &seekCount;
  r.packetTable = &packets;
  r.packetCount = &packetCount;
  p.ok = WavReader_Parse(&r);
  // The data buffer is measured in bytes, the two tables in 32-bit entries. The copies have to
  // come before the frees below.
  if (data) p.data.assign(data, data + p.size);
  if (seek) p.seek.assign(seek, seek + seekCount);
  if (packets) p.packets.assign(packets, packets + packetCount);
  p.endPosition = s.Reader()->Tell();
  AlignedFree(data);
  AlignedFree(seek);
  AlignedFree(packets);
  return p;
}

// Extra bytes follow the 16 fixed format bytes and open with a little-endian size word: {6, 0,
// ...} declares 6.
std::vector<uint8_t> Extra(std::initializer_list<uint8_t> bytes) { return std::vector<uint8_t>(bytes); }
}  // namespace

// Well-formed and hostile files from the writer: what parses, what does not.
TEST(WavReaderTest, FilesFromTheWriterParseOrAreRefused) {
  const std::vector<uint8_t> tone = WavWriter_Tone(2, 48000, 8, 0.5f);
  const std::vector<uint8_t> pcm = WavWriter_PcmFormat(2, 48000, 16);
  // 44 header bytes and 8 frames of 4 bytes make 76; without the last 5 the data chunk still
  // declares 32 bytes but has 27.
  std::vector<uint8_t> cut = WavWriter_PcmFile(2, 48000, 8, 0.5f);
  cut.resize(cut.size() - 5);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool ok;
    uint16_t tag;
  } cases[] = {
      {"PCM", WavWriter_PcmFile(2, 48000, 8, 0.5f), true, 1},
      {"data before fmt", WavWriter_Riff("WAVE", {WavWriter_Chunk("data", tone), WavWriter_Chunk("fmt ", pcm)}), true, 1},
      {"unknown chunk skipped", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", pcm), WavWriter_Chunk("LIST", {1, 2}),
                                                        WavWriter_Chunk("data", tone)}), true, 1},
      {"zero-size chunks", WavWriter_Riff("WAVE", {WavWriter_Chunk("junk", {}), WavWriter_Chunk("fmt ", pcm),
                                                   WavWriter_Chunk("data", {})}), true, 1},
      {"8-bit", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 8)),
                                        WavWriter_Chunk("data", {0, 0})}), false, 0},
      {"24-bit", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 24)),
                                         WavWriter_Chunk("data", {0, 0, 0, 0, 0, 0})}), false, 0},
      {"extensible stereo", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_ExtensibleFormat(2, 48000, 16, 0x3)),
                                                    WavWriter_Chunk("data", tone)}), true, 0xFFFE},
      {"extensible 7.1", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_ExtensibleFormat(8, 48000, 16, 0x63F)),
                                                 WavWriter_Chunk("data", tone)}), false, 0},
      {"ADPCM", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_AdpcmFormat(2, 44100, 512)),
                                        WavWriter_Chunk("data", WavWriter_AdpcmSilence(2, 512, 1))}), true, 2},
      {"truncated", cut, false, 0},
      {"chunk past the RIFF end", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", pcm), WavWriter_ChunkSized("data", tone, 1u << 20)}),
       false, 0},
      {"RIFF size past the file", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", pcm)}, 1000), false, 0},
      {"data past the file under a huge RIFF size",
       WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", pcm), WavWriter_ChunkSized("data", tone, 0xC0000000u)}, 0xFFFFFFF0u),
       false, 0},
      // Refused before its room is taken (the fuzz target's memory limit
      // catches a 2 GB table taken first).
      {"packet table past the file",
       WavWriter_Riff("XWMA", {WavWriter_Chunk("fmt ", WavWriter_RawFormat(0x161, 2, 44100, 6000, 2230, 16)),
                               WavWriter_ChunkSized("dpds", {0, 16, 0, 0}, 0x80000000u)}),
       false, 0},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
      {"XMA2 chunk", WavWriter_Riff("WAVE", {WavWriter_Chunk("XMA2", {0, 0})}), false, 0},
      {"format over 52 bytes", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", std::vector<uint8_t>(54, 0))}), false, 0},
  };
  // A reader without a limit (no file size known) takes no room beyond what
  // a wave loaded whole may hold, whatever a size word says.
  {
    // The size word claims 3.5 GB, and limit stays at its default, so the file's length can't be
    // the reason for refusal. The RIFF size is larger still, so the data chunk doesn't overrun its
    // RIFF either.
    const std::vector<uint8_t> huge =
        WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", pcm), WavWriter_ChunkSized("data", tone, 0xE0000000u)}, 0xFFFFFFF0u);
    BytesStream s(huge);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    PlatWaveFormat format;
    WavReader r;
    r.stream = s.Reader();
    r.format = &format;
    r.dataSize = &size;
    r.data = &data;
    Console_Init();
    Heap_FailAfter(0);  // room asked for fails, and says so
    EXPECT_FALSE(WavReader_Parse(&r));
    Heap_FailAfter(-1);
    EXPECT_EQ(data, nullptr);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
      char buf[256];
      // buf is reused for each line, so the text is copied out. The string is built after both
      // arguments are evaluated, when the conversion has already filled buf.
      lines.emplace_back(buf, Wide_ToUtf8(Console_RingLine(i), buf, sizeof buf));
    }
    Console_Shutdown();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string("Audio: a wave in \"\" refused: sample data over 256 MB to load whole")),
              1);
  }
  for (const Case& c : cases) {
    const Parsed p = Parse(c.file);
    EXPECT_EQ(p.ok, c.ok) << c.name;
    if (c.ok && c.tag) {
      EXPECT_EQ(uint16_t(p.format.tag), c.tag) << c.name;
    }
  }
}

// Format fields that later divide or size buffers are checked at the door.
TEST(WavReaderTest, FormatFieldsOutsideWhatPlaysAreRefused) {
  // Where possible the other fields stay consistent, so the named one causes the refusal: 9
  // channels comes with align 18 and average 48000 x 18. The average of 1000 clashes with 48000 x
  // 4 = 192000. ADPCM sizes include the 16 fixed bytes: 16 + 10 = 26 is 22 + 4 x 1, so that row is
  // about its 0 samples, while 16 + 8 = 24 falls between 22 and 26.
  struct Case {
    const char* name;
    std::vector<uint8_t> fmt;
  } cases[] = {
      {"0 channels", WavWriter_RawFormat(1, 0, 48000, 0, 0, 16)},
      {"9 channels", WavWriter_RawFormat(1, 9, 48000, 48000 * 18, 18, 16)},
      {"rate 0", WavWriter_RawFormat(1, 2, 0, 0, 4, 16)},
      {"align 0", WavWriter_RawFormat(1, 2, 48000, 192000, 0, 16)},
      {"PCM align not channels x 2", WavWriter_RawFormat(1, 2, 48000, 48000 * 6, 6, 16)},
      {"PCM average not rate x align", WavWriter_RawFormat(1, 2, 48000, 1000, 4, 16)},
      {"ADPCM 0 samples per block", WavWriter_RawFormat(2, 1, 22050, 11155, 256, 4,
                                                        Extra({6, 0, 0, 0, 1, 0, 0, 1, 0, 0}))},
      {"ADPCM size not 22 + 4n", WavWriter_RawFormat(2, 1, 22050, 11155, 256, 4, Extra({6, 0, 0xF4, 1, 2, 0, 0, 1}))},
      {"XMA2 not 52 bytes", WavWriter_RawFormat(0x166, 2, 48000, 1, 2048, 16)},
      {"unknown tag", WavWriter_RawFormat(0x55, 2, 48000, 16000, 1, 0)},
  };
  for (const Case& c : cases) {
    // The data chunk is well formed, so a refusal has to come from the format.
    const std::vector<uint8_t> file =
        WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", c.fmt), WavWriter_Chunk("data", {0, 0, 0, 0})});
    EXPECT_FALSE(Parse(file).ok) << c.name;
  }
}

// Without a data output the parse stops at "data"; the xWMA packet table
// and the XMA2 seek table (big-endian) are read into their outputs.
TEST(WavReaderTest, TablesAndTheHeaderOnlyParse) {
  // 100 mono samples of 2 bytes are 200 bytes. The stream stops after 12 bytes of RIFF header, 8 +
  // 16 of format chunk and the 8-byte data header: 44, where the samples begin.
  const Parsed header = Parse(WavWriter_PcmFile(1, 22050, 100, 0.5f), false);
  EXPECT_TRUE(header.ok);
  EXPECT_EQ(header.size, 200u);
  EXPECT_TRUE(header.data.empty());
  EXPECT_EQ(header.endPosition, 44u);

  // Packet entries are little-endian: {0, 16, 0, 0} is 16 x 256 = 4096 and {0, 32, 0, 0} is 8192.
  // The data is one block of 2230 bytes, the format's align.
  const Parsed wma = Parse(WavWriter_Riff(
      "XWMA", {WavWriter_Chunk("fmt ", WavWriter_RawFormat(0x161, 2, 44100, 6000, 2230, 16)),
               WavWriter_Chunk("dpds", {0, 16, 0, 0, 0, 32, 0, 0}), WavWriter_Chunk("data", std::vector<uint8_t>(2230, 1))}));
  ASSERT_TRUE(wma.ok);
  EXPECT_EQ(wma.packets, (std::vector<uint32_t>{4096, 8192}));
  EXPECT_EQ(wma.data.size(), 2230u);

  // These 36 bytes and the 16 fixed ones make the 52 an XMA2 format must have. The size word 34
  // counts what follows it.
  std::vector<uint8_t> xma(36, 0);  // extra size, then the XMA2 fields
  xma[0] = 34;
  xma[34] = 2;  // block count
  const std::vector<uint8_t> fmt = WavWriter_RawFormat(0x166, 2, 48000, 24000, 4, 16, xma);
  // Two entries for two blocks: {0, 0, 1, 0} is 256 when read big-endian; little-endian it would
  // be 65536.
  const Parsed seek = Parse(WavWriter_Riff(
      "WAVE", {WavWriter_Chunk("fmt ", fmt), WavWriter_Chunk("seek", {0, 0, 1, 0, 0, 0, 2, 0}), WavWriter_Chunk("data", {0, 0})}));
  ASSERT_TRUE(seek.ok);
  EXPECT_EQ(seek.seek, (std::vector<uint32_t>{256, 512}));
  // The seek table has to match the block count: one entry against two blocks refuses the file.
  EXPECT_FALSE(Parse(WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", fmt), WavWriter_Chunk("seek", {0, 0, 1, 0}),
                                             WavWriter_Chunk("data", {0, 0})}))
                   .ok);
}

// A stream's header parse (no data read) of a file cut inside its data: the
// chunk that runs past the end is named, and what is there is what plays.
TEST(WavReaderTest, AStreamCutInsideItsDataIsNamed) {
  const std::vector<uint8_t> whole = WavWriter_PcmFile(2, 48000, 1000, 0.5f);  // 44 + 4000 bytes
  // Covers no data at all, cuts inside a 4-byte frame (1 and 3999) and a cut between frames
  // (2000). The size is the exact byte count, not rounded to whole frames.
  for (uint32_t there : {0u, 1u, 2000u, 3999u}) {
    SCOPED_TRACE(there);
    Console_Init();
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 44 + there);
    const Parsed p = Parse(cut, false);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.size, there);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < Console_RingLineCount(); ++i) {
      char buf[256];
      lines.emplace_back(buf, Wide_ToUtf8(Console_RingLine(i), buf, sizeof buf));
    }
    Console_Shutdown();
    const std::string line = "Audio: the data chunk of \"\" runs past the end of its file (" + std::to_string(there) +
                             " of 4000 bytes there)";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);
  }
  Console_Init();
  EXPECT_EQ(Parse(whole, false).size, 4000u);
  EXPECT_EQ(Console_RingLineCount(), 0u) << "a whole file says nothing";
  Console_Shutdown();
}

// The wave table and the current resource context outlive a test, so both are reset; otherwise one
// test could find waves another had created. TearDown also runs when an ASSERT ends the test
// early.
class WaveDataTest : public ::testing::Test {
 protected:
  void TearDown() override {
    WaveData_ClearTable();
    ResourceRegistry_SetCurrentContext(kNoResourceContext);
  }
};

// A resident asset whose RIFF ends before the asset leaves the stream at the
// asset's end; a failed one too, with the wave kept empty.
TEST_F(WaveDataTest, LoadLeavesTheStreamAtTheAssetsEnd) {
  // 84 bytes of RIFF and 24 of filler make an asset of 108, with 0x5A at offset 108. Stopping at
  // 84 would mean the load ended with the RIFF, at 109 that it read into the next asset.
  std::vector<uint8_t> asset = WavWriter_PcmFile(2, 48000, 10, 0.5f);
  const uint32_t riffBytes = uint32_t(asset.size());
  asset.resize(asset.size() + 24, 0xAB);
  asset.push_back(0x5A);  // the next asset's first byte
  BytesStream s(asset);
  // Starts true, so the false checked below must have been written by the call.
  bool there = true;
  WaveData* w = WaveData_FindOrCreate("Sounds\\Shot.wav", &there);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(there);
  ASSERT_TRUE(WaveData_Load(w, s.Reader(), riffBytes + 24, kWaveAssetLooping));
  EXPECT_EQ(s.Reader()->Tell(), riffBytes + 24);
  EXPECT_EQ(uint16_t(w->format.channels), 2);
  EXPECT_EQ(w->buffer.bytes, 40u);
  EXPECT_EQ(w->buffer.flags, kPlatAudioEndOfStream);
  EXPECT_EQ(w->buffer.loopCount, kPlatAudioLoopInfinite);
  EXPECT_TRUE(WaveData_IsReady(w));
  // Names match regardless of case and slash direction, so this finds the first wave instead of
  // creating one.
  EXPECT_EQ(WaveData_FindOrCreate("sounds/shot.wav", &there), w);
  EXPECT_TRUE(there);

  std::vector<uint8_t> bad = WavWriter_PcmFile(2, 48000, 10, 0.5f);
  // Offset 22 is the low byte of the channel count, after 12 bytes of RIFF header, 8 of chunk
  // header and 2 of tag. The high byte is already 0.
  bad[22] = 0;  // 0 channels
  bad.push_back(0x5A);
  BytesStream b(bad);
  WaveData* empty = WaveData_FindOrCreate("bad.wav", &there);
  // The size leaves out the trailing 0x5A. A refused load must leave neither the format it read
  // nor a buffer in the wave.
  EXPECT_FALSE(WaveData_Load(empty, b.Reader(), uint32_t(bad.size() - 1), 0));
  EXPECT_EQ(b.Reader()->Tell(), bad.size() - 1);
  EXPECT_EQ(uint16_t(empty->format.channels), 0);
  EXPECT_EQ(empty->data, nullptr);
}

TEST_F(WaveDataTest, RegisteringASecondObjectKeepsTheFirst) {
  WaveData* first = new WaveData;
  ASSERT_TRUE(WaveData_Register(77, first));
  ASSERT_TRUE(WaveData_Register(77, new WaveData));  // destroyed (ASan sees a leak otherwise)
  EXPECT_EQ(WaveData_Find(77), first);
  // The same pointer again must not be treated as a second object: destroying it would leave a
  // dangling entry in the table.
  ASSERT_TRUE(WaveData_Register(77, first));
  EXPECT_EQ(WaveData_Find(77), first);
}

// A deferred asset reads nothing; outside a resource file there is nowhere
// to read it from later, so it is refused (the stream still passes it).
TEST_F(WaveDataTest, DeferredAssetsOutsideAFileAreRefused) {
  const std::vector<uint8_t> asset = WavWriter_PcmFile(1, 22050, 10, 0.5f);
  BytesStream s(asset);
  bool there = false;
  WaveData* w = WaveData_FindOrCreate("deferred.wav", &there);
  // The asset itself is well formed, so the refusal comes from the deferred flag without a
  // resource file.
  EXPECT_FALSE(WaveData_Load(w, s.Reader(), uint32_t(asset.size()), kWaveAssetDeferred));
  EXPECT_EQ(s.Reader()->Tell(), asset.size());
  EXPECT_EQ(w->data, nullptr);
  EXPECT_EQ(w->fileNameHash, 0u);
}
