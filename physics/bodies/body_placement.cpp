/*
 * Places bodies outside the normal step, keeps their constraint lists, and answers two geometric
 * queries: the contact feature facing a direction and the mesh entries near a box. Both placement
 * functions first drop or wake what depends on the old place, then set origin, centre, world
 * vertices and box in that order, as each is computed from the ones before. They differ in
 * previousCentre, which decides whether the box spans the move.
 */
#include "physics/bodies/body_placement.h"

#include <cmath>
#include <cstring>

#include "foundation/math/aabb.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
void PlacementPrepare(PhysicsBody* b) {
  if (b->flags & kBodyStatic) Physics_World()->staticGridDirty = 1;
  // Contacts and pairs describe the old place, so a body that is not kinematic loses them; a
  // kinematic one keeps them and is woken.
  if (!(b->flags & kBodyKinematic)) {
    PhysicsBody_ClearContacts(b);
    PhysicsBody_RemovePairs(b);
  } else {
    PhysicsBody_Wake(b);
  }
}

void PlacementFillVertices(PhysicsBody* b) {
  // Only kind 0 has hull vertices to place; origin must already hold its new value.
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

Vec4 FeatureAdd(Vec4 a, Vec4 b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec4 FeatureSub(Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
Vec4 FeatureScale(Vec4 a, float s) { return Vec4{a.x * s, a.y * s, a.z * s, 0.0f}; }
float FeatureSign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

// The four corners of a face in cyclic order: f + p + q, f + p - q,
// f - p - q, f - p + q.
uint32_t FeatureFace(Vec4* out, Vec4 f, Vec4 p, Vec4 q) {
  out[0] = FeatureAdd(FeatureAdd(f, p), q);
  out[1] = FeatureSub(FeatureAdd(f, p), q);
  out[2] = FeatureSub(FeatureSub(f, p), q);
  out[3] = FeatureAdd(FeatureSub(f, p), q);
  return 4;
}
uint32_t FeatureEdge(Vec4* out, Vec4 e, Vec4 along) {
  out[0] = FeatureAdd(e, along);
  out[1] = FeatureSub(e, along);
  return 2;
}

constexpr uint32_t kMeshQueryInlineStack = 128;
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
  // A shorter move keeps the old centre, and the box covers the path. From the teleport distance
  // on, previousCentre jumps too, so the box does not stretch across the gap.
  if (dx * dx + dy * dy + dz * dz >= kBodyTeleportDistanceSq) b->previousCentre = b->centre;
  PhysicsBody_UpdateBounds(b, 0);
}

void PhysicsBody_SetPosition(PhysicsBody* b, Vec4 origin) {
  // An exact match returns before PlacementPrepare, so setting the same place again keeps the
  // contacts.
  if (origin.x == b->origin.x && origin.y == b->origin.y && origin.z == b->origin.z) return;
  PlacementPrepare(b);
  b->origin = Vec4{origin.x, origin.y, origin.z, 0.0f};
  if (!b->shape) return;
  b->centre = b->previousCentre = PlacementCentre(b);
  PlacementFillVertices(b);
  // Every kind gets its box at the new place: a sphere teleported while
  // asleep would otherwise be found by the grids where it was.
  PhysicsBody_UpdateBounds(b, 0);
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

// The list owns its links but not the constraints. New links go to the head without a search for
// duplicates, so a constraint linked twice needs two removals, the newest link going first. Out of
// memory gives false and leaves the list as it was.
bool PhysicsBody_LinkConstraint(PhysicsBody* b, void* constraint) {
  ConstraintLink* link = static_cast<ConstraintLink*>(Heap_Alloc(sizeof(ConstraintLink)));
  if (!link) return false;
  link->constraint = constraint;
  link->previous = nullptr;
  link->next = b->constraintHead;
  if (b->constraintHead) b->constraintHead->previous = link;
  else b->constraintTail = link;
  b->constraintHead = link;
  return true;
}

void PhysicsBody_RemoveConstraint(PhysicsBody* b, const void* constraint) {
  ConstraintLink* link = b->constraintHead;
  while (link && link->constraint != constraint) link = link->next;
  if (!link) return;
  if (link->previous) link->previous->next = link->next;
  else b->constraintHead = link->next;
  if (link->next) link->next->previous = link->previous;
  else b->constraintTail = link->previous;
  Heap_Free(link);
}

void ConstraintLinks_Free(PhysicsBody* b) {
  ConstraintLink* link = b->constraintHead;
  while (link) {
    // The successor has to be read before its link is freed.
    ConstraintLink* next = link->next;
    Heap_Free(link);
    link = next;
  }
  b->constraintHead = b->constraintTail = nullptr;
}

// Writes the corner, edge or face lying farthest against d and returns its point count: 1, 2 or 4,
// or 0 without a shape. out needs room for 4 points, and d is taken to be a unit vector.
uint32_t PhysicsBody_GetContactFeature(const PhysicsBody* b, Vec4* out, const Vec4& d) {
  if (!b->shape) return 0;
  const Vec3& e = b->shape->halfExtents;
  const Vec4 c = b->centre;
  const Vec4* R = b->rows;
  if (b->shapeKind == 1) {
    const float r = std::fmax(e.x, std::fmax(e.y, e.z));
    out[0] = FeatureSub(c, FeatureScale(d, r));
    return 1;
  }
  if (b->shapeKind == 2) {
    int axis;
    float half, rho;
    if (e.x > e.y && e.x > e.z) {
      axis = 0, half = e.x, rho = std::fmax(e.y, e.z);
    } else if (e.y >= e.x && e.y > e.z) {
      axis = 1, half = e.y, rho = std::fmax(e.x, e.z);
    } else {
      axis = 2, half = e.z, rho = std::fmax(e.x, e.y);
    }
    const Vec4 p = FeatureSub(c, FeatureScale(d, rho));
    // Half extents (0.2, 0.5, 0.2) give axis 1, rho 0.2 and segment ends 0.3 from the centre.
    // Unrotated with d = (0, 1, 0), the point lies 0.2 + 0.3 = 0.5 below the centre.
    const Vec4 s = FeatureScale(R[axis], half - rho);
    out[0] = Vec4_Dot3(s, d) >= 0.0f ? FeatureSub(p, s) : FeatureAdd(p, s);
    return 1;
  }
  const Vec4 m{-d.x, -d.y, -d.z, 0.0f};
  const float t0 = Vec4_Dot3(R[0], m), t1 = Vec4_Dot3(R[1], m), t2 = Vec4_Dot3(R[2], m);
  const Vec4 w = FeatureScale(R[0], e.x), v = FeatureScale(R[1], e.y), u = FeatureScale(R[2], e.z);
  // Faces are tested first: square to a face, the other two cosines are near 0 and would pass for
  // an edge.
  if (std::fabs(t0) > kBodyFeatureFace) return FeatureFace(out, FeatureAdd(c, FeatureScale(w, FeatureSign(t0))), v, u);
  if (std::fabs(t1) > kBodyFeatureFace) return FeatureFace(out, FeatureAdd(c, FeatureScale(v, FeatureSign(t1))), w, u);
  if (std::fabs(t2) > kBodyFeatureFace) return FeatureFace(out, FeatureAdd(c, FeatureScale(u, FeatureSign(t2))), v, w);
  const Vec4 sw = FeatureScale(w, FeatureSign(t0)), sv = FeatureScale(v, FeatureSign(t1)),
             su = FeatureScale(u, FeatureSign(t2));
  // A cosine near 0 means the axis is square to d, so the edge runs along that axis, offset by the
  // signed extents of the other two.
  if (std::fabs(t0) < kBodyFeatureEdge) return FeatureEdge(out, FeatureAdd(FeatureAdd(c, sv), su), w);
  if (std::fabs(t1) < kBodyFeatureEdge) return FeatureEdge(out, FeatureAdd(FeatureAdd(c, sw), su), v);
  if (std::fabs(t2) < kBodyFeatureEdge) return FeatureEdge(out, FeatureAdd(FeatureAdd(c, sw), sv), u);
  out[0] = FeatureAdd(FeatureAdd(FeatureAdd(c, sw), sv), su);
  return 1;
}

void CollisionMesh_QueryBox(const Bvh4* tree, const Aabb& box, Bvh4Visitor visitor, void* context) {
  if (!tree->nodes || tree->nodeCount == 0) return;
  // A fixed stack first; deep trees move it to the heap and double it.
  uint32_t inlineStack[kMeshQueryInlineStack];
  uint32_t* stack = inlineStack;
  uint32_t capacity = kMeshQueryInlineStack, top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const uint32_t index = stack[--top];
    const Bvh4Node* node = &tree->nodes[index];
    const uint32_t mask = Bvh4Node_TestBox(node, box);
    for (uint32_t k = 0; k < 4; ++k) {
      if (!(mask & (1u << k))) continue;
      const uint32_t word = node->child[k];
      const uint32_t count = Bvh4_ChildKind(word), child = Bvh4_ChildIndex(word);
      // Kind 0 is an inner node; another value counts consecutive entries, so count 3 at child 10
      // visits 10, 11 and 12. Entries are not tested against the box one by one.
      if (count != 0) {
        for (uint32_t i = 0; i < count; ++i) visitor(child + i, context);
        continue;
      }
      // A child must come after its parent. Indices then rise along every path, so the walk ends
      // even if the child words form a loop.
      if (child <= index || child >= tree->nodeCount) continue;
      if (top == capacity) {
        const uint32_t grown = capacity * 2;
        uint32_t* bigger = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), grown));
        if (!bigger) break;  // out of memory: this node's remaining children are left out
        std::memcpy(bigger, stack, sizeof(uint32_t) * top);
        // The first stack is a local array and must not go to Heap_Free.
        if (stack != inlineStack) Heap_Free(stack);
        stack = bigger;
        capacity = grown;
      }
      stack[top++] = child;
    }
  }
  if (stack != inlineStack) Heap_Free(stack);
}
