#include "physics/bodies/body_placement.h"

#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
void PlacementPrepare(PhysicsBody* b) {
  if (b->flags & kBodyStatic) Physics_World()->staticGridDirty = 1;
  if (!(b->flags & kBodyKinematic)) {
    PhysicsBody_ClearContacts(b);
    PhysicsBody_RemovePairs(b);
  } else {
    PhysicsBody_Wake(b);
  }
}

void PlacementFillVertices(PhysicsBody* b) {
  if (b->shapeKind != 0 || !b->worldVertices) return;
  const BoxHull* hull = b->shape->hull;
  for (uint32_t i = 0; i < hull->vertexCount; ++i) {
    const Vec4 r = PhysicsBody_RotateLocal(b, hull->vertices[i]);
    b->worldVertices[i] = Vec4{b->origin.x + r.x, b->origin.y + r.y, b->origin.z + r.z, 0.0f};
  }
}

Vec4 PlacementCentre(const PhysicsBody* b) {
  const Vec4 r = PhysicsBody_RotateLocal(b, b->shape->localCentre);
  return Vec4{b->origin.x + r.x, b->origin.y + r.y, b->origin.z + r.z, 0.0f};
}
}  // namespace

void PhysicsBody_MoveTo(PhysicsBody* b, Vec4 origin) {
  PlacementPrepare(b);
  b->origin = Vec4{origin.x, origin.y, origin.z, 0.0f};
  if (!b->shape) return;
  b->previousCentre = b->centre;
  b->centre = PlacementCentre(b);
  PlacementFillVertices(b);
  const float dx = b->centre.x - b->previousCentre.x, dy = b->centre.y - b->previousCentre.y,
              dz = b->centre.z - b->previousCentre.z;
  if (dx * dx + dy * dy + dz * dz >= kBodyTeleportDistanceSq) b->previousCentre = b->centre;
  PhysicsBody_UpdateBounds(b, 0);
}

void PhysicsBody_SetPosition(PhysicsBody* b, Vec4 origin) {
  if (origin.x == b->origin.x && origin.y == b->origin.y && origin.z == b->origin.z) return;
  PlacementPrepare(b);
  b->origin = Vec4{origin.x, origin.y, origin.z, 0.0f};
  if (!b->shape) return;
  b->centre = b->previousCentre = PlacementCentre(b);
  if (b->shapeKind == 0) {
    PlacementFillVertices(b);
    PhysicsBody_UpdateBounds(b, 0);
  }
}

void PhysicsBody_ClearContacts(PhysicsBody* b) {
  ContactManifolds_Release(b);
  b->manifolds = nullptr;
  OverlapCache_Clear(&b->overlapCache);
  b->flags &= ~kBodyImpactReported;
  // The records belong to the frame pools, emptied as a whole.
  b->touched = nullptr;
  b->touchPoints = nullptr;
}
