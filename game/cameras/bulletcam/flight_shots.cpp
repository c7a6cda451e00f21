// The shooter and flight shot families.
#include "game/cameras/bulletcam/flight_shots.h"

#include <algorithm>
#include <cmath>

#include "animation/model/model_instance.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_bullet_cam.h"
#include "game/characters/actor/actor_hit_reactions.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/shared/player_character_services.h"
#include "game/entities/base/game_entity_body.h"
#include "game/flow/levels/game_type.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"

namespace {
// Attribute names given directly as hashes; the Load methods pass them to the AttribSet getters
// just as they pass the hashes that FlightKeys computes from text.
constexpr uint32_t kShooterAnimSpeed = 0xdbc8123au;
constexpr uint32_t kShooterPathStart = 0x301611f9u;
constexpr uint32_t kShooterPathEnd = 0x41aca56bu;
constexpr uint32_t kShooterCameraBone = 0xfb68191du;
constexpr uint32_t kShooterAngle = 0xac5bbe08u;
constexpr uint32_t kShooterFixedFacing = 0x142ea5d8u;
constexpr uint32_t kFlightPathStart = 0xd90817d5u;
constexpr uint32_t kFlightPathEnd = 0xd00fa441u;
constexpr uint32_t kSideShooterBone = 0x6f2f6a88u;
// Same key as kShooterCameraBone: the shooter view reads it as the shooter bone its camera is
// placed from, the side shot as the target bone its camera offsets are measured from. Changing the
// key in the data format means changing both constants.
constexpr uint32_t kSideAnchorBone = 0xfb68191du;
constexpr uint32_t kSideFarDistance = 0xcfa89671u;
constexpr uint32_t kSideNearDistance = 0x73d48985u;
constexpr float kFlightPi = 3.14159265f;

struct FlightKeys {
  uint32_t lookBone = NameHash_Compute("Camera.Target");
  uint32_t impactTime = NameHash_Compute("Duration.ImpactTime");
  uint32_t postHit = NameHash_Compute("TimeScale.PostHit");
  uint32_t travel = NameHash_Compute("Sound.Travel");
  uint32_t travelTime = NameHash_Compute("Sound.Travel.StartTime");
  uint32_t noHit = NameHash_Compute("Sound.Travel.NoHitPhase");
  uint32_t noHitTime = NameHash_Compute("Sound.Travel.NoHitPhase.StartTime");
  uint32_t victim = NameHash_Compute("Camera.Target.Victim");
  uint32_t weightInitial = NameHash_Compute("Camera.Target.VictimWeight.Initial");
  uint32_t weightFinal = NameHash_Compute("Camera.Target.VictimWeight.Final");
  uint32_t sideInitial = NameHash_Compute("Camera.SideOffset.Initial");
  uint32_t sideFinal = NameHash_Compute("Camera.SideOffset.Final");
  uint32_t nearFov = NameHash_Compute("Camera.FieldOfView.Initial.Near");
};
const FlightKeys& FlightKey() {
  // Built on the first call and shared by every later one, so the names are hashed once and not on
  // each load.
  static const FlightKeys keys;
  return keys;
}

float FlightLerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 FlightLerpVec(const Vec3& a, const Vec3& b, float t) { return Vec3_Add(a, Vec3_Scale(Vec3_Sub(b, a), t)); }
float DistanceSq(const Vec3& a, const Vec3& b) {
  const Vec3 d = Vec3_Sub(a, b);
  return Vec3_Dot(d, d);
}

// The shot's progress over its duration (1 without one).
float ShotFraction(const BulletCamShot* s) { return s->duration > kFlightMinSpan ? s->elapsed / s->duration : 1.0f; }

// The muzzle of the shooter's current weapon; false without one.
bool ShooterMuzzle(Actor* shooter, Vec3* position, Vec3* direction) {
  WeaponHolder* holder = nullptr;
  const uint32_t item = Actor_GetWeaponItemOf(shooter, &holder);
  Firearm* firearm = holder && item ? Firearm_Cast(WeaponHolder_FindItem(holder, item)) : nullptr;
  WeaponFx* fx = firearm ? static_cast<WeaponFx*>(firearm->GetFx()) : nullptr;
  Matrix3 rotation;
  // direction is written only on success, and a missing holder, weapon or effect ends here as
  // well. Start therefore sets both outputs back to the segment's values when this fails.
  if (!fx || !WeaponFx_GetMuzzleTransform(fx, position, &rotation)) return false;
  *direction = Matrix3_Column(rotation, 2);
  return true;
}
}  // namespace

bool BulletCam_EntityBone(uint32_t entityId, uint32_t boneHash, Vec3* position, Matrix3* rotation) {
  GameEntityBody* body = entityId != kEntityGuidNone ? GameEntityBodyRegistry_Find(entityId) : nullptr;
  ObjectModel* model = body ? body->GetModelInstance() : nullptr;
  Matrix3 r;
  // A zero bone hash counts as not found, so a shot whose bone attribute is absent declines in
  // Prepare. The local r only takes the rotation when the caller passes null for it.
  return model && boneHash && model->FindBoneByHash(boneHash, rotation ? rotation : &r, position, 1, -1);
}

int32_t BulletCam_FindTargetPoint(const BulletPathEvent* events, uint32_t first, uint32_t last) {
  if (!events) return -1;
  // The point at first is skipped and the one at last is included: first 0 and last 3 test points
  // 1, 2 and 3. The second bound stops the scan at the path's capacity even if last lies beyond
  // it.
  for (uint32_t i = first + 1; i <= last && i < kBulletPathMax; ++i)
    if (BulletPathEvent_Kind(events[i]) == kBulletPathEntityEntry && (events[i].flags & kBulletPathTargetBit))
      return int32_t(i);
  return -1;
}

// Called from two places so that the shooter is let go whichever phase opens the sequence: when a
// shooter shot ends, and when a flight shot with no predecessor starts.
void BulletCam_ReleaseShooter(const BulletCamDirector* d) {
  Actor* shooter = d && d->shooterId != kEntityGuidNone ? ActorRegistry_Find(d->shooterId) : nullptr;
  if (!shooter) return;
  if (!GameType_IsSinglePlayer() && Game_IsAdversarial()) Actor_EndBulletCamHold(shooter);
  else Actor_ReleaseDeath(shooter);
}

// ---- ShooterShot

void ShooterShot::Init(const AttribSet* startup, const AttribSet* /*travel*/, const AttribSet* /*hit*/) {
  Load(startup);
}

void ShooterShot::Link(BulletCamShot* /*previous*/, BulletCamShot* next) {
  // Only this shot turns to match its neighbour. The flight shot's side was already settled
  // against the director's mirrored flag when it was loaded, and flipping it here would undo that.
  if (next && next->StartSide() != EndSide()) FlipSide();
}

void ShooterShot::End() { BulletCam_ReleaseShooter(director); }
bool ShooterShot::Update(float* step) { return ShooterShot_Update(this, step); }
void ShooterShot::Load(const AttribSet* blueprint) { ShooterShot_Load(this, blueprint); }

void ShooterShot_Load(ShooterShot* s, const AttribSet* b) {
  // Without a set the fields keep their current values. With one, an absent attribute reads as
  // zero and overwrites them.
  if (b) {
    s->animSpeed = AttribSet_GetFloat(b, kShooterAnimSpeed, 0.0f);
    s->pathStart = AttribSet_GetFloat(b, kShooterPathStart, 0.0f);
    s->pathEnd = AttribSet_GetFloat(b, kShooterPathEnd, 0.0f);
  }
  BulletCamShot_LoadCommon(s, b);
}

bool ShooterShot_Update(ShooterShot* s, float* step) {
  const float before = *step;
  const bool running = BulletCamShot_AdvanceTime(s, step);
  // AdvanceTime lowers *step by what this shot used, so the difference is the shot's own share of
  // the frame. If 0.05 comes in and 0.02 is used, 0.03 stays for the caller and the animation
  // below moves by 0.02 * animSpeed.
  const float consumed = before - *step;
  Actor* shooter = s->director && s->director->shooterId != 999 ? ActorRegistry_Find(s->director->shooterId) : nullptr;
  if (ObjectModel* model = shooter ? shooter->GetModelInstance() : nullptr) {
    model->Update(consumed * s->animSpeed);
    // The model id has to be checked before the cast, since GetModelInstance hands back the base
    // ObjectModel and only a ModelInstance can process animation events.
    if (model->ModelTypeId() == ModelInstance::kModelInstanceTypeId)
      ModelInstance_ProcessAnimEventsOnce(static_cast<ModelInstance*>(model));
  }
  return running;
}

// ---- ShooterViewShot

void ShooterViewShot::Load(const AttribSet* b) {
  if (b) {
    lookBone = AttribSet_GetHash(b, FlightKey().lookBone, 0);
    cameraBone = AttribSet_GetHash(b, kShooterCameraBone, 0);
    angle = AttribSet_GetFloat(b, kShooterAngle, 0.0f) * kShotDegreesToRadians;
    fixedFacing = AttribSet_GetBool(b, kShooterFixedFacing, false) ? 1 : 0;
  }
  ShooterShot_Load(this, b);
}

bool ShooterViewShot::StartSide() {
  // Wraps the angle into -pi up to but not including pi, so that its sign tells the side. For 270
  // degrees (4.712) the floor term is 1, giving 4.712 - 6.283 = -1.571, which is the same side as
  // -90 degrees.
  const float wrapped = angle - 2.0f * kFlightPi * std::floor((angle + kFlightPi) / (2.0f * kFlightPi));
  return wrapped <= 0.0f;
}

bool ShooterViewShot::Prepare(const BulletPathEvent* /*events*/, uint32_t /*first*/, uint32_t /*last*/,
                              bool /*shared*/) {
  // 1.
  if (duration <= kFlightMinSpan || !director) return false;
  Actor* shooter = director->shooterId != kEntityGuidNone ? ActorRegistry_Find(director->shooterId) : nullptr;
  if (!shooter || Actor_IsStance(shooter, 1)) return false;
  // 2.
  Vec3 look, camera;
  Matrix3 r;
  // Also fills r with the camera bone's rotation. That is the frame the angle is measured in when
  // fixedFacing is set; otherwise the next step replaces it.
  if (!BulletCam_EntityBone(shooter->guid, lookBone, &look, nullptr) ||
      !BulletCam_EntityBone(shooter->guid, cameraBone, &camera, &r))
    return false;
  // 3.
  if (!fixedFacing) {
    Vec3 facing = Matrix3_Column(shooter->GetOrientation(), 2);
    // Dropping the height keeps the orbit angle level even when the shooter's orientation is
    // tilted. A facing that is purely vertical leaves no length to divide by and falls back to +Z.
    facing.y = 0.0f;
    const float length = Vec3_Length(facing);
    Matrix3_FromDirection(&r, length > 0.0f ? Vec3_Scale(facing, 1.0f / length) : Vec3{0, 0, 1});
  }
  // 4.
  const Vec3 v = Vec3_Neg(Vec3_Add(Vec3_Scale(Matrix3_Column(r, 0), std::sin(angle)),
                                   Vec3_Scale(Matrix3_Column(r, 2), std::cos(angle))));
  // v points from the camera towards the bone. At angle 0 it is the negated forward column, so an
  // offset of 2 places the camera 2 units ahead of the bone along that column, and at 90 degrees
  // it is 2 units along column 0.
  const Vec3 a = Vec3_Sub(camera, Vec3_Scale(v, offsetInitial));
  const Vec3 b = Vec3_Sub(camera, Vec3_Scale(v, offsetFinal));
  // 5.
  Vec3 a2, b2;
  // The two ends may come back moved to where the view is clear. If no such pair exists the shot
  // declines and its offsets stay as loaded.
  if (!BulletCamShot_ClearView(this, a, b, look, shooter, &a2, &b2)) return false;
  // 6.
  if (DistanceSq(a2, a) >= 1e-6f) offsetInitial = -Vec3_Dot(Vec3_Sub(a2, camera), v);
  // Inverts camera - v * offset: v has unit length, so the negated dot product gives the offset
  // back. Any sideways part of the move is lost, because the shot stores only a distance along v.
  // Moves shorter than 0.001 units leave the loaded value untouched.
  if (DistanceSq(b2, b) >= 1e-6f) offsetFinal = -Vec3_Dot(Vec3_Sub(b2, camera), v);
  // ComputeCamera needs this direction, so Prepare has to succeed before the shot starts. The bone
  // positions, by contrast, are read again in Start.
  viewDirection = v;
  return true;
}

void ShooterViewShot::Start() {
  BulletCamShot::Start();
  if (!director) return;
  const Vec3 start = director->segmentStart;
  // Everything gets a usable value first, so each early return or failed lookup below still leaves
  // a complete shot.
  lookBonePos = cameraBonePos = muzzlePos = start;
  muzzleDirection = director->segmentDirection;
  Actor* shooter = director->shooterId != kEntityGuidNone ? ActorRegistry_Find(director->shooterId) : nullptr;
  // Without the shooter every point is the segment's start (the bullet
  // still flies along the segment, never along a point taken as a direction).
  if (!shooter) return;
  if (!BulletCam_EntityBone(shooter->guid, lookBone, &lookBonePos, nullptr)) lookBonePos = start;
  if (!BulletCam_EntityBone(shooter->guid, cameraBone, &cameraBonePos, nullptr)) cameraBonePos = start;
  if (!ShooterMuzzle(shooter, &muzzlePos, &muzzleDirection)) {
    muzzlePos = start;
    muzzleDirection = director->segmentDirection;
  }
}

void ShooterViewShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                    Matrix3* cameraBasis) {
  const bool timed = duration > kFlightMinSpan;
  const float t = timed ? elapsed / duration : 1.0f;
  // Distance past the muzzle, not along the path segment. With pathStart 0 and pathEnd 3 the
  // bullet is 1.5 units out at half time; a shot without a duration goes straight to the end
  // value.
  const float d = timed ? FlightLerp(pathStart, pathEnd, t) : pathEnd;
  *bulletPosition = Vec3_Add(muzzlePos, Vec3_Scale(muzzleDirection, d));
  *bulletDirection = muzzleDirection;
  const float h = timed ? FlightLerp(offsetInitial, offsetFinal, t) : offsetFinal;
  *cameraPosition = Vec3_Sub(cameraBonePos, Vec3_Scale(viewDirection, h));
  // Both bone positions were captured in Start, so the framing stays steady while Update moves the
  // shooter's skeleton.
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(lookBonePos, *cameraPosition));
}

// ---- FlightShot

void FlightShot::Init(const AttribSet* /*startup*/, const AttribSet* travel, const AttribSet* hit) {
  // Load must come before Link, which trims the path span read here.
  Load(travel);
  if (!travel) return;
  const FlightKeys& k = FlightKey();
  // The hit set serves only as a flag: when it is present the travel sound is chosen, otherwise
  // the no-hit one. Both are read from the travel set.
  flightSound = AttribSet_GetHash(travel, hit ? k.travel : k.noHit, 0);
  flightSoundTime = AttribSet_GetFloat(travel, hit ? k.travelTime : k.noHitTime, 0.0f);
}

void FlightShot::Link(BulletCamShot* previous, BulletCamShot* next) {
  // Neighbours may not show the same stretch of path twice. If this shot starts at 1 and the
  // previous one ends at 3, it now starts at 3.
  if (previous) pathStart = std::max(pathStart, previous->PathEnd());
  isFirst = previous ? 0 : 1;
  if (next) {
    // A negative pathEnd stops the bullet that far short of the segment's end, while zero or more
    // means the hit happens in this shot and the bullet goes on by that distance. A next shot
    // starting at -2 thus cuts a pathEnd of 1 to -2 and takes the hit away from this shot.
    pathEnd = std::min(pathEnd, next->PathStart());
    isLastOpen = 0;
  } else {
    isLastOpen = pathEnd >= 0.0f ? 1 : 0;
  }
  // Without a hit there is no stretch after the impact to show, so the shot ends when the bullet
  // reaches its stopping point.
  if (pathEnd < 0.0f) duration = impactTime;
}

void FlightShot::Start() { FlightShot_Start(this); }
bool FlightShot::Update(float* step) { return FlightShot_Update(this, step); }
void FlightShot::Load(const AttribSet* blueprint) { FlightShot_Load(this, blueprint); }

void FlightShot_Load(FlightShot* s, const AttribSet* b) {
  if (b) {
    const FlightKeys& k = FlightKey();
    s->impactTime = AttribSet_GetFloat(b, k.impactTime, 0.0f);
    s->postHitTimeScale = AttribSet_GetFloat(b, k.postHit, 0.0f);
    s->pathStart = AttribSet_GetFloat(b, kFlightPathStart, 0.0f);
    s->pathEnd = AttribSet_GetFloat(b, kFlightPathEnd, 0.0f);
  }
  BulletCamShot_LoadCommon(s, b);
  // Leaves EndSide equal to the mirrored flag: with the flag set and a final side offset of 2,
  // EndSide is false, so the shot flips to -2. EndSide and FlipSide are virtual and work on the
  // derived fields, so a derived Load has to fill those before calling this.
  if (s->director && (s->director->mirrored != 0) != s->EndSide()) s->FlipSide();
}

void FlightShot_Start(FlightShot* s) {
  s->elapsed = 0.0f;
  s->impactDone = 0;
  if (s->isFirst) BulletCam_ReleaseShooter(s->director);
}

bool FlightShot_Update(FlightShot* s, float* step) {
  // Kept from before the advance so that the sound test below can see which span of time this
  // frame covered.
  const float previous = s->elapsed;
  const bool running = BulletCamShot_AdvanceTime(s, step);
  BulletCamDirector* d = s->director;
  if (!d) return running;
  // Fires once per start. The !running term applies the hit on the shot's last update even when
  // impactTime was never reached, so the hit isn't skipped.
  if (!s->impactDone && s->pathEnd >= 0.0f && (s->elapsed >= s->impactTime || !running)) {
    // Read before the director moves on, because NextPathSegment changes which segment is current.
    const uint32_t index = d->segmentEndIndex;
    BulletCamDirector_OnHit(d, index);
    BulletCamDirector_OnPass(d, index);
    if (index < d->pointCount) {
      const uint32_t kind = BulletPathEvent_Kind(d->path[index]);
      // For these two kinds word holds an entity id. The entity need not be an actor, in which
      // case the lookup finds nothing and there is no death to release.
      if (kind == kBulletPathEntityEntry || kind == kBulletPathEntityExit)
        if (Actor* a = ActorRegistry_Find(d->path[index].word)) Actor_ReleaseDeath(a);
    }
    // Must follow the hit calls, which concern the point ending the old segment. From here on
    // FlightShot_BulletDistance measures along the new segment, which is why impactDone is set
    // together with it.
    BulletCamDirector_NextPathSegment(d);
    s->impactDone = 1;
  }
  // True for the one frame that crosses the start time: with a time of 0.3, a frame from 0.28 to
  // 0.32 plays the sound and the next one, from 0.32, does not.
  if (previous < s->flightSoundTime && s->flightSoundTime <= s->elapsed)
    BulletCamDirector_PlayFlightSound(d, s->flightSound);
  return running;
}

float FlightShot_BulletDistance(const FlightShot* s, float from) {
  const BulletCamDirector* d = s->director;
  if (s->impactDone) {
    const float span = s->duration - s->impactTime;
    // With duration 2, impactTime 1.5 and pathEnd 4, an elapsed time of 1.75 is half of the
    // remaining 0.5 and gives distance 2.
    return span > kFlightMinSpan ? (s->elapsed - s->impactTime) / span * s->pathEnd : s->pathEnd;
  }
  const float length = d ? d->segmentLength : 0.0f;
  // Only a negative pathEnd shortens the flight: on a segment of 50, -5 stops at 45, while 3 still
  // ends at 50 and is covered after the hit. The clamp below holds the bullet there should time
  // run past impactTime.
  const float to = std::min(length, length + s->pathEnd);
  return s->impactTime > kFlightMinSpan ? FlightLerp(from, to, std::min(s->elapsed / s->impactTime, 1.0f)) : to;
}

// ---- FlightSideShot

FlightSideShot::FlightSideShot() : nearFov(kShotDefaultFovDegrees * kShotDegreesToRadians) {}

void FlightSideShot::Load(const AttribSet* b) {
  if (b) {
    const FlightKeys& k = FlightKey();
    shooterBone = AttribSet_GetHash(b, kSideShooterBone, 0);
    targetBone = AttribSet_GetHash(b, k.victim, 0);
    victimWeightInitial = AttribSet_GetFloat(b, k.weightInitial, 0.0f);
    victimWeightFinal = AttribSet_GetFloat(b, k.weightFinal, 0.0f);
    anchorBone = AttribSet_GetHash(b, kSideAnchorBone, 0);
    sideInitial = AttribSet_GetFloat(b, k.sideInitial, 0.0f);
    sideFinal = AttribSet_GetFloat(b, k.sideFinal, 0.0f);
    farDistance = AttribSet_GetFloat(b, kSideFarDistance, 0.0f);
    nearFov = AttribSet_GetFloat(b, k.nearFov, kShotDefaultFovDegrees) * kShotDegreesToRadians;
    nearDistance = AttribSet_GetFloat(b, kSideNearDistance, 0.0f);
  }
  // Comes last because the mirroring inside it tests and negates the side offsets read above.
  FlightShot_Load(this, b);
}

bool FlightSideShot::Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool /*shared*/) {
  // 1.
  if (duration <= kFlightMinSpan || !director) return false;
  const int32_t e = BulletCam_FindTargetPoint(events, first, last);
  if (e < 0) return false;
  // Kept for Start, which looks the target's bones up again by this id.
  targetId = events[e].word;
  GameEntityBody* target = GameEntityBodyRegistry_Find(targetId);
  Vec3 s, v, p;
  if (!target || !ActorRegistry_Find(director->shooterId) ||
      !BulletCam_EntityBone(director->shooterId, shooterBone, &s, nullptr) ||
      !BulletCam_EntityBone(targetId, targetBone, &v, nullptr) ||
      !BulletCam_EntityBone(targetId, anchorBone, &p, nullptr))
    return false;
  // 2.
  const Vec3 d = Vec3_Sub(s, v);
  const float lengthSq = Vec3_Dot(d, d);
  // With the two bones in the same place there is no line to frame and no direction to normalise.
  if (lengthSq < 1e-6f) return false;
  Matrix3 m;
  Matrix3_FromDirection(&m, Vec3_Scale(d, 1.0f / std::sqrt(lengthSq)));
  // c2 runs from the target bone towards the shooter bone and c0 across it. Positive forward
  // offsets therefore move the camera from the anchor towards the shooter, and the sign of the
  // side offset picks the side of the line.
  const Vec3 c0 = Matrix3_Column(m, 0), c2 = Matrix3_Column(m, 2);
  // 3.
  const Vec3 a = Vec3_Add(p, Vec3_Add(Vec3_Scale(c0, sideInitial), Vec3_Scale(c2, offsetInitial)));
  const Vec3 b = Vec3_Add(p, Vec3_Add(Vec3_Scale(c0, sideFinal), Vec3_Scale(c2, offsetFinal)));
  // 4.
  Vec3 a2, b2;
  if (!BulletCamShot_ClearView(this, a, b, v, target, &a2, &b2)) return false;
  // 5.
  if (DistanceSq(a2, a) >= 1e-6f) {
    // The moved point is expressed again as the two offsets that ComputeCamera interpolates. A
    // shift along the frame's remaining axis cannot be stored and is dropped.
    sideInitial = Vec3_Dot(Vec3_Sub(a2, p), c0);
    offsetInitial = Vec3_Dot(Vec3_Sub(a2, p), c2);
  }
  if (DistanceSq(b2, b) >= 1e-6f) {
    sideFinal = Vec3_Dot(Vec3_Sub(b2, p), c0);
    offsetFinal = Vec3_Dot(Vec3_Sub(b2, p), c2);
  }
  return true;
}

void FlightSideShot::Start() {
  FlightShot_Start(this);
  const Vec3 start = director ? director->segmentStart : Vec3{0, 0, 0};
  const Vec3 end = director ? director->segmentEnd : Vec3{0, 0, 0};
  const uint32_t shooter = director ? director->shooterId : kEntityGuidNone;
  // Missing bones fall back to the ends of the segment, so the shot still frames roughly the
  // bullet's line if an entity disappears after Prepare.
  if (!BulletCam_EntityBone(shooter, shooterBone, &shooterBonePos, nullptr)) shooterBonePos = start;
  if (!BulletCam_EntityBone(targetId, targetBone, &targetBonePos, nullptr)) targetBonePos = end;
  if (!BulletCam_EntityBone(targetId, anchorBone, &anchorBonePos, nullptr)) anchorBonePos = end;
  const float dist = std::max(Vec3_Length(Vec3_Sub(shooterBonePos, targetBonePos)), nearDistance);
  // Blends from nearFov at nearDistance to fovInitial at farDistance and holds outside that range.
  // With 5 and 25 as limits, a distance of 10 gives k = 0.25, so 60 and 40 degrees yield 55. An
  // empty or reversed range would divide by zero or less, so it uses fovInitial.
  const float k = nearDistance >= farDistance
                      ? 1.0f
                      : (std::min(dist, farDistance) - nearDistance) / (farDistance - nearDistance);
  startFov = nearFov + (fovInitial - nearFov) * k;
}

void FlightSideShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                   Matrix3* cameraBasis) {
  // 1.
  BulletCamPath_Sample(bulletPosition, false, FlightShot_BulletDistance(this, pathStart));
  *bulletDirection = director ? director->segmentDirection : Vec3{0, 0, 1};
  // 2.
  Vec3 u = Vec3_Sub(shooterBonePos, targetBonePos);
  const float length = Vec3_Length(u);
  // Rebuilds the frame used in Prepare from the bones captured in Start, so the offsets keep the
  // same meaning.
  u = length > 0.0f ? Vec3_Scale(u, 1.0f / length) : Vec3{0, 0, 1};
  Matrix3 m;
  Matrix3_FromDirection(&m, u);
  const float t = ShotFraction(this);
  // 3.
  *cameraPosition = Vec3_Add(anchorBonePos, Vec3_Add(Vec3_Scale(Matrix3_Column(m, 0), FlightLerp(sideInitial, sideFinal, t)),
                                                     Vec3_Scale(Matrix3_Column(m, 2), FlightLerp(offsetInitial, offsetFinal, t))));
  // 4.
  const Vec3 look = FlightLerpVec(shooterBonePos, targetBonePos, FlightLerp(victimWeightInitial, victimWeightFinal, t));
  // Weight 0 looks at the shooter bone and weight 1 at the target bone. Weights going from 0.25 to
  // 0.75 pass the midpoint at half time.
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(look, *cameraPosition));
}

float FlightSideShot::FieldOfView() {
  // Starts from the distance-based startFov rather than fovInitial, so Start must have run first.
  // From 55 to 35 degrees, half time gives 45.
  return duration > kFlightMinSpan ? startFov + (fovFinal - startFov) * elapsed / duration : startFov;
}

namespace {
// Each factory stands before the registration that takes its address, since objects in one source
// file are constructed in the order they are written.
BulletCamShotFactory<ShooterViewShot> g_shooterViewFactory;
BulletCamShotRegistration g_shooterViewRegistration(kShotShooterView, &g_shooterViewFactory);
BulletCamShotFactory<FlightSideShot> g_flightSideFactory;
BulletCamShotRegistration g_flightSideRegistration(kShotFlightSide, &g_flightSideFactory);
}  // namespace
