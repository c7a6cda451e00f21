// The body's start, per-frame update, object step and shutdown.
#include "game/characters/actor/actor_update.h"

#include <cstring>

#include "animation/character/char_anim_ctrl.h"
#include "animation/model/model_instance.h"
#include "animation/moves/move_request.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_frame_steps.h"
#include "game/characters/actor/actor_message_effects.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/actor/actor_damage.h"
#include "game/characters/actor/actor_interaction.h"
#include "game/characters/actor/actor_movement.h"
#include "game/characters/actor/actor_queries.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/actor/actor_voice.h"
#include "game/characters/character/character.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/actor_move_set.h"
#include "game/characters/moves/game_move.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_room_tests.h"
#include "game/characters/shared/player_character_services.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_context_move.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/hud_player_object.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/char_physics.h"
#include "physics/geometry/oriented_box.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_voices.h"

namespace {
constexpr uint32_t kUpdPlayerBlueprint = 0xC53E9AE1u;  // NameHash("Player")
constexpr uint32_t kUpdSampleRingSet = 0xA4A1F279u;
constexpr uint32_t kUpdSampleRingCount = 0xFB06AAA2u;
constexpr uint32_t kUpdSampleRingRate = 0x30180F46u;
constexpr uint32_t kUpdCarriedMove = 0x0u;  // filled from the name at first use
constexpr uint32_t kUpdFlagBit22 = 1u << 22;
constexpr uint32_t kUpdFlagBit18 = 1u << 18;
constexpr uint32_t kUpdFlagBit14 = 1u << 14;

SceneryInteractionList g_updScenery;
ActorUpdateStepTrace g_updStepTrace = nullptr;

void UpdStep(Actor* a, int n) {
  if (g_updStepTrace) g_updStepTrace(a, n);
}


// The body's own world box as an oriented box along the world axes.
OrientedBox UpdBoxOf(const Aabb& box) {
  OrientedBox o;
  o.halfExtents = Vec4{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f,
                       (box.maxZ - box.minZ) * 0.5f, 0.0f};
  o.centre = Vec4{(box.maxX + box.minX) * 0.5f, (box.maxY + box.minY) * 0.5f, (box.maxZ + box.minZ) * 0.5f, 1};
  o.axes[0] = Vec4{1, 0, 0, 0};
  o.axes[1] = Vec4{0, 1, 0, 0};
  o.axes[2] = Vec4{0, 0, 1, 0};
  return o;
}

// Step 1: a rider passes through the body of what carries it (a vehicle
// it sits in) for as long as it rides; any other ignored physics body lasts
// while the two bodies overlap.
void UpdReleaseIgnoredBody(Actor* a) {
  if (a->IsAttached()) {
    const PhysicalObject* carrier = PhysicalObject_FindByGuid(a->parentGuid);
    if (carrier && carrier->handle && carrier->handle->bodyId >= 0) {
      a->ignoreBodyId = carrier->handle->bodyId;
      if (PhysicsBody* own = a->physicsHandle ? a->physicsHandle->body : nullptr) own->ignoredBodyId = a->ignoreBodyId;
      return;
    }
  }
  if (a->ignoreBodyId == -1) return;
  PhysicsBody* other = Physics_GetBody(a->ignoreBodyId);
  PhysicsBody* own = a->physicsHandle ? a->physicsHandle->body : nullptr;
  if (own && own->shape && other && Obb_Overlaps(UpdBoxOf(own->box), UpdBoxOf(other->box))) return;
  if (own) own->ignoredBodyId = -1;
  a->ignoreBodyId = -1;
}

uint32_t UpdCarriedMoveId() {
  static uint32_t id = kUpdCarriedMove;
  if (!id) id = NameHash_Compute("Corvane_Move_Carried");
  return id;
}

// Hands the body's move controller a start-move message for a move.
void UpdStartMoveOnSelf(Actor* a, uint32_t moveId) {
  const uint32_t words[2] = {moveId, 0};
  NetMessage* m = NetMessage_Alloc(kMoveMsgStart, sizeof words, 0, words);
  if (!m) return;
  m->target = a->guid;
  m->sender = kNetMachineLocal;
  if (a->moveController) a->moveController->HandleMessage(m);
  NetMessage_Free(m);
}

float UpdPlayerSetFloat(uint32_t set, uint32_t key, float fallback) {
  const AttribSet* s = Blueprint_FindProperty(kUpdPlayerBlueprint, set);
  return s ? AttribSet_GetFloat(s, key, fallback) : fallback;
}

// A player body starting in game type 12 posts the mode notice when no
// countdown or warm-up runs, or ends the one that is pending.
constexpr uint32_t kUpdNoticeGameType = 12;
void UpdStartModeNotice() {
  HudNotices* hud = HudNotices_Get();
  if (hud->ModeNotice_Pending()) {
    hud->ModeNotice_EndPending();
    return;
  }
  if (hud->ModeNotice_Countdown() < 0.0f && !Game_IsWarmupActive())
    hud->Notice_PostModeEvent(false, 1, 0, kEntityGuidNone, -1.0f, 1);
}

// Step 32: the one death notice of a player body.
void UpdPostDeathNotice(Actor* a) {
  if (!Actor_IsPlayerControlled(a) || !Actor_IsDead(a) || a->deathPosted) return;
  if (!(NetGame_IsHost() || !Game_IsAdversarial())) return;
  uint8_t payload[16] = {};
  const uint32_t five = 5;
  std::memcpy(payload + 8, &five, 4);
  NetMessage* m = NetMessage_Alloc(kActorDeathNoticeType, sizeof payload, 0, payload);
  if (!m) return;
  m->destination = 0;
  m->target = a->guid;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  NetMessage_Route(m, true, false);
  a->deathPosted = 1;
}

// Step 33: a dead AI body retires once nothing plays on it and no move runs.
void UpdRetireDeadAiBody(Actor* a) {
  if (!Actor_IsDead(a) || !a->ragdollLatched || Actor_IsPlayerControlled(a) || !a->weaponsDropped) return;
  AudioVoices* audio = AudioVoices_Get();
  const bool playing = a->voice != -1 ? audio->VoicePlaying(a->voice) : AudioEvents_Get()->IsPlaying(a->guid);
  if (playing) return;
  if (!a->moveController || !Actor_HasCurrentMove(a)) Actor_LeaveUpdateSet(a);
}
// Step 12: the context movement's drop-landing test and evaluation.
void UpdContextMovement(Actor* a) {
  ContextMoveState* context = static_cast<ContextMoveState*>(a->contextMove);
  if (context) GamePlayerContextMove_Get()->ContextMoveState_Refresh(a);
  a->flags &= ~kUpdFlagBit22;
  const bool movePosture = Actor_GetPostureCode(a) != 0;
  if (a->turretId == kEntityGuidNone && ((a->flags & (kActorFlag5 | kActorFlag7)) || movePosture || a->posture != 0))
    if (GamePlayerRoomTests_Get()->ContextMove_TestDropLanding(a)) a->flags |= kUpdFlagBit22;
  const GameMove* move = Actor_GetCurrentMove(a);
  // A committed action settles until its move lets context moves in again.
  constexpr uint32_t kContextCommitted = 0x100u;
  if (move && !(move->options & 0x40u)) {
    if (context) context->stateFlags &= ~kContextCommitted;
    return;
  }
  if (context && (context->stateFlags & kContextCommitted)) {
    context->stateFlags &= ~kContextCommitted;
    return;
  }
  if (a->stance != 3 && !(a->flags & kActorFlagAirborne) && !movePosture && a->posture == 0)
    GamePlayerContextMove_Get()->ContextMove_Evaluate(a);
  if (!Actor_IsCurrentMoveState8To10(a)) a->stanceNetSync = 1;
}
}  // namespace

SceneryInteractionList* SceneryInteractions_Get() { return &g_updScenery; }
void SceneryInteractions_Clear() { g_updScenery.count.store(0); }
void Actor_SetUpdateStepTrace(ActorUpdateStepTrace trace) { g_updStepTrace = trace; }

bool Actor_IsLocalPlayers(const Actor* a) {
  const uint32_t local = GamePlayerLocal_Get()->LocalPlayerEntityId();
  if (local == kEntityGuidNone && !GamePlayerManager_Get()->LocalPlayerManagerExists())
    return Actor_IsPlayerControlled(a);
  if (GamePlayerLocal_Get()->IsLocalPlayerEntity(a->guid)) return true;
  const Actor* registered = ActorRegistry_Find(a->guid);
  return registered && Actor_IsPlayerControlled(registered);
}

void Actor_LeaveUpdateSet(Actor* a) {
  if (!(a->runtimeFlags & kRuntimeInUpdateSet)) return;
  EntitySet_RemoveRuntimeBoth(EntitySets_RuntimeUpdate(), a);
  a->runtimeFlags &= ~kRuntimeInUpdateSet;
}

namespace {
// The model set to the body's transform and updated by the frame's step,
// its animation events processed once in the frame.
void UpdPlaceStartModel(Actor* a) {
  ModelInstance* model = a->animController ? a->animController->model : nullptr;
  if (!model) return;
  ModelInstance_SetTransform(model, a->GetPosition(), a->GetOrientation());
  ModelInstance_Update(model, -1.0f);
  Actor_ProcessModelEventsOnce(a, model);
}
}  // namespace

void Actor_Start(Actor* a) {
  // A body that knows its blueprint entry makes its animation controller
  // (and its moves) before it goes live.
  if (!a->animController && a->blueprintEntry) Actor_CreateAnimController(a);
  // The engine's activation of the body's base comes first.
  a->GameEntityBody::OnActivated();
  if (a->weaponHolder) GameWeaponsHolders_Get()->WeaponHolder_Update(a->weaponHolder);
  if (EntityCore_IsRunning(a)) {
    // A body that starts dead shows its dead pose, and its model stands
    // where the body does before the first frame is drawn.
    Actor_PlayDeadPose(a);
    UpdPlaceStartModel(a);
  }
  if (EntityCore_IsRunning(a) && (a->spawnFlags & 0x1FFFu) == 0) {
    if (a->holderId != kEntityGuidNone && a->moveController) {
      a->heldState = 2;
      UpdStartMoveOnSelf(a, UpdCarriedMoveId());
    } else if (a->heldBodyId != kEntityGuidNone) {
      a->carrying = 1;
      if (Character* c = CharacterRegistry_Find(a->guid); c && NetGame_IsHost()) c->carriedId = a->heldBodyId;
      Actor_PollWeaponItem(a);
    } else if (Actor_IsDead(a)) {
      if (!a->corpsePlaced) {
        Actor_LeaveUpdateSet(a);
        EntitySet_InsertRuntimeUnique(CorpseSet(), a);
      } else {
        // A corpse placed where it fell lies as a ragdoll.
        Actor_StartDeadBody(a);
      }
    }
  }
  if (Actor_IsPlayerControlled(a)) {
    const AttribSet* s = Blueprint_FindProperty(kUpdPlayerBlueprint, kUpdSampleRingSet);
    const int32_t count = s ? AttribSet_GetInt(s, kUpdSampleRingCount, 1) : 1;
    const float rate = s ? AttribSet_GetFloat(s, kUpdSampleRingRate, 10.0f) : 10.0f;
    SampleRing_Reset(&a->sampleRing, count > 0 ? uint32_t(count) : 1u, rate);
    Actor_StartPlayerRecords(a);
    if (GameType_Current() == kUpdNoticeGameType) UpdStartModeNotice();
  }
}

void Actor_Update(Actor* a) {
  const float dt = GameClock_Step();
  if (GameCharacters_Tracing()) Console_PrintfNarrow("Corvane.TraceCharacters: body %u update", a->guid);
  const bool dead = Actor_IsDead(a);
  const bool localPlayers = Actor_IsLocalPlayers(a);
  UpdStep(a, 1);
  UpdReleaseIgnoredBody(a);
  UpdStep(a, 2);
  if (a->shotTimer != 0.0f) {
    a->shotTimer -= dt;
    if (a->shotTimer < 0.0f || dead) a->shotTimer = 0.0f;
  }
  UpdStep(a, 3);
  Actor_UpdateWeaponClearance(a);
  UpdStep(a, 4);
  Actor_UpdateTeamMarker(a);
  UpdStep(a, 5);
  if (a->ragdollLatched) {
    a->crushTime += dt;
    if (!a->weaponsDropped && a->crushTime > kActorCrushDropTime) Actor_DropWeapons(a);
  }
  if (localPlayers) {
    UpdStep(a, 6);
    if (a->charPhysics)
      a->flags = (a->flags & ~kActorFlagSupportMask) | (uint32_t(CharPhysics_GetContactState(a->charPhysics)) & 3u);
  }
  UpdStep(a, 7);
  Actor_UpdateTrackers(a);
  if (ObjectModel* model = a->GetModelInstance()) {
    UpdStep(a, 8);
    const uint32_t index = g_updScenery.count.fetch_add(1);
    if (index < kSceneryInteractionCapacity) {
      const float r = float(a->speedMode + 1);
      float* e = g_updScenery.entries[index];
      e[0] = model->position.x;
      e[1] = model->position.y;
      e[2] = model->position.z;
      e[3] = r * r;
    }
  }
  if (a->playerId != kEntityGuidNone) a->lastPlayerId = a->playerId;
  if ((a->flags & kActorFlagReleaseMoveSet) && !Actor_IsAIBody(a)) Actor_DestroyMoveSet(a);
  if (a->weaponHolder) {
    UpdStep(a, 11);
    GameWeaponsHolders_Get()->WeaponHolder_CallSlotsEvent(a->weaponHolder, 11);
  }
  if (a->moveController && a->contextMove) {
    UpdStep(a, 12);
    UpdContextMovement(a);
  }
  UpdStep(a, 13);
  Actor_UpdateSampleSmoothing(a);
  UpdStep(a, 14);
  if (Actor_IsPlayerControlled(a) && !(a->flags & kUpdFlagBit18)) Actor_UpdateLook(a);
  Actor_UpdateBodyMovement(a);
  UpdStep(a, 15);
  Actor_UpdateAnimController(a);
  UpdStep(a, 16);
  a->GameEntityBody::Update();
  Actor_UpdateLowHealthMix(a);
  UpdStep(a, 18);
  Actor_StepAnimEventFlags(a);
  UpdStep(a, 19);
  Actor_UpdateHeartRate(a);
  if (a->hud) HudPlayerObject_Get()->Hud_Update(a->hud);
  UpdStep(a, 20);
  Actor_UpdateVoice(a);
  if (localPlayers) {
    UpdStep(a, 21);
    Actor_UpdateIdleMix(a);
  }
  UpdStep(a, 22);
  Actor_UpdateRagdollLink(a);
  if (a->damageCooldown > 0.0f) {
    a->damageCooldown -= dt;
    if (a->damageCooldown < 0.0f) a->damageCooldown = 0.0f;
  }
  UpdStep(a, 24);
  if (!a->reviveFlags[2]) {
    if (a->stance == 3) {
      a->downedTimeLeft -= dt;
      if (a->downedTimeLeft < 0.0f) a->downedTimeLeft = 0.0f;
    }
  } else {
    a->reviveTimeA -= dt;
    if (a->reviveTimeA < 0.0f) a->reviveTimeA = 0.0f;
  }
  if (a->reviveFlags[1] && !Actor_HasCurrentMove(a)) a->reviveFlags[1] = 0;
  a->flags &= ~kUpdFlagBit14;
  // The low-health loop of a player's body stops once the health is back.
  if (Actor_IsPlayerControlled(a) && a->lowHealthHandle != -1 && a->GetHealth() >= a->lowHealthLoopLevel) {
    UpdStep(a, 26);
    AudioVoices_Get()->StopVoice(&a->lowHealthHandle, -1.0f, 1);
  } else if (Actor_IsPlayerControlled(a) && a->GetHealth() < a->lowHealthLoopLevel &&
             (a->lowHealthHandle == -1 || !AudioVoices_Get()->VoicePlaying(a->lowHealthHandle))) {
    UpdStep(a, 26);
    Actor_PlaySoundAt(a, a->lowHealthSound, 1.0f, &a->lowHealthHandle, a->GetPosition());
  }
  Actor_UpdateInteraction(a);
  if (a->hitTimer > 0.0f) a->hitTimer -= dt;
  if (a->pickupActive) Actor_UpdatePickup(a);
  UpdStep(a, 31);
  Actor_UpdatePendingRagdoll(a);
  if (a->spotTimer > 0.0f) a->spotTimer -= dt;
  UpdStep(a, 32);
  UpdPostDeathNotice(a);
  UpdStep(a, 33);
  UpdRetireDeadAiBody(a);
  if (a->teamCallTimer > 0.0f) a->teamCallTimer -= dt;
  UpdStep(a, 34);
}

void Actor_UpdateSampleSmoothing(Actor* a) {
  const float dt = GameClock_Step();
  const float b = UpdPlayerSetFloat((a->flags & kActorFlag7) ? kSmoothingSetAiming : kSmoothingSetDefault,
                                 kSmoothingProperty, 0.2f);
  const float hi = SampleRing_Max(&a->sampleRing);
  const float lo = SampleRing_Min(&a->sampleRing);
  if (b > 0.0f) {
    a->sampleLow += dt / b * (lo - a->sampleLow);
    a->sampleHigh += dt / b * (hi - a->sampleHigh);
  }
  if (Actor_IsPlayerControlled(a) && !(a->flags & kActorFlag7)) {
    PlayerController* pc = Actor_GetControllerIfPlayer(a->guid);
    if (pc && GamePlayerControllers_Get()->Controller_ViewMode(pc) != 3) {
      a->sampleLow = 0.0f;
      a->sampleHigh = 0.0f;
    }
  }
}

void Actor_Shutdown(Actor* a) {
  if (a->weaponHolder) {
    GameWeaponsHolders_Get()->WeaponHolder_CallSlotsEvent(a->weaponHolder, 4);
    a->weaponHolder = WeaponHolder_Destroy(a->weaponHolder);
  }
  // The current move ends while the model it plays on is still there; the
  // animation controller's reset then deletes the model, which the move
  // manager forgets.
  if (a->moveController) a->moveController->StopCurrent();
  if (a->animController) a->animController->Reset();
  if (a->moveController) a->moveController->model = nullptr;
  // The base's notice: detached from a parent that still exists, its owned
  // sub-objects deleted and the notice marked done.
  GameObject_OnDestroyNotice(a);
}

// The body leaves the world once, when its destruction is noticed: a body
// that is only deactivated keeps its model and moves for its return.
void Actor::OnDestroyNotice() { Actor_Shutdown(this); }

void Actor::Update() { Actor_Update(this); }
void Actor::OnActivated() { Actor_Start(this); }

void Actor_JoinUpdateSet(Actor* a) {
  if (a->runtimeFlags & kRuntimeInUpdateSet) return;
  EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), a);
  a->runtimeFlags |= kRuntimeInUpdateSet;
}
