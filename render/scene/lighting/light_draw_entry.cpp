/*
 * Links lights into two draw lists, points and projectors, and derives from an entry the matrices
 * and cube faces its shadow rendering needs. LightDrawEntry_Init comes first, since the projector
 * matrices read the near, far and tangent values it stores. The remaining code needs no entry: it
 * builds the sphere and cone volume meshes as single triangle strips, and tests a view pyramid
 * against a convex hull by walking a triangular portal over their Minkowski difference.
 */
#include "render/scene/lighting/light_draw_entry.h"

#include <cmath>

#include "game/cameras/view/camera.h"
#include "render/scene/lights/light.h"

namespace {

LightDrawLists g_lists;

// Forward, right and up of the six cube faces.
const Vec3 kFaceAxes[6][3] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

bool IsProjector(const Light* l) { return (l->flags & kLightBitProjector) != 0; }

// The view matrix with R, U, F as columns of the 3 x 3 part and the
// translation row (-p.R, -p.U, -p.F, 1).
void AxesView(const Vec3& r, const Vec3& u, const Vec3& f, const Vec3& p, Mat44* out) {
  // Points are row vectors: (q, 1) times this matrix gives the dots of q - p with R, U and F, so p
  // lands on the origin. The axes must be orthonormal for this to be a rigid view.
  const Vec3 axes[3] = {r, u, f};
  for (int c = 0; c < 3; ++c) {
    out->m[0][c] = axes[c].x;
    out->m[1][c] = axes[c].y;
    out->m[2][c] = axes[c].z;
    out->m[3][c] = -Vec3_Dot(p, axes[c]);
  }
  out->m[0][3] = out->m[1][3] = out->m[2][3] = 0.0f;
  out->m[3][3] = 1.0f;
}

}  // namespace

LightDrawLists* LightDraw_Lists() { return &g_lists; }

LightDrawEntry* LightDrawEntry_Init(LightDrawEntry* e, Light* light, float distanceFade, float shadowFactor) {
  e->light = light;
  e->shadowFactor = shadowFactor;
  e->distanceFade = distanceFade;
  e->farDistance = light->radius;
  if (IsProjector(light)) {
    // With a near distance of 0 the perspective matrix would give every point depth 1, hence the
    // floor of 0.1.
    e->nearDistance = light->nearDistance > 0.1f ? light->nearDistance : 0.1f;
    // The field of view is the full vertical angle: 90 degrees at aspect 2 gives t = 1 and half
    // tangents of 2 across and 1 up.
    const float t = std::tan(light->fieldOfView * 0.5f);
    e->tanHalfWidth = light->aspect * t;
    e->tanHalfHeight = t;
  } else {
    // Scales with the light, so far over near stays the same: radius 20 gives 0.03.
    e->nearDistance = light->radius * 0.0015f;
    e->tanHalfWidth = e->tanHalfHeight = 0.5f;
  }
  e->modelCount = e->modelCursor = 0;
  e->envCount = e->envCursor = 0;
  e->instanceCount = e->instanceCursor = 0;
  LightDrawEntry** head = IsProjector(light) ? &g_lists.projectors : &g_lists.points;
  // Pushed at the front, so the lists run in reverse order of set-up. The entry itself is the
  // link: it must stay alive while listed, and listing it twice would corrupt the chain.
  e->next = *head;
  *head = e;
  return e;
}

const uint32_t* LightDrawEntry_CurrentModel(const LightDrawEntry* e) {
  // The cursor is held below the fixed limit as well as the count, so an oversized count cannot
  // carry the walk further. The result points at the second word of the pair.
  return e->modelCursor < e->modelCount && e->modelCursor < kLightEntryModels ? &e->models[e->modelCursor][1]
                                                                              : nullptr;
}
const LightEnvCaster* LightDrawEntry_CurrentEnvItem(const LightDrawEntry* e) {
  return e->envCursor < e->envCount && e->envCursor < kLightEntryEnvItems ? &e->envItems[e->envCursor] : nullptr;
}
const uint32_t* LightDrawEntry_CurrentInstance(const LightDrawEntry* e) {
  return e->instanceCursor < e->instanceCount && e->instanceCursor < kLightEntryInstances
             ? &e->instances[e->instanceCursor]
             : nullptr;
}

// Sets bit i when the box reaches the 90 degree pyramid of face i. All terms are doubled to avoid
// halving: x is twice the centre offset, wx twice the half width, ax twice the nearest distance
// along x. Face +x is touched when the box's furthest x is at least its nearest |y| and |z|. A box
// from (4, -1, -1) to (6, 1, 1) around a light at 0 has x = 10, tx = -2, ty = tz = 6, so the mask
// is 0x01.
uint32_t LightDrawEntry_CubeFaceMask(const LightDrawEntry* e, const Aabb& b) {
  const Vec3 p = e->light->position;
  const float x = b.minX + b.maxX - 2.0f * p.x, y = b.minY + b.maxY - 2.0f * p.y, z = b.minZ + b.maxZ - 2.0f * p.z;
  const float wx = b.maxX - b.minX, wy = b.maxY - b.minY, wz = b.maxZ - b.minZ;
  const float ax = std::fabs(x) - wx, ay = std::fabs(y) - wy, az = std::fabs(z) - wz;
  const float tx = std::fmax(std::fmax(ay, az), 0.0f) - wx;
  const float ty = std::fmax(std::fmax(ax, az), 0.0f) - wy;
  const float tz = std::fmax(std::fmax(ax, ay), 0.0f) - wz;
  uint32_t mask = 0;
  if (x >= tx) mask |= 0x01;
  if (-x >= tx) mask |= 0x02;
  // Face 2 looks along -y and face 3 along +y, so the y bits run in the opposite order to x and z.
  // A box around the light sets all six.
  if (y >= ty) mask |= 0x08;
  if (-y >= ty) mask |= 0x04;
  if (z >= tz) mask |= 0x10;
  if (-z >= tz) mask |= 0x20;
  return mask;
}

void LightCubeFace_Axes(uint32_t face, Vec3* forward, Vec3* right, Vec3* up) {
  const Vec3* a = kFaceAxes[face < 6 ? face : 0];
  *forward = a[0];
  *right = a[1];
  *up = a[2];
}

void LightDrawEntry_CubeFaceView(const LightDrawEntry* e, uint32_t face, Mat44* out) {
  Vec3 f, r, u;
  LightCubeFace_Axes(face, &f, &r, &u);
  AxesView(r, u, f, e->light->position, out);
}

void LightDrawEntry_View(const LightDrawEntry* e, Mat44* out) {
  const Light* l = e->light;
  // Point lights get the camera's view here, and the projection below branches the same way, so
  // the product never mixes camera and light. Their cube views come from
  // LightDrawEntry_CubeFaceView.
  if (!IsProjector(l)) {
    Camera_Matrix4View(out);
    return;
  }
  AxesView(Matrix3_Column(l->orientation, 0), Matrix3_Column(l->orientation, 1), Matrix3_Column(l->orientation, 2),
           l->position, out);
}

void LightDrawEntry_Projection(const LightDrawEntry* e, Mat44* out) {
  const Light* l = e->light;
  if (!IsProjector(l)) {
    Camera_GetProjectionMatrix(out);
    return;
  }
  *out = Mat44{};
  const float n = e->nearDistance, f = e->farDistance;
  if (l->flags & kLightBitOrthographic) {
    out->m[0][0] = 1.0f / (l->orthoHalfSize * l->aspect);
    out->m[1][1] = -1.0f / l->orthoHalfSize;
    // Depth is linear, (z - n) / (f - n), and w stays 1. Here and below the radius must differ
    // from the near distance.
    out->m[2][2] = 1.0f / (f - n);
    out->m[3][2] = -n / (f - n);
    out->m[3][3] = 1.0f;
    return;
  }
  // This is 1 / tanHalfHeight up to rounding, and m[0][0] becomes 1 / tanHalfWidth. After the
  // divide by w = z, depth is 0 at n and 1 at f; the negative y scale turns y down.
  const float k = 1.0f / std::tan(std::atan(e->tanHalfHeight));
  out->m[0][0] = k / (e->tanHalfWidth / e->tanHalfHeight);
  out->m[1][1] = -k;
  out->m[2][2] = f / (f - n);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -n * f / (f - n);
}

void LightDrawEntry_ViewProjection(const LightDrawEntry* e, Mat44* out) {
  Mat44 view, projection;
  LightDrawEntry_View(e, &view);
  LightDrawEntry_Projection(e, &projection);
  *out = Mat44_Mul(view, projection);
}

// ---- meshes ------------------------------------------------------------------------

namespace {
constexpr float kPi = 3.14159265358979f;

// One strip over the segments: for each segment the top pole twice, the
// ring pairs, the bottom pole twice (the repeats join the segments with
// degenerate triangles).
void StripIndices(std::vector<uint16_t>* indices, uint32_t segments, uint32_t pairs) {
  indices->clear();
  // Each segment adds an even number of indices, so every one starts on the same strip parity and
  // keeps its winding. 32 segments with 15 pairs make 2 * 32 * 17 = 1088.
  indices->reserve(size_t(2) * segments * (pairs + 2));
  for (uint32_t k = 0; k < segments; ++k) {
    // The last segment wraps to column 0, so the rings need no duplicate seam vertices.
    const uint32_t next = (k + 1) % segments;
    indices->push_back(1);
    indices->push_back(1);
    for (uint32_t m = 0; m < pairs; ++m) {
      indices->push_back(uint16_t(2 + m * segments + k));
      indices->push_back(uint16_t(2 + m * segments + next));
    }
    indices->push_back(0);
    indices->push_back(0);
  }
}
}  // namespace

void LightVolume_BuildSphereMesh(std::vector<float>* vertices, std::vector<uint16_t>* indices, uint32_t s,
                                 uint32_t n) {
  vertices->clear();
  indices->clear();
  if (s == 0 || n < 2) return;
  // Vertices are angle pairs: around, then down from the pole. Vertex 0 is the pole at pi and
  // vertex 1 the one at 0, the order StripIndices relies on. With n = 16 there are 15 rings
  // between them.
  vertices->insert(vertices->end(), {0.0f, kPi, 0.0f, 0.0f});
  for (uint32_t r = 1; r < n; ++r)
    for (uint32_t k = 0; k < s; ++k) {
      vertices->push_back(2.0f * kPi * float(k) / float(s));
      vertices->push_back(kPi * float(r) / float(n));
    }
  StripIndices(indices, s, n - 1);
}

void LightVolume_BuildConeMesh(std::vector<float>* vertices, std::vector<uint16_t>* indices, uint32_t s, uint32_t n) {
  vertices->clear();
  indices->clear();
  if (s == 0 || n == 0) return;
  // Three floats: angle, fraction along the cone, and a value that is 0 just for vertex 0, which
  // otherwise shares the last ring's fraction of 1. The rings include that end, so there are n
  // pairs, not n - 1.
  vertices->insert(vertices->end(), {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f});
  for (uint32_t i = 1; i <= n; ++i)
    for (uint32_t j = 0; j < s; ++j) {
      vertices->push_back(2.0f * kPi * float(j) / float(s));
      vertices->push_back(float(i) / float(n));
      vertices->push_back(1.0f);
    }
  StripIndices(indices, s, n);
}

// ---- the view pyramid against a hull ------------------------------------------------

void ViewPyramid_Build(ViewPyramid* p, float tanHalfH, float tanHalfV, const Vec3& position,
                       const Matrix3& orientation) {
  // The pyramid is cut at depth 2000, so anything wholly beyond that misses. A half tangent of 0.5
  // gives w = 1000.
  const float w = 2000.0f * tanHalfH, h = 2000.0f * tanHalfV;
  const Vec3 local[4] = {{w, h, 2000.0f}, {-w, h, 2000.0f}, {w, -h, 2000.0f}, {-w, -h, 2000.0f}};
  Vec3 sum = position;
  for (int i = 0; i < 4; ++i) {
    p->points[i] = Vec3_Add(position, Matrix3_MulVec3(orientation, local[i]));
    sum = Vec3_Add(sum, p->points[i]);
  }
  p->points[4] = position;
  p->centroid = Vec3_Scale(sum, 0.2f);
}

namespace {
// Needs at least one point; ties go to the later one.
Vec3 SupportOf(const Vec3* points, uint32_t count, const Vec3& d) {
  uint32_t best = 0;
  float bestDot = Vec3_Dot(points[0], d);
  for (uint32_t i = 1; i < count; ++i) {
    const float v = Vec3_Dot(points[i], d);
    if (v >= bestDot) {
      bestDot = v;
      best = i;
    }
  }
  return points[best];
}
}  // namespace

Vec3 ViewPyramid_Support(const ViewPyramid* p, const Vec3& d) { return SupportOf(p->points, 5, d); }

Vec3 ConvexHullPoints_Support(const ConvexHullPoints* h, const Vec3& d) {
  return h->count ? SupportOf(h->points, h->count, d) : Vec3{0, 0, 0};
}

void ConvexHullPoints_Init(ConvexHullPoints* h, const Vec3* points) {
  // Keeps the pointer, not a copy: the eight points must outlive the hull's use.
  h->points = points;
  h->count = 8;
  Vec3 sum{0, 0, 0};
  for (uint32_t i = 0; i < 8; ++i) sum = Vec3_Add(sum, points[i]);
  h->centroid = Vec3_Scale(sum, 1.0f / 8.0f);
}

// The shapes overlap when the difference pyramid - hull contains the origin. A support point not
// beyond the origin along n proves a separating plane, so mere contact found that way counts as a
// miss.
bool ViewPyramid_IntersectsHull(const ViewPyramid* pyramid, const ConvexHullPoints* hull) {
  if (!hull->points || hull->count == 0) return false;
  auto support = [&](const Vec3& d) {
    return Vec3_Sub(ViewPyramid_Support(pyramid, d), ConvexHullPoints_Support(hull, Vec3_Neg(d)));
  };
  Vec3 v0 = Vec3_Sub(pyramid->centroid, hull->centroid);
  // v0 is an interior point of the difference. Coinciding centroids would leave no direction to
  // search, so it is nudged.
  if (Vec3_LengthSq(v0) < 1e-5f) v0 = Vec3{0.01f, 0.0f, 0.0f};
  Vec3 n = Vec3_Neg(v0);
  Vec3 v1 = support(n);
  if (Vec3_Dot(v1, n) <= 0.0f) return false;
  n = Vec3_Cross(v1, v0);
  // v0, v1 and the origin are in line, and v1 lies past the origin, which is therefore inside.
  if (Vec3_LengthSq(n) < 1e-5f) return true;
  Vec3 v2 = support(n);
  if (Vec3_Dot(v2, n) <= 0.0f) return false;
  n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v2, v0));
  // Orders v1 and v2 so that n faces the origin's side as seen from v0; the side tests below
  // depend on this winding.
  if (Vec3_Dot(n, v0) > 0.0f) {
    const Vec3 t = v1;
    v1 = v2;
    v2 = t;
    n = Vec3_Neg(n);
  }
  // Discovery of a portal the ray from v0 to the origin passes through.
  Vec3 v3;
  for (uint32_t step = 0;; ++step) {
    // Bounds a search that rounding could keep cycling; giving up reports a miss.
    if (step == kPortalDiscoverySteps) return false;
    v3 = support(n);
    if (Vec3_Dot(v3, n) <= 0.0f) return false;
    // The origin lies outside the plane through v0, v1 and v3, so v3 replaces v2 and the search
    // turns that way.
    if (Vec3_Dot(Vec3_Cross(v1, v3), v0) < 0.0f) {
      v2 = v3;
      n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v3, v0));
      continue;
    }
    if (Vec3_Dot(Vec3_Cross(v3, v2), v0) < 0.0f) {
      v1 = v3;
      n = Vec3_Cross(Vec3_Sub(v3, v0), Vec3_Sub(v2, v0));
      continue;
    }
    break;
  }
  // Refinement of the portal towards the origin.
  for (uint32_t step = 0; step < kPortalRefineSteps; ++step) {
    n = Vec3_Cross(Vec3_Sub(v2, v1), Vec3_Sub(v3, v1));
    // The origin is on the inner side of the portal, hence inside the difference.
    if (Vec3_Dot(n, v1) >= 0.0f) return true;
    const Vec3 v4 = support(n);
    const float lengthSq = Vec3_LengthSq(n);
    const float gain = Vec3_Dot(Vec3_Sub(v4, v3), n);
    // gain / |n| is how far the surface lies beyond the portal. At 0.01 or less the portal has
    // converged with the origin still outside; squaring avoids the root.
    if (Vec3_Dot(v4, n) <= 0.0f || lengthSq <= 0.0f || gain * gain <= 1e-4f * lengthSq) return false;
    // v4 splits the portal in three. The signs against the plane through v0, v4 and the origin
    // pick the part the ray crosses, and replacing one corner keeps the winding.
    const Vec3 t = Vec3_Cross(v4, v0);
    if (Vec3_Dot(v1, t) > 0.0f) {
      if (Vec3_Dot(v2, t) > 0.0f) v1 = v4;
      else v3 = v4;
    } else {
      if (Vec3_Dot(v3, t) > 0.0f) v2 = v4;
      else v1 = v4;
    }
  }
  return false;
}
