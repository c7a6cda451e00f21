// The game's side of a body: a handle in the handle pool that names its
// body by id, caches the position and orientation it last handed out and
// carries the whole public interface of a body. Velocities are given per
// second and stored per step. Only on the main thread, never during
// Physics_Step.
//
//   PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
//   PhysicsHandle_SetShape(h, &boxVolume);   // before this the step disables it
//   PhysicsHandle_SetLinearVelocity(h, Vec3{1, 0, 0});
//   Vec3 v = PhysicsHandle_GetLinearVelocity(h);
//   PhysicsHandle_Destroy(h);
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BoxVolume;
struct PhysicsBody;

struct PhysicsHandle {
  int32_t type;
  int32_t handleId;
  int32_t bodyId;  // -1 without a body
  PhysicsBody* body;
  BoxVolume* shape;  // not owned
  Vec3 position;
  Matrix3 orientation;  // column form; the only copy with flag 0x100000
};

PhysicsHandle* PhysicsHandle_Create(int32_t type);
bool PhysicsHandle_SetType(PhysicsHandle* h, int32_t type);
void PhysicsHandle_Destroy(PhysicsHandle* h);
Vec3 PhysicsHandle_GetPosition(PhysicsHandle* h);
Matrix3 PhysicsHandle_GetOrientation(PhysicsHandle* h);
// Returned by value: each call has its own result.
Vec3 PhysicsHandle_GetLinearVelocity(PhysicsHandle* h);
void PhysicsHandle_SetPosition(PhysicsHandle* h, Vec3 position);
void PhysicsHandle_Teleport(PhysicsHandle* h, Vec3 position);
void PhysicsHandle_SetOrientation(PhysicsHandle* h, const Matrix3& m);
void PhysicsHandle_SetLinearVelocity(PhysicsHandle* h, Vec3 v);
void PhysicsHandle_SetAngularVelocity(PhysicsHandle* h, Vec3 w);
void PhysicsHandle_SetVelocities(PhysicsHandle* h, Vec3 v, Vec3 w);
void PhysicsHandle_GetVelocities(PhysicsHandle* h, Vec3* v, Vec3* w);
void PhysicsHandle_SetShape(PhysicsHandle* h, BoxVolume* shape);
void PhysicsHandle_SetShapeKind(PhysicsHandle* h, int32_t kind);
void PhysicsHandle_AddImpulse(PhysicsHandle* h, Vec3 impulse, bool asVelocityChange);
void PhysicsHandle_AddImpulseAtPoint(PhysicsHandle* h, Vec3 impulse, Vec3 point, bool asVelocityChange);
void PhysicsHandle_Wake(PhysicsHandle* h);
void PhysicsHandle_SetDisabled(PhysicsHandle* h, bool disabled);
float PhysicsHandle_SetLinearDamping(PhysicsHandle* h, float d);
float PhysicsHandle_SetAngularDamping(PhysicsHandle* h, float d);
void PhysicsHandle_MakeCarrier(PhysicsHandle* h);

// Returns every handle id and frees the blocks.
void HandlePool_Clear();
uint32_t HandlePool_LiveCount();
