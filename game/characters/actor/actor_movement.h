// How a body moves and looks each frame: a body driven elsewhere follows
// its transform history, a local one turns towards its flat facing at a
// bounded rate; the look direction keeps its place relative to a turning
// body in facing mode 1; the network smoothing ramp.
//
//   Actor_UpdateBodyMovement(a);
//   Actor_UpdateLook(a);
//   Actor_SetLookPoint(a, direction, kLookSampleNow);   // NaN directions are ignored
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct FacingSlot;
class GameMove;

constexpr float kBodyMaxTurnRate = 12.566371f;  // 4 pi per second
constexpr float kBodyTurnDivisorFloor = 0.001f;
constexpr float kPosturePullBack = 0.125f;
constexpr float kNetSmoothingRamp = 7.5f;
constexpr float kNetHistoryPeriodScale = 0.06666667f;
constexpr uint32_t kSprintShake = 0x9C71138Fu;
// The sample time of a look taken at the current game time.
constexpr float kLookSampleNow = -1.0f;

Vec3 Actor_GetLookPoint(const Actor* actor);
// A direction with a NaN component is ignored. With a look controller it
// becomes the controller's target and, when the controller blends received
// directions, a sample of that blend at `weight` (a sample time; below 0:
// now). Without one it is stored in `lookPoint`.
void Actor_SetLookPoint(Actor* actor, const Vec3& direction, float weight);
// x and z of the player camera's forward axis, or of the look direction;
// y = 0, normalised (zero when both are zero).
Vec3 Actor_GetFlatFacing(const Actor* actor);
// The orientation the physics body takes this frame: the physics body's,
// turned by the model's root turn, then about the vertical towards the flat
// facing by at most 4 pi per second (while moving, prone in a stance move
// or busy with an item that lets it turn), then after a look beyond the look
// controller's yaw range. A prone local player whose turn does not fit
// crouches instead (when the crouching box fits) and keeps its orientation.
Quat Actor_ComputeBodyOrientation(Actor* actor);
void Actor_UpdateBodyMovement(Actor* actor);
void Actor_UpdateLook(Actor* actor);
void Actor_UpdateNetSmoothing(Actor* actor);
// The period of the body's history samples (the smoothing ramp sets it).
float Actor_NetHistoryPeriod(const Actor* actor);
// Cameras and animation. While aiming (flag bit 22), with a look controller,
// a weapon and stance 0 or 2: in cover, true when the aim points along the
// body's y axis (down) past the middle of the look's pitch range; outside
// cover, when the upper body's weight is below 0.5. Otherwise a crouched
// body with a model and flag bit 31 aims low.
bool Actor_IsAimPitchLow(Actor* actor);
// Placement by script: the body is teleported keeping its look direction,
// ending its move when asked (unless keepScripted), and marked placed
// until Actor_EndScriptedTransform.
void Actor_SetScriptedTransform(Actor* actor, const Vec3& position, const Matrix3& orientation, bool endMove,
                                bool keepScripted);
void Actor_EndScriptedTransform(Actor* actor);
// Releases the vehicle the scripted placement put by the body's seat (once).
void Actor_EndVehicleSeatPlacement(Actor* actor);

// ---- root motion, the body's parent link and facing mode 4
// (actor_root_motion.cpp).
// The root-motion velocity of the body's model this frame, in the body's
// frame when the model reports its root transform; zero without a model or
// root motion.
Vec3 Actor_GetAnimRootVelocity(Actor* actor);
// A prone local player's body outside the to-prone move whose prone action
// is not blocked: its turns must fit the context movement's room test.
bool Actor_ProneTurnCheckApplies(Actor* actor, GameMove* move);
// The look direction held within a facing slot's limits (left, right, up,
// down) about its reference direction (the fallback when the slot's is
// zero).
Vec3 Actor_ClampLookToSlot(const FacingSlot& slot, const Vec3& look, const Vec3& fallback);
// The body's link to its parent object: the object's own step, then the
// vehicle the body sits in ends its scripted placement when the body was
// placed by script.
bool Actor_UpdateParentLink(Actor* actor, float time);
