#include "physics/narrow/mesh_body.h"

#include "physics/bodies/physics_body.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/solver/solver_vec.h"

const CollisionMesh* MeshBody_Mesh(const PhysicsBody* b) {
  if (b->shapeKind != int32_t(kShapeKindMesh) || !b->shape || !b->shape->mesh) return nullptr;
  return CollisionMesh_FromShape(b->shape->mesh);
}

uint32_t MeshBody_TriangleSlots(const PhysicsBody* b) {
  const CollisionMesh* mesh = MeshBody_Mesh(b);
  return mesh && mesh->quads && mesh->vertices ? 2u * mesh->quadCount : 0u;
}

bool MeshBody_Triangle(const PhysicsBody* b, uint32_t slot, Vec4 out[3], uint16_t* flags) {
  const CollisionMesh* mesh = MeshBody_Mesh(b);
  if (!mesh || !mesh->quads || !mesh->vertices || slot / 2u >= mesh->quadCount) return false;
  const uint32_t quad = slot / 2u;
  const CollisionMeshQuad& q = mesh->quads[quad];
  const bool second = (slot & 1u) != 0;
  if (second && q.d == kCollisionMeshNoD) return false;
  const uint16_t f = CollisionMesh_QuadFlags(mesh, quad);
  if (f & kCollisionMeshNoPhysics) return false;
  const uint16_t corners[3] = {second ? q.c : q.a, second ? q.d : q.b, second ? q.a : q.c};
  // The origin from the centre, so that a pose set without a bounds update
  // still places the mesh where the body is.
  const Vec4 origin = SVec_Sub(b->centre, PhysicsBody_RotateLocal(b, b->shape->localCentre));
  for (int k = 0; k < 3; ++k) {
    // The loader checks the indices; a mesh built in memory may not have.
    if (corners[k] >= mesh->vertexCount) return false;
    const Vec3& v = mesh->vertices[corners[k]];
    out[k] = SVec_Add(origin, PhysicsBody_RotateLocal(b, Vec4{v.x, v.y, v.z, 0.0f}));
  }
  *flags = f;
  return true;
}

Vec4 MeshBody_TriangleNormal(const Vec4 tri[3]) {
  return SVec_Normalized(SVec_Cross(SVec_Sub(tri[1], tri[0]), SVec_Sub(tri[2], tri[0])));
}
