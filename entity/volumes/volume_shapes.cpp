// The three primitive shapes of compound volumes.
#include <cmath>

#include "entity/volumes/volume.h"
#include "entity/volumes/volume_geometry.h"
#include "foundation/math/matrix3.h"
#include "physics/geometry/oriented_box.h"
#include "physics/geometry/shape_overlap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {
// Start value for the search for the nearest face in VolumeBox::DistanceToSurface, and so the
// largest distance that method reports for a point inside the box.
constexpr float kVolumeBoxInsideCap = 9999999.0f;

void VolumeShapeReadRotation(ChunkReader* s, Quat* q) {
  q->x = ChunkBody_F32(s);
  q->y = ChunkBody_F32(s);
  q->z = ChunkBody_F32(s);
  q->w = ChunkBody_F32(s);
}

void VolumeShapeWriteRotation(ChunkWriter* s, const Quat& q) {
  ChunkWriter_WriteF32(s, q.x);
  ChunkWriter_WriteF32(s, q.y);
  ChunkWriter_WriteF32(s, q.z);
  ChunkWriter_WriteF32(s, q.w);
}

// Reads the record version; false (nothing more to read) for another one.
bool VolumeShapeVersion(ChunkReader* s) { return ChunkBody_U32(s) == 0; }

float VolumeClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The slab test of a ray against a box: entry and exit distances and the
// axis of entry (-1 when the origin lies inside).
bool VolumeRaySlabs(const Vec3& o, const Vec3& d, const Aabb& b, float* tEnter, int* enterAxis, float* tExit) {
  // Distances are multiples of the length of d, which need not be a unit vector. With o.x = -5,
  // d.x = 1 and a box from -1 to 1 in x, that slab gives n = 4 and f = 6.
  const float lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
  float t0 = 0.0f, t1 = 3.0e38f;
  int axis = -1;
  for (int a = 0; a < 3; ++a) {
    const float oa = Vec3_Get(o, a), da = Vec3_Get(d, a);
    // A ray parallel to this slab would divide by zero. It misses when the origin lies outside the
    // slab; otherwise the slab sets no limit.
    if (da == 0.0f) {
      if (oa < lo[a] || oa > hi[a]) return false;
      continue;
    }
    float n = (lo[a] - oa) / da, f = (hi[a] - oa) / da;
    // A negative direction component meets the high face first, so the two distances are swapped
    // to keep n as the entry.
    if (n > f) {
      const float x = n;
      n = f;
      f = x;
    }
    // t0 starts at 0 and the comparison is strict, so an origin inside the box or exactly on its
    // entry face leaves axis at -1.
    if (n > t0) {
      t0 = n;
      axis = a;
    }
    if (f < t1) t1 = f;
    // The ray must be in all three slabs at once, so the latest entry may not pass the earliest
    // exit. A box behind the origin also ends here, since its negative f pulls t1 below t0.
    if (t0 > t1) return false;
  }
  *tEnter = t0;
  *enterAxis = axis;
  *tExit = t1;
  return true;
}
}  // namespace

// ---- the shape base ---------------------------------------------------------------

VolumeShape::~VolumeShape() = default;

// Undoes the rotation about the reference point, not about the world origin. The result therefore
// stays in world coordinates and can be compared directly with the unrotated box or the cylinder's
// upright form.
Vec3 VolumeShape::ToLocal(const Vec3& p) const {
  if (!IsRotated()) return p;
  const Vec3 ref = Reference();
  Vec3 out;
  // The conjugate is the inverse only of a unit quaternion, which is why RotateAbout and Transform
  // normalize the rotation after each product.
  Quat_RotateVec3(Quat_Conjugate(rotation), &out, Vec3_Sub(p, ref));
  return Vec3_Add(out, ref);
}

// The inverse of ToLocal: the same reference point, with the rotation itself in place of its
// conjugate.
Vec3 VolumeShape::FromLocal(const Vec3& local) const {
  if (!IsRotated()) return local;
  const Vec3 ref = Reference();
  Vec3 out;
  Quat_RotateVec3(rotation, &out, Vec3_Sub(local, ref));
  return Vec3_Add(out, ref);
}

void VolumeShape::SetCentre(const Vec3& point) { SetReference(point); }

void VolumeShape::Translate(const Vec3& offset) { SetReference(Vec3_Add(Reference(), offset)); }

// Carries the reference point around the pivot and adds the same turn to the shape's own rotation,
// so the shape moves as a rigid body.
void VolumeShape::RotateAbout(const Vec3& pivot, const Matrix3& m) {
  SetReference(Vec3_Add(pivot, Matrix3_MulVec3(m, Vec3_Sub(Reference(), pivot))));
  Quat turn;
  Matrix3_ToQuat(&turn, m);
  // The new turn is the left factor and the stored rotation the right one; quaternion products do
  // not commute, so the operands cannot be exchanged.
  Quat_Mul(turn, &rotation, rotation);
  Quat_Normalize(&rotation);
}

// Rotates about the world origin first and moves by the offset afterwards. A reference at x = 1
// under a half turn about Y and an offset of 5 in x ends at -1 + 5 = 4; the other order would give
// -6.
void VolumeShape::Transform(const Quat& q, const Vec3& offset) {
  if (q.w != 1.0f) {
    Vec3 ref;
    Quat_RotateVec3(q, &ref, Reference());
    SetReference(ref);
    Quat_Mul(q, &rotation, rotation);
    Quat_Normalize(&rotation);
  }
  SetReference(Vec3_Add(Reference(), offset));
}

// ---- oriented box -------------------------------------------------------------------

void VolumeBox::SetReference(const Vec3& point) {
  // The box is placed by its centre, and both limits of an axis move by the same amount, so its
  // size is kept. A box from 0 to 2 in x sent to x = 5 moves by 4 and becomes 4 to 6.
  const Vec3 d = Vec3_Sub(point, Aabb_Centre(box));
  box = Aabb{box.minX + d.x, box.maxX + d.x, box.minY + d.y, box.maxY + d.y, box.minZ + d.z, box.maxZ + d.z};
}

bool VolumeBox::ContainsPoint(const Vec3& p) const { return Aabb_ContainsPoint(box, ToLocal(p)); }

bool VolumeBox::IntersectsAabb(const Aabb& b) const {
  return RotatedBox_OverlapsAabb(rotation, box, b);
}

bool VolumeBox::IntersectsOrientedBox(const OrientedBox& b) const {
  return Obb_Overlaps(VolumeOriented_FromBox(box, rotation), b);
}

// On entry *distance is the search radius; on success it becomes the distance found. A false
// result leaves it unchanged.
bool VolumeBox::ClosestWithin(const Vec3& point, float* distance) const {
  const Vec3 p = ToLocal(point);
  const float d = *distance;
  // Rejects points outside the box grown by d without taking a square root.
  if (p.x < box.minX - d || p.x > box.maxX + d || p.y < box.minY - d || p.y > box.maxY + d || p.z < box.minZ - d ||
      p.z > box.maxZ + d)
    return false;
  const float dist = std::sqrt(Aabb_DistanceSquaredToPoint(box, p));
  // The grown box has square corners, so this second check is needed. With d = 4, a point 3 beyond
  // in both x and y passes the first test, but its distance is about 4.24.
  if (dist > d) return false;
  *distance = dist;
  return true;
}

void VolumeBox::Shrink(float a) {
  float* lo[3] = {&box.minX, &box.minY, &box.minZ};
  float* hi[3] = {&box.maxX, &box.maxY, &box.maxZ};
  // Each pair is held so that low never passes high. A side from 0 to 10 shrunk by 3 becomes 3 to
  // 7; shrunk by 6, nlo is 6 and nhi is raised from 4 to 6, leaving zero width.
  for (int k = 0; k < 3; ++k) {
    float nlo = *lo[k] + a, nhi = *hi[k] - a;
    if (nlo > *hi[k]) nlo = *hi[k];
    if (nhi < nlo) nhi = nlo;
    *lo[k] = nlo;
    *hi[k] = nhi;
  }
}

// The result carries no sign, so it does not tell inside from outside. Outside it is the distance
// to the box, inside the distance to the nearest of the six faces.
float VolumeBox::DistanceToSurface(const Vec3& point) const {
  const Vec3 p = ToLocal(point);
  if (!Aabb_ContainsPoint(box, p)) return std::sqrt(Aabb_DistanceSquaredToPoint(box, p));
  float best = kVolumeBoxInsideCap;
  const float faces[6] = {p.x - box.minX, box.maxX - p.x, p.y - box.minY, box.maxY - p.y, p.z - box.minZ, box.maxZ - p.z};
  for (float f : faces)
    if (f < best) best = f;
  return best;
}

// The slab test runs in the box's local frame, but the hit point is built from the world ray. That
// works because a rotation keeps lengths, so t0 means the same in both frames.
bool VolumeBox::RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point, uint8_t* inside,
                        Vec3* normal) const {
  const Vec3 o = ToLocal(origin);
  Vec3 d = direction;
  // A direction has no position, so it is only rotated; passing it through ToLocal would mix in
  // the reference point.
  if (IsRotated()) Quat_RotateVec3(Quat_Conjugate(rotation), &d, direction);
  float t0 = 0.0f, t1 = 0.0f;
  int axis = -1;
  if (!VolumeRaySlabs(o, d, box, &t0, &axis, &t1)) return false;
  Vec3 n{0.0f, 0.0f, 0.0f};
  // No face was entered, so the hit is the origin itself at distance 0 and the normal points back
  // along the ray.
  if (axis < 0) {
    n = Vec3_Normalized(Vec3_Neg(direction));
  } else {
    // The normal of the entered face opposes the ray: a ray moving towards +x enters at minX,
    // whose normal is -1 in x.
    const float s = Vec3_Get(d, axis) > 0.0f ? -1.0f : 1.0f;
    if (axis == 0) n.x = s;
    if (axis == 1) n.y = s;
    if (axis == 2) n.z = s;
    if (IsRotated()) Quat_RotateVec3(rotation, &n, n);
  }
  *distance = t0;
  *point = Vec3_Add(origin, Vec3_Scale(direction, t0));
  *inside = axis < 0 ? 1 : 0;
  *normal = n;
  return true;
}

void VolumeBox::GetBounds(Aabb* out) const {
  // An inverted (or not-a-number) box from a file holds nothing; it is its
  // own bound, turned or not.
  if (!IsRotated() || !Aabb_IsValid(box)) {
    *out = box;
    return;
  }
  Matrix3 m;
  Quat_ToMatrix3(rotation, &m);
  Aabb_Transform(out, box, m, true);
}

bool VolumeBox::Load(ChunkReader* s) {
  // Another version leaves the shape as it was and still reports the reader's state, so this alone
  // is not a failure.
  if (!VolumeShapeVersion(s)) return ChunkBody_Ok(s);
  // The limits are stored as min and max pairs per axis, in the order in which Save writes them.
  box.minX = ChunkBody_F32(s);
  box.maxX = ChunkBody_F32(s);
  box.minY = ChunkBody_F32(s);
  box.maxY = ChunkBody_F32(s);
  box.minZ = ChunkBody_F32(s);
  box.maxZ = ChunkBody_F32(s);
  VolumeShapeReadRotation(s, &rotation);
  return ChunkBody_Ok(s);
}

void VolumeBox::Save(ChunkWriter* s) const {
  // Version 0 is the one VolumeShapeVersion accepts; with another number here Load would skip the
  // fields.
  ChunkWriter_WriteU32(s, 0);
  const float b[6] = {box.minX, box.maxX, box.minY, box.maxY, box.minZ, box.maxZ};
  ChunkWriter_WriteFloats6(s, b);
  VolumeShapeWriteRotation(s, rotation);
}

// Gives the vector from the point to the nearest point of the box, zero when the point is inside.
// For a box from 0 to 2 in x and a point at x = 5 the offset is -3 in x.
void OrientedBox_OffsetToBox(const VolumeBox& shape, const Vec3& point, Vec3* offset) {
  const Aabb& b = shape.box;
  Vec3 p = point;
  const Vec3 c = Aabb_Centre(b);
  const bool rotated = shape.rotation.w != 1.0f;
  if (rotated) {
    Quat_RotateVec3(Quat_Conjugate(shape.rotation), &p, Vec3_Sub(point, c));
    p = Vec3_Add(p, c);
  }
  const Vec3 nearest{VolumeClamp(p.x, b.minX, b.maxX), VolumeClamp(p.y, b.minY, b.maxY),
                     VolumeClamp(p.z, b.minZ, b.maxZ)};
  Vec3 off = Vec3_Sub(nearest, p);
  // The offset is a difference of two points, so it is turned back without adding the centre.
  if (rotated) Quat_RotateVec3(shape.rotation, &off, off);
  *offset = off;
}

// ---- sphere ----------------------------------------------------------------------------

bool VolumeSphere::ContainsPoint(const Vec3& p) const { return Vec3_DistanceSq(p, centre) < radius * radius; }

// Touching counts as an overlap here, while ContainsPoint leaves out points exactly on the
// surface.
bool VolumeSphere::IntersectsAabb(const Aabb& b) const { return Aabb_DistanceSquaredToPoint(b, centre) <= radius * radius; }

bool VolumeSphere::IntersectsOrientedBox(const OrientedBox& b) const {
  return VolumeOriented_DistanceSq(b, centre) <= radius * radius;
}

bool VolumeSphere::ClosestWithin(const Vec3& p, float* distance) const {
  const float d = Vec3_Length(Vec3_Sub(centre, p));
  // Written as a negated comparison so that a NaN distance is refused too. With radius 2, a search
  // distance of 5 and d = 6 the test passes, and the distance becomes 6 - 2 = 4.
  if (!(*distance + radius > d)) return false;
  const float to = d - radius > 0.0f ? d - radius : 0.0f;
  if (to < *distance) *distance = to;
  return true;
}

void VolumeSphere::Shrink(float a) { radius = radius - a > 0.0f ? radius - a : 0.0f; }

// Unsigned on both sides: with radius 5, a point 2 from the centre gives 3 and a point 9 away
// gives 4.
float VolumeSphere::DistanceToSurface(const Vec3& p) const { return std::fabs(Vec3_Length(Vec3_Sub(p, centre)) - radius); }

bool VolumeSphere::RayCast(const Vec3& origin, const Vec3& d, float* distance, Vec3* point, uint8_t* inside,
                           Vec3* normal) const {
  const Vec3 m = Vec3_Sub(origin, centre);
  // Coefficients of a*t*t + 2*b*t + c = 0, with b halved so that the discriminant is b*b - a*c.
  // From 5 units before the centre with a unit direction and radius 2: a = 1, b = -5, c = 21, the
  // discriminant is 4 and t = 3.
  const float a = Vec3_Dot(d, d), b = Vec3_Dot(m, d), c = Vec3_Dot(m, m) - radius * radius;
  float t = 0.0f;
  // With c at or below 0 the origin is in or on the sphere, and the hit stays at t = 0.
  if (c > 0.0f) {
    // A zero direction would divide by zero below; a positive b means the ray is moving away from
    // the centre.
    if (a == 0.0f || b > 0.0f) return false;
    const float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f) t = 0.0f;
  }
  *distance = t;
  *point = Vec3_Add(origin, Vec3_Scale(d, t));
  *inside = t == 0.0f ? 1 : 0;
  Vec3 n = Vec3_Sub(*point, centre);
  // At the exact centre there is no outward direction, so the reversed ray stands in. Elsewhere
  // inside, the normal still points outwards, unlike the box and the cylinder, which return the
  // reversed ray.
  if (Vec3_Normalize(&n) == 0.0f) n = Vec3_Normalized(Vec3_Neg(d));
  *normal = n;
  return true;
}

void VolumeSphere::GetBounds(Aabb* out) const {
  *out = Aabb{centre.x - radius, centre.x + radius, centre.y - radius, centre.y + radius, centre.z - radius,
              centre.z + radius};
}

bool VolumeSphere::Load(ChunkReader* s) {
  if (!VolumeShapeVersion(s)) return ChunkBody_Ok(s);
  centre.x = ChunkBody_F32(s);
  centre.y = ChunkBody_F32(s);
  centre.z = ChunkBody_F32(s);
  radius = ChunkBody_F32(s);
  // The sphere's geometry tests do not use the rotation, but it is part of the record and must be
  // read to leave the stream at its end.
  VolumeShapeReadRotation(s, &rotation);
  return ChunkBody_Ok(s);
}

void VolumeSphere::Save(ChunkWriter* s) const {
  ChunkWriter_WriteU32(s, 0);
  ChunkWriter_WriteVec3(s, &centre.x);
  ChunkWriter_WriteF32(s, radius);
  VolumeShapeWriteRotation(s, rotation);
}

// ---- cylinder ----------------------------------------------------------------------------

namespace {
// The axis of a cylinder as a segment: the top centre and the bottom centre.
void VolumeCylinderAxis(const VolumeCylinder& c, Vec3* a, Vec3* b) {
  // The cylinder hangs from its top centre: the bottom is height below it along local Y, and the
  // rotation turns about the top.
  Vec3 down{0.0f, -c.height, 0.0f};
  if (c.rotation.w != 1.0f) Quat_RotateVec3(c.rotation, &down, down);
  *a = c.top;
  *b = Vec3_Add(c.top, down);
}
}  // namespace

bool VolumeCylinder::ContainsPoint(const Vec3& point) const {
  // Relative to the top, local y runs from 0 at the top cap down to -height. Both caps belong to
  // the cylinder, the side surface does not.
  const Vec3 l = Vec3_Sub(ToLocal(point), top);
  return l.y >= -height && l.y <= 0.0f && l.x * l.x + l.z * l.z < radius * radius;
}

bool VolumeCylinder::IntersectsAabb(const Aabb& b) const {
  Vec3 a, e;
  VolumeCylinderAxis(*this, &a, &e);
  // Overlap is measured from the axis segment, so the radius also reaches beyond the two ends:
  // with radius 2, a box 1 unit above the top centre counts as overlapping.
  return VolumeSegment_OrientedDistanceSq(VolumeOriented_FromBox(b, Quat_Identity()), a, e) <= radius * radius;
}

bool VolumeCylinder::IntersectsOrientedBox(const OrientedBox& b) const {
  Vec3 a, e;
  VolumeCylinderAxis(*this, &a, &e);
  return VolumeSegment_OrientedDistanceSq(b, a, e) <= radius * radius;
}

// The same steps as for the sphere, with the nearest point of the axis segment in place of the
// centre.
bool VolumeCylinder::ClosestWithin(const Vec3& p, float* distance) const {
  Vec3 a, e;
  VolumeCylinderAxis(*this, &a, &e);
  const float d = std::sqrt(VolumeSegment_PointDistanceSq(a, e, p));
  if (!(*distance + radius > d)) return false;
  const float to = d - radius > 0.0f ? d - radius : 0.0f;
  if (to < *distance) *distance = to;
  return true;
}

void VolumeCylinder::Shrink(float a) {
  // For an upright cylinder, lowering the top by half of a while the height loses a takes the same
  // amount off both ends: 0 to 10 in y with a = 2 becomes 1 to 9.
  top.y -= a / 2.0f;
  radius = radius - 2.0f * a > 0.0f ? radius - 2.0f * a : 0.0f;
  height = height - a > 0.0f ? height - a : 0.0f;
}

float VolumeCylinder::DistanceToSurface(const Vec3& point) const {
  const Vec3 l = Vec3_Sub(ToLocal(point), top);
  // The shape is symmetric about its axis, so two numbers suffice: the distance rho from the axis
  // and the height y. With radius 2, height 10, rho = 1 and y = -4, the cap is 4 away and the side
  // 1, so the result is 1.
  const float rho = std::sqrt(l.x * l.x + l.z * l.z), y = l.y;
  // In the half-plane through the axis and the point: the nearer cap's
  // radius segment, and the side segment between the caps.
  const float capY = y > -height * 0.5f ? 0.0f : -height;
  // Above or below the cap's disc cx is 0 and just the height counts; farther out, the nearest
  // point is the rim.
  const float cx = rho > radius ? rho - radius : 0.0f, cy = y - capY;
  const float toCap = std::sqrt(cx * cx + cy * cy);
  const float sy = y > 0.0f ? y : (y < -height ? y + height : 0.0f), sx = rho - radius;
  const float toSide = std::sqrt(sx * sx + sy * sy);
  return toCap < toSide ? toCap : toSide;
}

bool VolumeCylinder::RayCast(const Vec3& origin, const Vec3& direction, float* distance, Vec3* point,
                             uint8_t* inside, Vec3* normal) const {
  const Vec3 o = Vec3_Sub(ToLocal(origin), top);
  Vec3 d = direction;
  if (IsRotated()) Quat_RotateVec3(Quat_Conjugate(rotation), &d, direction);
  // An origin in the cylinder or on its surface is a hit at distance 0; without this early return
  // the code below would look for a surface farther along the ray.
  if (o.y >= -height && o.y <= 0.0f && o.x * o.x + o.z * o.z <= radius * radius) {
    *distance = 0.0f;
    *point = origin;
    *inside = 1;
    *normal = Vec3_Normalized(Vec3_Neg(direction));
    return true;
  }
  // Side and caps compete for the smallest t; this start value also marks that nothing was hit.
  float best = 3.0e38f;
  Vec3 n{0.0f, 0.0f, 0.0f};
  // The side.
  const float a = d.x * d.x + d.z * d.z, b = o.x * d.x + o.z * d.z, c = o.x * o.x + o.z * o.z - radius * radius;
  // With a at 0 the ray runs parallel to the axis and can enter only through a cap.
  if (a > 0.0f) {
    const float disc = b * b - a * c;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / a;
      const float y = o.y + t * d.y;
      // Only the nearer root is tried. If it lies beyond a cap's height, the ray can still enter
      // through that cap, which the loop below finds.
      if (t >= 0.0f && y >= -height && y <= 0.0f) {
        best = t;
        n = Vec3{(o.x + t * d.x), 0.0f, (o.z + t * d.z)};
        Vec3_Normalize(&n);
      }
    }
  }
  // The caps: top (normal along the axis) and bottom (its reverse).
  if (d.y != 0.0f) {
    const float caps[2] = {0.0f, -height};
    for (int k = 0; k < 2; ++k) {
      const float t = (caps[k] - o.y) / d.y;
      // Skips caps behind the origin or no nearer than the hit so far; on a tie at the rim the
      // side's normal is kept.
      if (t < 0.0f || t >= best) continue;
      const float x = o.x + t * d.x, z = o.z + t * d.z;
      if (x * x + z * z > radius * radius) continue;
      best = t;
      n = Vec3{0.0f, k == 0 ? 1.0f : -1.0f, 0.0f};
    }
  }
  if (best == 3.0e38f) return false;
  if (IsRotated()) Quat_RotateVec3(rotation, &n, n);
  *distance = best;
  *point = Vec3_Add(origin, Vec3_Scale(direction, best));
  *inside = 0;
  *normal = n;
  return true;
}

void VolumeCylinder::GetBounds(Aabb* out) const {
  // Built with the top centre as origin, so that turning it about the origin turns it about the
  // top; the position is added last.
  const Aabb local{-radius, radius, -height, 0.0f, -radius, radius};
  Aabb turned = local;
  // A negative radius or height from a file makes an inverted box that holds
  // nothing: it is not turned.
  if (IsRotated() && Aabb_IsValid(local)) {
    Matrix3 m;
    Quat_ToMatrix3(rotation, &m);
    Aabb_Transform(&turned, local, m, false);
  }
  *out = Aabb{turned.minX + top.x, turned.maxX + top.x, turned.minY + top.y,
              turned.maxY + top.y, turned.minZ + top.z, turned.maxZ + top.z};
}

bool VolumeCylinder::Load(ChunkReader* s) {
  if (!VolumeShapeVersion(s)) return ChunkBody_Ok(s);
  // Save writes the same order: top, radius, height, rotation.
  top.x = ChunkBody_F32(s);
  top.y = ChunkBody_F32(s);
  top.z = ChunkBody_F32(s);
  radius = ChunkBody_F32(s);
  height = ChunkBody_F32(s);
  VolumeShapeReadRotation(s, &rotation);
  return ChunkBody_Ok(s);
}

void VolumeCylinder::Save(ChunkWriter* s) const {
  ChunkWriter_WriteU32(s, 0);
  ChunkWriter_WriteVec3(s, &top.x);
  ChunkWriter_WriteF32(s, radius);
  ChunkWriter_WriteF32(s, height);
  VolumeShapeWriteRotation(s, rotation);
}
