#include "physics/world/physics_pending.h"

void SolverWorkspace_InitPool() {}
void SolverWorkspace_FreePool() {}
void ConstraintPools_Init() {}
void ConstraintPools_Reset() {}
void Constraints_Step() {}
void ConstraintLinks_Wake(PhysicsBody*) {}

void RagdollJob_Create() {}
void RagdollJob_Destroy() {}
void RagdollJob_Start() {}
void RagdollJob_Wait() {}
void RagdollPool_Reset() {}
void RagdollDefinitions_Destroy() {}
void Ragdolls_BroadphasePass() {}
void Ragdolls_PostStep() {}
void RagdollInstance_SetIsland(RagdollInstance*, PhysicsIsland*) {}

void BodyPair_Get(PhysicsBody*, PhysicsBody*) {}
void BodyPairs_FreeAll() {}
void BodyPairs_PruneStale(uint32_t) {}
void PhysicsBody_RemovePairs(PhysicsBody*) {}
void ContactManifolds_Release(PhysicsBody*) {}
void ImpactEvents_FreePool() {}

void PhysicsBody_MoveKeyframed(PhysicsBody*) {}
void PhysicsBody_UpdateSleep(PhysicsBody*) {}
void Solver_SolveIsland(void*, void*) {}
