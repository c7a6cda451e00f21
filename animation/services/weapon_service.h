// What animation and game flow need of the weapons: items in hand, carry
// codes, sights and the damage records. The null default has no weapon.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Actor;
class Character;
struct NetMessage;
struct Vec3;
struct AttribSet;
struct Aabb;
struct Matrix3;
class EntityCore;
class ObjectModel;
class ModelInstance;
class ChunkReader;
using ChunkWriter = ChunkReader;
// A character's, vehicle's or turret's weapon holder, made and owned by the
// weapons; the characters hold it by pointer only.
struct WeaponHolder;

// The weapon holder's groups.
constexpr uint32_t kWeaponGroupWeapon = 0xD0CDC21Cu;  // NameHash("weapon")
constexpr uint32_t kWeaponGroupItem = 0x00317B13u;    // NameHash("item")

// The camera fields of a weapon item: sight fields of view in degrees (at
// full zoom, at zoom 0, over the shoulder), its zoom level, and its two aim
// offsets and three shoulder offsets (stance 0 moving, stance 1, standing)
// in the character's frame.
struct WeaponCameraFields {
  float fovFull = 75.0f;
  float fovZoom0 = 75.0f;
  float fovShoulder = 75.0f;
  float zoom = 1.0f;
  float aimA[3] = {};
  float aimB[3] = {};
  float shoulderStance0Moving[3] = {};
  float shoulderStance1[3] = {};
  float shoulderStanding[3] = {};
};

// Where a hit landed, as a damage or hit-info record gives it.
struct BodyHitInfo {
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t effectKey = 0;
  uint32_t surfaceKey = 0;
  uint32_t attackerGuid = 999;
  int32_t boneHash = -1;
};

// A damage record as messages 32855 and 32856 carry it: six header words
// (word 1 the attacker's entity id, word 3 the victim's), one 8-byte field,
// sixteen body words, six bytes, one tail word, packed little-endian.
struct DamageRecord {
  uint32_t header[6] = {};
  uint32_t field8[2] = {};
  uint32_t body[16] = {};
  uint8_t bytes[6] = {};
  uint8_t pad[2] = {};
  uint32_t tail = 0;
};
constexpr uint32_t kDamageRecordWireSize = 6 * 4 + 8 + 16 * 4 + 6 + 4;

// What an impact record gives the impact's player: the source definition
// (its effect set), the point, direction and normal, the impact definition,
// the material, the entity credited and the camera shake.
struct ImpactInfo {
  uint32_t sourceDef = 0;
  float position[3] = {};
  float direction[3] = {};
  float normal[3] = {};
  uint32_t impactDef = 0;
  uint32_t materialId = 0;
  uint32_t owner = 999;
  uint32_t shakeDef = 0;
};

class WeaponService {
 public:
  virtual ~WeaponService() = default;
  // The owner's current item: held, kind and carry codes, grid id.
  virtual bool Item_InHand(Actor* /*actor*/) { return false; }
  virtual uint32_t Item_KindCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_CarryCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_GridId(Actor* /*actor*/) { return 0; }
  virtual bool Weapon_IsBusy(Actor* /*actor*/) { return false; }
  // 1 or another mode of the current item.
  virtual int32_t Weapon_Mode(Actor* /*actor*/) { return 0; }
  // The weapon's current action animation and its phase; 0 none.
  virtual uint32_t Weapon_ActionAnim(Actor* /*actor*/, float* /*phase*/) { return 0; }
  // Notice of a non-fatal hit on a player-controlled carrier.
  virtual void Weapon_HitNotice(Actor* /*actor*/) {}
  // The sight of the current weapon: kind code (0 none), own animation by
  // number, and playing the sight's animation for its kind.
  virtual int32_t Sight_Kind(Actor* /*actor*/) { return 0; }
  virtual uint32_t Sight_Animation(Actor* /*actor*/, int32_t /*number*/) { return 0; }
  virtual void Sight_PlayAnimation(Actor* /*actor*/, int32_t /*kind*/, float /*startTime*/) {}
  // The level's firearms: reset, the game's object pointer and count
  // cleared, the scope glints reset and the local player's entity id.
  virtual void Firearms_Reset() {}
  virtual void Firearms_ClearObjects() {}
  virtual void ScopeGlints_Reset() {}
  virtual void SetLocalPlayerId(uint32_t /*entityId*/) {}
  // The weapons' update step 0xC243E4F4.
  virtual void Weapons_Step() {}
  // Sends a damage record from one entity to another after a delay (s).
  virtual void DamageRecord_Send(const DamageRecord& /*record*/, uint32_t /*fromId*/, uint32_t /*toId*/,
                                 float /*delay*/) {}
  // A damage record (messages 32855, 32856): the GUID of the entity it
  // names; false when the payload is too short for the record.
  virtual bool DamageRecord_TargetGuid(const void* /*payload*/, uint32_t /*size*/, uint32_t* /*guid*/) {
    return false;
  }
  // An effect record (messages 32863, 32864), bit-packed outside a
  // single-player game: decoded and the effect started; false when the
  // payload is too short for the record.
  virtual bool EffectRecord_Start(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/) { return false; }
  // The display name (wide) of a weapon or item blueprint id; null when
  // neither blueprint has the entry or its name.
  virtual const char16_t* Weapon_DisplayName(uint32_t /*id*/) { return nullptr; }
  // The bone hash of the current item's grip (0 none) and whether the item
  // suppresses the arm IK.
  virtual uint32_t Item_GripBone(Actor* /*actor*/) { return 0; }
  virtual bool Item_SuppressesIk(Actor* /*actor*/) { return false; }

  // ---- weapon holders. Without weapons no holder is made: the owners
  // keep none, and a stored holder block is its version word alone.
  virtual WeaponHolder* WeaponHolder_Create(uint32_t /*ownerGuid*/) { return nullptr; }
  virtual void WeaponHolder_Destroy(WeaponHolder* /*holder*/) {}
  // The holder's checkpoint block: the default reads the version word and
  // takes only version 0 (an empty holder); false for anything else, which
  // it cannot read. Save writes version 0.
  virtual bool WeaponHolder_Load(WeaponHolder* holder, ChunkReader* reader);
  virtual void WeaponHolder_Save(WeaponHolder* holder, ChunkWriter* writer);
  virtual bool WeaponHolder_HandleMessage(WeaponHolder* /*holder*/, NetMessage* /*message*/) { return false; }
  virtual void WeaponHolder_Update(WeaponHolder* /*holder*/) {}
  virtual void WeaponHolder_CallSlotsEvent(WeaponHolder* /*holder*/, uint32_t /*event*/) {}
  virtual void WeaponHolder_SetLocallyOwned(WeaponHolder* /*holder*/, bool /*on*/) {}
  // Equipping (the loadout): slots, weapons, definitions and items.
  virtual void WeaponHolder_DeleteAllSlots(WeaponHolder* /*holder*/) {}
  virtual void WeaponDefTable_Clear(WeaponHolder* /*holder*/) {}
  virtual void WeaponSlot_Construct(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*value*/,
                                    bool /*weaponSlot*/) {}
  // A weapon of the key in the weapon slot; false when it cannot be made.
  virtual bool Weapon_Create(WeaponHolder* /*holder*/, uint32_t /*key*/) { return false; }
  // Ammunition of a weapon's definition in the holder's cache: negative
  // marks it unlimited.
  virtual void WeaponDef_SetAmmunition(WeaponHolder* /*holder*/, uint32_t /*key*/, int32_t /*ammunition*/) {}
  // An item of a slot with its count (negative: unlimited).
  virtual void WeaponSlot_AddItem(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, int32_t /*count*/) {}
  virtual uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*flags*/) {
    return 0;
  }
  virtual uint32_t WeaponSlot_FirstItem(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
  virtual uint32_t WeaponSlot_CurrentItem(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
  virtual void WeaponSlot_Select(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, bool /*on*/) {}
  // ---- the groups and items in a body's hands (the characters' queries).
  // A group's slot state and whether a change is pending; false without
  // the group.
  virtual bool WeaponSlot_State(WeaponHolder* /*holder*/, uint32_t /*slot*/, int32_t* /*state*/, bool* /*pending*/) {
    return false;
  }
  // The ids of a group's items, walked through a snapshot of its map that
  // is released before the answer; the count written (at most max).
  virtual uint32_t WeaponSlot_ItemIds(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t* /*out*/,
                                      uint32_t /*max*/) {
    return 0;
  }
  // An item's state word (the state in bits 4-7); 0 when unknown.
  virtual uint32_t WeaponItem_StateWord(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Busy: state 5..7, pending 6, or kind 6 in a state other than 0 and 3.
  virtual bool WeaponItem_IsBusy(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*strict*/) { return false; }
  // An item's second state word (the mode in bits 0-3); 0 when unknown.
  virtual uint32_t WeaponItem_ModeWord(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Stops the item's action.
  virtual void WeaponItem_Stop(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/, int32_t /*argument*/) {}
  virtual int32_t WeaponItem_PollState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*argument*/) {
    return 0;
  }
  virtual void WeaponItem_GetState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*argument*/) {}
  // Slots event 4 of every slot (the drop of a body's weapons).
  virtual void WeaponHolder_CallSlotsEvent4(WeaponHolder* /*holder*/, bool /*adversarial*/) {}
  // The item's attribute set (null none) and its stored clip size.
  virtual const AttribSet* WeaponItem_AttribSet(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return nullptr; }
  virtual int32_t WeaponItem_StoredClipSize(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // The weapon's hand mode (1 or 2; 0 unknown) and its switch.
  virtual int32_t WeaponItem_HandMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual void WeaponItem_SetHandMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/) {}
  // The event flags of the weapon's animated sub-object this frame, and its
  // sight's state (false without a sight).
  virtual uint32_t WeaponItem_SubObjectEvents(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual bool Sight_SetState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*state*/, int32_t /*arg*/) {
    return false;
  }
  // The position of the object an item has put into the world (false: it
  // has none; the null default knows of none). The volume triggers that
  // look for trip mines test the local player's "Item" of kind 9 by it.
  virtual bool WeaponItem_WorldPosition(WeaponHolder* /*holder*/, uint32_t /*itemId*/, Vec3* /*out*/) {
    return false;
  }

  // ---- damage records by message: the attacker of a record (false when
  // the record cannot be read), its hit for the effect, and its delivery to
  // the entity it names.
  virtual bool DamageRecord_Attacker(const void* payload, uint32_t size, bool packed, uint32_t* guid);
  virtual bool HitRecord_Decode(const void* /*payload*/, uint32_t /*size*/, uint32_t /*type*/, BodyHitInfo* /*out*/) {
    return false;
  }
  virtual void DamageRecord_Deliver(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/) {}
  // The damage record a body-hit message (32857 raw, 32858 packed) carries;
  // false while the weapons are absent or the payload cannot be read.
  virtual bool BodyHitRecord_ReadDamage(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/,
                                        DamageRecord* /*out*/) {
    return false;
  }

  // ---- the holder made for its owner: a Character (its level entity) or
  // its Actor body, one of them given. Without weapons, as
  // WeaponHolder_Create.
  virtual WeaponHolder* WeaponHolder_CreateFor(uint32_t ownerGuid, Actor* /*actor*/, Character* /*character*/) {
    return WeaponHolder_Create(ownerGuid);
  }

  // ---- what the player controller asks of the items in hand
  // (game/player/): the item's class (kNoItemClass without one), the stance
  // value its operation answers (4: the body's own), the gait limit its
  // virtual leaves, the firearm's fire flag and loaded rounds, its
  // player-input operation over the reload, fire and alt slots, and the
  // next or previous selectable item of a group (0 when none).
  virtual uint32_t WeaponItem_Class(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0xFFFFFFFFu; }
  virtual uint32_t WeaponItem_StanceValue(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 4; }
  virtual uint32_t WeaponItem_GaitLimit(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t limit) { return limit; }
  virtual bool Firearm_GetFireFlag(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual int32_t Firearm_GetLoadedRounds(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual void WeaponItem_PlayerInput(WeaponHolder* /*holder*/, uint32_t /*itemId*/, float /*reload*/, float /*fire*/,
                                      float /*alt*/) {}
  virtual uint32_t WeaponSlot_StepSelectable(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*fromId*/,
                                             bool /*forward*/, bool /*flag*/) {
    return 0;
  }

  // ---- what a Character's messages and a dead body's frame ask of the
  // weapons: the projectile code's message handler (32834, by the message's
  // target; a thrown projectile's launch is Projectile_LaunchFromMessage
  // below), a pickup taken into a slot (false when the slot
  // refuses it; kind 1 weapon definition, 2 ammunition, 3 item), and the
  // world box of an item's model at its attach node (false without a model
  // or node).
  virtual bool Projectile_HandleMessage(NetMessage* /*message*/, uint32_t /*targetId*/) { return false; }
  virtual bool WeaponSlot_TakePickup(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*kind*/, uint32_t /*key*/,
                                     int32_t /*count*/, bool /*forced*/) {
    return true;
  }
  // Shows or hides an item's model (the local player's own weapon is hidden
  // when the body becomes the local player's).
  virtual void WeaponItem_Show(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*show*/) {}
  // A damage step's result for an entity's body, with the body's health
  // after the hit: the body-hit record, raw 32857 offline, bit-packed 32858
  // in a network game (destination kind 2, target the GUID). False while
  // the weapons are absent: nothing was sent.
  virtual bool DamageRecord_SendToEntity(const DamageRecord& /*record*/, uint32_t /*guid*/, bool /*reliable*/,
                                         float /*health*/) {
    return false;
  }
  // ---- a body's weapons at rest and on show: the model of a weapon
  // definition (blueprint 0x9372777F) attached to a body's model; the
  // holder's parent-holder word; an item's attached mark and key (its show
  // operation is WeaponItem_Show above); the value the item reports against
  // its stored reference (false: the item has none, or its holder no owner).
  virtual void WeaponDef_AttachModel(ObjectModel* /*model*/, uint32_t /*definitionKey*/) {}
  virtual bool WeaponHolder_HasParent(WeaponHolder* /*holder*/) { return false; }
  virtual bool WeaponItem_IsAttached(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // The key of the child object that carries the item's model on its body.
  virtual uint32_t WeaponItem_Key(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Whether a busy item in hand lets its body turn towards the facing.
  virtual bool WeaponItem_TurnsBody(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  virtual bool WeaponItem_RestValues(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t* /*reported*/,
                                     uint32_t* /*reference*/) {
    return false;
  }
  // The animation an item asks its body to play as it comes back into the
  // hand: a key and its companion value (the key's ".Delta"); 0 for none.
  virtual uint32_t WeaponItem_AnimRequest(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t* value) {
    *value = 0;
    return 0;
  }

  // The item operations of the player's item step: its use test, whether it
  // is empty, its action request, the stop, release and cancel tests and its
  // change operation (mode 0 stop, 2 cancel; the release passes 0 and 1).
  virtual bool WeaponItem_CanUse(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  virtual bool WeaponItem_IsEmpty(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_RequestAction(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  virtual bool WeaponItem_CanStop(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual bool WeaponItem_CanRelease(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*a*/, int32_t /*b*/) {
    return true;
  }
  virtual bool WeaponItem_CanCancel(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_Change(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/, int32_t /*b*/) {}
  // The zoom of a scoped weapon or the binoculars: a step in or out and a
  // signed change (true when the zoom changed), the current zoom, the reset
  // to the default (current, blend start and end, blend time 0; answers the
  // default), the scope's field-of-view value and the no-scope flag; and a
  // group's put-away of its current item.
  virtual bool Firearm_ZoomStep(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*in*/, bool /*out*/) {
    return false;
  }
  virtual bool Firearm_ZoomBy(WeaponHolder* /*holder*/, uint32_t /*itemId*/, float /*value*/) { return false; }
  virtual float Firearm_CurrentZoom(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual float Firearm_ResetZoom(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual float Firearm_ScopeFov(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual bool Firearm_NoScope(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponSlot_PutAway(WeaponHolder* /*holder*/, uint32_t /*slot*/) {}
  // ---- what pickups, corpse loot and the damage reactions ask of a
  // holder's groups: a group exists; a definition or item can be added
  // (flags 1: also when only ammunition fits); adding one with an in/out
  // count (the count actually added comes back; 0 when nothing fitted); the
  // item of a definition key (0 none); an item's definition key; the
  // remaining quantity of a definition in the holder's cache (-1 unknown);
  // the hit-reaction strength of an item (1.0 without one).
  virtual bool WeaponHolder_HasGroup(WeaponHolder* /*holder*/, uint32_t /*group*/) { return false; }
  virtual bool WeaponSlot_CanAdd(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*id*/, uint32_t /*flags*/) {
    return false;
  }
  virtual void WeaponSlot_Add(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*id*/, int32_t* count,
                              uint32_t /*flagA*/, uint32_t /*flagB*/) {
    *count = 0;
  }
  virtual uint32_t WeaponSlot_FindItemByDefKey(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*key*/) {
    return 0;
  }
  virtual uint32_t WeaponItem_DefinitionKey(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponDef_Remaining(WeaponHolder* /*holder*/, uint32_t /*key*/) { return -1; }
  virtual float WeaponItem_HitReactionStrength(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 1.0f; }

  // ---- an impact record (messages 32859, 32860) as the game's system
  // handler plays it: the fields in the order of ImpactInfo. False when the
  // payload is not such a record; without weapons the handler reads its
  // own fixed layout.
  virtual bool ImpactRecord_Decode(const void* /*payload*/, uint32_t /*size*/, bool /*packed*/, ImpactInfo* /*out*/) {
    return false;
  }
  // The holder's own part of a body's replicated state, after the body's
  // bit block (null: nothing written, nothing read).
  virtual void WeaponHolder_WriteNetState(WeaponHolder* /*holder*/, ChunkWriter* /*writer*/) {}
  virtual bool WeaponHolder_ReadNetState(WeaponHolder* /*holder*/, ChunkReader* /*reader*/) { return true; }
  // ---- a damage message (32855, 32856) received by a game entity: decoded,
  // passed through the damage filter and applied to its target. False when
  // it was dropped (null: taken as applied).
  virtual bool DamageMessage_Receive(NetMessage* /*message*/) { return true; }
  // ---- what the player camera reads of the item in hand: its fields of
  // view and camera offsets (false: the item has none), and its aim point
  // refreshed for this frame (false: no aim point).
  virtual bool WeaponItem_CameraFields(WeaponHolder* /*holder*/, uint32_t /*itemId*/, WeaponCameraFields* /*out*/) {
    return false;
  }
  virtual bool Firearm_UpdateAimPoint(WeaponHolder* /*holder*/, uint32_t /*itemId*/, float* /*outXyz*/) {
    return false;
  }

  // ---- the cover driver: the item's no-interaction byte (an item that
  // keeps the body from cover posture requests while idle).
  virtual bool WeaponItem_NoInteraction(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // ---- an area-damage request (32861 raw, 32862 packed) on the host's
  // system handler: checked and the explosion applied. False when it was
  // dropped (null: no weapons, nothing applied).
  virtual bool AreaDamage_Receive(NetMessage* /*message*/) { return false; }
  // ---- the profile statistics and the characters: whether a blueprint key
  // is a weapon kind (by itself or its class in the weapon or projectile
  // blueprints).
  virtual bool BlueprintClass_IsWeaponKind(uint32_t /*key*/) { return false; }

  // ---- a body's damage reaction and death: an item's released byte and
  // its release request (a thrown item let go when its holder is hit), and
  // the death a damage record reports in a network game.
  virtual bool WeaponItem_IsReleased(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_RequestRelease(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  virtual void DamageRecord_ReportDeath(const DamageRecord& /*record*/, uint32_t /*victimGuid*/) {}
  // ---- pickups: whether this game allows the weapon a definition key
  // names (a restricted weapon may be barred by the game's rules).
  virtual bool WeaponDef_IsAllowed(uint32_t /*definitionKey*/) { return true; }
  // ---- a live generic projectile of an id and its owner (the thrower);
  // false when no projectile has the id.
  virtual bool GenericProjectile_OwnerOf(uint32_t /*projectileId*/, uint32_t* /*ownerId*/) { return false; }
  // ---- the actor brain's tasks: switching a slot's current item with the
  // answer of the switch (instant: at once, else through the change
  // animation). The default switches as if at once.
  virtual bool WeaponSlot_SelectItem(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, bool /*instant*/) {
    return true;
  }
  // An item's action request (false: refused) and whether a weapon needs no
  // reload (the default: a full weapon, any request accepted).
  virtual bool WeaponItem_RequestAction(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t /*action*/,
                                        uint32_t /*argument*/) {
    return true;
  }
  virtual bool WeaponItem_NeedsNoReload(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  // ---- an item in a body's hand that follows its body's drawing: whether
  // it takes the body's steps, its step while the body is drawn, and the
  // body's model events passed on (null: no item takes them).
  virtual bool WeaponItem_TakesBodySteps(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_BodyStep(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  virtual void WeaponItem_BodyModelEvent(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t /*event*/) {}
  // The scope test of a spotting player's weapon: the weapon is aimed
  // through its scope (null: not).
  virtual bool WeaponItem_ScopeSpots(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // The kind of a holder's child by id: kWeaponGroupKind for a slot group,
  // 0 for none (the null default: no holder has groups).
  virtual uint32_t WeaponSlot_GroupKind(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
  // ---- an AI soldier's scope glint: triggers the glint of the current
  // weapon of the holder when that weapon is in state 1; false when none
  // was triggered (the default: no weapon glints).
  virtual bool Weapon_TriggerScopeGlint(WeaponHolder* /*holder*/) { return false; }
  // ---- Combat tasks: what the shooting task reads of the current weapon:
  // its item category (0 firearms), item type (4 a turret's gun, 1 the
  // weapon that shows a scope glint), fire mode, rounds in the magazine
  // (the firearm's loaded rounds), whether it has an alternate fire, the
  // model in its attachment slot (null none), and stopping its fire. The
  // null default: a firearm of type 0 and mode 0 that never runs dry.
  virtual uint32_t WeaponItem_Category(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual uint32_t WeaponItem_Type(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponItem_FireMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponItem_MagazineCount(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 1; }
  virtual bool WeaponItem_HasAltFire(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual ModelInstance* WeaponItem_AttachedModel(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return nullptr; }
  virtual void WeaponItem_StopFiring(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  // ---- thrown projectiles: the release 32835 the thrower's character
  // received, with the whole payload (release point, orientation, velocity,
  // damage scale, fuse) and the thrower (999 once dead); false when the
  // projectile or the message is refused.
  virtual bool Projectile_LaunchFromMessage(EntityCore* /*projectile*/, const NetMessage* /*message*/,
                                            uint32_t /*throwerId*/) {
    return false;
  }
};

// The kind of a holder's slot groups among its children.
constexpr uint32_t kWeaponGroupKind = 4;

// Whether an item is in use by its state word (item state in bits 4-7, use
// code in bits 13-16, action code in bits 17-20): strict, item state 6 with
// action code 6; else item state 5 to 7, action code 6, or use code 6 while
// the item state is neither 0 nor 3.
inline bool WeaponItem_IsInUse(uint32_t word, bool strict) {
  const uint32_t state = (word >> 4) & 0xFu, use = (word >> 13) & 0xFu, action = (word >> 17) & 0xFu;
  if (strict) return state == 6 && action == 6;
  return (state >= 5 && state <= 7) || action == 6 || (use == 6 && state != 0 && state != 3);
}

WeaponService* WeaponService_Get();
void WeaponService_Install(WeaponService* service);
