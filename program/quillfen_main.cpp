// The quillfen program: installs the subsystems built above the shell into
// its start-up phases, then hands over to the shell, which runs start-up,
// the main loop and the ordered release.
#include "app/app_main.h"
#include "resources/loader_services.h"
#include "resources/resources_init.h"
#include "resources/textures/texture_loader_services.h"

int main(int argc, char** argv) {
  // The loader's services: texture streaming answers the texture calls.
  static TextureLoaderServices loaderServices;
  Loader_SetServices(&loaderServices);
  Resources_Install();
  return App_Main(argc, argv);
}
