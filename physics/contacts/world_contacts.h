// A body's contacts with the static world, found anew in every step: spheres
// and capsules against triangle faces and convex edges; box hulls by their
// corners against triangles, static corners inside the hull and hull edges
// against static edges. Contacts go to the body's manifolds (option 0x1),
// its touch flags, touch points and the frame's impact events; keyframed
// bodies are pushed straight out of their manifolds.
//
//   PhysicsBody_FindWorldContacts(body);        // fills body->manifolds
//   if (body->flags & kBodyKeyframed) PhysicsBody_ResolveWorldContacts(body);
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;

constexpr uint32_t kWorldContactPushPasses = 9;
constexpr float kWorldContactPushSlop = 0.0002f;

void PhysicsBody_FindWorldContacts(PhysicsBody* body);
void PhysicsBody_FindRoundWorldContacts(PhysicsBody* body);
void PhysicsBody_FindVertexWorldContacts(PhysicsBody* body);
void PhysicsBody_FindFaceWorldContacts(PhysicsBody* body);
void PhysicsBody_FindEdgeWorldContacts(PhysicsBody* body);
// Up to 9 passes of 0.5 x (depth + 0.0002) along each penetrated manifold;
// true when the last pass found no manifold penetrated.
bool PhysicsBody_ResolveWorldContacts(PhysicsBody* body);
// Moves a keyframed body's centre by push (nothing else of the body).
void PhysicsBody_PushOut(PhysicsBody* body, Vec4 push, const Vec4* points, uint32_t count);
