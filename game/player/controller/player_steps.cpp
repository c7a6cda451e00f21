// The posture, weapon, item and interaction steps: button slots become
// discrete actions of the player's body.
#include "animation/services/engine_entity_service.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/player/services/game_entities_triggers.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "entity/core/entity_core.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_falling.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_pickup_notices.h"
#include "game/flow/services/hud_prompts.h"
#include "game/player/context/context_hooks.h"
#include "game/player/controller/player_controller.h"
#include "game/player/controller/player_weapons.h"
#include "network/base/net_message.h"

namespace {

constexpr uint32_t kStOnStand = 0x6e371176;
constexpr uint32_t kStOnCrouch = 0x3d47dc1a;
constexpr uint32_t kStOnProne = 0x6e0c16c4;
constexpr uint32_t kStPistolSelect = 0x9d4d7cc4;
constexpr uint32_t kStPistolUnselect = 0x37b1a29d;

bool StNetDriven(const Actor* a) { return (a->flags & kActorFlagNetworkDriven) != 0; }
bool StHolding(const Actor* a) { return a->heldBodyId != kEntityGuidNone; }

// The message is freed here only when no entity answers to the body's GUID. Once posted it isn't
// touched again.
void StPost(Actor* body, uint16_t type, const void* payload, uint32_t bytes) {
  // The body's Character (the same GUID) takes it on the host.
  NetMessage* m = NetMessage_Alloc(type, bytes, 0, payload);
  // A failed allocation drops the message silently, and callers get no sign of it.
  if (!m) return;
  if (Entity* character = Entity_FindByGuid(body->guid)) Entity_PostMessage(character, m, kEntityGuidNone);
  else NetMessage_Free(m);
}

}  // namespace

// Turns the crouch and prone slots into stance changes and returns the prone slot's value on every
// path. The branches below show the stance numbers: 0 is crouched, 1 prone and 2 standing. The
// fired key goes with the stance being entered, so leaving 0 fires the stand key and sets 2.
float PlayerController_UpdatePosture(PlayerController* pc, Actor* a) {
  const float prone = PlayerController_GetActionValue(pc, kActProne);
  // This return also skips the latch reset at the end, so a latch set earlier stays set until a
  // frame gets that far with the prone slot at 0.
  if (StNetDriven(a) || StHolding(a) || a->stance == 3 || !Actor_CurrentMoveOption10(a)) return prone;
  EngineEntityService* keys = EngineEntityService_Get();
  if (PlayerController_GetActionValue(pc, kActCrouch) != 0.0f && Actor_CanToggleCrouch(a)) {
    if (Actor_GetPostureCode(a) != 0) {
      // With a nonzero posture code the stance isn't set here. The request goes into moveMode
      // instead, 2 for crouch and 1 for prone.
      a->moveMode = 2;
    } else if (a->stance == 0) {
      keys->ActionTrigger_FireByKey(kStOnStand);
      Actor_SetStance(a, 2, false);
    } else {
      // Reached from standing and from prone alike, so the crouch slot takes a prone body to a
      // crouch, not to its feet.
      keys->ActionTrigger_FireByKey(kStOnCrouch);
      Actor_SetStance(a, 0, false);
    }
  }
  // The latch allows one change per press: without it a held button would flip between prone and
  // standing on successive frames. It is set only when the toggle is allowed, so a button held
  // through a blocked moment still takes effect once the block ends.
  if (prone != 0.0f && !(pc->flags & kPcFlagProneLatch) && Actor_CanToggleProne(a)) {
    pc->flags |= kPcFlagProneLatch;
    if (a->stance == 1) {
      keys->ActionTrigger_FireByKey(kStOnStand);
      Actor_SetStance(a, 2, false);
    } else {
      keys->ActionTrigger_FireByKey(kStOnProne);
      if (Actor_GetPostureCode(a) != 0) a->moveMode = 1;
      else Actor_SetStance(a, 1, false);
    }
  }
  if (prone == 0.0f) pc->flags &= ~kPcFlagProneLatch;
  return prone;
}

// Works in two stages: a slot only records pendingWeaponId, and a later block commits it once the
// weapon is free and the delay has run out. The return value is the remaining delay. The early
// returns leave it unchanged, so the countdown stands still while switching is blocked.
float PlayerController_UpdateWeaponGroup(PlayerController* pc, Actor* a) {
  // Weapon input is ignored for the first quarter second after the body is created.
  if (GameClock_Time() < a->createTime + 0.25f || StNetDriven(a) || StHolding(a)) return pc->weaponSwitchDelay;
  WeaponHolder* holder = a->weaponHolder;
  const bool itemBusy = PlayerItem_InAction(a);
  // The firearm in hand reads the reload, fire and alt slots itself, in its
  // own update on the body (Firearm::UpdatePlayerInput).
  if (Actor_GetWeaponItem(a) && PlayerWeapon_Class(a) == 5 && a->stance == 1) Actor_SetStance(a, 0, false);
  // A pending choice survives this return and can still be committed when the block ends.
  if (a->stance == 3 || !Actor_CurrentMoveOption10(a) || itemBusy || a->turretId != kEntityGuidNone || !holder)
    return pc->weaponSwitchDelay;
  const uint32_t current = GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupWeapon);
  // The index in this table is the class number given to Actor_GetWeaponIdByClass, so the order
  // matters. When several slots are active the first one wins.
  static const uint32_t kClassSlots[3] = {kActWeaponRifle, kActWeaponPistol, kActWeaponOther};
  bool chosen = false;
  for (uint32_t c = 0; c < 3 && !chosen; ++c) {
    if (!PlayerController_IsActionActive(pc, kClassSlots[c])) continue;
    // A result of 0 leaves nothing pending, but the slot still counts as chosen and the stepping
    // below is skipped. The delay isn't restarted here, so a direct pick doesn't wait the 0.3 s
    // that a step does.
    pc->pendingWeaponId = Actor_GetWeaponIdByClass(a, c);
    chosen = true;
  }
  // No stepping while the scope (3) or the binoculars (4) are wanted.
  if (!chosen && pc->wantedView != 3 && pc->wantedView != 4) {
    struct Step { uint32_t slot; bool forward; bool flag; };
    static const Step kSteps[4] = {{kActWeaponDirectNext, true, true}, {kActWeaponNext, true, false},
                                   {kActWeaponDirectLast, false, true}, {kActWeaponLast, false, false}};
    for (const Step& s : kSteps) {
      if (!PlayerController_IsActionActive(pc, s.slot)) continue;
      // Stepping goes on from the pending weapon, not the one in hand. With A in hand, one press
      // makes B pending, and a second press before the commit steps from B to C, so B is never
      // drawn.
      const uint32_t from = pc->pendingWeaponId ? pc->pendingWeaponId : current;
      pc->pendingWeaponId =
          GameWeaponsSlots_Get()->WeaponSlot_StepSelectable(holder, kWeaponGroupWeapon, from, s.forward, s.flag);
      // Each step restarts the wait, so a quick run of presses ends in one switch, to the last
      // choice.
      pc->weaponSwitchDelay = 0.3f;
      break;
    }
  }
  // The HUD shows a pending choice on its wheel while it is pending.
  if (pc->pendingWeaponId != 0)
    HudPickupNotices_Get()->Hud_HighlightWeaponSlot(pc->pendingWeaponId);
  else
    HudPickupNotices_Get()->Hud_ClearWeaponChoice();
  // A busy weapon or a running delay keeps the choice pending for a later frame.
  if (pc->pendingWeaponId != 0 && !Actor_IsWeaponBusy(a) && pc->weaponSwitchDelay <= 0.0f) {
    // Stepping round to the weapon already in hand just clears the choice, with no key fired and
    // no select call.
    if (pc->pendingWeaponId != current) {
      const uint32_t pistol = Actor_GetWeaponIdByClass(a, 1);
      EngineEntityService* keys = EngineEntityService_Get();
      // A switch fires at most one of the two pistol keys, and the nonzero test keeps a body
      // without a pistol from matching.
      if (pistol != 0 && pc->pendingWeaponId == pistol) keys->ActionTrigger_FireByKey(kStPistolSelect);
      else if (pistol != 0 && current == pistol) keys->ActionTrigger_FireByKey(kStPistolUnselect);
      GameWeaponsSlots_Get()->WeaponSlot_Select(holder, kWeaponGroupWeapon, pc->pendingWeaponId, true);
    }
    pc->pendingWeaponId = 0;
    pc->weaponSwitchDelay = 0.0f;
    // A toggle left on would make the view step want the binoculars again and select them over the
    // weapon just chosen.
    pc->binocularToggle = 0;
  }
  // Counted down after the commit test, so a delay set this frame is tested at its full 0.3 first.
  pc->weaponSwitchDelay -= FrameClock_Get().frameDelta;
  return pc->weaponSwitchDelay;
}

namespace {

constexpr uint32_t kStItemReady = 0x30u;         // state 3
constexpr uint32_t kStItemReadyMask = 0x1E00F0u;  // state and the transition of bits 17-20
constexpr uint32_t kStTripSelect = 0xee59ba56, kStTripUnselect = 0x76a4c3af;
constexpr uint32_t kStMineSelect = 0xb42d1a68, kStMineUnselect = 0x15206741;
constexpr uint32_t kStRockSelect = 0x66b38716, kStRockUnselect = 0x3fbe606f;
constexpr uint32_t kStFrag = 0x064ade63, kStStick = 0xc7e71f2b;

// Ready means 3 in bits 4-7 and 3 in bits 17-20 (0x60000 >> 17); the other bits are ignored. For
// example 0x60035 masks to 0x60030 and is ready. Such a word never passes WeaponItem_IsInAction.
bool StItemReady(uint32_t word) { return (word & kStItemReadyMask) == (kStItemReady | 0x60000u); }
// Here both fields hold 6. State 6 alone makes WeaponItem_IsInAction true, so a stopping item is
// also in action.
bool StItemStopping(uint32_t word) { return (word & 0x1E00F0u) == (0x60u | 0xC0000u); }

// The first non-empty item of a class in the "Item" group (0: none),
// skipping `except`.
uint32_t StFirstOfClass(Actor* a, uint32_t itemClass, uint32_t except) {
  uint32_t ids[32];
  const uint32_t n = GameWeaponsSlots_Get()->WeaponSlot_ItemIds(a->weaponHolder, kWeaponGroupItem, ids, 32);
  // The second bound keeps the loop inside ids even if the returned count is larger than the
  // array.
  for (uint32_t i = 0; i < n && i < 32; ++i)
    if (ids[i] != except && PlayerItem_Class(a, ids[i]) == itemClass &&
        !GameWeaponsItemControl_Get()->WeaponItem_IsEmpty(a->weaponHolder, ids[i]))
      return ids[i];
  return 0;
}

// Walks the selectable items from the current one until one answers its
// use test; coming back to the current item ends the walk without one.
uint32_t StWalk(Actor* a, uint32_t current, bool forward) {
  uint32_t id = current;
  // The guard matters when nothing is held: current is then 0, so no real id can match it, and a
  // ring of unusable items would be walked forever.
  for (uint32_t guard = 0; guard < 64; ++guard) {
    id = GameWeaponsSlots_Get()->WeaponSlot_StepSelectable(a->weaponHolder, kWeaponGroupItem, id, forward, false);
    if (id == 0 || id == current) return 0;
    if (GameWeaponsItemControl_Get()->WeaponItem_CanUse(a->weaponHolder, id)) return id;
  }
  return 0;
}

// Answers the item to switch to, or 0 for no change. The tests run in order of priority and the
// first active slot that applies returns, even when its search finds nothing.
uint32_t StChooseItem(PlayerController* pc, Actor* a, uint32_t current) {
  const uint32_t currentClass = PlayerItem_Class(a, current);
  if (PlayerController_GetActionValue(pc, kActItemNext) > 0.0f) return StWalk(a, current, true);
  if (PlayerController_GetActionValue(pc, kActItemLast) > 0.0f) return StWalk(a, current, false);
  // With a class 7 item already in hand this slot does nothing and the later tests run.
  if (PlayerController_IsActionActive(pc, kActSelectGrenade) && currentClass != 7) return StFirstOfClass(a, 7, 0);
  const uint32_t named[2][2] = {{kActSelectFrag, kStFrag}, {kActSelectStick, kStStick}};
  for (const auto& n : named) {
    if (!PlayerController_IsActionActive(pc, n[0]) || current == n[1]) continue;
    uint32_t ids[32];
    const uint32_t count = GameWeaponsSlots_Get()->WeaponSlot_ItemIds(a->weaponHolder, kWeaponGroupItem, ids, 32);
    for (uint32_t i = 0; i < count && i < 32; ++i)
      if (ids[i] == n[1] && !GameWeaponsItemControl_Get()->WeaponItem_IsEmpty(a->weaponHolder, ids[i])) return ids[i];
    // When the named item is missing or empty, the first non-empty class 7 item is taken instead.
    // That may be the one in hand, which the caller treats as no change.
    return StFirstOfClass(a, 7, 0);
  }
  const uint32_t classes[4][2] = {{kActSelectRock, 12}, {kActSelectMine, 8}, {kActSelectTrip, 9}, {kActSelectTnt, 10}};
  for (const auto& c : classes)
    if (PlayerController_IsActionActive(pc, c[0]) && currentClass != c[1]) return StFirstOfClass(a, c[1], 0);
  // Reached when no slot above returned: a class 7 item that has run out is replaced by another of
  // its class.
  if (current && currentClass == 7 && GameWeaponsItemControl_Get()->WeaponItem_IsEmpty(a->weaponHolder, current))
    return StFirstOfClass(a, 7, current);
  return 0;
}

// Fires the keys for leaving one class and entering another, in table order. Going from 9 to 8
// fires the trip unselect key, then the mine select key; moving within one class fires nothing.
void StClassKeys(uint32_t from, uint32_t to) {
  EngineEntityService* keys = EngineEntityService_Get();
  const uint32_t table[3][3] = {{9, kStTripSelect, kStTripUnselect}, {8, kStMineSelect, kStMineUnselect},
                                {12, kStRockSelect, kStRockUnselect}};
  for (const auto& t : table) {
    if (from != t[0] && to == t[0]) keys->ActionTrigger_FireByKey(t[1]);
    if (from == t[0] && to != t[0]) keys->ActionTrigger_FireByKey(t[2]);
  }
}

}  // namespace

// Chooses the held item first, then handles its use, so the use tests apply to the item chosen in
// the same frame.
void PlayerController_UpdateItemSelection(PlayerController* pc, Actor* a) {
  if (StNetDriven(a) || StHolding(a) || a->turretId != kEntityGuidNone || a->stance == 3 || !a->weaponHolder) return;
  WeaponHolder* holder = a->weaponHolder;
  uint32_t current = Actor_GetHeldItem(a);
  const uint32_t word = current ? GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, current) : 0;
  // An item can be swapped only while it is ready, so one in use stays in hand.
  if ((!current || StItemReady(word)) && pc->viewMode != 3 && pc->viewMode != 4) {
    const uint32_t chosen = StChooseItem(pc, a, current);
    if (chosen && chosen != current) {
      // Taking an item into an empty hand fires no class key.
      if (current) StClassKeys(PlayerItem_Class(a, current), PlayerItem_Class(a, chosen));
      GameWeaponsSlots_Get()->WeaponSlot_Select(holder, kWeaponGroupItem, chosen, true);
      current = chosen;
    }
  }
  if (!current) return;
  // Read again because the selection above may have changed the item; the earlier word may belong
  // to the old one.
  const uint32_t state = GameWeaponsItemState_Get()->WeaponItem_StateWord(holder, current);
  if (PlayerController_GetActionValue(pc, kActUseItemBegin) > 0.0f) {
    int32_t moveState = 0;
    const bool hasMove = Actor_CurrentMoveState(a, &moveState);
    // A body without a move state passes, as do states 8 to 10. Other states need the move's
    // option 10.
    const bool moveAllows = !hasMove || (moveState >= 8 && moveState <= 10) || Actor_CurrentMoveOption10(a);
    const uint32_t weapon = Actor_GetWeaponItem(a);
    const bool weaponReady = !weapon || !PlayerWeapon_InAction(a);
    // Use starts only from the plain view with no other view wanted and no weapon switch pending,
    // so it can't overlap aiming or a weapon change.
    if (StItemReady(state) && weaponReady && !Actor_IsWeaponBusy(a) && pc->pendingWeaponId == 0 &&
        pc->viewMode == 1 && pc->wantedView == 1 && moveAllows && a->speedMode != 3) {
      GameWeaponsItemControl_Get()->WeaponItem_RequestAction(holder, current);
    } else if (StItemStopping(state) && GameWeaponsItemControl_Get()->WeaponItem_CanStop(holder, current)) {
      GameWeaponsItemControl_Get()->WeaponItem_Change(holder, current, 0, 0);
    }
  }
  // Tests the word read before any request above. A ready word is not in action, so the frame that
  // starts a use can't also release it.
  if (WeaponItem_IsInAction(state)) {
    // Letting go of the hold slot releases the item, if the item allows it at that point.
    if (!(PlayerController_GetActionValue(pc, kActUseItem) > 0.0f) &&
        GameWeaponsItemControl_Get()->WeaponItem_CanRelease(holder, current, 0, 1))
      GameWeaponsItemControl_Get()->WeaponItem_Change(holder, current, 0, 1);
    if (StItemStopping(state) && GameWeaponsItemControl_Get()->WeaponItem_CanCancel(holder, current) &&
        PlayerController_GetActionValue(pc, kActCancelItem) > 0.0f)
      GameWeaponsItemControl_Get()->WeaponItem_Change(holder, current, 2, 0);
  }
}

// Looks for one thing to interact with, in the order revive, interaction triggers, search
// triggers. kPcFlagInteraction is cleared first and set by the first that applies, which shuts out
// the later ones.
void PlayerController_UpdateInteraction(PlayerController* pc, Actor* a) {
  pc->flags &= ~kPcFlagInteraction;
  const bool busy = StHolding(a) || Actor_GetPostureCode(a) != 0 || !Actor_CurrentMoveOption40(a);
  const bool weaponBusy = PlayerWeapon_InAction(a) || pc->viewMode == 3 || pc->viewMode == 4;
  const bool reviving = a->reviveFlags[0] != 0;
  Actor* target = nullptr;
  // A revive under way overrides busy, so the partner keeps being tested while the body is
  // occupied with it. A weapon in action, the scope or the binoculars still end it.
  if (a->contextMove && a->stance != 3 && !weaponBusy && (!busy || reviving)) {
    GameEntitiesPlayerInfo* entities = GameEntitiesPlayerInfo_Get();
    uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
    const uint32_t partner = entities->Game_GetPartnerPlayerId();
    if (partner != 0 && entities->PlayerInfo_FindByEntityOrBody(partner, &entityId, &bodyId)) {
      Actor* other = ActorRegistry_Find(bodyId);
      // Only a partner in stance 3 can be revived.
      if (other && other->stance == 3 && ContextMove_TestRevive(a, other, reviving)) {
        HudPrompts_Get()->HudPrompt_OnGameEvent(19, other->guid);
        target = other;
      }
    }
  }
  a->reviveTargetId = target ? target->guid : kEntityGuidNone;
  if (target) pc->flags |= kPcFlagInteraction;
  // The reviving flag was read before any change, so start and stop are each posted once, on the
  // change. Releasing the button and losing the target both end in the stop branch.
  if (PlayerController_IsActionActive(pc, kActInteract) && target) {
    if (!reviving) {
      Actor_SetReviving(a, true);
      const uint32_t id = target->guid;
      StPost(a, kGameMsgReviveStart, &id, sizeof id);
    }
  } else if (reviving) {
    StPost(a, kGameMsgReviveStop, nullptr, 0);
    Actor_SetReviving(a, false);
  }
  // A busy body goes no further unless it is network driven. The aim view (2) stops here too,
  // though it doesn't block reviving.
  if ((pc->flags & kPcFlagInteraction) || weaponBusy || pc->viewMode == 2 || pc->viewMode == 3 ||
      pc->viewMode == 4 || (busy && !StNetDriven(a)))
    return;
  // Called with the button up as well as down, since the result decides the interaction flag
  // either way.
  if (a->stance != 3 && GameEntitiesTriggers_Get()->InteractionTriggers_Update(
                            a, PlayerController_GetActionValue(pc, kActInteract) != 0.0f))
    pc->flags |= kPcFlagInteraction;
  if (!(pc->flags & kPcFlagInteraction) &&
      GameEntitiesTriggers_Get()->SearchTriggers_Update(a, PlayerController_GetActionValue(pc, kActSearch) != 0.0f))
    pc->flags |= kPcFlagInteraction;
}
