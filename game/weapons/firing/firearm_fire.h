// Firing a shot: each frame of a firing sub-state the firearm counts the
// shots its rate allows in the frame time, spends rounds (an empty clip
// clicks and asks for a reload instead), and on the machine that controls
// the holder aims once and fires every shot as pellets spread over a disc
// pattern, each handed to Firearm_FireBullet.
//
//   int32_t r = Firearm_Fire(rifle);           // the firearm update, sub-states 2 and 3
//   Vec3 at; Firearm_GetMuzzlePoint(rifle, &at, true);
//   Firearm_Throw(grenadeLauncher, direction);  // weapon kind 5 throws instead
//
// What the firing asks of the shooter (camera, bones, rays, the owner's
// character, its AI and turret) goes through FiringWorld; the installed one
// answers from the engine where the tree has the answer, and as for an
// owner with no player view, no AI target and no turret elsewhere.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "game/weapons/projectiles/projectile_messages.h"

struct Actor;
class Firearm;
struct WeaponHolder;

// The body that holds the weapons: the holder's Actor, else its
// Character's body; null without either (or without a holder).
Actor* WeaponHolder_Body(const WeaponHolder* h);

// Bones: 0 fires from the camera; the weapon's muzzle on the owner's model,
// the default muzzle bone, the player's aim-assist bone and the hit box the
// assistance tests.
constexpr uint32_t kFireCameraBone = 0;
constexpr uint32_t kFireWeaponMuzzleBone = 0x0001A7D2u;
constexpr uint32_t kFireDefaultMuzzleBone = 0xF650EB61u;
constexpr uint32_t kFireAimAssistBone = 0xE5A85D03u;
constexpr int32_t kFireAimAssistHitBox = 10;
constexpr uint32_t kWeaponSpreadScaleProperty = 0x95651C1Bu;  // "WeaponSpreadScale"
constexpr uint32_t kTargetPositionProperty = 0x02A6AF24u;
// The wait an empty clip sets, the aim cones of AI (cosines of 10 and 5
// degrees), the camera-ray test of the player's aim and of assistance.
constexpr float kEmptyClipWait = 0.3f;
constexpr float kAiHorizontalCone = 0.984807f;
constexpr float kAiCone = 0.996194f;
constexpr float kPlayerAimRecastDot = 0.7f;
constexpr float kAimAssistRaySq = 0.010000001f;
constexpr int32_t kPelletMaxPoints = 64;

// The shooter as the firing sees it.
constexpr uint32_t kFireScopeViewMode = 3;

class FiringWorld {
 public:
  virtual ~FiringWorld() = default;
  // ---- answered from the engine
  virtual bool CameraTransform(Vec3* position, Matrix3* basis);
  // A bone's world position and basis on the owner's model; false when the
  // owner has no model or the model no such bone.
  virtual bool OwnerBone(Firearm* f, uint32_t bone, Vec3* position, Matrix3* basis);
  // The owner body's position and orientation; false without a body.
  virtual bool OwnerFrame(Firearm* f, Vec3* position, Matrix3* basis);
  // The distance a ray flies before it hits (range when nothing), passing
  // through the ignored entity.
  virtual float CastRay(const Vec3& origin, const Vec3& direction, float range, uint32_t ignoreGuid);
  virtual void PlaySound(Firearm* f, uint32_t sound, const Vec3& position);
  // The owner (its character, its body, or the user of the turret it is)
  // is controlled by a player.
  virtual bool IsPlayerOwned(Firearm* f);
  virtual bool IsAdversarialNetworkGame();
  // The AI difficulty's WeaponSpreadScale (1 without the blueprint).
  virtual float WeaponSpreadScale();
  // The owner is the local player looking through the scope (view mode 3
  // of the local player's controller).
  virtual bool LocalPlayerScoped(Firearm* f);
  // The state of the player-controlled owner's view record: its body's
  // player camera mode (1 sight, 2 shoulder aim; 0 without a camera).
  virtual int32_t ViewState(Firearm* f);
  // The current field of view (radians) of the player-controlled owner's
  // view record (its player camera); false without one or before the
  // camera's first update.
  virtual bool ViewFieldOfView(Firearm* f, float* radians);
  // ---- until the AI and the turrets answer them
  // The owner character's perfect-aim flag.
  virtual bool PerfectAim(Firearm* f);
  // The owner's (or turret user's) AI target: its brain's through the AI
  // service; 999 without one.
  virtual uint32_t AiTargetId(Firearm* f);
  // The owner character's aim direction, first adjusted by its AI brain when
  // asked (the brain's shot direction from the muzzle, through the AI
  // service); false without a character.
  virtual bool CharacterAim(Firearm* f, bool brainAdjusted, Vec3* direction);
  // The owner is a turret without a character of its own.
  virtual bool IsTurretOwner(Firearm* f);
  // The owner is a turret whose player user aims (its player camera's
  // forward) where the turret cannot.
  virtual bool TurretRefusesUserAim(Firearm* f);
  // The owner is a turret that cannot aim along the direction (its arcs).
  virtual bool TurretRefusesAim(Firearm* f, const Vec3& direction);
  // The character the aim search finds along the camera ray within the
  // radius: its hit box 10 centre and its aim-assist point.
  virtual bool AimAssistTarget(Firearm* /*f*/, const Vec3& /*origin*/, const Vec3& /*direction*/, float /*radius*/,
                               Vec3* /*hitBoxCentre*/, Vec3* /*assistPoint*/) {
    return false;
  }
  // Stance (0 standing, 1 crouched, 2 the second stance) and movement level
  // of the owner character; false without one.
  virtual bool OwnerStance(Firearm* /*f*/, int32_t* /*stance*/, int32_t* /*movement*/) { return false; }
  // The target's property 0x02a6af24 as a point; the accuracy curve at d;
  // whether the target is a character in its low state outside postures 4-6.
  virtual bool TargetPosition(uint32_t /*targetId*/, Vec3* /*position*/) { return false; }
  virtual bool AccuracyCurve(uint32_t /*curveId*/, float /*d*/, float* /*value*/) { return false; }
  virtual bool TargetIsLow(uint32_t /*targetId*/) { return false; }
};
FiringWorld* FiringWorld_Get();
// Tests install their own; null restores the engine's.
void FiringWorld_Install(FiringWorld* world);

// The frame's firing (see the top). Returns the fire presentation's answer
// (1), sub-state - 2 outside sub-states 2 and 3, -2 without an owner body or
// a presentation.
int32_t Firearm_Fire(Firearm* f);

// The pellet pattern of one shot: n points over the unit disc, each at
// least g from the others; g starts at 0.5 and drops by 0.125 whenever more
// than 4 draws of the shot were rejected (the count then restarts), so the
// pattern always completes. At most kPelletMaxPoints; the count made.
int32_t Firearm_BuildPelletPattern(int32_t n, float* outXy);

uint32_t Firearm_GetMuzzleBone(Firearm* f);
void Firearm_GetMuzzlePoint(Firearm* f, Vec3* outPoint, bool exact);
// Origin, unit direction and its basis of the frame's shots; outRange is
// the range, or the aimed distance of a player.
void Firearm_GetAim(Firearm* f, uint32_t bone, float range, Vec3* outOrigin, Vec3* outDirection, Matrix3* outBasis,
                    float* outRange);
float Firearm_GetPlayerAimDirection(Firearm* f, float range, Vec3* origin, Vec3* outDirection, Matrix3* outBasis);
float Firearm_GetSpreadMultiplier(Firearm* f);
float Firearm_GetRestingSpread(Firearm* f);
float Firearm_AITargetAccuracyByDistance(Firearm* f, uint32_t targetId, const Vec3& origin);
float Firearm_AITargetAccuracyByPosture(Firearm* f, uint32_t targetId);
// Thrown weapons: message 32834 to the owner with the exact muzzle point,
// the orientation of the direction and the firearm's projectile.
void Firearm_Throw(Firearm* f, const Vec3& direction);
