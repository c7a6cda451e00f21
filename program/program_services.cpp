#include "program/program_services.h"

#include "app/input/input_install.h"
#include "app/app_main.h"
#include "app/console/remote_console.h"
#include "app/crash/crash_report.h"
#include "app/input/control_options_install.h"
#include "resources/loader_services.h"

namespace {
class ProgramLoaderServices final : public LoaderServices {
 public:
  void UpdateInput() override { Input_UpdateAll(); }
};
ProgramLoaderServices g_programLoaderServices;
}  // namespace

void Program_InstallServices() {
  App_SetCrashFilterInstaller(&Crash_InstallFilter);
  Rcon_Install();
  Input_Install();
  ControlOptions_Install();
  Loader_SetServices(&g_programLoaderServices);
}
