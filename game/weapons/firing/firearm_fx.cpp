// The firearm's side of its presentation and the weapon service's
// per-level presentation work (trails, glints, the definition cache).
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/weapons/firing/bullet_trail.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"

void Firearm::CreateFx() {
  if (fx) return;
  const AttribSet* entry = BlueprintEntry();
  fx = WeaponFx_Create(this, entry ? entry->key : id, GetWeaponModel());
}

Firearm::~Firearm() {
  WeaponFx_Destroy(static_cast<WeaponFx*>(fx));
  fx = nullptr;
}

void GameWeaponService::Weapons_Step() { BulletTrails_Update(FrameClock_Get().frameDelta, GameClock_Step()); }

void GameWeaponService::Firearms_Reset() { BulletTrails_Init(); }

void GameWeaponService::ScopeGlints_Reset() {
  ScopeGlint_ResetSettings();
  WeaponFxDefCache_Clear();
}
