#include "physics/world/physics_pending.h"

#include "foundation/math/vec.h"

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


void Matrix3_Orthonormalize(Vec4*) {}
void PhysicsBody_Integrate(PhysicsBody*) {}
void PhysicsBody_UpdateInertia(PhysicsBody*) {}
void PhysicsBody_UpdateWorldInertia(PhysicsBody*) {}
void PhysicsBody_UpdateBounds(PhysicsBody*, int32_t) {}
void PhysicsBody_GrowKeyframedBounds(PhysicsBody*) {}
void PhysicsBody_MoveKeyframed(PhysicsBody*) {}
uint32_t PhysicsBody_GetContactFeature(const PhysicsBody*, Vec4*, const Vec4&) { return 0; }
void CarrierFrame_AdvanceAll() {}

void StepHooks_RunAll() {}
void StepHooks_Clear() {}
void StepListeners_Run() {}
void StepListeners_DeleteAll() {}

