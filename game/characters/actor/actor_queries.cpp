// The body's state queries: move-state tests over the current move, the
// posture rule, the local player's controller, the move request, the items
// in hand and the turret release.
#include "game/characters/actor/actor_queries.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/services/game_player_local.h"
#include "animation/services/vehicle_service.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/character/character.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kModelKeyRagdolled = 0x86C2BC8Bu;
constexpr uint32_t kModelKeyDefault = 0xAC705D67u;
constexpr uint32_t kPromptTurret = 61;

// Both bounds are inclusive, and a body without a game move fails for any range.
bool StateIs(const Actor* a, int32_t low, int32_t high) {
  int32_t code;
  return Actor_CurrentMoveState(a, &code) && code >= low && code <= high;
}
}  // namespace

GameMove* Actor_GetCurrentMove(const Actor* a) {
  if (!a || !a->moveController) return nullptr;
  EngineMove* m = a->moveController->current;
  // The controller may hold an EngineMove that is not a GameMove; the type test keeps the downcast
  // valid and answers null for it.
  return m && m->IsA(kGameMoveTypeId) ? static_cast<GameMove*>(m) : nullptr;
}

// This counts any engine move, including one that Actor_GetCurrentMove answers null for, so the
// two can disagree.
bool Actor_HasCurrentMove(const Actor* a) { return a && a->moveController && a->moveController->current; }

// On false the code is left unwritten, so callers must test the result first.
bool Actor_CurrentMoveState(const Actor* a, int32_t* code) {
  GameMove* m = Actor_GetCurrentMove(a);
  if (!m) return false;
  *code = m->stateCode;
  return true;
}

bool Actor_IsCurrentMoveState1(const Actor* a) { return StateIs(a, 1, 1); }
bool Actor_IsCurrentMoveState2(const Actor* a) { return StateIs(a, 2, 2); }
bool Actor_IsCurrentMoveState3(const Actor* a) { return StateIs(a, 3, 3); }
bool Actor_IsCurrentMoveState8To10(const Actor* a) { return StateIs(a, 8, 10); }
bool Actor_IsCurrentMoveState13(const Actor* a) { return StateIs(a, 13, 13); }
bool Actor_IsCurrentMoveState4(const Actor* a) { return StateIs(a, 4, 4); }
bool Actor_IsCurrentMoveState5(const Actor* a) { return StateIs(a, 5, 5); }
bool Actor_IsCurrentMoveState14(const Actor* a) { return StateIs(a, 14, 14); }
bool Actor_IsCurrentMoveState31(const Actor* a) { return StateIs(a, 31, 31); }
bool Actor_IsCurrentMoveState20(const Actor* a) { return StateIs(a, 20, 20); }
bool Actor_IsCurrentMoveState21(const Actor* a) { return StateIs(a, 21, 21); }

uint32_t Actor_GetPostureCode(const Actor* a) {
  if (GameMove* m = Actor_GetCurrentMove(a)) {
    // A move answering 0 has no posture of its own, and the stored one applies.
    const int32_t p = m->GetPosture();
    if (p != 0) return uint32_t(p);
  }
  return a->posture;
}

PlayerController* Actor_GetControllerIfPlayer(uint32_t id) {
  PlayerController* controller = GamePlayerControllers_Get()->LocalPlayer_Controller();
  if (!controller) return nullptr;
  // This test comes before the registry lookup, so the local player's ids answer even when no body
  // is registered under them.
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(id)) return controller;
  const Actor* a = ActorRegistry_Find(id);
  return a && Actor_IsPlayerControlled(a) ? controller : nullptr;
}

bool Actor_GetMoveRequest(const Actor* a, Vec3* vector, int32_t* mode) {
  // Testing for any engine move matters here: with a current move that is not a GameMove, the
  // cover vector is skipped and the lookup below finds null, so the answer is false.
  if (Actor_GetPostureCode(a) == kPostureEmergedOver && a->contextMove && !Actor_HasCurrentMove(a)) {
    const Vec3 v = static_cast<const ContextMoveState*>(a->contextMove)->coverMove;
    *vector = v;
    *mode = Vec3_LengthSq(v) != 0.0f ? 1 : 0;
    return true;
  }
  GameMove* m = Actor_GetCurrentMove(a);
  return m && m->GetMoveRequest(vector, mode);
}

void Actor_SetAttachSlotState(Actor* a, uint32_t slot, uint32_t state) {
  if (slot >= 3) return;
  // An AI body whose deciding facing slot leaves state 1 (the look held
  // fixed to the body) keeps looking where it looked: the look point
  // becomes the look controller's target again, stamped now.
  if (Actor_IsAIBody(a) && state != 1) {
    // The deciding state has to be read before the store at the end, which may overwrite it. Slot
    // states 0, 1, 2 give 1, and the look target is then reset whichever slot is being written.
    uint32_t deciding = 0;
    for (const FacingSlot& f : a->facing)
      if (f.state != 0) {
        deciding = f.state;
        break;
      }
    if (deciding == 1) Actor_ResetLookTarget(a, Actor_GetLookPoint(a));
  }
  a->facing[slot].state = state;
}

uint32_t Actor_GetWeaponItem(const Actor* a) {
  WeaponHolder* holder = nullptr;
  return Actor_GetWeaponItemOf(a, &holder);
}

uint32_t Actor_GetWeaponItemOf(const Actor* a, WeaponHolder** holder) {
  *holder = nullptr;
  // A turret id takes precedence: while it is set the body's own holder is not consulted, even
  // when the turret is no longer registered.
  if (a->turretId != kEntityGuidNone) {
    VehicleService* vehicles = VehicleService_Get();
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(a->turretId);
    if (!turret) return 0;
    const uint32_t item = vehicles->Turret_WeaponItem(turret, holder);
    // The holder tells whether the turret has a weapon; the item id cannot, because 0 is also the
    // answer for none.
    if (!*holder) return 0;
    return item;
  }
  if (!a->weaponHolder) return 0;
  *holder = a->weaponHolder;
  return GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(a->weaponHolder, kWeaponGroupWeapon);
}

uint32_t Actor_GetHeldItem(const Actor* a) {
  // Only the body's own holder counts here, so manning a turret does not change the answer.
  return a->weaponHolder ? GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(a->weaponHolder, kWeaponGroupItem) : 0;
}

bool Actor_IsHeldItemBusy(const Actor* a, uint32_t itemId) {
  const uint32_t held = Actor_GetHeldItem(a);
  // The non-zero test keeps an empty hand from matching an itemId of 0, and it also implies that
  // weaponHolder is set for the call that follows.
  return held != 0 && held == itemId && GameWeaponsItemState_Get()->WeaponItem_IsBusy(a->weaponHolder, held, false);
}

void Actor_DropWeapons(Actor* a) {
  WeaponHolder* holder = nullptr;
  // On a manned turret the polled item and holder are the turret's, while event 4 below goes to
  // the body's own holder. The dropped mark is set even when neither exists.
  if (const uint32_t item = Actor_GetWeaponItemOf(a, &holder))
    GameWeaponsItemState_Get()->WeaponItem_PollState(holder, item, 1);
  if (a->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_CallSlotsEvent4(a->weaponHolder, Game_IsAdversarial());
  a->weaponsDropped = 1;
}

void Actor_ReleaseTurret(Actor* a) {
  VehicleService* vehicles = VehicleService_Get();
  // A local copy is kept because both ids on the body are cleared before the occupant is.
  uint32_t turretId = a->turretId;
  if (turretId == kEntityGuidNone) {
    // Outside a mount or dismount move (states 20 and 21) mountId does not name a turret to free,
    // though it is still cleared below.
    turretId = Actor_IsCurrentMoveState20(a) || Actor_IsCurrentMoveState21(a) ? a->mountId : kEntityGuidNone;
  } else {
    if (TurretBody* t = vehicles->TurretBodyRegistry_Find(turretId)) vehicles->Turret_StopWeaponIfBusy(t);
    // The prompt is keyed by the turret's id as well, so it has to go while that id is known.
    if (Actor_IsPlayerControlled(a)) HudPrompts_Get()->HudPrompt_Remove(kPromptTurret, turretId);
  }
  a->turretId = kEntityGuidNone;
  a->mountId = kEntityGuidNone;
  // Returning only after the clearing leaves both ids at none even when there is no turret to
  // free.
  if (turretId == kEntityGuidNone) return;
  if (TurretBody* t = vehicles->TurretBodyRegistry_Find(turretId)) vehicles->TurretBody_SetOccupant(t, kEntityGuidNone);
}

uint32_t Actor_GetModelKey(Actor* a) {
  const AttribSet* set = Blueprint_FindProperty(a->blueprintKey, a->blueprintEntry);
  // The mark is set here and not taken back, so the ragdolled key stays in use after the ragdoll
  // stops. It is updated before the test for a missing property set, so it holds even when 0 is
  // returned.
  if (a->animController && a->animController->IsRagdollActive()) a->modelKeyRagdolled = 1;
  if (!set) return 0;
  // A missing ragdolled key does not lead to the default key: 0 goes straight to the animation
  // controller's model hash.
  const uint32_t key = AttribSet_GetHash(set, a->modelKeyRagdolled ? kModelKeyRagdolled : kModelKeyDefault, 0);
  if (key != 0) return key;
  return a->animController ? a->animController->modelHash : 0;
}

float Actor_GetTrackedDistance(const Actor* a, uint32_t id) {
  if (id == 1000) return a->tracked1000;
  if (id == 1001) return a->tracked1001;
  // Ids other than these two get 1e30, so a "nearer than" test fails for them.
  return kActorTrackedNone;
}

// The hit timer keeps a body alive for a while at 0 health. This reads the body's own health,
// whereas Actor_Health prefers its Character's.
bool Actor_IsAlive(Actor* a) { return a->GetHealth() > 0.0f || a->hitTimer > 0.0f; }

float Actor_Health(Actor* a) {
  if (!a) return 0.0f;
  // Health and maximum are looked up by the same guid, so the ratio below does not mix a
  // Character's value with a body's.
  if (Character* c = CharacterRegistry_Find(a->guid)) return c->GetHealth();
  return a->GetHealth();
}

float Actor_MaxHealth(Actor* a) {
  if (!a) return 0.0f;
  if (Character* c = CharacterRegistry_Find(a->guid)) return c->maxHealth;
  return a->maxHealth;
}

float Actor_HealthRatio(Actor* a) {
  const float most = Actor_MaxHealth(a);
  // A null actor has maximum 0 and so gets 0 without a division. The ratio is not clamped; 50 of
  // 200 gives 0.25.
  return most > 0.0f ? Actor_Health(a) / most : 0.0f;
}
bool Actor::IsAlive() { return Actor_IsAlive(this); }

int32_t Actor_AttachExtraModel(Actor* a) {
  ObjectModel* model = a->GetModelInstance();
  if (a->extraModelKey == 0 || !model) return 3;
  model->SetModel(a->extraModelKey, 2);
  return 2;
}

void Actor_DetachExtraModel(Actor* a) {
  ObjectModel* model = a->GetModelInstance();
  // Key 0 empties model slot 2. The key test mirrors the attach, so a body with no extra model
  // leaves that slot alone.
  if (a->extraModelKey != 0 && model) model->SetModel(0, 2);
}

const AnimSetEntry* Actor_QueryAnimController(const Actor* a) {
  return a->animController ? a->animController->GetCurrentCellEntry() : nullptr;
}
