// The body-motion step of the Character and the root-motion queries of its
// body it reads.
//
//   Vec4 v;
//   if (Actor_GetRootMotionVelocity(body, &v)) ...  // body frame, w = 0
//   Character_ApplyBodyMotion(c);                   // once per frame
#pragma once
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
class Character;

// The velocity of the body's animation root this frame, in the record's
// reference frame; zero while the body is dead and its death not released,
// or when the record has none. False without an animation controller or
// model.
bool Actor_GetRootMotionVelocity(Actor* actor, Vec4* out);
// The turn rate (scaled by the body scale while the look-aim controller
// plays a turn) and axis of the same record; rate 0 about (0, 1, 0) without
// a turn. False without an animation controller or model.
bool Actor_GetRootMotionTurn(Actor* actor, float* rate, Vec3* axis);
// The turn rate that brings the body's forward axis onto the Character's
// facing in one frame of dt (at least 0.001 s), clamped to 2 pi rad/s.
float Character_FacingTurnRate(const Character* c, const Matrix3& bodyOrientation, float dt);
