/*
 * Derives a light's geometry and answers questions about it: projector corners and planes, spot
 * cone terms, world bounds, visibility, intensity at a point and sphere detail level. Setters that
 * change the shape clear boundsValid, and the visibility test recomputes the bounds of point and
 * spot lights when it needs them. Camera data comes from one file-wide view, so results depend on
 * the last view set. Intensity queries run the visibility test first and then share one falloff
 * routine.
 */
#include "render/scene/lights/light_volume.h"

#include <cmath>

namespace {
LightView g_view;
bool g_viewSet = false;

Vec3 LightCameraPosition() { return g_viewSet ? g_view.position : Vec3{0, 0, 0}; }

bool LightBoxVisible(const Aabb& box, int32_t* nextCheck) {
  if (!g_viewSet || !g_view.boxVisible) return true;
  return g_view.boxVisible(box, nextCheck);
}

// a = a intersected with b; an empty result collapses to a's minimum point.
void LightIntersect(Aabb* a, const Aabb& b) {
  Aabb r{std::fmax(a->minX, b.minX), std::fmin(a->maxX, b.maxX), std::fmax(a->minY, b.minY),
         std::fmin(a->maxY, b.maxY), std::fmax(a->minZ, b.minZ), std::fmin(a->maxZ, b.maxZ)};
  if (!Aabb_IsValid(r)) r = Aabb{a->minX, a->minX, a->minY, a->minY, a->minZ, a->minZ};
  *a = r;
}

bool LightBoxVisibleNow(const Aabb& box, int32_t nextCheck) {
  if (!g_viewSet || !g_view.boxVisibleNow) return true;
  return g_view.boxVisibleNow(box, nextCheck);
}

float LightClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

void LightView_Set(const LightView* view) {
  g_viewSet = view != nullptr;
  g_view = view ? *view : LightView{};
}

const LightView* LightView_Get() { return g_viewSet ? &g_view : nullptr; }

void Light_UpdateProjectorFrustum(Light* l) {
  if (!(l->flags & kLightBitProjector)) return;
  // The negated comparison also catches NaN, so the near distance ends up at 0.1 or more.
  if (!(l->nearDistance >= 0.1f)) l->nearDistance = 0.1f;
  const float n = l->nearDistance, f = l->radius, A = l->aspect;
  float b, c;
  if (l->flags & kLightBitOrthographic) {
    b = c = l->orthoHalfSize;
  } else {
    // Half heights of the near and far rectangles. A 90 degree field of view with near 0.1 and
    // radius 10 gives b = 0.1 and c = 10; the widths are these times the aspect.
    const float t = std::tan(l->fieldOfView * 0.5f);
    b = t * n;
    c = t * f;
  }
  // Corners 0 to 3 run round the near rectangle from (-x, -y), and corner i + 4 is the far partner
  // of corner i. The triplets below rely on this order.
  const Vec3 local[8] = {{-b * A, -b, n}, {b * A, -b, n}, {b * A, b, n}, {-b * A, b, n},
                         {-c * A, -c, f}, {c * A, -c, f}, {c * A, c, f}, {-c * A, c, f}};
  for (int i = 0; i < 8; ++i)
    l->frustumCorners[i] = Vec3_Add(l->position, Matrix3_MulVec3(l->orientation, local[i]));
  // The middle index is the corner both edges start from. The order makes each normal point
  // outwards: for {0, 1, 3} the cross product points along -z, away from the volume.
  static const int kTriplets[6][3] = {{0, 1, 3}, {0, 4, 5}, {1, 5, 6}, {3, 6, 7}, {0, 7, 4}, {4, 7, 5}};
  for (int p = 0; p < 6; ++p) {
    const Vec3& a = l->frustumCorners[kTriplets[p][0]];
    const Vec3& m = l->frustumCorners[kTriplets[p][1]];
    const Vec3& z = l->frustumCorners[kTriplets[p][2]];
    Vec3 normal = Vec3_Cross(Vec3_Sub(a, m), Vec3_Sub(z, m));
    const float len = Vec3_Length(normal);
    if (len > 0.0f) normal = Vec3_Scale(normal, 1.0f / len);
    l->frustumPlaneNormals[p] = normal;
    l->frustumPlaneDistances[p] = -Vec3_Dot(normal, a);
  }
  // A projector's bounds are built from these corners, so the old ones no longer hold.
  l->boundsValid = 0;
}

// Corners come in the same order as the projector's: four at -z, then four at +z. The box turns
// about its own centre, not the world origin.
void Light_GetClipBoxCorners(const Light* l, Vec3 out[8]) {
  const Aabb& box = l->clipBox;
  const Vec3 k = Aabb_Centre(box);
  const Vec3 h{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
  for (int i = 0; i < 8; ++i) {
    const float sx = (i == 0 || i == 3 || i == 4 || i == 7) ? -1.0f : 1.0f;
    const float sy = (i == 0 || i == 1 || i == 4 || i == 5) ? -1.0f : 1.0f;
    const float sz = i < 4 ? -1.0f : 1.0f;
    out[i] = Vec3_Add(k, Quat_Rotated(l->clipBoxRotation, Vec3{sx * h.x, sy * h.y, sz * h.z}));
  }
}

// Takes full cone angles in radians. The outer cosine is stored negated, so (cosine to the axis +
// spotCosOuter) * spotScale is 0 at the outer edge and 1 at the inner one. With both angles 0 each
// becomes 0.01, the difference is 0 and is replaced by 0.01, and the scale is 100.
float Light_SetSpotCone(Light* l, float inner, float outer) {
  if (!(inner > 0.0f)) inner = 0.01f;
  if (!(outer > 0.0f)) outer = 0.01f;
  const float co = std::cos(outer * 0.5f);
  l->spotCosOuter = -co;
  float diff = std::cos(inner * 0.5f) - co;
  if (!(diff > 0.0f)) diff = 0.01f;
  l->spotScale = 1.0f / diff;
  l->boundsValid = 0;
  return l->spotScale;
}

void Light_ComputeBounds(Light* l) {
  if (l->flags & kLightBitCameraBox) {
    const Vec3 c = LightCameraPosition();
    l->bounds = Aabb{c.x - 0.5f, c.x + 0.5f, c.y - 0.5f, c.y + 0.5f, c.z - 0.5f, c.z + 0.5f};
    // The box follows the camera, so it is left invalid and computed afresh on the next request.
    l->boundsValid = 0;
    return;
  }
  l->boundsValid = 1;
  if (l->flags & kLightBitProjector) {
    l->bounds = Aabb_Empty();
    for (const Vec3& c : l->frustumCorners) Aabb_AddPoint(&l->bounds, c);
  } else {
    const Vec3 p = l->position;
    const float r = l->radius;
    l->bounds = Aabb{p.x - r, p.x + r, p.y - r, p.y + r, p.z - r, p.z + r};
    if (l->flags & kLightBitSpot) {
      const float e = -l->spotCosOuter;
      float f = r, z0 = e * r;
      // Up to a half sphere, the cone starts at the apex and is r * sin(half angle) wide. Beyond
      // that it has the full radius sideways and reaches behind the apex: r = 10 with an outer
      // angle of 270 degrees gives e = -0.707 and z0 = -7.07.
      if (e >= 0.0f) {
        f = r * std::sqrt(std::fmax(0.0f, 1.0f - e * e));
        z0 = 0.0f;
      }
      Aabb cone{-f, f, -f, f, z0, r};
      Aabb turned;
      Aabb_Transform(&turned, cone, l->orientation, false);
      turned = Aabb{turned.minX + p.x, turned.maxX + p.x, turned.minY + p.y,
                    turned.maxY + p.y, turned.minZ + p.z, turned.maxZ + p.z};
      LightIntersect(&l->bounds, turned);
    }
  }
  if ((l->flags & kLightBitClipBox) && Aabb_IsValid(l->clipBox)) {
    Matrix3 m;
    Quat_ToMatrix3(l->clipBoxRotation, &m);
    Aabb clip;
    Aabb_Transform(&clip, l->clipBox, m, true);
    LightIntersect(&l->bounds, clip);
  }
}

bool LightView_SphereInFrustum(const Vec3& centre, float radius) {
  if (!g_viewSet) return true;
  const LightView& v = g_view;
  const Vec3 o = Vec3_Sub(centre, v.position);
  const float z = Vec3_Dot(o, v.forward);
  if (z + radius < 0.0f) return false;
  const float th = std::tan(v.hfov * 0.5f);
  // A side plane moved out by the radius lies radius / cos(half angle) further sideways at equal
  // depth. With a 90 degree view, a sphere of radius 1 at x = 20, z = 10 fails because 20 > 1.41 +
  // 10.
  if (std::fabs(Vec3_Dot(o, v.right)) > radius / std::cos(v.hfov * 0.5f) + z * th) return false;
  if (std::fabs(Vec3_Dot(o, v.up)) > z * th / v.aspect + radius / std::cos(v.vfov * 0.5f)) return false;
  return true;
}

bool Light_IsVisible(Light* l) {
  if (l->flags & kLightBitCameraBox) return true;
  if (l->flags & kLightBitProjector) return LightBoxVisible(l->bounds, &l->nextVisibilityCheck);
  if (!LightView_SphereInFrustum(l->position, l->radius)) return false;
  // Bounds are computed only after the cheaper sphere test has passed.
  if (!l->boundsValid) Light_ComputeBounds(l);
  return LightBoxVisible(l->bounds, &l->nextVisibilityCheck);
}

bool Light_IsVisibleNow(const Light* l) {
  if (l->flags & kLightBitCameraBox) return true;
  if (l->flags & kLightBitProjector) return LightBoxVisibleNow(l->bounds, l->nextVisibilityCheck);
  if (!LightView_SphereInFrustum(l->position, l->radius)) return false;
  if (l->boundsValid) return LightBoxVisibleNow(l->bounds, l->nextVisibilityCheck);
  Light bounded = *l;  // the bounds Light_IsVisible would store, on a copy
  Light_ComputeBounds(&bounded);
  return LightBoxVisibleNow(bounded.bounds, l->nextVisibilityCheck);
}

namespace {
// The light's intensity at the point once it is known to be visible.
bool LightIntensityOnScreen(const Light* l, const Vec3& p, float* red, float* green, float* blue) {
  const Vec3 forward = Light_Forward(*l);
  float a;
  if (l->flags & kLightBitProjector) {
    for (int i = 0; i < 6; ++i)
      if (Vec3_Dot(l->frustumPlaneNormals[i], p) + l->frustumPlaneDistances[i] > 0.001f) return false;
    const Vec3 nearCentre = Vec3_Add(l->position, Vec3_Scale(forward, l->nearDistance));
    // t runs from 0 at the near plane to 1 at the far one. With near 0.1 and radius 10, a point at
    // depth 5 has t = 4.9 / 9.9, about 0.495.
    const float t = Vec3_Dot(Vec3_Sub(p, nearCentre), forward) / (l->radius - l->nearDistance);
    a = LightClamp01(std::pow((1.0f - t) * l->falloffScale, l->falloffExponent));
    if (l->flags & kLightBitRoundProjector)
      a *= LightClamp01((Vec3_Dot(forward, Vec3_Normalized(Vec3_Sub(p, l->position))) + l->spotCosOuter) *
                        l->spotScale);
    a *= l->projectorIntensity;
  } else {
    if (!(l->radius > 0.0f)) return false;
    const Vec3 d = Vec3_Sub(p, l->position);
    const float g = Vec3_Length(d);
    if (g > l->radius) return false;
    a = std::fmin(1.0f, std::pow((1.0f - g / l->radius) * l->falloffScale, l->falloffExponent));
    // At the apex there is no direction to the point, so the cone term is left out and the
    // division by g avoided.
    if ((l->flags & kLightBitSpot) && g >= 1e-5f)
      a *= LightClamp01((Vec3_Dot(forward, d) / g + l->spotCosOuter) * l->spotScale);
  }
  *red = a * l->colour[0];
  *green = a * l->colour[1];
  *blue = a * l->colour[2];
  return true;
}

}  // namespace

bool Light_IntensityAtPoint(Light* l, const Vec3& p, float* red, float* green, float* blue) {
  // The outputs are written only when the result is true; callers must not read them otherwise.
  if ((l->flags & kLightBitCameraBox) || !(l->flags & kLightBitEnabled) || !Light_IsVisible(l)) return false;
  return LightIntensityOnScreen(l, p, red, green, blue);
}

bool Light_IntensityAtPointNow(const Light* l, const Vec3& p, float* red, float* green, float* blue) {
  if ((l->flags & kLightBitCameraBox) || !(l->flags & kLightBitEnabled) || !Light_IsVisibleNow(l)) return false;
  return LightIntensityOnScreen(l, p, red, green, blue);
}

bool Light_ClipBoxContainsPoint(const Light* l, const Vec3& point, float margin) {
  if (!(l->flags & kLightBitClipBox)) return false;
  const Aabb& box = l->clipBox;
  const Vec3 k = Aabb_Centre(box);
  // The conjugate undoes the box's rotation, so the point can be compared with plain half extents.
  const Vec3 local = Quat_Rotated(Quat_Conjugate(l->clipBoxRotation), Vec3_Sub(point, k));
  return std::fabs(local.x) <= (box.maxX - box.minX) * 0.5f + margin &&
         std::fabs(local.y) <= (box.maxY - box.minY) * 0.5f + margin &&
         std::fabs(local.z) <= (box.maxZ - box.minZ) * 0.5f + margin;
}

bool Light_VolumeContainsPoint(const Light* l, const Vec3& point, float margin) {
  const float clearance = g_viewSet ? g_view.cameraClearance : 0.0f;
  // Here the margin multiplies the radius, whereas the clip box test adds it to the half extents.
  const float R = margin * l->radius + clearance;
  const Vec3 d = Vec3_Sub(point, l->position);
  const float dist = Vec3_Length(d);
  if (dist > R) return false;
  if (!(l->flags & kLightBitSpot)) return true;
  const float m = -l->spotCosOuter;
  const Vec3 forward = Light_Forward(*l);
  // Narrow cones compare directions: an outer angle of 1 radian gives m = 0.878, so the cosine
  // must exceed 0.778. Wider ones compare depth along the axis with a plane behind the light.
  if (m >= 0.0f) {
    const Vec3 v = dist > 0.0f ? Vec3_Scale(d, 1.0f / dist) : Vec3{0, 0, 0};
    return Vec3_Dot(forward, v) > m - 0.1f;
  }
  return Vec3_Dot(forward, d) > m * R - 0.15f;
}

uint32_t Light_SelectSphereLod(const Light* l) {
  const float factor = g_viewSet ? g_view.screenSizeFactor : 1.0f;
  const float d = Vec3_Length(Vec3_Sub(l->position, LightCameraPosition()));
  const float s = LightClamp01(l->radius / std::fmax(d, 1e-5f) * factor);
  if (s <= 0.0f) return 3;
  if (s >= 1.0f) return 0;
  // The factor just under 4 keeps the result from 0 (large on screen) to 3. For s = 0.25, 0.75 *
  // 3.999 = 2.999 gives 2.
  return uint32_t((1.0f - s) * 3.999f);
}
