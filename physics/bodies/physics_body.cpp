/*
 * Gives out body records from an id pool and keeps each one on one of the world's static, dynamic
 * or kinematic lists. A body is allocated, given a shape instance, and then rebuilt so that its
 * centre, vertex arrays, inertia and bounds agree with that shape; freeing it undoes these links
 * before the id goes back. The box hulls are built here from fixed corner, triangle and edge
 * tables. Carrier frames live on a list of their own, with a use count that several threads may
 * change, and can outlast the body they follow.
 */
#include "physics/bodies/physics_body.h"

#include "physics/world/broadphase.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/containers/id_pool.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
constexpr uint32_t kBodyPoolBlock = 8;
// Three equal components of this size give a unit vector to within rounding: 3 * 0.57735056^2 is
// about 1.000001.
constexpr float kBoxHullCornerNormal = 0.57735056f;

// The pool is set up on the first call, so no code here depends on the order in which globals are
// constructed.
IdPool& BodyPoolInstance() {
  static IdPool pool;
  static bool made = false;
  if (!made) {
    IdPool_Init(&pool, IdPool_TypeOf<PhysicsBody>(), kBodyPoolBlock);
    made = true;
  }
  return pool;
}

CarrierFrame* g_carrierFrames = nullptr;

struct BoxHullTriangle {
  uint16_t corners[3];
  float normal[3];
};
// Corner numbers are bit sets: 4 means max x, 2 max y, 1 max z. Corners run counter-clockwise seen
// from outside, so (second - first) x (third - first) points along the stored normal; the first
// row gives (0,0,1) x (0,1,0) = (-1,0,0). Keep winding and normal in step when editing a row.
const BoxHullTriangle kBoxHullTriangles[12] = {
    {{0, 1, 2}, {-1, 0, 0}}, {{1, 3, 2}, {-1, 0, 0}}, {{1, 5, 3}, {0, 0, 1}},  {{5, 7, 3}, {0, 0, 1}},
    {{4, 6, 7}, {1, 0, 0}},  {{7, 5, 4}, {1, 0, 0}},  {{0, 2, 6}, {0, 0, -1}}, {{6, 4, 0}, {0, 0, -1}},
    {{2, 3, 7}, {0, 1, 0}},  {{7, 6, 2}, {0, 1, 0}},  {{0, 5, 1}, {0, -1, 0}}, {{0, 4, 5}, {0, -1, 0}},
};
struct BoxHullEdgeDef {
  uint16_t corners[2];
  uint16_t triangles[2];
};
// These are the box's real edges, without the face diagonals. The second pair indexes
// kBoxHullTriangles, so reordering that table breaks this one. Both triangles of an edge lie on
// different faces, which keeps the sum of their normals away from zero.
const BoxHullEdgeDef kBoxHullEdges[12] = {
    {{0, 1}, {0, 10}}, {{1, 3}, {1, 2}}, {{2, 3}, {1, 8}}, {{0, 2}, {0, 6}},  {{0, 4}, {7, 11}}, {{4, 6}, {4, 7}},
    {{2, 6}, {6, 9}},  {{6, 7}, {4, 9}}, {{4, 5}, {5, 11}}, {{5, 7}, {3, 5}}, {{1, 5}, {2, 10}}, {{3, 7}, {3, 8}},
};

Vec4 BodyAdd(Vec4 a, Vec4 b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
Vec4 BodySub(Vec4 a, Vec4 b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

void BodyMarkStaticDirty(const PhysicsBody* b) {
  if (b->flags & kBodyStatic) Physics_World()->staticGridDirty = 1;
}

// Uses the origin and rows as they are now, so both must be up to date before the call. Hull
// vertices are relative to the origin, not to the centre.
void BodyFillWorldVertices(PhysicsBody* b) {
  if (!b->shape || !b->worldVertices) return;
  const BoxHull* hull = b->shape->hull;
  for (uint32_t i = 0; i < hull->vertexCount; ++i)
    b->worldVertices[i] = BodyAdd(b->origin, PhysicsBody_RotateLocal(b, hull->vertices[i]));
}

// Both pointers are nulled so that a body without arrays is recognised later, as
// BodyFillWorldVertices does, instead of following freed memory.
void BodyFreeVertexArrays(PhysicsBody* b) {
  Heap_Free(b->worldVertices);
  Heap_Free(b->sweptVertices);
  b->worldVertices = nullptr;
  b->sweptVertices = nullptr;
}

void BodyCountLive(void*, int32_t, void* context) { ++*static_cast<uint32_t*>(context); }

// Pool visitor for BodyPool_Clear. It frees only what the record owns on the heap and leaves the
// type lists alone, because their heads have already been emptied.
void BodyReleaseShapeData(void* element, int32_t, void*) {
  PhysicsBody* b = static_cast<PhysicsBody*>(element);
  ShapeInstance_Destroy(b->shape);
  b->shape = nullptr;
  BodyFreeVertexArrays(b);
  // The constraint tables are emptied after the pool, when they can no
  // longer find the body to unlink from, so its link blocks go here.
  ConstraintLinks_Free(b);
}
}  // namespace

// Zeroing comes first and the members whose empty state is not zero follow. The ids need -1
// because they use it to mean no body.
PhysicsBody::PhysicsBody() {
  std::memset(static_cast<void*>(this), 0, sizeof(PhysicsBody));
  overlapCache = OverlapCache();
  box = Aabb_Empty();
  id = -1;
  ignoredBodyId = -1;
}

PhysicsBody* Physics_GetBody(int32_t bodyId) {
  return static_cast<PhysicsBody*>(IdPool_Lookup(&BodyPoolInstance(), bodyId));
}

// previousLink holds the address of whichever pointer leads to the body, either the list head or
// the previous body's next. Unlinking therefore needs neither the list nor a special case for the
// first element.
void PhysicsBodyList_Push(PhysicsBodyList* list, PhysicsBody* body) {
  Broadphase_NoteBodiesChanged();
  body->next = list->head;
  if (list->head) list->head->previousLink = &body->next;
  list->head = body;
  body->previousLink = &list->head;
}

void PhysicsBodyList_Unlink(PhysicsBody* body) {
  // A null link means the body is on no list, so a second unlink does nothing.
  if (!body->previousLink) return;
  Broadphase_NoteBodiesChanged();
  *body->previousLink = body->next;
  if (body->next) body->next->previousLink = body->previousLink;
  body->next = nullptr;
  body->previousLink = nullptr;
}

// Leaves next and previousLink untouched, which PhysicsBody_Allocate relies on: it has already
// pushed the body on its list. The caller adds the static or kinematic flag afterwards, since the
// flags word is rewritten here.
void PhysicsBody_Init(PhysicsBody* b, int32_t id) {
  const Vec4 zero{0, 0, 0, 0};
  b->rows[0] = Vec4{1, 0, 0, 0};
  b->rows[1] = Vec4{0, 1, 0, 0};
  b->rows[2] = Vec4{0, 0, 1, 0};
  for (int k = 0; k < 3; ++k) b->worldInverseInertia[k] = zero;
  b->centre = b->previousCentre = zero;
  b->linearVelocity = b->angularVelocity = zero;
  b->ownGravity = Vec4{0, 1, 0, 0};
  b->drivenVelocity = b->localInverseInertia = b->freeVelocity = zero;
  b->origin = zero;
  b->surfaceFlags = 0;
  b->surfaceMask = 0;
  // The written flags include kBodyAsleep and kBodyGravity, so a new body starts asleep with
  // gravity on.
  b->flags = (b->flags & kBodyInitKeptFlags) | kBodyInitFlags;
  b->options = (b->options & ~(kBodyOptionCharacter | kBodyOptionNoHorizontalTurns)) |
               (kBodyOptionContinuous | kBodyOptionResponse | kBodyOptionKeepGroundMotion);
  b->gravityScale = 1.0f;
  b->restitution = 0.5f;
  b->friction = 1.0f;
  b->linearDampingBase = 0.999f;
  b->angularDampingBase = 0.99f;
  b->dampingPower = 1.0f;
  b->linearDampingFactor = 0.999f;
  b->angularDampingFactor = 0.99f;
  b->shapeKind = 0;
  b->shape = nullptr;
  b->worldVertices = nullptr;
  b->sweptVertices = nullptr;
  OverlapCache_Init(&b->overlapCache);
  b->box = Aabb_Empty();
  b->restTime = 0.0f;
  b->id = id;
  b->ignoredBodyId = -1;
  b->owner = kPhysicsOwnerNone;
  b->touched = nullptr;
  b->touchPoints = nullptr;
  b->inverseMass = 1.0f;
  b->island = nullptr;
  b->carrier = nullptr;
  b->collisionCategories = 0xFFFFFFFFu;
  b->collisionMask = 0xFFFFFFFFu;
  b->userFlags = 0;
}

PhysicsBody* PhysicsBody_Allocate(int32_t type) {
  PhysicsWorld* w = Physics_World();
  PhysicsBodyList* list = nullptr;
  // The type is checked before an id is taken, so an unknown type uses up nothing. Keyframed
  // bodies share the dynamic list.
  switch (type) {
    case kPhysicsBodyStatic: list = &w->staticBodies; break;
    case kPhysicsBodyKeyframed:
    case kPhysicsBodyDynamic: list = &w->dynamicBodies; break;
    case kPhysicsBodyKinematic: list = &w->kinematicBodies; break;
    default: return nullptr;
  }
  const int32_t id = IdPool_Allocate(&BodyPoolInstance());
  if (id < 0) return nullptr;
  PhysicsBody* b = Physics_GetBody(id);
  if (!b) return nullptr;
  PhysicsBodyList_Push(list, b);
  PhysicsBody_Init(b, id);
  if (type == kPhysicsBodyStatic) {
    b->flags |= kBodyStatic;
    w->staticGridDirty = 1;
  } else if (type == kPhysicsBodyKinematic) {
    b->flags |= kBodyKinematic;
  }
  return b;
}

// The record stays valid until the last line. The static check reads its flags and the pool
// release reads its id, so the release has to come last.
void PhysicsBody_Free(PhysicsBody* b) {
  PhysicsBodyList_Unlink(b);
  if (CarrierFrame* f = b->carrier) {
    // An owned frame may still have riders, so only its pointer back to this body is cleared. A
    // frame the body merely rode on loses one use instead.
    if (b->flags & kBodyOwnsCarrier) {
      f->carrier = nullptr;  // the frame stays on the list until it is unused
    } else {
      CarrierFrame_DropUse(f);
    }
    b->carrier = nullptr;
  }
  b->flags &= ~kBodyOwnsCarrier;
  PhysicsBody_RemovePairs(b);
  ShapeInstance_Destroy(b->shape);
  b->shape = nullptr;
  BodyFreeVertexArrays(b);
  BodyMarkStaticDirty(b);
  ConstraintLinks_Free(b);
  b->constraintHead = b->constraintTail = nullptr;
  b->island = nullptr;
  IdPool_Release(&BodyPoolInstance(), b->id);
}

void PhysicsBody_Wake(PhysicsBody* b) {
  if (b->flags & kBodyStatic) return;
  b->restTime = 0.0f;
  b->flags &= ~kBodyAsleep;
  ConstraintLinks_Wake(b);
}

// Turns the body about its origin and keeps the distance between centre and previous centre.
// Example: origin (4,0,0), local centre (1,0,0), centre (5,0,0), previous (4.9,0,0). When local x
// turns to world z, the centre becomes (4,0,1) and the previous centre (3.9,0,1), so the motion
// still reads 0.1 along x.
void PhysicsBody_SetRotation(PhysicsBody* b, const Vec4 rows[3]) {
  BodyMarkStaticDirty(b);
  if (b->flags & kBodyKinematic) PhysicsBody_Wake(b);
  // Saved before the centre is overwritten, because their difference is the motion to restore.
  const Vec4 oldCentre = b->centre, oldPrevious = b->previousCentre;
  // Without a shape the centre is not kept, so the origin stands as it is.
  if (b->shape) b->origin = BodySub(b->centre, PhysicsBody_RotateLocal(b, b->shape->localCentre));
  for (int k = 0; k < 3; ++k) b->rows[k] = Vec4{rows[k].x, rows[k].y, rows[k].z, 0.0f};
  PhysicsBody_UpdateWorldInertia(b);
  if (b->shape) {
    b->centre = BodyAdd(b->origin, PhysicsBody_RotateLocal(b, b->shape->localCentre));
    // A turn about the origin must not read as linear velocity.
    b->previousCentre = BodyAdd(b->centre, BodySub(oldPrevious, oldCentre));
  }
  PhysicsBody_UpdateBounds(b, 0);
}

// Call after b->shape has been replaced or set to null. Centre and previous centre become equal,
// so the change of shape does not read as movement.
void PhysicsBody_RebuildShape(PhysicsBody* b) {
  BodyMarkStaticDirty(b);
  ContactManifolds_Release(b);
  b->manifolds = nullptr;
  BodyFreeVertexArrays(b);
  if (b->shape) {
    b->centre = b->previousCentre = BodyAdd(b->origin, PhysicsBody_RotateLocal(b, b->shape->localCentre));
    const uint32_t n = b->shape->hull->vertexCount;
    b->worldVertices = static_cast<Vec4*>(Heap_AllocArray(sizeof(Vec4), n));
    b->sweptVertices = static_cast<Vec4*>(Heap_AllocArray(sizeof(Vec4), n));
    // The arrays exist as a pair or not at all; if one allocation fails, the other is given back
    // and both stay null.
    if (!b->worldVertices || !b->sweptVertices) {
      BodyFreeVertexArrays(b);
    } else {
      BodyFillWorldVertices(b);
      std::memcpy(b->sweptVertices, b->worldVertices, sizeof(Vec4) * n);
    }
  }
  // Cached overlaps were found with the old shape, so they are dropped before the new bounds are
  // made.
  OverlapCache_Clear(&b->overlapCache);
  PhysicsBody_UpdateInertia(b);
  PhysicsBody_UpdateBounds(b, 0);
}

// Heads are emptied first so that no list leads into records about to go. The walk must precede
// the shutdown, since it reads the shape and array pointers from the pool's own blocks.
void BodyPool_Clear() {
  PhysicsWorld* w = Physics_World();
  w->staticBodies.head = w->dynamicBodies.head = w->kinematicBodies.head = nullptr;
  IdPool_Walk(&BodyPoolInstance(), &BodyReleaseShapeData, nullptr);
  IdPool_Shutdown(&BodyPoolInstance());
}

uint32_t BodyPool_LiveCount() {
  uint32_t n = 0;
  IdPool_Walk(&BodyPoolInstance(), &BodyCountLive, &n);
  return n;
}

// Returns a complete hull or null. One failed array frees the others and the hull, so callers
// never see a partly filled one.
BoxHull* BoxHull_Create(const Aabb& box) {
  BoxHull* hull = static_cast<BoxHull*>(Heap_Alloc(sizeof(BoxHull)));
  if (!hull) return nullptr;
  std::memset(hull, 0, sizeof(BoxHull));
  hull->vertices = static_cast<Vec4*>(Heap_AllocArray(sizeof(Vec4), 8));
  hull->cornerNormals = static_cast<Vec4*>(Heap_AllocArray(sizeof(Vec4), 8));
  hull->edges = static_cast<BoxHullEdge*>(Heap_AllocArray(sizeof(BoxHullEdge), 12));
  hull->triangleNormals = static_cast<Vec4*>(Heap_AllocArray(sizeof(Vec4), 12));
  hull->triangleCorners = static_cast<uint16_t*>(Heap_AllocArray(sizeof(uint16_t), 36));
  if (!hull->vertices || !hull->cornerNormals || !hull->edges || !hull->triangleNormals || !hull->triangleCorners) {
    Heap_Free(hull->vertices);
    Heap_Free(hull->cornerNormals);
    Heap_Free(hull->edges);
    Heap_Free(hull->triangleNormals);
    Heap_Free(hull->triangleCorners);
    Heap_Free(hull);
    return nullptr;
  }
  hull->vertexCount = 8;
  hull->edgeCount = 12;
  hull->triangleCount = 12;
  for (uint32_t i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, which gives max x, min y, max z.
    const bool hx = (i & 4) != 0, hy = (i & 2) != 0, hz = (i & 1) != 0;
    hull->vertices[i] = Vec4{hx ? box.maxX : box.minX, hy ? box.maxY : box.minY, hz ? box.maxZ : box.minZ, 0.0f};
    hull->cornerNormals[i] = Vec4{hx ? kBoxHullCornerNormal : -kBoxHullCornerNormal,
                                  hy ? kBoxHullCornerNormal : -kBoxHullCornerNormal,
                                  hz ? kBoxHullCornerNormal : -kBoxHullCornerNormal, 0.0f};
  }
  for (uint32_t t = 0; t < 12; ++t) {
    const BoxHullTriangle& d = kBoxHullTriangles[t];
    hull->triangleNormals[t] = Vec4{d.normal[0], d.normal[1], d.normal[2], 0.0f};
    for (int k = 0; k < 3; ++k) hull->triangleCorners[t * 3 + k] = d.corners[k];
  }
  for (uint32_t e = 0; e < 12; ++e) {
    const BoxHullEdgeDef& d = kBoxHullEdges[e];
    const BoxHullTriangle& a = kBoxHullTriangles[d.triangles[0]];
    const BoxHullTriangle& b = kBoxHullTriangles[d.triangles[1]];
    // Edge {0, 1} joins faces -x and -y: the sum (-1,-1,0) normalises to about (-0.707,-0.707,0).
    Vec3 n = Vec3_Normalized(Vec3{a.normal[0] + b.normal[0], a.normal[1] + b.normal[1], a.normal[2] + b.normal[2]});
    hull->edges[e].normal = Vec4_FromVec3(n);
    hull->edges[e].first = d.corners[0];
    hull->edges[e].second = d.corners[1];
  }
  return hull;
}

ShapeInstance* ShapeInstance_Create(BoxVolume* shape) {
  if (!shape) return nullptr;
  ShapeInstance* inst = static_cast<ShapeInstance*>(Heap_Alloc(sizeof(ShapeInstance)));
  if (!inst) return nullptr;
  const Aabb& box = shape->box;
  inst->hull = BoxHull_Create(box);
  if (!inst->hull) {
    Heap_Free(inst);
    return nullptr;
  }
  // A box from x = -1 to x = 3 has half extent 2 and local centre 1; the centre need not lie on
  // the body's origin.
  inst->halfExtents = Vec3{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
  inst->localCentre =
      Vec4{(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f, 0.0f};
  // A plain box volume carries no collision mesh; a collision mesh is its
  // own (shape kind 3 collides with its triangles).
  inst->mesh = CollisionMesh_FromShape(shape);
  return inst;
}

// Frees the instance and its hull but not the mesh, which belongs to the collision shape.
void ShapeInstance_Destroy(ShapeInstance* inst) {
  if (!inst) return;
  if (BoxHull* hull = inst->hull) {
    Heap_Free(hull->vertices);
    Heap_Free(hull->cornerNormals);
    Heap_Free(hull->edges);
    Heap_Free(hull->triangleNormals);
    Heap_Free(hull->triangleCorners);
    Heap_Free(hull);
  }
  Heap_Free(inst);
}

// Previous and current pose start equal, so a new frame describes no motion yet. The count starts
// at 0: the carrier's own pointer is not counted, only users added through CarrierFrame_AddUse.
CarrierFrame* CarrierFrame_Create(PhysicsBody* carrier) {
  CarrierFrame* f = static_cast<CarrierFrame*>(Heap_Alloc(sizeof(CarrierFrame)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof(CarrierFrame));
  // Inverse of a rotation: its transpose.
  for (int r = 0; r < 3; ++r) {
    f->rows[r] = carrier->rows[r];
    f->inversePreviousRows[r] =
        Vec4{(&carrier->rows[0].x)[r], (&carrier->rows[1].x)[r], (&carrier->rows[2].x)[r], 0.0f};
  }
  f->centre = f->previousCentre = carrier->centre;
  f->carrier = carrier;
  f->useCount = 0;
  f->next = g_carrierFrames;
  g_carrierFrames = f;
  return f;
}

void CarrierFrame_AddUse(CarrierFrame* f) {
  // Relaxed order keeps the count itself exact but orders no other memory, so do not use it to
  // publish data between threads.
  std::atomic_ref<uint32_t>(f->useCount).fetch_add(1, std::memory_order_relaxed);
}

void CarrierFrame_DropUse(CarrierFrame* f) {
  std::atomic_ref<uint32_t> count(f->useCount);
  uint32_t c = count.load(std::memory_order_relaxed);
  // A failed exchange reloads c and the loop tests it again. If two workers drop a count of 1, one
  // stores 0 and the other then reads 0 and stops; a plain subtraction would wrap to 0xFFFFFFFF.
  while (c > 0 && !count.compare_exchange_weak(c, c - 1, std::memory_order_relaxed)) {
  }
}

CarrierFrame* CarrierFrame_List() { return g_carrierFrames; }

CarrierFrame** CarrierFrame_ListLink() { return &g_carrierFrames; }

// next is read before its frame is freed. Carrier pointers held by bodies are not cleared, so they
// must not be followed after this.
void CarrierFrame_FreeAll() {
  CarrierFrame* f = g_carrierFrames;
  while (f) {
    CarrierFrame* next = f->next;
    Heap_Free(f);
    f = next;
  }
  g_carrierFrames = nullptr;
}
