// The quillfen program: installs the subsystems built above the shell into
// its start-up phases, then hands over to the shell, which runs start-up,
// the main loop and the ordered release.
#include "animation/animation_init.h"
#include "app/app_main.h"
#include "entity/entity_init.h"
#include "entity/objects/physical/physical_object.h"
#include "game/characters/game_characters.h"
#include "game/flow/game_flow.h"
#include "physics/physics_init.h"
#include "program/program_services.h"
#include "resources/resources_init.h"

int main(int argc, char** argv) {
  Resources_Install();
  GameFlow_Install();
  Entity_Install();
  Physics_Install();
  PhysicalObjects_Install();
  Animation_Install();
  GameCharacters_Install();
  Program_InstallServices();
  return App_Main(argc, argv);
}
