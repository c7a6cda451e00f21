// The flight orbit shot.
#include "game/cameras/bulletcam/flight_orbit_shot.h"

#include <algorithm>
#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"
#include "game/characters/character/character.h"
#include "physics/bodies/physics_handle.h"

namespace {
// The shooter's collision id: his body's, else his Character's physics
// handle (a shooter whose body reports none).
int32_t FlightOrbitShooterCollisionId(uint32_t shooter) {
  const int32_t id = BulletCam_CollisionIdOf(shooter);
  if (id != -1) return id;
  const Character* c = CharacterRegistry_Find(shooter);
  return c && c->handle ? c->handle->bodyId : -1;
}
constexpr uint32_t kOrbitAngleStart = 0x9ee8aaccu;
constexpr uint32_t kOrbitAngleEnd = 0x5be556feu;
constexpr uint32_t kOrbitWeaveAngle = 0xf33ca6adu;
constexpr uint32_t kOrbitWeaveCount = 0x02faa6f6u;
constexpr uint32_t kOrbitMinClear = 0x3d28dfdfu;
constexpr uint32_t kOrbitWhooshProbe = 0x4c935ea1u;
constexpr uint32_t kOrbitLookAfterHit = 0x924229d2u;
constexpr float kOrbitPi = 3.14159265f;
constexpr float kOrbitWalkStep = 0.05f;

struct FlightOrbitKeys {
  uint32_t whoosh = NameHash_Compute("Sound.Whoosh");
  uint32_t speedMin = NameHash_Compute("Bullet.Speed.Min");
  uint32_t speedMax = NameHash_Compute("Bullet.Speed.Max");
  uint32_t ignore = NameHash_Compute("Camera.IgnoreCollisions");
};
const FlightOrbitKeys& FlightOrbitKey() {
  static const FlightOrbitKeys keys;
  return keys;
}

float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// The side angle of a shot angle: pi further round when the camera ends in
// front of the bullet, wrapped into [-pi, pi).
float OrbitSideAngle(const FlightOrbitShot* s, float angle) {
  if (s->offsetFinal > 0.0f) angle += kOrbitPi;
  // For example, 270 degrees becomes -90, and exactly pi becomes -pi. The sign then tells which
  // side the camera is on.
  return angle - 2.0f * kOrbitPi * std::floor((angle + kOrbitPi) / (2.0f * kOrbitPi));
}
// At zero or a half turn the camera stands on neither side, so the caller has to decide by
// something else.
bool OrbitAngleTellsNothing(float wrapped) {
  return std::fabs(wrapped) < 0.00001f || std::fabs(std::fabs(wrapped) - kOrbitPi) < 0.00001f;
}

// The result depends on the curves now in the shared segment, so BuildOrbit must have run first.
Vec3 OrbitCamera(float distance) {
  Vec3 p;
  BulletCamPath_Sample(&p, true, distance);
  return p;
}

// The probe's sweep between two camera points: free, and the share of the
// move it made.
bool OrbitSweep(const FlightOrbitShot* s, const Vec3& from, const Vec3& to, float* travelledShare) {
  Vec3 travelled;
  const bool free = BulletCam_SweepBox(from, to, kBulletCamProbeHalfExtent, s->shooterCollisionId,
                                       s->targetCollisionId, &travelled);
  // A move of no length counts as fully made, which avoids dividing by zero.
  const float full = Vec3_Length(Vec3_Sub(to, from));
  *travelledShare = full > 0.0f ? std::min(Vec3_Length(travelled) / full, 1.0f) : 1.0f;
  return free;
}
}  // namespace

bool FlightOrbitShot::StartSide() {
  const float a = OrbitSideAngle(this, angleStart);
  // A start angle without a side borrows the end's side, and EndSide in turn falls back on the
  // director's mirrored flag. A start of 0 and an end of 90 degrees with a negative final offset
  // give false.
  return OrbitAngleTellsNothing(a) ? EndSide() : a <= 0.0f;
}

bool FlightOrbitShot::EndSide() {
  const float a = OrbitSideAngle(this, angleEnd);
  if (OrbitAngleTellsNothing(a)) return director && director->mirrored;
  return a <= 0.0f;
}

void FlightOrbitShot::Load(const AttribSet* blueprint) { FlightOrbitShot_Load(this, blueprint); }

void FlightOrbitShot_Load(FlightOrbitShot* s, const AttribSet* b) {
  if (b) {
    const FlightOrbitKeys& k = FlightOrbitKey();
    s->angleStart = AttribSet_GetFloat(b, kOrbitAngleStart, 0.0f) * kShotDegreesToRadians;
    s->angleEnd = AttribSet_GetFloat(b, kOrbitAngleEnd, 0.0f) * kShotDegreesToRadians;
    s->weaveAngle = AttribSet_GetFloat(b, kOrbitWeaveAngle, 0.0f) * kShotDegreesToRadians;
    const int32_t weaves = AttribSet_GetInt(b, kOrbitWeaveCount, 0);
    // The negative case is handled before the cast, which would otherwise turn it into a huge
    // count.
    s->weaveCount = weaves < 0 ? 0 : weaves > 2 ? kFlightOrbitMaxWeaves : uint32_t(weaves);
    s->minClear = AttribSet_GetFloat(b, kOrbitMinClear, 1.0f);
    s->whooshSound = AttribSet_GetHash(b, k.whoosh, 0);
    s->whooshProbe = AttribSet_GetFloat(b, kOrbitWhooshProbe, 1.0f);
    s->speedMin = AttribSet_GetFloat(b, k.speedMin, 0.1f);
    s->speedMax = AttribSet_GetFloat(b, k.speedMax, 1e30f);
    s->lookAtBulletAfterHit = AttribSet_GetBool(b, kOrbitLookAfterHit, true) ? 1 : 0;
    s->ignoreCollisions = AttribSet_GetBool(b, k.ignore, false) ? 1 : 0;
  }
  FlightShot_Load(s, b);
}

void FlightOrbitShot_AddWeave(FlightOrbitShot* s, float a0, float a1, float start, float length, uint32_t k) {
  // Flags k and k + 1 belong to the two joints at the ends of this piece. A flattened joint has
  // angle 0.
  const bool flat0 = k < kFlightOrbitMaxWeaves + 2 && s->weaveFlat[k];
  const bool flat1 = k + 1 < kFlightOrbitMaxWeaves + 2 && s->weaveFlat[k + 1];
  if (flat0) a0 = 0.0f;
  if (flat1) a1 = 0.0f;
  if (flat0 == flat1) {
    BulletCamPath_AddOrbitCurve(start, start + length, a0, a1);
    return;
  }
  // With just one end flat, the piece meets angle 0 at its middle and stays there through the flat
  // half. From 40 degrees to a flat end over length 10, it turns to 0 in the first 5 and holds 0
  // for the rest.
  const float half = length * 0.5f;
  BulletCamPath_AddOrbitCurve(start, start + half, a0, 0.0f);
  BulletCamPath_AddOrbitCurve(start + half, start + length, 0.0f, a1);
}

void FlightOrbitShot_BuildOrbit(FlightOrbitShot* s, float x) {
  BulletCamSegment* seg = BulletCamPath_Segment();
  // A negative pathEnd stops the orbit short of the target, while a positive one does not extend
  // it: with x 50, -5 gives 45 and 3 gives 50.
  const float end = std::min(x, x + s->pathEnd);
  // The counts are reset because the orbit is built again after flattening and at Start. New
  // curves must replace the old ones, not add to them.
  seg->curveCount = 0;
  seg->radii[0] = BulletCamOrbitRadius{s->pathStart, end, s->offsetInitial, s->offsetFinal};
  seg->radiusCount = 1;
  const uint32_t n = std::min(s->weaveCount, kFlightOrbitMaxWeaves);
  const float b = s->pathStart;
  const float f = (end - b) / float(n + 1);
  float from = s->angleStart;
  if (n > 0) {
    // The weave first swings to the side opposite the start and then alternates. Start 30, weave
    // 20, two weaves and end 10 run 30, -20, 20, 10. A start angle of 0 gives no swing at all,
    // since its sign is 0.
    float to = -Sign(s->angleStart) * s->weaveAngle;
    FlightOrbitShot_AddWeave(s, from, to, b, f, 0);
    for (uint32_t k = 1; k < n; ++k) {
      from = to;
      to = -from;
      FlightOrbitShot_AddWeave(s, from, to, b + float(k) * f, f, k);
    }
    from = to;
  }
  // The last piece takes whatever length remains, so rounding leaves no gap before the end.
  const float lastStart = b + float(n) * f;
  FlightOrbitShot_AddWeave(s, from, s->angleEnd, lastStart, end - lastStart, n);
}

bool FlightOrbitShot::Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool /*shared*/) {
  // 1.
  if (duration <= kFlightMinSpan) return false;
  const int32_t e = BulletCam_FindTargetPoint(events, first, last);
  if (e < 0) return false;
  targetPoint = events[e].position;
  // 2. The speed limits move the impact (a bound at or below 0 is none).
  const float flight = Vec3_Length(Vec3_Sub(targetPoint, events[first].position));
  const float speed = flight / duration;
  float newImpact = impactTime;
  // With a flight of 60 in 6 seconds the speed is 10, and a speedMin of 20 moves the impact to
  // second 3.
  if (speedMin > 0.0f && speed < speedMin) newImpact = flight / speedMin;
  else if (speedMax > 0.0f && speed > speedMax) newImpact = flight / speedMax;
  // The duration shifts by the same amount, so the time left after the impact does not change.
  duration += newImpact - impactTime;
  impactTime = newImpact;
  // 3.
  Vec3 direction;
  const float length = BulletCamPath_SetSegment(events, first, uint32_t(e), &direction, nullptr);
  orbitStart = pathStart;
  const float h = std::min(length, length + pathEnd);
  const float l = h - pathStart;
  const uint32_t n = std::min(weaveCount, kFlightOrbitMaxWeaves);
  // m is half the length of a piece, which puts the marks at the middle of the pieces and makes
  // region k the surroundings of joint k. With one weave and l 8, the joints lie at 0, 4 and 8
  // from the start and the marks at 2, 6 and 10.
  const float m = l / float(2 * n + 2);
  float marks[kFlightOrbitMaxWeaves + 2];
  for (uint32_t k = 0; k <= n + 1; ++k) marks[k] = pathStart + float(2 * k + 1) * m;
  // 4.
  shooterCollisionId = director ? FlightOrbitShooterCollisionId(director->shooterId) : -1;
  targetCollisionId = BulletCam_CollisionIdOf(events[e].word);
  // 5. The weave test flattens the weave where the camera would be blocked.
  bool secondPass = false;
  const float step = l * kOrbitWalkStep;
  if (l > kFlightMinSpan && !ignoreCollisions) {
    // An orbit without any angle has nothing to flatten, so it skips the first walk and goes
    // straight to the search for a free stretch.
    const bool turns = std::fabs(angleStart) >= 0.00001f || std::fabs(angleEnd) >= 0.00001f ||
                       (n > 0 && std::fabs(weaveAngle) >= 0.00001f);
    if (turns) {
      FlightOrbitShot_BuildOrbit(this, length);
      Vec3 previous = OrbitCamera(pathStart);
      uint32_t boundary = 0;
      for (float g = pathStart; h - g > 0.00001f;) {
        g = std::min(g + step, h);
        while (boundary <= n && g > marks[boundary]) ++boundary;
        const Vec3 next = OrbitCamera(g);
        float share;
        // One blocked step flattens its whole joint. A joint already flat is not swept again.
        if (!weaveFlat[boundary] && !OrbitSweep(this, previous, next, &share)) {
          weaveFlat[boundary] = 1;
          secondPass = true;
        }
        previous = next;
      }
    } else {
      weaveCount = 0;
      weaveFlat[0] = weaveFlat[1] = 1;
      secondPass = true;
    }
  }
  // 6.
  orbitStart = pathStart;
  orbitEnd = h;
  if (!secondPass) return true;
  // 7. The longest free stretch of the flattened orbit.
  FlightOrbitShot_BuildOrbit(this, length);
  bool free = true;
  float stretch = pathStart;
  float best = 0.0f;
  Vec3 previous = OrbitCamera(pathStart);
  for (float g = pathStart; h - g > 0.00001f;) {
    g = std::min(g + step, h);
    const Vec3 next = OrbitCamera(g);
    float r;
    if (free) {
      if (!OrbitSweep(this, previous, next, &r)) {
        // The stretch ends where the probe stopped within the step: with g 10, step 2 and r 0.25
        // that is 8.5.
        const float e2 = g - (1.0f - r) * step;
        if (e2 - stretch > best) {
          orbitStart = stretch;
          orbitEnd = e2;
          best = e2 - stretch;
        }
        free = false;
      }
    } else if (!OrbitSweep(this, next, previous, &r)) {
      stretch = g - step * r;
      free = true;
    }
    previous = next;
  }
  // A stretch still open at the end met no block that would have recorded it, so it is compared
  // here.
  if (free && h - stretch > best) {
    orbitStart = stretch;
    orbitEnd = h;
  }
  // A free stretch of 30 on an orbit of 40 gives 0.75 and passes only if minClear is no higher.
  // This point is reached only with l above kFlightMinSpan, so the division holds.
  return minClear <= (orbitEnd - orbitStart) / l;
}

void FlightOrbitShot::Start() {
  FlightShot_Start(this);
  const float length = director ? director->segmentLength : 0.0f;
  // Builds from the flags Prepare left in weaveFlat, so Prepare must have run before.
  FlightOrbitShot_BuildOrbit(this, length);
  // The inner maximum keeps the upper bound from dropping below 0, which std::clamp requires.
  endCamera = OrbitCamera(std::clamp(orbitEnd, 0.0f, std::max(length - 0.00001f, 0.0f)));
  lastCamera = OrbitCamera(0.0f);
  started = 1;
}

void FlightOrbitShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                    Matrix3* cameraBasis) {
  // 1.
  const float a = FlightShot_BulletDistance(this, orbitStart);
  BulletCamPath_Sample(bulletPosition, false, a);
  *bulletDirection = director ? director->segmentDirection : Vec3{0, 0, 1};
  // 2.
  *cameraPosition = impactDone || a >= orbitEnd ? endCamera : OrbitCamera(a);
  // 3.
  const bool bullet = director && director->bulletModelShown && !(impactDone && !lookAtBulletAfterHit);
  // The camera follows the bullet while its model is shown, and otherwise the target point. After
  // the impact it keeps to the bullet only if lookAtBulletAfterHit is set.
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(bullet ? *bulletPosition : targetPoint, *cameraPosition));
  // 4. The whoosh: once per brush past the world, a free frame between.
  if (!whooshSound) return;
  const Vec3 from = lastCamera;
  lastCamera = *cameraPosition;
  // A camera that has hardly moved tells nothing about a brush, so whooshPlayed keeps its state.
  if (Vec3_LengthSq(Vec3_Sub(*cameraPosition, from)) <= 0.00001f) return;
  Vec3 travelled;
  if (BulletCam_SweepBox(from, *cameraPosition, whooshProbe, shooterCollisionId, targetCollisionId, &travelled)) {
    whooshPlayed = 0;
    return;
  }
  if (!whooshPlayed) BulletCamDirector_PlaySoundAt(whooshSound, nullptr, Vec3{0, 0, 0});
  whooshPlayed = 1;
}

namespace {
BulletCamShotFactory<FlightOrbitShot> g_flightOrbitFactory;
BulletCamShotRegistration g_flightOrbitRegistration(kShotFlightOrbit, &g_flightOrbitFactory);
}  // namespace
