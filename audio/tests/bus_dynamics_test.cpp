#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/effects/bus_dynamics.h"

namespace {
constexpr uint32_t kFrames = 480;

PlatWaveFormat FloatFormat(uint16_t channels, uint32_t rate = 48000) {
  PlatWaveFormat f;
  f.tag = 3;
  f.channels = channels;
  f.rate = rate;
  f.bitsPerSample = 32;
  f.blockAlign = uint16_t(channels * 4);
  f.avgBytesPerSecond = rate * f.blockAlign;
  return f;
}

// Runs one block of constant samples through the effect, answers the block.
std::vector<float> Block(XapoEffectBase* e, uint32_t channels, float value, uint32_t frames = kFrames) {
  std::vector<float> b(size_t(frames) * channels, value);
  e->Process(b.data(), frames, true, true);
  return b;
}
}  // namespace

// The compressor of the bus graph: mode 0, threshold 0.4, ratio 0.6. A
// steady key of 0.9 picks curve entry 114, so the gain settles at 0.705625;
// with zero attack and release times it steps straight to the target, and a
// quiet key lets it back to 1. The key comes from the input or from a key
// buffer, which is cleared after the block.
TEST(BusDynamicsTest, CompressorSettlesOnItsCurve) {
  for (bool keyed : {false, true}) {
    DuckingCompressorEffect c;
    ASSERT_TRUE(c.LockForProcess(FloatFormat(2), kFrames));
    std::vector<float> key(kFrames, 0.0f);
    DuckingParams p{0, 0.4f, 0.6f, 0.0f, 0.0f, 1.0f, keyed ? key.data() : nullptr};
    ASSERT_EQ(c.SetParameters(&p, sizeof p), kPlatAudioOk);
    for (int i = 0; i < 3; ++i) {
      std::fill(key.begin(), key.end(), 0.9f);
      Block(&c, 2, keyed ? 0.1f : 0.9f);
    }
    EXPECT_NEAR(c.Gain(), 0.705625f, 1e-5f) << keyed;
    EXPECT_NEAR(c.CurveAt(114), 0.705625f, 1e-6f);
    if (keyed) {
      EXPECT_EQ(key[0], 0.0f);
    }
    // The block after the gain settled is scaled by it.
    std::fill(key.begin(), key.end(), 0.9f);
    EXPECT_NEAR(Block(&c, 2, 0.5f)[10], 0.5f * 0.705625f, 1e-5f);
    for (int i = 0; i < 3; ++i) Block(&c, 2, keyed ? 0.5f : 0.2f);
    EXPECT_NEAR(c.Gain(), 1.0f, 1e-5f) << keyed;
    c.UnlockForProcess();
  }
}

// Attack and release times turn into steps per frame at the locked rate.
TEST(BusDynamicsTest, CompressorAttackIsGradual) {
  DuckingCompressorEffect c;
  ASSERT_TRUE(c.LockForProcess(FloatFormat(1), kFrames));
  DuckingParams p{0, 0.4f, 0.6f, 100.0f, 100.0f, 1.0f, nullptr};  // 4800 frames each way
  c.SetParameters(&p, sizeof p);
  Block(&c, 1, 0.9f);
  EXPECT_NEAR(c.Gain(), 1.0f - 479.0f / 4800.0f, 1e-3f);
  c.UnlockForProcess();
}

// Threshold 1 and output gain 1: nothing leaves above 1, and the signal is
// delayed by the look-ahead's frames. The delay is clamped to [1, F].
TEST(BusDynamicsTest, LimiterBoundsAndDelays) {
  LimiterEffect l;
  ASSERT_TRUE(l.LockForProcess(FloatFormat(2), kFrames));
  LimiterParams p{1.0f, 1.0f, 50.0f, 1.0f};  // 1 ms = 48 frames
  l.SetParameters(&p, sizeof p);
  std::vector<float> quiet(kFrames * 2, 0.0f);
  quiet[0] = quiet[1] = 0.5f;
  l.Process(quiet.data(), kFrames, true, true);
  EXPECT_EQ(l.Delay(), 48u);
  EXPECT_EQ(quiet[0], 0.0f);
  EXPECT_FLOAT_EQ(quiet[48 * 2], 0.5f);
  float loudest = 0.0f;
  for (int b = 0; b < 20; ++b) {
    std::vector<float> loud(kFrames * 2);
    for (uint32_t i = 0; i < loud.size(); ++i) loud[i] = 2.5f * std::sin(0.05f * float(i + b * 960));
    l.Process(loud.data(), kFrames, true, true);
    for (float s : loud) loudest = std::max(loudest, std::fabs(s));
  }
  EXPECT_LE(loudest, 1.0f);
  EXPECT_GT(loudest, 0.3f);
  for (float ms : {0.0f, 0.001f, 100.0f}) {
    LimiterParams q{1.0f, ms, 50.0f, 1.0f};
    l.SetParameters(&q, sizeof q);
    Block(&l, 2, 0.1f);
    EXPECT_EQ(l.Delay(), ms > 50.0f ? kFrames : 1u) << ms;
  }
  l.UnlockForProcess();
}

// 0.08 s at 48000 Hz in 480-frame quanta: a fade in reaches 1 after 8
// quanta and then passes audio unchanged; a fade out sets its done flag in
// the quantum in which the level reaches 0 and stays silent.
TEST(BusDynamicsTest, FadeRunsItsQuanta) {
  FadeEffect f(48000);
  ASSERT_TRUE(f.LockForProcess(FloatFormat(1), kFrames));
  FadeParams in{0.08f, 1, nullptr};
  f.SetParameters(&in, sizeof in);
  for (int q = 1; q <= 8; ++q) {
    const std::vector<float> b = Block(&f, 1, 1.0f);
    EXPECT_LT(b[0], 1.0f) << q;
    EXPECT_EQ(f.Level() == 1.0f, q == 8) << q;
  }
  EXPECT_EQ(Block(&f, 1, 0.5f), std::vector<float>(kFrames, 0.5f));
  uint8_t done = 0;
  FadeParams out{0.08f, 0, &done};
  f.SetParameters(&out, sizeof out);
  for (int q = 1; q <= 8; ++q) {
    Block(&f, 1, 1.0f);
    EXPECT_EQ(done, q == 8 ? 1 : 0) << q;
  }
  EXPECT_EQ(Block(&f, 1, 1.0f), std::vector<float>(kFrames, 0.0f));
  f.UnlockForProcess();
}

// The meter's modes, bounded by the buffer size; a disabled effect or a
// silent buffer passes through untouched.
TEST(BusDynamicsTest, MeterWritesItsModeWithinTheBuffer) {
  LevelMeterEffect m;
  ASSERT_TRUE(m.LockForProcess(FloatFormat(2), 8));
  float out[8];
  const float in[8] = {0.5f, -0.25f, -0.5f, -0.75f, 0.25f, 1.0f, 0.0f, 0.0f};
  struct Case {
    uint32_t mode;
    float expect[4];
  } cases[] = {{0, {0.5f, -0.25f, -0.5f, -0.75f}}, {1, {0.125f, -0.625f, 0.625f, 0.0f}}, {2, {0.5f, 0.0f, 1.0f, 0.0f}}};
  for (const Case& c : cases) {
    std::fill(out, out + 8, 9.0f);
    LevelMeterParams p;
    p.bufferBytes = 16;
    p.destination = out;
    p.mode = c.mode;
    m.SetParameters(&p, sizeof p);
    float block[8];
    std::copy(in, in + 8, block);
    m.Process(block, 4, true, true);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.expect[i]) << c.mode << " " << i;
    EXPECT_EQ(out[4], 9.0f) << c.mode;
    std::fill(out, out + 8, 9.0f);
    m.Process(block, 4, false, true);
    m.Process(block, 4, true, false);
    EXPECT_EQ(out[0], 9.0f);
  }
  m.UnlockForProcess();
}
