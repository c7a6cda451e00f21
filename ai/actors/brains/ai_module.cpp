/*
 * Extends the engine's AI system with a stimulus list, an avoidance timer list, a pool of
 * known-target records and the game's tuning. Init publishes the module in g_module, through which
 * the free functions reach its lists; without a module they return null or do nothing. A stimulus
 * enters at AIStimulus_Post, is credited to whoever stands behind a turret or projectile, must
 * pass the wake timer and the sound masker, and then ages in the list until AIStimulusList::Update
 * drops it. A wake-up stimulus restarts the wake timer, which each module update advances.
 */
#include "ai/actors/brains/ai_module.h"

#include <new>

#include "ai/actors/brains/ai_move_library.h"
#include "ai/actors/brains/ai_player_list.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/perception/sight_poses.h"
#include "ai/actors/system/ai_tuning.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/services/game_entities_squads.h"
#include "ai/actors/tasks/services/game_entities_ai_markup.h"
#include "animation/services/vehicle_service.h"
#include "app/console_registry.h"
#include "foundation/memory/block_pool.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "foundation/time/timer_list.h"
#include "game/characters/character/character_perception.h"
#include "game/entities/base/game_entity.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_level_state.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "network/base/net_game.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_events.h"

namespace {

AIModule* g_module = nullptr;
// Made by Init if there is none and destroyed by Shutdown; between the two it backs the
// AIKnowledgePool functions.
BlockPool* g_knowledgePool = nullptr;

constexpr uint32_t kTurretClassId = 32792;
constexpr uint32_t kProjectileClass = 32779;
constexpr uint32_t kKnowledgeBlocksPerChunk = 128;

// Reset puts all three budgets back on their lists; the avoidance list also gets its own when it
// is made.
constexpr float kAvoidBudget = 0.00025f;
constexpr float kThinkBudget = 0.0015f;
constexpr float kSenseBudget = 0.0015f;

// Tuning blueprints and keys.
constexpr uint32_t kCoverMoveClass = 0x29b7d08bu;
constexpr uint32_t kCoverMoveLow = 0x2b361dd2u;
constexpr uint32_t kCoverMoveHigh = 0x3b8bb2e4u;
constexpr uint32_t kAIBlueprintClass = 3112;
constexpr uint32_t kAIWakeBlueprint = 0x24f8d187u;
constexpr uint32_t kAICoverBlueprint = 0x13d5f495u;

// Each row reads two hashes from one blueprint into one slot of the cover move table, so one
// blueprint serves several rows.
struct CoverMoveKeys {
  uint32_t blueprint;
  CoverMoveSlot slot;
  uint32_t first, second;
};
constexpr CoverMoveKeys kCoverMoveKeys[] = {
    {kCoverMoveLow, kCoverMoveLowCentre, 0x2a9f83e0u, 0xa314bd5du},
    {kCoverMoveLow, kCoverMoveLowPositive, 0x12c762b6u, 0x48368599u},
    {kCoverMoveLow, kCoverMoveLowNegative, 0x9d7f842du, 0xb7fef8eau},
    {kCoverMoveHigh, kCoverMoveHighNegative, 0xcf96dbbdu, 0xa0d66f5au},
    {kCoverMoveHigh, kCoverMoveHighPositive, 0x239afd26u, 0x7a4ddd29u},
};

// Gives 0 when the entity is not registered.
uint32_t ClassOf(uint32_t guid) {
  GameEntity* e = GameEntityRegistry_Find(guid);
  return e ? e->classId : 0;
}

// The source a stimulus counts as: a turret's user, a projectile's owner.
// False when a turret or its user cannot be found.
bool SubstituteSource(uint32_t* guid, uint32_t* cls) {
  *cls = ClassOf(*guid);
  // The id is replaced only once the user is found. On failure the caller still has the turret's
  // id and class, with false to tell it so.
  if (*cls == kTurretClassId) {
    VehicleService* vehicles = VehicleService_Get();
    TurretBody* turret = vehicles->TurretBodyRegistry_Find(*guid);
    if (!turret) return false;
    const uint32_t user = vehicles->Turret_UserId(turret);
    GameEntity* e = user == kEntityGuidNone ? nullptr : GameEntityRegistry_Find(user);
    if (!e) return false;
    *guid = user;
    *cls = e->classId;
  } else if (*cls == kProjectileClass) {
    // A projectile that cannot be found stands as its own source and still counts as resolved,
    // unlike a turret without a user. The owner's id is taken as it is, without a further turret
    // step.
    if (GenericProjectileBody* p = GenericProjectile_FindById(*guid)) {
      *guid = p->ownerId;
      *cls = ClassOf(*guid);
    }
  }
  return true;
}

void PulseHudNoise() {
  if (!HudLevelState_Get()->HudExists()) return;
  ConsoleVariable** slot = Console_FindVariableByHash(Console_NameHash(u"Qel.HUD.PulseCurrentNoise"));
  if (!slot || !*slot) return;
  ConsoleVariable* v = *slot;
  if (!v->desc.storage) return;
  // The storage is an untyped pointer, so the write must follow the variable's registered type;
  // other types are left alone and do not raise the changed flag.
  switch (v->type) {
    case kConsoleVarBool: *static_cast<bool*>(v->desc.storage) = true; break;
    case kConsoleVarInt: *static_cast<int32_t*>(v->desc.storage) = 1; break;
    case kConsoleVarFloat: *static_cast<float*>(v->desc.storage) = 1.0f; break;
    default: return;
  }
  if (v->changedFlag) *v->changedFlag = 1;
}

}  // namespace

// ---- the stimulus list --------------------------------------------------------------

AIStimulusList::~AIStimulusList() { Clear(); }

void AIStimulusList::Update(float dt) {
  for (TimedEntryNode* n = head; n;) {
    // The next node is taken first because this one may be deleted below.
    TimedEntryNode* next = n->next;
    AIStimulus* s = At(n);
    s->lifetime -= dt;
    // Only a lifetime below zero ends an entry. With 0.5 and steps of 0.25 it reaches 0 on the
    // second update and is still listed, then goes on the third.
    if (s->lifetime < 0.0f) {
      if (n->prev) n->prev->next = n->next;
      else head = n->next;
      if (n->next) n->next->prev = n->prev;
      else tail = n->prev;
      // The stimulus came from the pool and its node from new, so each goes back its own way.
      BlockPool_Free(entryPool, s);
      delete n;
      --count;
    }
    n = next;
  }
}

void AIStimulusList::Clear() {
  while (TimedEntryNode* n = head) {
    head = n->next;
    if (entryPool) BlockPool_Free(entryPool, At(n));
    delete n;
  }
  tail = nullptr;
  count = 0;
}

// False means that nothing was added: there is no pool, or the block or the node could not be
// allocated. A block already taken is returned.
bool AIStimulusList::Push(const AIStimulus& stimulus) {
  if (!entryPool) return false;
  void* block = BlockPool_Alloc(entryPool);
  if (!block) return false;
  // New entries go in at the head, so the list runs from newest to oldest.
  TimedEntryNode* n = new (std::nothrow) TimedEntryNode{nullptr, nullptr, head};
  if (!n) {
    BlockPool_Free(entryPool, block);
    return false;
  }
  AIStimulus* s = new (block) AIStimulus(stimulus);
  // The list's lifetime replaces whatever the caller's copy held. Changing it later affects only
  // entries pushed after that.
  s->lifetime = lifetime;
  n->entry = reinterpret_cast<TimedEntry*>(s);
  if (head) head->prev = n;
  else tail = n;
  head = n;
  ++count;
  return true;
}

// ---- the module ----------------------------------------------------------------------

AIModule::~AIModule() {
  delete avoidTimers;
  if (g_module == this) g_module = nullptr;
}

TimedEntryList* AIModule::CreateTimedEntryList() {
  // Its pool (18 records of 40 bytes a chunk) is made by the base Init.
  return new (std::nothrow) AIStimulusList();
}

// The named moves register their kinds into the library.
AIWorld* AIModule::CreateWorld() { return new (std::nothrow) AIMoveLibrary(); }

// The base class does not know the avoidance list, so it is reset here, just as Update runs it
// separately.
void AIModule::ResetTimers() {
  AISystem::ResetTimers();
  AISystem_ResetTimerList(avoidTimers);
}

bool AIModule::Init() {
  // Set before the base Init, so that anything calling the free functions during it already finds
  // the module.
  g_module = this;
  if (!avoidTimers) avoidTimers = new (std::nothrow) TimerList(kAvoidBudget);
  // The result is only kept for the return; the steps below run even when the base Init fails.
  const bool ok = AISystem::Init();
  if (!g_knowledgePool) g_knowledgePool = BlockPool_New(kKnowledgeBlocksPerChunk, sizeof(AIKnownTarget));
  AudioEvents* audio = AudioEvents_Get();
  audio->SetStimulusOnCulledEvents(true);
  // From here on audio events can post stimuli; Shutdown takes the callback away again.
  audio->SetStimulusCallback(&AIStimulus_Post);
  GameEntitiesSquads_Get()->SquadPools_Create();
  AITuning_Get()->stimulusLifetime = 0.5f;
  if (timedEntries) timedEntries->lifetime = AITuning_Get()->stimulusLifetime;
  AIModule_ReadTuning();
  VehicleService_Get()->SeatOrderTables_Fill();
  return ok;
}

void AIModule::Update() {
  // Players come and go between frames: the brains' list is made anew.
  AIPlayerList_Invalidate();
  // The poses the sight passes will look at, built on the workers at once
  // (only where the soldiers think: AISystem::Update).
  if (!NetGame_IsNetworked() || NetGame_IsAuthority()) AISight_PoseBodies();
  AISystem::Update();
  if (avoidTimers) TimerList_Update(avoidTimers);
  AIModule_UpdateWakeTimer(GameClock_Step());
}

void AIModule::Shutdown() {
  // With the pool gone, AIKnowledgePool_Free ignores records, so one released during the base
  // shutdown below does nothing.
  AIKnowledgePool_Destroy();
  GameEntitiesSquads_Get()->SquadPools_Free();
  AudioEvents_Get()->SetStimulusCallback(nullptr);
  AISystem::Shutdown();
  delete avoidTimers;
  avoidTimers = nullptr;
  if (g_module == this) g_module = nullptr;
}

void AIModule::Reset() {
  AIPlayerList_Invalidate();
  ResetTimers();
  if (avoidTimers) avoidTimers->budget = kAvoidBudget;
  if (treeTimers) treeTimers->budget = kThinkBudget;
  if (secondTimers) secondTimers->budget = kSenseBudget;
  AIModule_ReadTuning();
}

AISystem* AIModule_Make() { return new (std::nothrow) AIModule(); }
AIModule* AIModule_Get() { return g_module; }

void AIModule_Reset() {
  if (g_module) g_module->Reset();
}

TimerList* AITimersThink() { return g_module ? g_module->treeTimers : nullptr; }
TimerList* AITimersSense() { return g_module ? g_module->secondTimers : nullptr; }
TimerList* AITimersAvoid() { return g_module ? g_module->avoidTimers : nullptr; }

// Each current value is passed as its own fallback, so a missing blueprint or key leaves it
// unchanged. Init and Reset both call this.
void AIModule_ReadTuning() {
  CoverMoveTable* cover = CoverMoveTable_Get();
  for (const CoverMoveKeys& k : kCoverMoveKeys) {
    const AttribSet* set = Blueprint_FindProperty(kCoverMoveClass, k.blueprint);
    if (!set) continue;
    cover->first[k.slot] = AttribSet_GetHash(set, k.first, cover->first[k.slot]);
    cover->second[k.slot] = AttribSet_GetHash(set, k.second, cover->second[k.slot]);
  }
  AITuning* t = AITuning_Get();
  if (const AttribSet* wake = Blueprint_FindProperty(kAIBlueprintClass, kAIWakeBlueprint)) {
    t->wakeThreshold = AttribSet_GetFloat(wake, 0xcc1da177u, t->wakeThreshold);
    t->wakeLead = AttribSet_GetFloat(wake, 0x86c0482fu, t->wakeLead);
  }
  if (const AttribSet* heights = Blueprint_FindProperty(kAIBlueprintClass, kAICoverBlueprint)) {
    t->highCoverHeight = AttribSet_GetFloat(heights, 0xcfe2d0f3u, t->highCoverHeight);
    t->lowCoverHeight = AttribSet_GetFloat(heights, 0xfda5f2a5u, t->lowCoverHeight);
    t->lowCoverAimHeight = AttribSet_GetFloat(heights, 0x982da51au, t->lowCoverAimHeight);
  }
}

// The frame time carries the time scale once already; the timer scales it
// a second time, as the game always has.
void AIModule_UpdateWakeTimer(float gameDt) {
  AITuning* t = AITuning_Get();
  if (t->wakeTimer < t->wakeThreshold) {
    // At a time scale of 0.5, a real 0.1 seconds arrives as 0.05 and adds 0.025. While paused the
    // timer stands still.
    const float scale = FrameClock_Get().paused ? 0.0f : Time_GetScale();
    t->wakeTimer += gameDt * scale;
  } else if (t->wakeTimer > t->wakeThreshold - t->wakeLead) {
    // Repeated on each update that gets here, until a wake-up stimulus sets the timer back to 0.
    Character_SetAllPerceivable(true);
  }
  if (t->wakeTimer > 60.0f) t->wakeTimer = 60.0f;
}

// ---- stimuli ---------------------------------------------------------------------------

AIStimulusList* AIStimuli_List() {
  // The cast relies on CreateTimedEntryList making an AIStimulusList and no other kind.
  return g_module ? static_cast<AIStimulusList*>(g_module->timedEntries) : nullptr;
}

// The order matters: the source is resolved first, but a failure is acted on only after the noise
// pulse and the wake-up have had their effect.
void AIStimulus_Post(uint32_t sourceId, const Vec3& position, uint32_t kind, float value) {
  uint32_t source = sourceId, cls = 0;
  const bool resolved = SubstituteSource(&source, &cls);
  AITuning* t = AITuning_Get();
  // The side effects hold even for a stimulus dropped below.
  if (kind == kStimulusKindFootstep || kind == kStimulusKindFastFootstep) PulseHudNoise();
  if (kind == kStimulusKindWakeUp) {
    // This also keeps the wake-up itself out of the list, as a timer of 0 fails the test below for
    // any threshold of 0 or more.
    t->wakeTimer = 0.0f;
    Character_SetAllPerceivable(false);
  }
  if (!resolved) return;
  if (t->wakeTimer <= t->wakeThreshold || kind == 0) return;
  if (GameEntitiesAiMarkup_Get()->SoundMasker_IsMasked(position, kind)) return;
  AIStimulusList* list = AIStimuli_List();
  if (!list) return;
  // The resolved source comes first and the posted id last: for turret 40 used by soldier 7 the
  // record holds 7 and, at its end, 40. Push fills in the lifetime.
  AIStimulus s{source, cls, position, value, kind, 0.0f, 0, sourceId};
  // Only sniper shots that pass every test above take a number, so dropped ones leave no gap.
  if (kind == kStimulusKindSniperShot) s.sequence = uint32_t(t->sniperShotCount++);
  list->Push(s);
}

// ---- known-target pool ---------------------------------------------------------------------

AIKnownTarget* AIKnowledgePool_Alloc() {
  // Null before Init, after Shutdown or when the pool gives no block, so callers must test the
  // result.
  if (!g_knowledgePool) return nullptr;
  void* block = BlockPool_Alloc(g_knowledgePool);
  return block ? new (block) AIKnownTarget() : nullptr;
}

void AIKnowledgePool_Free(AIKnownTarget* record) {
  if (record && g_knowledgePool) BlockPool_Free(g_knowledgePool, record);
}

void AIKnowledgePool_Destroy() {
  BlockPool_Delete(g_knowledgePool);
  // Cleared so that later calls see no pool and the next Init makes a new one.
  g_knowledgePool = nullptr;
}
