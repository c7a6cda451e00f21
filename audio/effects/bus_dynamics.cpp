/*
 * Processes interleaved float blocks in place for metering, ducking, limiting and fading. Each
 * effect copies its parameter record at the start of a block and carries its gain, envelope or
 * level from one block to the next. The meter can write into a buffer that the compressor reads as
 * its key and then clears, so the meter has to run before the compressor in each round. Values
 * that depend only on parameters, such as the compressor's curve and steps, are worked out when
 * the parameters change.
 */
#include "audio/effects/bus_dynamics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// The default case serves the fade, and any other type not listed gets that same id.
EffectClassId Effect_ClassId(int32_t type) {
  switch (type) {
    case 0: return {0x2FEFA7F6, 0xFC13, 0x4BD3, {0x93, 0x0B, 0x7B, 0xD6, 0xB0, 0x8E, 0xF3, 0x83}};
    case 1: return {0x28B0AA35, 0x0FDF, 0x4290, {0xA0, 0x0F, 0x40, 0x2E, 0x9B, 0x32, 0x07, 0xBC}};
    case 2: return {0x8CFB11E5, 0x56FF, 0x4301, {0x97, 0xC3, 0x68, 0x69, 0x39, 0x7D, 0xE1, 0x04}};
    case 3: return {0x172C3AD8, 0x6546, 0x49F1, {0x8B, 0xC8, 0x94, 0x23, 0x3F, 0x05, 0x69, 0x80}};
    case 4: return {0xE564745A, 0x825C, 0x476D, {0xB7, 0xAC, 0x6A, 0x4C, 0x72, 0x21, 0x8C, 0x9B}};
    case 5: return {0xB8ED19D1, 0x3304, 0x4A8A, {0xAD, 0x61, 0x7A, 0xD6, 0x8E, 0xD7, 0xE1, 0x90}};
    case 6: return {0xE2A3C02E, 0x3BC2, 0x47D0, {0xAB, 0x5B, 0xFE, 0x2C, 0xE1, 0xDB, 0xB1, 0xA9}};
    case 7: return {0xB5740B52, 0xC25A, 0x4663, {0x86, 0xD3, 0xF7, 0x25, 0x21, 0xF9, 0x7C, 0x72}};
    case kEffectTypeMeter: return {0xFBE64C6D, 0xCE88, 0x4C05, {0x88, 0x3F, 0xFF, 0x19, 0xFE, 0xE5, 0xDA, 0xDC}};
    default: return {0x491B6309, 0xE3B7, 0x4502, {0x8D, 0x91, 0x47, 0x10, 0x79, 0xA3, 0xD1, 0x79}};
  }
}

namespace {
// Copies the bytes out because the record pointer carries no promise of alignment for T. Pointers
// inside the record are copied as they are, so what they point to must outlive the block.
template <typename T>
T RecordOf(const uint8_t* record) {
  T r;
  std::memcpy(static_cast<void*>(&r), record, sizeof r);
  return r;
}
}  // namespace

// ---- level meter -----------------------------------------------------------------

LevelMeterEffect::LevelMeterEffect() : XapoEffectBase(Effect_ClassId(kEffectTypeMeter), sizeof(LevelMeterParams)) {}

void LevelMeterEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || channels == 0) return;
  const LevelMeterParams p = RecordOf<LevelMeterParams>(record);
  if (!p.destination) return;
  // Room in floats: 1920 bytes hold 480. Mode 0 spends one per sample, so a stereo block stores
  // only its first 240 frames, while the other modes spend one per frame and store 480.
  const uint32_t room = p.bufferBytes / 4;
  if (p.mode == 0) {
    const uint32_t n = std::min(frames * channels, room);
    std::memcpy(p.destination, samples, size_t(n) * 4);
    return;
  }
  const uint32_t n = std::min(frames, room);
  for (uint32_t f = 0; f < n; ++f) {
    const float* s = samples + size_t(f) * channels;
    float v = 0.0f;
    if (p.mode == 1) {
      for (uint32_t c = 0; c < channels; ++c) v += s[c] * (1.0f / float(channels));
    } else {
      // Starting from 0 makes negative samples count as 0: channels of -0.8 and 0.3 give 0.3.
      for (uint32_t c = 0; c < channels; ++c) v = std::max(v, s[c]);
    }
    p.destination[f] = v;
  }
}

// ---- ducking compressor ------------------------------------------------------------

DuckingCompressorEffect::DuckingCompressorEffect()
    : XapoEffectBase(Effect_ClassId(4), sizeof(DuckingParams)) {
  // Unity gain at every level until the first parameters arrive.
  for (float& c : curve_) c = 1.0f;
}

void DuckingCompressorEffect::OnParametersChanged(const uint8_t* record) {
  const DuckingParams p = RecordOf<DuckingParams>(record);
  // Entry i holds the gain for a peak of i/128, stored as 1 plus the change in level. With
  // threshold 0.5 and ratio 0.5, mode 0 at i = 96 gives x = 0.75, y = 0.625 and a gain of 0.875.
  // In the other mode i = 32 gives x = 0.25, y = 0.375 and a gain of 1.125.
  for (uint32_t i = 0; i < 128; ++i) {
    const float x = float(i) / 128.0f;
    float y;
    if (p.mode == 0) y = x < p.threshold ? x : p.threshold + (1.0f - p.ratio) * (x - p.threshold);
    else y = x >= p.threshold ? x : p.threshold + (1.0f - p.ratio) * (x - p.threshold);
    curve_[i] = y - x + 1.0f;
  }
  const float rate = float(Rate());
  // The largest gain change per frame: 10 ms at 48000 Hz gives 1/480. A time of 0 gives 1.0.
  const float attack = p.attackMs != 0.0f && rate > 0 ? 1.0f / (p.attackMs * 0.001f * rate) : 1.0f;
  const float release = p.releaseMs != 0.0f && rate > 0 ? 1.0f / (p.releaseMs * 0.001f * rate) : 1.0f;
  // Attack is the move away from unity, which is downwards when compressing and upwards when
  // boosting, so the two steps swap with the mode.
  rising_ = p.mode == 0 ? release : attack;
  falling_ = p.mode == 0 ? attack : release;
}

void DuckingCompressorEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels,
                                           const uint8_t* record) {
  if (!record) return;
  const DuckingParams p = RecordOf<DuckingParams>(record);
  constexpr uint32_t kKeyValues = kSidechainBytes / 4;
  for (uint32_t f = 0; f < frames; ++f) {
    float* s = samples + size_t(f) * channels;
    if (p.keyBuffer) {
      // The key buffer holds one value per frame, and frames past its 480 values leave the peak to
      // decay.
      if (f < kKeyValues) {
        const float a = std::fabs(p.keyBuffer[f] * p.keyGain);
        if (a > peak_) peak_ = a, hold_ = 100.0f;
      }
    } else {
      for (uint32_t c = 0; c < channels; ++c) {
        const float a = std::fabs(s[c] * p.keyGain);
        if (a > peak_) peak_ = a, hold_ = 100.0f;
      }
    }
    // Uses the gain left by the previous frame; this frame's key takes effect from the next one.
    for (uint32_t c = 0; c < channels; ++c) s[c] *= gain_;
    hold_ *= 0.9f;
    // The peak first holds, then drops quickly. Right after a new peak hold_ is 90 and the peak
    // loses 1/8101 of itself; about 44 frames later hold_ is near 1 and it loses about half per
    // frame.
    peak_ *= 1.0f - 1.0f / (hold_ * hold_ + 1.0f);
    const float target = curve_[std::min(uint32_t(std::min(peak_, 1.0f) * 127.0f), 127u)];
    // A target above the gain by 0.01 or less falls to the second branch, where max takes it at
    // once without the rising step.
    if (target > gain_ + 0.01f) gain_ = std::min(gain_ + rising_, target);
    else gain_ = std::max(gain_ - falling_, target);
  }
  // A quantum in which the meter writes nothing reads as silence.
  if (p.keyBuffer) std::memset(p.keyBuffer, 0, kSidechainBytes);
}

// ---- limiter ---------------------------------------------------------------------------

LimiterEffect::LimiterEffect() : XapoEffectBase(Effect_ClassId(7), sizeof(LimiterParams)) {}
LimiterEffect::~LimiterEffect() { delete[] history_; }

// Room for two blocks, the previous and the current one, zeroed so that the first delayed output
// is silence. If it fails, historyFrames_ is 0 and ProcessBlock leaves the samples unchanged.
bool LimiterEffect::Allocate(uint32_t maxFrames, uint32_t channels) {
  delete[] history_;
  history_ = new (std::nothrow) float[size_t(2) * maxFrames * channels]();
  historyFrames_ = history_ ? maxFrames : 0;
  return history_ != nullptr;
}

void LimiterEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || !history_ || frames == 0 || frames > historyFrames_) return;
  const LimiterParams p = RecordOf<LimiterParams>(record);
  const float rate = float(Rate());
  // The history holds one block before this one: the delay stays within it.
  const double wanted = double(p.lookAheadMs) * 0.001 * rate;
  // With 480 frames at 48000 Hz, 5 ms gives 240 and 20 ms is cut from 960 to 480. The lower bound
  // of 1 keeps the divisions by L valid.
  const uint32_t L = wanted >= double(frames) ? frames : std::max<uint32_t>(uint32_t(std::max(wanted, 0.0)), 1);
  delay_ = L;
  const float decay = 1.0f / float(L), rise = 2.0f / float(L);
  const float releaseStep = p.releaseMs > 0.0f ? 1.0f / (p.releaseMs * 0.001f * rate) : 1.0f;
  const size_t block = size_t(frames) * channels;
  // The halves are split at this call's block size, so they hold consecutive audio as long as the
  // frame count stays the same between calls.
  std::memmove(history_, history_ + block, block * 4);
  std::memcpy(history_ + block, samples, block * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const float* cur = history_ + block + size_t(i) * channels;
    float loud = 0.0f;
    for (uint32_t c = 0; c < channels; ++c) loud = std::max(loud, std::fabs(cur[c]));
    envelope_ = std::max(envelope_ - decay, loud);
    if (envelope_ >= p.threshold) {
      // Moves the gain towards threshold / (envelope + 0.3), and downwards only. With threshold
      // 0.7, envelope 1.1, gain 1 and L = 240 the goal is 0.5 and the step is -0.5 x 2/240, about
      // -0.0042.
      const float d = -(gain_ - p.threshold / (envelope_ + 0.3f)) * rise;
      gain_ += std::min(d, 0.0f);
    } else {
      gain_ += (1.0f - gain_) * releaseStep;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      // Reads L frames behind the envelope, which gives the gain time to fall before a peak is
      // output. With 480 frames and L = 240, i = 0 reads the middle of the previous block and i =
      // 240 the first frame of this one.
      const float u = history_[(size_t(frames) - L + i) * channels + c];
      float out = 0.0f;
      // The second limit catches samples the smoothed gain still lets through: before outputGain
      // none exceeds the threshold. The test for 0 avoids a division by zero.
      if (u != 0.0f) out = std::min(gain_, p.threshold / std::fabs(u)) * u * p.outputGain;
      samples[size_t(i) * channels + c] = out;
    }
  }
}

// ---- fade --------------------------------------------------------------------------------

FadeEffect::FadeEffect(uint32_t rate) : XapoEffectBase(Effect_ClassId(kEffectTypeFade), sizeof(FadeParams)), rate_(rate) {}

void FadeEffect::OnParametersChanged(const uint8_t* record) {
  const FadeParams p = RecordOf<FadeParams>(record);
  // New parameters restart the fade from its beginning, silent for a fade in and full for a fade
  // out.
  level_ = p.direction == 1 ? 0.0f : 1.0f;
}

void FadeEffect::ProcessBlock(float* samples, uint32_t frames, uint32_t channels, const uint8_t* record) {
  if (!record || frames == 0) return;
  const FadeParams p = RecordOf<FadeParams>(record);
  const bool in = p.direction == 1;
  // A finished fade in passes the samples through. Its done flag was already stored by the block
  // that reached 1.
  if (in && level_ >= 1.0f) return;
  // The share of the fade this block covers: 480 frames at 48000 Hz in a 2 s fade are 0.005, so it
  // takes about 200 blocks. With no length or no rate the whole fade happens in one block.
  const float span = p.seconds > 0.0f && rate_ ? float(frames) / float(rate_) / p.seconds : 1.0f;
  const float end = level_ + span * (in ? 1.0f : -1.0f);
  for (uint32_t i = 0; i < frames; ++i) {
    // `end` may lie outside 0..1 so that the last block keeps its slope; the gain is clamped per
    // frame instead.
    const float g = std::clamp(level_ + (float(i) / float(frames)) * (end - level_), 0.0f, 1.0f);
    for (uint32_t c = 0; c < channels; ++c) samples[size_t(i) * channels + c] *= g;
  }
  // The clamp leaves a finished level at exactly 0 or 1, which the equality tests below depend on.
  level_ = std::clamp(end, 0.0f, 1.0f);
  // The owner reads the flag on its own thread.
  if (p.done) std::atomic_ref<uint8_t>(*p.done).store(in ? level_ == 1.0f : level_ == 0.0f);
}
