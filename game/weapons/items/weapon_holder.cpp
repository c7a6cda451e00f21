// The weapon holder: construction for its four kinds of owner, the fan-out
// of updates and messages to its slots, the owner queries and authority.
#include "game/weapons/items/weapon_holder.h"

#include <cstring>
#include <new>

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_records.h"
#include "animation/services/vehicle_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
// Ties a set of weapon slots and an ammunition table to one owner, held either as a body or as an
// entity; that choice decides how the owner queries and the authority rule answer. Creation makes
// the ammunition table, and a construct call then sets the owner. Updates and broadcast messages
// walk a snapshot of the slot map, while messages meant for one slot are looked up by id. Owner
// queries on a turret are passed on to whoever mans it.
constexpr uint16_t kTurretClassId = 32792;
constexpr uint32_t kPlayerBlueprint = 0xC53E9AE1u;
constexpr uint32_t kPlayerAmmoSet = 0x0F08F1AFu;
constexpr uint32_t kPlayerAmmoLimit = 0xCD8CCA03u;

// Can run more than once on a holder: WeaponHolder_Create calls it with no owner and a construct
// call repeats it with the real id. A table that exists is kept, with its reserve counts.
void InitHolder(WeaponHolder* h, uint32_t ownerId) {
  h->ownerId = ownerId;
  if (!h->definitions) {
    h->definitions = new (std::nothrow) WeaponDefTable;
    // When the allocation fails the holder lives on with null definitions, so users of the table
    // have to test for it.
    if (h->definitions) WeaponDefTable_Init(h->definitions);
  }
}

WeaponSlot* SlotOf(AvlMapNode* n) { return static_cast<WeaponSlot*>(n->value); }
}  // namespace

WeaponHolder* WeaponHolder_Create() {
  WeaponHolder* h = new (std::nothrow) WeaponHolder;
  if (h) InitHolder(h, kEntityGuidNone);
  return h;
}

void WeaponHolder_ConstructForBody(WeaponHolder* h, GameEntityBody* body) {
  InitHolder(h, body->guid);
  h->ownerBody = body;
}

void WeaponHolder_ConstructForEntity(WeaponHolder* h, GameEntity* entity) {
  InitHolder(h, entity->guid);
  h->ownerEntity = entity;
}

// The actor is stored twice: as ownerBody, which the owner queries read, and under its own type.
void WeaponHolder_ConstructForActor(WeaponHolder* h, Actor* actor) {
  InitHolder(h, actor->guid);
  h->ownerBody = actor;
  h->actor = actor;
}

void WeaponHolder_ConstructForCharacter(WeaponHolder* h, Character* character) {
  InitHolder(h, character->guid);
  // Setting ownerEntity also means that WeaponHolder_ComputeAuthority will refuse authority to
  // this holder.
  h->ownerEntity = character;
  h->character = character;
}

void WeaponHolder_DeleteAllSlots(WeaponHolder* h) {
  AvlMapSnapshot snap;
  // The walk uses a snapshot because the loop removes nodes from the map it visits.
  AvlMapSnapshot_Take(&snap, &h->slots);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) {
    WeaponSlot* s = SlotOf(n);
    if (!s) continue;
    // The value and inHolder are cleared before the delete, so code run by the slot's destructor
    // can no longer find the slot through WeaponHolder_FindSlot.
    n->value = nullptr;
    s->inHolder = false;
    delete s;
    AvlMap_Remove(&h->slots, n->key);
  }
  AvlMapSnapshot_Release(&snap);
}

void WeaponHolder_Free(WeaponHolder* h) {
  if (!h) return;
  if (h->definitions) {
    WeaponDefTable_Destroy(h->definitions);
    delete h->definitions;
  }
  // Has to come before AvlMap_Destroy, since it walks the map to reach the slots and removes their
  // nodes.
  WeaponHolder_DeleteAllSlots(h);
  AvlMap_Destroy(&h->slots);
  delete h;
}

void WeaponHolder_SetAuthority(WeaponHolder* h, bool on) {
  if (on) h->flags |= kWeaponHolderAuthority;
  else h->flags &= ~kWeaponHolderAuthority;
}

// AvlMap_Find gives the address of the stored value. An absent id and an entry with a null value
// both answer null.
void* ItemContainer_FindById(const AvlMap* children, uint32_t id) {
  void** v = AvlMap_Find(children, id);
  return v ? *v : nullptr;
}

WeaponSlot* WeaponHolder_FindSlot(const WeaponHolder* h, uint32_t slotId) {
  return static_cast<WeaponSlot*>(ItemContainer_FindById(&h->slots, slotId));
}

// ---- fan-out --------------------------------------------------------------------

namespace {
// Calls fn for each slot in a snapshot of the map, so fn may cause slots to be removed. The value
// is tested when its turn comes, which skips a slot that WeaponHolder_DeleteAllSlots has nulled in
// the meantime.
template <typename Fn>
void ForEachSlot(WeaponHolder* h, Fn fn) {
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, &h->slots);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&snap))
    if (n->value) fn(SlotOf(n));
  AvlMapSnapshot_Release(&snap);
}

// Raises the reserve of a player's class 0 weapon to a blueprint limit. A holder built for a body
// has no ownerEntity and leaves at once.
void TopUpAmmunition(WeaponHolder* h) {
  if (!h->ownerEntity || !h->ownerEntity->IsPlayerControlled()) return;
  WeaponSlot* slot = WeaponHolder_FindSlot(h, kWeaponGroupWeapon);
  if (!slot || !h->definitions) return;
  const uint32_t id = WeaponSlot_FindItemIdByClass(slot, 0);
  WeaponItem* weapon = id ? static_cast<WeaponItem*>(ItemContainer_FindById(&slot->items, id)) : nullptr;
  if (!weapon) return;
  // Creates the ammunition record if this is its first use.
  WeaponDef* def = WeaponDefTable_Get(h->definitions, weapon->AmmunitionKey());
  const AttribSet* set = def ? Blueprint_FindProperty(kPlayerBlueprint, kPlayerAmmoSet) : nullptr;
  if (!set) return;
  uint32_t limit = uint32_t(AttribSet_GetInt(set, kPlayerAmmoLimit, 0));
  // With a limit of 60, a maxAmmo of 40 and 12 rounds held, the limit becomes 40 and the reserve
  // is set to 40. A reserve already above the limit is not lowered.
  if (def->maxAmmo < limit) limit = def->maxAmmo;
  if (WeaponDef_CurrentAmmo(def) < limit && !def->unlimited) def->ammo = limit;
}
}  // namespace

void WeaponHolder_Update(WeaponHolder* h) {
  ForEachSlot(h, [](WeaponSlot* s) { s->Update(); });
  // Runs after the slots, so rounds they take from the reserve in this update are made up in the
  // same call.
  TopUpAmmunition(h);
}

bool WeaponHolder_CallSlotsEvent4(WeaponHolder* h, bool on) {
  bool result = false;
  // Each slot overwrites the answer, so the result is that of the last slot visited, and false
  // without slots.
  ForEachSlot(h, [&](WeaponSlot* s) { result = s->Activate(on); });
  return result;
}

void WeaponHolder_CallSlotsEvent8(WeaponHolder* h) {
  ForEachSlot(h, [](WeaponSlot* s) { s->ReadyCurrent(); });
}

void WeaponHolder_CallSlotsEvent9(WeaponHolder* h) {
  ForEachSlot(h, [](WeaponSlot* s) { s->PollCurrent(); });
}

void WeaponHolder_CallSlotsEvent11(WeaponHolder* h) {
  ForEachSlot(h, [](WeaponSlot* s) { s->SwitchStep(); });
}

bool WeaponHolder_HandleMessage(WeaponHolder* h, NetMessage* m) {
  // Refused messages stop here, before the payload is looked at.
  if (!WeaponHolder_AcceptMessage(h, m)) return false;
  switch (m->type) {
    case kMsgItemSubState:
    case kMsgItemRequest:
    case kMsgItemFire:
    case kMsgSlotSwitch:
    case kMsgSlotSwitchNow:
    case kMsgSlotSelect:
    case kMsgSlotSelectNow:
    case kMsgSlotGive:
    case kMsgItemEmptied:
    case kGameMsgAmmoResyncA:
    case kGameMsgAmmoResyncB: {
      // These messages begin with a 4-byte slot id; a shorter payload is dropped before the copy.
      if (!m->payload || m->payloadLength < 4) return false;
      uint32_t slotId = 0;
      // Copied bytewise because the payload need not be aligned for a uint32_t.
      std::memcpy(&slotId, m->payload, 4);
      WeaponSlot* s = WeaponHolder_FindSlot(h, slotId);
      return s && s->HandleMessage(m);
    }
    case kGameMsgWeaponQuietA:
    case kGameMsgWeaponQuietB:
    case kGameMsgScopeGlint: {
      // These types are sent straight to the weapon slot, without reading a slot id from the
      // payload.
      WeaponSlot* s = WeaponHolder_FindSlot(h, kWeaponGroupWeapon);
      return s && s->HandleMessage(m);
    }
    default: {
      bool result = false;
      // The call stands left of the || so that every slot gets the message, even after one has
      // handled it.
      ForEachSlot(h, [&](WeaponSlot* s) { result = s->HandleMessage(m) || result; });
      return result;
    }
  }
}

// ---- queries ---------------------------------------------------------------------

WeaponItem* WeaponHolder_FindItem(WeaponHolder* h, uint32_t itemId) {
  WeaponItem* found = nullptr;
  ForEachSlot(h, [&](WeaponSlot* s) {
    // The walk cannot stop early, so later slots are skipped once an item is found; the first
    // match wins.
    if (!found) found = static_cast<WeaponItem*>(ItemContainer_FindById(&s->items, itemId));
  });
  return found;
}

WeaponItem* WeaponHolder_FindItemByQuery(WeaponHolder* h, uint32_t key) {
  WeaponItem* found = nullptr;
  ForEachSlot(h, [&](WeaponSlot* s) {
    if (!found) found = WeaponSlot_FindItemByQuery(s, key);
  });
  return found;
}

bool WeaponHolder_IsOwnerLocal(const WeaponHolder* h) {
  // Without a local player manager no owner counts as local, whatever its actor's flags say.
  if (!GamePlayerManager_Get()->LocalPlayerManagerExists()) return false;
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(h->ownerId)) return true;
  // Of the runtime objects only bodies answer for their locality.
  if (const Actor* a = ActorRegistry_Find(h->ownerId)) return (a->flags & kActorFlagPlayerControlled) != 0;
  return false;
}

namespace {
// The character manning a turret (999: none), as the turret's body has it.
EntityGuid TurretOperator(EntityGuid turret) {
  VehicleService* v = VehicleService_Get();
  TurretBody* body = v->TurretBodyRegistry_Find(turret);
  return body ? v->Turret_UserId(body) : kEntityGuidNone;
}

// Position 16 (A) or 17 (B) of a body: an actor's player-body or AI-body
// flag. A turret's body asks its operator's body, so that the gun a player
// mans fires the player's shots.
bool BodyQuery(GameEntityBody* body, bool second) {
  // The turret's body is replaced by its operator's, and an unmanned turret looks up
  // kEntityGuidNone.
  if (body && body->classId == kTurretClassId) body = GameEntityBodyRegistry_Find(TurretOperator(body->guid));
  // The class is tested again so that an operator that is itself a turret ends the query with
  // false. IsA must pass before the cast to Actor below.
  if (!body || body->classId == kTurretClassId || !body->IsA(kActorClassId)) return false;
  const Actor* a = static_cast<const Actor*>(body);
  return (a->flags & (second ? kActorFlagAIBody : kActorFlagPlayerBody)) != 0;
}

// Position 15 (A) or 16 (B) of an entity; a turret asks its operator's
// character.
bool EntityQuery(GameEntity* e, bool second) {
  // The same single step as in BodyQuery, but through the character registry.
  if (e && e->classId == kTurretClassId) e = CharacterRegistry_Find(TurretOperator(e->guid));
  if (!e || e->classId == kTurretClassId) return false;
  return second ? e->IsAiControlled() : e->IsPlayerControlled();
}
}  // namespace

bool WeaponHolder_OwnerQueryA(const WeaponHolder* h) {
  // A body takes precedence over an entity; with neither, the answer is false.
  if (h->ownerBody) return BodyQuery(h->ownerBody, false);
  return EntityQuery(h->ownerEntity, false);
}

bool WeaponHolder_OwnerQueryB(const WeaponHolder* h) {
  if (h->ownerBody) return BodyQuery(h->ownerBody, true);
  return EntityQuery(h->ownerEntity, true);
}

bool WeaponHolder_IsOtherMachinesCopy(const WeaponHolder* h) {
  // True only in a networked game, on a machine without authority, for an owner that belongs to
  // another machine.
  return NetGame_IsNetworked() && !NetGame_IsAuthority() && NetGame_OwnerMachineOf(h->ownerId) != kNetMachineLocal;
}

void WeaponHolder_ComputeAuthority(WeaponHolder* h) {
  bool on = false;
  // Tested first, so a holder with an entity gets no authority even when its owner is local. A
  // local body gets it. Any other body needs a net game, must not be a player's and must not be
  // another machine's copy: an AI body gets it on the authority machine, but not on a client that
  // does not own it. A turret manned by a remote player counts as a player's body.
  if (h->ownerEntity) on = false;
  else if (WeaponHolder_IsOwnerLocal(h)) on = true;
  else on = !BodyQuery(h->ownerBody, false) && NetGame_Get() != nullptr && !WeaponHolder_IsOtherMachinesCopy(h);
  WeaponHolder_SetAuthority(h, on);
}

// ---- posting -----------------------------------------------------------------------

void WeaponHolder_PostToOwner(const WeaponHolder* h, uint16_t type, const void* payload, uint32_t size,
                              uint32_t destination) {
  NetMessage* m = NetMessage_Alloc(type, size, 0, payload);
  // When no message can be allocated the post is dropped, and the caller is not told.
  if (!m) return;
  m->destination = destination;
  m->target = h->ownerId;
  // Added to the flags the message already has, and set before routing, as are the target and the
  // sender.
  m->flags |= kNetMessageReliable;
  m->sender = kNetMachineLocal;
  NetMessage_Route(m, true, true);
}
