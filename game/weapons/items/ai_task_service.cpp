// The weapon service calls of the actor brain's tasks.
#include "game/weapons/game_weapons.h"
#include "game/weapons/firing/firearm_fire.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/services/game_weapons_combat.h"

namespace {
// Looks up the slot or item afresh from the holder and an id on each call, then reads its fields
// or passes the order to the item code's free functions. No pointer is kept between calls, so an
// id whose item is gone gets the call's fallback. Those fallbacks differ: category and type defer
// to the base class, a magazine count is 0, and the empty and needs-no-reload tests answer true. A
// null holder or item id 0 gives no item without a search.
WeaponItem* TaskItem(WeaponHolder* h, uint32_t itemId) { return h && itemId ? WeaponHolder_FindItem(h, itemId) : nullptr; }
}  // namespace

bool GameWeaponService::WeaponSlot_SelectItem(WeaponHolder* holder, uint32_t slot, uint32_t id, bool instant) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, slot) : nullptr;
  // The leading :: is needed: a plain name would find the member WeaponSlot_Select, which takes a
  // holder and a slot id.
  return s && ::WeaponSlot_Select(s, id, instant);
}

bool GameWeaponService::WeaponItem_RequestAction(WeaponHolder* holder, uint32_t itemId, uint32_t action,
                                                 uint32_t argument) {
  WeaponItem* i = holder && itemId ? WeaponHolder_FindItem(holder, itemId) : nullptr;
  return i && ::WeaponItem_RequestAction(i, action, argument);
}

uint32_t GameWeaponService::WeaponSlot_GroupKind(WeaponHolder* holder, uint32_t slot) {
  return holder && WeaponHolder_FindSlot(holder, slot) ? kWeaponGroupKind : 0;
}

uint32_t GameWeaponService::WeaponItem_Category(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = TaskItem(holder, itemId);
  if (!i) return GameWeaponsCombat::WeaponItem_Category(holder, itemId);
  if (WeaponBase_Cast(i)) return 0;
  // Category 0 is kept for what WeaponBase_Cast accepts, so another item with kind 0 answers 1,
  // while kind 3 stays 3.
  return i->kind ? i->kind : 1;
}

uint32_t GameWeaponService::WeaponItem_Type(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = TaskItem(holder, itemId);
  return i ? uint32_t(i->weaponType) : GameWeaponsCombat::WeaponItem_Type(holder, itemId);
}

int32_t GameWeaponService::WeaponItem_FireMode(WeaponHolder* holder, uint32_t itemId) {
  Firearm* f = Firearm_Cast(TaskItem(holder, itemId));
  // The condition groups as (f && flag) ? 1 : 0, so a missing item or a non-firearm answers 0.
  return f && (f->flagWord & kFirearmFullAuto) ? 1 : 0;
}

int32_t GameWeaponService::WeaponItem_MagazineCount(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = TaskItem(holder, itemId);
  if (!i) return 0;
  if (Firearm* f = Firearm_Cast(i)) return Weapon_GetClipRounds(f);
  return i->GetCount();
}

bool GameWeaponService::WeaponItem_NeedsNoReload(WeaponHolder* holder, uint32_t itemId) {
  Firearm* f = Firearm_Cast(TaskItem(holder, itemId));
  // Only a firearm that can reload and whose clip lacks rounds needs one.
  return !f || !f->props.canReload || Weapon_GetClipRounds(f) >= f->clipCapacity;
}

bool GameWeaponService::WeaponItem_MuzzlePoint(WeaponHolder* holder, uint32_t itemId, Vec3* out) {
  Firearm* f = Firearm_Cast(TaskItem(holder, itemId));
  if (!f) return false;
  Firearm_GetMuzzlePoint(f, out, true);
  return true;
}

bool GameWeaponService::WeaponItem_CanUse(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = TaskItem(holder, itemId);
  // Tests the same action 1 with argument 0 that the two-argument WeaponItem_RequestAction sends,
  // so the two must change together.
  return i && !i->IsEmpty() && i->CanAct(1, 0);
}

bool GameWeaponService::WeaponItem_IsEmpty(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = TaskItem(holder, itemId);
  return !i || i->IsEmpty();
}

void GameWeaponService::WeaponItem_RequestAction(WeaponHolder* holder, uint32_t itemId) {
  if (WeaponItem* i = TaskItem(holder, itemId)) ::WeaponItem_RequestAction(i, 1, 0);
}

bool GameWeaponService::WeaponItem_AimThrow(WeaponHolder* holder, uint32_t itemId, const Vec3* target, Vec3* landing,
                                            float* blastRadius) {
  *blastRadius = 0.0f;
  ThrownItem* t = ThrownItem_Cast(TaskItem(holder, itemId));
  if (!t) return false;
  // A null target is the order to drop the aim, not a failure: it answers true with radius 0 and
  // leaves landing unwritten.
  if (!target) {
    ThrownItem_ClearAim(t);
    return true;
  }
  // A failed aim leaves the radius at the 0 set on entry. A good aim without a definition still
  // answers true, also with radius 0.
  if (!ThrownItem_AimAt(t, *target, landing)) return false;
  const ProjectileDef* def = ThrownItem_Def(t);
  *blastRadius = def ? ProjectileDef_GetOuterRadius(def) : 0.0f;
  return true;
}

void GameWeaponService::WeaponItem_Change(WeaponHolder* holder, uint32_t itemId, int32_t mode, int32_t b) {
  if (WeaponItem* i = TaskItem(holder, itemId)) i->RequestUse(uint32_t(mode), uint32_t(b));
}
