// The body's weapons in hand, team and animation event flags.
#include "game/characters/actor/actor_weapons.h"

#include "animation/character/anim_event_effects.h"
#include "animation/character/anim_set_entry.h"
#include "animation/character/char_anim_ctrl.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "animation/playback/anim_set.h"
#include "animation/services/game_player_local.h"
#include "game/flow/services/game_weapons_module.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/placed/placed_object.h"
#include "foundation/containers/array.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/containers/avl_map.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_hit_indicators.h"
#include "game/flow/services/hud_level_state.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "resources/blueprint.h"

namespace {
// Manages the weapons a body holds through its weapon holder, and turns animation markers into
// effects on the body and its weapon. Actor_CreateWeaponHolder has to succeed before the body's
// own weapon queries find anything; until then they answer 0 or false. Items are ids passed to the
// weapon services together with their holder, and 0 means no item. Actor_StepAnimEventFlags
// collects the model's markers and hands them to UpdateWeaponAnimFlags, which spreads them to
// footsteps, the current move, the ragdoll, effects, hand mode and sight.
constexpr uint32_t kItemStateMask = 0xF0u;
constexpr uint32_t kItemState1 = 0x10u;
constexpr uint32_t kItemState8 = 0x80u;
constexpr uint32_t kItemsWalkedMax = 32;
constexpr uint32_t kSightEvents = 0x4300000u;
constexpr uint32_t kAnimEventRagdoll = 0x80000000u;
// The current item of the body's own `Weapon` group (0 none).
uint32_t OwnWeapon(const Actor* a) {
  // A non-zero answer also proves weaponHolder is set, which callers rely on when they pass it on
  // without another check.
  return a->weaponHolder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(a->weaponHolder, kWeaponGroupWeapon) : 0;
}
constexpr uint32_t kLoadoutAttachList = 0xAC1EEE45u;  // NameHash("Attach")
}  // namespace

void Actor_CreateWeaponHolder(Actor* a) {
  // A body gets one holder, so a repeated call changes nothing and does not dress the model again.
  if (a->weaponHolder) return;
  GameWeaponsHolders* weapons = GameWeaponsHolders_Get();
  a->weaponHolder = weapons->WeaponHolder_CreateFor(a->guid, a, nullptr);
  if (!a->weaponHolder) return;
  // Ownership is set only for the local player's entity, and only after the holder is known to
  // exist.
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid)) weapons->WeaponHolder_SetLocallyOwned(a->weaponHolder, true);
  Actor_DressFromLoadout(a);
}

void Actor_DressFromLoadout(Actor* a) {
  // Without a loadout key, a matching entry or a model to attach to, the body simply stays
  // undressed.
  if (a->loadoutKey == 0) return;
  const AttribSet* entry = Blueprint_FindProperty(kLoadoutBlueprint, a->loadoutKey);
  ObjectModel* model = a->GetModelInstance();
  if (!entry || !model) return;
  Array<int32_t> attach;
  Attrib_ReadNumberedIntList(entry, kLoadoutAttachList, 0, &attach);
  GameWeaponsModule* weapons = GameWeaponsModule_Get();
  for (uint32_t i = 0; i < attach.count; ++i) {
    // The list stores signed integers, and the cast restores the unsigned key. A zero or a key
    // with no weapon blueprint is skipped, and the rest of the list still attaches.
    const uint32_t key = uint32_t(attach[i]);
    if (key != 0 && Blueprint_FindProperty(kWeaponBlueprint, key)) weapons->WeaponDef_AttachModel(model, key);
  }
}

uint32_t Actor_GetWeaponIdByClass(const Actor* a, uint32_t classFlags) {
  if (!a->weaponHolder) return 0;
  return GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(a->weaponHolder, kWeaponGroupWeapon, classFlags);
}

// Looks at the group first, then at each item in it. A missing holder or a group without a state
// answers not busy.
bool Actor_IsWeaponBusy(const Actor* a) {
  if (!a->weaponHolder) return false;
  int32_t state = 0;
  bool pending = false;
  if (!GameWeaponsSlots_Get()->WeaponSlot_State(a->weaponHolder, kWeaponGroupWeapon, &state, &pending)) return false;
  // Group states 0 and 4 count as settled, unless something is pending.
  if ((state != 0 && state != 4) || pending) return true;
  uint32_t ids[kItemsWalkedMax];
  const uint32_t n =
      GameWeaponsSlots_Get()->WeaponSlot_ItemIds(a->weaponHolder, kWeaponGroupWeapon, ids, kItemsWalkedMax);
  // The second bound keeps reading inside the array even if the service reports more than 32
  // items.
  for (uint32_t i = 0; i < n && i < kItemsWalkedMax; ++i) {
    // Only bits 4 to 7 of the state word decide: 0x83 masks to 0x80 and is busy, 0x23 masks to
    // 0x20 and is not.
    const uint32_t s = GameWeaponsItemState_Get()->WeaponItem_StateWord(a->weaponHolder, ids[i]) & kItemStateMask;
    if (s == kItemState1 || s == kItemState8) return true;
  }
  return false;
}

void ItemSetSnapshot_Release(AvlMapSnapshot* snapshot) { AvlMapSnapshot_Release(snapshot); }

// Shows the weapon in hand unless its holder hangs on a parent holder: an
// attached item by its own show operation, any other through the body's
// child object of the item's key.
void ShowWeaponItem(Actor* a, WeaponHolder* holder, uint32_t item) {
  if (GameWeaponsHolders_Get()->WeaponHolder_HasParent(holder)) return;
  if (GameWeaponsItemBodies_Get()->WeaponItem_IsAttached(holder, item)) {
    GameWeaponsItemControl_Get()->WeaponItem_Show(holder, item, false);
    return;
  }
  if (ChildObjectTable* children = GameObject_GetChildTable(a))
    ChildObjectTable_Invoke(children, GameWeaponsItemBodies_Get()->WeaponItem_Key(holder, item));
}

// Answers false without a controller. When a child table exists the request goes to
// CharAnimCtrl_PlayActionA and `flag` has no effect; otherwise `flag` is passed to
// CharAnimCtrl_PlayAction.
bool Actor_ForwardAnimRequest(Actor* a, uint32_t flag, uint32_t key, uint32_t value) {
  CharAnimCtrl* ctrl = a->animController;
  if (!ctrl) return false;
  // The table is looked at, not made: GameObject_GetChildTable would make one.
  if (a->childTable) return CharAnimCtrl_PlayActionA(ctrl, key, value);
  return CharAnimCtrl_PlayAction(ctrl, key, value, flag != 0, 0.0f);
}

int32_t Actor_PollWeaponItem(Actor* a) {
  WeaponHolder* holder = nullptr;
  // The lookup also fills in the holder the item goes with. The calls below use that one, not
  // a->weaponHolder.
  const uint32_t item = Actor_GetWeaponItemOf(a, &holder);
  if (!item) return 0;
  ShowWeaponItem(a, holder, item);
  return GameWeaponsItemState_Get()->WeaponItem_PollState(holder, item, 1);
}

void Actor_PollWeaponItemShow(Actor* a, bool show) {
  WeaponHolder* holder = nullptr;
  const uint32_t item = Actor_GetWeaponItemOf(a, &holder);
  if (!item) return;
  // The state is polled before showing, the reverse of Actor_PollWeaponItem. With `show` false the
  // item is polled with 0 and nothing is shown.
  GameWeaponsItemState_Get()->WeaponItem_PollState(holder, item, show ? 1 : 0);
  if (show) ShowWeaponItem(a, holder, item);
}

void Actor_SetWeaponItemReady(Actor* a, bool ready) {
  WeaponHolder* holder = nullptr;
  const uint32_t item = Actor_GetWeaponItemOf(a, &holder);
  if (!item) return;
  GameWeaponsItemState_Get()->WeaponItem_GetState(holder, item, ready ? 1 : 0);
  // Making the item ready shows it at once. Otherwise the item supplies an animation key and
  // value, which the body's controller is asked to play.
  if (ready) {
    GameWeaponsItemControl_Get()->WeaponItem_Show(holder, item, false);
    return;
  }
  uint32_t value = 0;
  const uint32_t key = GameWeaponsItemBodies_Get()->WeaponItem_AnimRequest(holder, item, &value);
  Actor_ForwardAnimRequest(a, 0, key, value);
}

bool Actor_IsWeaponItemAtRest(Actor* a) {
  WeaponHolder* holder = nullptr;
  const uint32_t item = Actor_GetWeaponItemOf(a, &holder);
  uint32_t reported = 0, reference = 0;
  // The success test matters because both values start at 0: without it, a failed query would
  // compare as equal and report rest. No item also answers false.
  return item && GameWeaponsItemBodies_Get()->WeaponItem_RestValues(holder, item, &reported, &reference) &&
         reported == reference;
}

void Actor_Activate(Actor* a) {
  // The game object's activation: updates on and visible to queries, as
  // for every game object.
  GameObject_EnableUpdates(a);
  a->activeFlags |= kActorActiveFlag;
  // The weapon is told after the body is active. Actor_Deactivate goes the other way, handling the
  // weapon before updates go off.
  if (const uint32_t item = OwnWeapon(a)) GameWeaponsItemState_Get()->WeaponItem_GetState(a->weaponHolder, item, 1);
}

void Actor_Deactivate(Actor* a) {
  if (const uint32_t item = OwnWeapon(a)) GameWeaponsItemState_Get()->WeaponItem_PollState(a->weaponHolder, item, 1);
  PlacedObject_DisableUpdates(a);
  a->activeFlags &= uint8_t(~kActorActiveFlag);
}

void Actor::EnableUpdates() { Actor_Activate(this); }
void Actor::DisableUpdates() { Actor_Deactivate(this); }

uint32_t Actor_GetTeam(Actor* a) {
  // Outside adversarial games the team is the faction. In a team game it is the side from the
  // player list, or the faction if the player is not found there. In other adversarial games the
  // player id serves as the team, so players with different ids are on different teams.
  if (GameType_IsSinglePlayer() || !Game_IsAdversarial()) return a->faction;
  if (GameType_IsTeamGame(GameType_Current())) {
    uint8_t side = 0;
    return GameMultiplayerSetup_Get()->PlayerList_Side(a->playerId, &side) ? side : a->faction;
  }
  return a->playerId;
}

uint32_t Actor_GetCellValue(const Actor* a) {
  const AnimSetEntry* cell = Actor_QueryAnimController(a);
  if (!cell) return 0;
  // Chooses between the cell's two clip words by the flag UpdateWeaponAnimFlags sets from event
  // bit 0x400. Without a cell the answer is 0.
  return (a->flags & kActorFlagAltAnimKey) ? cell->GetClipWord2() : cell->GetClipWord1();
}

float Actor_GetCurrentMoveValue(const Actor* a) {
  const AnimSetEntry* cell = Actor_QueryAnimController(a);
  // Without a cell the factor is 1.0, which leaves a speed multiplied by it unchanged.
  return cell ? cell->GetSpeedFactor() : 1.0f;
}

void UpdateWeaponAnimFlags(Actor* a, uint32_t flags) {
  // Without a model nothing is updated, so the flags of the last call stay in place.
  if (!a->GetModelInstance()) return;
  a->animEventFlags = flags;
  if (flags & 0x400u) a->flags |= kActorFlagAltAnimKey;
  else a->flags &= ~kActorFlagAltAnimKey;
  // The walk's and run's foot-falls are the controller's own markers (its
  // locomotion cell), not the model's animation set's: the feet's probe
  // takes both, as the footsteps' effects below do.
  const uint32_t ownSteps = a->animController ? CharAnimCtrl_CollectEventFlags(a->animController) & 0xFu : 0;
  // The HUD hears only the model's own foot-falls; the controller's steps in ownSteps are left out
  // here, though the foot probe below counts them.
  if (flags & 0x3u) {
    HudLevelState* hud = HudLevelState_Get();
    if (hud->HudExists()) HudHitIndicators_Get()->RaiseFootstepFlag();
  }
  if (const uint32_t steps = (flags | ownSteps) & 0x3u; steps && a->controlRecord)
    FootprintState_ProbeFoot(FootprintState_Of(a), (steps & 0x1u) ? 0 : 1);
  // The current move receives the whole flag word, footstep bits included, because it plays those
  // effects itself.
  if (GameMove* move = Actor_GetCurrentMove(a)) move->ApplyAnimEvents(flags);
  // The event alone is not enough: the body must be dead or have a ragdoll requested. The stored
  // impulse and point are cleared after use, so a later ragdoll does not repeat this push.
  if ((flags & kAnimEventRagdoll) && (a->GetHealth() <= 0.0f || (a->flags & kActorFlagRagdollWanted))) {
    Actor_StartRagdoll(a, a->ragdollImpulse, a->ragdollPoint, nullptr, nullptr);
    a->ragdollImpulse = Vec3{0, 0, 0};
    a->ragdollPoint = Vec3{0, 0, 0};
  }
  // The low four bits (the footsteps) play their effects through the move
  // whose animation crossed them, or through the controller's own
  // locomotion, so that no step plays twice.
  CharAnim_FireEvents(a, flags & ~0xFu);
  // With flags 0x40401 the call above fires 0x40400, and this one fires just the controller's own
  // low four bits. Without a controller those are 0.
  if (a->animController) CharAnim_FireEvents(a, ownSteps);
  const uint32_t item = OwnWeapon(a);
  if (!item) return;
  GameWeaponsItemState* weapons = GameWeaponsItemState_Get();
  const int32_t mode = weapons->WeaponItem_HandMode(a->weaponHolder, item);
  // Bit 0x40000 moves hand mode 1 to 2 while set, and 2 back to 1 once clear. Other modes are left
  // alone, and a bit held over several frames changes the mode once.
  if ((flags & 0x40000u) && mode == 1) weapons->WeaponItem_SetHandMode(a->weaponHolder, item, 2);
  else if (!(flags & 0x40000u) && mode == 2) weapons->WeaponItem_SetHandMode(a->weaponHolder, item, 1);
  const uint32_t sub = weapons->WeaponItem_SubObjectEvents(a->weaponHolder, item);
  // Three bits are watched and the strongest decides: 0x4000000 gives 17, then 0x200000 gives 16,
  // and 0x100000 alone gives 15. For example, 0x300000 gives 16.
  if (sub & kSightEvents) {
    const int32_t state = (sub & 0x4000000u) ? 17 : (sub & 0x200000u) ? 16 : 15;
    weapons->Sight_SetState(a->weaponHolder, item, state, 1);
  }
}

void Actor_StepAnimEventFlags(Actor* a) {
  ModelInstance* model = AttachNode_AsModelInstance(a->GetModelInstance());
  // The body's model may be absent or not a model instance; then there are no markers to collect
  // and the earlier event flags stay.
  if (!model) return;
  UpdateWeaponAnimFlags(a, AnimSet_CollectMarkers(&model->animSet));
}
