// The context-movement calls the player controller's steps make: the cover
// driver, the prone clamp, the run-at-wall test, the aim-turn limit and the
// revive test. Each is skipped (leaves its input as it is and answers as if
// nothing stood in the way) for a body without a context-move state.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct Actor;

// Cover driver flags.
constexpr uint32_t kCoverFire = 0x1u;
constexpr uint32_t kCoverRequest = 0x2u;
constexpr uint32_t kCoverSprint = 0x4u;

// The cover driver: may change the move input; answers the input to use.
Vec3 ContextMove_UpdateCover(Actor* body, const Vec3& input, uint32_t flags);
// Clamps a prone body's input at edges and walls; answers the input to use.
Vec3 ContextMove_ClampProneMove(Actor* body, const Vec3& input);
// The run-at-wall test along a world direction at the wanted speed (1..3)
// over a reach: the speed the wall allows and, when `slide` is set on
// return, the direction to slide along.
uint32_t ContextMove_TestRunAtWall(Actor* body, const Vec3& direction, uint32_t wantedSpeed, float reach,
                                   Vec3* slide, bool* slid);
// Limits a prone or turret body's turn toward the aim; answers the aim to use.
Vec3 ContextMove_LimitAimTurn(Actor* body, const Vec3& aim);
// Whether the body may revive the target (with the reviving flag).
bool ContextMove_TestRevive(Actor* body, Actor* target, bool reviving);
// The context-move tuning's sprint and run reach.
float ContextMove_SprintReach(Actor* body);
float ContextMove_RunReach(Actor* body);
