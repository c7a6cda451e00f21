// The root blends the character moves make for themselves: a position
// blend towards a point and a rotation blend towards an orientation, each
// over a duration with an interpolation kind, handed to GameMove_Enter
// through the move's positionBlender and rotationBlender. Also the small
// reads of the move's body the moves share.
//
//   GameMove_MakePositionBlend(move, ledge, length * 0.2f, 0x20);
//   GameMove_MakeRotationBlend(move, facing, length * 0.2f, 0x80);
//   return GameMove_Enter(move, request);
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

class GameMove;
struct GameMoveRequest;
struct Actor;
struct Matrix3;

// Position blend kinds (0x20, 0x40, 0x60) and rotation blend kinds (0x80,
// 0x100, 0x180); 0 leaves the kind bits clear.
void GameMove_MakePositionBlend(GameMove* move, const Vec3& target, float duration, uint32_t kind);
void GameMove_MakeRotationBlend(GameMove* move, const Quat& target, float duration, uint32_t kind);
void GameMove_MakeRotationBlendToMatrix(GameMove* move, const Matrix3& target, float duration, uint32_t kind);

// The Actor of the move's controller, null without one.
Actor* GameMove_Actor(const GameMove* move);
// The length of the move's animation, 0 without one.
float GameMove_AnimLength(GameMove* move);
// The phase of the move's playing animation, 0 without one.
float GameMove_AnimPhase(const GameMove* move);
// The event word of the move's playing animation, 0 without one.
uint32_t GameMove_AnimEvents(const GameMove* move);
// The horizontal (x, z) part of v, normalised; zero stays zero.
Vec3 Vec3_FlatNormal(const Vec3& v);
inline bool Vec3_IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// Stops the three override keys of the Actor's animation controller (its
// legs, arms and torso flinch groups), at once with `immediate`; nothing
// without a controller.
void GameMove_StopOverlayAnims(Actor* actor, bool immediate = false);
// False when a float of the request's three vectors is NaN or infinite.
bool GameMoveRequest_IsFinite(const GameMoveRequest* request);
