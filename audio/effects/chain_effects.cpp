/*
 * Runs six kinds of audio effect on interleaved float blocks in place, each taking its settings
 * from a record of 4-byte words. ChainEffect_Create picks the class, the base's lock step calls
 * Allocate, and ProcessBlock then handles one block at a time. Flanger and chorus share one swept
 * delay line and supply only the delay length and the mix levels. Filter, delay and generator
 * state carries over between blocks, so an effect must see its blocks in playing order. A null
 * record leaves the block as it was.
 */
#include "audio/effects/chain_effects.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/effects/bus_dynamics.h"

namespace {

// Reads the 4-byte word at index i as a float; memcpy avoids any alignment demand on the byte
// record. The index is not checked, so it must stay below the parameter size given to the
// constructor: 24 bytes allow indices 0 to 5.
float Field(const uint8_t* record, uint32_t i) {
  float f;
  std::memcpy(&f, record + 4 * i, 4);
  return f;
}
uint32_t Word(const uint8_t* record, uint32_t i) {
  uint32_t u;
  std::memcpy(&u, record + 4 * i, 4);
  return u;
}

}  // namespace

// ---- three-band equaliser -----------------------------------------------------------

ThreeBandEqEffect::ThreeBandEqEffect(uint32_t busRate) : XapoEffectBase(Effect_ClassId(0), 24), rate_(busRate) {}

void ThreeBandEqEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || rate_ == 0) return;
  // The coefficients are worked out only while both are zero, so the band edges come from the
  // first record and later frequency changes do not move them. An edge of 480 Hz at a rate of
  // 48000 gives 2 * sin(0.0314), about 0.063.
  if (fl_ == 0.0f && fh_ == 0.0f) {
    fl_ = 2.0f * std::sin(3.14159f * Field(record, 0) / float(rate_));
    fh_ = 2.0f * std::sin(3.14159f * Field(record, 1) / float(rate_));
  }
  const float lowGain = Field(record, 2), midGain = Field(record, 3), highGain = Field(record, 4);
  const float out = Field(record, 5);
  const uint32_t kept = channels < kEqualiserChannels ? channels : kEqualiserChannels;
  for (uint32_t c = 0; c < kept; ++c) {
    Channel& s = state_[c];
    for (uint32_t f = 0; f < frames; ++f) {
      float& x = samples[size_t(f) * channels + c];
      const float in = x;
      // Four one-pole low-passes in a row make each slope steeper; each stage must read the stage
      // before it after that one was updated for this frame.
      s.low[0] += fl_ * (in - s.low[0]);
      s.low[1] += fl_ * (s.low[0] - s.low[1]);
      s.low[2] += fl_ * (s.low[1] - s.low[2]);
      s.low[3] += fl_ * (s.low[2] - s.low[3]);
      s.high[0] += fh_ * (in - s.high[0]);
      s.high[1] += fh_ * (s.high[0] - s.high[1]);
      s.high[2] += fh_ * (s.high[1] - s.high[2]);
      s.high[3] += fh_ * (s.high[2] - s.high[3]);
      const float l = s.low[3];
      // The input of three frames ago stands in for the present one, to offset the lag of the
      // filter cascades.
      const float x3 = s.past[2];
      const float h = x3 - s.high[3];
      // Middle is what the other two bands leave, so the three always add up to x3. With all gains
      // at 1 the output is therefore the input three frames late, times out.
      const float m = x3 - (h + l);
      x = (l * lowGain + m * midGain + h * highGain) * out;
      s.past[2] = s.past[1];
      s.past[1] = s.past[0];
      // The unprocessed input is stored, which is why it was copied to in before x was
      // overwritten.
      s.past[0] = in;
    }
  }
}

// ---- noise modulation ---------------------------------------------------------------

NoiseModulationEffect::NoiseModulationEffect() : XapoEffectBase(Effect_ClassId(1), 12) {}

// Steps a linear congruential generator and puts its top 23 bits into the mantissa of a float with
// exponent 2, giving 2 up to but not including 4. Taking off 3 yields -1 to just under 1: zero
// mantissa bits give -1, and a mantissa of 0x400000 gives 0.
float NoiseModulationEffect::Uniform() {
  seed_ = seed_ * 196314165u + 907633515u;
  const uint32_t bits = (seed_ >> 9) | 0x40000000u;
  float f;
  std::memcpy(&f, &bits, 4);
  return f - 3.0f;
}

float NoiseModulationEffect::White() { return Uniform(); }

// Sums random rows that are redrawn at different rates: the row is the number of trailing zero
// bits in the counter, capped at 4. Counter 1 redraws row 0, 2 redraws row 1, 8 redraws row 3, and
// 0 or 16 redraws row 4, so low rows change often and high ones seldom.
float NoiseModulationEffect::Pink() {
  uint32_t row = 0;
  while (row < 4 && !((counter_ >> row) & 1u)) ++row;
  for (;;) {
    const float u = Uniform();
    const float sum = sum_ + u - rows_[row];
    rows_[row] = u;
    if (sum >= -4.0f && sum <= 4.0f) {
      sum_ = sum;
      break;
    }
  }
  counter_++;
  // With sum_ held within 4 and the fresh value within 1, the result stays within 5 * 0.125 =
  // 0.625 of zero.
  return (Uniform() + sum_) * 0.125f;
}

// A random walk: a step that would leave -8 to 8 is drawn again, and the scale of 1/16 brings the
// result to within 0.5 of zero.
float NoiseModulationEffect::Brown() {
  for (;;) {
    const float v = brown_ + Uniform();
    if (v >= -8.0f && v <= 8.0f) {
      brown_ = v;
      return brown_ * 0.0625f;
    }
  }
}

void NoiseModulationEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record) return;
  const uint32_t kind = Word(record, 0);
  if (kind > 2) return;
  const float amount = Field(record, 1), out = Field(record, 2);
  // The channels share one generator and are handled one after the other, so each gets its own
  // stretch of noise. The noise only lowers the level: n = -0.5 with an amount of 0.4 scales the
  // sample by 0.8 before out is applied.
  for (uint32_t c = 0; c < channels; ++c) {
    for (uint32_t f = 0; f < frames; ++f) {
      const float n = kind == 0 ? White() : kind == 1 ? Pink() : Brown();
      float& x = samples[size_t(f) * channels + c];
      x = x * (1.0f - std::fabs(n) * amount) * out;
    }
  }
}

// ---- flanger and chorus -------------------------------------------------------------

SweptDelayEffect::SweptDelayEffect(int32_t type, uint32_t busRate, uint32_t blocks, float phaseStep)
    : XapoEffectBase(Effect_ClassId(type), type == 2 ? 16 : 20), rate_(busRate), blocks_(blocks),
      phaseStep_(phaseStep) {}

SweptDelayEffect::~SweptDelayEffect() { delete[] history_; }

// Zeroed history means the delay starts from silence. Clearing firstFrames_ lets the first block
// after a lock set a new block length; the sweep phase is not reset.
bool SweptDelayEffect::Allocate(uint32_t maxFrames, uint32_t channels) {
  delete[] history_;
  history_ = new (std::nothrow) float[size_t(blocks_) * maxFrames * channels]();
  maxFrames_ = maxFrames;
  lockedChannels_ = channels;
  firstFrames_ = 0;
  return history_ != nullptr;
}

void SweptDelayEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || !history_ || channels != lockedChannels_ || frames == 0 || frames > maxFrames_) return;
  if (firstFrames_ == 0) firstFrames_ = frames;
  // The history is laid out in blocks of the first block's length, so a block of any other length
  // would shift every older frame's position. Such a block passes unchanged and does not enter the
  // history.
  if (frames != firstFrames_) return;
  const uint32_t F = frames, C = channels;
  const size_t block = size_t(F) * C;
  // Drops the oldest block and moves the rest down, so the newest always sits at the end; the
  // ranges overlap, hence memmove.
  std::memmove(history_, history_ + block, (blocks_ - 1) * block * sizeof(float));
  float* newest = history_ + (blocks_ - 1) * block;
  std::memcpy(newest, samples, block * sizeof(float));
  float mix = 0.0f, gain = 1.0f, feedback = 0.0f;
  Mix(record, &mix, &gain, &feedback);
  const float step = rate_ ? phaseStep_ / float(rate_) : 0.0f;
  // The longest delay whose older neighbour is still in the history. With 3 blocks of 480 frames
  // it is 959: the first new frame is at 960, and 960 - 959 - 1 is index 0.
  const float limit = float((blocks_ - 1) * F - 1);
  for (uint32_t f = 0; f < F; ++f) {
    // The phase runs up to 1 and back to 0 as a triangle, once per frame, so all channels share
    // the same delay. A phase step of 2 makes a full cycle in one second, a step of 1 in two.
    if (!down_) {
      phase_ += step;
      if (phase_ >= 1.0f) {
        phase_ = 1.0f;
        down_ = true;
      }
    } else {
      phase_ -= step;
      if (phase_ <= 0.0f) {
        phase_ = 0.0f;
        down_ = false;
      }
    }
    float delay = DelaySamples(record, phase_);
    if (delay > limit) delay = limit;
    if (delay < 0.0f) delay = 0.0f;
    const uint32_t d = uint32_t(delay);
    const float frac = delay - float(d);
    // Frame positions counted in the whole history.
    const size_t at = size_t(blocks_ - 1) * F + f;
    for (uint32_t c = 0; c < C; ++c) {
      const float s0 = history_[(at - d) * C + c];
      const float s1 = at >= d + 1 ? history_[(at - d - 1) * C + c] : 0.0f;
      // A fractional delay blends two neighbouring frames: 2.25 gives 0.75 of the frame two back
      // and 0.25 of the one three back.
      const float wet = (s0 == s1 || frac == 0.0f) ? s0 : frac >= 1.0f ? s1 : (1.0f - frac) * s0 + frac * s1;
      float& x = samples[size_t(f) * C + c];
      // The wet share is half of mix, so a mix of 1 gives equal parts of dry and delayed signal.
      const float y = ((1.0f - mix * 0.5f) * x + mix * 0.5f * wet) * gain;
      x = y;
      // The output is fed back into the history at this frame, after the delayed samples were
      // read, so only later reads pick up the echo.
      history_[at * C + c] += y * feedback;
    }
  }
}

FlangerEffect::FlangerEffect(uint32_t busRate) : SweptDelayEffect(2, busRate, 3, 2.0f) {}

// Sweeps from no delay to the full time in milliseconds: 5 ms at a rate of 48000 is 240 frames at
// phase 1 and 120 at 0.5.
float FlangerEffect::DelaySamples(const uint8_t* record, float phase) const {
  return Field(record, 0) * 0.001f * float(rate_) * phase;
}

void FlangerEffect::Mix(const uint8_t* record, float* mix, float* gain, float* feedback) const {
  *mix = Field(record, 1);
  *gain = Field(record, 2);
  *feedback = Field(record, 3);
}

ChorusEffect::ChorusEffect(uint32_t busRate) : SweptDelayEffect(3, busRate, 4, 1.0f) {}

// A fixed base delay plus a swept part: 20 ms and 5 ms at a rate of 48000 move between 960 and
// 1200 frames.
float ChorusEffect::DelaySamples(const uint8_t* record, float phase) const {
  return Field(record, 0) * 0.001f * float(rate_) + Field(record, 1) * 0.001f * float(rate_) * phase;
}

void ChorusEffect::Mix(const uint8_t* record, float* mix, float* gain, float* feedback) const {
  *mix = Field(record, 2);
  *gain = Field(record, 3);
  *feedback = Field(record, 4);
}

// ---- simple reverb ------------------------------------------------------------------

SimpleReverbEffect::SimpleReverbEffect(uint32_t busRate) : XapoEffectBase(Effect_ClassId(5), 16), rate_(busRate) {}

SimpleReverbEffect::~SimpleReverbEffect() {
  delete[] mono_;
  for (float* c : combs_) delete[] c;
  delete[] outA_;
  delete[] outB_;
}

// Frees the earlier buffers first, so locking again is allowed. If one allocation fails, the
// others are kept until the next call or the destructor frees them.
bool SimpleReverbEffect::Allocate(uint32_t maxFrames, uint32_t channels) {
  delete[] mono_;
  for (float*& c : combs_) {
    delete[] c;
    c = nullptr;
  }
  delete[] outA_;
  delete[] outB_;
  maxFrames_ = maxFrames;
  lockedChannels_ = channels;
  firstFrames_ = 0;
  // Room for a full block behind the longest comb delay, 44.1 ms, and below, behind the longer
  // all-pass delay of about 90 ms. At a rate of 48000 these reach back 2116 and 4311 frames,
  // within the 2400 and 4800 reserved.
  combLength_ = uint32_t(0.05f * float(rate_)) + maxFrames;
  outLength_ = maxFrames + uint32_t(0.1f * float(rate_));
  mono_ = new (std::nothrow) float[maxFrames]();
  for (float*& c : combs_) c = new (std::nothrow) float[combLength_]();
  outA_ = new (std::nothrow) float[outLength_]();
  outB_ = new (std::nothrow) float[outLength_]();
  bool ok = mono_ && outA_ && outB_;
  for (float* c : combs_) ok = ok && c;
  return ok;
}

void SimpleReverbEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || !mono_ || channels != lockedChannels_ || frames == 0 || frames > maxFrames_) return;
  if (firstFrames_ == 0) firstFrames_ = frames;
  if (frames != firstFrames_) return;
  const uint32_t F = frames, C = channels;
  const float diffusion = Field(record, 0), feedback = Field(record, 1), wetGain = Field(record, 2);
  const float mix = Field(record, 3);
  for (uint32_t f = 0; f < F; ++f) {
    float s = 0.0f;
    for (uint32_t c = 0; c < C; ++c) s += samples[size_t(f) * C + c];
    mono_[f] = s / float(C);
  }
  static const float kCombMs[4] = {29.7f, 37.1f, 44.1f, 43.7f};
  const uint32_t L = combLength_;
  for (uint32_t k = 0; k < 4; ++k) {
    float* line = combs_[k];
    const uint32_t D = uint32_t(kCombMs[k] * 0.001f * float(rate_));
    std::memmove(line, line + F, (L - F) * sizeof(float));
    std::memcpy(line + L - F, mono_, F * sizeof(float));
    // Runs from old to new because, where the delay is shorter than the block, line[p - D] is a
    // frame this same loop has just finished.
    for (uint32_t p = L - F; p < L; ++p)
      if (p >= D) line[p] += line[p - D] * feedback;
  }
  const uint32_t O = outLength_;
  std::memmove(outA_, outA_ + F, (O - F) * sizeof(float));
  std::memmove(outB_, outB_ + F, (O - F) * sizeof(float));
  const uint32_t D1 = uint32_t(float(rate_) * 0.06292f), D2 = uint32_t(float(rate_) * 0.08983f);
  const float o = diffusion;
  for (uint32_t j = 0; j < F; ++j) {
    const uint32_t i = O - F + j;
    const uint32_t p = L - F + j;
    const float a = 0.25f * (combs_[0][p] + combs_[1][p] + combs_[2][p] + combs_[3][p]);
    outA_[i] = a;
    // Two all-pass taps on the comb average, each using the delayed input in outA_ and the delayed
    // output in outB_. outA_[i] and earlier frames of outB_ must be written before this point.
    const float t1 = i >= D1 ? o * outB_[i - D1] + outA_[i - D1] - o * a : -o * a;
    const float t2 = i >= D2 ? o * outB_[i - D2] + outA_[i - D2] - o * a : -o * a;
    // A diffusion of 0 leaves the plain comb average; a diffusion of 1 leaves only the mean of the
    // two taps.
    outB_[i] = (1.0f - o) * a + o * (0.5f * t1 + 0.5f * t2);
    for (uint32_t c = 0; c < C; ++c) {
      float& x = samples[size_t(j) * C + c];
      x = mix * outB_[i] * wetGain + (1.0f - mix) * x;
    }
  }
}

// ---- parametric equaliser -----------------------------------------------------------

ParametricEqEffect::ParametricEqEffect(uint32_t busRate) : XapoEffectBase(Effect_ClassId(6), 104), rate_(busRate) {}

// No buffers depend on the block size; recording the channel count is what lets ProcessBlock run.
bool ParametricEqEffect::Allocate(uint32_t /*maxFrames*/, uint32_t channels) {
  lockedChannels_ = channels;
  return true;
}

void ParametricEqEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || rate_ == 0 || channels != lockedChannels_) return;
  uint32_t bands = Word(record, 24);
  if (bands > 8) bands = 8;  // the record holds eight
  const float out = Field(record, 25);
  const uint32_t kept = channels < kEqualiserChannels ? channels : kEqualiserChannels;
  // The bands run in series, each filtering what the one before left in samples. Words 0 to 23
  // hold frequency, q and gain for each band, word 24 the band count and word 25 the output gain.
  for (uint32_t band = 0; band < bands; ++band) {
    const float freq = Field(record, band * 3), q = Field(record, band * 3 + 1), g = Field(record, band * 3 + 2);
    if (!(q > 0.0f)) continue;  // no finite filter: the band passes
    const float w = 2.0f * 3.141592f * freq / float(rate_);
    const float alpha = std::sin(w) / (2.0f * q);
    // The gain is an exponent of ten, and the level at the centre frequency is A squared: 0.5
    // gives A of about 3.16 and a tenfold peak. At 0, A is 1, numerator and denominator match, and
    // the band changes nothing.
    const float A = std::pow(10.0f, g);
    const float a0 = 1.0f + alpha / A;
    const float b0 = (1.0f + alpha * A) / a0, b1 = -2.0f * std::cos(w) / a0, b2 = (1.0f - alpha * A) / a0;
    const float a1 = b1, a2 = (1.0f - alpha / A) / a0;
    for (uint32_t c = 0; c < kept; ++c) {
      // Index 0 is one frame back and index 1 two; working on local copies and storing them after
      // the loop joins the filter across blocks.
      float x1 = pastInput_[band][0][c], x2 = pastInput_[band][1][c];
      float y1 = pastOutput_[band][0][c], y2 = pastOutput_[band][1][c];
      for (uint32_t f = 0; f < frames; ++f) {
        float& s = samples[size_t(f) * channels + c];
        const float x = s;
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        s = y;
      }
      pastInput_[band][0][c] = x1;
      pastInput_[band][1][c] = x2;
      pastOutput_[band][0][c] = y1;
      pastOutput_[band][1][c] = y2;
    }
  }
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < kept; ++c) samples[size_t(f) * channels + c] *= out;
}

// Type 4 has no class here and gives null, as does a failed allocation, so the result needs a
// check. The caller owns the object.
XapoEffectBase* ChainEffect_Create(int32_t type, uint32_t busRate) {
  switch (type) {
    case 0: return new (std::nothrow) ThreeBandEqEffect(busRate);
    case 1: return new (std::nothrow) NoiseModulationEffect();
    case 2: return new (std::nothrow) FlangerEffect(busRate);
    case 3: return new (std::nothrow) ChorusEffect(busRate);
    case 5: return new (std::nothrow) SimpleReverbEffect(busRate);
    case 6: return new (std::nothrow) ParametricEqEffect(busRate);
    default: return nullptr;
  }
}
