// The effects that appear only in effect chains: the three-band equaliser
// (type 0), noise modulation (1), flanger (2), chorus (3), simple reverb (5)
// and the parametric equaliser (6). Each processes interleaved float blocks
// in place; times and frequencies use the bus rate given at creation. State
// is sized at lock time for the largest block, so the rendering thread
// never allocates; a block of another channel count than the locked one
// passes unchanged.
#pragma once
#include <cstdint>

#include "audio/effects/xapo_effect_base.h"

// The equalisers keep filter state for at most this many channels; further
// channels pass unchanged.
constexpr uint32_t kEqualiserChannels = 6;

class ThreeBandEqEffect : public XapoEffectBase {
 public:
  explicit ThreeBandEqEffect(uint32_t busRate);

 protected:
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  struct Channel {
    float low[4], high[4], past[3];
  };
  Channel state_[kEqualiserChannels] = {};
  float fl_ = 0.0f, fh_ = 0.0f;
  uint32_t rate_;
};

class NoiseModulationEffect : public XapoEffectBase {
 public:
  NoiseModulationEffect();
  // The next value of each kind (exposed for tests of the generator).
  float White();
  float Pink();
  float Brown();

 protected:
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  float Uniform();
  uint32_t seed_ = 0xDEADBEEFu;
  uint32_t counter_ = 0;
  float rows_[5] = {};
  float sum_ = 0.0f;
  float brown_ = 0.0f;
};

// The flanger and the chorus: a swept delay over a history of blocks.
class SweptDelayEffect : public XapoEffectBase {
 protected:
  SweptDelayEffect(int32_t type, uint32_t busRate, uint32_t blocks, float phaseStep);
  ~SweptDelayEffect() override;
  bool Allocate(uint32_t maxFrames, uint32_t channels) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;
  virtual float DelaySamples(const uint8_t* record, float phase) const = 0;
  virtual void Mix(const uint8_t* record, float* mix, float* gain, float* feedback) const = 0;
  uint32_t rate_;

 private:
  uint32_t blocks_;
  float phaseStep_;
  float* history_ = nullptr;
  uint32_t maxFrames_ = 0, lockedChannels_ = 0, firstFrames_ = 0;
  float phase_ = 0.0f;
  bool down_ = false;
};

class FlangerEffect : public SweptDelayEffect {
 public:
  explicit FlangerEffect(uint32_t busRate);

 protected:
  float DelaySamples(const uint8_t* record, float phase) const override;
  void Mix(const uint8_t* record, float* mix, float* gain, float* feedback) const override;
};

class ChorusEffect : public SweptDelayEffect {
 public:
  explicit ChorusEffect(uint32_t busRate);

 protected:
  float DelaySamples(const uint8_t* record, float phase) const override;
  void Mix(const uint8_t* record, float* mix, float* gain, float* feedback) const override;
};

class SimpleReverbEffect : public XapoEffectBase {
 public:
  explicit SimpleReverbEffect(uint32_t busRate);
  ~SimpleReverbEffect() override;

 protected:
  bool Allocate(uint32_t maxFrames, uint32_t channels) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  uint32_t rate_;
  uint32_t maxFrames_ = 0, lockedChannels_ = 0, firstFrames_ = 0;
  uint32_t combLength_ = 0, outLength_ = 0;
  float* mono_ = nullptr;
  float* combs_[4] = {};
  float* outA_ = nullptr;
  float* outB_ = nullptr;
};

// Each band filters the block in place with its own past inputs and
// outputs per channel (a peaking biquad).
class ParametricEqEffect : public XapoEffectBase {
 public:
  explicit ParametricEqEffect(uint32_t busRate);

 protected:
  bool Allocate(uint32_t maxFrames, uint32_t channels) override;
  void ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) override;

 private:
  uint32_t rate_;
  uint32_t lockedChannels_ = 0;
  float pastInput_[8][2][kEqualiserChannels] = {};
  float pastOutput_[8][2][kEqualiserChannels] = {};
};

// A chain effect of the type (0, 1, 2, 3, 5, 6) at the bus rate; null for
// the others.
XapoEffectBase* ChainEffect_Create(int32_t type, uint32_t busRate);
