/*
 * Builds directions around a normalised axis from two perpendicular helpers, p and q. One function
 * draws its own random sample, the other deflects by a sample the caller passes in.
 */
#include "foundation/math/cone.h"

#include <cmath>

#include "foundation/time/random.h"

namespace {

// A unit vector perpendicular to the unit vector a, built from its two
// larger components.
Vec3 Cone_Perpendicular(const Vec3& a) {
  Vec3 p;
  // Dropping the smallest component keeps p well away from zero length; the axis (0, 0, 1) gives
  // (0, 1, 0).
  if (std::fabs(a.x) > std::fabs(a.y)) {
    p = std::fabs(a.y) > std::fabs(a.z) ? Vec3{a.y, -a.x, 0.0f} : Vec3{-a.z, 0.0f, a.x};
  } else {
    p = std::fabs(a.x) > std::fabs(a.z) ? Vec3{a.y, -a.x, 0.0f} : Vec3{0.0f, a.z, -a.y};
  }
  Vec3_Normalize(&p);
  return p;
}

float Cone_ClampUnit(float c) { return c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c); }

}  // namespace

void Vec3_RandomInCone(const Vec3& axis, Vec3* out, float halfAngle) {
  Vec3 a = Vec3_Normalized(axis);
  *out = a;
  if (halfAngle < 0.0f) return;
  Vec3 p = Cone_Perpendicular(a);
  Vec3 q = Vec3_Cross(a, p);
  float u, v;
  Random* generator = Random_ForThisThread();
  Random_UnitCircle(&u, &v, generator);
  float c = std::cos(halfAngle);
  // A cap's area grows linearly with its height, so an even t between cos(halfAngle) and 1 covers
  // it evenly. The clamp keeps the root below from going NaN.
  float t = Cone_ClampUnit(c + Random_StepFloat01(generator) * (1.0f - c));
  float s = std::sqrt(1.0f - t * t);
  *out = Vec3_Add(Vec3_Scale(a, t), Vec3_Scale(Vec3_Add(Vec3_Scale(p, u), Vec3_Scale(q, v)), s));
}

void Vec3_SpreadInCone(Vec3* out, const Vec3& base, float u, float v, float halfAngle) {
  Vec3 a = Vec3_Normalized(base);
  *out = a;
  if (halfAngle < 0.0f) return;
  Vec3 p = Cone_Perpendicular(a);
  Vec3 q = Vec3_Cross(a, p);
  float c = Cone_ClampUnit(std::cos(halfAngle));
  // At 0.1 rad k is 0.0993, so a sample on the disc's rim deflects by atan(k), about 0.099 rad.
  float k = std::sqrt(1.0f - c * c) * c;
  Vec3 deflected = Vec3_Add(a, Vec3_Scale(Vec3_Add(Vec3_Scale(p, u), Vec3_Scale(q, v)), k));
  *out = Vec3_Normalized(deflected);
}
