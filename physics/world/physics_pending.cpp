#include "physics/world/physics_pending.h"

void SolverWorkspace_InitPool() {}
void SolverWorkspace_FreePool() {}
void ConstraintPools_Init() {}
void ConstraintPools_Reset() {}
void Constraints_Step() {}
void ConstraintLinks_Free(PhysicsBody*) {}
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
void TouchPools_Release() {}

void PhysicsBody_Integrate(PhysicsBody*) {}
void PhysicsBody_UpdateInertia(PhysicsBody*) {}
void PhysicsBody_UpdateWorldInertia(PhysicsBody*) {}
void PhysicsBody_UpdateBounds(PhysicsBody*, int32_t) {}
void PhysicsBody_GrowKeyframedBounds(PhysicsBody*) {}
void PhysicsBody_MoveKeyframed(PhysicsBody*) {}
void PhysicsBody_UpdateSleep(PhysicsBody*) {}
void CarrierFrame_AdvanceAll() {}
void Solver_SolveIsland(void*, void*) {}

void StepHooks_RunAll() {}
void StepHooks_Clear() {}
void StepListeners_Run() {}
void StepListeners_DeleteAll() {}

