#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_def.h"
#include "game/weapons/items/weapon_holder.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"

void HudReadouts_Update(HudObject* hud) {
  HudVars& v = Hud_Vars();
  WeaponHolder* holder = nullptr;
  const uint32_t id = Actor_GetWeaponItemOf(hud->actor, &holder);
  WeaponItem* item = id && holder ? WeaponHolder_FindItem(holder, id) : nullptr;
  Firearm* f = WeaponBase_Cast(item) ? Firearm_Cast(item) : nullptr;
  if (!f) {
    v.remainingAmmoInClipVar = v.remainingAmmoVar = 0;
    v.lowAmmoVar = false;
    return;
  }
  v.remainingAmmoInClipVar = Weapon_GetClipRounds(f);
  if (Firearm_HasInfiniteAmmo(f)) {
    v.remainingAmmoVar = 10000;
  } else {
    WeaponDef* def = holder->definitions ? WeaponDefTable_Get(holder->definitions, f->props.ammoType) : nullptr;
    const uint32_t reserve = def ? WeaponDef_CurrentAmmo(def) : 0;
    v.remainingAmmoVar = reserve > 2147483647u ? 2147483647 : int32_t(reserve);
  }
  v.lowAmmoVar = v.remainingAmmoVar == 0;
}
