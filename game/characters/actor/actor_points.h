// Named points of a body (eyes, body target, tagging marker) with their
// fall-backs when the model or bone is missing, the search for the body
// nearest to an aiming ray, the release of a carried or grabbed body, the
// reference frame of the player's body and the look target of the facing
// slots.
//
//   Vec3 eyes;
//   Actor_GetEyesPoint(a, &eyes, true);
//   uint32_t id; float along, off;
//   if (Actor_FindNearRay(origin, dir, 100.0f, shooter, &id, &along, &off)) ...
//
// The world's y axis points down: raising a point by h adds -h times the
// second column of the body's orientation.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
class ModelInstance;

constexpr uint32_t kBoneEyes = 0x002FBC62u;
constexpr uint32_t kBoneBodyTarget = 0xE5A85D03u;
constexpr uint32_t kBoneTagMarker = 0x0BCAF07Fu;
constexpr uint32_t kBoneCarry = 0x888689A5u;

// The body's model instance, null when it has none.
ModelInstance* Actor_ModelInstance(Actor* actor);
// |max y - min y| of the model's bounds; 0 without a model.
float Actor_ModelHeight(Actor* actor);

// Raise the point by 0.9 (eyes) or 0.7 x the model height, or by 1.2 and
// 1.0 when the actor is null or has no model; answer the new x.
float Actor_RaiseByModelHeightEyes(Actor* actor, const Matrix3& orientation, Vec3* point);
float Actor_RaiseByModelHeight(Actor* actor, const Matrix3& orientation, Vec3* point);

void Actor_GetEyesPoint(Actor* actor, Vec3* out, bool useCache);
void Actor_GetBodyTargetPoint(Actor* actor, Vec3* out, bool useCache);
void Actor_GetTagMarkerPoint(Actor* actor, Vec3* out);
void Actor_GetReferenceFrame(Actor* actor, Vec3* position, Matrix3* orientation);

// The live, targetable, not incapacitated body (other than ignoreId)
// nearest along the ray whose outer aim radius the ray passes within;
// maxDistance bounds the distance along the ray. Any out pointer may be
// null; out id is 999 when nothing is found. offCentre runs from 0 at the
// inner aim radius to 1 at the outer one (0 when the outer is not larger).
bool Actor_FindNearRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t ignoreId,
                       uint32_t* outId, float* outDistance, float* outOffCentre);

// Lets go of the held body (only while carrying or grabbing): its move
// ends when it may be interrupted, it is freed and placed at the carry
// bone, and both sides' ids are cleared.
void Actor_ReleaseCarriedBody(Actor* carrier);

// The direction of the active facing slot, the body's forward when it is
// zero; false when no slot is active.
bool Actor_GetLookTarget(Actor* actor, Vec4* out);

// Turns a look direction towards the player camera's current direction
// (the camera's rest-to-current turn applied first), at most the active
// facing slot's turn rate times the frame time in yaw and in pitch, both
// measured in the given frame. Nothing without a player camera or while the
// body is placed by a script.
void Actor_TurnLookDirection(Actor* actor, Vec3* direction, const Matrix3& frame);
// The turn itself: `current` and `rest` are the camera's two directions,
// `step` the largest turn in radians.
Vec3 LookDirection_Turn(const Vec3& direction, const Vec3& current, const Vec3& rest, const Matrix3& frame,
                        float step);

// A carried body answers its carrier's carry bone; every other body its
// own transform.
const Vec3& Actor_GetCarriedPosition(Actor* actor);
const Matrix3& Actor_GetCarriedOrientation(Actor* actor);
