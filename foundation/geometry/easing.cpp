/*
 * Reshapes fractions and turns a direction along an arc. Starting a blend stores the arc from the
 * last computed direction to the target; each evaluation then rotates the start by the eased part
 * of that arc and stores the result in current. A blend restarted halfway therefore continues from
 * the direction last evaluated.
 */
#include "foundation/geometry/easing.h"

#include <cmath>

float Ease(float x, int32_t type) {
  switch (type) {
    case kEaseSqrt: return std::sqrt(x);
    case kEaseInverseSqrt: return 1.0f - std::sqrt(1.0f - x);
    case kEaseInverseSmooth: {
      // The real root in [0, 1] of 3e^2 - 2e^3 = x, by the trigonometric
      // form of the cubic's solution.
      const float pi = 3.14159265358979f;
      // At x = 0.5 atan2 gives pi/2; less 2 pi and divided by 3 that is -pi/2, whose cosine 0
      // leaves 0.5. An x outside [0, 1] makes the root's argument negative and the result NaN.
      return std::cos((std::atan2(2.0f * std::sqrt(x - x * x), 1.0f - 2.0f * x) - 2.0f * pi) * 0.333333f) + 0.5f;
    }
    default: return x;
  }
}

void DirectionBlend::Start(const Vec3& t) { DirectionBlend_Start(this, t); }
void DirectionBlend::StartWithDuration(const Vec3& t, float d) { DirectionBlend_SetDuration(this, t, d); }

void DirectionBlend_Start(DirectionBlend* blend, const Vec3& target) {
  blend->start = blend->current;
  blend->target = target;
  Quat_FromTwoVectors(&blend->rotation, blend->start, target);
}

void DirectionBlend_SetDuration(DirectionBlend* blend, const Vec3& target, float duration) {
  // The time is set before Start because Start is virtual: an override already sees the new
  // duration.
  blend->duration = duration;
  blend->elapsed = 0.0f;
  blend->Start(target);
}

void DirectionBlend_StartBySpeed(DirectionBlend* blend, const Vec3& target, float radiansPerSecond) {
  float duration = 0.0f;
  if (radiansPerSecond > 0.0f) {
    // Rounding can put the dot of two unit vectors just outside [-1, 1],
    // where acos has no value.
    float d = Vec3_Dot(blend->current, target);
    d = d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
    // A quarter turn at pi radians per second takes 0.5 s.
    duration = std::acos(d) / radiansPerSecond;
  }
  blend->StartWithDuration(target, duration);
}

float DirectionBlend_Progress(const DirectionBlend* blend) {
  // Guards the division below; the negated test also catches a NaN duration.
  if (!(blend->duration > 0.0f)) return 1.0f;
  const float t = blend->elapsed / blend->duration;
  switch (blend->curve) {
    case 1: return t * t;
    case 2: return (2.0f - t) * t;
    case 3: return (3.0f - 2.0f * t) * t * t;
    default: return t;
  }
}

Vec3 DirectionBlend_Current(DirectionBlend* blend) {
  if (!(blend->duration > 0.0f)) {
    blend->current = blend->target;
  } else {
    Quat q;
    Quat_Slerp(&q, Quat_Identity(), blend->rotation, DirectionBlend_Progress(blend));
    Quat_Normalize(&q);
    // Rotating start rather than the previous current keeps rounding errors from building up over
    // frames.
    Quat_RotateVec3(q, &blend->current, blend->start);
  }
  return blend->current;
}

void DirectionBlend_SetNow(DirectionBlend* blend, const Vec3& direction) {
  blend->start = blend->target = blend->current = direction;
  blend->rotation = Quat_Identity();
  blend->elapsed = 0.0f;
  blend->duration = 0.0f;
}

Vec3 DirectionBlend_Advance(DirectionBlend* blend, float dt) {
  if (dt > 0.0f) blend->elapsed += dt;
  if (blend->elapsed > blend->duration) blend->elapsed = blend->duration;
  return DirectionBlend_Current(blend);
}

// ---- the route driving tasks' heading
Vec3 DirectionBlend_Update(DirectionBlend* blend, float dt) {
  if (blend->duration > 0.0f) {
    blend->elapsed += dt;
    // With the duration at 0, the evaluation below returns the target itself instead of a rotated
    // start.
    if (blend->elapsed > blend->duration) blend->elapsed = blend->duration = 0.0f;
  }
  return DirectionBlend_Current(blend);
}

Vec3 DirectionBlend_SampleAt(DirectionBlend* blend, float t) {
  blend->elapsed = t;
  // Replaces any running duration. The curve still applies: t = 0.5 with curve 1 gives a quarter
  // of the arc.
  blend->duration = 1.0f;
  return DirectionBlend_Current(blend);
}
