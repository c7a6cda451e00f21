// InterpolatedFloat: a value received from another machine in irregular
// samples, read as a smooth value. It keeps the two latest samples and, for
// one sampling interval after the newer one, moves from the older value to
// the newer; after that it holds the newer value. An older sample more than
// 5 s before now is not blended from. The value is computed at most once a
// frame, so every reader of one frame sees the same value.
//
//   InterpolatedFloat v;
//   InterpolatedFloat_InitUnset(&v, GameClock_Time());   // as a body starts
//   InterpolatedFloat_AddSample(&v, 10.0f, t);            // when a state arrives
//   float now = InterpolatedFloat_Get(&v, nullptr);       // any reader
//
// A slot holding the unset value 1e30 counts as no sample.
#pragma once
#include <cstdint>

constexpr float kInterpolatedFloatUnset = 1e30f;
constexpr float kInterpolatedFloatMaxAge = 5.0f;

class InterpolatedFloat {
 public:
  InterpolatedFloat() = default;
  virtual ~InterpolatedFloat() = default;
  // The value between the two samples at `now`.
  virtual float Blend(float oldValue, float newValue, float oldTime, float newTime, float now);

  float values[2] = {0.0f, 0.0f};
  float times[2] = {0.0f, 0.0f};  // 0 or less: the slot holds no sample
  float current = 0.0f;
  uint32_t stamp = 0;       // frame counter of the last computation
  uint32_t writeIndex = 0;  // the slot the next sample goes into
};

// The state a body starts with: no value (1e30) stamped with the game time
// in slot 0, slot 1 empty, the next sample into slot 1.
void InterpolatedFloat_InitUnset(InterpolatedFloat* value, float gameTime);
// Takes the sample only when it is later than the newest one.
bool InterpolatedFloat_AddSample(InterpolatedFloat* value, float sample, float time);
// The smoothed value at the game time (also written to out when given).
float InterpolatedFloat_Get(InterpolatedFloat* value, float* out);
// x = (now - newTime) / (newTime - oldTime) clamped to [0, 1];
// (1 - x) old + x new.
float InterpolatedFloat_Blend(float oldValue, float newValue, float oldTime, float newTime, float now);
