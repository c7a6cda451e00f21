// What the GS2 steps (wait, spline follower, approach) share: the frame of
// a packed orientation, the looped animation without a target, the checked
// reading of their messages' payloads, and the ground probe that puts a
// target on the ground below it.
//
//   float d; Vec3 n;
//   if (GroundProbe(target, axis, &d, &n)) target = Vec3_Add(target, Vec3_Scale(axis, d));
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

#include "ai/behaviour/core/bt_instance.h"

struct NetMessage;
struct Quat;

// A GS2 node's or attractor's flag bits: put approach targets on the ground
// and the place has an arrival radius.
constexpr uint32_t kGS2GroundTarget = 0x2u;
constexpr uint32_t kGS2HasArrivalRadius = 1u << 14;
// The priority of the steps' velocity, orientation and facing requests.
constexpr BTCommandPriority kGS2StepPriority{0, 2};

// A ray from one unit above the point (point - axis; the axis points down
// the place's own up) along the axis, 10 units long, against the level
// collision and the instanced scenery. On a hit, distance is the hit
// distance less 1 and normal the hit normal; the caller moves its point by
// axis x distance. False without a hit or a usable axis.
bool GroundProbe(const Vec3& point, const Vec3& axis, float* distance, Vec3* normal);
// Moves the point onto the ground along the second axis of the frame (kept
// where it is without a hit).
void GS2Step_PutOnGround(Vec3* point, const Quat& frame);

// The rotation of a packed orientation (Quat_Compress32).
Matrix3 GS2Step_Rotation(uint32_t packed);
// v turned about the y axis by the angle (radians).
Vec3 GS2Step_TurnAboutY(const Vec3& v, float angle);
// Plays the animation looped, with no target point and no turn.
void GS2Step_PlayLooped(BTInstance* instance, uint32_t animationId);

// True when the message carries at least `bytes` payload bytes; otherwise
// it is dropped with a console line naming the receiver.
bool GS2Step_PayloadHolds(const NetMessage* message, uint32_t bytes, const char* what);
uint32_t GS2Step_PayloadWord(const NetMessage* message);
uint8_t GS2Step_PayloadByte(const NetMessage* message);
