// BoxVolume: the smallest collision primitive, an axis-aligned box in its
// owner's local frame with a bounding sphere about its centre, a 16-bit
// material-flag word and a material id. Owners place it with a position and
// an optional rotation (three rows; a local vector v is turned as R v). Ray
// queries test it and the renderer and physics ask for it as twelve
// triangles. Other collision shapes derive from it.
//
//   BoxVolume* v = new BoxVolume;
//   BoxVolume_Construct(v, box);          // widened where flat, radius computed
//   BoxTriangle tris[12];
//   BoxTriangle* cursor = tris;
//   v->GetTriangles(12, &cursor, position, &rotation);
//   if (v->RayCast(&position, &rotation, query, &hit)) { ... }   // hit nearer
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"

struct RayQuery;
struct RayHit;

// Explicit type ids of the shapes (IsA instead of RTTI).
constexpr uint32_t kShapeTypeBoxVolume = 0x424F5856u;  // "VXOB"

// What GetTriangles writes per triangle: three vertices, then the unit
// normal of (b - a) x (c - a) (zero for a degenerate triangle).
struct BoxTriangle {
  Vec3 a, b, c;
  Vec3 normal;
};

constexpr uint32_t kBoxVolumeTriangleCount = 12;
// Corner k has max x when bit 2 of k is set, max y with bit 1, max z with
// bit 0; the twelve triangles use these corner triples in this order.
extern const uint8_t kBoxVolumeTriangleCorners[kBoxVolumeTriangleCount][3];

class BoxVolume {
 public:
  virtual ~BoxVolume();
  // Writes up to `count` triangles (at most twelve) at *cursor, advancing it
  // after each; the corners are turned by rotation (null: none) and moved by
  // position. Returns the number written; 0 when count < 1 or the cursor
  // points at nothing.
  virtual uint32_t GetTriangles(int32_t count, BoxTriangle** cursor, const Vec3& position, const Matrix3* rotation);
  // The ray test of the box placed at position with rotation (null: none).
  // True when it hit nearer than hit->distance; the hit then holds the new
  // distance, partIndex -1, the material fields, startedInside and the
  // world normal.
  virtual bool RayCast(const Vec3* position, const Matrix3* rotation, const RayQuery& ray, RayHit* hit);
  // Two answers of the shape interface that a plain box gives as 0 and true.
  virtual uint32_t ShapeQueryZero() { return 0; }
  virtual bool ShapeQueryTrue() { return true; }
  // Stores its 32-bit argument into min z as it stands (bit for bit).
  virtual void StoreMinZBits(uint32_t bits);

  virtual uint32_t TypeId() const { return kShapeTypeBoxVolume; }
  bool IsA(uint32_t typeId) const { return typeId == kShapeTypeBoxVolume; }

  Aabb box{};
  float radius = 0.0f;        // centre to the max corner
  uint16_t materialFlags = 0;
  uint32_t materialId = 0;
};

// Copies the box, clears the material fields, widens every flat axis
// (max = min + 0.001) and computes the radius.
void BoxVolume_Construct(BoxVolume* volume, const Aabb& box);
void BoxVolume_ConstructFromMinMax(BoxVolume* volume, float minX, float maxX, float minY, float maxY, float minZ,
                                   float maxZ);
// The same widening and radius on an existing volume; material fields stay.
void BoxVolume_SetBox(BoxVolume* volume, const Aabb& box);
// Corner k (0..7) of the local box.
Vec3 BoxVolume_Corner(const BoxVolume* volume, uint32_t k);
// The ray test of the bounding sphere only, around position + local centre
// (no rotation); the normal is the sphere's at the entry point.
bool BoxVolume_RayCastSphere(const BoxVolume* volume, const Vec3& position, const RayQuery& ray, RayHit* hit);
