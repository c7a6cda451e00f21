/*
 * Samples and measures emitter shapes from a kind and a short array of floats whose meaning
 * changes with the kind. A box holds ordered min and max pairs per axis, a sphere its radius, an
 * ellipsoid three half axes, and the tori their ring radii followed by the tube radius. Sampling,
 * volume, area and extent each switch on the kind separately, so a change to one layout must be
 * made in all four. Both tori lie in the xy plane with the tube's thickness along z.
 */
#include "render/effects/particles/fx_target_shape.h"

#include <cmath>

#include "foundation/time/random.h"

namespace {

constexpr float kFxShapePi = 3.14159265358979f;

float FxShapeDraw(Random* r) { return Random_StepFloat01(r); }

float FxShapeBetween(Random* r, float a, float b) { return a + (b - a) * FxShapeDraw(r); }

// The tube's cross-section point (u, w): on its circle (Surface) or inside.
void FxShapeTubePoint(const FxTarget& t, Random* r, float* u, float* w) {
  if (t.flags & kFxTargetSurface)
    Random_UnitCircle(u, w, r);
  else
    Random_PointInDisc(u, w, r);
}

}  // namespace

Vec3 Random_PointInBall(Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  Vec3 p;
  // Rejecting the cube's corners keeps the density even. About 52% of the tries pass (pi / 6), so
  // the number of generator steps varies from call to call.
  do {
    p = Vec3{Random_ToFloatSigned(Random_Step(r)), Random_ToFloatSigned(Random_Step(r)),
             Random_ToFloatSigned(Random_Step(r))};
  } while (p.x * p.x + p.y * p.y + p.z * p.z > 1.0f);
  return p;
}

Vec3 FxTarget_SamplePoint(const FxTarget& t, Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  const float* v = t.values;
  const bool surface = (t.flags & kFxTargetSurface) != 0;
  switch (t.kind) {
    case kFxTargetBox: {
      Vec3 p{FxShapeBetween(r, v[0], v[1]), FxShapeBetween(r, v[2], v[3]), FxShapeBetween(r, v[4], v[5])};
      if (surface) {
        // Each face equally likely, whatever its area.
        const uint32_t face = (Random_Step(r) >> 1) % 6;
        // The face number also indexes the value to snap to: face 3 selects y and sets it to v[3],
        // the upper y bound.
        float* axis = face < 2 ? &p.x : face < 4 ? &p.y : &p.z;
        *axis = v[face];
      }
      return p;
    }
    case kFxTargetSphere:
    case kFxTargetEllipsoid: {
      Vec3 d;
      if (surface) {
        float u[3];
        Random_UnitVector(u, r);
        d = Vec3{u[0], u[1], u[2]};
      } else {
        d = Random_PointInBall(r);
      }
      if (t.kind == kFxTargetSphere) return Vec3{d.x * v[0], d.y * v[0], d.z * v[0]};
      // Stretching keeps points inside evenly spread by volume, but surface points are no longer
      // even per area once the axes differ.
      return Vec3{d.x * v[0], d.y * v[1], d.z * v[2]};
    }
    case kFxTargetRingTorus: {
      float c, s, u, w;
      Random_UnitCircle(&c, &s, r);
      FxShapeTubePoint(t, r, &u, &w);
      const float R = v[0], tube = v[1];
      // The ring angle is uniform, so points lie denser towards the hole: with R = 4 and tube = 1,
      // the inner rim at radius 3 gets the same share as the outer rim at 5.
      return Vec3{c * (R + tube * u), s * (R + tube * u), tube * w};
    }
    case kFxTargetEllipticalTorus: {
      float c, s, u, w;
      Random_UnitCircle(&c, &s, r);
      FxShapeTubePoint(t, r, &u, &w);
      const float a = v[0], b = v[1], tube = v[2];
      // The tube bulges along the ellipse's outward direction (b c, a s).
      float mx = b * c, my = a * s;
      const float len = std::sqrt(mx * mx + my * my);
      // With a zero length the direction stays (0, 0) and the tube offsets the point along z
      // alone, instead of dividing by zero.
      if (len > 0.0f) {
        mx /= len;
        my /= len;
      }
      return Vec3{a * c + tube * u * mx, b * s + tube * u * my, tube * w};
    }
    default:
      return Vec3{0, 0, 0};
  }
}

float FxTarget_Volume(const FxTarget& t) {
  const float* v = t.values;
  switch (t.kind) {
    case kFxTargetBox:
      return (v[1] - v[0]) * (v[3] - v[2]) * (v[5] - v[4]);
    case kFxTargetSphere:
      return 4.0f / 3.0f * kFxShapePi * v[0] * v[0] * v[0];
    case kFxTargetEllipsoid:
      return 4.0f / 3.0f * kFxShapePi * v[0] * v[1] * v[2];
    case kFxTargetRingTorus:
      return 2.0f * kFxShapePi * kFxShapePi * v[0] * v[1] * v[1];
    case kFxTargetEllipticalTorus:
      // The mean of the two radii stands in for the ring radius: 4 and 2 with a tube of 1 measure
      // like a ring torus of radius 3, about 59.2.
      return 2.0f * kFxShapePi * kFxShapePi * ((v[0] + v[1]) * 0.5f) * v[2] * v[2];
    default:
      return 0.0f;
  }
}

float FxTarget_Area(const FxTarget& t) {
  const float* v = t.values;
  switch (t.kind) {
    case kFxTargetBox: {
      const float dx = v[1] - v[0], dy = v[3] - v[2], dz = v[5] - v[4];
      return 2.0f * (dx * dy + dy * dz + dz * dx);
    }
    case kFxTargetSphere:
      return 4.0f * kFxShapePi * v[0] * v[0];
    case kFxTargetEllipsoid:
      // The engine's approximation, kept so that rates per area stay as
      // the data was tuned for.
      return 4.0f / 3.0f * kFxShapePi * (v[0] * v[1] + v[1] * v[2] + v[2] * v[0]);
    case kFxTargetRingTorus:
      return 4.0f * kFxShapePi * kFxShapePi * v[0] * v[1];
    case kFxTargetEllipticalTorus:
      return 4.0f * kFxShapePi * kFxShapePi * ((v[0] + v[1]) * 0.5f) * v[2];
    default:
      return 0.0f;
  }
}

bool FxTarget_Extent(const FxTarget& t, Aabb* box) {
  const float* v = t.values;
  switch (t.kind) {
    case kFxTargetBox:
      *box = Aabb{v[0], v[1], v[2], v[3], v[4], v[5]};
      return true;
    case kFxTargetSphere:
      *box = Aabb{-v[0], v[0], -v[0], v[0], -v[0], v[0]};
      return true;
    case kFxTargetEllipsoid:
      *box = Aabb{-v[0], v[0], -v[1], v[1], -v[2], v[2]};
      return true;
    case kFxTargetRingTorus: {
      // The tube widens the ring in its plane but sets the height alone: R = 4 with tube = 1 spans
      // -5 to 5 in x and y, -1 to 1 in z.
      const float xy = v[0] + v[1];
      *box = Aabb{-xy, xy, -xy, xy, -v[1], v[1]};
      return true;
    }
    case kFxTargetEllipticalTorus:
      *box = Aabb{-(v[0] + v[2]), v[0] + v[2], -(v[1] + v[2]), v[1] + v[2], -v[2], v[2]};
      return true;
    default:
      return false;
  }
}
