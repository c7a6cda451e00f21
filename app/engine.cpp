/*
 * Runs the engine's start-up, shutdown and level-unload phases as ordered lists of steps. Constant
 * tables name the places of each phase; some carry a function of the engine's own, the others stay
 * empty until Engine_AddStep fills them by name. The tables are copied into g_engineSteps on first
 * use, and EngineRunPhase sorts a copy of one phase's list and calls its functions in turn. A step
 * must therefore be added before its phase begins. The steps and the small setters share plain
 * globals for the block pools, replaceable commands, random seed, quit hook and exit code, with no
 * locking around them.
 */
#include "app/engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "foundation/memory/block_pool.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/tasks/task_system.h"
#include "foundation/tasks/worker_queue.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

namespace {
// ---- The engine's own steps --------------------------------------------------

bool g_engineTimerPeriod = false;
// Both pools are null until Engine_CreateSharedPools has run and again after
// EngineDeleteSharedPools, and the getters return that null as it is.
BlockPool* g_enginePool32 = nullptr;
BlockPool* g_enginePool24 = nullptr;
bool g_engineIsUwp = false;  // this build never runs as a store-sandboxed app
int32_t g_engineMaxPhysicsBlocksOwn = 64;
// Never null: Engine_SetMaxPhysicsBlocksStorage turns null back into the engine's own variable,
// and Engine_MaxPhysicsBlocks reads through the pointer unchecked.
int32_t* g_engineMaxPhysicsBlocks = &g_engineMaxPhysicsBlocksOwn;
// Null means that no player is bound; EngineFmvCommand then answers with a console message.
EngineWideCommandFn g_engineFmvCommand = nullptr;
EngineNoArgCommandFn g_engineNetStatsCommand = nullptr;
AppQuitHook g_quitHook = nullptr;
int32_t g_exitCode = 0;
EngineStepTrace g_engineTrace = nullptr;

// Adapter that EngineSetHooks installs, so that App_CallQuitHook ends in the game's own quit
// request.
void EngineQuitViaGame() { Game_RequestQuit(); }

// Only records that the period is held, for Engine_TimerPeriodHeld; no system timer is changed
// here.
void EngineBeginTimerPeriod() { g_engineTimerPeriod = true; }
// The first initialisation starts the frame and millisecond counters at 0.
void EngineInitTime() {
  // The unload phase lists plain Time_Init instead of this function, so this reset call is made in
  // the first start-up phase only.
  Time_ResetCounters();
  Time_Init();
}
void EngineEndTimerPeriod() { g_engineTimerPeriod = false; }

void EngineCreateMappedFileTable() {
  // A failure is only printed. Steps return nothing, so the phase carries on with the next place.
  // Console_Init has run by then, at 2000 against 6000.
  if (!MappedFiles_CreateTable()) Console_PrintfNarrow("Engine: the mapped-file table cannot be made");
}

void EngineSetHooks() {
  Window_SetHooks(&Window_OnToggleDisplayMode, &Window_OnClose, &Window_OnEndSession);
  // Replaces any quit hook installed before this step; one meant to stay must be installed
  // afterwards.
  AppQuitHook_Install(&EngineQuitViaGame);
}

bool EngineFmvCommand(const char16_t* value, bool noArgument, bool helpRequested) {
  // The console holds this wrapper, and the wrapper reads the pointer on every call. A player can
  // therefore be bound or removed after the command was registered.
  if (g_engineFmvCommand) return g_engineFmvCommand(value, noArgument, helpRequested);
  // A help request without a player prints nothing and just returns false.
  if (!helpRequested) Console_PrintfNarrow("GUIMenu.FMV.PlayFullscreen: no movie player in this build");
  return false;
}

bool EngineNetStatsCommand(bool helpRequested) {
  // Reads its target at call time like the movie command, so statistics may be bound at any
  // moment.
  if (g_engineNetStatsCommand) return g_engineNetStatsCommand(helpRequested);
  if (!helpRequested) Console_PrintfNarrow("Network.Stats.ShowSummmaryInConsole: no network statistics in this build");
  return false;
}

// The engine's console names are listed (context mask 1).
constexpr int32_t kEngineConsoleMask = 1;

void EngineRegisterFmvCommand() {
  ConsoleScope scope(kEngineConsoleMask);
  Console_RegisterNewCommand(
      u"GUIMenu.FMV.PlayFullscreen",
      ConsoleCommand_InitWideStringArg(new ConsoleCommand, u"GUIMenu.FMV.PlayFullscreen", &EngineFmvCommand));
}

void EngineRegisterIsUwp() {
  g_engineIsUwp = false;
  ConsoleScope scope(kEngineConsoleMask);
  ConsoleVariable* v = Console_RegisterVariable(u"Platform.IsUWP", kConsoleVarBool, ConsoleVarDesc_Bool(&g_engineIsUwp));
  v->readOnly = 1;  // the flag stays false
}

void EngineRegisterNetStatsCommand() {
  // The name is spelled with three m: scripts and menus use it so.
  ConsoleScope scope(kEngineConsoleMask);
  Console_RegisterNewCommand(u"Network.Stats.ShowSummmaryInConsole",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.Stats.ShowSummmaryInConsole",
                                                      &EngineNetStatsCommand));
}

void EngineRegisterMaxPhysicsBlocks() {
  ConsoleScope scope(kEngineConsoleMask);
  // The pointer is read once, here. Engine_SetMaxPhysicsBlocksStorage has to be called before this
  // step (second phase, order 7000); otherwise the console variable is described by the old
  // storage while Engine_MaxPhysicsBlocks reads the new one.
  Console_RegisterVariable(u"Containers.MaxPhysicsBlocks", kConsoleVarInt,
                           ConsoleVarDesc_Int(g_engineMaxPhysicsBlocks, 1, 65535));
}

void EngineRegisterAllStages() {
  Engine_RegisterStages();
  Engine_RegisterUpdateStages();
}

// Placed early in the shutdown, at 3000, so the three lists are cleared before the shared pools
// are deleted at 9000 and the task system stops at 17080.
void EngineClearStageLists() {
  StageList_Clear(Engine_StageList(kStageListFirst));
  StageList_Clear(Engine_StageList(kStageListSecond));
  StageList_Clear(Engine_StageList(kStageListUpdate));
}

void EngineDeleteSharedPools() {
  BlockPool_Delete(g_enginePool32);
  BlockPool_Delete(g_enginePool24);
  // Engine_CreateSharedPools makes a pool only where the pointer is null, so without this a second
  // start-up would keep using deleted pools.
  g_enginePool32 = nullptr;
  g_enginePool24 = nullptr;
}

// A pool's chunks go back to the heap as their last block returns; a chain
// whose blocks are all free is released here at the latest.
void EngineFreeIdlePoolChunks(BlockPool* pool) {
  if (!pool) return;
  // Held across both the check and the release, so that code taking the same lock cannot draw a
  // block between them.
  RecursiveLock_Lock(&pool->lock);
  bool idle = true;
  // One used block anywhere keeps the whole chain: chunks with 0, 3 and 0 blocks in use free
  // nothing.
  for (BlockPoolChunk* c = pool->first; c; c = c->next) idle = idle && c->used == 0;
  if (idle && pool->first) {
    BlockPool_FreeChunks(pool->first);
    // The chunks are gone; the pool must not keep pointing at them once the lock is released.
    pool->first = nullptr;
  }
  RecursiveLock_Unlock(&pool->lock);
}
// Fills the place at 5080 of the level unload. The pools themselves survive it, and a pool not yet
// created is skipped.
void EngineFreeIdleSharedChunks() {
  EngineFreeIdlePoolChunks(g_enginePool32);
  EngineFreeIdlePoolChunks(g_enginePool24);
}

// A fixed-step run seeds from a constant so that two runs draw the same
// numbers; every other run from the process and the time.
bool g_engineSeedSet = false;
// Counts only while g_engineSeedSet is true; the separate flag lets 0 be a valid seed.
uint32_t g_engineSeed = 0;
void EngineSeedRandom() {
  if (g_engineSeedSet) {
    // The second word is the complement of the first, so the pair is never all zero: seed 0 gives
    // 0 and 0xFFFFFFFF.
    Random_Seed(g_engineSeed, ~g_engineSeed);
  } else {
    Random_SeedFromProcess();
  }
}

// ---- The sequences -------------------------------------------------------------
// Every place of the four sequences, in order. A place with a function is
// the engine's own step; the others are filled by their subsystems.

struct EnginePlace {
  // Steps run in rising order. The gaps leave room for additions: an added step with order 2500 in
  // the first phase runs between Console_Init and TaskSystem_Init.
  uint32_t order;
  // The key by which Engine_AddStep finds the place, compared character by character. Renaming an
  // entry here cuts off the subsystem that fills it.
  const char* name;
  // Null marks a place that is open to be filled; a function here makes the place the engine's
  // own, which cannot be replaced.
  EngineStepFn own;
};

// Console_Init comes ahead of the engine's own steps in this table that print a message or
// register a console command, so keep it in front when moving entries.
const EnginePlace kEngineInitFirst[] = {
    {1000, "ResourceContext_InitAll", nullptr},
    {2000, "Console_Init", &Console_Init},
    {3000, "TaskSystem_Init", &TaskSystem_Init},
    {4000, "Timer_BeginPeriod", &EngineBeginTimerPeriod},
    {5000, "Time_Init", &EngineInitTime},
    {6000, "MappedFiles_CreateTable", &EngineCreateMappedFileTable},
    {7000, "Random_SeedFromProcess", &EngineSeedRandom},
    {8000, "Galaxy_Init", nullptr},
    {9000, "Window_SetHooks", &EngineSetHooks},
    {10000, "Render_Init", nullptr},
    {10020, "Camera_InitDefaults", nullptr},
    {10040, "Blueprints_ReleaseAll", nullptr},
    {10060, "Input_CreateDevices", nullptr},
    {10080, "TextureStreaming_Init", nullptr},
    {10100, "RenderBatch_Init", nullptr},
    {10120, "Materials_InitRender", nullptr},
    {10140, "OcclusionCulling_Init", nullptr},
    {10160, "DeferredLighting_Init", nullptr},
    {10180, "VisibilityTree_Create", nullptr},
    {10200, "LightShafts_Init", nullptr},
    {10220, "Ssao_Init", nullptr},
    {10240, "SceneRecords_Create", nullptr},
    {10260, "Obscurance_Init", nullptr},
    {10280, "ContentPacks_RegisterCommands", nullptr},
    {11000, "GUIMenu.FMV.PlayFullscreen", &EngineRegisterFmvCommand},
    {12000, "EntityClassTable_Reserve", nullptr},
    {12020, "EntityClasses_RegisterEngine", nullptr},
};

// The stage lists are registered before every other step, so that the
// owners of stages can bind them in their own steps of this phase.
const EnginePlace kEngineInitSecond[] = {
    {0, "Engine_RegisterStages", &EngineRegisterAllStages},
    {1000, "Platform.IsUWP", &EngineRegisterIsUwp},
    {2000, "Platform_InitSettings", nullptr},
    {3000, "Network.Stats.ShowSummmaryInConsole", &EngineRegisterNetStatsCommand},
    {4000, "NetConnections_Init", nullptr},
    {4020, "Objective_RegisterCommands", nullptr},
    {4040, "FlyCam_Init", nullptr},
    {4060, "GUIMenu_Init", nullptr},
    {4080, "PhotoMode_Init", nullptr},
    {4100, "ChunkRecords_Clear", nullptr},
    {4120, "SpatialTree_Init", nullptr},
    {5000, "NamedValueSets_Init", nullptr},
    {6000, "Sound_Init", nullptr},
    {6020, "TimeSlicedTasks_Init", nullptr},
    {6040, "AISystem_Init", nullptr},
    {6060, "RenderWorld_Init", nullptr},
    {7000, "Containers.MaxPhysicsBlocks", &EngineRegisterMaxPhysicsBlocks},
    {8000, "Engine_CreateSharedPools", &Engine_CreateSharedPools},
    {9000, "EntityGuids_Init", nullptr},
    {10000, "MessageTypes_Init", nullptr},
    {10020, "Fsfx_Init", nullptr},
    {10040, "FSFXPresetMix_Create", nullptr},
    {10060, "HdrBloom_Init", nullptr},
    {11000, "RegionTable_Create", nullptr},
    {12000, "Physics_Init", nullptr},
    {12020, "PhysicsObjectsModule_Init", nullptr},
    {12040, "Shadows_CreateResources", nullptr},
    {13000, "NetLink_Init", nullptr},
    {13020, "Lobby_Init", nullptr},
    {13040, "Leaderboards_Init", nullptr},
    {13060, "Galaxy_RegisterListeners", nullptr},
    {13080, "CameraShake_Init", nullptr},
    {15000, "GameObjectTables_Create", nullptr},
    {15020, "InstancedScenery_Init", nullptr},
};

// Some names, such as Blueprints_ReleaseAll, also stand in another phase. Engine_AddStep searches
// only the phase it is given, so each phase needs its own call.
const EnginePlace kEngineShutdown[] = {
    {1000, "DeferredLighting_ClearLights", nullptr},
    {1020, "DeferredLighting_Destroy", nullptr},
    {1040, "TextureStreaming_Destroy", nullptr},
    {2000, "TextureStreaming_StopThread", nullptr},
    {3000, "StageList_Clear", &EngineClearStageLists},
    {3020, "CameraShake_Destroy", nullptr},
    {3040, "CameraShake_StopAll", nullptr},
    {4000, "Network_ShutdownIfConnected", nullptr},
    {4020, "GalaxyBackend_Release", nullptr},
    {4040, "CursorImages_Clear", nullptr},
    {5000, "VisibilityTree_Free", nullptr},
    {5020, "LightShafts_Release", nullptr},
    {5040, "DeferredLighting_Release", nullptr},
    {5060, "Ssao_Release", nullptr},
    {5080, "SceneRecords_Free", nullptr},
    {5100, "Obscurance_Release", nullptr},
    {5120, "Shadows_ReleaseResources", nullptr},
    {6000, "GUIMenu_Shutdown", nullptr},
    {6020, "Fmv_Stop", nullptr},
    {6040, "TextTableRegistry_Clear", nullptr},
    {6060, "Timer_EndPeriod", &EngineEndTimerPeriod},
    {7000, "UpdateRegistry_Shutdown", nullptr},
    {7020, "Subtitles_ReleaseAll", nullptr},
    {7040, "EnvironmentParams_Reset", nullptr},
    {8000, "EntityManager_Shutdown", &EntityManager_Shutdown},
    {8020, "EntityClassTable_Free", nullptr},
    {8040, "EntityClassTables_Free", nullptr},
    {9000, "Engine_DeleteSharedPools", &EngineDeleteSharedPools},
    {9020, "IdBlockTable_Clear", nullptr},
    {9040, "ActionScheduler_Clear", nullptr},
    {10000, "PhysicsObjectsModule_Shutdown", nullptr},
    {10020, "RenderWorld_Shutdown", nullptr},
    {10040, "ContentPacks_Shutdown", nullptr},
    {10060, "AnimData_ReleaseAll", nullptr},
    {11000, "AISystem_Shutdown", nullptr},
    {11020, "NamedValueSets_Shutdown", nullptr},
    {11040, "Blueprints_ReleaseAll", nullptr},
    {11060, "TimeSlicedTasks_Shutdown", nullptr},
    {11080, "EntityManager_ReleaseAll", nullptr},
    {11100, "ChunkRecords_Free", nullptr},
    {12000, "SpatialTree_Shutdown", nullptr},
    {12020, "Sound_Shutdown", nullptr},
    {12040, "RecordHashTable_Clear", nullptr},
    {12060, "BoneRemap_Clear", nullptr},
    {12080, "WkxtTable_ReleaseGroups", nullptr},
    {12100, "Materials_ReleaseAll", nullptr},
    {12120, "Materials_ReleaseRender", nullptr},
    {12140, "TextureStreaming_Shutdown", nullptr},
    {13000, "Input_DestroyDevices", nullptr},
    {13040, "AssetRegistry_Clear", nullptr},
    {13060, "RenderBatch_Release", nullptr},
    {13080, "MappedFiles_DestroyTable", &MappedFiles_DestroyTable},
    {14000, "InputActionMapping_Release", nullptr},
    {14020, "PhotoMode_Destroy", nullptr},
    {14040, "InputContexts_Release", nullptr},
    {14060, "VolumeTexture_ReleaseAll", nullptr},
    {14080, "GameObjectTables_Destroy", nullptr},
    {14100, "InstancedScenery_Shutdown", nullptr},
    {15000, "FSFXPresetMix_Destroy", nullptr},
    {15020, "Fsfx_Release", nullptr},
    {15040, "FsfxPresetTables_Clear", nullptr},
    {15060, "HdrBloom_Release", nullptr},
    {15080, "RegionTable_Destroy", nullptr},
    {16000, "OcclusionCulling_Release", nullptr},
    {16020, "Fxaa_Release", nullptr},
    {16040, "LineRenderer_Release", nullptr},
    {16060, "Water_Release", nullptr},
    {16080, "Fog_Release", nullptr},
    {16100, "QuadRenderer_Release", nullptr},
    {16120, "SkinnedMesh_Release", nullptr},
    {16140, "Hdr_Release", nullptr},
    {16160, "QuadRenderer_ReleaseStates", nullptr},
    {16180, "FullscreenPass_Release", nullptr},
    {16200, "Render_ReleaseDevice", nullptr},
    {17000, "Galaxy_UnregisterListeners", nullptr},
    {17020, "Console_Shutdown", &Console_Shutdown},
    {17040, "Galaxy_Shutdown", nullptr},
    {17060, "Physics_Shutdown", nullptr},
    {17080, "TaskSystem_Shutdown", &TaskSystem_Shutdown},
    // The named worker queues live as long as the task system.
    {17090, "WorkerQueue_DestroyNamed", &WorkerQueue_DestroyNamed},
    {17100, "IkTemplates_Clear", nullptr},
    {18000, "ResourceContext_ReleaseAll", nullptr},
};

// CameraShake_StopAll stands here twice, at 7040 and 7060. One Engine_AddStep call fills both
// places, and the function then runs twice in each unload.
const EnginePlace kEngineUnloadLevel[] = {
    {1000, "RenderLevelWord_Clear", nullptr},
    {1020, "GUIElementRecords_Free", nullptr},
    {1040, "GUIInGameObject_Reset", nullptr},
    {2000, "Water_ResetSurfaces", nullptr},
    {2020, "DeferredLighting_ClearLights", nullptr},
    {3000, "Console_ResetLevel", &Console_ResetLevel},
    {4000, "EntityManager_ResetLevel", nullptr},
    {4020, "Fmv_Stop", nullptr},
    {4040, "AnimData_ReleaseAll", nullptr},
    {4060, "IdBlockTable_Clear", nullptr},
    {4080, "ActionScheduler_Clear", nullptr},
    {4100, "NetMessages_ResetLevel", nullptr},
    {4120, "TimeSlicedTasks_Reset", nullptr},
    {4140, "EntityPools_ResetLevel", nullptr},
    {5000, "AssetRegistry_Clear", nullptr},
    {5020, "UpdateRegistry_Shutdown", nullptr},
    {5040, "RecordHashTables_Clear", nullptr},
    {5060, "BoneRemap_Clear", nullptr},
    {5080, "SharedPools_FreeIdleChunks", &EngineFreeIdleSharedChunks},
    {5100, "EnvironmentParams_Reset", nullptr},
    {6000, "WkxtTable_ReleaseGroups", nullptr},
    {6020, "Materials_ReleaseLevel", nullptr},
    {6040, "TextureStreaming_ReleaseLevel", nullptr},
    {6060, "Time_Init", &Time_Init},
    {7000, "PhysicsObjectsModule_LevelReset", nullptr},
    {7020, "RenderWorld_Reset", nullptr},
    {7040, "CameraShake_StopAll", nullptr},
    {7060, "CameraShake_StopAll", nullptr},
    {7080, "GUIMenu_UnloadLevelPages", nullptr},
    {7100, "Sound_Reset", nullptr},
    {7120, "ChunkRecords_Free", nullptr},
    {7140, "SpatialTree_Reset", nullptr},
    {7160, "FsfxPresets_LevelReset", nullptr},
    {8000, "RegionTable_Reset", nullptr},
    {8020, "AISystem_LevelReset", nullptr},
    {8040, "Physics_Reset", nullptr},
    {8060, "OcclusionCulling_FreeLevel", nullptr},
    {8080, "VisibilityTree_Empty", nullptr},
    {8100, "SceneRecords_ClearCount", nullptr},
    {9000, "SavedStateWords_Reset", nullptr},
    {10000, "ResourceContext_ReleaseLevel", nullptr},
    {10020, "VolumeTexture_ReleaseAll", nullptr},
    {10040, "InstancedScenery_Reset", nullptr},
    {10060, "InstancedMeshes_Reset", nullptr},
    {10080, "InstancedSceneryJobs_Clear", nullptr},
};

struct EnginePlaceList {
  const EnginePlace* places;
  uint32_t count;
};
// Indexed by the EnginePhase value, so the rows must stay in the order of that enumeration; a
// swapped pair would run one phase's steps in place of another's.
const EnginePlaceList kEnginePlaces[kEnginePhaseCount] = {
    {kEngineInitFirst, sizeof kEngineInitFirst / sizeof kEngineInitFirst[0]},
    {kEngineInitSecond, sizeof kEngineInitSecond / sizeof kEngineInitSecond[0]},
    {kEngineShutdown, sizeof kEngineShutdown / sizeof kEngineShutdown[0]},
    {kEngineUnloadLevel, sizeof kEngineUnloadLevel / sizeof kEngineUnloadLevel[0]},
};

struct EngineStep {
  uint32_t order;
  // Breaks ties between equal orders. Numbers are dealt to all places first, so an added step with
  // a place's order runs after that place.
  uint32_t seq;
  // Kept as a pointer and not copied; the text must live as long as the step is listed.
  const char* name;
  EngineStepFn fn;
  bool place;  // a place of the sequence (own or to be filled)
  bool own;    // the engine's own step
};
// Held in the order of insertion; sorting happens on the copy made for a run.
std::vector<EngineStep> g_engineSteps[kEnginePhaseCount];
bool g_engineStepsReady = false;
uint32_t g_engineSeq = 0;

// Rebuilds all phases from the tables. Added steps disappear, and places filled by subsystems
// become empty again.
void EngineResetSteps() {
  g_engineSeq = 0;
  for (uint32_t p = 0; p < kEnginePhaseCount; ++p) {
    g_engineSteps[p].clear();
    for (uint32_t i = 0; i < kEnginePlaces[p].count; ++i) {
      const EnginePlace& e = kEnginePlaces[p].places[i];
      // The own flag is settled here from the table. A place filled later gets a function but
      // keeps own false, which is how Engine_AddStep still recognises it as a subsystem's place.
      g_engineSteps[p].push_back(EngineStep{e.order, g_engineSeq++, e.name, e.own, true, e.own != nullptr});
    }
  }
  g_engineStepsReady = true;
}

void EngineEnsureSteps() {
  // Done on demand, so that Engine_AddStep works before the first phase has been run.
  if (!g_engineStepsReady) EngineResetSteps();
}

void EngineRunPhase(EnginePhase phase) {
  EngineEnsureSteps();
  // A copy, so a step may call Engine_AddStep or Engine_ClearSteps without disturbing this loop.
  // What it changes for the running phase takes effect the next time that phase runs.
  std::vector<EngineStep> steps = g_engineSteps[phase];
  std::stable_sort(steps.begin(), steps.end(), [](const EngineStep& a, const EngineStep& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  for (const EngineStep& s : steps) {
    // The trace is told of empty places too, with false as its last argument, and hears of a step
    // before it runs.
    if (g_engineTrace) g_engineTrace(phase, s.name, s.fn != nullptr);
    if (s.fn) s.fn();
  }
}
}  // namespace

bool Engine_AddStep(EnginePhase phase, uint32_t order, const char* name, EngineStepFn fn) {
  // A null function is refused, since it could not be told from an open place.
  if (phase >= kEnginePhaseCount || !fn) return false;
  EngineEnsureSteps();
  std::vector<EngineStep>& steps = g_engineSteps[phase];
  if (name) {
    bool filled = false, isPlace = false;
    for (EngineStep& s : steps) {
      // Passes over the engine's own steps and earlier additions; only places meant for subsystems
      // can match.
      if (!s.place || s.own || std::strcmp(s.name, name) != 0) continue;
      isPlace = true;
      if (!s.fn) {
        // The place keeps the order from its table, and the order argument is ignored. The loop
        // goes on, so that every open place of this name is filled.
        s.fn = fn;
        filled = true;
      }
    }
    if (isPlace) return filled;  // a place filled already is not filled twice
    // Names are unique among additions within a phase, and the engine's own names are taken as
    // well: adding "Console_Init" to the first phase returns false.
    for (const EngineStep& s : steps)
      if (s.name && std::strcmp(s.name, name) == 0) return false;
  }
  // A step without a name skips the duplicate check, so several can be added. It is stored with an
  // empty name to give the trace a valid string.
  steps.push_back(EngineStep{order, g_engineSeq++, name ? name : "", fn, false, false});
  return true;
}

// Leaves the trace, the seed and the command bindings as they are; only the step lists start
// afresh.
void Engine_ClearSteps() { EngineResetSteps(); }

void Engine_SetStepTrace(EngineStepTrace trace) { g_engineTrace = trace; }

// Takes effect when EngineSeedRandom runs, at 7000 of the first phase, so it has to be called
// before that phase.
void Engine_SetRandomSeed(uint32_t seed) {
  g_engineSeed = seed;
  g_engineSeedSet = true;
}
// The next run of the seeding step draws from the process again; the current random state is not
// touched.
void Engine_ClearRandomSeed() { g_engineSeedSet = false; }

void Engine_InitFirst() { EngineRunPhase(kEnginePhaseInitFirst); }
void Engine_InitSecond() { EngineRunPhase(kEnginePhaseInitSecond); }
void Engine_Shutdown() { EngineRunPhase(kEnginePhaseShutdown); }
void Engine_UnloadLevel() { EngineRunPhase(kEnginePhaseUnloadLevel); }

void Engine_CreateSharedPools() {
  // Each pool is made only if missing, so a repeated call keeps existing pools and retries just
  // the one that failed.
  if (!g_enginePool32) g_enginePool32 = BlockPool_New(512, 32);
  if (!g_enginePool24) g_enginePool24 = BlockPool_New(50, 24);
  if (!g_enginePool32 || !g_enginePool24) Console_PrintfNarrow("Engine: the shared block pools cannot be made");
}
// The pool stays the engine's property; a caller must not delete it or keep the pointer past the
// shutdown phase.
BlockPool* Engine_SharedPool32() { return g_enginePool32; }
BlockPool* Engine_SharedPool24() { return g_enginePool24; }

bool Engine_TimerPeriodHeld() { return g_engineTimerPeriod; }

// Null unbinds the player and brings back the console message.
void Engine_SetFmvPlayFullscreen(EngineWideCommandFn fn) { g_engineFmvCommand = fn; }
void Engine_SetNetStatsShowSummary(EngineNoArgCommandFn fn) { g_engineNetStatsCommand = fn; }
void Engine_SetMaxPhysicsBlocksStorage(int32_t* storage) {
  // The storage is borrowed and must outlive its use here. The current value is not carried over
  // to the new storage.
  g_engineMaxPhysicsBlocks = storage ? storage : &g_engineMaxPhysicsBlocksOwn;
}
int32_t Engine_MaxPhysicsBlocks() { return *g_engineMaxPhysicsBlocks; }

void AppQuitHook_Install(AppQuitHook hook) { g_quitHook = hook; }
void App_CallQuitHook() {
  // Does nothing until a hook is installed, which the engine does at 9000 of the first phase.
  if (g_quitHook) g_quitHook();
}

int32_t App_ExitCode() { return g_exitCode; }
// Only stores the code for App_ExitCode to return; it does not end the program.
void App_SetExitCode(int32_t code) { g_exitCode = code; }
