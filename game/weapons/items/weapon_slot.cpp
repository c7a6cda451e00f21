// The weapon slot: its items in (priority, id) order, the five-state switch
// that holsters the current item, waits and draws the next one, and the
// slot's messages and records.
#include <cstring>
#include <new>

#include "animation/services/game_weapons_records.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/weapons/firing/firearm_ammo.h"
#include "game/weapons/items/weapon_holder.h"
#include "network/base/net_game.h"
#include "game/weapons/items/weapon_slot_weapon.h"
#include "network/base/net_message.h"

namespace {
WeaponItem* ItemAt(AvlMapNode* n) { return static_cast<WeaponItem*>(n->value); }

WeaponItem* SlotItem(const WeaponSlot* s, uint32_t id) {
  return id ? static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, id)) : nullptr;
}

// Walks a snapshot of the item map and skips entries whose value is null. The callback has no way
// to stop the walk, so searches built on it test for an earlier hit themselves.
template <typename Fn>
void ForEachItem(WeaponSlot* s, Fn fn) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &s->items);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap))
    if (n->value) fn(ItemAt(n));
  AvlMapSnapshot_Release(&snap);
}

// Only records a request: SwitchStep applies it at the start of its next run. A second request
// before then overwrites the first.
void Change(WeaponSlot* s, uint32_t next) {
  s->nextState = next;
  s->flags |= kSlotChangePending;
}

void PostSlotPair(WeaponSlot* s, uint16_t type, uint32_t itemId) {
  const uint32_t payload[2] = {s->slotId, itemId};
  WeaponHolder_PostToOwner(s->holder, type, payload, sizeof(payload), s->holder->ownerId);
}

// A switch machine that starts over: what was current belongs to items the
// reader replaces.
void ResetSwitch(WeaponSlot* s) {
  // Clearing retryItem as well keeps a switch told before the record from being applied over the
  // item the record names.
  s->previousItem = s->currentItem = s->pendingItem = s->retryItem = 0;
  s->state = s->nextState = 0;
  s->flags &= ~kSlotChangePending;
  s->stateTime = 0.0f;
}

// (priority, id) of an item, compared as one 64-bit key.
int64_t OrderKey(const WeaponItem* i) { return (int64_t(i->priority) << 32) | int64_t(i->id); }
}  // namespace

// The slot enters the holder's map while it is being constructed. inHolder remembers whether that
// worked, and the destructor relies on it.
WeaponSlot::WeaponSlot(WeaponHolder* h, uint32_t id, uint32_t k) : holder(h), slotId(id), kind(k) {
  inHolder = AvlMap_Insert(&h->slots, id, this) != nullptr;
}

WeaponSlot::~WeaponSlot() {
  WeaponSlot_DeleteAllItems(this);
  AvlMap_Destroy(&items);
  // A slot that never got into the map must not remove the entry stored under its id, since that
  // entry is not its own.
  if (inHolder) {
    if (void** v = AvlMap_Find(&holder->slots, slotId); v && *v == this) *v = nullptr;
    AvlMap_Remove(&holder->slots, slotId);
  }
}

// With variant set, the kind argument is ignored, because WeaponSlotWeapon passes kind 0 itself.
// Returns null when the allocation fails; a slot the holder's map did not accept is still
// returned, with inHolder false.
WeaponSlot* WeaponSlot_Create(WeaponHolder* h, uint32_t slotId, uint32_t kind, bool variant) {
  // The weapon-slot variant is the slot of firearms (kind 0, flag bit 1).
  if (variant) return new (std::nothrow) WeaponSlotWeapon(h, slotId);
  return new (std::nothrow) WeaponSlot(h, slotId, kind);
}

void WeaponSlot_DeleteAllItems(WeaponSlot* s) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &s->items);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    WeaponItem* i = ItemAt(n);
    if (!i) continue;
    // The entry is emptied before the delete so that the map never holds a pointer to a deleted
    // item. The node itself goes last, because its key is still needed for the removal.
    n->value = nullptr;
    i->inSlot = false;
    delete i;
    AvlMap_Remove(&s->items, n->key);
  }
  AvlMapSnapshot_Release(&snap);
}

WeaponItem* WeaponSlot_FindItemByStoredId(const WeaponSlot* s, uint32_t itemId) { return SlotItem(s, itemId); }

// Returns false when the slot has no such item. The ids kept by the switch are not cleared here:
// if the current item is removed while in state 4, SwitchStep finds nothing under its id and
// requests state 0, which empties currentItem.
bool WeaponSlot_RemoveItem(WeaponSlot* s, uint32_t itemId) {
  void** v = AvlMap_Find(&s->items, itemId);
  if (!v || !*v) return false;
  WeaponItem* i = static_cast<WeaponItem*>(*v);
  *v = nullptr;
  i->inSlot = false;
  delete i;
  return AvlMap_Remove(&s->items, itemId);
}

uint32_t WeaponSlot_StoredCurrent(const WeaponSlot* s) {
  // The latest intention wins, so a record written in the middle of a switch names its target.
  // With current 5, pending 7 and no retry the result is 7.
  return s->retryItem ? s->retryItem : s->pendingItem ? s->pendingItem : s->currentItem;
}

// ---- selection ----------------------------------------------------------------

bool WeaponSlot_Select(WeaponSlot* s, uint32_t itemId, bool immediate) {
  WeaponHolder* h = s->holder;
  // Switch itself posts the result to the owner when this machine has authority.
  if (WeaponHolder_HasAuthority(h)) return WeaponSlot_Switch(s, itemId, immediate, true, false);
  // A copy of a body another machine decides for (a client's copy of the
  // level's soldiers) shows the choice and asks nobody: the owner sends its own.
  if (WeaponHolder_IsOtherMachinesCopy(h))
    return WeaponSlot_Switch(s, itemId, true, false, false);
  // Until WeaponSlot_WriteState has set `sent`, the choice is applied locally. Afterwards it
  // becomes a request to the authority, and the true returned below means that the request was
  // posted, not that the switch happened.
  if (h->ownerEntity && !s->sent) return WeaponSlot_Switch(s, itemId, true, true, false);
  PostSlotPair(s, immediate ? kMsgSlotSelectNow : kMsgSlotSelect, itemId);
  return true;
}

// False means that the request was refused and may be tried again; HandleMessage keeps such an id
// in retryItem. True also covers requests with nothing to do: the item is already pending or
// current, or the slot is in state 1, 2 or 3 with no pending id.
bool WeaponSlot_Switch(WeaponSlot* s, uint32_t itemId, bool immediate, bool broadcast, bool takeOverDrawn) {
  // An empty pending id stands for no switch under way (a deselect, id 0,
  // must still run).
  if (s->pendingItem != 0 && itemId == s->pendingItem) return true;
  if (s->pendingItem != 0) return false;
  if (itemId == s->currentItem) return true;
  if (s->state != 0 && s->state != 4) return true;
  if (!s->MaySwitch()) return false;
  WeaponItem* cur = SlotItem(s, s->currentItem);
  WeaponItem* next = SlotItem(s, itemId);
  uint16_t type;
  if (immediate) {
    // The immediate path skips states 1 to 3, so both items must agree on the spot: the current
    // one to leave and the next one to be ready. Id 0 finds no next item, so only the stepwise
    // path can empty the hands.
    if (cur && (WeaponItem_PollState(cur, true) & 0xFF) == 0) return false;
    if (!next || !WeaponItem_GetState(next, true)) return false;
    s->previousItem = s->currentItem;
    s->currentItem = itemId;
    s->pendingItem = 0;
    Change(s, 4);
    type = kMsgSlotSwitchNow;
  } else {
    // currentItem stays as it is while the old item is being put away; OnStateChange moves the
    // pending id over later. For a deselect the pending id is 0, and state 1 then leads to state 0
    // instead of 2.
    s->pendingItem = itemId;
    if (cur && WeaponItem_S(cur) != 0) {
      Change(s, 1);
    } else if (next) {
      if (takeOverDrawn && WeaponItem_S(next) != 0) {
        // The item becomes both current and pending, so the machine first puts it away through
        // state 1 and then draws it again through states 2 and 3.
        s->currentItem = itemId;
        Change(s, 1);
      } else {
        Change(s, 3);
      }
    }
    type = kMsgSlotSwitch;
  }
  // Without authority nothing is posted even when broadcast is true, so a machine that applies a
  // told switch does not echo it.
  if (broadcast && WeaponHolder_HasAuthority(s->holder)) PostSlotPair(s, type, itemId);
  return true;
}

// Runs once per frame: retry, apply requested changes, check the current state, step the items,
// then advance the clock. A full switch from item 5 to 7 passes through states 4, 1, 2, 3 and 4,
// and since the checks only request the next state, each change is applied on a later call.
void WeaponSlot::SwitchStep() {
  // A switch the authority told that could not be applied yet is tried
  // again once the slot rests (idle or ready), where it can be taken up;
  // while switching the request would only be ignored and lost.
  if (retryItem && (state == 0 || state == 4) && !(flags & kSlotChangePending) && pendingItem == 0 &&
      WeaponSlot_Switch(this, retryItem, false, true, false))
    retryItem = 0;
  // The flag is cleared before OnStateChange so that a change requested inside it is noticed. In
  // that case `state` keeps its old value and the loop runs again with the newer target.
  while (flags & kSlotChangePending) {
    flags &= ~kSlotChangePending;
    stateTime = 0.0f;
    const uint32_t from = state, to = nextState;
    OnStateChange(from, to);
    if (!(flags & kSlotChangePending)) state = to;
  }
  // Looked up after the loop, because OnStateChange may have made another item current.
  WeaponItem* cur = SlotItem(this, currentItem);
  switch (state) {
    case 0:
      // An item that is current while the slot rests in state 0 is drawn, without a new selection.
      if (cur) Change(this, 3);
      break;
    case 1:
      if (!cur) {
        Change(this, 2);
      } else if (WeaponItem_S(cur) == 8) {
      } else if (WeaponItem_S(cur) != 0) {
        // The owner's permission to put a weapon away mid-move belongs to
        // the actor; nothing holds the holster back until it answers.
        WeaponItem_PollState(cur, false);
      } else {
        // With a pending item in the slot the switch goes on to the wait. Without one, as after a
        // deselect, it ends in state 0 with empty hands.
        Change(this, SlotItem(this, pendingItem) ? 2 : 0);
      }
      break;
    case 2:
      // stateTime is 0 on entry and grows at the end of each call. With a switchDelay of 0.25 and
      // frames of 0.125 the checks see 0, 0.125 and 0.25, so the third one requests the draw.
      if (stateTime >= switchDelay) Change(this, 3);
      break;
    case 3:
      if (!cur) Change(this, 0);
      else if (WeaponItem_S(cur) != 1) Change(this, 4);
      break;
    case 4:
      if (!cur) Change(this, 0);
      break;
    default:
      break;
  }
  ForEachItem(this, [](WeaponItem* i) { i->Step(); });
  if (!(flags & kSlotWeaponVariant)) {
    WeaponItem* now = SlotItem(this, currentItem);
    // When such an item runs empty, the slot returns to the previous item if that is still here
    // and not empty; otherwise it selects id 0 and holds nothing. Slots of the weapon variant keep
    // their empty weapon.
    if (now && (now->useFlags & 1u) && now->IsEmpty()) {
      WeaponItem* back = SlotItem(this, previousItem);
      WeaponSlot_Select(this, back && !back->IsEmpty() ? previousItem : 0, false);
    }
  }
  stateTime += WeaponItems_FrameDelta();
}

// Moves the ids and drives the items when a state is entered. It runs before SwitchStep stores the
// new state, so `state` still holds the old one here.
void WeaponSlot::OnStateChange(uint32_t oldState, uint32_t newState) {
  WeaponItem* cur = SlotItem(this, currentItem);
  switch (newState) {
    case 0:
      if (oldState == 4 && cur) WeaponItem_PollState(cur, true);
      previousItem = currentItem;
      currentItem = pendingItem;
      pendingItem = 0;
      break;
    case 1:
      if (cur) WeaponItem_PollState(cur, false);
      break;
    case 2:
      // The hand-over happens on entering the wait, so from here on currentItem names the incoming
      // item and previousItem the one just put away.
      previousItem = currentItem;
      currentItem = pendingItem;
      pendingItem = 0;
      break;
    case 3:
      // A draw from empty hands comes here without passing state 2, so the pending id is moved
      // over now. After state 2 it has already been moved.
      if (currentItem == 0) {
        currentItem = pendingItem;
        pendingItem = 0;
      }
      if (WeaponItem* c = SlotItem(this, currentItem)) WeaponItem_GetState(c, false);
      break;
    case 4:
      if (oldState == 0 && cur) WeaponItem_GetState(cur, true);
      // A pending id left set would make Switch refuse each request for another item.
      pendingItem = 0;
      break;
    default:
      break;
  }
}

// ---- items -------------------------------------------------------------------------

bool WeaponSlot_GiveItem(WeaponSlot* s, uint32_t itemId, int32_t* inOutCount, bool flag, int32_t mode) {
  bool given;
  if (WeaponItem* i = WeaponSlot_FindItemByStoredId(s, itemId)) {
    const int32_t added = i->AddCount(*inOutCount, mode);
    *inOutCount = added;
    given = added > 0;
  } else {
    given = s->GiveNewItem(itemId, inOutCount, flag);
  }
  if (!given) return false;
  if (WeaponHolder_HasAuthority(s->holder)) {
    // Bits 0 to 9 hold the count, bits 10 to 19 the second count and bit 20 the flag, so each
    // count has room for 0 to 1023. Counts 30 and 12 with the flag set pack to 1060894.
    const uint32_t packed = (uint32_t(s->GetItemCount(itemId)) & 0x3FFu) |
                            ((uint32_t(s->SecondCount(itemId)) & 0x3FFu) << 10) | (flag ? 1u << 20 : 0u);
    const uint32_t payload[3] = {s->slotId, itemId, packed};
    WeaponHolder_PostToOwner(s->holder, kMsgSlotGive, payload, sizeof(payload), s->holder->ownerId);
  }
  return true;
}

bool WeaponSlot_CanTakeMore(WeaponSlot* s, uint32_t itemId, bool /*flag*/) {
  // Without authority the answer is no, whatever the item holds. With it, an item the slot lacks
  // can be taken.
  if (!WeaponHolder_HasAuthority(s->holder)) return false;
  WeaponItem* i = WeaponSlot_FindItemByStoredId(s, itemId);
  return !i || i->CanTakeMore();
}

int32_t WeaponSlot::GetItemCount(uint32_t itemId) {
  WeaponItem* i = SlotItem(this, itemId);
  return i ? i->GetCount() : 0;
}

bool WeaponSlot::CanSelect(uint32_t itemId, bool flag) {
  WeaponItem* i = SlotItem(this, itemId);
  if (!i) return false;
  return (flags & kSlotWeaponVariant) ? true : i->IsSelectable(flag);
}

bool WeaponSlot::GiveNewItem(uint32_t itemId, int32_t* inOutCount, bool /*flag*/) {
  WeaponItem* i = WeaponItem_Create(itemId, this);
  if (!i) return false;
  i->SetCount(*inOutCount);
  *inOutCount = i->GetCount();
  return true;
}

WeaponItem* WeaponSlot::CreateItem(uint32_t itemKind, uint32_t itemId) {
  // Null tells ReadSlotItems to skip the record. Kinds 0 and 5 are made by the override in
  // WeaponSlotWeapon.
  if (itemKind < 2 || itemKind > 4) return nullptr;
  return WeaponItem_Create(itemId, this);
}

void WeaponSlot::ReadyCurrent() {
  if (WeaponItem* i = SlotItem(this, currentItem)) WeaponItem_GetState(i, true);
}

void WeaponSlot::PollCurrent() {
  if (WeaponItem* i = SlotItem(this, currentItem)) WeaponItem_PollState(i, true);
}

void WeaponSlot::Update() {
  ForEachItem(this, [](WeaponItem* i) { i->Update(); });
}

// Turning on detaches all items and sets their counts to 0; turning off detaches just the current
// one. Neither touches the switch state or the stored ids.
bool WeaponSlot::Activate(bool on) {
  if (on) {
    ForEachItem(this, [](WeaponItem* i) {
      i->Detach();
      i->SetCount(0);
    });
  } else if (WeaponItem* i = SlotItem(this, currentItem)) {
    i->Detach();
  }
  return true;
}

// Compares the item's priority and returns the id of the first match in the walk, or 0 when there
// is none.
uint32_t WeaponSlot_FindItemIdByClass(WeaponSlot* s, int32_t value) {
  uint32_t found = 0;
  ForEachItem(s, [&](WeaponItem* i) {
    if (!found && i->priority == value) found = i->id;
  });
  return found;
}

WeaponItem* WeaponSlot_FindItemOfKind2(WeaponSlot* s) {
  WeaponItem* found = nullptr;
  ForEachItem(s, [&](WeaponItem* i) {
    if (!found && i->kind == 2) found = i;
  });
  return found;
}

WeaponItem* WeaponSlot_FindItemByQuery(WeaponSlot* s, uint32_t key) {
  WeaponItem* found = nullptr;
  ForEachItem(s, [&](WeaponItem* i) {
    if (!found && i->MatchesQuery(key)) found = i;
  });
  return found;
}

// ---- order -------------------------------------------------------------------------

namespace {
// The item with the lowest key above `above` (above: false = the lowest of
// all), or the highest below `below` when downward.
uint32_t OrderedNeighbour(WeaponSlot* s, const WeaponItem* from, bool upward) {
  const WeaponItem* best = nullptr;
  ForEachItem(s, [&](WeaponItem* i) {
    const int64_t k = OrderKey(i);
    // The strict bound leaves out `from` itself. With the (priority, id) pairs (1, 900), (2, 7)
    // and (2, 9), the upward neighbour of 900 is 7, and 9 has none, which gives 0. The map is
    // keyed by id alone, so the whole slot is scanned for each step.
    if (from && (upward ? k <= OrderKey(from) : k >= OrderKey(from))) return;
    if (!best || (upward ? k < OrderKey(best) : k > OrderKey(best))) best = i;
  });
  return best ? best->id : 0;
}
}  // namespace

uint32_t WeaponSlot_FirstItem(WeaponSlot* s) { return OrderedNeighbour(s, nullptr, true); }
uint32_t WeaponSlot_LastItem(WeaponSlot* s) { return OrderedNeighbour(s, nullptr, false); }

uint32_t WeaponSlot_NextItem(WeaponSlot* s, uint32_t itemId) {
  const WeaponItem* from = SlotItem(s, itemId);
  // An id of 0, or one no longer in the slot, starts over at the first item.
  return from ? OrderedNeighbour(s, from, true) : WeaponSlot_FirstItem(s);
}

uint32_t WeaponSlot_PreviousItem(WeaponSlot* s, uint32_t itemId) {
  const WeaponItem* from = SlotItem(s, itemId);
  return from ? OrderedNeighbour(s, from, false) : WeaponSlot_LastItem(s);
}

namespace {
// Looks beyond itemId towards the end of the order, then, with wrap, from the other end up to
// itemId, which is itself never returned. In the order 900, 7, 9, going upward from 9 with wrap
// tests 900 and then 7. Returns 0 when nothing qualifies.
uint32_t WalkSelectable(WeaponSlot* s, uint32_t itemId, bool wrap, bool flag, bool upward) {
  auto step = [&](uint32_t id) { return upward ? WeaponSlot_NextItem(s, id) : WeaponSlot_PreviousItem(s, id); };
  const uint32_t total = uint32_t(s->items.count);
  uint32_t id = step(itemId);
  for (uint32_t n = 0; id && n <= total; ++n, id = step(id))
    if (s->CanSelect(id, flag)) return id;
  if (!wrap) return 0;
  id = upward ? WeaponSlot_FirstItem(s) : WeaponSlot_LastItem(s);
  for (uint32_t n = 0; id && id != itemId && n <= total; ++n, id = upward ? WeaponSlot_NextItem(s, id)
                                                                          : WeaponSlot_PreviousItem(s, id))
    if (s->CanSelect(id, flag)) return id;
  return 0;
}
}  // namespace

uint32_t WeaponSlot_NextSelectable(WeaponSlot* s, uint32_t itemId, bool wrap, bool flag) {
  return WalkSelectable(s, itemId, wrap, flag, true);
}

uint32_t WeaponSlot_PreviousSelectable(WeaponSlot* s, uint32_t itemId, bool wrap, bool flag) {
  return WalkSelectable(s, itemId, wrap, flag, false);
}

// ---- messages ---------------------------------------------------------------------

bool WeaponSlot::HandleMessage(NetMessage* m) {
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  auto word = [&](uint32_t at) {
    uint32_t v = 0;
    // A payload that is missing or too short reads as 0. The copy avoids any demand on the
    // payload's alignment.
    if (p && m->payloadLength >= at + 4) std::memcpy(&v, p + at, 4);
    return v;
  };
  const bool authority = WeaponHolder_HasAuthority(holder);
  switch (m->type) {
    case kMsgSlotSwitch:
    case kMsgSlotSwitchNow: {
      if (authority) return true;
      const uint32_t id = word(4);
      // The authority's choice must not be lost when it cannot be applied now, for instance while
      // another switch is pending. SwitchStep tries the kept id again, as a stepwise switch.
      if (!WeaponSlot_Switch(this, id, m->type == kMsgSlotSwitchNow, true, false)) retryItem = id;
      return true;
    }
    case kMsgSlotSelect:
    case kMsgSlotSelectNow:
      // Here the authority answers a request posted by WeaponSlot_Select; the resulting switch is
      // posted back to the owner.
      if (authority) WeaponSlot_Select(this, word(4), m->type == kMsgSlotSelectNow);
      return true;
    default:
      break;
  }
  bool result = false;
  bool toOne = false;
  switch (m->type) {
    case kMsgItemSubState:
    case kMsgItemRequest:
    case kMsgItemAction:
    case kMsgItemUse:
    case kMsgItemFire:
    case kMsgSlotGive:
    case kMsgItemEmptied:
    case kGameMsgAmmoResyncA:
    case kGameMsgAmmoResyncB:
      toOne = true;
      break;
    default:
      break;
  }
  if (toOne) {
    // These messages carry the slot id at offset 0 and the item id at offset 4, so at least 8
    // bytes are needed to find the item.
    if (p && m->payloadLength >= 8)
      if (WeaponItem* i = SlotItem(this, word(4))) result = i->HandleMessage(m);
  } else {
    // The item's handler stands before `|| result` so that it runs even after another item has
    // taken the message.
    ForEachItem(this, [&](WeaponItem* i) { result = i->HandleMessage(m) || result; });
  }
  if (m->type == kMsgSlotGive && !result) {
    if (!authority && p && m->payloadLength >= 12) {
      const uint32_t packed = word(8);
      // Both counts are added into one amount, 30 and 12 giving 42, and the item or GiveNewItem
      // divides it again.
      int32_t n = int32_t((packed & 0x3FFu) + ((packed >> 10) & 0x3FFu));
      const uint32_t id = word(4);
      if (WeaponItem* i = WeaponSlot_FindItemByStoredId(this, id)) i->AddCount(n, 1);
      else GiveNewItem(id, &n, (packed >> 20) & 1u);
    }
    return true;
  }
  return result;
}

// ---- records -----------------------------------------------------------------------

void WeaponSlot::WriteCheckpoint(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kWeaponSlotVersion);
  // The count comes from the map while the walk skips null values, so the two agree only as long
  // as no entry is left without an item. ReadCheckpoint depends on this exact order of fields.
  ChunkWriter_WriteU32(w, uint32_t(items.count));
  ChunkWriter_WriteU32(w, WeaponSlot_StoredCurrent(this));
  ChunkWriter_WriteU32(w, preferredItem);
  ForEachItem(this, [&](WeaponItem* i) {
    ChunkWriter_WriteU32(w, i->kind);
    ChunkWriter_WriteU32(w, i->id);
    i->WriteCheckpoint(w);
  });
}

namespace {
// The items of a record: existing ones read their record, missing ones are
// made by kind; a record that no item takes is skipped so the stream stays
// in step.
bool ReadSlotItems(WeaponSlot* s, ChunkReader* r, uint32_t count, bool checkpoint) {
  RecordReader in{r};
  for (uint32_t n = 0; n < count; ++n) {
    uint32_t kind = in.U32();
    const uint32_t id = in.U32();
    if (!in.ok) return false;
    // In checkpoints, kind 1 is read as kind 0, which the weapon variant can create.
    if (checkpoint && kind == 1) kind = 0;
    WeaponItem* i = SlotItem(s, id);
    const bool made = !i;
    if (!i) i = s->CreateItem(kind, id);
    bool ok;
    if (i && i->inSlot) {
      ok = checkpoint ? i->ReadCheckpoint(r) : i->ReadState(r);
      // A weapon made here gets its presentation (its models and, for a
      // firearm, its effects) once its record is read, as one added by a
      // loadout does.
      if (ok && made)
        if (WeaponBase* w = WeaponBase_Cast(i)) w->OnAddedToSlot();
    } else {
      // An item that was created but did not get into the slot has no other owner here, so it is
      // deleted before its record is skipped.
      if (i) delete i;
      // Firearm records have their own layout, so the skip must match the kind or the next item
      // would be read from the wrong place.
      if ((s->flags & kSlotWeaponVariant) && WeaponSlot_KindIsFirearm(kind, checkpoint))
        ok = checkpoint ? Firearm_SkipCheckpoint(r) : Firearm_SkipState(r);
      else ok = checkpoint ? WeaponItem_SkipCheckpoint(r) : WeaponItem_SkipState(r);
    }
    if (!ok) return false;
  }
  return true;
}
}  // namespace

bool WeaponSlot::ReadCheckpoint(ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  // A wrong version is rejected before anything in the slot changes. Later failures can leave some
  // items already read.
  if (!in.ok || version != kWeaponSlotVersion) return false;
  const uint32_t count = in.U32();
  const uint32_t current = in.U32();
  const uint32_t preferred = in.U32();
  if (!in.ok) return false;
  preferredItem = preferred;
  ResetSwitch(this);
  if (!ReadSlotItems(this, r, count, true)) return false;
  // Selected only after the items exist, since an immediate switch needs the item in the slot.
  WeaponSlot_Select(this, current, true);
  return true;
}

void WeaponSlot_WriteState(WeaponSlot* s, ChunkWriter* w) {
  // From now on WeaponSlot_Select on a machine without authority asks instead of switching by
  // itself.
  s->sent = 1;
  ChunkWriter_WriteU32(w, uint32_t(s->items.count));
  ChunkWriter_WriteU32(w, WeaponSlot_StoredCurrent(s));
  ChunkWriter_WriteU32(w, s->preferredItem);
  ForEachItem(s, [&](WeaponItem* i) {
    ChunkWriter_WriteU32(w, i->kind);
    ChunkWriter_WriteU32(w, i->id);
    i->WriteState(w);
  });
}

bool WeaponSlot_ReadState(WeaponSlot* s, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t count = in.U32();
  const uint32_t current = in.U32();
  const uint32_t preferred = in.U32();
  if (!in.ok) return false;
  s->preferredItem = preferred;
  ResetSwitch(s);
  if (!ReadSlotItems(s, r, count, false)) return false;
  // Calls Switch directly because Select could post a request for what the record already settles.
  // A refused switch does not make the read fail.
  WeaponSlot_Switch(s, current, true, true, false);
  return true;
}
