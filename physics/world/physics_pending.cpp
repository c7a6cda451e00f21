#include "physics/world/physics_pending.h"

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
