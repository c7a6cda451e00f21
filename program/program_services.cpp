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

namespace {
// The loader's one services object: texture streaming answers the texture
// calls, the input layer the loading screen's input update.
class ProgramLoaderServices final : public TextureLoaderServices {
 public:
  void UpdateInput() override { Input_UpdateAll(); }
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
}  // namespace

void Program_InstallServices() {
  App_SetCrashFilterInstaller(&Crash_InstallFilter);
  Rcon_Install();
  Input_Install();
  ControlOptions_Install();
  KeyBindings_SetServices(&g_programKeyBindingServices);
  Platform_Install();
  Loader_SetServices(&g_programLoaderServices);
}
