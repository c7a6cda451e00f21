// The built-in reverb of the audio device stand-in: an I3DL2-style room
// driven by the 52-byte native parameter record. The input passes a room
// filter (level and high-frequency cut), feeds four early reflections after
// the reflections delay and, after the reverb delay, a late tail of four
// damped feedback combs and two diffusing all-passes whose feedback gives
// the decay time; the wet/dry mix blends the result with the input. The
// tail rings on after the input falls silent, so the mixer runs it on
// silent quanta until it has died away.
#pragma once
#include <vector>

#include "platform/audio.h"

class StandInReverb : public XapoBase {
 public:
  StandInReverb();
  bool LockForProcess(const PlatWaveFormat& format, uint32_t maxFrames) override;
  void Process(float* samples, uint32_t frames, bool valid, bool enabled) override;
  bool Rings() const override { return tailFrames_ > 0; }

 private:
  struct Comb {
    std::vector<float> line;
    uint32_t at = 0;
    float damped = 0.0f;
  };
  struct AllPass {
    std::vector<float> line;
    uint32_t at = 0;
  };
  void Clear();

  uint32_t rate_ = 0;
  std::vector<float> preDelay_;  // the filtered input, half a second
  uint32_t preAt_ = 0;
  float roomLow_ = 0.0f;  // the room filter's low band
  Comb combs_[4];
  AllPass passes_[2];
  uint64_t tailFrames_ = 0;  // frames the tail still rings
};
