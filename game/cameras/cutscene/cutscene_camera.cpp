// The cutscene camera actor and its noise shake.
#include "game/cameras/cutscene/cutscene_camera.h"

#include <cmath>

#include "animation/playback/anim_clip.h"
#include "animation/services/camera_service.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/transform_track.h"
#include "game/cameras/view/camera.h"
#include "resources/animation/animation.h"
#include "resources/chunk_dispatcher.h"

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kWideAspect = 16.0f / 9.0f;

// With t outside 0 to 1 this extrapolates, so callers clamp or test t first when the result has to
// stay between a and b.
float CamLerp(float a, float b, float t) { return a + (b - a) * t; }

float CamClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Previous when t <= 0 or both agree, current when t >= 1.
float Towards(float previous, float current, float t) {
  if (t <= 0.0f || previous == current) return previous;
  if (t >= 1.0f) return current;
  return CamLerp(previous, current, t);
}

// The block comes in by value, so the caller's amplitudes stay as they are. Frequency, strengths
// and flags pass through unchanged, so a shake that fades in or out keeps its rhythm.
CutsceneShake ScaledAmplitudes(CutsceneShake s, float k) {
  s.amplitudeX *= k;
  s.amplitudeY *= k;
  s.amplitudeZ *= k;
  return s;
}

// The full field of the view camera along the axis the cutscene drives.
float ViewFov(const CutscenePlayer* p) {
  const Camera* c = Camera_Current();
  return 2.0f * ((p && (p->cutsceneFlags & kCutsceneHorizontalFov)) ? c->halfFovX : c->halfFovY);
}
}  // namespace

// The angle is in radians. A field of 90 degrees has a half tangent of 1, which becomes 0.5625 and
// gives about 1.02 radians, or 58.7 degrees.
float Cutscene_FovFrom169(float horizontal) { return 2.0f * std::atan(std::tan(horizontal * 0.5f) * 0.5625f); }

bool CutsceneShake_Read(CutsceneShake* out, ChunkReader* r) {
  uint32_t w = 0;
  ChunkReader_ReadU32(r, &w);
  if (w > 1) ChunkReader_ReadU32(r, &out->flags);
  else out->flags = (out->flags & ~kShakeEnabled) | (w ? kShakeEnabled : 0u);
  ChunkReader_ReadF32(r, &out->frequency);
  ChunkReader_ReadF32(r, &out->amplitudeX);
  ChunkReader_ReadF32(r, &out->amplitudeZ);
  ChunkReader_ReadF32(r, &out->amplitudeY);
  ChunkReader_ReadF32(r, &out->strengthScale);
  ChunkReader_ReadF32(r, &out->minimumStrength);
  return r->state != kChunkFailed;
}

// Two enabled blocks blend field by field and take their flags from b. If only one is enabled,
// just its amplitudes are scaled, so it fades out or in at its own frequency: at t = 0.25 a lone a
// keeps 0.75 of them and a lone b has 0.25.
CutsceneShake CutsceneShake_Blend(const CutsceneShake& a, const CutsceneShake& b, float t) {
  const bool pa = (a.flags & kShakeEnabled) != 0, pb = (b.flags & kShakeEnabled) != 0;
  if (pa && pb) {
    CutsceneShake s = b;
    s.frequency = Towards(a.frequency, b.frequency, t);
    s.amplitudeX = Towards(a.amplitudeX, b.amplitudeX, t);
    s.amplitudeY = Towards(a.amplitudeY, b.amplitudeY, t);
    s.amplitudeZ = Towards(a.amplitudeZ, b.amplitudeZ, t);
    s.strengthScale = Towards(a.strengthScale, b.strengthScale, t);
    s.minimumStrength = Towards(a.minimumStrength, b.minimumStrength, t);
    return s;
  }
  if (pa) return ScaledAmplitudes(a, 1.0f - t);
  if (pb) return ScaledAmplitudes(b, t);
  CutsceneShake off = b;
  off.flags &= ~kShakeEnabled;
  return off;
}

void CutsceneShake_Apply(const CutsceneShake& b, float time, float speed, Matrix3* rotation) {
  if (!(b.flags & kShakeEnabled)) return;
  // The minimum is applied last, so it wins even over the cap of 1. With the default block, a
  // speed of 0.5 gives 0.5 and a standing camera still shakes at 0.2.
  const float s = std::fmax(std::fmin(speed * b.strengthScale, 1.0f), b.minimumStrength);
  // The strength scales the step through the noise as well as the amplitude, so a weak shake is
  // also a slow one. The offsets 4 and 12 below make each axis sample another stretch of the
  // noise, so the axes do not move in lockstep.
  const float u = time * b.frequency * s;
  SceneService* scene = SceneService_Get();
  const Vec3 angles{scene->Noise_Perlin1(u) * s * b.amplitudeX, scene->Noise_Perlin1(u + 4.0f) * s * b.amplitudeY,
                    scene->Noise_Perlin1(u + 12.0f) * s * b.amplitudeZ};
  // A non-finite angle would spoil the whole rotation matrix, so the shake is dropped for this
  // update instead.
  if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z)) return;
  Matrix3 turn, out;
  Matrix3_FromEuler(angles, &turn);
  *rotation = *Matrix3_Mul(*rotation, &out, turn);
}

// ---- loading -------------------------------------------------------------------------

bool CutsceneCameraActor::Load(ChunkReader* r, const ChunkHeader& header) {
  // The base part comes first in the stream. The fields after it are read strictly in file order,
  // and a field that the version lacks keeps its default.
  if (!CutsceneActor::Load(r, header)) return false;
  const uint32_t v = header.Version();
  if (v >= 12) {
    ChunkReader_ReadStringOwned(r, &targetName);
  } else {
    // Older files look at the first object actor loaded before the camera.
    const char* found = "Camera Target";
    // This depends on the player's list already holding the earlier actors. If it has no object
    // actor, the literal name above is kept and looked up in Start.
    for (uint32_t i = 0; player && i < player->actorCount; ++i)
      if (player->actors[i] && player->actors[i]->IsObject()) {
        found = String_Text(&player->actors[i]->name);
        break;
      }
    String_Assign(&targetName, found);
  }
  if (v >= 13) {
    ChunkReader_ReadF32(r, &fov);
    // Versions 13 to 22 store a horizontal field at 16:9, while later ones are taken as stored.
    if (v < 23) fov = Cutscene_FovFrom169(fov);
  }
  if (v >= 15 && !CutsceneShake_Read(&loadedShake, r)) return false;
  if (v >= 17) {
    ChunkReader_ReadU32(r, &viewFlags);
    ChunkReader_ReadF32(r, &loadedLimitY);
    ChunkReader_ReadF32(r, &loadedLimitX);
  }
  if (v >= 22) {
    ChunkReader_ReadF32(r, &nearClip);
    ChunkReader_ReadF32(r, &farClip);
  }
  if (v >= 27) ChunkReader_ReadF32(r, &blendIn);
  return r->state != kChunkFailed;
}

// ---- start and update ------------------------------------------------------------------

void CutsceneCameraActor::Start() {
  CutsceneActor::Start();
  currentFov = fov;
  // The name is resolved at each start rather than at load, so the target may come after the
  // camera in the actor list.
  target = (player && !String_IsEmpty(&targetName)) ? CutscenePlayer_FindActorByName(player, String_Text(&targetName))
                                                    : nullptr;
  if (player && !player->currentCamera && player->playing) player->currentCamera = this;
  shakeBlendStart = shakeBlendEnd = 0.0f;
  // Both blocks start out equal with an empty blend window, so Update gets the loaded shake
  // whichever side of the window it picks.
  currentShake = previousShake = loadedShake;
  pathAnimation = nullptr;
  lookX = lookY = 0.0f;
  limitX = loadedLimitX;
  limitY = loadedLimitY;
  const Camera* c = Camera_Current();
  // The view is captured before this camera first drives it. DriveView blends from these three
  // values, so taking them later would start the blend from the cutscene's own picture.
  startFov = ViewFov(player);
  startPosition = c->position;
  Matrix3_ToQuat(&startRotation, c->orientation);
}

// The elapsed time is set so that a late call starts inside the clip: a time of 3.0 seen at player
// time 3.1 gives 0.1. Index -1 or an empty name ends the current path.
void CutsceneCameraActor::SetPathAnimation(int32_t index, float time, uint32_t flags) {
  pathAnimation = nullptr;
  const float now = player ? player->time : 0.0f;
  pathElapsed = now - time;
  pathLastTime = now;
  pathFlags = flags;
  if (index != -1 && player) {
    const char* n = StringList_Get(&player->animNames, index);
    if (n[0]) pathAnimation = Animations_FindByName(n);
  }
}

// The order matters: the clock and track position come first, then the look-at or track rotation,
// the path animation, the shake and the look limits, each working on the result before it. Without
// tracks nothing runs, and the view is not driven either.
void CutsceneCameraActor::Update(float dt) {
  if (!trackCount) return;
  StepClockAndPosition(dt);
  const CutsceneTransformTrack* track = CurrentTrack();
  const float now = player ? player->time : 0.0f;
  if (target && target->trackCount && (!pathAnimation || (pathFlags & kPathKeepLookAt))) {
    Vec3 to;
    target->GetPosition(&to);
    const Vec3 d = Vec3_Sub(to, position);
    // A target exactly at the camera gives no direction, so the rotation is left as it was.
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) Matrix3_FromDirection(&rotation, d);
    // Looking at a point leaves the roll open, so it is taken from the track's own rotation. Where
    // both matrix terms are almost zero the angle is undefined and counts as 0.
    if (track && (track->flags & kTrackPathRotation)) {
      Matrix3 m;
      CutsceneTransformTrack_GetRotationRaw(track, now, &m);
      const float a = m.m[1][0], b = m.m[1][1];
      const float roll = (std::fabs(a) < 1e-6f && std::fabs(b) < 1e-6f) ? 0.0f : std::atan2(a, b);
      Matrix3 turn, out;
      Matrix3_FromEuler(Vec3{0.0f, 0.0f, roll}, &turn);
      rotation = *Matrix3_Mul(rotation, &out, turn);
    }
  } else if (!attached) {
    EvaluateRotation();
  }
  if (pathAnimation) {
    // The path advances by player time, not by dt, so it stands still whenever the player's clock
    // does.
    pathElapsed += now - pathLastTime;
    pathLastTime = now;
    const float duration = pathAnimation->timeValue;
    // A looping clip of 2 seconds at elapsed 5 wraps to 1, a fraction of 0.5. Without the loop
    // flag the clamp below holds the clip at its end.
    if (duration > 0.0f && (pathFlags & kPathLoop) && pathElapsed > duration)
      pathElapsed = std::fmod(pathElapsed, duration);
    const float fraction = CamClamp(pathElapsed / (duration != 0.0f ? duration : 1.0f), 0.0f, 1.0f);
    Vec3 t{0, 0, 0};
    Quat q{0, 0, 0, 1};
    KeyCursor cursor;
    if (AnimClip_EvaluateTrack(pathAnimation, 0, fraction, &t, &q, &cursor)) {
      // The clip's offset is relative to the camera's pose, so it is turned by the rotation before
      // the clip's own rotation is multiplied in.
      position = Vec3_Add(position, Matrix3_MulVec3(rotation, t));
      Matrix3 qm, out;
      Quat_ToMatrix3(q, &qm);
      rotation = *Matrix3_Mul(rotation, &out, qm);
    }
  }
  const float speed = track ? CutsceneTransformTrack_GetSpeed(track, localTime) : 0.0f;
  // Between the window's ends the two blocks mix: a window from 2 to 4 at local time 3 gives t =
  // 0.5. The middle branch needs start < localTime <= end, so its divisor cannot be zero.
  CutsceneShake block = previousShake;
  if (localTime > shakeBlendEnd) block = currentShake;
  else if (localTime > shakeBlendStart)
    block = CutsceneShake_Blend(previousShake, currentShake,
                                (localTime - shakeBlendStart) / (shakeBlendEnd - shakeBlendStart));
  CutsceneShake_Apply(block, localTime, speed, &rotation);
  if (viewFlags & kViewLookLimits) {
    // The limits are in degrees and the look angles in radians, so a limit of 10 allows about
    // 0.175 either way.
    lookX = CamClamp(lookX, -limitX * kDegToRad, limitX * kDegToRad);
    lookY = CamClamp(lookY, -limitY * kDegToRad, limitY * kDegToRad);
    Matrix3 turn, out;
    Matrix3_FromEuler(Vec3{lookX, lookY, 0.0f}, &turn);
    rotation = *Matrix3_Mul(rotation, &out, turn);
  }
  if (player && player->currentCamera == this && !Cutscene_ViewUpdatesSuspended()) DriveView();
}

void CutsceneCameraActor::DriveView() {
  if (!player->countedAsCameraCutscene || !Cutscene_CameraCutsceneCount()) return;
  if (Camera_CurrentIndex() != 0) Camera_Select(0);
  float f = currentFov;
  if (blendIn > 0.0f) {
    float c = CamClamp(player->time / blendIn, 0.0f, 1.0f);
    // Smoothstep starts and ends the blend without a jerk: a quarter of the way through, c is
    // 0.15625.
    c = c * c * (3.0f - 2.0f * c);
    const Vec3 p{CamLerp(startPosition.x, position.x, c), CamLerp(startPosition.y, position.y, c),
                 CamLerp(startPosition.z, position.z, c)};
    Quat own, q;
    Matrix3_ToQuat(&own, rotation);
    Quat_Slerp(&q, startRotation, own, c);
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    // The end values are used as they are, without rounding from the interpolation.
    f = c == 0.0f ? startFov : (c >= 1.0f ? currentFov : CamLerp(startFov, currentFov, c));
    if (Camera_PositionDiffers(p, true)) {
      Camera_SetPosition(p, true);
      Frustum_UpdatePlaneDistances(&Camera_Current()->frustum, p);
    }
    if (Matrix3_Differs(m, Camera_Current()->orientation)) {
      Camera_SetOrientation(m);
      Camera_SetChanged();
    }
  } else {
    Camera_SetPosition(position, true);
    if (Matrix3_Differs(rotation, Camera_Current()->orientation)) {
      Camera_SetOrientation(rotation);
      Camera_SetChanged();
    }
  }
  const bool horizontal = (player->cutsceneFlags & kCutsceneHorizontalFov) != 0;
  // Field values are meant for 16:9 and are widened for other screens so nothing framed is lost.
  // On a 4:3 screen x is 0.75, and dividing the vertical half tangent by it keeps the horizontal
  // extent. On wider screens c does the same for a horizontal field. An unknown aspect of 0 counts
  // as 16:9.
  if (player->UsesCameras()) {
    float a = View_ScreenAspect();
    if (a == 0.0f) a = kWideAspect;
    float x = 1.0f, c = 1.0f;
    if (a < kWideAspect) x = a * 0.5625f;
    else if (a > kWideAspect) c = kWideAspect / a;
    if (horizontal && c > 0.0f && c < 1.0f) f = 2.0f * std::atan(std::tan(f * 0.5f) / c);
    else if (!horizontal && x > 0.0f && x < 1.0f) f = 2.0f * std::atan(std::tan(f * 0.5f) / x);
  }
  if (std::isfinite(f)) {
    if (horizontal) Camera_SetFovX(f, 1.0f);
    else Camera_SetFovY(f, 1.0f);
  }
  // nearClip and farClip hold values even when the data sets none, so the view flags decide
  // whether they are passed on, with -1 in their place otherwise.
  CutscenePlayer_SetCameraPlanes(player, (viewFlags & kViewSetNear) ? nearClip : -1.0f,
                                 (viewFlags & kViewSetFar) ? farClip : -1.0f);
}
