#include "program/program_services.h"

#include "app/input/input_install.h"
#include "resources/textures/texture_loader_services.h"

namespace {
// The loader's one services object: texture streaming answers the texture
// calls, the input layer the loading screen's input update.
class ProgramLoaderServices final : public TextureLoaderServices {
 public:
  void UpdateInput() override { Input_UpdateAll(); }
};
ProgramLoaderServices g_programLoaderServices;
}  // namespace

void Program_InstallServices() {
  Input_Install();
  Loader_SetServices(&g_programLoaderServices);
}
