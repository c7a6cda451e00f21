// The firearm's side of its presentation and the weapon service's
// per-level presentation work (trails, glints, the definition cache).
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/weapons/firing/bullet_trail.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
#include "resources/services/audio_service.h"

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
  recoilTimer = 1.0f;
  WeaponFx_OnEvent(f, 7);
  fxLoopStarted = false;
}

// Each frame of firing: once the start is over the loop (event 8) begins,
// and its sound follows the muzzle.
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
    AudioService_Get()->SetVoicePosition(f->voices[kWeaponFxFireLoop], pos);
}

// A shot: the shot (event 9), or the last round (event 10) followed by the
// empty clip's event 1.
void Firearm::PlayFireFx() {
  WeaponFx* f = static_cast<WeaponFx*>(fx);
  if (!f) return;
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
