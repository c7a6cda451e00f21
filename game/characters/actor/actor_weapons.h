// The weapons and items in a body's hands: its weapon holder, the queries
// the animation, the AI and the HUD ask (is the weapon busy, which weapon
// of a class), the operations on the weapon in hand, the body's team, and
// the per-frame handling of the animation event flags that move weapons,
// footsteps and sights.
//
//   Actor_CreateWeaponHolder(a);
//   if (!Actor_IsWeaponBusy(a)) ...
//   UpdateWeaponAnimFlags(a, modelEventFlags);   // each frame
#pragma once
#include <cstdint>

struct Actor;
struct AvlMapSnapshot;

// Flag bit 12: the alternative key of the animation table, which the
// model's animation event bit 10 sets.
constexpr uint32_t kActorFlagAltAnimKey = 0x1000u;
constexpr uint32_t kActorFlagRagdollWanted = 0x20000u;  // bit 17

// Makes the holder once (the body as owner, locally owned for the local
// player's body); nothing when the body has one.
void Actor_CreateWeaponHolder(Actor* actor);
uint32_t Actor_GetWeaponIdByClass(const Actor* actor, uint32_t classFlags);
// The models of the loadout entry's numbered `Attach` weapon definitions
// hung on the body's model (nothing without a key, entry or model).
void Actor_DressFromLoadout(Actor* actor);
// False without a holder; true while the `Weapon` group changes (slot
// state other than 0 and 4, or a change pending) or any of its items is in
// state 1 or 8.
bool Actor_IsWeaponBusy(const Actor* actor);
// Frees the snapshot's array and drops its map's iteration count; the
// last snapshot released applies the removals made meanwhile.
void ItemSetSnapshot_Release(AvlMapSnapshot* snapshot);

// The body's animation request handed to its animation controller: the
// key plays as the controller's action with the value as its companion
// animation; a body with a child-object table plays it as action A, any
// other as the plain action with `flag` as its reaction-layer switch. The
// controller's answer; false without one.
bool Actor_ForwardAnimRequest(Actor* actor, uint32_t flag, uint32_t key, uint32_t value);

int32_t Actor_PollWeaponItem(Actor* actor);
void Actor_PollWeaponItemShow(Actor* actor, bool show);
// Ready: the item's state asked with 1 and its model hidden; otherwise
// with 0, and the item's animation request goes to the controller
// (Actor_ForwardAnimRequest with flag 0).
void Actor_SetWeaponItemReady(Actor* actor, bool ready);
bool Actor_IsWeaponItemAtRest(Actor* actor);

// Updates on (0x20 set) and the weapon in hand readied; off: the weapon
// polled, updates off and out of the query set, 0x20 cleared.
void Actor_Activate(Actor* actor);
void Actor_Deactivate(Actor* actor);

// Single player and co-op: the body's team word; an adversarial team game:
// the side of the body's player record (the team word without one); any
// other adversarial game: the player id.
uint32_t Actor_GetTeam(Actor* actor);

// Of the current animation-set cell (Actor_QueryAnimController): its
// first clip word, or its second while flag bit 12 (event bit 10) is set,
// 0 without a cell; and its speed factor, 1.0 without a cell.
uint32_t Actor_GetCellValue(const Actor* actor);
float Actor_GetCurrentMoveValue(const Actor* actor);

// The frame's animation event flags of the body's model: flag bit 12,
// footsteps (bits 0 and 1), the current move, the ragdoll request (bit
// 31), the weapon's hand mode (bit 18) and its sight.
// Then the effects of the events above the low four bits (the events'
// blueprint keys, a muzzle flash among them).
void UpdateWeaponAnimFlags(Actor* actor, uint32_t eventFlags);
// The frame's step of the body's update: UpdateWeaponAnimFlags with the
// markers its model's animations crossed this frame.
void Actor_StepAnimEventFlags(Actor* actor);
