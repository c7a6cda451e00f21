/*
 * Films one bullet passing through several bodies as a chain of stages, each with its own camera,
 * timing and field of view. Load reads the stages, Prepare assigns them to the bodies on the path
 * and turns a ride that is blocked into an orbit, and Start and Update then play them in order.
 * The inherited impact timeline knows only one hit, so Update rewrites its fields at every stage
 * change. Stage times count from the start of the stage, the inherited ones from the start of the
 * shot. Prepare must succeed before Start, since it fills the stage count, start times and path
 * windows.
 */
#include "game/cameras/bulletcam/staged_impact_shot.h"

#include <cmath>
#include <cstdio>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"
#include "game/cameras/bulletcam/bullet_cam_path.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/damage/bullet_path.h"

namespace {
BulletCamShotFactory<StagedImpactShot> g_stagedFactory;
// The registration takes the factory's address, so the factory has to be declared, and thereby
// initialised, first.
BulletCamShotRegistration g_stagedRegistration(kShotStagedImpact, &g_stagedFactory);

constexpr float kStagedMinSpan = 0.00001f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

const StagedShotStage& Current(const StagedImpactShot* s) {
  // An index outside the array falls back to the first stage instead of reading past the end.
  return s->stages[s->currentStage < kStagedMaxStages ? s->currentStage : 0];
}

// The camera offset direction at an angle around the frame (0: behind).
Vec3 StagedSide(const Matrix3& m, float angle) {
  // Callers subtract this vector from the point they film, which is why angle 0 puts the camera
  // behind it.
  return Vec3_Add(Vec3_Scale(Matrix3_Column(m, 0), std::sin(angle)), Vec3_Scale(Matrix3_Column(m, 2), std::cos(angle)));
}

Vec3 Normalised(const Vec3& v) {
  const float l = Vec3_Length(v);
  return l > 0.0f ? Vec3_Scale(v, 1.0f / l) : v;
}

// The ride of stage s: the camera at its initial angle and offset beside
// the point windowStart before the entry, seeing the entry both ways, its
// sweeps along the approach up to the entry, and on from the entry toward
// the next stage's entry (the path's last point after the final stage).
bool StagedApproachClear(const StagedImpactShot* s, uint32_t k, const BulletPathEvent* events, uint32_t from,
                         uint32_t next) {
  const StagedShotStage& st = s->stages[k];
  const StagedShotStageState& ss = s->state[k];
  const BulletPathEvent& e = events[ss.entry];
  Vec3 direction;
  // This selects the segment that the following BulletCamPath_Sample calls measure along, so the
  // calls must stay in this order. The entry then lies at distance segLen.
  const float segLen = BulletCamPath_SetSegment(events, from, ss.entry, &direction, nullptr);
  Matrix3 m;
  Matrix3_FromDirection(&m, direction);
  Vec3 p;
  // windowStart is negative, so the ride begins before the entry: with segLen 10 and windowStart
  // -3 the sample is taken at 7.
  BulletCamPath_Sample(&p, false, segLen + ss.windowStart);
  const Vec3 c = Vec3_Sub(p, Vec3_Scale(StagedSide(m, st.angleInitial), st.offsetInitial));
  if (!BulletCam_SeesBothWays(c, e.position, e.word)) return false;
  const int32_t ignore = BulletCam_CollisionIdOf(e.word);
  // The ride is tested in steps of one twentieth of the window: for -3 to 5 a step is 0.4.
  const float step = (ss.windowEnd - ss.windowStart) * 0.05f;
  auto u = [&st](float t) { return st.duration > kStagedMinSpan ? t / st.duration : 0.0f; };
  // The start position is also the output, so each sweep begins where the last one ended and the
  // tested camera path has no gaps.
  auto sweep = [&](const Matrix3& frame, const Vec3& to, float t, Vec3* from) {
    return BulletCamShot_CameraSweepClear(*from, frame, to, Lerp(st.angleInitial, st.angleFinal, u(t)),
                                          Lerp(st.offsetInitial, st.offsetFinal, u(t)), ignore, from);
  };
  Vec3 last = c;
  float x = step;
  if (step > kStagedMinSpan && ss.windowStart < 0.0f) {
    for (; x < -ss.windowStart; x += step) {
      Vec3 b;
      BulletCamPath_Sample(&b, false, ss.windowStart + segLen + x);
      // x is the distance ridden since windowStart, and time runs evenly with it up to the hit, as
      // in ComputeCamera. With windowStart -3 and impactTime 1.0, x = 1.2 is tested at time 0.4.
      if (!sweep(m, b, x * st.impactTime / -ss.windowStart, &last)) return false;
    }
  }
  // The steps rarely land on the entry, so the last stretch is swept to it exactly.
  if (!sweep(m, e.position, st.impactTime, &last)) return false;
  // Beyond the entry: on along the next segment, from where the approach's
  // steps overshot the entry, the time running on to the stage's end.
  if (next == ss.entry || !(step > kStagedMinSpan) || !(ss.windowEnd > kStagedMinSpan) || ss.windowStart >= 0.0f)
    return true;
  // From here distances count from the entry, and the camera frame follows the direction of the
  // new segment.
  BulletCamPath_SetSegment(events, ss.entry, next, &direction, nullptr);
  Matrix3_FromDirection(&m, direction);
  // The stepping continues without a break. With windowStart -3 and steps of 0.4 the approach
  // stops at x = 3.2, so this begins 0.2 beyond the entry.
  float after = x + ss.windowStart;
  const float rest = st.duration - st.impactTime;
  // The time after the hit is spread over windowEnd. With impactTime 1, duration 3 and windowEnd
  // 5, 0.2 beyond the entry is time 1.08, and each step of 0.4 adds 0.16.
  float t = rest > kStagedMinSpan ? st.impactTime + after / ss.windowEnd * rest : st.duration;
  const float timeStep = rest > kStagedMinSpan ? step / ss.windowEnd * rest : step * st.impactTime / -ss.windowStart;
  for (; after < ss.windowEnd; after += step, t += timeStep) {
    Vec3 b;
    BulletCamPath_Sample(&b, false, after);
    if (!sweep(m, b, t, &last)) return false;
  }
  return true;
}
}  // namespace

uint32_t StagedShot_StageKey(uint32_t stage, const char* key) {
  char number[8];
  // Stage numbers are written with two digits, so stage 1 contributes "01." between the prefix and
  // the key. Hashing continues from the prefix, so no joined string is needed.
  std::snprintf(number, sizeof number, "%02u.", stage);
  return NameHash_Continue(NameHash_Continue(kStagedVictimPrefix, number), key);
}

void StagedImpactShot::Start() {
  // The functions of the impact family read these inherited fields, so the first stage's times
  // have to be copied in before they are called.
  impactTime = stages[0].impactTime;
  exitTime = stages[0].exitTime;
  ImpactShot_ComputeTimeline(this);
  ImpactShot_Start(this);
  // ImpactShot_Start pulls exitTime back to impactTime when the bullet does not leave the body.
  // ComputeCamera and TimeScale read the stage's copy, so it has to follow.
  stages[0].exitTime = exitTime;
  currentStage = 0;
  if (director) {
    state[0].anchor = stages[0].lookAtBullet ? director->bulletPosition : director->segmentEnd;
    // This direction is taken once and serves as the frame for the camera angles of every stage,
    // so the view does not swing when the bullet enters a new segment.
    lineDirection = director->segmentDirection;
  }
}

bool StagedImpactShot::Update(float* step) {
  // The stage changes before the clock is advanced, in the step that will pass its start time, so
  // ImpactShot_Update already works with the new hit. One call moves on by one stage at most.
  if (director && currentStage + 1 < stageCount && state[currentStage + 1].startTime < elapsed + *step) {
    const StagedShotStageState& previous = state[currentStage];
    ++currentStage;
    // The director's target is updated before its segment end and exit point are read for the new
    // stage.
    BulletCamDirector_UpdateTarget(director);
    StagedShotStage& st = stages[currentStage];
    StagedShotStageState& ss = state[currentStage];
    const float t0 = ss.startTime;
    // Stage times become shot times: a stage that starts at 3 with its hit at 0.5 has impactTime
    // 3.5.
    impactTime = st.impactTime + t0;
    exitTime = st.exitTime + t0;
    // Clearing this lets the hit be reported again for the new body, and nextWound below starts
    // its wounds again from the first.
    impactDone = 0;
    hitIndex = director->segmentEndIndex;
    nextWound = 0;
    ImpactShot_ComputeTimeline(this);
    Vec3 x{0, 0, 0};
    if (BulletCamDirector_GetExitPoint(director, hitIndex, &x)) {
      exitDistance = Vec3_Length(Vec3_Sub(x, director->segmentEnd));
    } else {
      exitTime = impactTime;
      exitDistance = 0.0f;
      // The stage's own copy is changed as well, because the camera and the time scale take the
      // phase from it.
      st.exitTime = st.impactTime;
    }
    // The X-ray view survives only a change that keeps both the camera and its look at the bullet.
    // Zeroing useVignette keeps End from clearing the view a second time.
    if (!st.inheritCamera) {
      ss.anchor = st.lookAtBullet ? director->bulletPosition : x;
      BulletCamDirector_ClearXRay(director);
      useVignette = 0;
    } else if (st.lookAtBullet) {
      // The camera goes on around the same point as before, so the picture does not jump.
      ss.anchor = previous.anchor;
    } else {
      ss.anchor = x;
      BulletCamDirector_ClearXRay(director);
      useVignette = 0;
    }
  }
  const FrameClock& clock = FrameClock_Get();
  // The fade runs on the frame clock and not on the shot's step, stops while that clock's time
  // scale is 0, and begins only after the first stage. GetXRayView turns it into the strength.
  if (currentStage > 0 && clock.timeScale > 0.0f) {
    xrayFade -= clock.frameDelta;
    if (xrayFade < 0.0f) xrayFade = 0.0f;
  }
  return ImpactShot_Update(this, step);
}

void StagedImpactShot::OnImpact() {
  // The far end of the first stage's window is kept, because GetXRayView focuses on it once the
  // first stage has passed its exit.
  if (currentStage == 0) BulletCamPath_Sample(&firstImpactPoint, false, state[0].windowEnd);
}

float StagedImpactShot_StageTime(const StagedImpactShot* s) {
  // This gives the time since the current stage began: elapsed 3.5 in a stage that starts at 3 is
  // 0.5.
  return s->elapsed - s->state[s->currentStage < kStagedMaxStages ? s->currentStage : 0].startTime;
}

void StagedImpactShot::ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                                     Matrix3* cameraBasis) {
  const StagedShotStage& st = Current(this);
  const StagedShotStageState& ss = state[currentStage < kStagedMaxStages ? currentStage : 0];
  const float tau = StagedImpactShot_StageTime(this);
  Vec3 bullet = director ? director->bulletPosition : Vec3{0, 0, 0};
  if (director && director->bulletModelShown) {
    float distance;
    // Before the hit the distance runs from windowStart before the segment's end up to the end
    // itself. With a length of 10 and windowStart -3, halfway to the hit gives 8.5.
    if (tau < st.impactTime) {
      distance = director->segmentLength;
      if (st.impactTime > kStagedMinSpan) distance += (1.0f - tau / st.impactTime) * ss.windowStart;
    } else if (tau < st.exitTime) {
      // After the hit distances count from the entry again: first 0 to exitDistance while in the
      // body, then on to windowEnd by the end of the stage.
      const float span = st.exitTime - st.impactTime;
      distance = span > kStagedMinSpan ? (tau - st.impactTime) / span * exitDistance : 0.0f;
    } else {
      const float span = st.duration - st.exitTime;
      distance = span > kStagedMinSpan ? exitDistance + (tau - st.exitTime) / span * (ss.windowEnd - exitDistance)
                                       : ss.windowEnd;
    }
    BulletCamPath_Sample(&bullet, false, distance);
  }
  *bulletPosition = bullet;
  *bulletDirection = director ? director->segmentDirection : Vec3{0, 0, 1};
  const float q = st.duration > kStagedMinSpan ? tau / st.duration : 0.0f;
  const float angle = Lerp(st.angleInitial, st.angleFinal, q);
  const float offset = Lerp(st.offsetInitial, st.offsetFinal, q);
  Matrix3 m;
  Matrix3_FromDirection(&m, lineDirection);
  // A stage that tracks the bullet carries the camera along with it; otherwise the camera circles
  // the fixed anchor. Where it looks is a separate choice below.
  const Vec3 base = st.trackBullet ? bullet : ss.anchor;
  *cameraPosition = Vec3_Sub(base, Vec3_Scale(StagedSide(m, angle), offset));
  const Vec3 look = st.lookAtBullet ? bullet : ss.anchor;
  Matrix3_FromDirection(cameraBasis, Vec3_Sub(look, *cameraPosition));
}

bool StagedImpactShot::Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool /*shared*/) {
  return StagedImpactShot_Prepare(this, events, first, last);
}

// The steps build on one another: entries, start times, side, windows, then the tests against the
// world. Angles, offsets and camera flags of the loaded stages are changed in place, and some may
// already be changed when false is returned.
bool StagedImpactShot_Prepare(StagedImpactShot* s, const BulletPathEvent* events, uint32_t first, uint32_t last) {
  if (!events || last < first || last >= kBulletPathMax) return false;
  // 1, 2. A stage per body entered, from the final target on.
  s->stageCount = 0;
  // The search begins after first, so each stage has an earlier point from which its approach can
  // run.
  for (uint32_t i = first + 1; i <= last && s->stageCount < kStagedMaxStages; ++i) {
    const BulletPathEvent& e = events[i];
    if (BulletPathEvent_Kind(e) != kBulletPathEntityEntry) continue;
    // Bodies before the target are skipped. Once the target is the first stage, every later body
    // entered may become a stage, up to kStagedMaxStages.
    if (!(e.flags & kBulletPathTargetBit) && s->stageCount == 0) continue;
    if (!GameEntityBodyRegistry_Find(e.word)) continue;
    s->state[s->stageCount++].entry = i;
  }
  if (s->stageCount == 0) return false;
  // 3. The stages' start times and the shot's duration.
  s->duration = 0.0f;
  for (uint32_t k = 0; k < s->stageCount; ++k) {
    // Durations of 3 and 2 give start times 0 and 3 and a shot of 5.
    s->state[k].startTime = s->duration;
    s->duration += s->stages[k].duration;
  }
  if (!(s->duration > kStagedMinSpan)) return false;
  // 4. The side follows the director's.
  const StagedShotStage& one = s->stages[0];
  // The first stage decides the side: its initial angle or, if that is 0, the angle it turns to.
  const bool negative = one.angleInitial < 0.0f || (one.angleInitial == 0.0f && one.angleFinal < 0.0f);
  const bool mirrored = s->director && s->director->mirrored;
  if (negative != mirrored)
    for (StagedShotStage& st : s->stages) {
      st.angleInitial = -st.angleInitial;
      st.angleFinal = -st.angleFinal;
    }
  // 5. The windows: a stage's ride ends where the next one's begins. With
  // no span between pathStart and pathEnd there is nothing to scale.
  s->state[0].windowStart = s->pathStart;
  s->state[0].windowEnd = s->pathEnd;
  const float span = s->pathEnd - s->pathStart;
  for (uint32_t k = 1; k < s->stageCount; ++k) {
    const float d = Vec3_Length(Vec3_Sub(events[s->state[k].entry].position, events[s->state[k - 1].entry].position));
    // If the next entry is closer than the window is long, the ride after this entry is shortened
    // in proportion. With pathStart -2, pathEnd 6 and entries 4 apart, windowEnd becomes 6 / 8 * 4
    // = 3.
    if (d < span && span > kStagedMinSpan) s->state[k - 1].windowEnd = s->state[k - 1].windowEnd / span * d;
    // This is the same spot on the path measured from the next entry: 3 - 4 = -1, so the next ride
    // starts 1 before its body.
    s->state[k].windowStart = s->state[k - 1].windowEnd - d;
    s->state[k].windowEnd = s->pathEnd;
    // Later stages need some approach before their entry and some path behind it, since the ride
    // divides by both lengths.
    if (s->state[k].windowStart >= -kStagedMinSpan || s->pathEnd <= kStagedMinSpan) return false;
  }
  // 6. The frame of the whole path.
  Matrix3 m;
  Matrix3_FromDirection(&m, Normalised(Vec3_Sub(events[last].position, events[first].position)));
  // 7. A stage whose ride is blocked orbits instead.
  for (uint32_t k = 0; k < s->stageCount; ++k) {
    StagedShotStage& st = s->stages[k];
    if (!st.trackBullet) continue;
    const uint32_t next = k + 1 < s->stageCount ? s->state[k + 1].entry : last;
    if (!StagedApproachClear(s, k, events, k == 0 ? first : s->state[k - 1].entry, next)) {
      // Dropping inheritCamera as well makes Update give the stage an anchor of its own instead of
      // continuing the previous one. The orbit is then fitted in the next loop.
      st.trackBullet = 0;
      st.inheritCamera = 0;
    }
  }
  // 8. The orbits through the widest clear arc around the entry.
  for (uint32_t k = 0; k < s->stageCount; ++k) {
    StagedShotStage& st = s->stages[k];
    if (st.trackBullet) continue;
    const BulletPathEvent& e = events[s->state[k].entry];
    // ComputeCamera subtracts the side vector, so its negative points from the entry to the
    // camera, which is the direction the probe starts from.
    const Vec3 v = Vec3_Neg(StagedSide(m, st.angleInitial));
    const float sweep = st.angleFinal - st.angleInitial;
    BulletCamClearArc_ProbeSide(e.position, v, sweep, st.offsetInitial, st.offsetFinal, e.word);
    BulletCamClearArc_PickSide();
    const BulletCamClearArc* arc = BulletCamClearArc_Widest();
    if (!arc) {
      BulletCamClearArc_Clear();
      // One stage without any clear arc rejects the whole shot.
      return false;
    }
    // The angles are copied because the arc is part of the shared probe results cleared below.
    const float a0 = arc->startAngle, a1 = arc->endAngle;
    if (std::fabs(sweep) > kStagedMinSpan) {
      const float oldFinal = st.offsetFinal;
      // The offsets are cut to the clear part of the sweep. With offsets 2 to 4, a sweep of 2.0
      // and an arc from 0.5 to 1.5 they become 2.5 and 3.5. offsetFinal goes first because it
      // still needs the old offsetInitial, and oldFinal serves the line after it.
      st.offsetFinal = st.offsetInitial + (oldFinal - st.offsetInitial) * a1 / std::fabs(sweep);
      st.offsetInitial = st.offsetInitial + (oldFinal - st.offsetInitial) * a0 / std::fabs(sweep);
    }
    const float sign = sweep < 0.0f ? -1.0f : 1.0f;
    // Arc angles count in the direction of the sweep, so a negative sweep subtracts them. From 0.2
    // with a sweep of -2.0 and the same arc, the stage runs from -0.3 to -1.3. angleFinal is set
    // first because both lines need the old angleInitial.
    st.angleFinal = st.angleInitial + sign * a1;
    st.angleInitial = st.angleInitial + sign * a0;
    BulletCamClearArc_Clear();
  }
  return true;
}

void StagedImpactShot::GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) {
  *reference = trackOrigin;
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  *strength = xrayFade * 0.2f;
  // The focus follows the bullet only while it is inside the first body; after that it rests on
  // the point saved by OnImpact.
  if (currentStage == 0 && elapsed < exitTime)
    *focus = elapsed > impactTime && director ? director->bulletPosition : trackOrigin;
  else
    *focus = firstImpactPoint;
}

void StagedImpactShot::GetXRayPiece(Vec3* point, Matrix3* frame, float* weight) {
  *frame = director ? director->bulletModelRotation : Matrix3_Identity();
  if (!director || director->organCount == 0) {
    *point = director ? director->bulletPosition : Vec3{0, 0, 0};
    *weight = 0.0f;
    return;
  }
  *point = director->organs[0].position;
  *weight = 0.15f;
  // Only the first stage fades the weight in, over 30% of its pass; later stages show the piece at
  // the full 0.15.
  if (currentStage == 0) {
    const float ramp = (exitTime - impactTime) * 0.3f;
    if (elapsed < impactTime || !(ramp >= kStagedMinSpan)) *weight = 0.0f;
    else if (elapsed < impactTime + ramp) *weight = 0.15f * (elapsed - impactTime) / ramp;
  }
}

float StagedImpactShot::TimeScale() {
  const StagedShotStage& st = Current(this);
  const float tau = StagedImpactShot_StageTime(this);
  // The scale depends on the phase of the current stage alone; unlike the base class, it does not
  // ask whether this is the last shot.
  if (tau < st.impactTime) return st.timeScalePreHit;
  return tau < st.exitTime ? st.timeScaleInternal : st.timeScalePostExit;
}

float StagedImpactShot::FieldOfView() {
  const StagedShotStage& st = Current(this);
  if (!(st.duration > kStagedMinSpan)) return st.fovInitial;
  // The field of view runs evenly from start to end over the stage, and the check above keeps a
  // stage without duration from dividing by zero.
  return st.fovInitial + (st.fovFinal - st.fovInitial) * StagedImpactShot_StageTime(this) / st.duration;
}

void StagedImpactShot::Load(const AttribSet* blueprint) { StagedImpactShot_Load(this, blueprint); }

void StagedImpactShot_Load(StagedImpactShot* s, const AttribSet* b) {
  ImpactShot_Load(s, b);
  if (!b) return;
  // Keys count stages from 1 and the array from 0. The order matters, since a stage may copy from
  // the one before it, which may itself have copied.
  for (uint32_t n = 1; n <= kStagedMaxStages; ++n) {
    StagedShotStage& st = s->stages[n - 1];
    const StagedShotStage* prev = n > 1 ? &s->stages[n - 2] : nullptr;
    auto key = [n](const char* text) { return StagedShot_StageKey(n, text); };
    st.inheritCamera = AttribSet_GetBool(b, key("InheritCamera"), n > 1) ? 1 : 0;
    st.inheritTimeScale = AttribSet_GetBool(b, key("InheritTimeScale"), n > 1) ? 1 : 0;
    st.inheritDuration = AttribSet_GetBool(b, key("InheritDuration"), n > 1) ? 1 : 0;
    if (prev && st.inheritCamera) {
      // An inherited camera stands where the previous stage's loaded values end. Start and end are
      // equal, so it has no movement of its own.
      st.angleInitial = st.angleFinal = prev->angleFinal;
      st.offsetInitial = st.offsetFinal = prev->offsetFinal;
      st.fovInitial = st.fovFinal = prev->fovFinal;
      st.lookAtBullet = prev->lookAtBullet;
      st.trackBullet = prev->trackBullet;
    } else {
      st.angleInitial = AttribSet_GetFloat(b, key("Camera.Angle.Initial"), 0.0f) * kShotDegreesToRadians;
      st.angleFinal = AttribSet_GetFloat(b, key("Camera.Angle.Final"), 0.0f) * kShotDegreesToRadians;
      st.offsetInitial = AttribSet_GetFloat(b, key("Camera.Offset.Initial"), 0.0f);
      st.offsetFinal = AttribSet_GetFloat(b, key("Camera.Offset.Final"), 0.0f);
      st.fovInitial = AttribSet_GetFloat(b, key("Camera.FieldOfView.Initial"), kShotDefaultFovDegrees) *
                      kShotDegreesToRadians;
      st.fovFinal =
          AttribSet_GetFloat(b, key("Camera.FieldOfView.Final"), kShotDefaultFovDegrees) * kShotDegreesToRadians;
      st.lookAtBullet = AttribSet_GetBool(b, key("Camera.LookAtBullet"), true) ? 1 : 0;
      st.trackBullet = AttribSet_GetBool(b, key("Camera.TrackBullet"), true) ? 1 : 0;
    }
    if (!prev || !st.inheritTimeScale) {
      st.timeScalePreHit = AttribSet_GetFloat(b, key("TimeScale.PreHit"), 0.0f);
      st.timeScaleInternal = AttribSet_GetFloat(b, key("TimeScale.Internal"), 0.0f);
      st.timeScalePostExit = AttribSet_GetFloat(b, key("TimeScale.PostExit"), 0.0f);
    } else {
      st.timeScalePreHit = prev->timeScalePreHit;
      st.timeScaleInternal = prev->timeScaleInternal;
      st.timeScalePostExit = prev->timeScalePostExit;
    }
    // The first stage has nothing to copy from, so it reads its own values even if its inherit
    // flags are set.
    if (prev && st.inheritDuration) {
      st.duration = prev->duration;
      st.impactTime = prev->impactTime;
      st.exitTime = prev->exitTime;
    } else {
      st.duration = AttribSet_GetFloat(b, key("Duration"), 0.0f);
      st.impactTime = AttribSet_GetFloat(b, key("Duration.ImpactTime"), 0.0f);
      st.exitTime = AttribSet_GetFloat(b, key("Duration.ExitTime"), 0.0f);
    }
  }
}
