// BoxVolume: the smallest collision primitive, an axis-aligned box in its
// owner's local frame with a bounding sphere about its centre and the
// material fields ray queries copy. Other shapes derive from it. This is the
// reading form the model loader needs (construction and box updates); the
// queries (ray casts, triangles) join it with the physics.
//
//   BoxVolume* v = new BoxVolume;
//   BoxVolume_Construct(v, box);   // widened where flat, radius computed
//   BoxVolume_SetBox(v, newBox);
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/mat44.h"
#include "foundation/math/quat.h"

// Explicit type ids of the shapes (IsA instead of RTTI).
constexpr uint32_t kShapeTypeBoxVolume = 0x424F5856u;  // "VXOB"

class BoxVolume {
 public:
  virtual ~BoxVolume();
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
// The same widening and radius on an existing volume; material fields stay.
void BoxVolume_SetBox(BoxVolume* volume, const Aabb& box);
