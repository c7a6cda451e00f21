/*
 * Notes what a body touched by setting flags and by adding records to the front of its two touch
 * lists, and turns a world touch into an impact event. Each list is searched before a record is
 * added, so one body or triangle appears in it once. When no record can be had the touch is left
 * out of the list, but the flags set before that stay.
 */
#include "physics/contacts/body_touch.h"

#include "physics/bodies/body_integration.h"

#include "physics/bodies/physics_body.h"
#include "physics/bodies/touch_pools.h"
#include "physics/contacts/impact_events.h"
#include "physics/world/physics_world.h"

namespace {
constexpr uint32_t kBodyKeepTouchPoints = 0x10000;
constexpr uint32_t kBodyReportWorldImpacts = 0x40000;
}  // namespace

void PhysicsBody_NoteTouch(PhysicsBody* b, const PhysicsBody* other) {
  b->flags |= kBodyTouched | kBodyTouchNoted;
  if (!(b->flags & kBodyKeepTouchedList) || (b->flags & kBodyStatic)) return;
  for (const TouchRecord* t = b->touched; t; t = t->next)
    if (t->bodyId == other->id) return;
  TouchRecord* t = TouchPools_AllocRecord();
  if (!t) return;
  t->bodyId = other->id;
  t->owner = other->owner;
  t->next = b->touched;
  b->touched = t;
}

void PhysicsBody_NoteSupport(PhysicsBody* b, Vec4 n) {
  const Vec4 g = PhysicsBody_GetGravityDirection(b);
  // The normal points away from the support. With gravity (0, -1, 0), a floor normal (0, 1, 0)
  // gives -1 and supports, while a wall normal (1, 0, 0) gives 0 and leaves just the touched flag.
  if (g.x * n.x + g.y * n.y + g.z * n.z < -kBodySupportCosine) b->flags |= kBodySupported | kBodySupportedByContact;
  b->flags |= kBodyTouched;
}

void PhysicsBody_ReportWorldTouch(PhysicsBody* b, uint32_t triangleKey, Vec4 normal, Vec4 point) {
  b->flags |= kBodyTouched;
  const bool isStatic = (b->flags & kBodyStatic) != 0;
  if ((b->flags & kBodyReportWorldImpacts) && !isStatic && !(b->flags & kBodyImpactReported)) {
    // Set before the allocation, so a failed one also uses up the body's report.
    b->flags |= kBodyImpactReported;
    ImpactEvent* e = ImpactEvent_Allocate();
    if (e) {
      const PhysicsWorld* w = Physics_World();
      float inv = w->stepLength > 0.0f ? 1.0f / w->stepLength : 0.0f;
      // A keyframed body's rate is also spread over the frame's steps: a step length of 0.01 with
      // 4 steps gives 100 / 4 = 25.
      if ((b->flags & kBodyKeyframed) && w->stepsThisFrame > 0.0f) inv /= w->stepsThisFrame;
      e->point = point;
      e->relativeVelocity = Vec4{(b->centre.x - b->previousCentre.x) * inv, (b->centre.y - b->previousCentre.y) * inv,
                                 (b->centre.z - b->previousCentre.z) * inv, 0.0f};
      e->normal = normal;
      e->firstOwner = b->owner;
      e->secondOwner = 0;
      e->firstBodyId = b->id;
      e->secondBodyId = 0;
      e->extra = int32_t(triangleKey);
      ImpactEvent_Push(e);
    }
  }
  if ((b->flags & kBodyKeepTouchPoints) && !isStatic) {
    for (const TouchPoint* t = b->touchPoints; t; t = t->next)
      if (t->triangleKey == triangleKey) return;
    TouchPoint* t = TouchPools_AllocPoint();
    if (!t) return;
    t->normal = normal;
    t->triangleKey = triangleKey;
    t->next = b->touchPoints;
    b->touchPoints = t;
  }
}
