/*
 * Moves a bullet through the world one straight segment at a time and answers the distance
 * questions built on that. A step bends the velocity by wind and drop, casts a ray along the
 * averaged direction, then advances position, direction and speed to where the ray ended.
 * Bullet_Step reads the current rules on each call, while the aiming preview reads them once and
 * repeats the same step until something is hit. Every ray goes through one replaceable cast
 * function, the only state kept here between calls.
 */
#include "game/weapons/firing/bullet_flight.h"

#include <cmath>

#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_areas.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"

namespace {

// The words after the distance: no query flags, surfaces of category 8
// passed over, every surface kind tested.
constexpr uint32_t kBulletRayExclude = 8;

void EngineCast(const RayQuery& q, RayHit* hit) { RayQuery_Cast(q, hit); }
// Never null: installing a null cast puts EngineCast back, so the call in CastOnce needs no check.
BulletRayCast g_cast = &EngineCast;

// How far past the owner the ray goes on while the gunner stands in the
// way, and how often (the two overlap where the gunner holds the gun).
constexpr float kBulletPassStep = 0.05f;
constexpr int kBulletPassLimit = 16;

float CastOnce(uint32_t ignore, const Vec3& from, const Vec3& dir, float length, RayHit* out, uint32_t flags) {
  RayQuery q{};
  q.origin = from;
  q.direction = dir;
  q.boxScale = Vec3{1, 1, 1};
  // The query's form of "ignore nobody" is 0, so the none id is translated first.
  q.ignoreGuid = ignore == kEntityGuidNone ? 0 : ignore;
  q.maxDistance = length;
  q.flags = flags;
  q.excludeMask = kBulletRayExclude;
  q.includeMask = -1;
  RayHit_Reset(out, q);
  g_cast(q, out);
  return out->distance;
}

// The nearest hit that is neither the owner nor `pass` (a turret's
// gunner): a cast without the owner that meets the gunner is cast again
// without the gunner; when that one meets the owner, the ray goes on from
// just past the owner. Distances count from `from`.
float Cast(uint32_t owner, uint32_t pass, const Vec3& from, const Vec3& dir, float length, RayHit* out,
           uint32_t flags = 0) {
  // A query can ignore just one body, hence the alternating casts. Example: the ray without the
  // owner meets the gunner at 0.4, the ray without the gunner meets the owner at 0.6, so the next
  // round starts 0.65 along the ray.
  RayHit hit;
  float done = 0.0f;
  for (int i = 0;; ++i) {
    const Vec3 at = Vec3_Add(from, Vec3_Scale(dir, done));
    CastOnce(owner, at, dir, length - done, &hit, flags);
    if (pass == kEntityGuidNone || pass == owner || hit.worldHit || hit.ownerGuid != pass) break;
    CastOnce(pass, at, dir, length - done, &hit, flags);
    if (owner == kEntityGuidNone || hit.worldHit || hit.ownerGuid != owner) break;
    done += hit.distance + kBulletPassStep;
    if (done >= length || i + 1 >= kBulletPassLimit) {
      // Nothing but the two on the way.
      RayQuery q{};
      q.maxDistance = length - done;
      RayHit_Reset(&hit, q);
      break;
    }
  }
  // The last cast measured from its own start, so the skipped stretch is added back. The cap at
  // length keeps the flown fraction in a step at 1 or below and lets callers read "less than
  // length" as a hit.
  hit.distance += done;
  if (hit.distance > length) hit.distance = length;
  if (out) *out = hit;
  return hit.distance;
}

bool Hit(const RayHit& h) { return h.worldHit || h.ownerGuid != 0; }

}  // namespace

void BulletFlight_SetRayCast(BulletRayCast cast) { g_cast = cast ? cast : &EngineCast; }

BulletFlightRules BulletFlight_CurrentRules() {
  BulletFlightRules r;
  GameMultiplayerServerSettings* mp = GameMultiplayerServerSettings_Get();
  const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
  const bool adversarialNetwork = !GameType_IsSinglePlayer() && GameType_IsAdversarial();
  // A missing difficulty blueprint turns wind off outside adversarial network games, yet leaves
  // drop on.
  r.wind = mp->ServerSettings_WindStrength() != 0 &&
           (adversarialNetwork || (difficulty && AttribSet_GetBool(difficulty, kDifficultyModelWind, true)));
  // With no current wind the flag stays set and the zero vector adds no push.
  if (r.wind && !GameEntitiesAreas_Get()->WindAffector_Current(&r.windVector)) r.windVector = Vec3{0, 0, 0};
  r.drop = mp->ServerSettings_BulletDrop() &&
           (!difficulty || AttribSet_GetBool(difficulty, kDifficultyModelGravity, true));
  return r;
}

float Bullet_Step(const BulletFlightSource& source, Vec3* position, Vec3* direction, float step, float* speed,
                  RayHit* hit) {
  return Bullet_StepWithRules(source, speed ? BulletFlight_CurrentRules() : BulletFlightRules{}, position, direction,
                              step, speed, hit);
}

float Bullet_StepWithRules(const BulletFlightSource& source, const BulletFlightRules& rules, Vec3* position,
                           Vec3* direction, float step, float* speed, RayHit* hit) {
  // Without a speed this is a plain straight ray: the rules are ignored and the direction stays as
  // it was.
  if (!speed) {
    const float d = Cast(source.ownerGuid, source.passGuid, *position, *direction, step, hit);
    *position = Vec3_Add(*position, Vec3_Scale(*direction, d));
    return d;
  }
  // The time over the segment divides by the speed: a muzzle velocity of 0
  // (or a broken one) flies at the slowest speed a bullet keeps instead.
  if (!(*speed > 0.0f) || !std::isfinite(*speed)) *speed = kBulletMinSpeed;
  const Vec3 vStart = Vec3_Scale(*direction, *speed);
  // Example: a step of 30 at speed 300 takes 0.1, so a gravity of 10 adds 1 to the y velocity by
  // the segment's end.
  const float dt = step / *speed;
  Vec3 vEnd = vStart;
  if (rules.wind) {
    Vec3 n = rules.windVector;
    const float strength = Vec3_Normalize(&n);
    const float factor = source.hasAmmoDefinition ? source.windFactor : 1.0f;
    Matrix3 basis;
    Matrix3_FromDirection(&basis, *direction);
    // Only the cross-wind acts: along the horizontal axis across the path.
    const Vec3 across = Matrix3_Column(basis, 0);
    vEnd = Vec3_Add(vEnd, Vec3_Scale(across, strength * factor * Vec3_Dot(n, across) * dt));
  }
  if (rules.drop) vEnd.y += (source.hasAmmoDefinition ? source.gravity : kBulletDefaultGravity) * dt;
  // The curve is flown as a straight line along the mean of the start and end velocities. If they
  // cancel out, the old direction keeps the ray usable.
  Vec3 segment = Vec3_Scale(Vec3_Add(vStart, vEnd), 0.5f);
  if (Vec3_Normalize(&segment) == 0.0f) segment = *direction;
  const float d = Cast(source.ownerGuid, source.passGuid, *position, segment, step, hit);
  // A segment cut short by a hit gets only its share of the velocity change: a hit at 15 of 30
  // gives f = 0.5, halfway between start and end velocity. A step of 0 keeps the starting
  // velocity.
  const float f = step > 0.0f ? d / step : 0.0f;
  Vec3 v = Vec3_Add(Vec3_Scale(vEnd, f), Vec3_Scale(vStart, 1.0f - f));
  const float length = Vec3_Normalize(&v);
  if (length > 0.0f) {
    *direction = v;
    *speed = length;
  }
  *position = Vec3_Add(*position, Vec3_Scale(segment, d));
  return d;
}

float Firearm_GetMaxRange(uint32_t weaponClass) { return weaponClass == 0 ? kBulletRifleRange : kBulletOtherRange; }

// Player shots are cut into short segments so that they can curve; other shots cover all the
// remaining range in one.
float BulletFlight_NextStep(float travelled, float range, bool playerControlled) {
  const float rest = range - travelled;
  return playerControlled && rest > kBulletSegmentLength ? kBulletSegmentLength : rest;
}

// Speed falls in proportion to energy: 300 with energy going from 100 to 50 becomes 150, unless
// the minimum speed is higher. An energy of 0 beforehand skips the division.
float BulletFlight_SpeedAfterPass(float speed, float energyBefore, float energyAfter) {
  const float scaled = energyBefore != 0.0f ? speed / energyBefore * energyAfter : speed;
  return scaled > kBulletMinSpeed ? scaled : kBulletMinSpeed;
}

// Only player shots may go on after a hit, and then only while energy, range and path points last.
bool BulletFlight_ShotEnds(uint32_t pathPoints, bool playerControlled, bool hitSomething, float energy,
                           float travelled, float range) {
  return pathPoints >= 20 || (!playerControlled && hitSomething) || energy <= 0.0f || travelled >= range;
}

TrajectoryPreview BulletFlight_Preview(const BulletFlightSource& source, const Vec3& cameraPosition,
                                       const Vec3& forward, float muzzleVelocity, float range) {
  TrajectoryPreview p;
  p.point = cameraPosition;
  if (!(range > 0.0f)) return p;
  const BulletFlightRules rules = BulletFlight_CurrentRules();
  Vec3 dir = forward;
  float speed = muzzleVelocity;
  while (p.sum < range) {
    RayHit hit;
    const float d =
        Bullet_StepWithRules(source, rules, &p.point, &dir, BulletFlight_NextStep(p.sum, range, true), &speed, &hit);
    p.sum += d;
    if (Hit(hit)) {
      p.hit = true;
      break;
    }
    // A step that gains no distance would repeat forever.
    if (!(d > 0.0f)) break;
  }
  return p;
}

// Mode 3 takes turns between the curved preview's length and a straight ray, while mode 4 always
// casts the ray. The sample is written only when the result is true.
bool BulletFlight_RangeSample(RangeFinderTurn* turn, int32_t aimMode, float now, float previewSum, float range,
                              uint32_t ownerGuid, const Vec3& cameraPosition, const Vec3& forward, float* sample) {
  if (aimMode != 3 && aimMode != 4) return false;
  if (now - turn->lastSampleTime < turn->interval) return false;
  bool found = false;
  if (aimMode == 3 && turn->toggle == 0) {
    // A sum that reached the range means the preview met nothing.
    if (previewSum > 0.0f && previewSum < range) {
      *sample = previewSum;
      found = true;
    }
  } else {
    const float d = Cast(ownerGuid, kEntityGuidNone, cameraPosition, forward, range, nullptr);
    if (d < range) {
      *sample = d;
      found = true;
    }
  }
  // The turn passes on even when nothing was found, so one source without a result cannot block
  // the other.
  turn->toggle = turn->toggle ? 0 : 1;
  return found;
}

// Unlike the bullet's own casts, this one sets the double-sided flag.
float BulletFlight_Probe(uint32_t ownerGuid, const Vec3& from, const Vec3& direction, float length, RayHit* hit) {
  return Cast(ownerGuid, kEntityGuidNone, from, direction, length, hit, RayQueryFlags::DoubleSided);
}
