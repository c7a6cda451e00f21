#include "foundation/math/angle.h"

#include <cmath>

float Angle_Normalize(float angle) {
  float a = std::fmod(angle, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

bool Angle_InRange(float angle, float start, float end) {
  angle = Angle_Normalize(angle);
  start = Angle_Normalize(start);
  end = Angle_Normalize(end);
  if (start >= end) {
    if (angle >= start) {
      end += kTwoPi;
    } else {
      start -= kTwoPi;
    }
  }
  return start <= angle && angle <= end;
}
