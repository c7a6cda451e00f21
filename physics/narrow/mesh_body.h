// The triangles of a mesh body (shape kind 3) in world space. A collision
// mesh stores quads; slot 2q is the quad's triangle ABC and slot 2q + 1 its
// second triangle CDA (absent for a single triangle). Quads flagged to stay
// out of the physics give no triangles.
//
//   const uint32_t slots = MeshBody_TriangleSlots(body);   // 0: no mesh
//   for (uint32_t i = 0; i < slots; ++i) {
//     Vec4 tri[3];
//     uint16_t flags;
//     if (!MeshBody_Triangle(body, i, tri, &flags)) continue;
//     ...
//   }
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;
class CollisionMesh;

// The body's collision mesh: null unless the body is of kind 3 and its shape
// instance carries a mesh.
const CollisionMesh* MeshBody_Mesh(const PhysicsBody* body);
// Twice the mesh's quad count; 0 for a body without a mesh.
uint32_t MeshBody_TriangleSlots(const PhysicsBody* body);
// The triangle of a slot at the body's pose (centre and rows) with the
// quad's effective surface flags; false for an empty slot or one past the
// end.
bool MeshBody_Triangle(const PhysicsBody* body, uint32_t slot, Vec4 out[3], uint16_t* flags);
// Unit face normal (B - A) x (C - A) of a triangle; zero when degenerate.
Vec4 MeshBody_TriangleNormal(const Vec4 tri[3]);
