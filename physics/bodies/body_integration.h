// One fixed step of a dynamic body (velocity from the step's forces and
// damping, an optional sweep against the static world when the body moves
// far for its size, the move and the turn, the orientation rules), the
// inertia and world box of a body, and the carrier frames that carry bodies
// resting on moving carriers once per frame.
//
// Velocities are per step; s is the world time scale (Physics_GetTimeScale),
// which scales the motion of a step but not the stored velocities.
//
//   PhysicsBody_UpdateInertia(body);     // after a shape or mass change
//   PhysicsBody_UpdateBounds(body, 0);   // box over centre and previous centre
//   PhysicsBody_Integrate(body);         // the body job, gravity already added
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct PhysicsBody;
struct CarrierFrame;

// Orientation rule flags (the first one set applies).
constexpr uint32_t kBodyRuleIdentity = 0x100000;
constexpr uint32_t kBodyRuleUpright = 0x200000;
constexpr uint32_t kBodyRuleTiltLimit = 0x400000;
// Dynamic bodies: turn back toward the gravity axis when tilted past 50
// degrees (the same bit means "takes turns" for keyframed bodies).
constexpr uint32_t kBodyRuleRecovery = 0x100;

// sin(pi/16): the largest x, y or z of the tilt-limit quaternion.
constexpr float kBodyTiltLimitComponent = 0.19509029f;
// cos(50 degrees) and 1 / sin(50 degrees).
constexpr float kBodyRecoveryCosine = 0.6427876f;
constexpr float kBodyRecoveryRate = 1.3054074f;
// Radians turned back per step at time scale 1.
constexpr float kBodyRecoveryStep = 0.006f;
// Extent below which a body is swept whenever it moves, and past which it
// may end up beyond the first hit.
constexpr float kBodySweepMinExtent = 0.01f;
constexpr float kBodyInertiaMinExtent = 0.05f;

void PhysicsBody_Integrate(PhysicsBody* body);
void PhysicsBody_UpdateDamping(PhysicsBody* body);
void PhysicsBody_UpdateWorldInertia(PhysicsBody* body);
void PhysicsBody_UpdateInertia(PhysicsBody* body);
void PhysicsBody_ApplyOrientationRules(PhysicsBody* body);
// The world box over the centre and the previous centre; with refreshCache
// also the body's overlap cache around it (margin 0.1).
void PhysicsBody_UpdateBounds(PhysicsBody* body, int32_t refreshCache);
// The box grown by the length of the keyframed body's motion over the frame.
void PhysicsBody_GrowKeyframedBounds(PhysicsBody* body);
// The body's own gravity vector with flag 0x80000000, else the world's.
Vec4 PhysicsBody_GetGravityDirection(const PhysicsBody* body);
// Row 1 normalised, row 2 made perpendicular to it and normalised, row 0 =
// row 1 x row 2.
void Matrix3_Orthonormalize(Vec4 rows[3]);
// Once per frame before the steps: every frame takes its carrier's pose as
// current and the old current pose as previous; frames whose carrier is gone
// and that nobody uses are freed.
void CarrierFrame_AdvanceAll();
// In the frame's first step moves and turns the body with its carrier frame;
// in every step drops the link (contacts make it again).
void PhysicsBody_RideCarrier(PhysicsBody* body);
// Each row r becomes r * P^T * C: the carrier's turn since the last frame.
void Matrix3_CarryThroughFrame(const CarrierFrame* frame, Vec4 rows[3]);
