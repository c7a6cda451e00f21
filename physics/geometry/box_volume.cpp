/*
 * Implements an axis-aligned box volume that can be placed in the world by a position and
 * rotation, listed as triangles and hit by rays. BoxVolume_SetBox keeps the bounding radius in
 * step with the box, and both ray tests rely on that radius for their first rejection. The box
 * test then moves the ray into the box's frame for an exact slab test, while the sphere test takes
 * the sphere's entry as its result. hit->distance is an input as well as an output: only a nearer
 * entry overwrites the hit, so one RayHit can be carried through several volumes.
 */
#include "physics/geometry/box_volume.h"

#include <cmath>
#include <cstring>

#include "physics/geometry/ray_query.h"

// Entries are corner numbers as BoxVolume_Corner defines them, so the two must change together.
// The order within a row sets the direction of the normal GetTriangles computes.
const uint8_t kBoxVolumeTriangleCorners[kBoxVolumeTriangleCount][3] = {
    {0, 4, 5}, {1, 0, 5}, {4, 6, 7}, {5, 4, 7}, {0, 2, 6}, {4, 0, 6},
    {3, 7, 6}, {2, 3, 6}, {0, 1, 3}, {2, 0, 3}, {1, 5, 7}, {3, 1, 7},
};

namespace {

// Sphere steps shared by both ray tests: the exclude mask, the bounding
// sphere around `centre` and its entry distance (0 from inside). False when
// the ray misses or enters no nearer than the current hit.
bool BoxVolumeSphereEntry(const BoxVolume* v, const Vec3& centre, const RayQuery& ray, const RayHit* hit,
                          float* outT) {
  if (ray.excludeMask & v->materialFlags) return false;
  const Vec3 d = Vec3_Sub(centre, ray.origin);
  // a is the distance along the ray to the point nearest the centre, which needs a direction of
  // unit length; q - a * a is then the squared miss distance. A centre 5 straight ahead with
  // radius 2 gives t = 3.
  const float a = Vec3_Dot(d, ray.direction);
  const float q = Vec3_LengthSq(d);
  const float r2 = v->radius * v->radius;
  // From outside, a sphere behind the origin is a miss; from inside, a negative a still counts.
  if ((a < 0.0f && q > r2) || r2 < q - a * a) return false;
  const float t = q > r2 ? a - std::sqrt(r2 - (q - a * a)) : 0.0f;
  if (t >= hit->distance) return false;
  *outT = t;
  return true;
}

// Slab test of a ray against a box in the box's own frame. From inside: 0,
// inside, normal -direction; otherwise the entry distance and the normal of
// the face entered.
bool BoxVolumeSlab(const Aabb& b, const Vec3& o, const Vec3& d, float* outT, bool* outInside, Vec3* outNormal) {
  if (Aabb_ContainsPoint(b, o)) {
    *outT = 0.0f;
    *outInside = true;
    *outNormal = Vec3_Neg(d);
    return true;
  }
  const float lo[3] = {b.minX, b.minY, b.minZ};
  const float hi[3] = {b.maxX, b.maxY, b.maxZ};
  float tNear = -1e30f, tFar = 1e30f;
  int nearAxis = -1;
  float nearSign = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const float oa = Vec3_Get(o, a), da = Vec3_Get(d, a);
    // A ray parallel to this pair of faces never crosses them, so it misses if it starts outside
    // them and otherwise leaves the interval as it is.
    if (std::fabs(da) < 1e-12f) {
      if (oa < lo[a] || oa > hi[a]) return false;
      continue;
    }
    float t1 = (lo[a] - oa) / da, t2 = (hi[a] - oa) / da;
    float sign = -1.0f;  // entering through the min face
    if (t1 > t2) {
      const float t = t1;
      t1 = t2;
      t2 = t;
      sign = 1.0f;
    }
    // The box is entered at the last of the three slab entries, and that axis supplies the normal.
    // For a box from -1 to 1 on each axis, a ray from x = -3 along +x gives t = 2 and normal -x.
    if (t1 > tNear) {
      tNear = t1;
      nearAxis = a;
      nearSign = sign;
    }
    if (t2 < tFar) tFar = t2;
    if (tFar < tNear) return false;
  }
  if (nearAxis < 0 || tNear < 0.0f) return false;
  Vec3 n{0.0f, 0.0f, 0.0f};
  (&n.x)[nearAxis] = nearSign;
  *outT = tNear;
  *outInside = false;
  *outNormal = n;
  return true;
}

}  // namespace

BoxVolume::~BoxVolume() = default;

void BoxVolume_SetBox(BoxVolume* v, const Aabb& box) {
  v->box = box;
  // An axis of zero extent is widened to 0.001 at its max side, so a flat box keeps some
  // thickness.
  if (v->box.maxX == v->box.minX) v->box.maxX = v->box.minX + 0.001f;
  if (v->box.maxY == v->box.minY) v->box.maxY = v->box.minY + 0.001f;
  if (v->box.maxZ == v->box.minZ) v->box.maxZ = v->box.minZ + 0.001f;
  const float hx = (v->box.maxX - v->box.minX) * 0.5f, hy = (v->box.maxY - v->box.minY) * 0.5f,
              hz = (v->box.maxZ - v->box.minZ) * 0.5f;
  // Half the diagonal reaches every corner from the box's centre: half extents 1, 2, 2 give radius
  // 3.
  v->radius = std::sqrt(hx * hx + hy * hy + hz * hz);
}

void BoxVolume_Construct(BoxVolume* v, const Aabb& box) {
  v->materialFlags = 0;
  v->materialId = 0;
  BoxVolume_SetBox(v, box);
}

void BoxVolume_ConstructFromMinMax(BoxVolume* v, float minX, float maxX, float minY, float maxY, float minZ,
                                   float maxZ) {
  BoxVolume_Construct(v, Aabb{minX, maxX, minY, maxY, minZ, maxZ});
}

// Bits 4, 2 and 1 of k choose max over min on x, y and z; k = 5 is max x, min y, max z.
Vec3 BoxVolume_Corner(const BoxVolume* v, uint32_t k) {
  return Vec3{(k & 4u) ? v->box.maxX : v->box.minX, (k & 2u) ? v->box.maxY : v->box.minY,
              (k & 1u) ? v->box.maxZ : v->box.minZ};
}

// Writes at most count triangles, moves the caller's cursor past them and returns how many were
// written, so calls can be chained into one buffer. The buffer needs room for the smaller of count
// and the table size.
uint32_t BoxVolume::GetTriangles(int32_t count, BoxTriangle** cursor, const Vec3& position, const Matrix3* rotation) {
  if (count < 1 || !cursor || !*cursor) return 0;
  Vec3 corners[8];
  for (uint32_t k = 0; k < 8; ++k) {
    Vec3 c = BoxVolume_Corner(this, k);
    if (rotation) c = Matrix3_MulVec3(*rotation, c);
    corners[k] = Vec3_Add(c, position);
  }
  const uint32_t n = uint32_t(count) < kBoxVolumeTriangleCount ? uint32_t(count) : kBoxVolumeTriangleCount;
  for (uint32_t t = 0; t < n; ++t) {
    BoxTriangle* out = *cursor;
    out->a = corners[kBoxVolumeTriangleCorners[t][0]];
    out->b = corners[kBoxVolumeTriangleCorners[t][1]];
    out->c = corners[kBoxVolumeTriangleCorners[t][2]];
    out->normal = Vec3_Normalized(Vec3_Cross(Vec3_Sub(out->b, out->a), Vec3_Sub(out->c, out->a)));
    *cursor = out + 1;
  }
  return n;
}

bool BoxVolume::RayCast(const Vec3* position, const Matrix3* rotation, const RayQuery& ray, RayHit* hit) {
  const Matrix3 r = rotation ? *rotation : Matrix3_Identity();
  const Vec3 pos = position ? *position : Vec3{0.0f, 0.0f, 0.0f};
  const Vec3 centre = Vec3_Add(pos, Matrix3_MulVec3(r, Aabb_Centre(box)));
  float sphereT = 0.0f;
  if (!BoxVolumeSphereEntry(this, centre, ray, hit, &sphereT)) return false;
  // Into the box frame: R^T (origin - position), R^T direction.
  const Vec3 o = Vec3_MulMatrix3(Vec3_Sub(ray.origin, pos), r);
  const Vec3 d = Vec3_MulMatrix3(ray.direction, r);
  float t = 0.0f;
  bool inside = false;
  Vec3 localNormal{};
  if (!BoxVolumeSlab(box, o, d, &t, &inside, &localNormal)) return false;
  // The sphere is entered no later than the box, so passing its check does not prove that the box
  // entry is nearer than the current hit.
  if (!(t < hit->distance)) return false;
  hit->distance = t;
  hit->partIndex = -1;
  hit->materialFlags = materialFlags;
  hit->materialId = materialId;
  hit->startedInside = inside ? 1 : 0;
  // The slab normal is in the box's frame and has to be turned back to the world.
  hit->normal = Matrix3_MulVec3(r, localNormal);
  return true;
}

// Copies the bit pattern without converting the number: 0x3F800000 makes minZ 1.0.
void BoxVolume::StoreMinZBits(uint32_t bits) { std::memcpy(&box.minZ, &bits, sizeof bits); }

bool BoxVolume_RayCastSphere(const BoxVolume* v, const Vec3& position, const RayQuery& ray, RayHit* hit) {
  const Vec3 centre = Vec3_Add(position, Aabb_Centre(v->box));
  float t = 0.0f;
  if (!BoxVolumeSphereEntry(v, centre, ray, hit, &t)) return false;
  hit->distance = t;
  hit->partIndex = -1;
  hit->materialFlags = v->materialFlags;
  hit->materialId = v->materialId;
  // For an origin inside the sphere t is 0, so the normal points from the centre toward the
  // origin.
  hit->normal = Vec3_Normalized(Vec3_Sub(Vec3_Add(ray.origin, Vec3_Scale(ray.direction, t)), centre));
  return true;
}
