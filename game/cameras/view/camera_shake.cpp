// The running camera shakes: start, advance, the view's rotation and the
// pad's rumble, and the two console commands.
#include "game/cameras/view/camera_shake.h"

#include <cmath>
#include <vector>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/game_hooks.h"
#include "app/input/input_device.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/math/angle.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/view/camera.h"
#include "resources/blueprint.h"

namespace {

// Pad slots run from 0 to 4. A slot at or above this is never given vibration, which is why
// 0xFFFFFFFF can stand for "no pad yet" in lastSlot.
constexpr uint32_t kPadSlots = 5;

// The one state behind all CameraShake_ functions. Besides the running shakes it remembers what
// the last frame left behind, namely the unshaken orientation and the pad written to, so that both
// can be undone.
struct ShakeState {
  std::vector<CameraShake> shakes;  // in start order
  int32_t nextHandle = 0;
  // The view's orientation without any shake. CameraShake_ApplyToView starts from it each frame,
  // so rotations do not pile up from one frame to the next.
  Matrix3 base = Matrix3_Identity();
  bool profileSwitch = true;
  bool padSwitch = true;
  float strength = 1.0f;
  uint32_t lastSlot = 0xFFFFFFFFu;
  uint32_t lastKind = 0;
};

ShakeState& ShakeTable() {
  static ShakeState state;
  return state;
}

// The hash of the class name is computed on the first call only.
uint32_t ShakesClass() {
  static const uint32_t key = NameHash_Compute("shakes");
  return key;
}

float ShakeClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A curve is reached in two steps: the blueprint's attribute holds the hash of a curve property,
// and that property is looked up in the same `shakes` class. A missing attribute reads as 0 and
// gives null, as does an unknown hash.
const BlueprintCurveProperty* ShakeCurveOf(const AttribSet* set, const char* name) {
  const uint32_t key = AttribSet_GetHash(set, NameHash_Compute(name), 0);
  return key ? Blueprint_FindCurveProperty(ShakesClass(), key) : nullptr;
}

// Where a source entity is: the live object's position, else the actor
// that plays it in a running cutscene, else the game's position hook.
bool ShakeSourcePosition(uint32_t source, Vec3* out) {
  if (source == kShakeNoSource) return false;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), source);
  float xyz[3];
  if (o && o->GetPosition(xyz)) {
    *out = Vec3{xyz[0], xyz[1], xyz[2]};
    return true;
  }
  if (Cutscene_ActorPositionByGuid(source, out)) return true;
  bool (*hook)(uint32_t, float*) = Game_HookAnswers().shakePosition;
  if (!hook || !hook(source, xyz)) return false;
  *out = Vec3{xyz[0], xyz[1], xyz[2]};
  return true;
}

// The game's filter: a rejected start goes on only when its override lets it.
bool ShakeFilterAllows(const CameraShake& shake, uint32_t source) {
  const GameHookAnswers& hooks = Game_HookAnswers();
  // Without a filter hook every shake is allowed. With one, a rejection stands unless the override
  // hook exists and says yes.
  if (!hooks.shakeFilterRejects || !hooks.shakeFilterRejects(shake.blueprintId, source)) return true;
  return hooks.shakeFilterOverrides && hooks.shakeFilterOverrides(shake.blueprintId, source);
}

// With no hook installed, any source that has a live runtime object counts as local.
bool ShakeIsLocal(uint32_t source) {
  bool (*test)(uint32_t) = Game_HookAnswers().localPlayerTest;
  return test ? test(source) : EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), source) != nullptr;
}

// Gives -1 without a hook. CameraShake_ApplyToView compares the result with 0, so -1 never passes
// as the local view.
int32_t ShakeViewOf(uint32_t source) {
  int32_t (*view)(uint32_t, float, float) = Game_HookAnswers().shakeTarget;
  return view ? view(source, 0.0f, 0.0f) : -1;
}

// Takes its own copy of the shake, completes it and appends it. Handles count up from 0 and are
// not reused until CameraShake_Reset.
int32_t ShakeInsert(CameraShake shake, bool entitySource) {
  ShakeState& s = ShakeTable();
  shake.handle = s.nextHandle;
  shake.signs[0] = 1.0f;
  // Bit 1 of a random number picks the direction: a draw ending in binary 10 or 11 gives -1, one
  // ending in 00 or 01 gives 1. A fixed-sign flag short-circuits the draw, so it also leaves the
  // random sequence where it was.
  shake.signs[1] = (shake.flags & kShakeFixedSign2) || !(Random_Next() & 2u) ? 1.0f : -1.0f;
  shake.signs[2] = (shake.flags & kShakeFixedSign3) || !(Random_Next() & 2u) ? 1.0f : -1.0f;
  // The forced advance places the shake at its source before the first frame without moving its
  // time. A shake at a point already has its position and skips this.
  if (entitySource) CameraShake_Advance(&shake, true);
  ++s.nextHandle;
  s.shakes.push_back(shake);
  return shake.handle;
}

void SetPadVibration(uint32_t slot, float low, float high) {
  if (InputDevice* d = Input_Device(slot)) d->SetVibration(low, high);
}

bool ShakeStartCommand(const char* name, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_Print(u"Usage: Shake.Start <Shake Blueprint Name>");
    Console_Print(u"Starts a camera shake with Player 1 as the source");
    return true;
  }
  // False is returned only when no name was typed. A name that matches no blueprint still returns
  // true, because the handle from CameraShake_Start is not looked at.
  if (noArgument || !name) return false;
  CameraShake_Start(NameHash_Compute(name), kShakeConsoleSource);
  return true;
}

bool ShakeStopCommand(bool helpRequested) {
  if (helpRequested) {
    Console_Print(u"Usage: Shake.Stop");
    Console_Print(u"Stops all camera shakes started by Camera.Shake.Start");
    return true;
  }
  CameraShake_StopBySource(kShakeConsoleSource);
  return true;
}

}  // namespace

// Fills only what the blueprint describes and leaves the shake untouched when it returns false.
// Elapsed time, intensity, signs, motor scales and source keep the values the caller gave them.
bool CameraShake_ReadDefinition(CameraShake* shake, uint32_t shakeHash) {
  const AttribSet* set = Blueprint_FindProperty(ShakesClass(), shakeHash);
  if (!set) return false;
  shake->blueprintId = shakeHash;
  shake->radius = AttribSet_GetFloat(set, NameHash_Compute("Distance.Max"), 0.0f);
  const BlueprintCurveProperty* falloff = ShakeCurveOf(set, "Distance.Falloff");
  const BlueprintCurveProperty* amplitude = ShakeCurveOf(set, "Camera.Amplitude");
  const BlueprintCurveProperty* motor1 = ShakeCurveOf(set, "Rumble.Motor1.Amplitude");
  const BlueprintCurveProperty* motor2 = ShakeCurveOf(set, "Rumble.Motor2.Amplitude");
  const BlueprintCurveProperty* frequency = ShakeCurveOf(set, "Camera.Frequency");
  shake->falloff = falloff ? falloff->AsCurve() : nullptr;
  shake->amplitude = amplitude ? amplitude->AsVec3Curve() : nullptr;
  shake->motor1 = motor1 ? motor1->AsCurve() : nullptr;
  shake->motor2 = motor2 ? motor2->AsVec2Curve() : nullptr;
  shake->frequency = frequency ? frequency->AsVec3Curve() : nullptr;
  shake->rotationDuration = AttribSet_GetFloat(set, NameHash_Compute("Camera.Duration"), 0.0f);
  shake->motor1Duration = AttribSet_GetFloat(set, NameHash_Compute("Rumble.Motor1.Duration"), 0.0f);
  shake->motor2Duration = AttribSet_GetFloat(set, NameHash_Compute("Rumble.Motor2.Duration"), 0.0f);
  // The shake lives as long as its longest part. With 0.5 for the rotation and 1.0 and 0.8 for the
  // motors it runs for 1.0, and CameraShake_Evaluate leaves each part out once its own time is
  // over.
  shake->totalDuration = std::fmax(shake->rotationDuration, std::fmax(shake->motor1Duration, shake->motor2Duration));
  struct FlagKey {
    uint32_t key, flag;
    bool fallback;
  };
  // Each blueprint property is paired with its flag and the value used when the property is
  // absent. Only kShakeGameTime defaults to on, so a blueprint that sets none of them gets flags
  // 0x20.
  static const FlagKey kFlags[] = {{0x9b06c0a3u, kShakeLocalOnly, false},  {0xbbcec559u, kShakeFullAtLocal, false},
                                   {0xd7f1823cu, kShakeLoop, false},       {0x1921e18eu, kShakeFixedSign2, false},
                                   {0x4e081ccfu, kShakeFixedSign3, false}, {0x37134becu, kShakeGameTime, true},
                                   {0x7a499832u, kShakeInCutscenes, false}};
  shake->flags = 0;
  for (const FlagKey& f : kFlags)
    if (AttribSet_GetBool(set, f.key, f.fallback)) shake->flags |= f.flag;
  return true;
}

// Decides once, at the start; the checks run from the filter to the distance and the first that
// settles the matter returns.
bool CameraShake_ShouldStart(const CameraShake& shake, uint32_t source, const Vec3* point) {
  if (!ShakeFilterAllows(shake, source)) return false;
  if (!point && source == kShakeNoSource) return true;
  // A loop starts at any distance, since the view may come into range later and
  // CameraShake_ApplyToView measures the distance again every frame.
  if ((shake.flags & kShakeLoop) || shake.totalDuration <= 0.0f) return true;
  if (shake.flags & (kShakeLocalOnly | kShakeFullAtLocal)) {
    const bool local = ShakeIsLocal(source);
    // Local-only is tested first, so a source that is not local is refused even when it is near.
    // Full-at-local then lets a local source start without a distance test.
    if ((shake.flags & kShakeLocalOnly) && !local) return false;
    if ((shake.flags & kShakeFullAtLocal) && local) return true;
  }
  Vec3 at;
  if (point) {
    at = *point;
  } else if (!ShakeSourcePosition(source, &at)) {
    return false;
  }
  // The comparison is strict, so a radius of 0 never starts a shake here.
  return Vec3_Length(Vec3_Sub(Camera_Current()->position, at)) < shake.radius;
}

// Returns the new handle, or -1 for a zero hash, an unknown blueprint or a refused start. The
// source's view is asked for here once and not refreshed while the shake runs.
int32_t CameraShake_Start(uint32_t shakeHash, uint32_t source) {
  if (shakeHash == 0) return -1;
  CameraShake shake;
  if (!CameraShake_ReadDefinition(&shake, shakeHash)) return -1;
  if (!CameraShake_ShouldStart(shake, source, nullptr)) return -1;
  shake.source = source;
  if (source == kShakeNoSource) {
    // A global shake keeps full weight everywhere. Its radius of 0 does no harm because
    // CameraShake_ApplyToView skips the distance step for it.
    shake.global = 1;
    shake.radius = 0.0f;
    shake.sourceView = -1;
  } else {
    shake.sourceView = ShakeViewOf(source);
  }
  return ShakeInsert(shake, source != kShakeNoSource);
}

// The source stays kShakeNoSource and the global mark stays 0, so the shake is fixed at the point
// and still weakens with distance.
int32_t CameraShake_StartAtPoint(uint32_t shakeHash, const Vec3& point) {
  if (shakeHash == 0) return -1;
  CameraShake shake;
  if (!CameraShake_ReadDefinition(&shake, shakeHash)) return -1;
  if (!CameraShake_ShouldStart(shake, kShakeNoSource, &point)) return -1;
  shake.sourcePosition = point;
  return ShakeInsert(shake, false);
}

// An unknown handle, including the -1 of a failed start, changes nothing. Erasing keeps the start
// order of the rest.
void CameraShake_Stop(int32_t handle) {
  std::vector<CameraShake>& v = ShakeTable().shakes;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].handle == handle) {
      v.erase(v.begin() + long(i));
      return;
    }
  }
}

// Compares the source held now. A shake whose source vanished was changed to kShakeNoSource by
// CameraShake_Advance and no longer matches its old guid.
void CameraShake_StopBySource(uint32_t source) {
  std::vector<CameraShake>& v = ShakeTable().shakes;
  // Walking backwards keeps the indices still to be visited valid after an erase.
  for (size_t i = v.size(); i-- > 0;)
    if (v[i].source == source) v.erase(v.begin() + long(i));
}

void CameraShake_StopAll() { ShakeTable().shakes.clear(); }

// Affects the shakes running at this moment; one started afterwards begins unpaused. A paused
// shake neither ages nor adds rotation or rumble.
void CameraShake_PauseAll(bool paused) {
  for (CameraShake& s : ShakeTable().shakes) s.paused = paused ? 1 : 0;
}

// A forced call only refreshes the position, even for a paused shake; a normal call also moves the
// time.
void CameraShake_Advance(CameraShake* s, bool forced) {
  if (s->paused && !forced) return;
  if (!s->global) {
    Vec3 at;
    if (ShakeSourcePosition(s->source, &at)) {
      s->sourcePosition = at;
    } else if (s->source != kShakeNoSource || Vec3_LengthSq(s->sourcePosition) == 0.0f) {
      // A vanished source: the shake stays where it was last seen, and ends
      // when it was never placed.
      if (Vec3_LengthSq(s->sourcePosition) != 0.0f) {
        s->source = kShakeNoSource;
      } else {
        s->elapsed = s->totalDuration;
      }
    }
  }
  // Shakes on game time stand still when the game clock does, while the others follow the frame's
  // own time.
  if (!forced) s->elapsed += (s->flags & kShakeGameTime) ? GameClock_Step() : FrameClock_Get().frameDelta;
  // Subtracting the duration instead of resetting to 0 keeps the remainder: 2.05 in a loop of 2.0
  // goes on at 0.05.
  if ((s->flags & kShakeLoop) && s->totalDuration > 0.0f && s->elapsed > s->totalDuration)
    s->elapsed -= s->totalDuration;
}

void CameraShake_UpdateAll() {
  std::vector<CameraShake>& v = ShakeTable().shakes;
  // All shakes advance before any is removed. The test below is strict, so a shake exactly at its
  // end is still drawn for one more frame.
  for (CameraShake& s : v) CameraShake_Advance(&s, false);
  for (size_t i = v.size(); i-- > 0;)
    if (v[i].elapsed > v[i].totalDuration) v.erase(v.begin() + long(i));
}

void CameraShake_Evaluate(const CameraShake& s, Matrix3* orientation, float w, float sums[4]) {
  if (s.paused) return;
  const float e = s.elapsed, i = s.intensity;
  // Without a frequency curve a shake has no rotation.
  if (s.rotationDuration > 0.0f && s.amplitude && s.frequency && e <= s.rotationDuration) {
    // The curves are read over 0 to 1 of the duration, but the sine below runs on the elapsed time
    // itself, so a frequency does not stretch with the duration.
    const float t = ShakeClamp01(e / s.rotationDuration);
    float a[3], f[3];
    Vec3Curve_Evaluate(s.amplitude, a, t);
    Vec3Curve_Evaluate(s.frequency, f, t);
    Vec3 angles;
    // Amplitude, weight, intensity and sign scale a sine wave. Amplitude 0.02, weight 0.5,
    // intensity 1 and frequency 10 at time 0.025 give sin(pi / 2) = 1 and so an angle of 0.01.
    angles.x = a[0] * w * i * std::sin(e * f[0] * kTwoPi) * s.signs[0];
    angles.y = a[1] * w * i * std::sin(e * f[1] * kTwoPi) * s.signs[1];
    angles.z = a[2] * w * i * std::sin(e * f[2] * kTwoPi) * s.signs[2];
    Matrix3 turn;
    Matrix3_FromEuler(angles, &turn);
    Matrix3 turned;
    Matrix3_Mul(*orientation, &turned, turn);
    *orientation = turned;
  }
  if (s.motor1Duration > 0.0f && s.motor1 && e <= s.motor1Duration) {
    const float v = Curve_Evaluate(s.motor1, ShakeClamp01(e / s.motor1Duration));
    // The sum is clamped after each shake: 0.7 already there plus 0.6 gives 1.3 and becomes 1 at
    // scale 1.
    sums[0] = ShakeClamp01((v * w * i + sums[0]) * s.motor1Scale);
  }
  if (s.motor2Duration > 0.0f && s.motor2 && e <= s.motor2Duration) {
    float v[2];
    Vec2Curve_Evaluate(s.motor2, v, ShakeClamp01(e / s.motor2Duration));
    sums[1] = ShakeClamp01((v[0] * w * i + sums[1]) * s.motor2Scale);
  }
}

// Must run after the view's owner wrote the camera and after CameraShake_UpdateAll. It takes last
// frame's shake off the view, adds up the running ones from there, then sends the rumble to the
// pad.
void CameraShake_ApplyToView() {
  ShakeState& st = ShakeTable();
  Camera_Select(0);
  Camera* cam = Camera_Current();
  // With the changed flag clear nobody has written the view since, so a difference from the base
  // is last frame's shake and is undone. With the flag set, the orientation found is taken as the
  // new base. This relies on the flag being cleared between two calls; otherwise the shaken view
  // would become the base.
  if (!Camera_Changed() && !Matrix3_NearlyEqual(cam->orientation, st.base)) {
    Camera_SetChanged();
    Camera_SetOrientation(st.base);
  }
  st.base = cam->orientation;
  Matrix3 accumulated = st.base;
  float sums[4] = {0, 0, 0, 0};
  const bool cutscene = CameraService_Get()->Cutscene_Playing();
  bool (*veto)() = Game_HookAnswers().freeCameraActive;
  for (const CameraShake& s : st.shakes) {
    if ((s.flags & kShakeGameTime) && GameClock_Step() == 0.0f) continue;
    if ((s.flags & kShakeLocalOnly) && s.sourceView != 0) continue;
    if (cutscene && !(s.flags & kShakeInCutscenes)) continue;
    if (veto && veto()) continue;
    float w = 1.0f;
    // Global shakes, and full-at-local ones whose source is view 0, keep weight 1 at any distance.
    if (!s.global && !((s.flags & kShakeFullAtLocal) && s.sourceView == 0)) {
      const float d = Vec3_Length(Vec3_Sub(cam->position, s.sourcePosition));
      // A radius of 0 or less is dropped here, before the division by it.
      if (s.radius <= 0.0f || d > s.radius) continue;
      // Without a curve the weight falls in a straight line: radius 20 at distance 5 gives 0.75.
      // With a curve, the same case reads the curve at 0.25.
      w = s.falloff ? Curve_Evaluate(s.falloff, ShakeClamp01(d / s.radius)) : 1.0f - d / s.radius;
    }
    CameraShake_Evaluate(s, &accumulated, w, sums);
  }
  // Without a visible rotation the camera is not written, so an idle frame does not set the
  // changed flag.
  if (!Matrix3_NearlyEqual(accumulated, cam->orientation)) {
    Camera_SetChanged();
    Camera_SetOrientation(accumulated);
  }
  // The active pad's motors; the previous pad is quietened on a switch.
  const uint32_t slot = Input_ActiveSlot(), kind = Input_ActiveKind();
  if ((slot != st.lastSlot || kind != st.lastKind) && (st.lastKind == 1 || st.lastKind == 3) && st.lastSlot < kPadSlots)
    SetPadVibration(st.lastSlot, 0.0f, 0.0f);
  st.lastSlot = slot;
  st.lastKind = kind;
  if ((kind == 1 || kind == 3) && slot < kPadSlots) {
    // Switched-off motors are written as 0 rather than skipped, so a motor already running stops.
    // The same write with empty sums stills the pad after the last shake ends.
    const bool on = st.profileSwitch && st.padSwitch;
    SetPadVibration(slot, on ? st.strength * sums[0] : 0.0f, on ? st.strength * sums[1] : 0.0f);
  }
}

void CameraShake_Reset() {
  ShakeState& s = ShakeTable();
  s.shakes.clear();
  s.nextHandle = 0;
  s.profileSwitch = s.padSwitch = true;
  s.strength = 1.0f;
  s.base = Matrix3_Identity();
  // The pads start still with the engine: none is left to quieten.
  s.lastSlot = 0xFFFFFFFFu;
  s.lastKind = 0;
  // Listed, and reached from the console window's typed lines as well.
  ConsoleScope scope(kConsoleDefaultContextMask | 1);
  // The lookup keeps a second reset from registering the command again.
  if (!Console_FindCommand(u"Shake.Start")) {
    Console_RegisterNewCommand(u"Shake.Start",
                               ConsoleCommand_InitStringArg(new ConsoleCommand, u"Shake.Start", &ShakeStartCommand));
  }
  if (!Console_FindCommand(u"Shake.Stop")) {
    Console_RegisterNewCommand(u"Shake.Stop", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Shake.Stop", &ShakeStopCommand));
  }
}

void CameraShake_Destroy() { CameraShake_StopAll(); }

uint32_t CameraShake_Count() { return uint32_t(ShakeTable().shakes.size()); }

// The pointer leads into the vector, so a later start, stop or update can invalidate it. Look the
// handle up again instead of keeping the pointer.
CameraShake* CameraShake_Find(int32_t handle) {
  for (CameraShake& s : ShakeTable().shakes)
    if (s.handle == handle) return &s;
  return nullptr;
}

// Stores the switch only; the motors follow at the next CameraShake_ApplyToView, and they run only
// when both switches are on.
void CameraShake_SetProfileSwitch(bool on) { ShakeTable().profileSwitch = on; }
void CameraShake_SetPadSwitch(bool on) { ShakeTable().padSwitch = on; }
