// Keyframed (character) bodies: once per frame, before the fixed steps, each
// is pushed out of the static geometry it starts in, then swept along the
// frame's motion against the static world and the other bodies, stopped a
// small skin short of the first hit and slid along what it hit, up to ten
// passes. On the way it finds ground, steps up onto surfaces flagged for it,
// refuses steep climbs when asked (flag 0x4000), slides off other characters
// (their flag 0x800), rides carriers and stops falling when it lands.
//
//   // the world's keyframed job, or a single body in immediate mode:
//   Physics_SetImmediateMode(true);
//   PhysicsBody_MoveKeyframed(body);
//   Physics_SetImmediateMode(false);
//   Vec4 n = Physics_World()->lastContactNormal;
#pragma once
#include <cstdint>

struct PhysicsBody;

// Body flags of the keyframed move (option 0x8, kBodyOptionCharacter, makes
// the turn to fit ten times faster).
constexpr uint32_t kBodyCollidesWithKeyframed = 0x200;
constexpr uint32_t kBodyNotStoodOn = 0x800;
constexpr uint32_t kBodyKeepSlideLength = 0x2000;
constexpr uint32_t kBodyNoSteepClimb = 0x4000;

constexpr uint32_t kKeyframedMaxPasses = 10;
constexpr uint32_t kKeyframedMaxContacts = 8;
// The skin a sweep stops short of its hit.
constexpr float kKeyframedBackOff = 0.005f;

// Moves one keyframed body by its motion of the frame: n x driven velocity +
// n x h x free velocity (n the frame's steps, h the step length).
void PhysicsBody_MoveKeyframed(PhysicsBody* body);
// Turns a body with flag 0x100 toward the ground under it (a short downward
// box cast per trial pose), then finishes its pose: turn by the angular
// velocity, bounds, orientation rules, inertia.
void PhysicsBody_TurnToFit(PhysicsBody* body);
