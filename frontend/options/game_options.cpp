/*
 * Lets the player edit game options on a private copy of the profile's progress and writes them
 * back only when something differs. Opening the page fills the working record and then the bool
 * views; console variables change the views, except the bullet cam frequency, which is edited in
 * the working record itself. The views must therefore be folded back before the working record is
 * compared or stored, and rebuilt after it is changed directly. Console commands drive the
 * opening, backing out, defaults and closing, all sharing one static state.
 */
#include "frontend/options/game_options.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "app/platform_glue/platform_glue.h"
#include "frontend/options/options_pages.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"
#include "resources/text/text_table.h"

namespace {

GameOptionsState g_go;
// Set by GoBack and read by GoLeave, which takes no arguments when used as a callback and so needs
// the page choice kept here.
bool g_goThreeD = true;
constexpr uint32_t kGoMenuTable = 0x0033155Fu;

// Any nonzero field becomes true. The frequency has no view because its console variable points
// into the working record.
void GoViewsFromWorking() {
  const ProfileProgress& w = g_go.working;
  g_go.subtitles = w.subtitlesEnabled != 0;
  g_go.dialogueSubtitles = w.dialogueTextEnabled != 0;
  g_go.tutorials = w.tutorialsEnabled != 0;
  g_go.adversarialBulletCam = w.adversarialBulletCam != 0;
  g_go.objectiveMarkers = w.displayObjectiveMarkers != 0;
  g_go.keepScopeZoom = w.keepScopeZoomLevel != 0;
}
void GoWorkingFromViews() {
  ProfileProgress& w = g_go.working;
  w.subtitlesEnabled = g_go.subtitles;
  w.dialogueTextEnabled = g_go.dialogueSubtitles;
  w.tutorialsEnabled = g_go.tutorials;
  w.adversarialBulletCam = g_go.adversarialBulletCam;
  w.displayObjectiveMarkers = g_go.objectiveMarkers;
  w.keepScopeZoomLevel = g_go.keepScopeZoom;
}

void GoLeave() { OptionsPage_GoBack(g_goThreeD ? kGameOptionsPage : kGameOptionsPage2D, g_goThreeD); }
// The comparison also folds the views in, so the record handed to the profile holds the latest
// choices.
void GoYes() {
  if (GameOptions_Changed()) {
    Profile_SetProgress(Profile_Get(), g_go.working);
    ProfileOp_RequestByKey(0);
    Profile_Get().changed = 0;
  }
  GoLeave();
}
void GoBack(bool threeD) {
  g_goThreeD = threeD;
  OptionsPage_BackWithPrompt(GameOptions_Changed(), &GoLeave, &GoYes, nullptr);
}

bool GoCmdOnInit(bool help) {
  if (!help) GameOptions_OnInit();
  return true;
}
bool GoCmdNothing(bool) { return true; }
bool GoCmdOnDeInit(bool help) {
  if (!help) GameOptions_OnDeInit();
  return true;
}
bool GoCmdOnBack(bool help) {
  if (!help) GoBack(true);
  return true;
}
bool GoCmdOnBack2D(bool help) {
  if (!help) GoBack(false);
  return true;
}
bool GoCmdSetToDefaults(bool help) {
  if (!help) OptionsPage_Ask(kOptionsDefaultsQuestion, &GameOptions_ApplyDefaults, nullptr);
  return true;
}
// The range check comes before the table lookup: 3 is the last index accepted, while -1 or 4 fails
// the command. A text that isn't found prints nothing but still succeeds.
bool GoCmdPopFrequency(bool help) {
  if (help) return true;
  const int32_t f = g_go.working.bulletCamFrequency;
  if (f < 0 || f > 3) return false;
  if (const char16_t* text = TextTable_Find(kGoMenuTable, kGameOptionsFrequencyTexts[f])) Console_Printf(u"%s", text);
  return true;
}
// Prints nothing when the page or widget is absent. The type id is checked before the cast, since
// the lookup returns only the base element.
bool GoCmdIsFrequencyFocused(bool help) {
  if (help) return true;
  MenuPage* page = GUIMenu_FindPage(GUIMenu_GetFocusedPageId());
  MenuElement* e = page ? MenuPage_FindWidget(page, kGameOptionsFrequencyWidget) : nullptr;
  if (!e || e->typeId != 2009) return true;
  const MenuWidget* w = static_cast<const MenuWidget*>(e);
  Console_Print(w->hasFocus && w->state == 1024 ? u"1" : u"0");
  return true;
}

const char16_t* const kGameNames[] = {
    u"Frontend.Options.Game.OnInit",        u"Frontend.Options.Game.OnUpdate",
    u"Frontend.Options.Game.OnDeInit",      u"Frontend.Options.Game.PopBulletCamFrequency",
    u"Frontend.Options.Game.OnBack",        u"Frontend.Options.Game.OnBack2D",
    u"Frontend.Options.Game.SetToDefaults", u"Frontend.Options.Game.IsBulletCamFrequencyFocused",
};
// Registration uses these by index, so the order matters: 0 to 3 are bools, 4 is the integer and 5
// and 6 are bools.
const char16_t* const kGameVariables[] = {
    u"Frontend.Options.Game.Subtitles",
    u"Frontend.Options.Game.DialogueSubtitles",
    u"Frontend.Options.Game.TutorialsEnabled",
    u"Frontend.Options.Game.AdversarialBulletCam",
    u"Profile.BulletCamFrequency",
    u"Frontend.Options.Game.DisplayObjectiveMarkers",
    u"Frontend.Options.Game.KeepScopeZoomLevel",
};

}  // namespace

GameOptionsState& GameOptions_State() { return g_go; }
// Assigns in place, so addresses already given to the console variables stay valid.
void GameOptions_Reset() {
  g_go = GameOptionsState();
  g_goThreeD = true;
}

void GameOptions_OnInit() {
  g_go.working = Profile_Get().progress;
  GoViewsFromWorking();
}

// Not a pure query: it overwrites the working record's bool fields from the views first.
bool GameOptions_Changed() {
  GoWorkingFromViews();
  return ProfileProgress_Differ(g_go.working, Profile_Get().progress);
}

void GameOptions_OnDeInit() {
  if (GameOptions_Changed()) Profile_SetProgress(Profile_Get(), g_go.working);
}

// Folding first preserves settings not assigned here. If objective markers were just switched off
// while the working field is still 1, rebuilding the views without this step would switch them on
// again.
void GameOptions_ApplyDefaults() {
  GoWorkingFromViews();
  ProfileProgress& w = g_go.working;
  w.dialogueTextEnabled = 0;
  w.subtitlesEnabled = Platform_CurrentLanguage() == kGameOptionsSubtitleLanguage ? 1 : 0;
  w.adversarialBulletCam = 1;
  w.keepScopeZoomLevel = 0;
  w.tutorialsEnabled = 1;
  w.bulletCamFrequency = 2;
  GoViewsFromWorking();
}

void GameOptions_Register() {
  // Paired with kGameNames by position; both lists must keep the same order and length.
  const ConsoleNoArgFn fns[] = {&GoCmdOnInit,   &GoCmdNothing,  &GoCmdOnDeInit,      &GoCmdPopFrequency,
                                &GoCmdOnBack,   &GoCmdOnBack2D, &GoCmdSetToDefaults, &GoCmdIsFrequencyFocused};
  for (uint32_t i = 0; i < 8; ++i)
    Console_RegisterNewCommand(kGameNames[i], ConsoleCommand_InitNoArg(new ConsoleCommand, kGameNames[i], fns[i]));
}

void GameOptions_RegisterVariables() {
  bool* const bools[] = {&g_go.subtitles, &g_go.dialogueSubtitles, &g_go.tutorials, &g_go.adversarialBulletCam};
  for (uint32_t i = 0; i < 4; ++i)
    Console_RegisterVariable(kGameVariables[i], kConsoleVarBool, ConsoleVarDesc_Bool(bools[i]));
  Console_RegisterVariable(kGameVariables[4], kConsoleVarInt, ConsoleVarDesc_Int(&g_go.working.bulletCamFrequency, 0, 3));
  Console_RegisterVariable(kGameVariables[5], kConsoleVarBool, ConsoleVarDesc_Bool(&g_go.objectiveMarkers));
  Console_RegisterVariable(kGameVariables[6], kConsoleVarBool, ConsoleVarDesc_Bool(&g_go.keepScopeZoom));
}

void GameOptions_UnregisterConsole() {
  for (const char16_t* name : kGameNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kGameVariables) Console_UnregisterVariable(name);
}
