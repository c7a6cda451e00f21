// Placing bodies: a move the step reads as velocity (kinematic bodies, which
// the game drives) and a teleport; and the small body operations many
// callers share: forgetting what a body touched, the links of the
// constraints that use a body, the contact feature of a body's shape in a
// direction, and the box query of a collision mesh's tree.
//
//   PhysicsBody_MoveTo(body, origin);       // previous centre kept
//   PhysicsBody_SetPosition(body, origin);  // previous centre = centre
//   Vec4 pts[4];
//   uint32_t n = PhysicsBody_GetContactFeature(body, pts, normal);  // 1, 2 or 4
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "foundation/spatial/bvh4.h"

struct PhysicsBody;

// A move of 257 units or more (squared 66049) is a teleport even here.
constexpr float kBodyTeleportDistanceSq = 66049.0f;
// |axis . direction| above this: a face; below kBodyFeatureEdge: an edge.
constexpr float kBodyFeatureFace = 0.9999f;
constexpr float kBodyFeatureEdge = 0.0026f;

// One constraint that uses the body, in the body's doubly linked list.
struct ConstraintLink {
  void* constraint;  // a one-body or two-body constraint
  ConstraintLink* previous;
  ConstraintLink* next;
};

void PhysicsBody_MoveTo(PhysicsBody* body, Vec4 origin);
void PhysicsBody_SetPosition(PhysicsBody* body, Vec4 origin);
void PhysicsBody_ClearContacts(PhysicsBody* body);
// A link for the constraint pushed at the head of the body's list; false
// when out of memory.
bool PhysicsBody_LinkConstraint(PhysicsBody* body, void* constraint);
// Unlinks and frees the body's link to the constraint; a constraint without
// a link on the body changes nothing.
void PhysicsBody_RemoveConstraint(PhysicsBody* body, const void* constraint);
// Frees every link record of the body (the constraints are not told).
void ConstraintLinks_Free(PhysicsBody* body);
// The corner, edge or face of the shape farthest along -direction: 1, 2 or
// 4 points written to out (room for 4); 0 without a shape instance.
uint32_t PhysicsBody_GetContactFeature(const PhysicsBody* body, Vec4* out, const Vec4& direction);
// Calls the visitor with every triangle index of the leaves whose box
// overlaps `box` (touching counts), children in slot order, depth first.
// The pending stack grows as deep as the tree needs; inner children that do
// not point forward past their node (or past the node count) are skipped, so
// a walk always ends.
void CollisionMesh_QueryBox(const Bvh4* tree, const Aabb& box, Bvh4Visitor visitor, void* context);
