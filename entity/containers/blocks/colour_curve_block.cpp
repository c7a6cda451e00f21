/*
 * Turns a definition's curves into one tint per frame and multiplies it into the caller's record.
 * GetColour asks ColourCurveBlock_CurveTime for the position on the curves, evaluates them and
 * keeps the result under the frame number. GetColourRange calls GetColour first and then scans the
 * raw curve samples, with FloatCurve_MaxUpTo supplying the deepest flicker.
 */
#include "entity/containers/blocks/colour_curve_block.h"

#include <cmath>
#include <new>

#include "entity/containers/definitions/definition_types.h"
#include "foundation/streams/curve.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

namespace {

const ColourCurveDefinition* ColourCurveDef(const ColourCurveBlock* b) {
  return static_cast<const ColourCurveDefinition*>(b->definition);
}

float ColourCurveClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The flicker's strength: 0 while the frame timer ignores the time scale.
float ColourCurveFlickerScale() {
  const FrameClock& c = FrameClock_Get();
  return c.ignoreTimeScale ? 0.0f : c.timeScale;
}

}  // namespace

ColourCurveBlock::ColourCurveBlock(BlockDefinition* d, BlockOwner* owner)
    : ContainerBlock(d, owner), phaseOffset(Random_Float01()), startTime(GameClock_Time()) {}

float ColourCurveBlock_CurveTime(const ColourCurveBlock* b) {
  const ColourCurveDefinition* d = ColourCurveDef(b);
  // A zero, negative or NaN period fails this test, which keeps the division below from running;
  // the curve then stays at its random phase.
  if (!(d->period > 0.0f)) return b->phaseOffset;
  const float e = (GameClock_Time() - b->startTime) / d->period;
  if (d->curveFlags & kColourCurveLoop) {
    // With a period of 4, 3 seconds elapsed and a phase of 0.75, x is 1.5 and the result 0.5.
    // Without the loop flag the phase is ignored and the result is 0.75.
    const float x = e + b->phaseOffset;
    return x - std::floor(x);
  }
  return ColourCurveClamp01(e);
}

bool ColourCurveBlock::GetColour(TintRecord* out) {
  const ColourCurveDefinition* d = ColourCurveDef(this);
  if (!(d->curveFlags & (kColourCurveFlicker | kColourCurveColour | kColourCurveAlpha))) {
    cachedFrame = -1;
    return false;
  }
  const int32_t frame = int32_t(FrameClock_Get().frameCounter);
  if (cachedFrame != frame) {
    // Resetting to all ones leaves channels without a flag neutral in the multiplication below.
    cached = TintRecord{};
    const float t = ColourCurveBlock_CurveTime(this);
    if (d->curveFlags & (kColourCurveColour | kColourCurveAlpha)) {
      float v[4];
      Vec4Curve_Evaluate(&d->colour, v, t);
      if (d->curveFlags & kColourCurveColour) {
        cached.red = v[0];
        cached.green = v[1];
        cached.blue = v[2];
      }
      if (d->curveFlags & kColourCurveAlpha) cached.alpha = v[3];
    }
    if (d->curveFlags & kColourCurveFlicker) {
      // An intensity curve value of 0.4 at time scale 1 gives a lowest of 0.6, and a random draw
      // of 0.5 then yields 0.8.
      const float lowest = ColourCurveClamp01(1.0f - Curve_Evaluate(&d->intensity, t) * ColourCurveFlickerScale());
      cached.intensity = lowest + Random_Float01() * (1.0f - lowest);
    }
    // Marking the frame as done makes all callers in it share one random draw, so lights and
    // models flicker together.
    cachedFrame = frame;
  }
  if (out) {
    out->intensity *= cached.intensity;
    out->red *= cached.red;
    out->green *= cached.green;
    out->blue *= cached.blue;
    out->alpha *= cached.alpha;
  }
  return true;
}

bool ColourCurveBlock::GetColourRange(uint32_t /*key*/, TintRecord* low, TintRecord* high, bool endOnly) {
  if (!low || !high || !GetColour(low)) return false;
  const ColourCurveDefinition* d = ColourCurveDef(this);
  const Vec4Curve& c = d->colour;
  if ((d->curveFlags & (kColourCurveColour | kColourCurveAlpha)) && c.samples && c.sampleCount > 0) {
    float lo[4], hi[4];
    // A curve that doesn't loop comes to rest on its last sample, so the end alone is that sample:
    // with 3 samples, `first` is 2 and the scan starts at float 8.
    const bool lastOnly = endOnly && !(d->curveFlags & kColourCurveLoop);
    const uint32_t first = lastOnly ? c.sampleCount - 1 : 0;
    for (uint32_t k = 0; k < 4; ++k) lo[k] = hi[k] = c.samples[4 * first + k];
    for (uint32_t i = first + 1; i < c.sampleCount; ++i) {
      for (uint32_t k = 0; k < 4; ++k) {
        lo[k] = std::fmin(lo[k], c.samples[4 * i + k]);
        hi[k] = std::fmax(hi[k], c.samples[4 * i + k]);
      }
    }
    if (d->curveFlags & kColourCurveColour) {
      low->red *= lo[0];
      low->green *= lo[1];
      low->blue *= lo[2];
      high->red *= hi[0];
      high->green *= hi[1];
      high->blue *= hi[2];
    }
    if (d->curveFlags & kColourCurveAlpha) {
      low->alpha *= lo[3];
      high->alpha *= hi[3];
    }
  }
  if (d->curveFlags & kColourCurveFlicker) {
    low->intensity *= ColourCurveClamp01(1.0f - FloatCurve_MaxUpTo(&d->intensity, 1.0f) * ColourCurveFlickerScale());
  }
  return true;
}

float FloatCurve_MaxUpTo(const Curve* c, float t) {
  float best = 0.0f;
  bool any = false;
  if (c->samples && c->sampleCount > 0 && t >= 0.0f) {
    const float position = float(c->sampleCount - 1) * t;
    // Five samples and t = 0.6 give position 2.4, so samples 0 to 2 are scanned. For t of 1 or
    // more the index stops at the last sample.
    const uint32_t last = position >= float(c->sampleCount - 1) ? c->sampleCount - 1 : uint32_t(position);
    for (uint32_t i = 0; i <= last; ++i) {
      // `any` lets the first sample replace the initial 0, so a wholly negative curve still
      // reports its own largest value.
      if (!any || c->samples[i] > best) best = c->samples[i];
      any = true;
    }
  }
  if (t < 1.0f) {
    const float v = Curve_Evaluate(c, t);
    if (!any || v > best) best = v;
  }
  return best;
}

ContainerBlock* ColourCurveBlock_Create(BlockDefinition* d, BlockOwner* owner, ContainerBlock* /*parent*/) {
  // The type is checked here because ColourCurveDef casts the definition without a test.
  if (!d || d->typeId != kBlockType_ColourCurve) return nullptr;
  return new (std::nothrow) ColourCurveBlock(d, owner);
}
