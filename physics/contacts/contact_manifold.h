// A body's contact manifolds: short lists of contact points that share one
// direction, with the plane extent that lets the depth be measured again at
// a later centre (depth = extent - centre . direction).
//
//   ContactManifold_Store(&body->manifolds, body->centre, point, normal, depth);
//   ContactManifold_FreeList(&body->manifolds);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;

constexpr uint32_t kContactManifoldMaxPoints = 15;

struct ContactManifold {
  ContactManifold* next;
  uint32_t pointCount;
  float extent;  // largest dot(reference, direction) + offset; -1e30 when made
  Vec4 direction;
  Vec4 points[kContactManifoldMaxPoints];
};

// Adds the point to the first manifold of the list that takes it, else to a
// new one pushed at the head (dropped when the pool is out of memory).
void ContactManifold_Store(ContactManifold** list, Vec4 reference, Vec4 point, Vec4 direction, float offset);
// Whether the manifold takes the point (same direction within 0.001, room
// left); a point within 0.001 of a stored one is taken without storing it.
bool ContactManifold_AddPoint(ContactManifold* manifold, Vec4 reference, Vec4 point, Vec4 direction,
                              float offset);
void ContactManifold_FreeList(ContactManifold** list);
// The body's manifolds back to the pool.
void ContactManifolds_Release(PhysicsBody* body);
