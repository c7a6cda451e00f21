/*
 * Reduces angles to one turn and builds the arc tests on that: an arc that crosses 0 is unwrapped
 * by 2pi, after which plain comparisons suffice.
 */
#include "foundation/math/angle.h"

#include <cmath>

float Angle_Normalize(float angle) {
  float a = std::fmod(angle, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  // A tiny negative remainder plus 2pi can round to 2pi itself; this brings it back to 0.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

float Angle_WrapSigned(float angle) {
  const float a = Angle_Normalize(angle + kPi) - kPi;
  return a >= kPi ? -kPi : a;
}

bool Angle_InRange(float angle, float start, float end) {
  angle = Angle_Normalize(angle);
  start = Angle_Normalize(start);
  end = Angle_Normalize(end);
  if (start >= end) {
    if (angle >= start) {
      end += kTwoPi;
    } else {
      // With start 6, end 1 and angle 0.5, start becomes -0.283 and the angle is inside.
      start -= kTwoPi;
    }
  }
  return start <= angle && angle <= end;
}

bool Angle_InRangeFraction(float angle, float start, float end, float* fraction) {
  angle = Angle_Normalize(angle);
  start = Angle_Normalize(start);
  end = Angle_Normalize(end);
  if (start >= end) {
    end += kTwoPi;
    if (angle < start) angle += kTwoPi;
  }
  // Written for angles off the arc too: start 1, end 2 and angle 4 give 3.
  if (fraction) *fraction = (angle - start) / (end - start);
  return start <= angle && angle <= end;
}

float Vec2_AngleTo(float ax, float ay, float bx, float by) {
  float lengths = (ax * ax + ay * ay) * (bx * bx + by * by);
  if (!(lengths > 0.0f)) return 0.0f;
  float c = (ax * bx + ay * by) / std::sqrt(lengths);
  // Rounding can push the cosine just past 1, where acos returns NaN.
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  float theta = std::acos(c);
  return ax * by > ay * bx ? kTwoPi - theta : theta;
}
