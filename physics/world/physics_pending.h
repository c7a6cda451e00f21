// Entry points the step and the bodies call into the contact, solver,
// keyframed-movement, constraint, ragdoll and static-collision code.
// Each does nothing until its code lands in this library; the step already
// calls them in their places.
#pragma once
#include <cstdint>

struct PhysicsBody;
struct PhysicsIsland;
struct RagdollInstance;

// Solver workspaces and constraint pools.
void SolverWorkspace_InitPool();
void SolverWorkspace_FreePool();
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

// Body pairs, contacts and impact events.
void BodyPair_Get(PhysicsBody* first, PhysicsBody* second);
void BodyPairs_FreeAll();
// Unlinks and returns the pairs whose step stamp differs from the stamp.
void BodyPairs_PruneStale(uint32_t stepCounter);
// Removes every pair that involves the body, waking both bodies.
void PhysicsBody_RemovePairs(PhysicsBody* body);
void ContactManifolds_Release(PhysicsBody* body);
void ImpactEvents_FreePool();

// Keyframed movement, sleep and island solves.
void PhysicsBody_MoveKeyframed(PhysicsBody* body);
void PhysicsBody_UpdateSleep(PhysicsBody* body);
void Solver_SolveIsland(void* island, void* successor);
