// Puts the weapons in place for the program: the weapon service that
// characters, animation and game flow ask of equipment.
//
//   Weapons_Install();    // the program's main, after GamePlayer_Install
#pragma once

#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"

// The weapons library's answers to the weapon service.
class GameWeaponService : public GameWeaponsHands,
                          public GameWeaponsModule,
                          public GameWeaponsDamageRecords,
                          public GameWeaponsHolders,
                          public GameWeaponsSlots,
                          public GameWeaponsPickups,
                          public GameWeaponsItemState,
                          public GameWeaponsItemControl,
                          public GameWeaponsSights,
                          public GameWeaponsItemBodies,
                          public GameWeaponsCombat,
                          public GameWeaponsProjectiles {
 public:
  // ---- equipment: the holders of characters and bodies, their slots, items
  // and ammunition definitions (items/).
  WeaponHolder* WeaponHolder_Create(uint32_t ownerGuid) override;
  WeaponHolder* WeaponHolder_CreateFor(uint32_t ownerGuid, Actor* actor, Character* character) override;
  void WeaponHolder_Destroy(WeaponHolder* holder) override;
  bool WeaponHolder_Load(WeaponHolder* holder, ChunkReader* reader) override;
  void WeaponHolder_Save(WeaponHolder* holder, ChunkWriter* writer) override;
  bool WeaponHolder_HandleMessage(WeaponHolder* holder, NetMessage* message) override;
  void WeaponHolder_Update(WeaponHolder* holder) override;
  void WeaponHolder_CallSlotsEvent(WeaponHolder* holder, uint32_t event) override;
  void WeaponHolder_SetLocallyOwned(WeaponHolder* holder, bool on) override;
  void WeaponHolder_DeleteAllSlots(WeaponHolder* holder) override;
  void WeaponDefTable_Clear(WeaponHolder* holder) override;
  void WeaponSlot_Construct(WeaponHolder* holder, uint32_t slot, uint32_t value, bool weaponSlot) override;
  bool Weapon_Create(WeaponHolder* holder, uint32_t key) override;
  void WeaponDef_SetAmmunition(WeaponHolder* holder, uint32_t key, int32_t ammunition) override;
  void WeaponSlot_AddItem(WeaponHolder* holder, uint32_t slot, uint32_t id, int32_t count) override;
  bool WeaponSlot_TakePickup(WeaponHolder* holder, uint32_t slot, uint32_t kind, uint32_t key, int32_t count,
                             bool forced) override;
  uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder* holder, uint32_t slot, uint32_t flags) override;
  uint32_t WeaponSlot_FirstItem(WeaponHolder* holder, uint32_t slot) override;
  uint32_t WeaponSlot_CurrentItem(WeaponHolder* holder, uint32_t slot) override;
  void WeaponSlot_Select(WeaponHolder* holder, uint32_t slot, uint32_t id, bool on) override;
  bool WeaponSlot_State(WeaponHolder* holder, uint32_t slot, int32_t* state, bool* pending) override;
  uint32_t WeaponSlot_ItemIds(WeaponHolder* holder, uint32_t slot, uint32_t* out, uint32_t max) override;
  uint32_t WeaponItem_StateWord(WeaponHolder* holder, uint32_t itemId) override;
  bool WeaponItem_IsBusy(WeaponHolder* holder, uint32_t itemId, bool strict) override;
  uint32_t WeaponItem_ModeWord(WeaponHolder* holder, uint32_t itemId) override;
  void WeaponItem_Stop(WeaponHolder* holder, uint32_t itemId, int32_t mode, int32_t argument) override;
  int32_t WeaponItem_PollState(WeaponHolder* holder, uint32_t itemId, int32_t argument) override;
  void WeaponItem_GetState(WeaponHolder* holder, uint32_t itemId, int32_t argument) override;
  void WeaponHolder_CallSlotsEvent4(WeaponHolder* holder, bool adversarial) override;
  const AttribSet* WeaponItem_AttribSet(WeaponHolder* holder, uint32_t itemId) override;
  // The item in an actor's hands and its state.
  bool Item_InHand(Actor* actor) override;
  // The point the item's model hangs at and its in-hand point.
  bool WeaponItem_RestValues(WeaponHolder* holder, uint32_t itemId, uint32_t* reported, uint32_t* reference) override;
  uint32_t Item_KindCode(Actor* actor) override;
  bool Weapon_IsBusy(Actor* actor) override;
  int32_t Weapon_Mode(Actor* actor) override;
  const char16_t* Weapon_DisplayName(uint32_t id) override;

  // ---- the damage family's records by message (damage/): the target and
  // attacker a damage record names, the hit a body-hit or exit record
  // carries, a damage record's delivery and a shot trace's start. The form
  // follows the single-player flag where the caller does not say.
  bool DamageRecord_TargetGuid(const void* payload, uint32_t size, uint32_t* guid) override;
  bool DamageRecord_Attacker(const void* payload, uint32_t size, bool packed, uint32_t* guid) override;
  bool HitRecord_Decode(const void* payload, uint32_t size, uint32_t type, BodyHitInfo* out) override;
  void DamageRecord_Deliver(const void* payload, uint32_t size, bool packed) override;
  bool EffectRecord_Start(const void* payload, uint32_t size, bool packed) override;
  void DamageRecord_Send(const DamageRecord& record, uint32_t fromId, uint32_t toId, float delay) override;
  // ---- the body-hit record between an entity's damage step and its body
  // (damage/body_hit_bridge.cpp)
  bool DamageRecord_SendToEntity(const DamageRecord& record, uint32_t guid, bool reliable, float health) override;
  bool BodyHitRecord_ReadDamage(const void* payload, uint32_t size, bool packed, DamageRecord* out) override;
  bool BodyHitRecord_ReadHealth(const void* payload, uint32_t size, bool packed, float* health) override;
  bool ImpactRecord_Decode(const void* payload, uint32_t size, bool packed, ImpactInfo* out) override;
  void ImpactRecord_Played(const ImpactInfo& impact) override;
  // ---- damage messages received: the raw form only from this machine, the
  // damage filter, then the record applied (damage/damage_service.cpp).
  bool DamageMessage_Receive(NetMessage* message) override;
  // ---- the holder's part of a body's replicated state (items/holder_net_state.cpp).
  void WeaponHolder_WriteNetState(WeaponHolder* holder, ChunkWriter* writer) override;
  bool WeaponHolder_ReadNetState(WeaponHolder* holder, ChunkReader* reader) override;
  // ---- area damage (damage/area_damage_hook.cpp): a client's request
  // checked on the host and the explosion applied.
  bool AreaDamage_Receive(NetMessage* message) override;
  // ---- firearms in the weapon slot: the clip, the zoom, the class, the
  // slot's walks and searches, the blueprint class test and the camera
  // fields of the weapon in hand (items/firearm_service.cpp).
  int32_t Firearm_GetLoadedRounds(WeaponHolder* holder, uint32_t itemId) override;
  int32_t WeaponItem_StoredClipSize(WeaponHolder* holder, uint32_t itemId) override;
  bool Firearm_ZoomStep(WeaponHolder* holder, uint32_t itemId, bool in, bool out) override;
  bool Firearm_ZoomBy(WeaponHolder* holder, uint32_t itemId, float value) override;
  float Firearm_CurrentZoom(WeaponHolder* holder, uint32_t itemId) override;
  uint32_t WeaponItem_Class(WeaponHolder* holder, uint32_t itemId) override;
  // The scope glint of the rifle in a soldier's hands; false when none shows.
  bool Weapon_TriggerScopeGlint(WeaponHolder* holder) override;
  uint32_t WeaponSlot_StepSelectable(WeaponHolder* holder, uint32_t slot, uint32_t fromId, bool forward,
                                     bool flag) override;
  uint32_t WeaponSlot_FindItemByDefKey(WeaponHolder* holder, uint32_t group, uint32_t key) override;
  bool WeaponHolder_HasGroup(WeaponHolder* holder, uint32_t group) override;
  void WeaponSlot_Add(WeaponHolder* holder, uint32_t group, uint32_t id, int32_t* count, uint32_t flagA,
                      uint32_t flagB) override;
  bool WeaponSlot_CanAdd(WeaponHolder* holder, uint32_t group, uint32_t key, uint32_t flags) override;
  bool BlueprintClass_IsWeaponKind(uint32_t key) override;
  bool WeaponItem_CameraFields(WeaponHolder* holder, uint32_t itemId, WeaponCameraFields* out) override;
  // A weapon taken back into the hand asks for its draw animation.
  uint32_t WeaponItem_AnimRequest(WeaponHolder* holder, uint32_t itemId, uint32_t* value) override;
  bool Firearm_UpdateAimPoint(WeaponHolder* holder, uint32_t itemId, float* outXyz) override;
  // ---- presentation (firing/firearm_fx.cpp): the bullet trails run in the
  // weapons' step and are readied at level start; the glints' reset (level
  // set-up and teardown) restores the glint cones and empties the cache of
  // presentation definitions.
  void Weapons_Step() override;
  void Firearms_Reset() override;
  void ScopeGlints_Reset() override;
  // ---- the actor brain's tasks (items/ai_task_service.cpp): a slot's
  // switch with its answer and an item's action request.
  bool WeaponSlot_SelectItem(WeaponHolder* holder, uint32_t slot, uint32_t id, bool instant) override;
  bool WeaponItem_RequestAction(WeaponHolder* holder, uint32_t itemId, uint32_t action, uint32_t argument) override;
  uint32_t WeaponSlot_GroupKind(WeaponHolder* holder, uint32_t slot) override;
  // What the soldiers' shooting, reload and item tasks read of an item:
  // category 0 for firearms (the item's kind otherwise), the blueprint's
  // weapon type, fire mode 1 for a full-automatic firearm (0 otherwise), the
  // rounds in a firearm's clip (an item's count), whether the clip is full
  // or cannot be reloaded, the item's own use test and its use request.
  uint32_t WeaponItem_Category(WeaponHolder* holder, uint32_t itemId) override;
  uint32_t WeaponItem_Type(WeaponHolder* holder, uint32_t itemId) override;
  int32_t WeaponItem_FireMode(WeaponHolder* holder, uint32_t itemId) override;
  int32_t WeaponItem_MagazineCount(WeaponHolder* holder, uint32_t itemId) override;
  bool WeaponItem_NeedsNoReload(WeaponHolder* holder, uint32_t itemId) override;
  bool WeaponItem_CanUse(WeaponHolder* holder, uint32_t itemId) override;
  bool WeaponItem_MuzzlePoint(WeaponHolder* holder, uint32_t itemId, Vec3* out) override;
  // The player's item step: an item's count gone, and its use asked for
  // (action 1, as a soldier's use asks).
  bool WeaponItem_IsEmpty(WeaponHolder* holder, uint32_t itemId) override;
  void WeaponItem_RequestAction(WeaponHolder* holder, uint32_t itemId) override;
  bool WeaponItem_AimThrow(WeaponHolder* holder, uint32_t itemId, const Vec3* target, Vec3* landing,
                           float* blastRadius) override;
  void WeaponItem_Change(WeaponHolder* holder, uint32_t itemId, int32_t mode, int32_t b) override;
  // ---- thrown projectiles (projectiles/projectile_service.cpp): the throw
  // request 32834 and the release 32835 the thrower's character received,
  // and a live projectile's thrower.
  bool Projectile_HandleMessage(NetMessage* message, uint32_t targetId) override;
  bool Projectile_LaunchFromMessage(EntityCore* projectile, const NetMessage* message, uint32_t throwerId) override;
  bool GenericProjectile_OwnerOf(uint32_t projectileId, uint32_t* ownerId) override;
  // ---- an item's step with its body's drawing (positions 35 and 36 of the
  // item; items/equipment_service.cpp): the trip mine's wire preview.
  bool WeaponItem_TakesBodySteps(WeaponHolder* holder, uint32_t itemId) override;
  void WeaponItem_BodyStep(WeaponHolder* holder, uint32_t itemId) override;
};

void Weapons_Install();
// The installed service (the program's one; tests may install their own).
GameWeaponService* Weapons_Service();
