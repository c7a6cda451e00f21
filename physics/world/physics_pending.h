// Entry points the step and the bodies call into the contact, solver,
// integration, constraint, ragdoll, listener and static-collision code.
// Each does nothing until its code lands in this library; the step already
// calls them in their places.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;
struct PhysicsIsland;
struct RagdollInstance;

// Constraint pools.
void ConstraintPools_Init();
void ConstraintPools_Reset();
void Constraints_Step();
// Frees the body's constraint-link records.
void ConstraintLinks_Free(PhysicsBody* body);
// Clears the asleep bit of every constraint linked to the body.
void ConstraintLinks_Wake(PhysicsBody* body);

// Ragdolls.
void RagdollJob_Create();
void RagdollJob_Destroy();
void RagdollJob_Start();
void RagdollJob_Wait();
void RagdollPool_Reset();
void RagdollDefinitions_Destroy();
// The ragdoll pass of the step's broadphase phase and the pass after the
// frame's steps.
void Ragdolls_BroadphasePass();
void Ragdolls_PostStep();
void RagdollInstance_SetIsland(RagdollInstance* ragdoll, PhysicsIsland* island);

// Integration and keyframed movement.
void Matrix3_Orthonormalize(Vec4 rows[3]);
void PhysicsBody_Integrate(PhysicsBody* body);
void PhysicsBody_UpdateInertia(PhysicsBody* body);
void PhysicsBody_UpdateWorldInertia(PhysicsBody* body);
void PhysicsBody_UpdateBounds(PhysicsBody* body, int32_t refreshCache);
void PhysicsBody_GrowKeyframedBounds(PhysicsBody* body);
void PhysicsBody_MoveKeyframed(PhysicsBody* body);
// The corner, edge or face of the body's shape farthest along -d (1, 2 or
// 4 points); 0 until the placement code lands.
uint32_t PhysicsBody_GetContactFeature(const PhysicsBody* body, Vec4 out[4], const Vec4& d);
void CarrierFrame_AdvanceAll();

// Step hooks and step listeners.
void StepHooks_RunAll();
void StepHooks_Clear();
void StepListeners_Run();
void StepListeners_DeleteAll();

