/*
 * Collects contact points into per-body lists of manifolds, where a point joins the first manifold
 * that accepts its direction and otherwise starts a new one. The manifolds come from one shared
 * pool, so a list has to be emptied through ContactManifold_FreeList or ContactManifolds_Release
 * for its records to return there.
 */
#include "physics/contacts/contact_manifold.h"

#include "foundation/memory/block_pool.h"
#include "physics/bodies/physics_body.h"

namespace {
BlockPool g_contactManifoldPool(16, sizeof(ContactManifold));

float ManifoldDistanceSq(Vec4 a, Vec4 b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}
}  // namespace

bool ContactManifold_AddPoint(ContactManifold* m, Vec4 reference, Vec4 point, Vec4 direction, float offset) {
  if (m->pointCount > 0) {
    // The first point fixes the direction; later ones are compared with it, not with each other,
    // so the direction can't drift.
    if (ManifoldDistanceSq(m->direction, direction) >= 1e-6f) return false;
    if (m->pointCount >= kContactManifoldMaxPoints) return false;
  } else {
    m->direction = Vec4{direction.x, direction.y, direction.z, 0.0f};
  }
  // A reference at 2 along the direction with offset 0.1 gives extent 2.1. It is raised before the
  // duplicate check, so a repeated point can still deepen the manifold.
  const float e = reference.x * m->direction.x + reference.y * m->direction.y + reference.z * m->direction.z + offset;
  if (e > m->extent) m->extent = e;
  for (uint32_t i = 0; i < m->pointCount; ++i)
    if (ManifoldDistanceSq(m->points[i], point) < 1e-6f) return true;
  m->points[m->pointCount++] = Vec4{point.x, point.y, point.z, 0.0f};
  return true;
}

void ContactManifold_Store(ContactManifold** list, Vec4 reference, Vec4 point, Vec4 direction, float offset) {
  for (ContactManifold* m = *list; m; m = m->next)
    if (ContactManifold_AddPoint(m, reference, point, direction, offset)) return;
  ContactManifold* m = static_cast<ContactManifold*>(BlockPool_Alloc(&g_contactManifoldPool));
  if (!m) return;
  m->pointCount = 0;
  m->extent = -1e30f;
  m->direction = Vec4{0, 0, 0, 0};
  // An empty manifold accepts any point, so the result needs no check.
  ContactManifold_AddPoint(m, reference, point, direction, offset);
  m->next = *list;
  *list = m;
}

void ContactManifold_FreeList(ContactManifold** list) {
  ContactManifold* m = *list;
  while (m) {
    ContactManifold* next = m->next;
    BlockPool_Free(&g_contactManifoldPool, m);
    m = next;
  }
  *list = nullptr;
}

void ContactManifolds_Release(PhysicsBody* body) { ContactManifold_FreeList(&body->manifolds); }
