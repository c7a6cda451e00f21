/*
 * Checks effect parameter blocks, the chains that hold them and what a chain does to the sound of
 * a voice. Preset bytes built in memory go through the chunk loader, which files chains under
 * their name hash; the tests then compare the raw values in the blocks with the stored ones. A
 * chain id given to a new voice selects the processing it plays through. Chains sit in a global
 * table, so the two fixtures free them in TearDown, while the tests outside the fixtures make no
 * chains and delete the blocks they create.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/audio_install.h"
#include "audio/data/effect_params.h"
#include "audio/effects/bus_dynamics.h"
#include "audio/tests/audio_test_support.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "resources/sound/sound_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/wav_writer.h"

namespace {

// Reads the tag and 16 bytes of header before handing the body to the given loader. False can come
// from the header or from the loader, so the caller also looks at which chains exist afterwards.
bool LoadBlocks(const std::vector<uint8_t>& bytes, bool (*load)(const ChunkHeader&, ChunkReader*)) {
  BytesStream s(bytes);
  ChunkHeader header{};
  header.headerSize = 16;
  if (!ChunkReader_ReadTag(s.Reader()) || !ChunkReader_ReadHeader(s.Reader(), header.words, 16)) return false;
  return load(header, s.Reader());
}

// Both first and count are in floats, not bytes, and nothing checks them against the block's size.
// Floats(eq, 0, 6) copies 24 bytes, which is the whole of a type 0 block.
std::vector<float> Floats(EffectParams* p, uint32_t first, uint32_t count) {
  std::vector<float> out(count);
  std::memcpy(out.data(), static_cast<uint8_t*>(p->Data()) + 4 * first, 4 * count);
  return out;
}

class EffectChainTest : public ::testing::Test {
 protected:
  void SetUp() override { Audio_Install(); }
  void TearDown() override { EffectChains_FreeAll(); }
};

TEST(EffectParamsTest, TypesSizesAndDefaults) {
  // The index is the type id. Type 4 has room for the whole DuckingParams struct, key buffer
  // pointer included, which is why the struct can be copied out of it further down.
  const uint32_t sizes[8] = {24, 12, 16, 20, 32, 16, 104, 16};
  for (uint32_t t = 0; t < 8; ++t) {
    EffectParams* p = EffectParams_Create(t);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->TypeId(), t);
    EXPECT_EQ(p->Size(), sizes[t]);
    delete p;
  }
  // Types run from 0 to 7, so 8 is the first id without a block and gives null.
  EXPECT_EQ(EffectParams_Create(8), nullptr);
  EffectParams* eq = EffectParams_Create(0);
  EXPECT_EQ(Floats(eq, 0, 6), (std::vector<float>{800, 5000, 1, 1, 1, 1}));
  EffectParams* other = EffectParams_Create(5);
  eq->CopyFrom(*other);  // another type: nothing copied
  EXPECT_EQ(Floats(eq, 0, 2), (std::vector<float>{800, 5000}));
  delete eq;
  delete other;
  EffectParams* duck = EffectParams_Create(4);
  DuckingParams d;
  std::memcpy(&d, duck->Data(), sizeof d);
  EXPECT_EQ(d.mode, 0u);
  EXPECT_FLOAT_EQ(d.releaseMs, 200.0f);
  EXPECT_EQ(d.keyBuffer, nullptr);
  delete duck;
}

// One chain of every layout the reader knows, then a duplicate name and an
// unknown type that ends the chunk.
TEST_F(EffectChainTest, AdspBlocksByVersion) {
  ChunkBuilder b;
  // The word after the tag is the number of chains: old, twice, twice again and bad. Each chain is
  // a name and a block count, and each block starts with its type and version.
  b.Begin("ADSP", 1).U32(4);
  b.String("old").U32(7);
  b.U32(0).U32(1);  // type 0 version 1: 21 bytes, a count of 2, 8 bytes
  for (int i = 0; i < 21; ++i) b.U8(0xEE);
  b.U32(2).U32(0xAAAAAAAAu).U32(0xBBBBBBBBu);
  b.U32(2).U32(0).F32(9).F32(8).F32(7);           // type 2 version 0: field 1 back to 5.0
  b.U32(5).U32(1).F32(0.2f).F32(0.1f).F32(0.3f).F32(0.4f);  // field 2 first
  b.U32(7).U32(0).F32(1).F32(4).F32(2).F32(3);    // fields 1, 4, 2, 3
  b.U32(3).U32(9);                                 // a later version: defaults, nothing read
  b.U32(4).U32(1).U8(3).F32(0.1f).F32(0.2f).F32(3).F32(400).U32(0);  // ratio .. release, 4 skipped
  b.U32(0).U32(2).F32(1).F32(2).F32(3).F32(4).F32(5).U32(0);          // version 2: five fields, 4 skipped
  b.String("twice").U32(1).U32(1).U32(1).U32(2).F32(0.25f).F32(0.5f);
  b.String("twice").U32(1).U32(1).U32(1).U32(9).F32(0.75f).F32(0.5f);
  // This chain promises two blocks. The first one is read, then type 8 cannot be created and the
  // load returns false.
  b.String("bad").U32(2).U32(1).U32(0).F32(1);
  b.U32(8);
  b.End();
  EXPECT_FALSE(LoadBlocks(b.Take(), &DspPresetChunk_Load));

  EffectChain* c = EffectChain_Find(NameHash_Compute("old"));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->count, 7u);
  // None of the filler bytes may show up in the block. This old layout gives 400 in the first
  // field, where a newly created block has 800.
  EXPECT_EQ(Floats(c->blocks[0], 0, 6), (std::vector<float>{400, 5000, 1, 1, 1, 1}));
  // The stored 9 is replaced by 5, while 8 and 7 are kept. The record holds no fourth field, and
  // the block has 0.1 there.
  EXPECT_EQ(Floats(c->blocks[1], 0, 4), (std::vector<float>{5, 8, 7, 0.1f}));
  EXPECT_EQ(Floats(c->blocks[2], 0, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(Floats(c->blocks[3], 0, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(Floats(c->blocks[4], 0, 5), (std::vector<float>{20, 5, 1, 1, 0.1f}));
  DuckingParams d;
  std::memcpy(&d, c->blocks[5]->Data(), sizeof d);
  // The stored byte was 3 and the mode reads 1, so a nonzero byte is turned into a plain flag.
  EXPECT_EQ(d.mode, 1u);
  EXPECT_FLOAT_EQ(d.threshold, 0.1f);
  EXPECT_FLOAT_EQ(d.releaseMs, 400.0f);
  EXPECT_FLOAT_EQ(d.keyGain, 1.5f);  // not stored before version 2
  // Only five floats are taken from the record; the sixth field keeps its default of 1.
  EXPECT_EQ(Floats(c->blocks[6], 0, 6), (std::vector<float>{1, 2, 3, 4, 5, 1}));
  // The first chain of a name wins; an unknown type drops its chain.
  EffectChain* twice = EffectChain_Find(NameHash_Compute("twice"));
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(twice->count, 1u);
  // Field 0 takes the stored integer, so the first stored float lands in field 1. A value of 0.75
  // here would mean that the second chain had replaced the first.
  EXPECT_EQ(Floats(twice->blocks[0], 1, 1), (std::vector<float>{0.25f}));
  EXPECT_EQ(EffectChain_Find(NameHash_Compute("bad")), nullptr);
  // Chains completed before the failure stay registered, even though the load as a whole returned
  // false.
  EXPECT_EQ(EffectChains_Count(), 2u);
}

// The blend factor is held to 0 to 1: -1 gives the first set and 2 gives the second. The mode
// cannot be mixed, so it stays 0 at 0.25 and is already 1 at exactly 0.5.
TEST(EffectParamsTest, DuckingBlendSwitchesTheFlagHalfWay) {
  DuckingParams from, to, out;
  from.mode = 0;
  to.mode = 1;
  from.threshold = 0.0f;
  to.threshold = 1.0f;
  from.ratio = to.ratio = 3.0f;
  const struct {
    float t, threshold;
    uint8_t mode;
  } cases[] = {{-1.0f, 0.0f, 0}, {0.25f, 0.25f, 0}, {0.5f, 0.5f, 1}, {2.0f, 1.0f, 1}};
  for (const auto& c : cases) {
    DuckingParams_Blend(from, to, c.t, &out);
    EXPECT_FLOAT_EQ(out.threshold, c.threshold) << c.t;
    EXPECT_EQ(out.mode, c.mode) << c.t;
    EXPECT_FLOAT_EQ(out.ratio, 3.0f);
  }
  LimiterParams a, z, m;
  a.threshold = 1.0f;
  z.threshold = 0.0f;
  MasterEffectParams_Blend(a, z, 0.75f, &m);
  // Going from 1 to 0 by three quarters leaves 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(m.threshold, 0.25f);
}

}  // namespace

namespace {

// A voice created with a chain id plays through the chain's processors: a
// parametric equaliser without bands and an output gain of 0.5 halves it.
class ChainDeviceTest : public DeviceFixture {
 protected:
  void TearDown() override {
    EffectChains_FreeAll();
    DeviceFixture::TearDown();
  }
  // The capture is reset first so that the peak belongs to this voice alone, and it is read before
  // the voice is stopped. The last render runs after the stop, ahead of the next call's voice.
  static float PlayPeak(uint32_t wave, uint32_t chain) {
    PlatAudio_ResetCapture();
    const int32_t h = AudioDevice_CreateVoice(wave, false, 0, chain);
    DeviceVoice* v = AudioDevice_GetVoice(h);
    EXPECT_NE(v, nullptr);
    if (!v) return 0.0f;
    // Both gains are set by hand, so the level does not depend on how the voice would be placed
    // between the speakers.
    v->speakerGains[0] = v->speakerGains[1] = 1.0f;
    v->Start();
    Render(4);
    PlatAudioCaptureStats stats;
    PlatAudio_Capture(&stats);
    AudioDevice_StopVoice(h);
    Render(1);
    return stats.peak;
  }
};

TEST_F(ChainDeviceTest, VoicesPlayThroughTheirChain) {
  AudioDeviceMix* mix = AudioDevice_Mix();
  // Both ducking sets are written before the device starts, so that the chain is the only thing
  // meant to change the measured level.
  mix->ducking[0] = mix->ducking[1] = {0, 1.0f, 0.0f, 1.0f, 500.0f, 1.0f, nullptr};  // the neutral set
  ASSERT_TRUE(AudioDevice_Init());
  EffectChain* c = EffectChain_Create(NameHash_Compute("half"));
  ASSERT_NE(c, nullptr);
  EffectParams* eq = EffectParams_Create(6);
  const uint32_t bands = 0;
  const float gain = 0.5f;
  // The last eight bytes of the 104-byte block are the band count at 96 and the output gain at
  // 100.
  std::memcpy(static_cast<uint8_t*>(eq->Data()) + 96, &bands, 4);
  std::memcpy(static_cast<uint8_t*>(eq->Data()) + 100, &gain, 4);
  // The block is not deleted in this test; it goes with its chain, which TearDown frees. The count
  // must match the length of the array.
  c->blocks = new EffectParams*[1]{eq};
  c->count = 1;
  // The samples are constant, so the peak does not depend on where rendering begins. 8192 of 32768
  // is a quarter of full scale, well clear of the 0.1 limit below.
  const uint32_t wave = AddWave("level.wav", WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(2, 48000, 16)),
                                                                      WavWriter_Chunk("data", ConstantPcm(2, 9600, 8192))}));
  const float halved = PlayPeak(wave, c->id);
  const float plain = PlayPeak(wave, 0);
  // Without this check two silent runs would pass the comparison, since 0 is near half of 0.
  EXPECT_GT(plain, 0.1f);
  EXPECT_NEAR(halved, plain * 0.5f, plain * 0.02f);
  // An id with no chain behind it plays like id 0, with no processing and no failure.
  EXPECT_NEAR(PlayPeak(wave, NameHash_Compute("no such chain")), plain, plain * 0.02f);
}

}  // namespace
