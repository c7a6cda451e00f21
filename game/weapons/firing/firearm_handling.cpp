// The firearm's per-frame handling around the shot: spread, timers, the
// states of firing, reloading and recovering, the scoped trajectory
// preview with its range samples, and the weapon module's console
// variables.
#include "game/weapons/firing/firearm_handling.h"

#include <cmath>

#include "animation/services/camera_service.h"
#include "app/console_registry.h"
#include "entity/objects/child_object_table.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_queries.h"
#include "game/player/controller/player_controller.h"
#include "game/weapons/firing/bullet_flight.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_base.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kPlayerBlueprint = 0xC53E9AE1u;
constexpr uint32_t kScopeCameraEntry = 0xA4A1F279u;
constexpr uint32_t kRangeToleranceKey = 0xC34F627Du;
constexpr float kDefaultRangeTolerance = 0.5f;
constexpr float kFirearmAimPointRange = 1000.0f;

// One ring serves the whole module instead of one per firearm, so the samples, the write index and
// the toggle carry over when the player changes weapons.
RangeFinder g_localRangeFinder;

int32_t g_showBulletPath = 0;
float g_bulletPathLifetime = 30.0f;
bool g_enableBulletCam = true;

// Neither the slot nor the holder is checked here, and most callers use the result at once, so the
// handling below may only run for a firearm that sits in a holder's slot.
WeaponHolder* HandlingHolder(const Firearm* f) { return f->slot->holder; }
// The low four bits hold the sub-state and bits 8 to 11 the pending code: a secondWord of 0x0102
// reads as sub-state 2 with pending code 1.
uint32_t HandlingSubState(const Firearm* f) { return f->secondWord & 0xFu; }
uint32_t HandlingPendingCode(const Firearm* f) { return (f->secondWord >> 8) & 0xFu; }

void HandlingFire(Firearm* f) { Firearm_Fire(f); }

// Leaving state 6 (type 6, sub-state kept for the record); the item moves
// on by its own state machine.
bool HandlingEndFiring(Firearm* f, bool send) { return WeaponItem_Request(f, 6, false, 0, send); }

// The end of a reload. The presentation's reload events (6 and 4) are over
// at once while the firearm has none; then the ammunition state goes out
// once per round, and the single-round loop loads the next round until the
// clip is full or the reserve is empty.
void HandlingUpdateReload(Firearm* f) {
  // actionStatus is the latch for the send. It is set on every machine, though only the one with
  // authority sends, and it is cleared below only once the request to leave state 6 is accepted. A
  // refused request is therefore retried next frame without sending again.
  if (!f->actionStatus) {
    if (WeaponHolder_HasAuthority(HandlingHolder(f))) Firearm_SendAmmoState(f);
    f->actionStatus = 1;
  }
  WeaponDefTable* t = HandlingHolder(f)->definitions;
  WeaponDef* def = t ? WeaponDefTable_Get(t, f->props.ammoType) : nullptr;
  // A missing table or ammunition definition counts as an empty reserve, which ends the
  // single-round loop.
  const bool reserveLeft = def && WeaponDef_CurrentAmmo(def) > 0;
  // With 3 rounds in a clip of 5 and 2 in reserve, another round is started and state 6 is kept.
  // At 5 of 5, or with nothing in reserve, control falls through to the end request.
  if (Firearm_IsSingleRoundReload(f) && f->clipRounds < Weapon_GetClipCapacity(f) && reserveLeft) {
    f->OnAction(kFirearmSubReload);
    return;
  }
  if (HandlingEndFiring(f, false)) f->actionStatus = 0;
}

// State 7, the recovery after firing or reloading.
void HandlingUpdateRecovery(Firearm* f) {
  if (f->stateTime <= 0.0f) return;
  const uint32_t a = HandlingSubState(f);
  bool end;
  // While the recoil timer still runs, only pending code 1 can cut the recovery short, and not in
  // sub-state 1. Once it has run out, any one of the conditions below is enough.
  if (f->recoilTimer > 0.0f) end = HandlingPendingCode(f) == 1 && a != 1;
  else if (a == 1) end = true;  // the presentation's event 5 is over
  else end = HandlingPendingCode(f) == 1 || !Firearm_UsesFxTiming(f) || f->fx;
  if (!end) return;
  if (WeaponItem_Phase(f) != 0) WeaponItem_AdvanceFrom(f);
  else WeaponItem_AdvanceToRest(f);
}
}  // namespace

// ---- spread and getters ---------------------------------------------------------------

void Firearm_UpdateSpread(Firearm* f, float resting, float dt) {
  float s = f->currentSpread;
  // The frame that takes the timer to zero or below still only counts down, so the fall starts on
  // the next frame.
  if (f->holdOffTimer > 0.0f) {
    f->holdOffTimer -= dt;
  } else if (resting < s) {
    // The floor stops a long frame from overshooting: from 0.05 with a cooldown of 0.3 and a dt of
    // 0.2 the step would give -0.01, and a resting spread of 0.02 holds it there.
    s = std::fmax(s - f->props.spreadCooldown * dt, resting);
  }
  if (resting > s) s = std::fmin(s + f->props.updateFactor * dt, resting);
  // The upper limit is applied last, so it wins if the two limits ever cross.
  f->currentSpread = std::fmin(std::fmax(s, f->props.minSpread), f->props.maxSpread);
}

float Firearm_GetRateOfFire(const Firearm* f) { return f->props.rateOfFire; }
bool Firearm_UsesFxTiming(const Firearm* f) { return f->props.fireIntervalFromFx; }
float Firearm_GetLowAmmoLevel(const Firearm* f) { return f->props.lowAmmoThreshold; }
float Firearm_GetMuzzleSpeed(const Firearm* f) { return f->props.muzzleVelocity; }

// ---- the range finder and the preview --------------------------------------------------

float RangeFinder_Tolerance() {
  const AttribSet* scope = Blueprint_FindProperty(kPlayerBlueprint, kScopeCameraEntry);
  return scope ? AttribSet_GetFloat(scope, kRangeToleranceKey, kDefaultRangeTolerance) : kDefaultRangeTolerance;
}

void RangeFinder_AddSample(RangeFinder* rf, float distance) {
  // The clamp keeps the index inside the fixed array even when the capacity field holds more than
  // kRangeFinderSamples.
  const uint32_t capacity = rf->capacity < kRangeFinderSamples ? rf->capacity : kRangeFinderSamples;
  // A NaN must be stopped here: its comparison with the tolerance is false for every slot, so it
  // would be stored as a new distance.
  if (capacity == 0 || !std::isfinite(distance)) return;
  const float tolerance = RangeFinder_Tolerance();
  // All slots are compared, including unwritten ones, which hold 0. With 104.5 held and a
  // tolerance of 0.5, 104.8 is dropped and 105.0 is taken, since the test is strict.
  for (uint32_t i = 0; i < capacity; ++i)
    if (std::fabs(rf->samples[i] - distance) < tolerance) return;
  // The index can lie past the end if the capacity was lowered since the last write.
  if (rf->writeIndex >= capacity) rf->writeIndex = 0;
  rf->samples[rf->writeIndex] = distance;
  rf->lastSampleTime = GameClock_Time();
  rf->writeIndex = rf->writeIndex + 1 >= capacity ? 0 : rf->writeIndex + 1;
}

RangeFinder* RangeFinder_Local() { return &g_localRangeFinder; }

void Firearm_UpdateTrajectoryPreview(Firearm* f) {
  WeaponHolder* h = HandlingHolder(f);
  PlayerController* pc = Actor_GetControllerIfPlayer(h->ownerId);
  if (!pc) return;
  const int32_t mode = int32_t(pc->viewMode);
  if (mode != 3 && mode != 4) return;
  Vec3 camera{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  // Leaving here keeps the hit flag and the preview point of the last successful frame.
  if (!CameraService_Get()->CurrentCameraTransform(&camera, &basis)) return;
  const Vec3 forward = Matrix3_Column(basis, 2);
  const float range = Firearm_GetMaxRange(uint32_t(f->weaponClass));
  BulletFlightSource source;
  source.ownerGuid = h->ownerId;
  // Without a definition the source keeps its own defaults for wind and gravity.
  if (WeaponDef* def = h->definitions ? WeaponDefTable_Get(h->definitions, f->props.ammoType) : nullptr) {
    source.hasAmmoDefinition = true;
    source.windFactor = def->windFactor;
    source.gravity = def->gravity;
  }
  // Stays 0 in mode 4, where no preview is flown.
  float sum = 0.0f;
  if (mode == 3) {
    const TrajectoryPreview p = BulletFlight_Preview(source, camera, forward, Firearm_GetMuzzleSpeed(f), range);
    if (p.hit) f->flagWord |= kFirearmPreviewHit;
    else f->flagWord &= ~kFirearmPreviewHit;
    f->previewPoint = p.point;
    sum = p.sum;
  }
  RangeFinder* rf = RangeFinder_Local();
  // The sampler works on a copy and only the toggle is written back. The time stamp moves in
  // RangeFinder_AddSample alone, so a sample refused as a near duplicate leaves the old stamp in
  // place.
  RangeFinderTurn turn;
  turn.interval = rf->interval;
  turn.lastSampleTime = rf->lastSampleTime;
  turn.toggle = rf->toggle;
  float sample = 0.0f;
  const bool got = BulletFlight_RangeSample(&turn, mode, GameClock_Time(), sum, range, h->ownerId, camera, forward,
                                            &sample);
  rf->toggle = turn.toggle;
  if (got) RangeFinder_AddSample(rf, sample);
}

void Firearm_UpdateAimPoint(Firearm* f) {
  // Must come before the new point is written, or both points would be equal.
  f->previousAimPoint = f->aimPoint;
  Vec3 origin{0, 0, 0}, direction{0, 0, 1};
  Matrix3 basis = Matrix3_Identity();
  const float distance = Firearm_GetPlayerAimDirection(f, kFirearmAimPointRange, &origin, &direction, &basis);
  f->aimPoint = Vec3_Add(origin, Vec3_Scale(direction, distance));
}

// ---- the firearm's state changes and update --------------------------------------------

void Firearm::OnStateChange(uint32_t oldState, uint32_t newState) {
  const uint32_t a = HandlingSubState(this);
  const bool toRest = newState == 0 || newState == 3;
  // Covers sub-state 1 ending from state 5 or 7 straight to rest. Leaving state 6 is handled by
  // the next line, so one change never reports two ends.
  if ((oldState == 5 || oldState == 7) && a == 1 && toRest) OnActionEnd(1, 1);
  if (oldState == 6) OnActionEnd(a, a == 1 && toRest ? 1 : 0);
  WeaponBase::OnStateChange(oldState, newState);
  WeaponFx* p = static_cast<WeaponFx*>(fx);
  switch (newState) {
    case 0:
      // At rest: whatever the weapon model still plays stops, then the
      // rest presentation.
      if (p && WeaponFx_IsModelAnimPlaying(p, -1)) WeaponFx_StopModelAnim(p, true);
      WeaponFx_OnEvent(p, 2);
      break;
    case 1:
      // Spread and hold-off from earlier use are dropped, so the weapon starts this state at its
      // resting spread.
      currentSpread = Firearm_GetRestingSpread(this);
      holdOffTimer = 0.0f;
      WeaponFx_OnEvent(p, 18);
      // A thrown weapon coming out with a round shows it.
      if (weaponType == 5 && clipRounds > 0 && props.roundAttachment)
        if (ChildObjectTable* t = WeaponItem_AttachmentTable(this)) ChildObjectTable_Reattach(t, props.roundAttachment);
      break;
    case 3:
      WeaponFx_OnEvent(p, clipRounds == 0 ? 1 : 0);
      break;
    case 5:
      if (a == 1) WeaponFx_OnEvent(p, 3);
      break;
    case 6:
      OnAction(a);
      break;
    case 7:
      // An empty clip gets no event 11; PlayFireFx has its own events, 10 and then 1, for the last
      // round.
      if ((a == 2 || a == 3) && clipRounds > 0) WeaponFx_OnEvent(p, 11);
      else if (a == 1) WeaponFx_OnEvent(p, 5);
      break;
    default:
      break;
  }
}

void Firearm::UpdateOnBody() {
  WeaponHolder* h = HandlingHolder(this);
  const float dt = WeaponItems_FrameDelta();
  if (WeaponItem_S(this) != 0 && WeaponHolder_OwnerQueryA(h)) Firearm_UpdateTrajectoryPreview(this);
  // The local player's trigger and reload input drive the firearm in hand.
  if (h->actor && Actor_GetControllerIfPlayer(h->ownerId)) UpdatePlayerInput(h->actor);
  WeaponBase::UpdateOnBody();
  Firearm_UpdateSpread(this, Firearm_GetRestingSpread(this), dt);
  // Read after the input and the base update, so the switch below acts on the state those calls
  // left behind.
  const uint32_t s = WeaponItem_S(this);
  // State 6 is left out because the timer is counted down there by the single-fire branch below
  // and by UpdateFiringFx in automatic fire; doing it here too would run it at double speed.
  if (s != 6 && recoilTimer > 0.0f) recoilTimer -= dt;
  // The threshold itself counts as low: at a level of 5, a clip of 5 already adds time.
  if (float(clipRounds) <= Firearm_GetLowAmmoLevel(this)) lowAmmoTime += dt;
  const uint32_t a = HandlingSubState(this);
  switch (s) {
    case 3:
      if (stateTime > 0.0f) TryAutoReload();
      break;
    case 5:
      // The presentation's event 3 is over at once while there is none.
      WeaponItem_AdvanceAfter4(this);
      break;
    case 6:
      // The clip is moved first, because the second call may start the next round or leave the
      // state.
      if (a == kFirearmSubReload) {
        Firearm_UpdateReloadClip(this, dt);
        HandlingUpdateReload(this);
      } else if (a == kFirearmSubAutoFire) {
        // On release only the machine with authority ends the firing, and it sends the change; the
        // others do nothing here.
        if (IsTriggerHeld()) HandlingFire(this);
        else if (WeaponHolder_HasAuthority(h)) HandlingEndFiring(this, true);
      } else if (a == kFirearmSubSingleFire) {
        // Shots left in the burst are fired without looking at the trigger.
        if (burstCounter > 0) {
          HandlingFire(this);
        } else if (Firearm_UsesFxTiming(this)) {
          HandlingEndFiring(this, false);  // the presentation's events 9 and 10 are over
        } else {
          // The timer is reduced before the test, so firing ends once no more than one further
          // frame remains: at a dt of 0.02, 0.03 left becomes 0.01 and ends it.
          recoilTimer -= dt;
          if (stateTime > 0.0f && dt >= recoilTimer) HandlingEndFiring(this, false);
        }
      }
      break;
    case 7:
      HandlingUpdateRecovery(this);
      break;
    default:
      break;
  }
  // Placed after the switch, so both calls run in every state, including one the switch has just
  // entered.
  Firearm_UpdateSpentCases(this);
  UpdateEjectors();
}

// ---- console variables ---------------------------------------------------------------

void WeaponDebug_RegisterVariables() {
  ConsoleScope scope(kConsoleDefaultContextMask | 1);
  // The descriptors take the addresses of this file's globals, which therefore have to stay
  // static.
  Console_RegisterVariable(u"Corvane.Weapon.ShowBulletPath", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_showBulletPath, 0, 1));
  Console_RegisterVariable(u"Corvane.Weapon.BulletPathLifetime", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_bulletPathLifetime, 0.0f, 500.0f));
  Console_RegisterVariable(u"Corvane.Weapon.EnableBulletCam", kConsoleVarBool, ConsoleVarDesc_Bool(&g_enableBulletCam));
}

bool WeaponDebug_BulletCamEnabled() { return g_enableBulletCam; }
