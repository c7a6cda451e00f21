// The weapon service's equipment answers: the characters' holders, their
// loadout calls and their queries, over the holder, slots and items here.
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "game/characters/actor/actor.h"
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "animation/services/game_weapons_holders.h"

namespace {
// Guards and forwards the equipment calls: a holder, slot or item is looked up by id, and a
// missing one ends the call with 0, false, null or no effect. Calls that name an actor go through
// its weapon slot's current item instead of an item id. The create calls hand out holders that
// WeaponHolder_Destroy frees. Load and save keep the stream in step even for an owner without a
// holder.
WeaponSlot* Slot(WeaponHolder* h, uint32_t slotId) { return h ? WeaponHolder_FindSlot(h, slotId) : nullptr; }
WeaponItem* Item(WeaponHolder* h, uint32_t itemId) { return h && itemId ? WeaponHolder_FindItem(h, itemId) : nullptr; }

// The item in the actor's weapon slot.
WeaponItem* HeldItem(Actor* a) {
  WeaponSlot* s = a ? Slot(a->weaponHolder, kWeaponGroupWeapon) : nullptr;
  // A currentItem of 0 means nothing is selected. The search can still come back null, so callers
  // test the result.
  return s && s->currentItem ? static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, s->currentItem)) : nullptr;
}
}  // namespace

WeaponHolder* GameWeaponService::WeaponHolder_Create(uint32_t ownerGuid) {
  WeaponHolder* h = ::WeaponHolder_Create();
  if (h) h->ownerId = ownerGuid;
  return h;
}

WeaponHolder* GameWeaponService::WeaponHolder_CreateFor(uint32_t ownerGuid, Actor* actor, Character* character) {
  WeaponHolder* h = ::WeaponHolder_Create();
  if (!h) return nullptr;
  // The character wins when both are given. The ownerGuid is stored here only when there is
  // neither a character nor an actor.
  if (character) WeaponHolder_ConstructForCharacter(h, character);
  else if (actor) WeaponHolder_ConstructForActor(h, actor);
  else h->ownerId = ownerGuid;
  return h;
}

void GameWeaponService::WeaponHolder_Destroy(WeaponHolder* holder) { WeaponHolder_Free(holder); }

bool GameWeaponService::WeaponHolder_Load(WeaponHolder* holder, ChunkReader* reader) {
  if (holder) return ::WeaponHolder_Load(holder, reader);
  // An owner without a holder still reads past its block.
  WeaponHolder* scratch = ::WeaponHolder_Create();
  // Here the block is still unread, so after this false the reader stands where it did before the
  // call.
  if (!scratch) return false;
  const bool ok = ::WeaponHolder_Load(scratch, reader);
  // The scratch holder is freed whether or not the load worked; only the reader's new position and
  // the result outlive it.
  WeaponHolder_Free(scratch);
  return ok;
}

void GameWeaponService::WeaponHolder_Save(WeaponHolder* holder, ChunkWriter* writer) {
  // Something is written in both cases because WeaponHolder_Load reads a block even for a null
  // holder.
  if (holder) ::WeaponHolder_Save(holder, writer);
  else
    ChunkWriter_WriteU32(writer, 0);  // the empty holder's block: its version word alone
}

bool GameWeaponService::WeaponHolder_HandleMessage(WeaponHolder* holder, NetMessage* message) {
  return holder && message && ::WeaponHolder_HandleMessage(holder, message);
}

void GameWeaponService::WeaponHolder_Update(WeaponHolder* holder) {
  if (holder) ::WeaponHolder_Update(holder);
}

void GameWeaponService::WeaponHolder_CallSlotsEvent(WeaponHolder* holder, uint32_t event) {
  if (!holder) return;
  switch (event) {
    // This resolves to the two-argument member, which forwards to the free function. Event 4 sent
    // this way is never adversarial; a caller that needs that calls the member itself.
    case 4: WeaponHolder_CallSlotsEvent4(holder, false); break;
    case 8: WeaponHolder_CallSlotsEvent8(holder); break;
    case 9: WeaponHolder_CallSlotsEvent9(holder); break;
    case 11: WeaponHolder_CallSlotsEvent11(holder); break;
    default: break;
  }
}

void GameWeaponService::WeaponHolder_SetLocallyOwned(WeaponHolder* holder, bool on) {
  if (holder) WeaponHolder_SetAuthority(holder, on);
}

void GameWeaponService::WeaponHolder_DeleteAllSlots(WeaponHolder* holder) {
  if (holder) ::WeaponHolder_DeleteAllSlots(holder);
}

void GameWeaponService::WeaponDefTable_Clear(WeaponHolder* holder) {
  if (holder && holder->definitions) ::WeaponDefTable_Clear(holder->definitions);
}

void GameWeaponService::WeaponSlot_Construct(WeaponHolder* holder, uint32_t slot, uint32_t value, bool weaponSlot) {
  // An existing slot is kept as it is, so a second call with the same id does nothing, even with
  // another value or weaponSlot.
  if (!holder || WeaponHolder_FindSlot(holder, slot)) return;
  WeaponSlot* s = WeaponSlot_Create(holder, slot, value, weaponSlot);
  // A slot marked inHolder belongs to the holder and must not be deleted here. One that did not
  // get in has no other owner in this call, so it is released.
  if (s && !s->inHolder) delete s;
}

bool GameWeaponService::Weapon_Create(WeaponHolder* holder, uint32_t key) {
  WeaponSlot* s = Slot(holder, kWeaponGroupWeapon);
  return s && ::Weapon_Create(key, s) != nullptr;
}

void GameWeaponService::WeaponDef_SetAmmunition(WeaponHolder* holder, uint32_t key, int32_t ammunition) {
  if (!holder || !holder->definitions) return;
  WeaponSlot* s = Slot(holder, kWeaponGroupWeapon);
  WeaponItem* weapon = s ? static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, key)) : nullptr;
  // The key may name a weapon in the slot or the ammunition itself. A weapon's key is swapped for
  // its ammunition key; a key that finds no weapon, or a weapon whose ammunition key is 0, is used
  // unchanged.
  const uint32_t ammoKey = weapon && weapon->AmmunitionKey() ? weapon->AmmunitionKey() : key;
  WeaponDef* def = WeaponDefTable_Get(holder->definitions, ammoKey);
  if (!def) return;
  // A negative amount sets the unlimited mark and leaves the count alone. Zero or more replaces
  // the count instead of adding to it: 30 over a reserve of 50 leaves 30.
  if (ammunition < 0) def->unlimited = 1;
  else def->ammo = uint32_t(ammunition);
}

// Kind 2 is ammunition: `key` names it (or a weapon of the slot, whose
// ammunition it is); its rounds go to the holder's reserve of it, up to the
// maximum (refused when nothing fits).
// Kinds 1 (a weapon) and 3 (an item) give the slot the item with the count.
bool GameWeaponService::WeaponSlot_TakePickup(WeaponHolder* holder, uint32_t slot, uint32_t kind, uint32_t key,
                                              int32_t count, bool forced) {
  WeaponSlot* s = Slot(holder, slot);
  if (!s || key == 0) return false;
  if (kind == 2) {
    // The count must be positive before the cast below, where -1 would become 4294967295 rounds.
    if (!holder->definitions || count <= 0) return false;
    WeaponItem* weapon = static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, key));
    const uint32_t ammoKey = weapon && weapon->AmmunitionKey() ? weapon->AmmunitionKey() : key;
    return WeaponDefTable_AddAmmo(holder->definitions, uint32_t(count), ammoKey);
  }
  if (kind != 1 && kind != 3) return false;
  // WeaponSlot_GiveItem takes the count by pointer and may change it. The copy keeps that inside
  // this call, so the caller learns only whether the item was taken.
  int32_t n = count;
  return WeaponSlot_GiveItem(s, key, &n, forced, 0);
}

void GameWeaponService::WeaponSlot_AddItem(WeaponHolder* holder, uint32_t slot, uint32_t id, int32_t count) {
  WeaponSlot* s = Slot(holder, slot);
  if (!s) return;
  // A negative count asks for an unlimited item: -1 gives one piece, which is then marked
  // unlimited below. A count of 0 is passed on as 0.
  int32_t n = count < 0 ? 1 : count;
  // Leaves early when the give was refused, so no item already in the slot is marked unlimited by
  // a failed call, and also when the count was an ordinary one.
  if (!WeaponSlot_GiveItem(s, id, &n, false, 0) || count >= 0) return;
  if (WeaponItem* i = WeaponSlot_FindItemByStoredId(s, id)) i->unlimited = 1;
}

uint32_t GameWeaponService::WeaponSlot_FindItemIdByClass(WeaponHolder* holder, uint32_t slot, uint32_t flags) {
  WeaponSlot* s = Slot(holder, slot);
  return s ? ::WeaponSlot_FindItemIdByClass(s, int32_t(flags)) : 0;
}

uint32_t GameWeaponService::WeaponSlot_FirstItem(WeaponHolder* holder, uint32_t slot) {
  WeaponSlot* s = Slot(holder, slot);
  return s ? ::WeaponSlot_FirstItem(s) : 0;
}

uint32_t GameWeaponService::WeaponSlot_CurrentItem(WeaponHolder* holder, uint32_t slot) {
  WeaponSlot* s = Slot(holder, slot);
  return s ? s->currentItem : 0;
}

void GameWeaponService::WeaponSlot_Select(WeaponHolder* holder, uint32_t slot, uint32_t id, bool on) {
  // The free function's answer is dropped here; WeaponSlot_SelectItem makes the same call and
  // returns it.
  if (WeaponSlot* s = Slot(holder, slot)) ::WeaponSlot_Select(s, id, on);
}

bool GameWeaponService::WeaponSlot_State(WeaponHolder* holder, uint32_t slot, int32_t* state, bool* pending) {
  WeaponSlot* s = Slot(holder, slot);
  // Neither output is written when the slot is missing, so the caller must test the result before
  // reading them.
  if (!s) return false;
  *state = int32_t(s->state);
  *pending = (s->flags & kSlotChangePending) != 0;
  return true;
}

uint32_t GameWeaponService::WeaponSlot_ItemIds(WeaponHolder* holder, uint32_t slot, uint32_t* out, uint32_t max) {
  WeaponSlot* s = Slot(holder, slot);
  if (!s) return 0;
  uint32_t n = 0;
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &s->items);
  // Entries without a value are skipped. The walk goes on once out is full but counts no further:
  // five items with max 3 write three ids and return 3, so a result equal to max may mean there
  // are more.
  while (AvlMapNode* node = AvlMapSnapshot_Next(&snap))
    if (node->value && n < max) out[n++] = node->key;
  // Pairs with the take above; an early return put into the loop would have to release the
  // snapshot too.
  AvlMapSnapshot_Release(&snap);
  return n;
}

uint32_t GameWeaponService::WeaponItem_StateWord(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = Item(holder, itemId);
  return i ? i->state : 0;
}

bool GameWeaponService::WeaponItem_IsBusy(WeaponHolder* holder, uint32_t itemId, bool strict) {
  WeaponItem* i = Item(holder, itemId);
  // Judges by the state word alone, with the caller's strictness, whereas Weapon_IsBusy hands the
  // whole item to another test.
  return i && WeaponItem_IsInUse(i->state, strict);
}

uint32_t GameWeaponService::WeaponItem_ModeWord(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = Item(holder, itemId);
  return i ? i->secondWord : 0;
}

void GameWeaponService::WeaponItem_Stop(WeaponHolder* holder, uint32_t itemId, int32_t mode, int32_t argument) {
  // Sends a use request with the caller's mode, exactly as WeaponItem_Change does; what happens to
  // the item depends on that mode.
  if (WeaponItem* i = Item(holder, itemId)) i->RequestUse(uint32_t(mode), uint32_t(argument));
}

int32_t GameWeaponService::WeaponItem_PollState(WeaponHolder* holder, uint32_t itemId, int32_t argument) {
  WeaponItem* i = Item(holder, itemId);
  // The argument serves only as a flag: 0 is false and any other value, negative ones included, is
  // true.
  return i ? int32_t(::WeaponItem_PollState(i, argument != 0)) : 0;
}

void GameWeaponService::WeaponItem_GetState(WeaponHolder* holder, uint32_t itemId, int32_t argument) {
  if (WeaponItem* i = Item(holder, itemId)) ::WeaponItem_GetState(i, argument != 0);
}

void GameWeaponService::WeaponHolder_CallSlotsEvent4(WeaponHolder* holder, bool adversarial) {
  if (holder) ::WeaponHolder_CallSlotsEvent4(holder, adversarial);
}

const AttribSet* GameWeaponService::WeaponItem_AttribSet(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = Item(holder, itemId);
  return i ? i->BlueprintEntry() : nullptr;
}

bool GameWeaponService::WeaponItem_RestValues(WeaponHolder* holder, uint32_t itemId, uint32_t* reported,
                                              uint32_t* reference) {
  WeaponItem* i = Item(holder, itemId);
  return i && WeaponItem_HandPoints(i, reported, reference);
}

bool GameWeaponService::Item_InHand(Actor* actor) {
  WeaponItem* i = HeldItem(actor);
  // Being the slot's current item is not enough; WeaponItem_IsInHand has the last word.
  return i && WeaponItem_IsInHand(i);
}

uint32_t GameWeaponService::Item_KindCode(Actor* actor) {
  WeaponItem* i = HeldItem(actor);
  // Gives the raw kind, so 0 can mean no item or an item of kind 0. WeaponItem_Category reports
  // the latter as 1.
  return i ? i->kind : 0;
}

bool GameWeaponService::Weapon_IsBusy(Actor* actor) {
  WeaponItem* i = HeldItem(actor);
  return i && ::WeaponItem_IsBusy(i);
}

int32_t GameWeaponService::Weapon_Mode(Actor* actor) {
  WeaponItem* i = HeldItem(actor);
  // Keeps the low four bits of the word that WeaponItem_ModeWord returns whole: 0x35 gives 5.
  return i ? int32_t(i->secondWord & 0xFu) : 0;
}

const char16_t* GameWeaponService::Weapon_DisplayName(uint32_t id) {
  // Hashed once, on the first call, and reused afterwards.
  static const uint32_t kVisibleName = NameHash_Compute("VisibleName");
  // The id is looked up among the item definitions, not in a holder, so a name can be had for an
  // item nobody carries.
  const AttribSet* entry = id ? Blueprint_FindProperty(kItemDefinitionBlueprint, id) : nullptr;
  const uint32_t hash = entry ? AttribSet_GetHash(entry, kVisibleName, 0) : 0;
  // An id of 0, an unknown definition or one without a name all end in hash 0 and a null result,
  // which the caller must expect.
  return hash ? TextTable_FindByRef(TextRef{hash, 0}) : nullptr;
}

bool GameWeaponService::WeaponItem_TakesBodySteps(WeaponHolder* holder, uint32_t itemId) {
  WeaponItem* i = Item(holder, itemId);
  return i && i->TakesBodySteps();
}

void GameWeaponService::WeaponItem_BodyStep(WeaponHolder* holder, uint32_t itemId) {
  // Steps the item without asking TakesBodySteps; that test is left to the caller, through
  // WeaponItem_TakesBodySteps.
  if (WeaponItem* i = Item(holder, itemId)) i->BodyStep();
}
