/*
 * Drives the engine through first init, second init, level unload and shutdown, and compares the
 * names of the steps reached with a full expected list for each phase. The fixture installs a
 * trace callback that appends step names to a log, plus a second log for the names reported as
 * filled, so a step that is moved, dropped or renamed shows up as a list mismatch. The tests then
 * look at what the steps did: pools, the console's names and ranges, and hooks. Both logs span
 * phases, so they must be cleared before the phase under test.
 */
#include "app/engine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "app/game_hooks.h"
#include "foundation/memory/block_pool.h"

namespace {
// The trace callback is a plain function with no context pointer, so its results have to live at
// namespace scope.
std::vector<std::string> g_engineTestLog;
std::vector<std::string> g_engineTestFilled;

// The phase argument is ignored and the log holds bare names. A place with nothing bound is still
// traced, with `filled` false, which lets the order lists cover places that no code has filled.
void EngineTestTrace(EnginePhase, const char* name, bool filled) {
  g_engineTestLog.push_back(name);
  if (filled) g_engineTestFilled.push_back(name);
}

class EngineTest : public ::testing::Test {
 protected:
  // Steps and logs from an earlier test are dropped before the trace goes in, so each test starts
  // with an empty record.
  void SetUp() override {
    Engine_ClearSteps();
    Clear();
    Engine_SetStepTrace(&EngineTestTrace);
  }
  // The hooks are set through free functions and would outlive the test, so each one goes back to
  // null here.
  void TearDown() override {
    Engine_SetStepTrace(nullptr);
    Engine_ClearSteps();
    App_SetEntityManagerShutdown(nullptr);
    Engine_SetFmvPlayFullscreen(nullptr);
    Engine_SetNetStatsShowSummary(nullptr);
    Engine_SetMaxPhysicsBlocksStorage(nullptr);
  }
  static void Clear() {
    g_engineTestLog.clear();
    g_engineTestFilled.clear();
  }
  // Runs one console line and returns its success flag. `ok` starts at 0, so a line that never
  // reports a result counts as failed. The text the console prints is discarded.
  static bool Run(const char16_t* line) {
    uint8_t ok = 0;
    Console_Execute(line, 0, 0, &ok, [](const char16_t*, void*) {}, kConsoleSourceProgram);
    return ok != 0;
  }
};
}  // namespace

TEST_F(EngineTest, FirstInitRunsItsPlacesInOrder) {
  Engine_InitFirst();
  const std::vector<std::string> want = {
      "ResourceContext_InitAll", "Console_Init", "TaskSystem_Init", "Timer_BeginPeriod", "Time_Init",
      "MappedFiles_CreateTable", "Random_SeedFromProcess", "Galaxy_Init", "Window_SetHooks", "Render_Init",
      "Camera_InitDefaults", "Blueprints_ReleaseAll", "Input_CreateDevices", "TextureStreaming_Init",
      "RenderBatch_Init", "Materials_InitRender", "OcclusionCulling_Init", "DeferredLighting_Init",
      "VisibilityTree_Create", "LightShafts_Init", "Ssao_Init", "SceneRecords_Create", "Obscurance_Init",
      "ContentPacks_RegisterCommands", "GUIMenu.FMV.PlayFullscreen", "EntityClassTable_Reserve",
      "EntityClasses_RegisterEngine"};
  EXPECT_EQ(g_engineTestLog, want);
  // Of the 27 places traced above, these 8 had something bound. The others, such as "Render_Init",
  // were traced but reported as not filled.
  EXPECT_EQ(g_engineTestFilled,
            (std::vector<std::string>{"Console_Init", "TaskSystem_Init", "Timer_BeginPeriod", "Time_Init",
                                      "MappedFiles_CreateTable", "Random_SeedFromProcess", "Window_SetHooks",
                                      "GUIMenu.FMV.PlayFullscreen"}));
  EXPECT_TRUE(Engine_TimerPeriodHeld());
  EXPECT_TRUE(MappedFiles_TableExists());
  // Without a movie player the command answers, and a player installed later is used.
  EXPECT_FALSE(Run(u"GUIMenu.FMV.PlayFullscreen intro -loop"));
  // Static because the hook is a lambda without captures, which can't reach a local variable.
  static std::u16string played;
  Engine_SetFmvPlayFullscreen([](const char16_t* v, bool, bool) {
    played = v;
    return true;
  });
  EXPECT_TRUE(Run(u"GUIMenu.FMV.PlayFullscreen intro -loop"));
  // The arguments reach the player as one string with "-loop" still in it.
  EXPECT_EQ(played, u"intro -loop");
  Engine_Shutdown();
  EXPECT_FALSE(Engine_TimerPeriodHeld());
  EXPECT_FALSE(MappedFiles_TableExists());
}

TEST_F(EngineTest, SecondInitRunsItsPlacesInOrder) {
  Engine_InitFirst();
  // Drops the names logged by the first init, so the list below holds the second phase alone.
  Clear();
  Engine_InitSecond();
  // The stage lists come first, where their owners can bind them in their
  // own steps of this phase.
  const std::vector<std::string> want = {
      "Engine_RegisterStages", "Platform.IsUWP", "Platform_InitSettings", "Network.Stats.ShowSummmaryInConsole",
      "NetConnections_Init", "Objective_RegisterCommands", "FlyCam_Init", "GUIMenu_Init", "PhotoMode_Init",
      "ChunkRecords_Clear", "SpatialTree_Init", "NamedValueSets_Init", "Sound_Init", "TimeSlicedTasks_Init",
      "AISystem_Init", "RenderWorld_Init", "Containers.MaxPhysicsBlocks", "Engine_CreateSharedPools",
      "EntityGuids_Init", "MessageTypes_Init", "Fsfx_Init", "FSFXPresetMix_Create", "HdrBloom_Init",
      "RegionTable_Create", "Physics_Init", "PhysicsObjectsModule_Init", "Shadows_CreateResources",
      "NetLink_Init", "Lobby_Init", "Leaderboards_Init", "Galaxy_RegisterListeners", "CameraShake_Init",
      "GameObjectTables_Create", "InstancedScenery_Init"};
  EXPECT_EQ(g_engineTestLog, want);

  // Asserted rather than expected, because the lines below dereference both pointers.
  ASSERT_NE(Engine_SharedPool32(), nullptr);
  ASSERT_NE(Engine_SharedPool24(), nullptr);
  EXPECT_EQ(Engine_SharedPool32()->blockSize, 32u);
  // Blocks of one chunk take 512 * 32 = 16384 bytes here, against 50 * 24 = 1200 for the 24-byte
  // pool.
  EXPECT_EQ(Engine_SharedPool32()->blocksPerChunk, 512u);
  EXPECT_EQ(Engine_SharedPool24()->blockSize, 24u);
  EXPECT_EQ(Engine_SharedPool24()->blocksPerChunk, 50u);

  // "Platform.IsUWP" stays false; "Containers.MaxPhysicsBlocks" keeps its range.
  ConsoleVariable* uwp = Console_FindVariable(u"Platform.IsUWP");
  ASSERT_NE(uwp, nullptr);
  EXPECT_FALSE(Run(u"Platform.IsUWP 1"));
  // The storage pointer is untyped, so the cast has to match the type of the variable. A refused
  // write must also leave the value as it was.
  EXPECT_FALSE(*static_cast<bool*>(uwp->desc.storage));
  EXPECT_EQ(Engine_MaxPhysicsBlocks(), 64);
  // Both refusals sit one past an edge: 0 is too small and 65536 is one more than 65535, the
  // largest value accepted below.
  EXPECT_FALSE(Run(u"Containers.MaxPhysicsBlocks 0"));
  EXPECT_FALSE(Run(u"Containers.MaxPhysicsBlocks 65536"));
  EXPECT_TRUE(Run(u"Containers.MaxPhysicsBlocks 65535"));
  EXPECT_EQ(Engine_MaxPhysicsBlocks(), 65535);
  // The value has to go back while the console still runs, as "Console_Shutdown" is one of the
  // shutdown steps. The check for 64 above relies on finding the starting value.
  EXPECT_TRUE(Run(u"Containers.MaxPhysicsBlocks 64"));  // as the process had it
  EXPECT_FALSE(Run(u"Network.Stats.ShowSummmaryInConsole"));  // no network yet: answered, not run
  Engine_Shutdown();
  EXPECT_EQ(Engine_SharedPool32(), nullptr);
  EXPECT_EQ(Engine_SharedPool24(), nullptr);
}

TEST_F(EngineTest, ShutdownRunsItsPlacesInOrderAndIsSafeWithoutAStartUp) {
  static int entityShutdowns = 0;
  // A static keeps its value if the test is repeated in one process, so the count is reset before
  // the hook is installed.
  entityShutdowns = 0;
  App_SetEntityManagerShutdown([] { ++entityShutdowns; });
  // Nothing was started: every step must cope with objects never made.
  Engine_Shutdown();
  // The hook ran once, from the "EntityManager_Shutdown" place, though no init came before it.
  EXPECT_EQ(entityShutdowns, 1);
  const std::vector<std::string> want = {
      "DeferredLighting_ClearLights", "DeferredLighting_Destroy", "TextureStreaming_Destroy",
      "TextureStreaming_StopThread", "StageList_Clear", "CameraShake_Destroy", "CameraShake_StopAll",
      "Network_ShutdownIfConnected", "GalaxyBackend_Release", "CursorImages_Clear", "VisibilityTree_Free",
      "LightShafts_Release", "DeferredLighting_Release", "Ssao_Release", "SceneRecords_Free",
      "Obscurance_Release", "Shadows_ReleaseResources", "GUIMenu_Shutdown", "Fmv_Stop",
      "TextTableRegistry_Clear", "Timer_EndPeriod", "UpdateRegistry_Shutdown", "Subtitles_ReleaseAll",
      "EnvironmentParams_Reset", "EntityManager_Shutdown", "EntityClassTable_Free", "EntityClassTables_Free",
      "Engine_DeleteSharedPools", "IdBlockTable_Clear", "ActionScheduler_Clear",
      "PhysicsObjectsModule_Shutdown", "RenderWorld_Shutdown", "ContentPacks_Shutdown", "AnimData_ReleaseAll",
      "AISystem_Shutdown", "NamedValueSets_Shutdown", "Blueprints_ReleaseAll", "TimeSlicedTasks_Shutdown",
      "EntityManager_ReleaseAll", "ChunkRecords_Free", "SpatialTree_Shutdown", "Sound_Shutdown",
      "RecordHashTable_Clear", "BoneRemap_Clear", "WkxtTable_ReleaseGroups", "Materials_ReleaseAll",
      "Materials_ReleaseRender", "TextureStreaming_Shutdown", "Input_DestroyDevices", "AssetRegistry_Clear",
      "RenderBatch_Release", "MappedFiles_DestroyTable", "InputActionMapping_Release", "PhotoMode_Destroy",
      "InputContexts_Release", "VolumeTexture_ReleaseAll", "GameObjectTables_Destroy",
      "InstancedScenery_Shutdown", "FSFXPresetMix_Destroy", "Fsfx_Release", "FsfxPresetTables_Clear",
      "HdrBloom_Release", "RegionTable_Destroy", "OcclusionCulling_Release", "Fxaa_Release",
      "LineRenderer_Release", "Water_Release", "Fog_Release", "QuadRenderer_Release", "SkinnedMesh_Release",
      "Hdr_Release", "QuadRenderer_ReleaseStates", "FullscreenPass_Release", "Render_ReleaseDevice",
      "Galaxy_UnregisterListeners", "Console_Shutdown", "Galaxy_Shutdown", "Physics_Shutdown",
      "TaskSystem_Shutdown", "WorkerQueue_DestroyNamed", "IkTemplates_Clear", "ResourceContext_ReleaseAll"};
  EXPECT_EQ(g_engineTestLog, want);
  // A whole start-up and shutdown after that still works, and a second
  // shutdown changes nothing.
  Engine_InitFirst();
  // The log is not cleared for this round, since the list was already compared. What counts is
  // that both inits and both shutdowns complete and that the pool pointer ends up null.
  Engine_InitSecond();
  Engine_Shutdown();
  Engine_Shutdown();
  EXPECT_EQ(Engine_SharedPool32(), nullptr);
}

TEST_F(EngineTest, UnloadLevelTwice) {
  // Static so that the captureless step functions can append to it. It records the functions that
  // really ran, while the trace log records the places visited.
  static std::vector<std::string> calls;
  calls.clear();
  // Filling a place by name: both places of a name are filled, a second
  // fill is refused, and an extra step runs at its key.
  ASSERT_TRUE(Engine_AddStep(kEnginePhaseUnloadLevel, 0, "CameraShake_StopAll", [] { calls.push_back("stop"); }));
  // This function must never run: an "x" in `calls` would mean that the refused fill had replaced
  // or joined the first one.
  EXPECT_FALSE(Engine_AddStep(kEnginePhaseUnloadLevel, 0, "CameraShake_StopAll", [] { calls.push_back("x"); }));
  ASSERT_TRUE(Engine_AddStep(kEnginePhaseUnloadLevel, 0, "ResourceContext_ReleaseLevel",
                             [] { calls.push_back("context"); }));
  // "Extra" matches no existing place, so its key decides the position. Key 7050 falls between the
  // two "CameraShake_StopAll" places, which gives "stop", "extra", "stop" below.
  ASSERT_TRUE(Engine_AddStep(kEnginePhaseUnloadLevel, 7050, "Extra", [] { calls.push_back("extra"); }));
  EXPECT_FALSE(Engine_AddStep(kEnginePhaseUnloadLevel, 7050, "Extra", [] { calls.push_back("extra"); }));
  EXPECT_FALSE(Engine_AddStep(kEnginePhaseUnloadLevel, 7050, "Null", nullptr));

  Engine_InitFirst();
  Engine_InitSecond();
  {
    // Registers the command under scope 1 and marks its owner as the level, so the unload has a
    // level-owned name to remove. The braces end the scope before the unload starts.
    ConsoleScope scope(1);
    int32_t* owner = Console_RegisterNewCommand(
        u"Level.Thing", ConsoleCommand_InitNoArg(new ConsoleCommand, u"Level.Thing", [](bool) { return true; }));
    *owner = 1;  // a registration of the level
  }
  // Taking a block and giving it back leaves the pool with memory that no block uses, which gives
  // "SharedPools_FreeIdleChunks" something to work on.
  void* block = BlockPool_Alloc(Engine_SharedPool24());
  BlockPool_Free(Engine_SharedPool24(), block);
  // Both inits logged their own names, so the log is emptied right before the phase under test.
  Clear();
  Engine_UnloadLevel();
  const std::vector<std::string> want = {
      "RenderLevelWord_Clear", "GUIElementRecords_Free", "GUIInGameObject_Reset", "Water_ResetSurfaces",
      "DeferredLighting_ClearLights", "Console_ResetLevel", "EntityManager_ResetLevel", "Fmv_Stop",
      "AnimData_ReleaseAll", "IdBlockTable_Clear", "ActionScheduler_Clear", "NetMessages_ResetLevel",
      "TimeSlicedTasks_Reset", "EntityPools_ResetLevel", "AssetRegistry_Clear", "UpdateRegistry_Shutdown",
      "RecordHashTables_Clear", "BoneRemap_Clear", "SharedPools_FreeIdleChunks", "EnvironmentParams_Reset",
      "WkxtTable_ReleaseGroups", "Materials_ReleaseLevel", "TextureStreaming_ReleaseLevel", "Time_Init",
      "PhysicsObjectsModule_LevelReset", "RenderWorld_Reset", "CameraShake_StopAll", "Extra",
      "CameraShake_StopAll", "GUIMenu_UnloadLevelPages", "Sound_Reset", "ChunkRecords_Free",
      "SpatialTree_Reset", "FsfxPresets_LevelReset", "RegionTable_Reset", "AISystem_LevelReset",
      "Physics_Reset", "OcclusionCulling_FreeLevel", "VisibilityTree_Empty", "SceneRecords_ClearCount",
      "SavedStateWords_Reset", "ResourceContext_ReleaseLevel", "VolumeTexture_ReleaseAll",
      "InstancedScenery_Reset", "InstancedMeshes_Reset", "InstancedSceneryJobs_Clear"};
  EXPECT_EQ(g_engineTestLog, want);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "extra", "stop", "context"}));
  // The level's command is gone, while the variable registered during start-up is still found.
  EXPECT_EQ(Console_FindCommand(u"Level.Thing"), nullptr);
  EXPECT_NE(Console_FindVariable(u"Containers.MaxPhysicsBlocks"), nullptr);  // permanent names stay

  // Copied because Clear empties the log that the second unload fills again. `calls` needs its own
  // clear, as Clear does not touch it.
  const std::vector<std::string> first = g_engineTestLog;
  Clear();
  calls.clear();
  Engine_UnloadLevel();  // a second unload in a row does the same, safely
  EXPECT_EQ(g_engineTestLog, first);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "extra", "stop", "context"}));
  Engine_Shutdown();
}
