// Bullet flight: a fired bullet is simulated at once as a chain of
// straight segments cast against the world. Bullets of player-controlled
// owners fly ballistic segments of at most 50 units, their velocity turned
// between segments by the cross-wind and by gravity (y points down, so a
// positive gravity drops the bullet); every other owner's bullet flies one
// straight ray over the whole range.
//
//   BulletFlightSource src;                 // from the firearm and its ammunition
//   src.ownerGuid = shooter;
//   Vec3 at = muzzle, dir = aim;
//   float speed = muzzleVelocity, travelled = 0;
//   const float range = Firearm_GetMaxRange(weaponClass);
//   RayHit hit;
//   while (travelled < range) {
//     travelled += Bullet_Step(src, &at, &dir, BulletFlight_NextStep(travelled, range, true), &speed, &hit);
//     if (hit.worldHit || hit.ownerGuid) break;
//   }
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

struct RayQuery;
struct RayHit;

// The longest ballistic segment, the slowest a bullet flies, and the two
// ranges (rifles, weapon class 0, and every other class).
constexpr float kBulletSegmentLength = 50.0f;
constexpr float kBulletMinSpeed = 25.0f;
constexpr float kBulletRifleRange = 1000.0f;
constexpr float kBulletOtherRange = 500.0f;
// Ammunition and blueprint properties the flight reads.
constexpr uint32_t kBulletWindFactorProperty = 0xE089C9DFu;
constexpr uint32_t kBulletGravityProperty = 0x5390C70Cu;     // "BulletGravity"
constexpr uint32_t kMuzzleVelocityProperty = 0xDA28923Eu;    // "MuzzleVelocity"
constexpr uint32_t kDifficultyModelWind = 0x8837EEB1u;       // "ModelWind"
constexpr uint32_t kDifficultyModelGravity = 0xA5344705u;    // "ModelGravity"
constexpr float kBulletDefaultGravity = 10.0f;
constexpr float kBulletDefaultMuzzleVelocity = 300.0f;

// What a step needs of the firearm that fired the bullet: its owner (the
// ray ignores it) and the definition of its current ammunition, when the
// holder has one (without it the wind factor is 1 and gravity 10).
struct BulletFlightSource {
  uint32_t ownerGuid = kEntityGuidNone;
  // A body the bullet passes through as well: the gunner of the turret that
  // fired it (the turret's shots leave from its user's view, behind him).
  uint32_t passGuid = kEntityGuidNone;
  bool hasAmmoDefinition = false;
  float windFactor = 0.0f;  // the definition's wind factor (absent: 0)
  float gravity = kBulletDefaultGravity;
};

// The rules of the current game: whether wind acts and with which vector,
// and whether bullets drop.
struct BulletFlightRules {
  bool wind = false;
  Vec3 windVector{0, 0, 0};
  bool drop = true;
};
// From the server settings (WindStrength not 0; BulletDrop), the game kind
// (an adversarial network game always models wind), the weapon-difficulty
// blueprint (ModelWind, ModelGravity) and the live wind affector.
BulletFlightRules BulletFlight_CurrentRules();

// One segment from position along direction, over `step` units. With a
// speed (ballistic): wind and drop over the segment's time, the cast along
// the mean of the start and end velocities, and the velocity at the point
// reached gives the new direction and speed. Without (null): one straight
// ray. Position and direction are updated; hit (may be null) takes the ray
// hit. A speed at or below 0, or not a number, is first raised to the
// floor of 25 units per second (the step divides by it). Returns the
// distance flown.
float Bullet_Step(const BulletFlightSource& source, Vec3* position, Vec3* direction, float step, float* speed,
                  RayHit* hit);
// The same with the rules given (tests, and callers stepping many times).
float Bullet_StepWithRules(const BulletFlightSource& source, const BulletFlightRules& rules, Vec3* position,
                           Vec3* direction, float step, float* speed, RayHit* hit);

// 1000 for rifles (weapon class 0), 500 for every other class.
float Firearm_GetMaxRange(uint32_t weaponClass);
// The next step of a shot: min(range - travelled, 50) for a player-
// controlled owner, the rest of the range in one ray otherwise.
float BulletFlight_NextStep(float travelled, float range, bool playerControlled);
// The speed after passing through a surface that took energy from it:
// speed / before x after, never below 25 (the speed kept when before is 0).
float BulletFlight_SpeedAfterPass(float speed, float energyBefore, float energyAfter);
// Whether a shot ends after a step: the path holds 20 points, a bullet of
// an owner that is not player-controlled hit something, its energy is
// spent, or it flew its whole range (counted along the segments).
bool BulletFlight_ShotEnds(uint32_t pathPoints, bool playerControlled, bool hitSomething, float energy,
                           float travelled, float range);

// The scoped trajectory preview: ballistic segments from the camera along
// its forward axis at the muzzle velocity until a step hits (hit flag or an
// entity) or the range is flown. hit and point are where it ended; sum the
// distance flown (0 with no range).
struct TrajectoryPreview {
  bool hit = false;
  Vec3 point{0, 0, 0};
  float sum = 0.0f;
};
TrajectoryPreview BulletFlight_Preview(const BulletFlightSource& source, const Vec3& cameraPosition,
                                       const Vec3& forward, float muzzleVelocity, float range);

// The range finder's turn: while scoped (aim mode 3) or in the other aiming
// mode (4), once the interval has passed since the last sample, one sample
// is taken and the toggle inverted, so that the ballistic preview's
// distance (scoped, toggle 0, when 0 < sum < range) and a straight ray's
// take turns. True with the distance when a sample was found; the caller
// hands it to the range-finder list and stamps its time.
struct RangeFinderTurn {
  float interval = 0.0f;
  float lastSampleTime = -1.0e30f;
  uint8_t toggle = 0;
};
bool BulletFlight_RangeSample(RangeFinderTurn* turn, int32_t aimMode, float now, float previewSum, float range,
                              uint32_t ownerGuid, const Vec3& cameraPosition, const Vec3& forward, float* sample);

// The ray every step casts (tests install their own world; null: the
// engine's full cast).
using BulletRayCast = void (*)(const RayQuery& query, RayHit* hit);
void BulletFlight_SetRayCast(BulletRayCast cast);

// The penetration probe: one straight double-sided ray from a point along
// a unit direction over length, ignoring the owner, through the same cast
// as the steps. Returns the distance (length when nothing was met).
float BulletFlight_Probe(uint32_t ownerGuid, const Vec3& from, const Vec3& direction, float length, RayHit* hit);
