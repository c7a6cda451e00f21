// The program's own start-up, not doubles: the installation list of
// program/quillfen_main.cpp, then the shell's start-up phases and the game's
// hooks, as App_Main runs them. Each test starts the program afresh (CTest
// runs every test in a process of its own).
//
// kInstalled lists what each library's installation leaves in place; a
// library built later adds its rows to the table (and its library to the
// test's link list in program/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/console_registry.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_registry.h"
#include "entity/scripts/delayed_queue.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/stage_list.h"
#include "program/program_services.h"
#include "resources/chunk_dispatcher.h"
#include "resources/entities/entity_chunk.h"
#include "resources/saves/saved_state.h"
#include "tools/testsupport/test_roots.h"

namespace {

struct InstalledCheck {
  const char* library;
  const char* what;
  bool (*present)();
};

bool HandlerFor(const char (&tag)[5]) { return ChunkDispatcher_Handler(ChunkTag(tag)) != nullptr; }

[[maybe_unused]] bool StageFilled(EngineStageListId list, uint32_t key) {
  StageNode* node = StageList_Find(Engine_StageList(list), key);
  return node && node != StageList_End(Engine_StageList(list)) && node->functor;
}

// Engine places the libraries fill, as the phases reported them.
std::vector<std::string> g_filledPlaces;
void RecordPlace(EnginePhase /*phase*/, const char* name, bool filled) {
  if (filled && name) g_filledPlaces.push_back(name);
}
bool PlaceFilled(const char* name) {
  for (const std::string& s : g_filledPlaces)
    if (s == name) return true;
  return false;
}

const InstalledCheck kInstalled[] = {
    // orvex_resources
    {"resources", "\"BLUE\" handler", [] { return HandlerFor("BLUE"); }},
    {"resources", "\"ENTI\" handler", [] { return HandlerFor("ENTI"); }},
    {"resources", "\"HANM\" handler", [] { return HandlerFor("HANM"); }},
    {"resources", "\"HSKN\" handler", [] { return HandlerFor("HSKN"); }},
    {"resources", "\"META\" handler", [] { return HandlerFor("META"); }},
    {"resources", "\"CPAN\" handler", [] { return HandlerFor("CPAN"); }},
    {"resources", "ResourceContext_InitAll place", [] { return PlaceFilled("ResourceContext_InitAll"); }},
    // orvex_entity
    {"entity", "EntityClasses_RegisterEngine place", [] { return PlaceFilled("EntityClasses_RegisterEngine"); }},
    {"entity", "engine classes registered", [] { return EntityRegistry_FindEntity(41) != nullptr; }},
    {"entity", "\"SMSG\" handler", [] { return HandlerFor("SMSG"); }},
    // orvex_entity_objects
    {"entity_objects", "physical object class", [] {
       const EntityClassEntry* e = EntityRegistry_FindEntity(2);
       return e && e->create;
     }},
    // orvex_game_flow
    {"game_flow", "game hooks installed", [] { return &App_Game() != nullptr; }},
    {"game_flow", "\"Core.StartGame\"", [] { return Console_FindCommand(u"Core.StartGame") != nullptr; }},
};

class ProgramStartup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    roots_ = new TestRoots();
    Engine_SetStepTrace(&RecordPlace);
    Program_Install();
    ASSERT_TRUE(App_InitPlatform());
    Engine_SetStepTrace(nullptr);
  }
  static void TearDownTestSuite() {
    EntityManager_Shutdown();
    Game_Shutdown();
    Engine_Shutdown();
    Window_DestroyAll();
    delete roots_;
    roots_ = nullptr;
  }
  static TestRoots* roots_;
};
TestRoots* ProgramStartup::roots_ = nullptr;

TEST_F(ProgramStartup, EveryLibraryInstallationHasRun) {
  for (const InstalledCheck& c : kInstalled) EXPECT_TRUE(c.present()) << c.library << ": " << c.what;
}

// The game's saved-state services sit in front of the entity framework's:
// a checkpoint carries the delayed messages, and a restore resets the
// entity manager before it applies the chunks.
TEST_F(ProgramStartup, CheckpointsKeepTheEntityFrameworksPart) {
  MessageScriptEntry entry{};
  entry.type = 1;
  entry.destination = 123;
  entry.probability = 1.0f;
  DelayedQueue_Clear();
  DelayedQueue_Add(DelayedQueue_Global(), &entry, 77, 0, 5.0f);
  ASSERT_EQ(DelayedQueue_Global()->activeCount, 1);

  MemoryStream* stream = MemoryStream_Create(64 * 1024);
  ASSERT_TRUE(SavedState_Write(stream));
  bool sawProgress = false, sawMessages = false;
  {
    stream->BeginRead();
    MemoryStreamReader r(stream);
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&r));
    while (ChunkReader_ReadTag(&r)) {
      sawProgress |= r.lastTag == ChunkTag("cpnf");
      sawMessages |= r.lastTag == ChunkTag("SMGM");
      uint32_t h[6];
      ASSERT_TRUE(ChunkReader_ReadHeader(&r, h, r.lastTag == ChunkTag("ENTI") ? 24 : 16));
      ASSERT_TRUE(ChunkReader_SkipToEnd(&r));
    }
  }
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(sawMessages);

  DelayedQueue_Clear();
  EntityLevel_SetRuntimeStarted(true);
  EntityGuid_SetNextDynamic(kEntityGuidFirstDynamic + 500);
  SavedState_Restore(stream);
  EXPECT_FALSE(EntityLevel_RuntimeStarted());
  EXPECT_EQ(EntityGuid_NextDynamic(), kEntityGuidFirstDynamic);
  EXPECT_EQ(DelayedQueue_Global()->activeCount, 1);
  MemoryStream_Destroy(stream);
}

}  // namespace
