// The impact orbit shot.
#include "game/cameras/bulletcam/impact_orbit_shot.h"

#include <algorithm>
#include <cmath>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"
#include "game/cameras/bulletcam/flight_shots.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"

namespace {
// These keys go to AttribSet_GetFloat as ready-made hash values, next to the ones ImpactOrbitKeys
// hashes from text; both kinds are looked up the same way.
constexpr uint32_t kCloseUpStart = 0x59fd6e16u;
constexpr uint32_t kCloseUpEnd = 0x1b8e1bcfu;
constexpr uint32_t kCloseUpPathStart = 0xd5975eaau;
constexpr uint32_t kCloseUpPathEnd = 0xf3cb6a5cu;
constexpr uint32_t kCloseUpOffsetStart = 0x36981de7u;
constexpr uint32_t kCloseUpOffsetEnd = 0x7b7cd4d9u;
// This is the same half turn as the constructor's 3.14159265 radians, so a shot loaded without the
// key and a shot never loaded sweep alike.
constexpr float kOrbitDefaultSweepDegrees = 180.0f;

struct ImpactOrbitKeys {
  uint32_t rate = NameHash_Compute("CirclingRate");
  uint32_t sweep = NameHash_Compute("Camera.CircleTestRange");
  uint32_t minimum = NameHash_Compute("Camera.MinimumRotation");
  uint32_t timeScale = NameHash_Compute("CloseUp.TimeScale.PostHit");
  uint32_t spin = NameHash_Compute("CloseUp.Bullet.SpinRate");
  uint32_t fovStart = NameHash_Compute("CloseUp.Camera.FieldOfView.Initial");
  uint32_t fovEnd = NameHash_Compute("CloseUp.Camera.FieldOfView.Final");
  uint32_t closeRate = NameHash_Compute("CloseUp.CirclingRate");
};
// The hashes are computed on the first call and shared by later loads, so nothing depends on the
// order in which static objects are initialised.
const ImpactOrbitKeys& ImpactOrbitKey() {
  static const ImpactOrbitKeys keys;
  return keys;
}

float ImpactOrbitLerp(float a, float b, float t) { return a + (b - a) * t; }
// The value going from a to b while t runs from t0 to t1 (b for no span).
float ImpactOrbitPiece(float t, float t0, float t1, float a, float b) {
  // A span of 0.00001 or less gives b, which also avoids a division by zero. t is not clamped, so
  // callers pick the piece that holds t. For t 1.5 between 1 and 2, with a = 0 and b = 4, the
  // result is 2.
  return t1 - t0 > kImpactMinSpan ? ImpactOrbitLerp(a, b, (t - t0) / (t1 - t0)) : b;
}
// The rotation is about the y axis, so the height of v is kept and only its heading changes.
Vec3 TurnAboutVertical(const Vec3& v, float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, angle);
  Vec3 out;
  Quat_RotateVec3(q, &out, v);
  return out;
}
// The end is exclusive. A dropped window has both ends at duration, so no elapsed time can fall
// inside it.
bool InWindow(const ImpactOrbitShot* s) { return s->elapsed >= s->closeUpStart && s->elapsed < s->closeUpEnd; }
}  // namespace

ImpactOrbitShot::ImpactOrbitShot()
    : orbitSweep(3.14159265f),
      closeUpFovStart(kShotDefaultFovDegrees * kShotDegreesToRadians),
      closeUpFovEnd(kShotDefaultFovDegrees * kShotDegreesToRadians) {}

bool ImpactOrbitShot_HasWindow(const ImpactOrbitShot* s) { return s->closeUpEnd - s->closeUpStart > kImpactMinSpan; }

void ImpactOrbitShot::Load(const AttribSet* blueprint) { ImpactOrbitShot_Load(this, blueprint); }

// With a null blueprint the shot's own values stay as they are, but the family load and the window
// check still run on them. Angles and angular rates arrive in degrees and are stored in radians.
void ImpactOrbitShot_Load(ImpactOrbitShot* s, const AttribSet* b) {
  if (b) {
    const ImpactOrbitKeys& k = ImpactOrbitKey();
    const float r = kShotDegreesToRadians;
    // Speed, sweep and minimum arc are kept as magnitudes because the direction of the turn comes
    // from turnPositive alone. The bullet's spin rate below keeps its sign.
    s->orbitSpeed = std::fabs(AttribSet_GetFloat(b, k.rate, 0.0f) * r);
    s->orbitSweep = std::fabs(AttribSet_GetFloat(b, k.sweep, kOrbitDefaultSweepDegrees) * r);
    s->minimumArc = std::fabs(AttribSet_GetFloat(b, k.minimum, 0.0f) * r);
    s->closeUpStart = AttribSet_GetFloat(b, kCloseUpStart, 0.0f);
    s->closeUpEnd = AttribSet_GetFloat(b, kCloseUpEnd, 0.0f);
    s->closeUpTimeScale = AttribSet_GetFloat(b, k.timeScale, 0.0f);
    s->closeUpPathStart = AttribSet_GetFloat(b, kCloseUpPathStart, 0.0f);
    s->closeUpPathEnd = AttribSet_GetFloat(b, kCloseUpPathEnd, 0.0f);
    s->closeUpSpinRate = AttribSet_GetFloat(b, k.spin, 0.0f) * r;
    s->closeUpFovStart = AttribSet_GetFloat(b, k.fovStart, kShotDefaultFovDegrees) * r;
    s->closeUpFovEnd = AttribSet_GetFloat(b, k.fovEnd, kShotDefaultFovDegrees) * r;
    s->closeUpOffsetStart = AttribSet_GetFloat(b, kCloseUpOffsetStart, 0.0f);
    s->closeUpOffsetEnd = AttribSet_GetFloat(b, kCloseUpOffsetEnd, 0.0f);
    s->closeUpOrbitSpeed = std::fabs(AttribSet_GetFloat(b, k.closeRate, 0.0f) * r);
  }
  // This must come before the window check, which reads the impactTime, exitTime, pathStart,
  // pathEnd and timelineOffset filled in here.
  ImpactShot_Load(s, b);
  // The close-up window: kept only when it spans the pass through the body
  // in time and the timeline offset along the path, and is shorter along
  // the path than the shot.
  if (s->closeUpPathEnd - s->closeUpPathStart >= s->pathEnd - s->pathStart) {
    // Setting both ends to duration is how a window is dropped: it then has no length for
    // HasWindow and no inside for InWindow. A close-up path from -3 to 3 (6 long) is dropped for a
    // shot path from -2 to 3 (5 long).
    s->closeUpStart = s->closeUpEnd = s->duration;
  } else if (s->closeUpEnd > s->closeUpStart) {
    // ComputeCamera picks its pieces on the assumption that the window opens before the hit and
    // closes after the exit. With impactTime 1.0 and exitTime 1.2, a window from 0.8 to 1.5 passes
    // the time test and one from 1.0 to 1.5 does not.
    const bool spans = s->closeUpStart < s->impactTime && s->closeUpEnd > s->exitTime &&
                       s->closeUpPathStart < s->timelineOffset && s->timelineOffset < s->closeUpPathEnd;
    if (!spans) s->closeUpStart = s->closeUpEnd = s->duration;
  }
}

// The orbit is fitted to the surroundings by changing the loaded speeds and offsets in place, so
// it starts from whatever they hold at the call. False means that the shot cannot be used here: no
// duration, no target point or no arc wide enough.
bool ImpactOrbitShot::Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool /*shared*/) {
  // 1.
  if (duration <= kImpactMinSpan) return false;
  const int32_t e = BulletCam_FindTargetPoint(events, first, last);
  if (e < 0) return false;
  // 2.
  if (director) {
    // Without a director the direction and the turn keep the values they already have.
    BulletCamDirector_GetTargetDirection(director, &orbitDirection);
    turnPositive = director->mirrored ? 0 : 1;
  }
  // 3.
  const Vec3 centre = events[e].position;
  // Exactly one of the last two flags is true, following turnPositive, the same choice that later
  // signs the start angle and the turn in Update.
  BulletCamClearArc_Probe(centre, orbitDirection, orbitSweep, offsetInitial, offsetFinal, events[e].word,
                          turnPositive != 0, turnPositive == 0);
  // The arc belongs to the probe's shared results, so its angles are copied out before
  // BulletCamClearArc_Clear, and every exit from here on clears them.
  const BulletCamClearArc* arc = BulletCamClearArc_Widest();
  const float width = arc ? std::fabs(arc->endAngle - arc->startAngle) : 0.0f;
  if (!arc || width < minimumArc) {
    BulletCamClearArc_Clear();
    return false;
  }
  const float start = arc->startAngle;
  // 4. The planned turn fits into the arc.
  orbitCentre = centre;
  const float window = closeUpEnd - closeUpStart;
  // The turn is the time outside the window at one speed plus the time inside it at the other.
  // With duration 3, a window of 1 and speeds 1.0 and 0.5 it is 2.5 radians. An arc of 2.0 then
  // scales both speeds by 0.8, to 0.8 and 0.4, and the turn becomes 2.0.
  const float turn = (duration - window) * orbitSpeed + window * closeUpOrbitSpeed;
  // An arc with practically no width still allows a camera that stands still.
  if (width < kImpactMinSpan) {
    orbitSpeed = closeUpOrbitSpeed = 0.0f;
  } else if (width < turn) {
    orbitSpeed *= width / turn;
    closeUpOrbitSpeed *= width / turn;
  }
  // 5.
  orbitDirection = TurnAboutVertical(orbitDirection, turnPositive ? start : -start);
  // 6. The camera distance follows the arc.
  if (orbitSweep > kImpactMinSpan) {
    const float scaledTurn = (duration - window) * orbitSpeed + window * closeUpOrbitSpeed;
    const float d = offsetFinal - offsetInitial;
    // The offsets were meant for the full sweep, so they are cut to the part really travelled.
    // With a sweep of 3.0, a start of 0.6, a turn of 1.8 and offsets 2 to 5, the camera covers 0.2
    // to 0.8 of the sweep and the offsets become 2.6 and 4.4.
    offsetInitial += start / orbitSweep * d;
    offsetFinal -= (1.0f - (scaledTurn + start) / orbitSweep) * d;
  }
  // 7.
  BulletCamClearArc_Clear();
  return true;
}

void ImpactOrbitShot::Start() {
  // This goes before the timeline: without an exit point it zeroes exitDistance, which
  // ImpactShot_ComputeTimeline then leaves alone and ImpactTimeAt reads.
  ImpactShot_Start(this);
  ImpactShot_ComputeTimeline(this);
  orbitAngle = 0.0f;
  if (!ImpactOrbitShot_HasWindow(this)) return;
  // Outside the window the distance and field of view move as if the window's time did not exist.
  // With duration 4 and a window from 1 to 2, a is 1/3, so offsets 3 to 6 pause at 4 and go on
  // from 4 after the window, at the same rate.
  const float rest = duration - (closeUpEnd - closeUpStart);
  const float a = rest > kImpactMinSpan ? closeUpStart / rest : 0.0f;
  offsetAtCloseUpStart = ImpactOrbitLerp(offsetInitial, offsetFinal, a);
  fovAtCloseUpStart = ImpactOrbitLerp(fovInitial, fovFinal, a);
}

// The angle is advanced first because ImpactShot_Update moves elapsed, which marks the start of
// this step. The end of the step is held to duration, so an overlong last step does not turn the
// camera past the planned arc.
bool ImpactOrbitShot::Update(float* step) {
  const float t0 = elapsed;
  const float t1 = std::min(elapsed + *step, std::max(duration, elapsed));
  // A step that crosses an edge of the window is split between the two speeds. From 0.9 to 1.1
  // with a window starting at 1.0, half of the step turns at each speed.
  const float inside = std::max(0.0f, std::min(t1, closeUpEnd) - std::max(t0, closeUpStart));
  const float turned = inside * closeUpOrbitSpeed + (t1 - t0 - inside) * orbitSpeed;
  orbitAngle += turnPositive ? turned : -turned;
  return ImpactShot_Update(this, step);
}

void ImpactOrbitShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                    Matrix3* cameraBasis) {
  const float tau = elapsed;
  const bool window = ImpactOrbitShot_HasWindow(this);
  // 1. The bullet along the track, piece by piece of the timeline.
  float u;
  // u is the bullet's distance from the hit point: 0 at the entry, exitDistance at the exit. The
  // pass through the body is tested first, with or without a window, so the later branches deal
  // only with the time before and after it.
  if (tau >= impactTime && tau < exitTime) u = ImpactOrbitPiece(tau, impactTime, exitTime, 0.0f, exitDistance);
  else if (!window) u = tau < impactTime ? ImpactOrbitPiece(tau, 0.0f, impactTime, pathStart, 0.0f)
                                         : ImpactOrbitPiece(tau, exitTime, duration, exitDistance, pathEnd);
  else if (tau < closeUpStart) u = ImpactOrbitPiece(tau, 0.0f, closeUpStart, pathStart, closeUpPathStart);
  else if (tau < impactTime) u = ImpactOrbitPiece(tau, closeUpStart, impactTime, closeUpPathStart, 0.0f);
  else if (tau < closeUpEnd) u = ImpactOrbitPiece(tau, exitTime, closeUpEnd, exitDistance, closeUpPathEnd);
  else u = ImpactOrbitPiece(tau, closeUpEnd, duration, closeUpPathEnd, pathEnd);
  const float span = pathEnd - pathStart;
  const Vec3 track = Vec3_Sub(trackEnd, trackStart);
  // u is mapped from the range pathStart to pathEnd onto the track. With pathStart -2 and pathEnd
  // 3, the hit at u = 0 lies 0.4 of the way along.
  if (duration <= kImpactMinSpan || std::fabs(span) <= kImpactMinSpan) *bulletPosition = trackEnd;
  else *bulletPosition = Vec3_Add(trackStart, Vec3_Scale(track, (u - pathStart) / span));
  // 2.
  const float trackSq = Vec3_Dot(track, track);
  // A track shorter than about 0.001 gives no usable direction, so the director's segment stands
  // in for it.
  if (trackSq >= 1e-6f) *bulletDirection = Vec3_Scale(track, 1.0f / std::sqrt(trackSq));
  else *bulletDirection = director ? director->segmentDirection : Vec3{0, 0, 1};
  // 3.
  float distance;
  // Inside the window the close-up offsets apply on their own, so the distance may jump at both
  // edges; afterwards it resumes from offsetAtCloseUpStart.
  if (duration <= kImpactMinSpan) distance = offsetFinal;
  else if (!window) distance = ImpactOrbitLerp(offsetInitial, offsetFinal, tau / duration);
  else if (tau < closeUpStart) distance = ImpactOrbitPiece(tau, 0.0f, closeUpStart, offsetInitial, offsetAtCloseUpStart);
  else if (tau < closeUpEnd) distance = ImpactOrbitPiece(tau, closeUpStart, closeUpEnd, closeUpOffsetStart, closeUpOffsetEnd);
  else distance = ImpactOrbitPiece(tau, closeUpEnd, duration, offsetAtCloseUpStart, offsetFinal);
  // 4.
  *cameraPosition = Vec3_Add(orbitCentre, Vec3_Scale(TurnAboutVertical(orbitDirection, orbitAngle), distance));
  // 5.
  Vec3 reference, focus;
  Matrix3 frame;
  float strength;
  // Only reference is used here. While the bullet model is shown the camera looks at the bullet,
  // and after the hit at the midpoint between bullet and reference.
  GetXRayView(&reference, &focus, &frame, &strength);
  Vec3 look = reference;
  if (director && director->bulletModelShown)
    look = impactDone ? Vec3_Scale(Vec3_Add(*bulletPosition, reference), 0.5f) : *bulletPosition;
  // 6.
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(look, *cameraPosition));
}

// Before the hit the strength grows as the bullet nears trackOrigin: 0 at a distance of 0.2 or
// more, 0.15 at 0.05. From impactTime on it stays at 0.2.
void ImpactOrbitShot::GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) {
  const Vec3 bullet = director ? director->bulletPosition : trackOrigin;
  *reference = trackOrigin;
  *focus = elapsed < exitTime ? bullet : trackExit;
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  *strength = elapsed >= impactTime ? 0.2f : std::max(0.0f, 0.2f - Vec3_Length(Vec3_Sub(trackOrigin, bullet)));
  // A released body has moved on: the points ride on their bones.
  Actor* target = director && director->targetId != kEntityGuidNone ? ActorRegistry_Find(director->targetId) : nullptr;
  ObjectModel* model = target && (target->flags & kActorFlagDeathReleased) ? target->GetModelInstance() : nullptr;
  // The type check is what makes the static_cast below valid; a missing or different model leaves
  // the points on the track.
  if (!model || model->ModelTypeId() != ModelInstance::kModelInstanceTypeId) return;
  ModelInstance* m = static_cast<ModelInstance*>(model);
  Vec3 at;
  Matrix3 rotation;
  // entryBonePos is stored relative to the bone, so the bone's current transform brings it back to
  // world space. If there is no bone or no transform, the track point stays.
  if (entryBone != -1 && ModelInstance_GetBoneTransformByIndex(m, entryBone, &at, &rotation, true))
    *reference = Vec3_Add(at, Matrix3_MulVec3(rotation, entryBonePos));
  if (exitBone != -1 && ModelInstance_GetBoneTransformByIndex(m, exitBone, &at, &rotation, true))
    *focus = Vec3_Add(at, Matrix3_MulVec3(rotation, exitBonePos));
}

void ImpactOrbitShot::GetXRayPiece(Vec3* point, Matrix3* frame, float* weight) {
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  if (!director || director->organCount == 0) {
    *point = director ? director->bulletPosition : Vec3{0, 0, 0};
    *weight = 0.0f;
    return;
  }
  BulletCamDirector_OrganPiecePoint(director, 0, point);
  // The weight rises over the first 30% of the pass. For a pass from 1.0 to 2.0 the ramp is 0.3,
  // so at 1.15 the weight is 0.075. A pass too short for a ramp keeps the weight at 0 and avoids
  // dividing by zero.
  const float ramp = (exitTime - impactTime) * 0.3f;
  if (elapsed < impactTime || !(ramp >= kImpactMinSpan)) *weight = 0.0f;
  else *weight = elapsed < impactTime + ramp ? 0.15f * (elapsed - impactTime) / ramp : 0.15f;
}

float ImpactOrbitShot::TimeScale() {
  // The close-up scale needs both the last shot and a finished hit, so the part of the window
  // before the hit still runs at timeScale. SpinRate switches for the whole window.
  if (!(isLast && impactDone)) return timeScale;
  return InWindow(this) ? closeUpTimeScale : postHitTimeScale;
}

float ImpactOrbitShot::SpinRate() { return InWindow(this) ? closeUpSpinRate : spinRate; }

// The pieces match those of the camera distance in ComputeCamera: out of the window the value
// pauses at fovAtCloseUpStart, inside it the close-up pair applies.
float ImpactOrbitShot::FieldOfView() {
  if (!ImpactOrbitShot_HasWindow(this)) return BulletCamShot_FieldOfView(this);
  const float tau = elapsed;
  if (tau < closeUpStart) return ImpactOrbitPiece(tau, 0.0f, closeUpStart, fovInitial, fovAtCloseUpStart);
  if (tau < closeUpEnd) return ImpactOrbitPiece(tau, closeUpStart, closeUpEnd, closeUpFovStart, closeUpFovEnd);
  return ImpactOrbitPiece(tau, closeUpEnd, duration, fovAtCloseUpStart, fovFinal);
}

namespace {
// The factory is declared before the registration that takes its address, and objects in one
// source file are initialised in that order.
BulletCamShotFactory<ImpactOrbitShot> g_impactOrbitFactory;
BulletCamShotRegistration g_impactOrbitRegistration(kShotImpactOrbit, &g_impactOrbitFactory);
}  // namespace
