#include "platform/audio_reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Comb and all-pass lengths at full density, in milliseconds: mutually
// prime-ish so that their echoes do not line up.
constexpr float kCombMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
constexpr float kAllPassMs[2] = {5.0f, 1.7f};
// Early reflections: taps after the reflections delay, and their levels.
constexpr float kTapMs[4] = {0.0f, 7.3f, 13.1f, 21.7f};
constexpr float kTapGain[4] = {1.0f, 0.8f, 0.65f, 0.5f};
constexpr float kPreDelaySeconds = 0.5f;

float FromDb(float db) { return std::pow(10.0f, db / 20.0f); }

// The record comes from level data through the device layer: a value that is
// not a number takes the fallback, so the room never fills with NaNs.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

uint32_t Frames(float ms, uint32_t rate) { return std::max<uint32_t>(uint32_t(ms * 0.001f * float(rate)), 1); }
}  // namespace

StandInReverb::StandInReverb() : XapoBase(kPlatAudioReverbParamBytes) {}

bool StandInReverb::LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames) {
  if (!XapoBase::LockForProcess(format, maxFrames)) return false;
  rate_ = format.rate;
  preDelay_.assign(size_t(float(rate_) * kPreDelaySeconds), 0.0f);
  for (int i = 0; i < 4; ++i) combs_[i].line.assign(Frames(kCombMs[i], rate_), 0.0f);
  for (int i = 0; i < 2; ++i) passes_[i].line.assign(Frames(kAllPassMs[i], rate_), 0.0f);
  Clear();
  return true;
}

void StandInReverb::Clear() {
  std::fill(preDelay_.begin(), preDelay_.end(), 0.0f);
  preAt_ = 0;
  roomLow_ = 0.0f;
  for (Comb& c : combs_) {
    std::fill(c.line.begin(), c.line.end(), 0.0f);
    c.at = 0;
    c.damped = 0.0f;
  }
  for (AllPass& a : passes_) {
    std::fill(a.line.begin(), a.line.end(), 0.0f);
    a.at = 0;
  }
  tailFrames_ = 0;
}

void StandInReverb::Process(float* samples, uint32_t frames, bool valid, bool enabled) {
  const uint8_t* record = BeginProcess();
  NativeReverbParams p;
  std::memcpy(&p, record, sizeof p);
  const uint32_t ch = LockedFormat().channels;
  if (!valid || !enabled || !samples || ch == 0 || preDelay_.empty()) {
    EndProcess();
    return;
  }
  const float mix = std::clamp(Finite(p.wetDryMix, 100.0f), 0.0f, 100.0f) / 100.0f;
  const float roomGain = FromDb(std::clamp(Finite(p.roomFilterMain, -100.0f), -100.0f, 0.0f));
  const float hfGain = FromDb(std::clamp(Finite(p.roomFilterHf, 0.0f), -100.0f, 0.0f));
  const float cutoff = std::clamp(Finite(p.roomFilterFreq, 5000.0f), 20.0f, float(rate_) * 0.45f);
  const float lowCoef = 1.0f - std::exp(-6.2831853f * cutoff / float(rate_));
  const float earlyGain = FromDb(std::clamp(Finite(p.reflectionsGain, -100.0f), -100.0f, 20.0f));
  const float lateGain = FromDb(std::clamp(Finite(p.reverbGain, -100.0f), -100.0f, 20.0f)) * 0.25f;
  const float decay = std::clamp(Finite(p.decayTime, 1.0f), 0.1f, 100.0f);
  // Denser rooms use the full comb lengths; sparse ones shorter, thinner echoes.
  const float density = 0.5f + 0.5f * std::clamp(Finite(p.density, 100.0f), 0.0f, 100.0f) / 100.0f;
  // The high band dies faster: high EQ gains below 8 damp the feedback.
  const float damping = std::clamp((8.0f - float(p.highEqGain)) / 8.0f, 0.0f, 1.0f) * 0.7f;
  const float diffusion = 0.45f + 0.25f * std::min<float>(p.lateDiffusion, 15.0f) / 15.0f;
  const uint32_t n = uint32_t(preDelay_.size());
  const uint32_t reflections = std::min(Frames(float(std::min<uint32_t>(p.reflectionsDelay, 300)), rate_), n - 1);
  const uint32_t late =
      std::min(reflections + Frames(float(std::min<uint32_t>(p.reverbDelay, 100)), rate_), n - 1);
  uint32_t taps[4];
  for (int t = 0; t < 4; ++t) taps[t] = std::min(reflections + Frames(kTapMs[t], rate_), n - 1);
  float feedback[4];
  uint32_t combFrames[4];
  for (int i = 0; i < 4; ++i) {
    const uint32_t size = uint32_t(combs_[i].line.size());
    combFrames[i] = std::clamp<uint32_t>(uint32_t(float(size) * density), 1, size);
    // Each pass round the comb falls by its share of 60 dB over the decay time.
    feedback[i] = std::pow(10.0f, -3.0f * float(combFrames[i]) / float(rate_) / decay);
  }
  bool heard = false;
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = samples + size_t(f) * ch;
    float in = 0.0f;
    for (uint32_t c = 0; c < ch; ++c) in += frame[c];
    in /= float(ch);
    if (in != 0.0f) heard = true;
    // The room filter: the level, and the band above the cut-off lowered.
    roomLow_ += lowCoef * (in - roomLow_);
    const float room = (roomLow_ + hfGain * (in - roomLow_)) * roomGain;
    preDelay_[preAt_] = room;
    auto delayed = [&](uint32_t d) { return preDelay_[(preAt_ + n - d) % n]; };
    float early = 0.0f;
    for (int t = 0; t < 4; ++t) early += delayed(taps[t]) * kTapGain[t];
    const float toLate = delayed(late);
    float tail = 0.0f;
    for (int i = 0; i < 4; ++i) {
      Comb& c = combs_[i];
      const float out = c.line[c.at];
      c.damped = out + damping * (c.damped - out);
      c.line[c.at] = toLate + c.damped * feedback[i];
      c.at = (c.at + 1) % combFrames[i];
      tail += out;
    }
    for (AllPass& a : passes_) {
      const float held = a.line[a.at];
      const float out = held - diffusion * tail;
      a.line[a.at] = tail + diffusion * out;
      a.at = (a.at + 1) % uint32_t(a.line.size());
      tail = out;
    }
    preAt_ = (preAt_ + 1) % n;
    const float wet = early * earlyGain * 0.25f + tail * lateGain;
    for (uint32_t c = 0; c < ch; ++c) frame[c] = frame[c] * (1.0f - mix) + wet * mix;
  }
  // Heard input keeps the tail going for the delays and twice the decay
  // time (60 dB, then 60 more); after that the room is cleared of what
  // rounding leaves.
  if (heard) {
    tailFrames_ = uint64_t((float(late) / float(rate_) + 2.0f * decay + 0.05f) * float(rate_));
  } else if (tailFrames_ > frames) {
    tailFrames_ -= frames;
  } else if (tailFrames_ > 0) {
    Clear();
  }
  EndProcess();
}
