// The quillfen program: installs the subsystems built above the shell into
// its start-up phases, then hands over to the shell, which runs start-up,
// the main loop and the ordered release.
#include <vector>

#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/behaviour/ai_behaviour.h"
#include "animation/animation_init.h"
#include "app/app_desktop.h"
#include "app/app_main.h"
#include "app/user_files.h"
#include "audio/audio_install.h"
#include "entity/containers/containers.h"
#include "entity/engine_classes/engine_classes.h"
#include "entity/entity_init.h"
#include "entity/objects/physical/physical_object.h"
#include "frontend/controller/front_end_install.h"
#include "game/cameras/game_cameras.h"
#include "game/characters/game_characters.h"
#include "game/entities/containers/game_entity_containers.h"
#include "game/entities/game_entities.h"
#include "game/flow/game_flow.h"
#include "game/multiplayer/rules/multiplayer_install.h"
#include "game/player/game_player.h"
#include "game/vehicles/game_vehicles.h"
#include "gui/gui_install.h"
#include "hud/core/hud_install.h"
#include "game/weapons/game_weapons.h"
#include "network/contact_effects/contact_effect.h"
#include "network/game/network_install.h"
#include "physics/physics_init.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/gl_device.h"
#include "program/program_services.h"
#include "render/core/draw2d/frame_shot.h"
#include "render/core/render_core.h"
#include "render/effects/render_effects.h"
#include "render/scene/render_scene.h"
#include "render/effects/base/effect_instance.h"
#include "resources/resources_init.h"

void Program_Install() {
  Resources_Install();
  RenderEffectsBase_Install();
  Entity_Install();
  Physics_Install();
  ContactEffects_Install();
  PhysicalObjects_Install();
  Animation_Install();
  // The game flow, in the libraries' order: after the animation, before the
  // game's entity bases and characters.
  GameFlow_Install();
  GameCharacters_Install();
  GamePlayer_Install();
  Weapons_Install();
  Cameras_Install();
  // The AI module and the behaviour-tree services, after the cameras.
  AIActorsBase_Install();
  // The engine entity classes, after the AI actors' base.
  EngineClasses_Install();
  // The behaviour-tree node classes, after the AI actors' base.
  AIBehaviour_Install();
  // The game's AI module, the actor brains and their tasks, after the node
  // classes.
  AIActors_Install();
  // The game's entity classes and their service, after the AI actors.
  GameEntities_Install();
  // The game's vehicles and turrets, after the game's entity classes.
  Vehicles_Install();
  // The containers' definitions and their chunk, after the vehicles.
  Containers_Install();
  // The game's container entity, model block and damage entry, right after
  // the engine's containers.
  GameEntityContainers_Install();
  // The renderer core, after the last library before it.
  RenderCore_Install();
  // The scene renderer, right after the renderer core.
  RenderScene_Install();
  // The post effects, right after the scene renderer.
  RenderEffects_Install();
  // The audio, right after the post effects.
  Audio_Install();
  // The GUI menus, right after the audio.
  Gui_Install();
  // The HUD, right after the GUI menus.
  Hud_Install();
  // The front end, after the GUI menus.
  FrontEnd_Install();
  // The network game, after the GUI menus (the last installed library
  // before the network's place).
  Network_Install();
  // The multiplayer rules, after the network (the last library).
  Multiplayer_Install();
  Program_InstallServices();
}

// The start-up test builds this file without the entry and runs the list.
#ifndef QUILLFEN_STARTUP_TEST
namespace {
// -windowshot=FILE: the window's pixels as the desktop shows them.
bool WriteWindowShot(const char* hostPath) {
  uint8_t* rgba = nullptr;
  uint32_t width = 0, height = 0;
  if (!PlatDesktop_ReadShownPixels(&rgba, &width, &height)) return false;
  std::vector<uint8_t> png;
  const bool ok = RenderShot_EncodePng(rgba, width, height, width * 4, &png) && png.size() < 0xFFFFFFFFu &&
                  HostFile_WriteWhole(hostPath, uint32_t(png.size()), png.data());
  delete[] rgba;
  return ok;
}
// The GL device's card times, as the app's backend takes them.
uint32_t GpuTimes(uint32_t* program, uint32_t* draws, double* ms, uint32_t max) {
  PlatGlCardTime times[32];
  const uint32_t n = PlatGl_CardTimes(times, max < 32 ? max : 32);
  for (uint32_t i = 0; i < n; ++i) program[i] = times[i].program, draws[i] = times[i].draws, ms[i] = times[i].ms;
  return n;
}
}  // namespace

int main(int argc, char** argv) {
  // -window opens the desktop's window through the platform's desktop layer.
  static const AppDesktopBackend kDesktop{&PlatDesktop_Open,         &PlatDesktop_Pump,
                                          &PlatDesktop_Close,        &PlatDesktop_FramesShown,
                                          &PlatDesktop_SoundSeconds, &PlatDesktop_VideoDriver,
                                          &PlatDesktop_SoundDriver,  &WriteWindowShot,
                                          &PlatGl_Start,             &PlatGl_Stop,
                                          &PlatGl_Version,           &PlatGl_DrawCounts,
                                          &GpuTimes,                 &PlatGl_ReadBacks};
  App_SetDesktopBackend(&kDesktop);
  Program_Install();
  return App_Main(argc, argv);
}
#endif
