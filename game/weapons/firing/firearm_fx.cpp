// The firearm's side of its presentation and the weapon service's
// per-level presentation work (trails, glints, the definition cache).
#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_bullet_cam.h"
#include "game/player/controller/player_controller.h"
#include "game/player/manager/local_player_manager.h"
#include "game/weapons/firing/bullet_trail.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {
constexpr uint32_t kRecoilCurveBlueprints = 0x9372777Fu;  // the weapon blueprints' curves
constexpr float kRecoilPeriod = 1.0f;
constexpr float kScopeKickPerRecoil = 0.01f;
}  // namespace

float Firearm_ZoomFraction(Firearm* f) {
  FiringWorld* w = FiringWorld_Get();
  float fov = 0.0f;
  if (!w->IsPlayerOwned(f) || !w->ViewFieldOfView(f, &fov)) return 1.0f;
  const float span = f->fovZoom0 - f->fovFullZoom;
  const float t = (fov * 57.295776f - f->fovFullZoom) / span;
  // Equal limits (or a view that is no number) have no zoom to measure.
  if (!std::isfinite(t)) return 1.0f;
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

float Firearm_RecoilCurveValue(Firearm* f) {
  const Curve* c = f->props.recoilCurve ? Blueprint_FindCurve(kRecoilCurveBlueprints, f->props.recoilCurve) : nullptr;
  return c ? Curve_Evaluate(c, Firearm_ZoomFraction(f)) : 0.0f;
}

void Firearm::CreateFx() {
  if (fx) return;
  const AttribSet* entry = BlueprintEntry();
  fx = WeaponFx_Create(this, entry ? entry->key : id, GetWeaponModel());
}

Firearm::~Firearm() {
  Firearm_DeleteEjectors(this);
  WeaponFx_Destroy(static_cast<WeaponFx*>(fx));
  fx = nullptr;
}

// Pulling the trigger: the firing start (event 7); the loop follows it.
void Firearm::StartFiringFx() {
  WeaponFx* f = static_cast<WeaponFx*>(fx);
  if (!f || clipRounds == 0) return;
  f->recoil = Firearm_RecoilCurveValue(this);
  recoilTimer = kRecoilPeriod;
  WeaponFx_OnEvent(f, 7);
  fxLoopStarted = false;
}

// Each frame of firing: once the start is over the loop (event 8) begins,
// and its sound follows the muzzle; automatic fire refreshes the recoil
// value once a second.
void Firearm::UpdateFiringFx() {
  WeaponFx* f = static_cast<WeaponFx*>(fx);
  if (!f) return;
  if (clipRounds != 0 && !fxLoopStarted && !WeaponFx_IsCharAnimPlaying(f, 7) && !WeaponFx_IsSoundPlaying(f, 7)) {
    fxLoopStarted = true;
    WeaponFx_OnEvent(f, kWeaponFxFireLoop);
  }
  Vec3 pos;
  Matrix3 rot;
  if (WeaponFx_IsSoundPlaying(f, kWeaponFxFireLoop) && WeaponFx_GetMuzzleTransform(f, &pos, &rot))
    AudioVoices_Get()->SetVoicePosition(f->voices[kWeaponFxFireLoop], pos);
  if ((secondWord & 0xFu) == kFirearmSubAutoFire && clipRounds != 0) {
    recoilTimer -= WeaponItems_FrameDelta();
    if (recoilTimer <= 0.0f) {
      f->recoil = Firearm_RecoilCurveValue(this);
      recoilTimer = kRecoilPeriod;
    }
  }
}

// Firing ended: a rifle whose owner keeps its loop asks the presentation
// for it; nothing changes while nothing of the firing plays and none is
// asked for.
void Firearm::UpdateFiringLoop() {
  WeaponFx* f = static_cast<WeaponFx*>(fx);
  if (!f) return;
  const bool request = weaponType == 1 && WeaponFxHost_Get()->OwnerKeepsFiringLoop(this);
  const bool playing = WeaponFx_IsCharAnimPlaying(f, 7) || WeaponFx_IsSoundPlaying(f, 7) ||
                       WeaponFx_IsCharAnimPlaying(f, kWeaponFxFireLoop) || WeaponFx_IsSoundPlaying(f, kWeaponFxFireLoop);
  if (!playing && !request) return;
  f->loop = request;
}

// A shot: the local player's scoped view kicks by the recoil; then the
// shot (event 9), or the last round (event 10) followed by the empty clip's
// event 1.
void Firearm::PlayFireFx() {
  WeaponFx* f = static_cast<WeaponFx*>(fx);
  if (!f) return;
  FiringWorld* w = FiringWorld_Get();
  const bool scoped = w->LocalPlayerScoped(this);
  if (slot && slot->holder && scoped && w->ViewState(this) == 1)
    if (PlayerController* pc = Actor_GetControllerIfPlayer(slot->holder->ownerId))
      pc->kickImpulse += Firearm_RecoilCurveValue(this) * kScopeKickPerRecoil;
  // The scoped local player hears the shot's own sound only while the
  // player manager may still start bullet cameras.
  if (!scoped || (LocalPlayerManager_Get() && GameMultiplayerBulletCam_Get()->PlayerManager_BulletCamBelowLimit()))
    WeaponFx_PlayShotSound(f, 1.0f);
  WeaponFx_OnEvent(f, clipRounds == 0 ? 10u : uint32_t(kWeaponFxShoot));
  if (slot && slot->holder) f->ownerId = slot->holder->ownerId;
  if (clipRounds == 0) WeaponFx_OnEvent(f, 1);
}

void GameWeaponService::Weapons_Step() { BulletTrails_Update(FrameClock_Get().frameDelta, GameClock_Step()); }

void GameWeaponService::Firearms_Reset() { BulletTrails_Init(); }

void GameWeaponService::ScopeGlints_Reset() {
  ScopeGlint_ResetSettings();
  WeaponFxDefCache_Clear();
}

float Firearm::FxEventLength(uint32_t event) {
  return fx ? WeaponFx_GetModelAnimLength(static_cast<WeaponFx*>(fx), event) : 0.0f;
}
