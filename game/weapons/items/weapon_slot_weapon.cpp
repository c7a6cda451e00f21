// The `weapon` slot's own operations and the slot selections and searches
// the weapons use.
#include "game/weapons/items/weapon_slot_weapon.h"

#include <climits>
#include <new>

#include "animation/services/engine_entity_service.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/items/weapon_base.h"

namespace {
WeaponItem* WeaponSlotItemAt(const WeaponSlot* s, uint32_t id) {
  return id ? static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, id)) : nullptr;
}

template <typename Fn>
WeaponItem* FindFirst(WeaponSlot* s, Fn match) {
  WeaponItem* found = nullptr;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &s->items);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    WeaponItem* i = static_cast<WeaponItem*>(n->value);
    if (i && match(i)) {
      found = i;
      // Leaves only the loop, so the snapshot is released on a match too.
      break;
    }
  }
  AvlMapSnapshot_Release(&snap);
  return found;
}

void SwitchTo(WeaponSlot* s, uint32_t next) {
  s->nextState = next;
  s->flags |= kSlotChangePending;
}

// Narrows without wrapping: 3000000000 becomes 2147483647.
int32_t ClampCountToInt(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
}  // namespace

// The flag makes the base code keep empty weapons in hand and choose the firearm layout when it
// skips records.
WeaponSlotWeapon::WeaponSlotWeapon(WeaponHolder* h, uint32_t id) : WeaponSlot(h, id, 0) { flags |= kSlotWeaponVariant; }

void WeaponSlotWeapon::SwitchStep() {
  WeaponSlot::SwitchStep();
  WeaponItem* cur = WeaponSlotItemAt(this, currentItem);
  // Tested after the base step, so a change applied in this call already counts. The trigger fires
  // on each step while the condition holds, not once per draw.
  if (cur && cur->weaponType == 11 && holder->ownerEntity && WeaponHolder_OwnerQueryA(holder))
    EngineEntityService_Get()->ActionTrigger_FireByKey(kWeaponTypeTriggerKey);
}

int32_t WeaponSlotWeapon::GetItemCount(uint32_t itemId) {
  WeaponItem* i = WeaponSlotItemAt(this, itemId);
  // The count is the reserve kept in the holder's definitions under the ammunition key, so weapons
  // with the same key report the same number. Without an item, a table or a definition it is 0.
  WeaponDef* def = i && holder->definitions ? WeaponDefTable_Find(holder->definitions, i->AmmunitionKey()) : nullptr;
  return def ? ClampCountToInt(int64_t(WeaponDef_CurrentAmmo(def))) : 0;
}

int32_t WeaponSlotWeapon::SecondCount(uint32_t itemId) {
  WeaponBase* w = WeaponBase_Cast(WeaponSlotItemAt(this, itemId));
  // The rounds in the clip, sent beside the reserve in the give message. An item that is not a
  // weapon has 0.
  return w ? w->GetClipRounds() : 0;
}

bool WeaponSlotWeapon::CanSelect(uint32_t itemId, bool forced) {
  WeaponItem* i = WeaponSlotItemAt(this, itemId);
  if (!i) return false;
  // A weapon left out of cycling can still be chosen when the caller forces it and the weapon
  // allows that; forcing alone is not enough.
  if (WeaponBase* w = WeaponBase_Cast(i); w && w->skipWhenCycling && !(forced && w->selectableWhenForced))
    return false;
  return (flags & kSlotWeaponVariant) ? true : i->IsSelectable(forced);
}

// Adds the weapon, removes one of the same class, shares out the ammunition and starts the draw.
// inOutCount returns the rounds that found a place when the item is a firearm, and is left alone
// otherwise.
bool WeaponSlotWeapon::GiveNewItem(uint32_t itemId, int32_t* inOutCount, bool dropOld) {
  WeaponItem* given = WeaponSlotItemAt(this, itemId);
  bool isNew = false;
  if (!given) {
    given = Weapon_Create(itemId, this);
    if (!given) return false;
    isNew = true;
  }
  WeaponBase* weapon = WeaponBase_Cast(given);
  // The weapon of the same class that the new one replaces.
  WeaponItem* old = nullptr;
  if (isNew && weapon)
    old = FindFirst(this, [&](WeaponItem* i) {
      WeaponBase* w = WeaponBase_Cast(i);
      return i->id != itemId && w && w->weaponClass == weapon->weaponClass;
    });
  if (old) {
    // The old reserve is emptied only when the new weapon uses another key; with a shared key it
    // would be the new weapon's own ammunition.
    const bool keysDiffer = old->AmmunitionKey() != given->AmmunitionKey();
    const bool wasCurrent = old->id == currentItem;
    if (holder->ownerEntity && holder->character && dropOld)
      WeaponActorOps_Get()->DropWeapon(holder->character, old->id, keysDiffer, wasCurrent);
    if (keysDiffer && holder->definitions)
      if (WeaponDef* def = WeaponDefTable_Find(holder->definitions, old->AmmunitionKey()); def && !def->unlimited)
        def->ammo = 0;
    // With no current item, the selection below treats the hands as empty and state 3 takes the
    // new weapon straight from pendingItem.
    if (wasCurrent) currentItem = 0;
    if (old != given) {
      old->Detach();
      // Must come last, since the drop and the ammunition key above still need the old weapon.
      WeaponSlot_RemoveItem(this, old->id);
    }
  }
  // Ammunition: the clip first, the rest to the reserve.
  if (Firearm* f = Firearm_Cast(given)) {
    const int32_t capacity = Weapon_GetClipCapacity(f);
    if (*inOutCount < 0) *inOutCount = 0;  // no clip holds fewer than none
    int64_t taken;
    if (*inOutCount < capacity) {
      Weapon_SetClipRounds(f, *inOutCount);
      taken = *inOutCount;
    } else {
      Weapon_SetClipRounds(f, capacity);
      taken = capacity;
      if (WeaponDefTable* t = holder->definitions) {
        const int64_t surplus = int64_t(*inOutCount) - capacity;
        WeaponDef* def = WeaponDefTable_Get(t, given->AmmunitionKey());
        // The gain is measured, because the reserve may accept less than it is offered. With a
        // capacity of 30 and 100 rounds given, the clip takes 30 and 70 are offered; if the
        // reserve grows by 50, the result is 80.
        const uint64_t before = def ? WeaponDef_CurrentAmmo(def) : 0;
        if (def && surplus > 0) {
          WeaponDefTable_AddAmmo(t, surplus > UINT32_MAX ? UINT32_MAX : uint32_t(surplus), given->AmmunitionKey());
          taken += int64_t(WeaponDef_CurrentAmmo(def)) - int64_t(before);
        }
      }
    }
    *inOutCount = ClampCountToInt(taken);
  }
  if (isNew && weapon) weapon->OnAddedToSlot();
  // Selection.
  if (pendingItem || itemId == currentItem || (state != 0 && state != 4) || !MaySwitch()) return true;
  pendingItem = itemId;
  WeaponItem* cur = WeaponSlotItemAt(this, currentItem);
  if (cur && WeaponItem_S(cur) != 0) {
    SwitchTo(this, 1);
  } else if (isNew || WeaponItem_S(given) == 0) {
    SwitchTo(this, 3);
  } else {
    // Made current first, so that state 1 puts away this very weapon before it is drawn again.
    currentItem = itemId;
    SwitchTo(this, 1);
  }
  return true;
}

void WeaponSlotWeapon::OnStateChange(uint32_t oldState, uint32_t newState) {
  Actor* a = holder->actor;
  WeaponActorOps* ops = WeaponActorOps_Get();
  if (newState == 1) {
    // An actor that handles weapon changes puts the weapon away itself. Leaving out the base call
    // loses no bookkeeping, since for state 1 it only polls the current item.
    if (a && ops->HandlesWeaponChanges(a)) ops->PutHeldWeaponAway(a);
    else WeaponSlot::OnStateChange(oldState, newState);
    return;
  }
  // The base goes first because on entering state 3 it may move the pending id to currentItem, and
  // the draw animation below is taken from that item.
  WeaponSlot::OnStateChange(oldState, newState);
  if (newState != 3 || !a) return;
  if (WeaponBase* w = WeaponBase_Cast(WeaponSlotItemAt(this, currentItem))) {
    uint32_t delta = 0;
    const uint32_t anim = WeaponBase_GetDrawAnim(w, &delta);
    ops->FillSwitchAnim(a, anim, delta);
  }
}

WeaponItem* WeaponSlotWeapon::CreateItem(uint32_t itemKind, uint32_t itemId) {
  // Kinds 0 and 5 are weapons; the base makes 2 to 4 and returns null for the rest.
  if (itemKind == 0 || itemKind == 5) return Weapon_Create(itemId, this);
  return WeaponSlot::CreateItem(itemKind, itemId);
}

// ---- the base slot's selections and searches -------------------------------------

bool WeaponSlot_SelectPreviousItem(WeaponSlot* s) { return WeaponSlot_Select(s, s->previousItem, false); }

bool WeaponSlot_SelectNext(WeaponSlot* s, bool wrap, bool forced) {
  // When no other item qualifies the walk yields 0, which Select takes as a request to hold
  // nothing.
  return WeaponSlot_Select(s, WeaponSlot_NextSelectable(s, s->currentItem, wrap, forced), false);
}

bool WeaponSlot_SelectPrevious(WeaponSlot* s, bool wrap, bool forced) {
  return WeaponSlot_Select(s, WeaponSlot_PreviousSelectable(s, s->currentItem, wrap, forced), false);
}

WeaponItem* WeaponSlot_FindItemByDefinition(WeaponSlot* s, uint32_t key) {
  // Several weapons may share an ammunition key; the first in the walk is returned, or null when
  // none matches.
  return FindFirst(s, [&](WeaponItem* i) { return i->AmmunitionKey() == key; });
}

WeaponItem* WeaponSlot_FindItemByWeaponType(WeaponSlot* s, int32_t type) {
  return FindFirst(s, [&](WeaponItem* i) { return i->weaponType == type; });
}
