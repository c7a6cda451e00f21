#include "program/program_services.h"

#include "app/input/input_install.h"
#include "app/platform_glue/platform_glue.h"
#include "resources/loader_services.h"

namespace {
class ProgramLoaderServices final : public LoaderServices {
 public:
  void UpdateInput() override { Input_UpdateAll(); }
};
ProgramLoaderServices g_programLoaderServices;
}  // namespace

void Program_InstallServices() {
  Input_Install();
  Platform_Install();
  Loader_SetServices(&g_programLoaderServices);
}
