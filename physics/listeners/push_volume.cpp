/*
 * Pushes bodies by displacing them directly on every step. A world-aligned box around the volume
 * collects candidates cheaply, an oriented box test then drops those that only touch its corners,
 * and the remaining ones are moved and woken. The volume itself stays where it was created, as the
 * step changes none of its fields.
 */
#include "physics/listeners/push_volume.h"

#include <cmath>

#include "foundation/math/aabb.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/geometry/oriented_box.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

void PushVolume::Step() { PushVolume_Step(this); }

PushVolume* PushVolume_Create(Vec4 halfExtents, Vec4 centre, const Vec4 rows[3], Vec4 velocity) {
  PushVolume* v = new PushVolume;
  v->id = StepListeners_TakeId();
  v->flags = (v->flags | kStepListenerRuns) & ~kStepListenerDelete;
  v->halfExtents = halfExtents;
  v->centre = centre;
  for (int k = 0; k < 3; ++k) v->rows[k] = rows[k];
  v->velocity = velocity;
  return v;
}

void PushVolume_Step(PushVolume* v) {
  OrientedBox volume;
  volume.halfExtents = v->halfExtents;
  volume.centre = v->centre;
  for (int k = 0; k < 3; ++k) volume.axes[k] = v->rows[k];
  Aabb box;
  const Vec4& e = v->halfExtents;
  const Vec4* r = v->rows;
  // Each half extent sums the reach of the three scaled axes: a unit cube of half extents 1 turned
  // 45 degrees about z gives ex = 0.707 + 0.707 = 1.414.
  const float ex = std::fabs(e.x * r[0].x) + std::fabs(e.y * r[1].x) + std::fabs(e.z * r[2].x);
  const float ey = std::fabs(e.x * r[0].y) + std::fabs(e.y * r[1].y) + std::fabs(e.z * r[2].y);
  const float ez = std::fabs(e.x * r[0].z) + std::fabs(e.y * r[1].z) + std::fabs(e.z * r[2].z);
  box = Aabb{v->centre.x - ex, v->centre.x + ex, v->centre.y - ey, v->centre.y + ey, v->centre.z - ez, v->centre.z + ez};

  const PhysicsWorld* w = Physics_World();
  BodyList candidates;
  Physics_CollectBodiesInBoxNow(&candidates, box, false, true, true);

  const float h = w->stepLength;
  for (BodyListNode* n = candidates.head; n; n = n->next) {
    PhysicsBody* b = n->body;
    if (b->flags & kBodyKinematic) continue;
    OrientedBox bodyBox;
    // A body without a shape is tested as a point at its centre.
    bodyBox.halfExtents = b->shape ? Vec4_FromVec3(b->shape->halfExtents) : Vec4{0, 0, 0, 0};
    bodyBox.centre = b->centre;
    for (int k = 0; k < 3; ++k) bodyBox.axes[k] = b->rows[k];
    if (!Obb_Overlaps(bodyBox, volume)) continue;
    if (b->shape) {
      const Vec4 lc = PhysicsBody_RotateLocal(b, b->shape->localCentre);
      // The move below starts from the origin, so it is first derived from the current centre by
      // taking off the rotated local centre.
      b->origin = Vec4{b->centre.x - lc.x, b->centre.y - lc.y, b->centre.z - lc.z, 0.0f};
    }
    // At velocity 3 and a step of 0.02 the body shifts by 0.06.
    PhysicsBody_MoveTo(b, Vec4{b->origin.x + v->velocity.x * h, b->origin.y + v->velocity.y * h,
                               b->origin.z + v->velocity.z * h, 0.0f});
    PhysicsBody_Wake(b);
  }
  // The loop walks the list's nodes to the end, so they can be released only here.
  BodyList_Free(&candidates);
}
