/*
 * Turns two timestamped samples into one value per frame. InterpolatedFloat_AddSample fills the
 * two slots in turn, and InterpolatedFloat_Get blends them through the virtual Blend and caches
 * the result by frame counter. A sample added after a frame's first read therefore shows from the
 * next frame on.
 */
#include "game/characters/shared/interpolated_float.h"

#include "foundation/time/clock.h"

namespace {
uint32_t InterpNewest(const InterpolatedFloat* v) { return v->writeIndex == 0 ? 1u : (v->writeIndex - 1) & 1u; }
bool InterpHolds(const InterpolatedFloat* v, uint32_t slot) {
  return v->times[slot] > 0.0f && v->values[slot] != kInterpolatedFloatUnset;
}
}  // namespace

float InterpolatedFloat::Blend(float oldValue, float newValue, float oldTime, float newTime, float now) {
  return InterpolatedFloat_Blend(oldValue, newValue, oldTime, newTime, now);
}

float InterpolatedFloat_Blend(float oldValue, float newValue, float oldTime, float newTime, float now) {
  const float span = newTime - oldTime;
  // Old 10 at time 1.0 and new 20 at 1.2, read at 1.25, give x = 0.25 and the value 12.5. Equal
  // times would divide by zero, so they take the new value.
  float x = span != 0.0f ? (now - newTime) / span : 1.0f;
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  return (1.0f - x) * oldValue + x * newValue;
}

void InterpolatedFloat_InitUnset(InterpolatedFloat* v, float gameTime) {
  v->values[0] = kInterpolatedFloatUnset;
  v->values[1] = 0.0f;
  v->times[0] = gameTime;
  v->times[1] = -1.0f;
  v->writeIndex = 1;
  v->current = kInterpolatedFloatUnset;
  v->stamp = 0;
}

bool InterpolatedFloat_AddSample(InterpolatedFloat* v, float sample, float time) {
  // After InterpolatedFloat_InitUnset the newest time is the start time, so the first sample must
  // be later than that.
  if (!(time > v->times[InterpNewest(v)])) return false;
  const uint32_t w = v->writeIndex & 1u;
  v->times[w] = time;
  v->values[w] = sample;
  v->writeIndex = w + 1 == 2 ? 0 : w + 1;
  return true;
}

float InterpolatedFloat_Get(InterpolatedFloat* v, float* out) {
  const FrameClock& clock = FrameClock_Get();
  if (v->stamp != clock.frameCounter) {
    v->stamp = clock.frameCounter;
    const uint32_t n = InterpNewest(v);
    const uint32_t o = n ^ 1u;
    const float now = clock.gameTotal;
    if (InterpHolds(v, n)) {
      if (InterpHolds(v, o) && v->times[o] > now - kInterpolatedFloatMaxAge)
        v->current = v->Blend(v->values[o], v->values[n], v->times[o], v->times[n], now);
      else
        v->current = v->values[n];
    }
  }
  if (out) *out = v->current;
  return v->current;
}
