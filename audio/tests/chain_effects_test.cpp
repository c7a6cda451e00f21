/*
 * Runs each effect in place over interleaved float sine blocks and compares the result with a copy
 * of the input kept from before the call. An effect is first locked for a channel count and a
 * largest block, then given a raw parameter record, and only then processes. Most cases choose
 * settings whose output can be worked out by hand, such as unity gains, no mix or no amount; the
 * others ask only that the signal changes or carries energy. The whole suite runs once for each
 * block size listed at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/effects/chain_effects.h"

namespace {

PlatWaveFormat ChainFormat(uint16_t channels) {
  PlatWaveFormat f;
  f.tag = 3;
  f.channels = channels;
  f.rate = 48000;
  f.bitsPerSample = 32;
  // Frame size and byte rate follow from the channel count: 8 channels give 32 bytes a frame and
  // 1,536,000 bytes a second.
  f.blockAlign = uint16_t(channels * 4);
  f.avgBytesPerSecond = 48000u * f.blockAlign;
  return f;
}

// A block of a sine per channel (each channel its own frequency), starting
// at frame `start`.
std::vector<float> Tone(uint32_t frames, uint32_t channels, uint32_t start = 0) {
  // Passing `block * F` as the start makes successive blocks one unbroken signal: with 480 frames,
  // block 1 begins at frame 480 of the same sines.
  std::vector<float> b(size_t(frames) * channels);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c)
      b[size_t(f) * channels + c] = 0.5f * std::sin(0.01f * float(c + 1) * float(start + f));
  return b;
}

// The effect locked for the channels and the largest block, with a record.
template <typename T>
std::unique_ptr<T> Locked(T* effect, uint16_t channels, uint32_t maxFrames, const void* record, uint32_t bytes) {
  // Ownership is taken before the checks, so a failed one still frees the effect. They are EXPECTs
  // because gtest's ASSERT macros need a function returning void.
  std::unique_ptr<T> e(effect);
  EXPECT_TRUE(e->LockForProcess(ChainFormat(channels), maxFrames));
  EXPECT_EQ(e->SetParameters(record, bytes), kPlatAudioOk);
  return e;
}

struct Quantum {
  uint32_t frames;
};
class ChainEffectsTest : public ::testing::TestWithParam<Quantum> {};

// With all gains 1 the bands add up to the input three samples back;
// channels past the sixth pass unchanged.
TEST_P(ChainEffectsTest, ThreeBandEqualiserDelaysByThree) {
  const uint32_t F = GetParam().frames, C = 8;
  const float record[6] = {800, 5000, 1, 1, 1, 1};
  auto eq = Locked(new ThreeBandEqEffect(48000), C, F, record, sizeof record);
  std::vector<float> all;
  // The second block shows that the delay carries over a block border: at 480 frames, its frame 0
  // is t = 480 and must hold sample 477, from the block before.
  for (uint32_t block = 0; block < 2; ++block) {
    std::vector<float> b = Tone(F, C, block * F);
    const std::vector<float> in = b;
    eq->Process(b.data(), F, true, true);
    for (uint32_t f = 0; f < F; ++f) {
      const uint32_t t = block * F + f;
      for (uint32_t c = 0; c < C; ++c) {
        // The untouched channels are tested first because they have no delay either. The t < 3
        // case expects silence and also keeps the unsigned t - 3 from wrapping.
        const float want = c >= 6 ? in[size_t(f) * C + c] : t < 3 ? 0.0f : Tone(1, C, t - 3)[c];
        ASSERT_NEAR(b[size_t(f) * C + c], want, 1e-5f) << "frame " << t << " channel " << c;
      }
    }
  }
}

TEST_P(ChainEffectsTest, NoiseWithoutAmountOnlyScales) {
  const uint32_t F = GetParam().frames, C = 2;
  for (uint32_t kind : {0u, 1u, 2u}) {
    // The record mixes an integer with floats, so it is laid out by bytes: kind at 0, amount at 4,
    // gain at 8.
    uint8_t record[12];
    const float amount = 0.0f, gain = 0.5f;
    std::memcpy(record, &kind, 4);
    std::memcpy(record + 4, &amount, 4);
    std::memcpy(record + 8, &gain, 4);
    auto n = Locked(new NoiseModulationEffect, C, F, record, sizeof record);
    std::vector<float> b = Tone(F, C);
    const std::vector<float> in = b;
    n->Process(b.data(), F, true, true);
    for (size_t i = 0; i < b.size(); ++i) ASSERT_FLOAT_EQ(b[i], in[i] * 0.5f) << kind;
  }
  // The generators stay in their ranges.
  NoiseModulationEffect g;
  // One generator object serves all three noises in turn. White may return -1 but not 1; the other
  // two are bounded on both sides.
  for (int i = 0; i < 20000; ++i) {
    const float w = g.White(), p = g.Pink(), r = g.Brown();
    ASSERT_TRUE(w >= -1.0f && w < 1.0f);
    ASSERT_LE(std::fabs(p), 0.625f);
    ASSERT_LE(std::fabs(r), 0.5f);
  }
}

TEST_P(ChainEffectsTest, SweptDelaysWithoutMixScaleAndOtherBlocksPass) {
  const uint32_t F = GetParam().frames, C = 2;
  const float flanger[4] = {5, 0, 0.5f, 0};
  const float chorus[5] = {20, 5, 0, 0.5f, 0};
  // Naming the base class as T lets both effects share one array. The sizes 16 and 20 are the four
  // and five floats of their records.
  std::unique_ptr<XapoEffectBase> effects[2] = {Locked<XapoEffectBase>(new FlangerEffect(48000), C, F, flanger, 16),
                                                Locked<XapoEffectBase>(new ChorusEffect(48000), C, F, chorus, 20)};
  for (auto& e : effects) {
    for (uint32_t block = 0; block < 5; ++block) {
      std::vector<float> b = Tone(F, C, block * F);
      const std::vector<float> in = b;
      e->Process(b.data(), F, true, true);
      for (size_t i = 0; i < b.size(); ++i) ASSERT_FLOAT_EQ(b[i], in[i] * 0.5f);
    }
    // A shorter block than the first passes unchanged.
    std::vector<float> b = Tone(F / 2, C);
    // Here even the gain of 0.5 is not applied, so the block must come back bit for bit. For 441
    // frames the half is 220.
    const std::vector<float> in = b;
    e->Process(b.data(), F / 2, true, true);
    EXPECT_EQ(b, in);
  }
  // Full mix: the output mixes the delayed history into the input.
  const float wet[4] = {5, 1, 1, 0};
  auto f = Locked(new FlangerEffect(48000), C, F, wet, sizeof wet);
  std::vector<float> b = Tone(F, C);
  const std::vector<float> in = b;
  f->Process(b.data(), F, true, true);
  EXPECT_NE(b, in);
}

TEST_P(ChainEffectsTest, ReverbMixes) {
  const uint32_t F = GetParam().frames, C = 2;
  const float dry[4] = {0.7f, 0.9f, 1, 0};
  auto r = Locked(new SimpleReverbEffect(48000), C, F, dry, sizeof dry);
  std::vector<float> b = Tone(F, C);
  const std::vector<float> in = b;
  r->Process(b.data(), F, true, true);
  EXPECT_EQ(b, in);
  const float wet[4] = {0.7f, 0.9f, 1, 1};
  auto w = Locked(new SimpleReverbEffect(48000), C, F, wet, sizeof wet);
  float energy = 0.0f;
  for (uint32_t block = 0; block < 8; ++block) {
    std::vector<float> t = Tone(F, C, block * F);
    w->Process(t.data(), F, true, true);
    for (uint32_t f = 0; f < F; ++f) {
      // The input has a different frequency in each channel, so equal outputs mean that the fully
      // wet signal is one mix sent to both.
      ASSERT_FLOAT_EQ(t[size_t(f) * C], t[size_t(f) * C + 1]);
      energy += t[size_t(f) * C] * t[size_t(f) * C];
    }
  }
  // Energy is summed over eight blocks, 3840 frames at the larger size, so a silent start of the
  // reverb does not fail the test.
  EXPECT_GT(energy, 0.0f);
}

// Bands with g = 0 pass; Q 0, a band count above eight and no bands at all
// leave the signal (times the output gain); the seventh and eighth
// channels pass unchanged; a real band changes the signal.
TEST_P(ChainEffectsTest, ParametricEqualiserBands) {
  const uint32_t F = GetParam().frames, C = 8;
  struct Case {
    float q, g;
    uint32_t count;
    bool changes;
  } const cases[] = {{1, 0, 1, false}, {0, 2, 1, false}, {1, 0, 200, false}, {1, 1, 0, false}, {2, 0.5f, 1, true}};
  for (const Case& k : cases) {
    // Eight bands of 12 bytes fill 0 to 95, the count sits at 96 and the gain at 100, 104 bytes in
    // all. Every band slot gets the same values, so the count alone decides how many could act.
    uint8_t record[104];
    for (uint32_t band = 0; band < 8; ++band) {
      const float v[3] = {1000, k.q, k.g};
      std::memcpy(record + band * 12, v, 12);
    }
    const float gain = 1.0f;
    std::memcpy(record + 96, &k.count, 4);
    std::memcpy(record + 100, &gain, 4);
    auto eq = Locked(new ParametricEqEffect(48000), C, F, record, sizeof record);
    std::vector<float> b = Tone(F, C);
    const std::vector<float> in = b;
    eq->Process(b.data(), F, true, true);
    float diff = 0.0f;
    for (uint32_t f = 0; f < F; ++f) {
      for (uint32_t c = 0; c < C; ++c) {
        const size_t i = size_t(f) * C + c;
        // This has to be checked per sample: fmax drops a NaN in favour of the other argument, so
        // a broken filter could otherwise leave `diff` small.
        ASSERT_TRUE(std::isfinite(b[i]));
        if (c >= 6) {
          ASSERT_EQ(b[i], in[i]);
        }
        diff = std::fmax(diff, std::fabs(b[i] - in[i]));
      }
    }
    if (k.changes) {
      EXPECT_GT(diff, 1e-3f);
    } else {
      EXPECT_LT(diff, 1e-5f) << k.q << " " << k.g << " " << k.count;
    }
  }
}

// 441 is odd and 480 even, so halving and block borders fall differently. The lambda names the
// runs by their frame count, as gtest wants unique names of plain characters.
INSTANTIATE_TEST_SUITE_P(Quanta, ChainEffectsTest, ::testing::Values(Quantum{480}, Quantum{441}),
                         [](const ::testing::TestParamInfo<Quantum>& i) { return std::to_string(i.param.frames); });

}  // namespace
