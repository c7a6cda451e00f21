#include "program/program_services.h"

#include "app/app_main.h"
#include "app/console/remote_console.h"
#include "app/crash/crash_report.h"
#include "app/input/control_options_install.h"
#include "app/input/input_install.h"
#include "app/input/key_bindings.h"
#include "foundation/text/name_hash.h"
#include "resources/text/text_table.h"
#include "resources/textures/texture_loader_services.h"
#include "app/platform_glue/platform_glue.h"
#include "app/run_summary.h"
#include "entity/core/entity_set.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_registry.h"
#include "game/flow/game_flow.h"
#include "game/weapons/combat_counters.h"
#include "game/flow/services/gui_service.h"
#include "gui/manager/gui_menu.h"
#include "physics/world/physics_world.h"

namespace {
// The loader's one services object: texture streaming answers the texture
// calls, the input layer the loading screen's input update, the GUI menus
// the loading page.
class ProgramLoaderServices final : public TextureLoaderServices {
 public:
  void UpdateInput() override { Input_UpdateAll(); }
  void UpdateMenus() override {
    // Once a frame, however often the loader calls. The pages are drawn by
    // the frame's GUI stage, inside the frame and its render lock: a page
    // with text drawn from here would reach the device unlocked.
    GuiService_Get()->GUIMenu_Update();
  }
  uint32_t PageCount() override { return GUIMenu_PageCount(); }
  uint32_t PageIdAt(uint32_t index) override {
    MenuPage* page = GUIMenu_PageAt(index);
    return page ? page->id : 0;
  }
  bool PageExists(uint32_t pageId) override { return GUIMenu_FindPage(pageId) != nullptr; }
  bool OpenPage(uint32_t pageId) override { return GUIMenu_OpenPage(pageId, 0, true, false); }
  void ClosePage(uint32_t pageId, bool immediate) override { GUIMenu_ClosePage(pageId, immediate); }
  bool IsPageClosing(uint32_t pageId) override { return GUIMenu_IsPageClosing(pageId); }
  void UnloadPage(uint32_t pageId) override {
    GUIMenu_ClosePage(pageId, true);
    GUIMenu_ReleasePage(pageId);
  }
};
ProgramLoaderServices g_programLoaderServices;

// The control page's labels come from the text tables, the table named by
// its name hash.
class ProgramKeyBindingServices final : public KeyBindingsServices {
 public:
  const char16_t* FindText(const char* table, uint32_t key) override {
    return TextTable_Find(NameHash_Compute(table), key);
  }
};
ProgramKeyBindingServices g_programKeyBindingServices;

// The run summary's view of the game: a frame played when the in-game
// state machine was in its playing state.
bool ProgramFramePlayed() {
  const GameFlowVars& v = GameFlow_Vars();
  return v.mode.current == kTopModeInGame && v.state.current == kGameStatePlaying;
}

void ProgramGameFigures(RunGameFigures* out) {
  if (EntitySet* characters = CharacterRegistry()) {
    EntitySetListWalk walk(characters, true);
    while (void* member = walk.Next()) {
      Character* c = static_cast<Character*>(static_cast<Entity*>(member));
      if (c->IsAlive())
        ++out->charactersAlive;
      else
        ++out->charactersDead;
    }
  }
  const CombatCounters& combat = CombatCounters_Get();
  out->shots = combat.shots;
  out->hits = combat.hits;
  out->kills = combat.kills;
  if (const PhysicsWorld* world = Physics_World()) out->physicsSteps = world->stepsTaken;
}

const RunSummaryServices g_programRunSummary = {&ProgramFramePlayed, &ProgramGameFigures};
}  // namespace

void Program_InstallServices() {
  App_SetCrashFilterInstaller(&Crash_InstallFilter);
  Rcon_Install();
  Input_Install();
  ControlOptions_Install();
  KeyBindingsServices_Install(&g_programKeyBindingServices);
  Platform_Install();
  LoaderServices_Install(&g_programLoaderServices);
  RunSummaryServices_Install(&g_programRunSummary);
}
