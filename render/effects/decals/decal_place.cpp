/*
 * Cuts the static collision triangles around a placement into decal polygons and gathers them in
 * one mesh per material. Decal_Place builds the oriented box and its axis-aligned bounds, hands
 * the box to the instanced scenery first, then sends the triangles of an overlap query through
 * PlaceTriangle. There a triangle is cut by the box planes, given texture coordinates, cut again
 * to the unit square, moved into the variant's texture area and put in strip order. The current
 * placement and the polygon count are plain globals, so placements must run one at a time and the
 * count describes the latest call.
 */
#include "render/effects/decals/decal_place.h"

#include <algorithm>
#include <cstring>

#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "physics/lighting/ambient_probes.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"
#include "render/effects/decals/decal_defs.h"
#include "render/effects/decals/decal_mesh.h"
#include "render/scene/instances/instances.h"

namespace {

// Triangles and triangle groups with this surface flag take no decals.
constexpr uint16_t kDecalExcludeMask = 2;
// Triangles facing the projection axis less than this are skipped.
constexpr float kDecalFacingLimit = -0.7f;

const DecalPlacement* g_current = nullptr;
bool g_trace = false;
uint32_t g_lastPolygons = 0;

Vec3 ClipPosition(const DecalClipVertex& c) { return Vec3{c.x, c.y, c.z}; }

DecalClipVertex Lerp(const DecalClipVertex& a, const DecalClipVertex& b, float t) {
  return DecalClipVertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.u + (b.u - a.u) * t,
                         a.v + (b.v - a.v) * t};
}

// One texture plane: keeps value >= 0 (upper false) or value <= 1 (upper
// true) of component u (axis 0) or v (axis 1).
uint32_t ClipTexturePlane(const DecalClipVertex* in, uint32_t count, DecalClipVertex* out, int axis, bool upper) {
  auto value = [axis](const DecalClipVertex& c) { return axis == 0 ? c.u : c.v; };
  auto outside = [&](const DecalClipVertex& c) { return upper ? value(c) > 1.0f : value(c) < 0.0f; };
  bool allOutside = true;
  for (uint32_t i = 0; i < count && allOutside; ++i) allOutside = outside(in[i]);
  // An empty polygon leaves here too, so in[count - 1] below is not reached with a count of zero.
  if (allOutside) return 0;
  const float bound = upper ? 1.0f : 0.0f;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < kDecalClipVertices; ++i) {
    const DecalClipVertex& c = in[i];
    const DecalClipVertex& p = in[i == 0 ? count - 1 : i - 1];
    if (outside(c) != outside(p)) {
      // The two ends lie on different sides of the bound, so the divisor is not zero. For the
      // lower bound, p at -0.5 and c at 0.5 give 0.5 / 1.0 = 0.5, the midpoint. The component is
      // then overwritten with the bound itself, so rounding cannot leave the new vertex just
      // outside.
      DecalClipVertex x = Lerp(p, c, (bound - value(p)) / (value(c) - value(p)));
      (axis == 0 ? x.u : x.v) = bound;
      out[n++] = x;
    }
    if (!outside(c) && n < kDecalClipVertices) out[n++] = c;
  }
  return n;
}

uint32_t ClipTextureAxis(DecalClipVertex* polygon, DecalClipVertex* scratch, uint32_t count, int axis) {
  const uint32_t n = ClipTexturePlane(polygon, count, scratch, axis, false);
  return n ? ClipTexturePlane(scratch, n, polygon, axis, true) : 0;
}

DecalMesh* MeshFor(const DecalVariant* variant) {
  DecalRenderer* r = DecalRenderer_Get();
  // Variants that share a material index share a mesh. A missing mesh is created and becomes the
  // head of the list; null comes back when that fails.
  for (DecalMesh* m = r->head; m; m = m->next)
    if (m->materialIndex == uint32_t(variant->materialIndex)) return m;
  DecalMesh* m = DecalMesh_Create(variant, r->head);
  if (m) r->head = m;
  return m;
}

uint32_t VariantIndex(const DecalVariant* variant) {
  uint32_t count = 0;
  const DecalVariant* table = DecalDefs_Variants(&count);
  // A variant outside the table, or a missing table, gives 0, the same answer as the table's first
  // entry.
  return table && variant >= table && variant < table + count ? uint32_t(variant - table) : 0u;
}

void AddSceneryDecals(const DecalPlacement* p, const Aabb& box, const Vec3 axes[3]) {
  if (Instances_InstanceCount() == 0) return;
  // Set just for the tree walk and cleared after it, so the pointer does not outlive the caller's
  // placement.
  g_current = p;
  InstanceDecalRequest request;
  request.kind = VariantIndex(p->variant);
  request.size = p->scale;
  request.centre = p->position;
  request.axisU = axes[0];
  request.axisV = axes[1];
  request.axisN = axes[2];
  InstanceDecals_SetRequest(request, GameClock_Time());
  InstanceTree_ForEachInBox(Instances_ActiveTree(), box);
  g_current = nullptr;
}

// One static triangle cut to the decal box and its texture square, added to
// the mesh; false when nothing of it is left.
struct DecalBox {
  Vec3 position;
  Vec3 u, v, w;     // normalised axes
  Vec3 rawW;        // the projection axis as given
  float hu, hv, hw;
};

bool PlaceTriangle(const DecalBox& b, const DecalPlacement* p, const Vec4 corners[3]) {
  const Vec3 p0{corners[0].x, corners[0].y, corners[0].z};
  const Vec3 p1{corners[1].x, corners[1].y, corners[1].z};
  const Vec3 p2{corners[2].x, corners[2].y, corners[2].z};
  Vec3 n = Vec3_Cross(Vec3_Sub(p1, p0), Vec3_Sub(p2, p0));
  Vec3_Normalize(&n);
  // The negated comparison also drops a triangle whose normal is not a number.
  if (!(Vec3_Dot(n, b.rawW) > kDecalFacingLimit)) return false;
  DecalClipVertex a[kDecalClipVertices], c[kDecalClipVertices];
  a[0] = DecalClipVertex{p0.x, p0.y, p0.z, 0, 0};
  a[1] = DecalClipVertex{p1.x, p1.y, p1.z, 0, 0};
  a[2] = DecalClipVertex{p2.x, p2.y, p2.z, 0, 0};
  uint32_t k = 3;
  const struct {
    Vec3 axis;
    float half;
  } planes[3] = {{b.u, b.hu}, {b.v, b.hv}, {b.w, b.hw}};
  for (const auto& pl : planes) {
    const float along = Vec3_Dot(pl.axis, b.position);
    // Each axis takes two cuts, a to c and back to a, so the result is in a again for the next
    // axis. With the box centre at 10 along the axis and a half size of 2, the first cut keeps
    // points at 8 or more and the second those at 12 or less.
    k = Decal_ClipByPlane(a, k, c, pl.axis, pl.half - along);
    if (!k) return false;
    k = Decal_ClipByPlane(c, k, a, Vec3_Neg(pl.axis), pl.half + along);
    if (!k) return false;
  }
  for (uint32_t i = 0; i < k; ++i) {
    const Vec3 e = Vec3_Sub(ClipPosition(a[i]), b.position);
    const float t = Vec3_Dot(e, b.rawW);
    // Sliding the point along the triangle's normal lays the texture on the surface instead of
    // straight through the box. On a tilted triangle this can move the coordinates out of 0..1
    // although the point is inside the box, hence the second round of cuts. A slid offset of 1
    // with a half size of 2 gives 0.25 + 0.5 = 0.75.
    const Vec3 slid = Vec3_Sub(e, Vec3_Scale(n, t));
    a[i].u = Vec3_Dot(slid, b.u) * 0.5f / b.hu + 0.5f;
    a[i].v = Vec3_Dot(slid, b.v) * 0.5f / b.hv + 0.5f;
  }
  k = Decal_ClipU(a, c, k);
  if (k) k = Decal_ClipV(a, c, k);
  if (k < 3) return false;
  const DecalVariant& var = *p->variant;
  for (uint32_t i = 0; i < k; ++i) {
    // The variant's origin and step apply only after the cuts, which work on the plain 0..1
    // square.
    a[i].u = var.originU + var.stepU * a[i].u;
    a[i].v = var.originV + var.stepV * a[i].v;
  }
  DecalAmbient ambient{};
  if (var.flags & kDecalSampleAmbient) Decal_SampleAmbient(&ambient, p->position);
  Decal_StripOrder(a, k, c);
  DecalMesh* mesh = MeshFor(&var);
  if (!mesh) return false;
  DecalMesh_AddPolygon(mesh, c, k, &ambient);
  return true;
}

}  // namespace

const DecalPlacement* Decal_CurrentPlacement() { return g_current; }
bool* Decals_TraceSwitch() { return &g_trace; }
uint32_t Decal_LastPolygonCount() { return g_lastPolygons; }

void Decal_SampleAmbient(DecalAmbient* out, const Vec3& position) {
  LightSh sh;
  AmbientProbes_Sample(&sh, position);
  static_assert(sizeof sh.v == sizeof out->v, "the ambient record is the probes' twelve values");
  std::memcpy(out->v, sh.v, sizeof out->v);
}

uint32_t Decal_ClipByPlane(const DecalClipVertex* in, uint32_t count, DecalClipVertex* out, const Vec3& n, float d) {
  float s[kDecalClipVertices];
  count = std::min(count, kDecalClipVertices);
  bool allOutside = true;
  for (uint32_t i = 0; i < count; ++i) {
    // Signed distance to the plane, scaled by the length of n; zero counts as inside.
    s[i] = Vec3_Dot(n, ClipPosition(in[i])) + d;
    allOutside = allOutside && s[i] < 0.0f;
  }
  if (allOutside) return 0;
  uint32_t k = 0;
  auto emit = [&](const Vec3& x) {
    if (k < kDecalClipVertices) out[k++] = DecalClipVertex{x.x, x.y, x.z, 0, 0};
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t j = i == 0 ? count - 1 : i - 1;
    const Vec3 c = ClipPosition(in[i]), p = ClipPosition(in[j]);
    if (s[i] >= 0.0f) {
      if (s[j] < 0.0f) {
        // The share of the way back from c to p. Distances of 1 at c and -3 at p give 1 / 4, a
        // quarter of the edge from c. The clamp keeps rounding from pushing the point past either
        // end.
        const float t = std::clamp(s[i] / Vec3_Dot(n, Vec3_Sub(c, p)), 0.0f, 1.0f);
        emit(Vec3_Sub(c, Vec3_Scale(Vec3_Sub(c, p), t)));
      }
      emit(c);
    } else if (s[j] >= 0.0f) {
      const float t = std::clamp(s[j] / Vec3_Dot(n, Vec3_Sub(p, c)), 0.0f, 1.0f);
      emit(Vec3_Sub(p, Vec3_Scale(Vec3_Sub(p, c), t)));
    }
  }
  return k;
}

uint32_t Decal_ClipU(DecalClipVertex* polygon, DecalClipVertex* scratch, uint32_t count) {
  return ClipTextureAxis(polygon, scratch, std::min(count, kDecalClipVertices), 0);
}

uint32_t Decal_ClipV(DecalClipVertex* polygon, DecalClipVertex* scratch, uint32_t count) {
  return ClipTextureAxis(polygon, scratch, std::min(count, kDecalClipVertices), 1);
}

void Decal_StripOrder(const DecalClipVertex* in, uint32_t k, DecalClipVertex* out) {
  if (k == 0) return;
  out[0] = in[0];
  uint32_t front = 1, back = k - 1;
  // Taking vertices from both ends in turn makes neighbouring triples into triangles: five
  // vertices come out as 0, 1, 4, 2, 3. The input and output must be different buffers.
  for (uint32_t i = 1; i < k; ++i) out[i] = (i % 2) ? in[front++] : in[back--];
}

void Decal_Place(const DecalPlacement* p) {
  // Reset before the early returns, so a refused placement reports zero polygons and not the
  // previous count.
  g_lastPolygons = 0;
  if (!p || !p->variant || p->variant->materialIndex <= 0) return;
  const DecalVariant& var = *p->variant;
  DecalBox b;
  b.position = p->position;
  b.hu = p->scale * var.halfU;
  b.hv = p->scale * var.halfV;
  b.hw = p->scale * var.halfDepth;
  // A box of no size (or of sizes that are not numbers) holds nothing and
  // would divide the texture coordinates by zero.
  if (!(b.hu > 0.0f && b.hv > 0.0f && b.hw > 0.0f)) return;
  b.u = Matrix3_Column(p->basis, 0);
  b.v = Matrix3_Column(p->basis, 1);
  b.rawW = Matrix3_Column(p->basis, 2);
  Decal_SetCurrentNormal(b.rawW);
  Aabb box = Aabb_Empty();
  // The three bits of i choose the sign on each axis, so 5 is +u, -v, +w; all eight corners go
  // into the bounds.
  for (int i = 0; i < 8; ++i) {
    Vec3 c = b.position;
    c = Vec3_Add(c, Vec3_Scale(b.u, (i & 1) ? b.hu : -b.hu));
    c = Vec3_Add(c, Vec3_Scale(b.v, (i & 2) ? b.hv : -b.hv));
    c = Vec3_Add(c, Vec3_Scale(b.rawW, (i & 4) ? b.hw : -b.hw));
    Aabb_AddPoint(&box, c);
  }
  b.w = b.rawW;
  Vec3_Normalize(&b.u);
  Vec3_Normalize(&b.v);
  Vec3_Normalize(&b.w);
  const Vec3 axes[3] = {b.u, b.v, b.w};
  AddSceneryDecals(p, box, axes);

  OverlapCache cache;
  cache.excludeMask = kDecalExcludeMask;
  cache.flags = kOverlapCacheTrianglesOnly;
  cache.materialFilter = (var.flags & kDecalRestrictToGroup) ? uint32_t(p->group) : 0u;
  OverlapCache_Update(&cache, box, 0.0f);
  for (const OverlapTriangleNode* t = cache.triangles; t; t = t->next) {
    Vec4 corners[3];
    // Only polygons on static triangles are counted here; decals on instanced scenery are not.
    if (WorldCollision_GetTriangle(corners, t->triangleId) && PlaceTriangle(b, p, corners)) ++g_lastPolygons;
  }
  OverlapCache_Clear(&cache);
}
