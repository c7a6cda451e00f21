/*
 * Rotation helpers that build a quaternion between two directions, take a fraction of it and apply
 * it to a vector. Both directions are expected to have unit length, since their dot product is
 * used as the cosine of the angle.
 */
#include "foundation/geometry/provisional_math.h"

#include <cmath>

float ProvVec3_Length(ProvVec3 a) { return std::sqrt(ProvVec3_Dot(a, a)); }

ProvQuat ProvQuat_FromTwoVectors(ProvVec3 from, ProvVec3 to) {
  const float d = ProvVec3_Dot(from, to);
  if (d < -0.999f) {
    // Opposite: any axis perpendicular to `from` gives the half turn.
    ProvVec3 axis = ProvVec3_Cross(std::fabs(from.x) < 0.9f ? ProvVec3{1, 0, 0} : ProvVec3{0, 1, 0}, from);
    const float len = ProvVec3_Length(axis);
    if (len > 0.0f) axis = ProvVec3_Scale(axis, 1.0f / len);
    return {axis.x, axis.y, axis.z, 0.0f};
  }
  const ProvVec3 c = ProvVec3_Cross(from, to);
  // Adding 1 to the cosine gives the half angle once normalised: for a quarter turn the cross
  // product has length 1 and w is 1, so w becomes 0.707, the cosine of 45 degrees.
  ProvQuat q{c.x, c.y, c.z, 1.0f + d};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0.0f) {
    q.x /= n;
    q.y /= n;
    q.z /= n;
    q.w /= n;
  }
  return q;
}

ProvQuat ProvQuat_SlerpFromIdentity(ProvQuat q, float t) {
  float w = q.w;
  float sx = 1.0f;
  if (w < 0.0f) {  // take the short way round
    w = -w;
    sx = -1.0f;
  }
  if (w > 1.0f) w = 1.0f;
  const float theta = std::acos(w);
  const float s = std::sin(theta);
  float a, b;
  // Near the identity the sine would be a divisor close to zero, so plain linear weights are used;
  // the normalisation below restores unit length.
  if (s < 1e-5f) {
    a = 1.0f - t;
    b = t;
  } else {
    a = std::sin((1.0f - t) * theta) / s;
    b = std::sin(t * theta) / s;
  }
  ProvQuat r{b * sx * q.x, b * sx * q.y, b * sx * q.z, a + b * w};
  const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  if (n > 0.0f) {
    r.x /= n;
    r.y /= n;
    r.z /= n;
    r.w /= n;
  }
  return r;
}

ProvVec3 ProvQuat_Rotate(ProvQuat q, ProvVec3 v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), with u the vector part.
  const ProvVec3 u{q.x, q.y, q.z};
  const ProvVec3 t = ProvVec3_Scale(ProvVec3_Cross(u, v), 2.0f);
  return ProvVec3_Add(ProvVec3_Add(v, ProvVec3_Scale(t, q.w)), ProvVec3_Cross(u, t));
}
