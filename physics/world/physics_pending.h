// Entry points the step and the bodies call into the contact, solver,
// keyframed-movement, constraint, ragdoll and static-collision code, declared
// in one place so the world's step does not include each of them.
#pragma once
#include <cstdint>

struct PhysicsBody;
struct PhysicsIsland;
struct RagdollInstance;

// Constraint pools.
void ConstraintPools_Init();
void ConstraintPools_Reset();
void Constraints_Step();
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

// Keyframed movement.
void PhysicsBody_MoveKeyframed(PhysicsBody* body);
