// The four effect processors of the bus graph and the music fades: the level
// meter (feeds the sidechain), the ducking compressor (MainBus), the limiter
// (MasterEffectBus) and the fade (effect 0 of every music voice).
#pragma once
#include <cstdint>

#include "audio/effects/xapo_effect_base.h"

constexpr uint32_t kSidechainBytes = 1920;

struct LevelMeterParams {
  uint32_t bufferBytes = 0;
  float* destination = nullptr;  // at the next 8-byte boundary
  uint32_t mode = 0;             // 0 copy, 1 mean of the channels, 2 max(0, channels)
};
static_assert(sizeof(LevelMeterParams) == 24, "the meter's record is 24 bytes");

struct DuckingParams {
  uint8_t mode = 0;  // 0 compress above the threshold, other: boost below it
  float threshold = 0.0f;
  float ratio = 0.0f;
  float attackMs = 0.0f;
  float releaseMs = 0.0f;
  float keyGain = 0.0f;
  float* keyBuffer = nullptr;  // null: the key is the effect's own input
};
static_assert(sizeof(DuckingParams) == 32, "the compressor's record is 32 bytes");

struct LimiterParams {
  float threshold = 0.0f;
  float lookAheadMs = 0.0f;
  float releaseMs = 0.0f;
  float outputGain = 0.0f;
};
static_assert(sizeof(LimiterParams) == 16, "the limiter's record is 16 bytes");

struct FadeParams {
  float seconds = 0.0f;
  uint8_t direction = 0;  // 1 fade in, 0 fade out
  uint8_t* done = nullptr;
};
static_assert(sizeof(FadeParams) == 16, "the fade's record is 16 bytes");

class LevelMeterEffect : public XapoEffectBase {
 public:
  LevelMeterEffect();

 protected:
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;
};

class DuckingCompressorEffect : public XapoEffectBase {
 public:
  DuckingCompressorEffect();
  float Gain() const { return gain_; }
  float CurveAt(uint32_t i) const { return curve_[i & 127]; }

 protected:
  void OnParametersChanged(const uint8_t* record) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  float curve_[128];
  float rising_ = 1.0f, falling_ = 1.0f;
  float peak_ = 0.0f, hold_ = 0.0f, gain_ = 1.0f;
};

class LimiterEffect : public XapoEffectBase {
 public:
  LimiterEffect();
  ~LimiterEffect() override;
  float Gain() const { return gain_; }
  // The delay of the last block (frames), after the clamp to [1, F].
  uint32_t Delay() const { return delay_; }

 protected:
  bool Allocate(uint32_t maxFrames, uint32_t channels) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  float* history_ = nullptr;
  uint32_t historyFrames_ = 0;
  float gain_ = 1.0f, envelope_ = 0.0f;
  uint32_t delay_ = 0;
};

class FadeEffect : public XapoEffectBase {
 public:
  // rate: the bus sample rate at creation.
  explicit FadeEffect(uint32_t rate);
  float Level() const { return level_; }

 protected:
  void OnParametersChanged(const uint8_t* record) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  float level_ = 0.0f;
  uint32_t rate_;
};

// The class ids of the effects (types 0..7 and the two without a type).
EffectClassId Effect_ClassId(int32_t type);
constexpr int32_t kEffectTypeMeter = 100;
constexpr int32_t kEffectTypeFade = 101;
