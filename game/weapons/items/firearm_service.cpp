// The weapon service's answers about firearms: the clip, the zoom, the
// weapon class, the draw animation of a weapon taken back in hand, the
// slot's walks and searches and the blueprint class test.
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_slot_weapon.h"
#include "game/characters/services/game_weapons_item_control.h"

namespace {
WeaponItem* FirearmItem(WeaponHolder* h, uint32_t itemId) { return h && itemId ? WeaponHolder_FindItem(h, itemId) : nullptr; }
Firearm* FirearmOf(WeaponHolder* h, uint32_t itemId) { return Firearm_Cast(FirearmItem(h, itemId)); }
}  // namespace

int32_t GameWeaponService::Firearm_GetLoadedRounds(WeaponHolder* holder, uint32_t itemId) {
  Firearm* f = FirearmOf(holder, itemId);
  return f ? Weapon_GetClipRounds(f) : 0;
}

int32_t GameWeaponService::WeaponItem_StoredClipSize(WeaponHolder* holder, uint32_t itemId) {
  Firearm* f = FirearmOf(holder, itemId);
  return f ? f->clipCapacity : 0;
}

// The player controller's zoom step (zoomIn, zoomOut) is the weapon's
// per-frame zoom update; its signed zoom change is the weapon's zoom step.
bool GameWeaponService::Firearm_ZoomStep(WeaponHolder* holder, uint32_t itemId, bool in, bool out) {
  Firearm* f = FirearmOf(holder, itemId);
  return f && WeaponBase_ZoomUpdate(f, in, out);
}

bool GameWeaponService::Firearm_ZoomBy(WeaponHolder* holder, uint32_t itemId, float value) {
  Firearm* f = FirearmOf(holder, itemId);
  return f && WeaponBase_ZoomStep(f, value);
}

float GameWeaponService::Firearm_CurrentZoom(WeaponHolder* holder, uint32_t itemId) {
  Firearm* f = FirearmOf(holder, itemId);
  return f ? f->zoomFraction : 0.0f;
}

// A character's holder keeps no presentation: the glint is shown by the
// same rifle on its in-world body.
bool GameWeaponService::Weapon_TriggerScopeGlint(WeaponHolder* holder) {
  if (holder && holder->ownerEntity)
    if (GameEntityBody* body = GameEntityBodyRegistry_Find(holder->ownerId))
      if (WeaponHolder* own = body->GetWeaponHolder()) holder = own;
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, kWeaponGroupWeapon) : nullptr;
  Firearm* f = s && s->currentItem ? Firearm_Cast(WeaponSlot_FindItemByStoredId(s, s->currentItem)) : nullptr;
  return f && f->weaponType == 1 && Firearm_ShowGlint(f);
}

uint32_t GameWeaponService::WeaponItem_Class(WeaponHolder* holder, uint32_t itemId) {
  // The item class the player's view, movement and prone tests read is the
  // weapon's type (1 scoped rifle, 2 pistol, 5 special held item, 11
  // binoculars), not the firing class the type maps to (0 for the rifle):
  // answered with that, no rifle was scope-capable. The items of the `item`
  // slot answer theirs too (7 for a grenade), which the grenade choice seeks.
  WeaponItem* w = FirearmItem(holder, itemId);
  return w ? uint32_t(w->weaponType) : GameWeaponsItemControl::WeaponItem_Class(holder, itemId);
}

uint32_t GameWeaponService::WeaponSlot_StepSelectable(WeaponHolder* holder, uint32_t slot, uint32_t fromId,
                                                      bool forward, bool flag) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, slot) : nullptr;
  if (!s) return 0;
  return forward ? WeaponSlot_NextSelectable(s, fromId, true, flag) : WeaponSlot_PreviousSelectable(s, fromId, true, flag);
}

uint32_t GameWeaponService::WeaponSlot_FindItemByDefKey(WeaponHolder* holder, uint32_t group, uint32_t key) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, group) : nullptr;
  WeaponItem* i = s ? WeaponSlot_FindItemByDefinition(s, key) : nullptr;
  return i ? i->id : 0;
}

bool GameWeaponService::WeaponHolder_HasGroup(WeaponHolder* holder, uint32_t group) {
  return holder && WeaponHolder_FindSlot(holder, group);
}

// Ammunition (a key some weapon of the group fires, or with flagA ammunition
// alone) goes to the holder's reserve of it; anything else is an item given
// to the group. The count comes back as what was added.
void GameWeaponService::WeaponSlot_Add(WeaponHolder* holder, uint32_t group, uint32_t id, int32_t* count,
                                       uint32_t flagA, uint32_t /*flagB*/) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, group) : nullptr;
  const int32_t wanted = *count;
  *count = 0;
  if (!s || wanted <= 0 || id == 0) return;
  if (WeaponSlot_FindItemByDefinition(s, id) || flagA) {
    WeaponDef* def = holder->definitions ? WeaponDefTable_Get(holder->definitions, id) : nullptr;
    if (!def) return;
    const uint32_t before = WeaponDef_CurrentAmmo(def);
    WeaponDefTable_AddAmmo(holder->definitions, uint32_t(wanted), id);
    *count = int32_t(WeaponDef_CurrentAmmo(def) - before);
    return;
  }
  int32_t n = wanted;
  if (WeaponSlot_GiveItem(s, id, &n, false, 0)) *count = n;
}

// A definition the group does not hold yet can come in; one it holds takes
// more while it is not full (a firearm: while its ammunition's reserve is
// below the maximum).
bool GameWeaponService::WeaponSlot_CanAdd(WeaponHolder* holder, uint32_t group, uint32_t key, uint32_t /*flags*/) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, group) : nullptr;
  if (!s) return false;
  WeaponItem* i = WeaponSlot_FindItemByDefinition(s, key);
  return !i || i->CanTakeMore();
}

bool GameWeaponService::BlueprintClass_IsWeaponKind(uint32_t key) { return ::BlueprintClass_IsWeaponKind(key); }

uint32_t GameWeaponService::WeaponItem_AnimRequest(WeaponHolder* holder, uint32_t itemId, uint32_t* value) {
  *value = 0;
  WeaponBase* w = WeaponBase_Cast(FirearmItem(holder, itemId));
  return w ? WeaponBase_GetDrawAnim(w, value) : 0;
}

bool GameWeaponService::WeaponItem_CameraFields(WeaponHolder* holder, uint32_t itemId, WeaponCameraFields* out) {
  Firearm* f = FirearmOf(holder, itemId);
  if (!f) return false;
  out->fovFull = f->fovFullZoom;
  out->fovZoom0 = f->fovZoom0;
  out->fovShoulder = f->fovShoulder;
  out->zoom = f->zoomFraction;
  const Vec3* from[5] = {&f->aimOffsetA, &f->aimOffsetB, &f->shoulderOffsets[0], &f->shoulderOffsets[1],
                         &f->shoulderOffsets[2]};
  float* to[5] = {out->aimA, out->aimB, out->shoulderStance0Moving, out->shoulderStance1, out->shoulderStanding};
  for (uint32_t k = 0; k < 5; ++k) {
    to[k][0] = from[k]->x;
    to[k][1] = from[k]->y;
    to[k][2] = from[k]->z;
  }
  return true;
}

bool GameWeaponService::Firearm_UpdateAimPoint(WeaponHolder* holder, uint32_t itemId, float* outXyz) {
  Firearm* f = FirearmOf(holder, itemId);
  if (!f) return false;
  ::Firearm_UpdateAimPoint(f);
  outXyz[0] = f->aimPoint.x;
  outXyz[1] = f->aimPoint.y;
  outXyz[2] = f->aimPoint.z;
  return true;
}
