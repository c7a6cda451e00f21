// Player and AI control of a body, its stance, posture code and held state.
#include "game/characters/actor/actor_control.h"

#include <cmath>
#include <new>

#include "animation/services/engine_entity_service.h"
#include "animation/services/game_player_local.h"
#include "app/console.h"
#include "game/flow/services/game_entities_player_info.h"
#include "foundation/math/quat.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "entity/objects/child_object_table.h"
#include "entity/placed/transform_history.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_points.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/actor/actor_update.h"
#include "game/characters/game_characters.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "animation/character/char_anim_ctrl.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/carry_moves.h"
#include "game/characters/services/game_player_body_control.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_optics.h"
#include "network/base/net_game.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kCtlPlayerBlueprint = 0xC53E9AE1u;  // NameHash("Player")
constexpr uint32_t kCtlFlagIncapacitatedLook = 1u << 11;
constexpr uint16_t kCtlPlayerGroupBit = 0x800;
constexpr float kCtlDegToRad = 0.017453292f;
constexpr float kCtlIndicatorTime = 2.0f;
// The animation controller's locomotion requests from the moves (bits 2 to
// 5; none: its free state) and the cross-fade with its next blend time.
constexpr uint32_t kCtlAnimRequestBits = 0x3Cu;
constexpr uint32_t kCtlAnimCrossFade = 0x4u;

ActorHudStanceFlags g_hudStance = {};
constexpr uint32_t kCtlFlagNetDriven = 1u << 18;

// This machine takes the physics of a body from the network: a client of a
// network game.
bool CtlAuthorityFlag() { return NetGame_IsNetworked() && !NetGame_IsHost(); }

float CtlLimit(const AttribSet* s, const char* name, float degrees) {
  return (s ? AttribSet_GetFloat(s, NameHash_Compute(name), degrees) : degrees) * kCtlDegToRad;
}

// Reconfigures the body's wrapper, or makes one, with the standing shape.
void CtlSetupPhysics(Actor* a, int32_t kind, int32_t shapeKind, uint32_t category, uint32_t mask) {
  const BoxShapeEntry* shape = BoxShapeBlueprint_Get(Actor_StanceShapeKey(a, 2));
  if (!shape || !shape->shape) return;
  if (a->charPhysics && a->physicsHandle) {
    CharPhysics_SetupBody(a->charPhysics, kind, shape->shape, shapeKind, a->collisionGroup);
  } else {
    CharPhysics* c = new CharPhysics;
    CharPhysics_Construct(c, a->guid, kind, shape->shape, shapeKind, a->collisionGroup);
    if (!c->handle) {
      delete c;
      return;
    }
    delete a->charPhysics;
    a->charPhysics = c;
    a->physicsHandle = c->handle;
    if (PhysicsBody* b = c->handle->body) {
      b->gravityScale = 2.0f;
      b->flags |= 0x1000u | 0x200u;
      b->inverseMass = kActorInverseMass;
      PhysicsBody_UpdateInertia(b);
    }
  }
  Actor_SetCollision(a, category, mask);
}

void CtlDropPhysics(Actor* a) {
  delete a->charPhysics;
  a->charPhysics = nullptr;
  a->physicsHandle = nullptr;
}

// A new history in the mode with its sample period (the lag it is drawn
// behind its samples), emptied and given one sample of now.
void CtlRestartHistory(Actor* a, int32_t mode, float period, const Matrix3& orientation) {
  if (!a->history) {
    // From the heap, as the placed object makes and frees its own.
    void* memory = Heap_Alloc(sizeof(TransformHistory));
    if (!memory) return;
    a->history = new (memory) TransformHistory;
    if (!TransformHistory_Construct(a->history)) {
      Heap_Free(memory);
      a->history = nullptr;
      return;
    }
  }
  if (mode > 0) a->history->mode = mode;
  a->history->delay = period;
  TransformHistory_Restart(a->history, a->GetPosition(), orientation);
}

// The orientation a body keeps as it becomes a player's: the local body
// turns as its history says now (it may lag the placed object while the
// network drove it); an empty history or a sample that is not a number
// leaves the object's own.
Matrix3 CtlPlayerBodyOrientation(Actor* a, bool local) {
  Matrix3 orientation = a->GetOrientation();
  if (!local || !a->history || a->history->newest == kTransformHistoryEmpty) return orientation;
  const Quat q = TransformHistory_SampleRotation(a->history);
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return orientation;
  Quat_ToMatrix3(q, &orientation);
  return orientation;
}

// The refusal of a stance toggle: one "CanNot" flag, no "PlayerIs" flag.
bool CtlRefuse(Actor* a, uint32_t which) {
  if (!a->hud) return false;
  for (uint8_t& f : g_hudStance.canNot) f = 0;
  g_hudStance.canNot[which] = 1;
  for (uint8_t& f : g_hudStance.playerIs) f = 0;
  if (g_hudStance.indicatorTime == 0.0f) g_hudStance.indicatorTime = kCtlIndicatorTime;
  return false;
}
constexpr uint32_t kCanNotCrouch = 0, kCanNotProne = 1, kCanNotStand = 2;
}  // namespace

ActorHudStanceFlags* Actor_HudStanceFlags() { return &g_hudStance; }

void Actor_SetCollision(Actor* a, uint32_t category, uint32_t mask) {
  if (!a->physicsHandle || !a->physicsHandle->body) return;
  a->physicsHandle->body->collisionCategories = category;
  a->physicsHandle->body->collisionMask = mask;
}

uint32_t Actor_StanceShapeKey(const Actor* a, uint32_t stance) {
  const bool player = Actor_IsPlayerControlled(a);
  switch (stance) {
    case 0: return player ? kShapeCrouchPlayer : kShapeCrouchOther;
    case 1: case 3: return kShapeLow;
    case 2: return player ? kShapeStandPlayer : kShapeStandOther;
    default: return 0;
  }
}

void Actor_SetPostureCode(Actor* a, uint32_t code) {
  if (code == a->posture) return;
  if (Actor_IsPlayerControlled(a)) {
    EngineEntityService* engine = EngineEntityService_Get();
    if (code == 0) engine->ActionTrigger_FireByKey(kTriggerPostureLeft);
    if (a->posture == 0) engine->ActionTrigger_FireByKey(kTriggerOnCover);
  }
  if (code == 11 && a->stance != 0) Actor_SetStance(a, 0, true);
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u posture %u -> %u", a->guid, unsigned(a->posture), unsigned(code));
  a->posture = code;
}

void Actor_SetHeldState(Actor* a, uint32_t state) {
  if (state == a->heldState) return;
  // A ragdoll being put down hangs on its holder's attached-ragdoll child
  // while the drop plays.
  if (state == kHeldStateDropping && Actor_IsRagdolled(a))
    if (Actor* holder = ActorRegistry_Find(a->holderId))
      if (holder->childTable) ChildObjectTable_Reattach(holder->childTable, kAttachedRagdollChild);
  a->heldState = state;
}

void Actor_SetStance(Actor* a, uint32_t stance, bool fromNetwork) {
  if (stance == a->stance) return;
  if (a->stance == 3) {
    a->flags &= ~kCtlFlagIncapacitatedLook;
    Actor_SetAttachSlotState(a, 2, 0);
  }
  const uint32_t shapeKey = Actor_StanceShapeKey(a, stance);
  if (!shapeKey) return;
  const int32_t kind = (stance == 0 || stance == 2) ? 2 : 0;
  if (stance == 3) {
    Actor_SetAttachSlotState(a, 2, 4);
    const Vec3 forward = Matrix3_Column(a->GetOrientation(), 2);
    a->facing[2].direction[0] = forward.x;
    a->facing[2].direction[1] = forward.y;
    a->facing[2].direction[2] = forward.z;
    a->facing[2].direction[3] = 0.0f;
    const AttribSet* s = Blueprint_FindProperty(kCtlPlayerBlueprint, kIncapacitatedLimitsEntry);
    a->facing[2].limits[0] = CtlLimit(s, "left", 165.0f);
    a->facing[2].limits[1] = CtlLimit(s, "right", 180.0f);
    a->facing[2].limits[2] = CtlLimit(s, "up", 45.0f);
    a->facing[2].limits[3] = CtlLimit(s, "down", 45.0f);
    if (a->posture != 0) Actor_SetPostureCode(a, 0);
    Actor_ReleaseTurret(a);
    Actor_ReleaseCarriedBody(a);
  }
  if (a->charPhysics) {
    CharPhysics_SetMode(a->charPhysics, int32_t(stance));
    const BoxShapeEntry* shape = BoxShapeBlueprint_Get(shapeKey);
    if (shape && shape->shape) CharPhysics_SetShape(a->charPhysics, shape->shape, kind);
  }
  a->prevStance = a->stance;
  a->stance = stance;
  // Through the scope the HUD shows the new stance (view mode 3).
  if (Actor_IsPlayerBody(a)) {
    PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
    if (pc && GamePlayerControllers_Get()->Controller_ViewMode(pc) == 3)
      HudOptics_Get()->Hud_RestartScopeStanceDisplay();
  }
  // A local change is committed as the context action of its stance.
  if (!fromNetwork && a->contextMove && a->GetHealth() > 0.0f) {
    static const uint32_t kStanceActions[4] = {10, 8, 9, 18};
    GamePlayerContextMove_Get()->ContextMove_SetStanceAction(a, kStanceActions[stance]);
    if (GamePlayerContextMove_Get()->ContextMove_Commit(a, false)) {
      a->stanceNetSync = 0;
    } else if (a->animController && Actor_HasCurrentMove(a) && Actor_CurrentMoveOption20(a) &&
               (a->animController->locomotionFlags & kCtlAnimRequestBits)) {
      // Uncommitted under a move that lets the stance change: the
      // locomotion cross-fades into the new stance.
      a->animController->locomotionFlags |= kCtlAnimCrossFade;
      a->animController->nextBlendTime = 0.5f;
    }
  }
}

uint32_t Actor_GetStance(const Actor* a, bool usePrevious) {
  // An item in hand may hold the body in a stance of its own (4: none).
  if (const uint32_t item = Actor_GetHeldItem(a)) {
    const uint32_t held = GameWeaponsItemControl_Get()->WeaponItem_StanceValue(a->weaponHolder, item);
    if (held != 4) return held;
  }
  if (usePrevious && a->stanceNetSync == 0) return a->prevStance;
  return a->stance;
}

namespace {
// The shared start of both toggle tests; true when they may go on.
bool CtlToggleAllowed(Actor* a, uint32_t busyFlag) {
  if (a->damageCooldown > 0.0f) return false;
  // The locomotion has requests of the moves pending (not free), and no
  // move that lets the stance change runs.
  if (a->animController && (a->animController->locomotionFlags & kCtlAnimRequestBits) &&
      !Actor_CurrentMoveOption20(a))
    return false;
  const bool busy = Actor_IsHeldItemBusy(a, Actor_GetHeldItem(a));
  if (busy || (a->flags & kActorFlagAirborne) || a->turretId != kEntityGuidNone) return CtlRefuse(a, busyFlag);
  return true;
}
}  // namespace

bool Actor_CanToggleCrouch(Actor* a) {
  if (!CtlToggleAllowed(a, a->stance == 0 ? kCanNotStand : kCanNotCrouch)) return false;
  if (!a->contextMove) return true;
  bool room;
  uint32_t refusal = kCanNotCrouch;
  if (a->stance == 1) {
    room = GamePlayerRoomTests_Get()->ContextMove_TestStanceBox(a, false);
  } else if (a->stance == 0) {
    room = GamePlayerRoomTests_Get()->ContextMove_TestStand(a);
    refusal = kCanNotStand;
  } else {
    room = GamePlayerRoomTests_Get()->ContextMove_SetCrouch(a);  // standing: no room test
  }
  return room ? true : CtlRefuse(a, refusal);
}

bool Actor_CanToggleProne(Actor* a) {
  if (a->moveMode == 1) return false;
  if (!CtlToggleAllowed(a, a->stance == 1 ? kCanNotStand : kCanNotProne)) return false;
  if (!a->contextMove) return true;
  if (a->stance == 1)
    return GamePlayerRoomTests_Get()->ContextMove_TestStanceBox(a, true) ? true : CtlRefuse(a, kCanNotStand);
  return GamePlayerRoomTests_Get()->ContextMove_TestProne(a, 1) ? true : CtlRefuse(a, kCanNotProne);
}

void Actor_BecomePlayerBody(Actor* a, uint32_t playerId) {
  // A body its player's record named before it became the player's (in a
  // network game, a copy the host made for a player, whose record's actor
  // arrived first) carries the id already but is still the AI body it was
  // made as.
  if (playerId == a->playerId && (Actor_IsPlayerBody(a) || !NetGame_IsNetworked())) return;
  const bool local = GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid);
  const Matrix3 orientation = CtlPlayerBodyOrientation(a, local);
  a->flags = (a->flags & ~kActorFlagAIBody) | kActorFlagPlayerBody;
  a->playerId = playerId;
  if (a->weaponHolder) {
    GameWeaponsHolders_Get()->WeaponHolder_SetLocallyOwned(a->weaponHolder, local);
    if (local)
      if (const uint32_t item = Actor_GetWeaponItem(a))
        GameWeaponsItemControl_Get()->WeaponItem_Show(a->weaponHolder, item, false);
  }
  if (local && Game_IsAdversarial() && NetGame_IsNetworked())
    if (PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller())
      GamePlayerBodyControl_Get()->PlayerController_Reset(pc);
  if (local && (a->flags & kCtlFlagNetDriven) && CtlAuthorityFlag()) {
    CtlDropPhysics(a);
  } else {
    a->collisionGroup |= kCtlPlayerGroupBit;
    CtlSetupPhysics(a, local ? 1 : 2, a->classId == kActorClassId ? 2 : 0, kPlayerBodyCategory, kPlayerBodyMask);
    if (local && (a->flags & kCtlFlagNetDriven) && a->charPhysics) CharPhysics_AcquireFlag(a->charPhysics, 0);
  }
  if (a->history) CtlRestartHistory(a, local ? 5 : 3, local ? kLocalBodyHistoryPeriod : kTransformHistoryDelay, orientation);
  EntityCore_ApplyOwnBlueprint(a);
  if (a->physicsHandle) {
    PhysicsHandle_Teleport(a->physicsHandle, a->GetPosition());
    PhysicsHandle_SetOrientation(a->physicsHandle, orientation);
  }
  // The blueprint's attributes may have set the role bits: the player's
  // role holds.
  a->flags = (a->flags & ~kActorFlagAIBody) | kActorFlagPlayerBody;
  a->playerId = playerId;
  if (local) Actor_MakeLocalPlayerRecords(a);
}

void Actor_BecomeAIBody(Actor* a, uint32_t playerId) {
  if (playerId != kEntityGuidNone && playerId == a->playerId) return;
  a->playerId = playerId;
  Actor_DeleteHud(a);
  Actor_EnsureControlRecord(a);
  if (CtlAuthorityFlag()) {
    CtlDropPhysics(a);
  } else {
    a->collisionGroup &= uint16_t(~kCtlPlayerGroupBit);
    CtlSetupPhysics(a, 2, 0, kAiBodyCategory, kAiBodyMask);
  }
  CtlRestartHistory(a, NetGame_IsNetworked() ? 3 : 0, kTransformHistoryDelay, a->GetOrientation());
  a->flags = (a->flags & ~kActorFlagPlayerBody) | kActorFlagAIBody;
}

void Actor_ReleaseControl(Actor* a) {
  a->playerId = kEntityGuidNone;
  // An active body goes on being updated without its player.
  if (Actor_IsActive(a)) Actor_JoinUpdateSet(a);
  Actor_StopPlayerEffects(a);
  Actor_DeletePlayerRecords(a);
  a->flags &= ~kActorFlagPlayerControlled;
  // In a versus game the body its player left falls as a ragdoll.
  if (Game_IsAdversarial() && NetGame_IsNetworked() && !Actor_IsRagdolled(a)) {
    a->bodyFlags |= kBodyFlagDead;
    Actor_StartRagdoll(a, Vec3{0, 0, 0}, Vec3{0, 0, 0}, nullptr, nullptr);
  }
}

void Actor_BindToPlayerRecord(Actor* a) {
  uint32_t entityId = kEntityGuidNone, bodyId = kEntityGuidNone;
  if (GameEntitiesPlayerInfo_Get()->PlayerInfo_FindByEntityOrBody(a->guid, &entityId, &bodyId) && bodyId == a->guid)
    Actor_BecomePlayerBody(a, entityId);
}
