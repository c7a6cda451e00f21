/*
 * Runs the root page of the options menu through console commands and supplies the back, prompt
 * and save steps its sub-pages share. Going back from a sub-page either leaves at once or puts a
 * question into the single shared ConfirmPopup, whose Yes and No then run the functions the page
 * passed in. The profile's changed flag carries an unsaved edit back to the root, where the OnBack
 * command turns it into a queued save. OptionsMenu_Register puts the commands in place and
 * OptionsPages_UnregisterConsole takes the root's and the sub-pages' out.
 */
#include "frontend/options/options_pages.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/options/audio_options.h"
#include "frontend/options/control_options.h"
#include "frontend/options/display_options.h"
#include "frontend/options/game_options.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"

namespace {

// Clearing the flag together with the request means a second OnBack queues nothing until something
// marks the profile changed again.
void OpQueueSaveIfChanged() {
  Profile& p = Profile_Get();
  if (!p.changed) return;
  ProfileOp_RequestByKey(0);
  p.changed = 0;
}

bool OpCmdOnInit(const char* name, bool noArgument, bool help) {
  if (help) return true;
  return FrontEnd_Transition(name, noArgument, false);
}
bool OpCmdNothing(bool) { return true; }
bool OpCmdOnBack(const char* name, bool noArgument, bool help) {
  if (help) return true;
  OpQueueSaveIfChanged();
  return FrontEnd_Transition(name, noArgument, false);
}
// Needs an argument but ignores its value; without one it prints nothing and returns false.
bool OpCmdVersion(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return false;
  Console_Printf(u"%S", kOptionsVersionText);
  return true;
}
bool OpCmdRevision(bool) {
  Console_PrintfNarrow("%s", kOptionsRevisionText);
  return true;
}
bool OpCmdChange(bool) {
  Console_PrintfNarrow("%s", kOptionsChangeText);
  return true;
}
bool OpCmdIsRedefineCaptureOpen(bool help) {
  if (help) return true;
  // The page is looked up before it is asked whether it is open, so a page the menu does not know
  // reads as 0.
  Console_Print(GUIMenu_FindPage(kOptionsRedefineCapturePage) && GUIMenu_IsPageOpen(kOptionsRedefineCapturePage)
                    ? u"1"
                    : u"0");
  return true;
}

// Must hold the same names as OptionsPage_Register; a command added there but not here would stay
// registered after the unregister.
const char16_t* const kRootNames[] = {
    u"Frontend.Options.OnInit",
    u"Frontend.Options.OnUpdate",
    u"Frontend.Options.OnDeInit",
    u"Frontend.Options.OnBack",
    u"Frontend.Options.GetVersionString",
    u"Frontend.Options.GetSVNVersionString",
    u"Frontend.Options.GetPerforceChangeString",
    u"Frontend.Options.IsRedefineCaptureOpen",
};

}  // namespace

bool OptionsPage_Ask(uint32_t question, void (*yes)(), void (*no)()) {
  ConfirmRequest q;
  q.yesFn = yes;
  q.noFn = no;
  // Lets ConfirmPopup::OnFrame take No by itself when a connection or invitation is pending, so
  // the no function must be able to run without the player touching the box.
  q.autoNo = true;
  if (!ConfirmPopup_Request(q)) return false;
  // Written after the request, because ConfirmPopup_Request copies the request's fields and would
  // put the default text back over it.
  if (ConfirmPopup* p = ConfirmPopup_Get()) p->questionText = question;
  if (question == kOptionsSaveQuestion) OptionsPage_FocusBoxButton();
  return true;
}

void OptionsPage_FocusBoxButton() {
  MenuPage* box = GUIMenu_FindPage(kOptionsBoxPage);
  MenuElement* e = box ? MenuPage_FindWidget(box, kOptionsBoxButton) : nullptr;
  if (e && e->typeId == 2001) MenuPage_SetFocusWidget(box, kOptionsBoxButton);
}

void OptionsPage_BackWithPrompt(bool changed, void (*leave)(), void (*yes)(), void (*no)()) {
  if (!changed) {
    leave();
    return;
  }
  // If the box cannot be queued, neither function runs and the sub-page stays where it is.
  OptionsPage_Ask(kOptionsSaveQuestion, yes, no ? no : leave);
}

void OptionsPage_GoBack(uint32_t pageId, bool threeD) {
  // A page that is not found skips the go-back, but the 3D transition below still runs.
  if (MenuPage* page = GUIMenu_FindPage(pageId)) GUIMenu_GoBack(page);
  if (threeD) FrontEnd_Transition("display-options", false, false);
}

void OptionsPage_QueueSave() {
  ProfileOp_RequestByKey(0);
  Profile_Get().changed = 0;
}

void OptionsPage_Register() {
  Console_RegisterNewCommand(u"Frontend.Options.OnInit",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Frontend.Options.OnInit", &OpCmdOnInit));
  Console_RegisterNewCommand(u"Frontend.Options.OnUpdate",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Options.OnUpdate", &OpCmdNothing));
  Console_RegisterNewCommand(u"Frontend.Options.OnDeInit",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Options.OnDeInit", &OpCmdNothing));
  Console_RegisterNewCommand(u"Frontend.Options.OnBack",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Frontend.Options.OnBack", &OpCmdOnBack));
  Console_RegisterNewCommand(
      u"Frontend.Options.GetVersionString",
      ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Frontend.Options.GetVersionString", &OpCmdVersion));
  Console_RegisterNewCommand(
      u"Frontend.Options.GetSVNVersionString",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Options.GetSVNVersionString", &OpCmdRevision));
  Console_RegisterNewCommand(
      u"Frontend.Options.GetPerforceChangeString",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Options.GetPerforceChangeString", &OpCmdChange));
  Console_RegisterNewCommand(
      u"Frontend.Options.IsRedefineCaptureOpen",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Frontend.Options.IsRedefineCaptureOpen", &OpCmdIsRedefineCaptureOpen));
}

void OptionsPages_UnregisterConsole() {
  // Names that are not found are skipped, so this also works when the root's commands were never
  // registered.
  for (const char16_t* name : kRootNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  DisplayOptions_UnregisterConsole();
  AudioOptions_UnregisterConsole();
  GameOptions_UnregisterConsole();
  ControlOptions_UnregisterConsole();
}

void OptionsMenu_Register() {
  OptionsPage_Register();
  DisplayOptions_Register();
  DisplayOptions_RegisterVariables();
  AudioOptions_Register();
  AudioOptions_RegisterVariables();
  GameOptions_Register();
  GameOptions_RegisterVariables();
  ControlLayoutPage_Register();
  ControlOptions_Register();
  ControlOptions_RegisterVariables();
}
