/*
 * Sorts a direction into one of eight 45-degree sectors by x and z, ignoring y.
 */
#include "foundation/math/vec.h"

uint32_t Vec3_Octant(Vec3 d) {
  float x = d.x, z = d.z;
  float len = std::sqrt(x * x + z * z);
  if (len == 0.0f) return 0;
  x /= len;
  z /= len;
  // Sine of 45 degrees, which halves each quadrant.
  const float s = 0.70710677f;
  if (x > 0.0f) {
    if (z > s) return 0;
    if (z > 0.0f) return 1;
    if (z > -s) return 2;
    return 3;
  }
  if (x < 0.0f) {
    if (z < -s) return 4;
    if (z < 0.0f) return 5;
    if (z < s) return 6;
    return 7;
  }
  return z > 0.0f ? 0 : 4;
}
