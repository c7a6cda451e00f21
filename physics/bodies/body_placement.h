// Placing bodies: a move the step reads as velocity (kinematic bodies, which
// the game drives) and a teleport; and forgetting what a body touched.
//
//   PhysicsBody_MoveTo(body, origin);       // previous centre kept
//   PhysicsBody_SetPosition(body, origin);  // previous centre = centre
#pragma once

#include "foundation/math/vec.h"

struct PhysicsBody;

// A move of 257 units or more (squared 66049) is a teleport even here.
constexpr float kBodyTeleportDistanceSq = 66049.0f;

void PhysicsBody_MoveTo(PhysicsBody* body, Vec4 origin);
void PhysicsBody_SetPosition(PhysicsBody* body, Vec4 origin);
void PhysicsBody_ClearContacts(PhysicsBody* body);
