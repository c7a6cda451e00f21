// Actor: construction and destruction, the registries of live and dead
// bodies, the create-on-message callback, the sample ring and the
// damage-feedback table.
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_net_update_steps.h"
#include "game/characters/actor/actor_roles.h"
#include "game/characters/moves/actor_moves.h"

#include "game/characters/actor/actor_messages.h"

#include "animation/character/char_anim_ctrl.h"
#include "animation/moves/move_request.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_weapons_holders.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/characters/game_characters.h"
#include "game/characters/moves/move_controller.h"
#include "game/characters/services/game_player_heart_rate.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_context_move.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_mixer.h"
#include "resources/services/audio_voices.h"

namespace {
EntitySet g_actors;
EntitySet g_corpses;
// The sets are built on first use. The flag makes both set-up and release harmless to repeat.
bool g_actorSetsReady = false;
ActorFeedbackTable g_feedback;

constexpr uint32_t kSoldierBoxShape = 0x33E5E679u;
constexpr uint32_t kDeathMix = 0x05B09274u;  // NameHash("death")
constexpr uint32_t kSecondDeathMix = 0xFAF8B5A7u;
constexpr uint32_t kPlayerBlueprint = 0xC53E9AE1u;  // NameHash("Player")
constexpr uint32_t kFeedbackEntry = 0x996C0DCCu;
constexpr uint32_t kFeedbackLevel = 0x7E73E57Eu;
constexpr uint32_t kFeedbackThreshold = 0xB893D8A7u;
constexpr uint32_t kFeedbackStrength = 0x946F60B3u;
constexpr uint32_t kFeedbackThird = 0x9C0717B4u;
constexpr uint32_t kFeedbackName = 0x4FF2C142u;
constexpr uint32_t kFeedbackScale = 0xEE5AC79Eu;

// The character physics of a body outside network games: a kinematic
// wrapper over the soldier box with the body's collision settings.
void ActorBuildPhysics(Actor* a) {
  const BoxShapeEntry* box = BoxShapeBlueprint_Get(kSoldierBoxShape);
  CharPhysics* c = new CharPhysics;
  CharPhysics_Construct(c, a->guid, 2, box ? box->shape : nullptr, 0, a->collisionGroup);
  // Without a handle the wrapper is useless, so it is deleted and the body keeps no character
  // physics. Code that uses charPhysics or physicsHandle has to allow for null.
  if (!c->handle) {
    delete c;
    return;
  }
  a->charPhysics = c;
  // This is a second pointer to the handle the wrapper owns. It must never be freed by itself, and
  // it has to be cleared when the wrapper goes.
  a->physicsHandle = c->handle;
  if (PhysicsBody* body = c->handle->body) {
    body->gravityScale = 2.0f;
    body->flags |= 0x1000u | 0x200u;
    body->collisionCategories = kActorCollisionCategory;
    body->collisionMask = kActorCollisionMask;
    body->inverseMass = kActorInverseMass;
    // The inertia is updated last, after the inverse mass has been replaced.
    PhysicsBody_UpdateInertia(body);
  }
}
}  // namespace

void ActorSets_Init() {
  if (g_actorSetsReady) return;
  EntitySet_InitRuntime(&g_actors, 5);
  EntitySet_InitRuntime(&g_corpses, 2);
  g_actorSetsReady = true;
}

void ActorSets_Release() {
  if (!g_actorSetsReady) return;
  EntitySet_Destroy(&g_actors);
  EntitySet_Destroy(&g_corpses);
  // A later call to ActorRegistry or CorpseSet builds the sets again, empty, so a lookup after the
  // release finds no body.
  g_actorSetsReady = false;
}

EntitySet* ActorRegistry() {
  ActorSets_Init();
  return &g_actors;
}

EntitySet* CorpseSet() {
  ActorSets_Init();
  return &g_corpses;
}

Actor* ActorRegistry_Find(EntityGuid guid) {
  // The cast is unchecked, so nothing but an Actor may be put into this registry.
  return static_cast<Actor*>(EntitySet_FindRuntimeByGuid(ActorRegistry(), guid));
}

// ---- sample ring ---------------------------------------------------------------------

bool SampleRing_Reset(SampleRing* ring, uint32_t count, float rate) {
  // The old buffer is released first, so the ring must hold null or a buffer from this heap when
  // it comes in. If the allocation below fails, the count is already zero and the ring reads as
  // empty.
  SampleRing_Free(ring);
  // A count of 0 still gives one sample.
  const uint32_t n = count > 1 ? count : 1;
  ring->samples = static_cast<float*>(Heap_AllocArray(sizeof(float), n));
  if (!ring->samples) return false;
  // Every slot starts at 100, so the minimum and maximum both read 100 until real samples arrive.
  for (uint32_t i = 0; i < n; ++i) ring->samples[i] = 100.0f;
  ring->count = n;
  ring->writeIndex = 0;
  // The field holds the time between samples, not the rate that was passed in. A rate of 2 gives
  // 0.5, and rates below 0.33 are raised to it, which caps the interval at about 3.03.
  ring->rate = 1.0f / (rate > 0.33f ? rate : 0.33f);
  return true;
}

void SampleRing_Free(SampleRing* ring) {
  Heap_Free(ring->samples);
  ring->samples = nullptr;
  ring->count = 0;
}

float SampleRing_Min(const SampleRing* ring) {
  // An empty ring returns this start value. SampleRing_Max returns -1 in the same case, so for an
  // empty ring the minimum is larger than the maximum.
  float v = 1e30f;
  for (uint32_t i = 0; ring->samples && i < ring->count; ++i) v = ring->samples[i] < v ? ring->samples[i] : v;
  return v;
}

float SampleRing_Max(const SampleRing* ring) {
  float v = -1.0f;
  for (uint32_t i = 0; ring->samples && i < ring->count; ++i) v = ring->samples[i] > v ? ring->samples[i] : v;
  return v;
}

// ---- damage feedback ------------------------------------------------------------------

const ActorFeedbackTable& Actor_FeedbackTable() { return g_feedback; }
void Actor_ResetFeedbackTable() { g_feedback = ActorFeedbackTable(); }

void Actor_LoadFeedbackTable() {
  // The i-th entry keyed 0x996C0DCC of the "Player" blueprint names the
  // level it fills.
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t seen = 0;
    const AttribSet* set = nullptr;
    BlueprintIterator it;
    for (BlueprintIterator_Begin(&it, kPlayerBlueprint); const AttribSet* s = BlueprintIterator_Current(&it);
         BlueprintIterator_Next(&it)) {
      if (it.propertyKey != kFeedbackEntry) continue;
      // The count rises with every matching entry, whether taken or not. For i = 2 the first two
      // are passed over and the third is used.
      if (seen++ == i) {
        set = s;
        break;
      }
    }
    BlueprintIterator_Destroy(&it);
    if (!set) continue;
    const int32_t level = AttribSet_GetInt(set, kFeedbackLevel, -1);
    // An entry without a level reads as -1 and is skipped together with those above 4, which keeps
    // the index inside the five levels.
    if (level < 0 || level > 4) continue;
    ActorFeedbackLevel& l = g_feedback.levels[level];
    l.threshold = AttribSet_GetFloat(set, kFeedbackThreshold, 0.0f);
    l.strength = AttribSet_GetFloat(set, kFeedbackStrength, 0.0f);
    l.third = AttribSet_GetFloat(set, kFeedbackThird, 0.0f);
    l.nameHash = AttribSet_GetHash(set, kFeedbackName, 0);
  }
  g_feedback.scale = AttribSet_GetFloat(Blueprint_FindProperty(kPlayerBlueprint, kFeedbackEntry), kFeedbackScale, 1.0f);
  // The table counts as loaded even if no entry was found, so the constructor does not search the
  // blueprint again for every new body.
  g_feedback.loaded = true;
}

// ---- construction ------------------------------------------------------------------------

Actor::Actor(EntityGuid id) : EntityCore(kActorClassId, id), GameEntityBody(kActorClassId, id) {
  // The low three bits are cleared before the flag is set; the other bits from the base
  // constructor are kept.
  coreFlags = (coreFlags & ~0x7u) | kCoreFlagFreezable;
  blueprintKey = kActorBlueprintCategory;
  blueprintEntry = 0;
  placedFlags |= kPlacedAlwaysMoving;
  objectFlags |= kGameObjIgnoreNetRender;
  // Read once per run: the table is global.
  if (!g_feedback.loaded) Actor_LoadFeedbackTable();
  // In a network game the control set-up makes the wrapper.
  if (!NetGame_IsNetworked()) ActorBuildPhysics(this);
  GameObject_GetChildTable(this);
  createTime = GameClock_Time();
  InterpolatedFloat_InitUnset(&netValueA, createTime);
  InterpolatedFloat_InitUnset(&netValueB, createTime);
  // The result is kept so that the destructor removes only a body that was really inserted.
  inActorRegistry = EntitySet_InsertRuntimeUnique(ActorRegistry(), this);
}

Actor::~Actor() {
  if (weaponHolder) weaponHolder = WeaponHolder_Destroy(weaponHolder);
  if (heartRate) GamePlayerHeartRate_Get()->HeartRate_Destroy(heartRate);
  heartRate = nullptr;
  delete animController;
  animController = nullptr;
  // The wrapper goes before physicsHandle is cleared, and nothing in between may use that pointer,
  // as it already points to a destroyed handle.
  delete charPhysics;  // destroys its handle
  charPhysics = nullptr;
  physicsHandle = nullptr;
  AudioMixer* audio = AudioMixer_Get();
  if (voiceHandle != -1) AudioVoices_Get()->StopVoice(&voiceHandle, -1.0f, 1);
  if (lowHealthHandle != -1) AudioVoices_Get()->StopVoice(&lowHealthHandle, -1.0f, 1);
  const uint32_t localPlayer = GamePlayerLocal_Get()->LocalPlayerEntityId();
  // The test for no local player comes first; otherwise a body whose playerId is also unset would
  // match and switch off the death mixes.
  if (localPlayer != kEntityGuidNone && playerId == localPlayer) {
    if (audio->SoundMix_IsActive(kDeathMix)) audio->SoundMix_Deactivate(kDeathMix, -1.0f);
    if (audio->SoundMix_IsActive(kSecondDeathMix)) audio->SoundMix_Deactivate(kSecondDeathMix, -1.0f);
  }
  Actor_DestroyMoveSet(this);
  if (contextMove) GamePlayerContextMove_Get()->ContextMoveState_Destroy(contextMove);
  contextMove = nullptr;
  if (inActorRegistry) EntitySet_RemoveRuntimeBoth(ActorRegistry(), this);
  // The set is searched by guid but compared by address, so another body stored under the same
  // guid is not removed by mistake.
  if (EntitySet_FindRuntimeAny(CorpseSet(), guid) == this) EntitySet_RemoveRuntimeBoth(CorpseSet(), this);
  SampleRing_Free(&sampleRing);
  Actor_FreeRoleRecords(this);
}

// Either sign is enough: health at or below zero, or the replicated dead state, which can hold
// while the local health is still positive.
bool Actor_IsDead(Actor* a) { return a->GetHealth() <= 0.0f || Actor_IsDeadReplicated(a); }

WeaponHolder* WeaponHolder_Destroy(WeaponHolder* holder) {
  if (holder) GameWeaponsHolders_Get()->WeaponHolder_Destroy(holder);
  // The null result lets the caller clear its pointer in the same statement, as the destructor
  // does.
  return nullptr;
}

RuntimeObject* Actor_Create(NetMessage* message) {
  Actor* actor = new Actor(kEntityGuidNone);
  if (GameCharacters_Tracing())
    Console_PrintfNarrow("Corvane.TraceCharacters: body %u created (message %u)", actor->guid,
                         message ? uint32_t(message->type) : 0u);
  // The message is applied before the moves are built, so the move set-up sees the state that the
  // message brought. A null message leaves the body as constructed.
  if (message) actor->HandleMessage(message);
  // The body's own set-up gives it its moves (once per controller).
  Actor_BuildMoveSet(actor);
  if (Actor_IsPlayerControlled(actor)) FrontEndService_Get()->MultiplayerPage_Refresh(0);
  return actor;
}

bool Actor::HandleMessage(NetMessage* message) {
  // The body's own messages, then the base's (actor_messages.h). The first
  // state (message 153) places the body as an update record does.
  const bool firstState = message && message->type == 153 && !(bodyFlags & kBodyFlagInitialState);
  const bool handled = Actor_HandleMessage(this, message);
  // The initial-state flag was read before the message was handled and is read again here, so only
  // the message that actually set it counts. A body on the side with authority is not marked as
  // placed by records.
  if (firstState && (bodyFlags & kBodyFlagInitialState) && !ActorNet_HasAuthority()) placedByRecords = 1;
  return handled;
}
