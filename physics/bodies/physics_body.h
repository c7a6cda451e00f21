// The rigid body record, its flag and option words, the body pool with its
// ids, the three type lists, the shape instance a body builds from its
// collision shape and the carrier frames. Game code never holds a body; it
// goes through a PhysicsHandle (physics_handle.h).
//
// Velocities are kept per fixed step (displacement per step, rotation per
// step); rotations are three rows, row k the world direction of local axis k.
//
//   PhysicsBody* b = Physics_GetBody(id);   // null once the id is freed
//   if (b && !(b->flags & kBodyDisabled)) ...
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"
#include "physics/world/overlap_cache.h"

class BoxVolume;
struct PhysicsIsland;
struct CarrierFrame;
struct ContactManifold;
struct ConstraintLink;
struct TouchRecord;
struct TouchPoint;

enum PhysicsBodyType : int32_t {
  kPhysicsBodyStatic = 0,
  kPhysicsBodyKeyframed = 1,
  kPhysicsBodyDynamic = 2,
  kPhysicsBodyKinematic = 3,
};

// Flags word.
constexpr uint32_t kBodyGroundMaskTest = 0x1;
constexpr uint32_t kBodyAsleep = 0x2;
constexpr uint32_t kBodyDisabled = 0x4;
constexpr uint32_t kBodyKeptAwake = 0x8;
constexpr uint32_t kBodyAtRest = 0x10;
constexpr uint32_t kBodyStatic = 0x20;
constexpr uint32_t kBodyKinematic = 0x40;
constexpr uint32_t kBodyKeyframed = 0x80;
constexpr uint32_t kBodyTakesTurns = 0x100;
constexpr uint32_t kBodyOwnsCarrier = 0x400;
constexpr uint32_t kBodyFlagged = 0x1000;
constexpr uint32_t kBodyImpactReported = 0x80000;
constexpr uint32_t kBodyOrientationInHandle = 0x100000;
constexpr uint32_t kBodyNoKinematicPairs = 0x800000;
constexpr uint32_t kBodyNotInGrid = 0x1000000;
constexpr uint32_t kBodySupportedLastFrame = 0x2000000;
constexpr uint32_t kBodySupported = 0x4000000;
constexpr uint32_t kBodyTouched = 0x8000000;
constexpr uint32_t kBodyTouchNoted = 0x10000000;
constexpr uint32_t kBodySupportedByContact = 0x20000000;
constexpr uint32_t kBodyGravity = 0x40000000;
constexpr uint32_t kBodyOwnGravity = 0x80000000u;
// Init keeps the two support bits of the old word and writes these.
constexpr uint32_t kBodyInitKeptFlags = kBodySupportedLastFrame | kBodySupported;
constexpr uint32_t kBodyInitFlags = 0x40002002;

// Options word.
constexpr uint32_t kBodyOptionContinuous = 0x1;
constexpr uint32_t kBodyOptionResponse = 0x2;
constexpr uint32_t kBodyOptionKeepGroundMotion = 0x4;
constexpr uint32_t kBodyOptionCharacter = 0x8;
constexpr uint32_t kBodyOptionNoHorizontalTurns = 0x10;

constexpr uint32_t kPhysicsOwnerNone = kEntityGuidNone;

// The eight-corner hull of a box shape, in body space.
struct BoxHullEdge {
  Vec4 normal;  // normalised sum of its two triangles' normals
  uint16_t first;
  uint16_t second;
};

struct BoxHull {
  uint32_t vertexCount;  // 8
  Vec4* vertices;        // ordered by x, then y, then z (min before max)
  Vec4* cornerNormals;   // +-0.57735056 per axis, the corner's side
  uint32_t edgeCount;    // 12
  BoxHullEdge* edges;
  uint32_t triangleCount;  // 12
  Vec4* triangleNormals;
  uint16_t* triangleCorners;  // three per triangle
};

// A body's own instance of its collision shape.
struct ShapeInstance {
  BoxHull* hull;
  Vec3 halfExtents;
  Vec4 localCentre;   // centre of the shape box in body space
  BoxVolume* mesh;    // the shape's collision mesh; null for a plain box
};

struct PhysicsBody {
  PhysicsBody();
  PhysicsBody(const PhysicsBody&) = delete;
  PhysicsBody& operator=(const PhysicsBody&) = delete;

  Vec4 worldInverseInertia[3];
  Vec4 rows[3];
  Vec4 centre;
  Vec4 previousCentre;
  Vec4 linearVelocity;   // per step
  Vec4 angularVelocity;  // per step
  Vec4 ownGravity;
  Vec4 drivenVelocity;
  Vec4 localInverseInertia;
  Vec4 freeVelocity;  // keyframed bodies, per second
  Vec4 origin;
  PhysicsBody* next;
  PhysicsBody** previousLink;  // the link that points to this body
  uint16_t surfaceFlags;
  uint16_t surfaceMask;
  uint32_t flags;
  uint32_t options;
  float gravityScale;
  float restitution;
  float friction;
  float linearDampingBase;
  float angularDampingBase;
  float dampingPower;
  float linearDampingFactor;
  float angularDampingFactor;
  int32_t shapeKind;
  ShapeInstance* shape;
  Vec4* worldVertices;
  Vec4* sweptVertices;
  OverlapCache overlapCache;
  Aabb box;
  float restTime;
  int32_t id;
  int32_t ignoredBodyId;
  uint32_t owner;
  TouchRecord* touched;
  TouchPoint* touchPoints;
  float inverseMass;
  PhysicsIsland* island;
  CarrierFrame* carrier;
  ContactManifold* manifolds;
  ConstraintLink* constraintHead;
  ConstraintLink* constraintTail;
  uint32_t collisionCategories;
  uint32_t collisionMask;
  uint32_t userFlags;  // marks of the behaviour tree driving the owner; 0 at init
  // A scalar the game keeps on its bodies (the vehicles' 5.0, a turret's
  // 0.0 every update); the step does not read it. 0 at init.
  float gameScalar;
  // What the step's jobs queued for this body while it was shared between
  // them (shared_effects.h); all zero outside the job phases.
  uint32_t queuedFlags;
  uint32_t queuedState;
  TouchRecord* queuedTouched;
  PhysicsBody* queuedNext;
};

// The frame a carrier body moves the bodies riding on it with.
struct CarrierFrame {
  Vec4 inversePreviousRows[3];
  Vec4 rows[3];
  Vec4 centre;
  Vec4 previousCentre;
  PhysicsBody* carrier;  // null once the carrier is destroyed
  uint32_t useCount;
  CarrierFrame* next;
};

// A body list head of the world: static, dynamic (with keyframed) or
// kinematic.
struct PhysicsBodyList {
  PhysicsBody* head = nullptr;
};

// Static and kinematic bodies read 0 wherever a mass is read.
inline float PhysicsBody_InverseMass(const PhysicsBody* b) {
  return (b->flags & (kBodyStatic | kBodyKinematic)) ? 0.0f : b->inverseMass;
}
inline Vec4 PhysicsBody_RotateLocal(const PhysicsBody* b, Vec4 v) {
  return Vec4{v.x * b->rows[0].x + v.y * b->rows[1].x + v.z * b->rows[2].x,
              v.x * b->rows[0].y + v.y * b->rows[1].y + v.z * b->rows[2].y,
              v.x * b->rows[0].z + v.y * b->rows[1].z + v.z * b->rows[2].z, 0.0f};
}

// The body of a live id; null for -1, unknown and freed ids.
PhysicsBody* Physics_GetBody(int32_t bodyId);
// A new body of the type on its list with its defaults (static also flag
// 0x20 and a dirty static grid, kinematic flag 0x40); null when no id or
// block can be had. Types outside 0..3 give null.
PhysicsBody* PhysicsBody_Allocate(int32_t type);
// Unlinks the body, frees its shape data and returns its id.
void PhysicsBody_Free(PhysicsBody* body);
// The defaults of a freshly handed-out body; contact manifolds and
// constraint links are left alone.
void PhysicsBody_Init(PhysicsBody* body, int32_t id);
// Rest time 0, asleep cleared, linked constraints woken; static bodies are
// never woken.
void PhysicsBody_Wake(PhysicsBody* body);
void PhysicsBody_SetRotation(PhysicsBody* body, const Vec4 rows[3]);
// Re-makes centre, vertex arrays, inertia and bounds from the shape
// instance.
void PhysicsBody_RebuildShape(PhysicsBody* body);
void PhysicsBodyList_Push(PhysicsBodyList* list, PhysicsBody* body);
void PhysicsBodyList_Unlink(PhysicsBody* body);
// Frees the pool's blocks (world reset and shutdown); list heads emptied.
void BodyPool_Clear();
// Live bodies (tests and diagnostics).
uint32_t BodyPool_LiveCount();

ShapeInstance* ShapeInstance_Create(BoxVolume* shape);
void ShapeInstance_Destroy(ShapeInstance* instance);
BoxHull* BoxHull_Create(const Aabb& box);

CarrierFrame* CarrierFrame_Create(PhysicsBody* carrier);
CarrierFrame* CarrierFrame_List();
// The list head's link, for walks that unlink frames.
CarrierFrame** CarrierFrame_ListLink();
// Frees every frame (world reset and shutdown).
void CarrierFrame_FreeAll();
// A carried body or ragdoll takes up a frame, or gives it up (a count of 0
// stays 0). The body, ragdoll and island jobs change the counts of shared
// frames from several workers at once, so every change of a use count goes
// through these two.
void CarrierFrame_AddUse(CarrierFrame* frame);
void CarrierFrame_DropUse(CarrierFrame* frame);
