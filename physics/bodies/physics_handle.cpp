/*
 * Gives the game its access to bodies through pooled handles that hold the body, its id and the
 * game-side shape and pose. Setters turn per-second values into the per-step values that bodies
 * store, and getters turn them back. Changes that affect contacts, inertia, bounds or the static
 * grid refresh those in the same call, and most velocity changes also wake the body. Operations
 * assert that the world is not stepping, and apart from create and destroy they need a handle with
 * a body.
 */
#include "physics/bodies/physics_handle.h"

#include <cmath>
#include <cstring>

#include "foundation/containers/id_pool.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
constexpr uint32_t kHandlePoolBlock = 16;

// Ties the pool to the lifetime of a global: ready after static construction, shut down at program
// exit.
struct HandlePoolHolder {
  IdPool pool;
  HandlePoolHolder() { IdPool_Init(&pool, IdPool_TypeOf<PhysicsHandle>(), kHandlePoolBlock); }
  ~HandlePoolHolder() { IdPool_Shutdown(&pool); }
};
HandlePoolHolder g_handlePool;

void HandleCountLive(void*, int32_t, void* context) { ++*static_cast<uint32_t*>(context); }

// Every operation but create and destroy needs a body; none may run while
// the world steps.
PhysicsBody* HandleBody(PhysicsHandle* h) {
  Physics_AssertOutsideStep();
  // A null handle and a handle without a body both give null. Most callers use the result
  // unchecked, so having a body is their precondition.
  return h ? h->body : nullptr;
}

float HandleStep() { return Physics_World()->stepLength; }

// With a step of 0.02 s, 5 units per second is stored as 0.1 units per step. HandleDivided is the
// way back and needs a step length that is not zero.
Vec4 HandleScaled(Vec3 v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, 0.0f}; }
Vec3 HandleDivided(Vec4 v, float s) { return Vec3{v.x / s, v.y / s, v.z / s}; }
void HandleAddTo(Vec4* dst, Vec4 v) {
  dst->x += v.x;
  dst->y += v.y;
  dst->z += v.z;
}

// Turns a damping amount into the fraction of velocity kept, raised to the time scale. Damping
// 0.19 gives base 0.81; at time scale 0.5 the factor is 0.81^0.5 = 0.9. The scale is read at the
// time of the call, so a later change of it does not alter the stored factor.
float HandleDampingFactor(float d, float* base, float* power) {
  float b = 1.0f - d;
  // Written as a negated test so that NaN also ends up as 0.
  if (!(b > 0.0f)) b = 0.0f;
  if (b > 1.0f) b = 1.0f;
  *base = b;
  const float p = Physics_GetTimeScale();  // 1 in immediate mode
  *power = p;
  return std::pow(b, p);
}
}  // namespace

PhysicsHandle* PhysicsHandle_Create(int32_t type) {
  Physics_AssertOutsideStep();
  const int32_t id = IdPool_Allocate(&g_handlePool.pool);
  if (id < 0) return nullptr;
  PhysicsHandle* h = static_cast<PhysicsHandle*>(IdPool_Lookup(&g_handlePool.pool, id));
  if (!h) return nullptr;
  h->type = type;
  h->handleId = id;
  h->shape = nullptr;
  h->position = Vec3{0, 0, 0};
  h->orientation = Matrix3_Identity();
  PhysicsBody* b = PhysicsBody_Allocate(type);
  h->body = b;
  h->bodyId = b ? b->id : -1;
  // Without a body the handle is still returned, with a null body and bodyId -1; callers have to
  // check for that as well as for a null handle.
  if (!b) return h;
  if (type == kPhysicsBodyKeyframed) {
    // With kBodyOrientationInHandle set, the orientation call below stores the matrix in the
    // handle and leaves the body's rows at identity.
    b->flags |= kBodyKeyframed | kBodyOrientationInHandle;
    b->friction = 0.0f;
  }
  b->flags &= ~kBodyDisabled;
  if (type == kPhysicsBodyKinematic)
    PhysicsBody_MoveTo(b, Vec4{0, 0, 0, 0});
  else
    PhysicsBody_SetPosition(b, Vec4{0, 0, 0, 0});
  PhysicsHandle_SetOrientation(h, Matrix3_Identity());
  if (type == kPhysicsBodyStatic) Physics_World()->staticGridDirty = 1;
  return h;
}

bool PhysicsHandle_SetType(PhysicsHandle* h, int32_t type) {
  PhysicsBody* b = HandleBody(h);
  if (!b || h->type == type) return true;
  const bool wasStatic = h->type == kPhysicsBodyStatic, isStatic = type == kPhysicsBodyStatic;
  h->type = type;
  // The three type flags are cleared together, so at most one is set afterwards and a dynamic body
  // has none.
  b->flags &= ~(kBodyKeyframed | kBodyStatic | kBodyKinematic);
  if (type == kPhysicsBodyKeyframed) b->flags |= kBodyKeyframed;
  if (type == kPhysicsBodyStatic) b->flags |= kBodyStatic;
  if (type == kPhysicsBodyKinematic) b->flags |= kBodyKinematic;
  b->island = nullptr;
  PhysicsBody_ClearContacts(b);
  b->freeVelocity = Vec4{0, 0, 0, 0};
  // The body must leave its old list before the push, which overwrites both of its links.
  PhysicsBodyList_Unlink(b);
  PhysicsWorld* w = Physics_World();
  if (type == kPhysicsBodyKinematic) {
    PhysicsBodyList_Push(&w->kinematicBodies, b);
    PhysicsBody_Wake(b);
  } else if (type == kPhysicsBodyKeyframed || type == kPhysicsBodyDynamic) {
    PhysicsBodyList_Push(&w->dynamicBodies, b);
    // A moving body needs a usable inverse mass, so 0 becomes 1. NaN needs its own test because it
    // compares unequal to 0.
    if (b->inverseMass == 0.0f || std::isnan(b->inverseMass)) {
      b->inverseMass = 1.0f;
      PhysicsBody_UpdateInertia(b);
    }
    PhysicsBody_Wake(b);
  } else if (type == kPhysicsBodyStatic) {
    PhysicsBodyList_Push(&w->staticBodies, b);
    // Set directly, since PhysicsBody_Wake ignores static bodies and a type change into static has
    // to end asleep.
    b->flags |= kBodyAsleep;
  }
  PhysicsBody_UpdateInertia(b);
  // Leaving the static type matters as much as entering it: either way the grid no longer matches
  // the static list.
  if (wasStatic || isStatic) w->staticGridDirty = 1;
  return true;
}

void PhysicsHandle_Destroy(PhysicsHandle* h) {
  Physics_AssertOutsideStep();
  if (!h) return;
  if (h->body) PhysicsBody_Free(h->body);
  h->body = nullptr;
  h->bodyId = -1;
  IdPool_Release(&g_handlePool.pool, h->handleId);
}

// For a body with a shape the centre decides, and the origin is derived from it and written back.
// Centre (5,0,0) with a rotated local centre of (1,0,0) gives position (4,0,0). This getter
// therefore changes both body and handle.
Vec3 PhysicsHandle_GetPosition(PhysicsHandle* h) {
  PhysicsBody* b = HandleBody(h);
  if (b->shape) {
    const Vec4 r = PhysicsBody_RotateLocal(b, b->shape->localCentre);
    b->origin = Vec4{b->centre.x - r.x, b->centre.y - r.y, b->centre.z - r.z, 0.0f};
  }
  h->position = Vec4_XYZ(b->origin);
  return h->position;
}

Matrix3 PhysicsHandle_GetOrientation(PhysicsHandle* h) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & kBodyOrientationInHandle) return h->orientation;
  // The body's rows are the matrix's columns, so indices swap: m[r][c] is component r of row c.
  // The setter does the reverse with Matrix3_Column.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h->orientation.m[r][c] = (&b->rows[c].x)[r];
  return h->orientation;
}

// Measures actual movement between the two centres instead of reading linearVelocity. A move of
// 0.5 with a step of 0.02 gives 25 units per second, and time scale 0.5 raises that to 50. For
// keyframed handles the movement is spread over the steps of the frame.
Vec3 PhysicsHandle_GetLinearVelocity(PhysicsHandle* h) {
  PhysicsBody* b = HandleBody(h);
  const PhysicsWorld* w = Physics_World();
  Vec3 v = HandleDivided(Vec4{b->centre.x - b->previousCentre.x, b->centre.y - b->previousCentre.y,
                              b->centre.z - b->previousCentre.z, 0.0f},
                         w->stepLength);
  if (h->type == kPhysicsBodyKeyframed) v = Vec3_Scale(v, 1.0f / w->stepsThisFrame);
  const float s = Physics_GetTimeScale();
  // The zero test avoids a division by zero while time stands still.
  if (!w->immediateMode && s != 0.0f) v = Vec3_Scale(v, 1.0f / s);
  return v;
}

void PhysicsHandle_SetPosition(PhysicsHandle* h, Vec3 p) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & kBodyKinematic)
    PhysicsBody_MoveTo(b, Vec4_FromVec3(p));
  else
    PhysicsBody_SetPosition(b, Vec4_FromVec3(p));
}

void PhysicsHandle_Teleport(PhysicsHandle* h, Vec3 p) { PhysicsBody_SetPosition(HandleBody(h), Vec4_FromVec3(p)); }

void PhysicsHandle_SetOrientation(PhysicsHandle* h, const Matrix3& m) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & kBodyOrientationInHandle) {
    h->orientation = m;
    return;
  }
  Vec4 rows[3];
  for (int k = 0; k < 3; ++k) rows[k] = Vec4_FromVec3(Matrix3_Column(m, k));
  PhysicsBody_SetRotation(b, rows);
}

void PhysicsHandle_SetLinearVelocity(PhysicsHandle* h, Vec3 v) {
  PhysicsBody* b = HandleBody(h);
  // Keyframed bodies take the value as drivenVelocity, which is kept apart from linearVelocity.
  if (b->flags & kBodyKeyframed)
    b->drivenVelocity = HandleScaled(v, HandleStep());
  else
    b->linearVelocity = HandleScaled(v, HandleStep());
  PhysicsBody_Wake(b);
}

void PhysicsHandle_SetAngularVelocity(PhysicsHandle* h, Vec3 w) {
  PhysicsBody* b = HandleBody(h);
  b->angularVelocity = HandleScaled(w, HandleStep());
  PhysicsBody_Wake(b);
}

void PhysicsHandle_SetVelocities(PhysicsHandle* h, Vec3 v, Vec3 w) {
  PhysicsBody* b = HandleBody(h);
  b->linearVelocity = HandleScaled(v, HandleStep());
  b->angularVelocity = HandleScaled(w, HandleStep());
  PhysicsBody_Wake(b);
}

void PhysicsHandle_GetVelocities(PhysicsHandle* h, Vec3* v, Vec3* w) {
  PhysicsBody* b = HandleBody(h);
  if (v) *v = HandleDivided(b->linearVelocity, HandleStep());
  if (w) *w = HandleDivided(b->angularVelocity, HandleStep());
}

void PhysicsHandle_SetShape(PhysicsHandle* h, BoxVolume* shape) {
  PhysicsBody* b = HandleBody(h);
  // Only the pointer is compared, so passing the same volume after editing its box does not
  // rebuild the body.
  if (h->shape == shape) return;
  h->shape = shape;
  ShapeInstance_Destroy(b->shape);
  // Out of memory leaves no instance; the step then disables the body.
  b->shape = ShapeInstance_Create(shape);
  PhysicsBody_RebuildShape(b);
}

void PhysicsHandle_SetShapeKind(PhysicsHandle* h, int32_t kind) {
  PhysicsBody* b = HandleBody(h);
  if (b->shapeKind == kind) return;
  b->shapeKind = kind;
  PhysicsBody_UpdateInertia(b);
  PhysicsBody_UpdateBounds(b, 0);
  // Contacts found under the old shape kind no longer apply.
  PhysicsBody_ClearContacts(b);
}

void PhysicsHandle_AddImpulse(PhysicsHandle* h, Vec3 impulse, bool asVelocityChange) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & (kBodyStatic | kBodyKinematic)) return;
  const float m = asVelocityChange ? 1.0f : PhysicsBody_InverseMass(b);
  // freeVelocity is per second, so no step length is applied, and this path returns without waking
  // the body.
  if (b->flags & kBodyKeyframed) {
    HandleAddTo(&b->freeVelocity, HandleScaled(impulse, m));
    return;
  }
  // Impulse 10 with inverse mass 0.5 and step 0.02 adds 0.1 per step; as a velocity change it adds
  // 0.2.
  HandleAddTo(&b->linearVelocity, HandleScaled(impulse, HandleStep() * m));
  PhysicsBody_Wake(b);
}

// The lever arm runs from the centre to the world-space point, so an impulse whose line passes
// through the centre causes no spin.
void PhysicsHandle_AddImpulseAtPoint(PhysicsHandle* h, Vec3 impulse, Vec3 point, bool asVelocityChange) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & (kBodyStatic | kBodyKinematic)) return;
  const Vec3 j = Vec3_Scale(impulse, HandleStep());
  const Vec3 r = Vec3_Sub(point, Vec4_XYZ(b->centre));
  const Vec3 t = Vec3_Cross(r, j);
  const Vec4* I = b->worldInverseInertia;
  const Vec3 it{t.x * I[0].x + t.y * I[1].x + t.z * I[2].x, t.x * I[0].y + t.y * I[1].y + t.z * I[2].y,
                t.x * I[0].z + t.y * I[1].z + t.z * I[2].z};
  const float m = PhysicsBody_InverseMass(b);
  if (asVelocityChange) {
    HandleAddTo(&b->linearVelocity, Vec4_FromVec3(j));
    // A velocity change acts like an impulse already multiplied by the mass. Inverse mass 0.25
    // means mass 4, so the turn is scaled by 4; the test guards the division.
    if (m != 0.0f) HandleAddTo(&b->angularVelocity, Vec4_FromVec3(Vec3_Scale(it, 1.0f / m)));
  } else {
    HandleAddTo(&b->linearVelocity, Vec4_FromVec3(Vec3_Scale(j, m)));
    HandleAddTo(&b->angularVelocity, Vec4_FromVec3(it));
  }
  PhysicsBody_Wake(b);
}

void PhysicsHandle_Wake(PhysicsHandle* h) { PhysicsBody_Wake(HandleBody(h)); }

void PhysicsHandle_SetDisabled(PhysicsHandle* h, bool disabled) {
  PhysicsBody* b = HandleBody(h);
  if (disabled) {
    b->flags |= kBodyDisabled;
    PhysicsBody_ClearContacts(b);
  } else {
    b->flags &= ~kBodyDisabled;
  }
  if (b->flags & kBodyStatic) Physics_World()->staticGridDirty = 1;
}

// Both damping setters write the same dampingPower, so it holds the time scale of whichever was
// called last.
float PhysicsHandle_SetLinearDamping(PhysicsHandle* h, float d) {
  PhysicsBody* b = HandleBody(h);
  b->linearDampingFactor = HandleDampingFactor(d, &b->linearDampingBase, &b->dampingPower);
  return b->linearDampingFactor;
}

float PhysicsHandle_SetAngularDamping(PhysicsHandle* h, float d) {
  PhysicsBody* b = HandleBody(h);
  b->angularDampingFactor = HandleDampingFactor(d, &b->angularDampingBase, &b->dampingPower);
  return b->angularDampingFactor;
}

void PhysicsHandle_MakeCarrier(PhysicsHandle* h) {
  PhysicsBody* b = HandleBody(h);
  if (b->flags & kBodyOwnsCarrier) return;
  // The body gives up the frame it rides on before getting its own. If the new frame cannot be
  // allocated, it is left with no carrier and without the owner flag.
  if (b->carrier) CarrierFrame_DropUse(b->carrier);
  b->carrier = nullptr;
  CarrierFrame* f = CarrierFrame_Create(b);
  if (!f) return;
  b->flags |= kBodyOwnsCarrier;
  b->carrier = f;
}

// Releases the handle storage only. Bodies are not freed here, and handle pointers held elsewhere
// become invalid.
void HandlePool_Clear() { IdPool_Shutdown(&g_handlePool.pool); }

uint32_t HandlePool_LiveCount() {
  uint32_t n = 0;
  IdPool_Walk(&g_handlePool.pool, &HandleCountLive, &n);
  return n;
}
