#include "physics/world/physics_pending.h"

void PhysicsBody_MoveKeyframed(PhysicsBody*) {}
