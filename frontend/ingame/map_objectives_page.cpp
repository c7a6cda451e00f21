/*
 * Provides the console commands through which the map-and-objectives page is opened, drawn and
 * closed. The open and close handlers work as a pair on the HUD flag and the map screen, while the
 * row commands look an objective up afresh on each call and print its state or text. Handlers
 * asked for help do no work and print nothing.
 */
#include "frontend/ingame/map_objectives_page.h"

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/text/name_hash.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/map/map_screen.h"
#include "hud/pages/in_game_pages.h"
#include "render/scene/world/screen_fade.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kScopePageId = 0xC4C126C5u;

void MapPageRegister(const char16_t* name, ConsoleCommand* command) {
  // A name that is already taken keeps its first command, and the new object is deleted here
  // because the console did not receive it. Registering the page twice therefore leaks nothing.
  if (!Console_FindCommand(name)) Console_RegisterNewCommand(name, command);
  else delete command;
}
void RegisterNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  MapPageRegister(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void RegisterIntArg(const char16_t* name, ConsoleIntArgFn fn) {
  MapPageRegister(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn));
}

// Objective n counted back from the newest listed one (0: the newest).
ObjectiveRuntime* Objective(int64_t n) {
  const uint32_t count = ObjectiveList_Count();
  // The 64-bit comparison keeps a negative or large n from wrapping. With five objectives, n = 0
  // gives index 4, n = 4 gives index 0 and n = 5 gives null; an empty list gives null for every n.
  if (n < 0 || n >= int64_t(count)) return nullptr;
  return ObjectiveList_At(count - 1 - uint32_t(n));
}

const char16_t* ObjectiveText(const ObjectiveRuntime* o) { return TextTable_Find(o->textTable, o->textKey); }

bool OnInit(bool help) {
  if (help) return true;
  Hud_Vars().enable = false;
  Hud_CloseHudPage(true);
  GuiService* gui = GuiService_Get();
  const uint32_t optics[2] = {kScopePageId, NameHash_Compute("Binoculars")};
  for (uint32_t id : optics)
    if (gui->GUIMenu_IsPageOpen(id)) gui->GUIMenu_ClosePage(id, true);
  // The display mode is set only on a map that was really created.
  if (MapScreen_CreateLoadingMap()) MapScreen_SetDisplayMode(4);
  return true;
}

bool OnUpdate(bool) { return true; }

bool OnDeInit(bool help) {
  if (help) return true;
  // The HUD stays hidden while a bullet camera shot runs or the game is ending. The map is
  // destroyed below in either case.
  if (!CameraService_Get()->BulletCam_ShotRunning() && !GameType_IsGameEnding()) {
    Hud_Vars().enable = true;
    InGamePage_Request(0, 0);
    if (ScreenFade_Get()->state != kScreenFadeNone) {
      Hud_State().alphaFadeTimer = 0.0f;
      HudObject* hud = Hud_Current();
      // A reward popup whose timer is still running is marked pending, but only when the page
      // closes during a screen fade.
      if (hud && hud->rewardPopupTimer > 0.0f) Hud_State().rewardPopupPending = 1;
    }
  }
  MapScreen_Destroy();
  return true;
}

bool RenderMap(bool help) {
  if (!help) MapScreen_Render();
  return true;
}

bool CanRender(int32_t n, bool noArgument, bool help, uint32_t state) {
  if (help || noArgument) return true;
  const ObjectiveRuntime* o = Objective(n);
  // A missing objective, another state or a missing text all print 0. The three wrappers below
  // pass state 1 for ready, 0 for pending and 2 for complete.
  Console_Print(o && o->state == state && ObjectiveText(o) ? u"1" : u"0");
  return true;
}
bool CanRenderReady(int32_t n, bool noArgument, bool help) { return CanRender(n, noArgument, help, 1); }
bool CanRenderPending(int32_t n, bool noArgument, bool help) { return CanRender(n, noArgument, help, 0); }
bool CanRenderComplete(int32_t n, bool noArgument, bool help) { return CanRender(n, noArgument, help, 2); }

bool RenderObjective(int32_t n, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const ObjectiveRuntime* o = Objective(n);
  if (!o) {
    Console_Print(u"");
    return true;
  }
  const char16_t* text = ObjectiveText(o);
  if (!text) text = u"";
  // A target of 0 means there is no count to show. With current 2 and target 5 the line ends in
  // "(2 / 5)".
  if (o->target != 0) Console_Printf(u"%s (%u / %u)", text, o->current, o->target);
  else Console_Printf(u"%s", text);
  return true;
}

bool IsOpen(bool help) {
  if (!help) Console_Print(GuiService_Get()->GUIMenu_IsPageOpen(kMapAndObjectivesPageId) ? u"1" : u"0");
  return true;
}

}  // namespace

void MapAndObjectivesPage_Register() {
  RegisterNoArg(u"Frontend.MapAndObjectives.OnInit", &OnInit);
  RegisterNoArg(u"Frontend.MapAndObjectives.OnUpdate", &OnUpdate);
  RegisterNoArg(u"Frontend.MapAndObjectives.OnDeInit", &OnDeInit);
  RegisterNoArg(u"Frontend.MapAndObjectives.RenderMap", &RenderMap);
  RegisterIntArg(u"Frontend.MapAndObjectives.CanRenderReadyObjective", &CanRenderReady);
  RegisterIntArg(u"Frontend.MapAndObjectives.CanRenderPendingObjective", &CanRenderPending);
  RegisterIntArg(u"Frontend.MapAndObjectives.CanRenderCompleteObjective", &CanRenderComplete);
  RegisterIntArg(u"Frontend.MapAndObjectives.RenderObjective", &RenderObjective);
  RegisterNoArg(u"Frontend.MapAndObjectives.IsOpen", &IsOpen);
  MapScreen_RegisterCommands();
}
