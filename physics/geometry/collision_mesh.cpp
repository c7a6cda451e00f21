/*
 * Answers ray tests and triangle requests for a mesh of quads kept in local space. A ray passes
 * flag, sphere and box checks, then descends the four-wide tree in the mesh's frame, where
 * CollisionMesh_TestQuad lowers one shared best distance until the nearest quad remains. Flags and
 * materials come from per-quad arrays or the mesh defaults, with extra flags from a lookup that
 * all meshes share. The mesh owns its arrays and tree, and CollisionMesh_Destroy frees them.
 */
#include "physics/geometry/collision_mesh.h"

#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "physics/geometry/ray_query.h"
#include "physics/geometry/ray_tests.h"

namespace {
CollisionMeshMaterialFlagsFn g_collisionMeshMaterialFlags = nullptr;

// Pending nodes of the ray walk: three siblings per level of a tree no
// deeper than the load accepts, plus the four children of the last node.
constexpr uint32_t kCollisionMeshWalkStack = 3 * kCollisionMeshMaxTreeDepth + 4;
}  // namespace

CollisionMesh::~CollisionMesh() { CollisionMesh_Destroy(this); }

uint32_t CollisionMesh::GetTriangles(int32_t count, BoxTriangle** cursor, const Vec3& position,
                                     const Matrix3* rotation) {
  return CollisionMesh_GetTriangles(this, count, cursor, position, rotation);
}

bool CollisionMesh::RayCast(const Vec3* position, const Matrix3* rotation, const RayQuery& ray, RayHit* hit) {
  return CollisionMesh_RayTest(this, position ? *position : Vec3{0.0f, 0.0f, 0.0f},
                               rotation ? *rotation : Matrix3_Identity(), ray, hit);
}

CollisionMesh* CollisionMesh_FromShape(BoxVolume* shape) {
  return shape && shape->TypeId() == kShapeTypeCollisionMesh ? static_cast<CollisionMesh*>(shape) : nullptr;
}

void CollisionMesh_SetMaterialFlagsLookup(CollisionMeshMaterialFlagsFn lookup) { g_collisionMeshMaterialFlags = lookup; }

void CollisionMesh_Destroy(CollisionMesh* mesh) {
  Heap_Free(mesh->vertices);
  Heap_Free(mesh->quads);
  Heap_Free(mesh->quadFlags);
  Heap_Free(mesh->quadMaterials);
  Bvh4_Free(&mesh->tree);
  mesh->vertices = nullptr;
  mesh->quads = nullptr;
  mesh->quadFlags = nullptr;
  mesh->quadMaterials = nullptr;
  mesh->vertexCount = 0;
  mesh->quadCount = 0;
}

uint32_t CollisionMesh_QuadMaterial(const CollisionMesh* mesh, uint32_t quad) {
  return mesh->quadMaterials ? mesh->quadMaterials[quad] : mesh->materialId;
}

uint16_t CollisionMesh_QuadFlags(const CollisionMesh* mesh, uint32_t quad) {
  uint16_t flags = mesh->quadFlags ? mesh->quadFlags[quad] : mesh->materialFlags;
  // The lookup can add bits but not clear them: 0x4 on the quad and 0x1 from its material give
  // 0x5. Bits above the low 16 are dropped.
  if (g_collisionMeshMaterialFlags)
    flags = uint16_t(flags | g_collisionMeshMaterialFlags(CollisionMesh_QuadMaterial(mesh, quad)));
  return flags;
}

void CollisionMesh_QuadNormal(const CollisionMesh* mesh, uint32_t quad, Vec3* out) {
  const CollisionMeshQuad& q = mesh->quads[quad];
  const Vec3& a = mesh->vertices[q.a];
  *out = Vec3_Normalized(Vec3_Cross(Vec3_Sub(mesh->vertices[q.b], a), Vec3_Sub(mesh->vertices[q.c], a)));
}

bool CollisionMesh_TestQuad(const CollisionMesh* mesh, const Vec3& origin, const Vec3& direction, uint32_t quad,
                            uint32_t excludeMask, float* best) {
  if (CollisionMesh_QuadFlags(mesh, quad) & excludeMask) return false;
  const CollisionMeshQuad& q = mesh->quads[quad];
  const Vec3* v = mesh->vertices;
  // CDA is tried only when ABC gives no hit nearer than *best. The strict comparison keeps the
  // earlier quad on a tie and, being negated, also rejects a NaN distance.
  float t = Ray_TriangleTest(origin, direction, v[q.a], v[q.b], v[q.c], nullptr);
  if (!(t >= 0.0f && t < *best) && q.d != kCollisionMeshNoD)
    t = Ray_TriangleTest(origin, direction, v[q.c], v[q.d], v[q.a], nullptr);
  if (!(t >= 0.0f && t < *best)) return false;
  *best = t;
  return true;
}

bool CollisionMesh_RayTest(CollisionMesh* mesh, const Vec3& position, const Matrix3& rotation, const RayQuery& query,
                           RayHit* hit) {
  if (query.flags & RayQueryFlags::SphereOnly) return BoxVolume_RayCastSphere(mesh, position, query, hit);
  // The qualified name bypasses the virtual override, which would come straight back to this
  // function and recurse without end.
  if (query.flags & RayQueryFlags::BoxOnly) return mesh->BoxVolume::RayCast(&position, &rotation, query, hit);
  // The mesh's default flags rule out the whole mesh here, even when its quads carry flags of
  // their own.
  if (mesh->materialFlags & query.excludeMask) return false;
  if (mesh->quadCount == 0 || mesh->tree.nodeCount == 0) return false;

  const Vec3 centre = Vec3_Add(position, Matrix3_MulVec3(rotation, Aabb_Centre(mesh->box)));
  float t = 0.0f;
  if (!Ray_SphereTest(query.origin, query.direction, centre, mesh->radius, &t) || !(t < hit->distance)) return false;

  // Into the mesh's frame: R^T (origin - position), R^T direction.
  const Vec3 o = Vec3_MulMatrix3(Vec3_Sub(query.origin, position), rotation);
  // The direction is turned but not moved. A pure rotation keeps lengths, so distances found in
  // this frame compare directly with hit->distance; a matrix with scale would break that.
  const Vec3 d = Vec3_MulMatrix3(query.direction, rotation);
  if (!Aabb_RayIntersect(o, d, mesh->box, &t, nullptr, nullptr, nullptr) || !(t < hit->distance)) return false;

  float best = hit->distance;
  int64_t bestQuad = -1;
  const Bvh4Ray ray = Bvh4Ray_Make(o, d, best);
  // Each node visited gives up one entry and can add four, a net three per level: 3 x 40 + 4 = 124
  // entries.
  uint32_t stack[kCollisionMeshWalkStack];
  uint32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Bvh4Node* node = &mesh->tree.nodes[stack[--top]];
    uint32_t mask = Bvh4Node_TestRay(node, ray, best);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const uint32_t word = node->child[k];
      const uint32_t index = Bvh4_ChildIndex(word), count = Bvh4_ChildKind(word);
      // Count 0 means a child node, or an unused slot when index is 0, since the root is nobody's
      // child. Otherwise the slot is a run of quads: count 3 with index 12 tests quads 12, 13 and
      // 14.
      if (count == 0) {
        // Stored trees are checked on load; the guards keep a walk of any
        // other tree inside its arrays and its stack.
        if (index != 0 && index < mesh->tree.nodeCount && top < kCollisionMeshWalkStack) stack[top++] = index;
        continue;
      }
      for (uint32_t q = index; q < index + count && q < mesh->quadCount; ++q)
        if (CollisionMesh_TestQuad(mesh, o, d, q, query.excludeMask, &best)) bestQuad = q;
    }
  }
  if (bestQuad < 0) return false;
  const uint32_t quad = uint32_t(bestQuad);
  Vec3 n;
  CollisionMesh_QuadNormal(mesh, quad, &n);
  hit->distance = best;
  hit->partIndex = -1;
  hit->subObjectId = -1;
  hit->materialFlags = CollisionMesh_QuadFlags(mesh, quad);
  hit->materialId = CollisionMesh_QuadMaterial(mesh, quad);
  // The normal follows the winding of ABC and is not turned toward the ray, so a hit from behind
  // gives one pointing away from the ray's origin.
  hit->normal = Matrix3_MulVec3(rotation, n);
  return true;
}

uint32_t CollisionMesh_GetTriangles(const CollisionMesh* mesh, int32_t maxCount, BoxTriangle** cursor,
                                    const Vec3& position, const Matrix3* rotation) {
  // The count is checked before the cast below, which would turn a negative value into a huge one.
  if (maxCount < 1 || !cursor || !*cursor) return 0;
  const uint32_t room = uint32_t(maxCount);
  uint32_t written = 0;
  auto place = [&](const Vec3& v) { return Vec3_Add(rotation ? Matrix3_MulVec3(*rotation, v) : v, position); };
  for (uint32_t i = 0; i < mesh->quadCount && written < room; ++i) {
    if (CollisionMesh_QuadFlags(mesh, i) & kCollisionMeshNoPhysics) continue;
    const CollisionMeshQuad& q = mesh->quads[i];
    BoxTriangle* out = *cursor;
    out->a = place(mesh->vertices[q.a]);
    out->b = place(mesh->vertices[q.b]);
    out->c = place(mesh->vertices[q.c]);
    out->normal = Vec3_Normalized(Vec3_Cross(Vec3_Sub(out->b, out->a), Vec3_Sub(out->c, out->a)));
    *cursor = out + 1;
    ++written;
    // With room for 3 and two quads that have a D, the output is ABC and CDA of the first and only
    // ABC of the second.
    if (q.d == kCollisionMeshNoD || written >= room) continue;
    BoxTriangle* second = *cursor;
    // C, D, A runs round the quad in the same sense as A, B, C, so both triangles face the same
    // way; the corners already placed are reused.
    second->a = out->c;
    second->b = place(mesh->vertices[q.d]);
    second->c = out->a;
    second->normal = out->normal;
    *cursor = second + 1;
    ++written;
  }
  return written;
}
