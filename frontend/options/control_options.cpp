/*
 * Edits a private copy of the profile's options through console variables and writes it back when
 * the page closes or a save is confirmed. Floats and the layout word are edited in the copy
 * itself, while the on/off options live in separate bools that have to be folded in before the
 * copy is compared or stored, and refreshed after the copy is changed by code. Three "opened"
 * flags tell the next opening that the player comes back from a sub-page, so the copy is not
 * reloaded. The layout page shares the same copy and exchanges the layout word with its list box.
 */
#include "frontend/options/control_options.h"

#include <iterator>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/key_bindings.h"
#include "app/settings/display_settings.h"
#include "frontend/options/audio_options.h"
#include "frontend/options/options_pages.h"
#include "game/flow/profile/profile_store.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "resources/text/text_table.h"

namespace {

ControlOptionsState g_co;

// Any nonzero byte reads as true. Needed after each change made to the copy by code, or the next
// CoWorkingFromViews would write the old bools over it.
void CoViewsFromWorking() {
  const ProfileOptions& w = g_co.working;
  g_co.invertY = w.optionA != 0;
  g_co.autoReload = w.optionE != 0;
  g_co.vibration = w.cameraShake != 0;
  g_co.motionEnabled = w.optionF != 0;
  g_co.motionInvertY = w.optionG != 0;
}
// The reverse direction, giving 0 or 1. Until this runs, an edit made through a bool variable is
// not yet in the copy.
void CoWorkingFromViews() {
  ProfileOptions& w = g_co.working;
  w.optionA = g_co.invertY;
  w.optionE = g_co.autoReload;
  w.cameraShake = g_co.vibration;
  w.optionF = g_co.motionEnabled;
  w.optionG = g_co.motionInvertY;
}

// Handed to the key bindings in ControlOptions_Register; the flag makes the next
// ControlOptions_OnInit keep the edited copy.
void CoMenuOpened() { g_co.keyMenuOpened = 1; }
// Makes ControlOptions_Unchanged answer false even when the options block itself is equal.
void CoBindingsAccepted() { g_co.bindingsChanged = 1; }

// ---- the ControlLayout page

const char16_t* const kLayoutNames[3] = {u"A", u"B", u"C"};

bool ClCmdOnInit(bool help) {
  if (help) return true;
  // The list may still show an older row. The first update therefore pushes the layout word into
  // the list instead of reading it back, which would overwrite the word.
  g_co.applyLayoutToList = 1;
  g_co.layoutPageOpened = 1;
  return true;
}
bool ClCmdOnUpdate(bool help) {
  if (!help) ControlLayoutPage_OnUpdate();
  return true;
}
bool CoCmdNothing(bool) { return true; }
// Names a row of the layout list: entry 0 prints A, 1 prints B, 2 prints C. A missing or larger
// entry fails.
bool ClCmdListLayout(uint32_t entry, bool noArgument, bool help) {
  if (help) return true;
  if (noArgument || entry > 2) return false;
  Console_Print(kLayoutNames[entry]);
  return true;
}

const char16_t* const kLayoutCommandNames[] = {
    u"Frontend.Options.ControlLayout.OnInit",
    u"Frontend.Options.ControlLayout.OnUpdate",
    u"Frontend.Options.ControlLayout.OnDeInit",
    u"Frontend.Options.ControlLayout.ListLayout",
};

// ---- the Controls page

bool CoCmdOnInit(bool help) {
  if (!help) ControlOptions_OnInit();
  return true;
}
bool CoCmdOnDeInit(bool help) {
  if (!help) ControlOptions_OnDeInit();
  return true;
}
bool CoCmdOnBack(bool help) {
  if (!help) OptionsPage_OpenDisplayOptions();
  return true;
}
bool CoCmdOnBack2D(bool help) {
  if (!help) OptionsPage_Leave();
  return true;
}
bool CoCmdOnInitMotion(bool help) {
  if (!help) g_co.motionPageOpened = 1;
  return true;
}
bool CoCmdAnswerZero(bool help) {
  if (!help) Console_Print(u"0");
  return true;
}
bool CoCmdSetToDefaults(bool help) {
  if (!help) OptionsPage_Ask(kOptionsDefaultsQuestion, &ControlOptions_SetDefaults, nullptr);
  return true;
}
bool CoCmdSetMotionDefaults(bool help) {
  if (!help) OptionsPage_Ask(kOptionsDefaultsQuestion, &ControlOptions_SetMotionDefaults, nullptr);
  return true;
}
bool CoCmdIsSliderFocused(bool help) {
  if (help) return true;
  bool active = false;
  for (uint32_t id : kControlSliders) active = active || AudioOptions_IsSliderActive(id);
  Console_Print(active ? u"1" : u"0");
  return true;
}
// The two layout commands keep the bool and the layout word in step, matching
// ControlOptions_OnInit, which derives the bool from the word being 1.
bool CoCmdNewLayout(bool help) {
  if (help) return true;
  g_co.usingOriginalLayout = false;
  g_co.working.optionWord = 0;
  return true;
}
bool CoCmdOriginalLayout(bool help) {
  if (help) return true;
  g_co.usingOriginalLayout = true;
  g_co.working.optionWord = 1;
  return true;
}

const char16_t* const kControlCommandNames[] = {
    u"Frontend.Options.Controls.OnInit",
    u"Frontend.Options.Controls.OnUpdate",
    u"Frontend.Options.Controls.OnDeInit",
    u"Frontend.Options.Controls.OnBack",
    u"Frontend.Options.Controls.OnBack2D",
    u"Frontend.Options.Controls.OnInitMotionControls",
    u"Frontend.Options.Controls.IsSteamControllerConnected",
    u"Frontend.Options.Controls.LaunchSteamControllerConfig",
    u"Frontend.Options.Controls.SetToDefaults",
    u"Frontend.Options.Controls.SetMotionControlsToDefaults",
    u"Frontend.Options.Controls.IsControlSliderFocused",
    u"Frontend.Options.Controls.OnNewControlLayoutPressed",
    u"Frontend.Options.Controls.OnOriginalControlLayoutPressed",
};
// Paired by index with kControlCommandNames, so a new command needs its entry at the same place in
// both.
const ConsoleNoArgFn kControlCommandFns[] = {
    &CoCmdOnInit,        &CoCmdNothing,           &CoCmdOnDeInit,        &CoCmdOnBack,    &CoCmdOnBack2D,
    &CoCmdOnInitMotion,  &CoCmdAnswerZero,        &CoCmdNothing,         &CoCmdSetToDefaults,
    &CoCmdSetMotionDefaults, &CoCmdIsSliderFocused, &CoCmdNewLayout,     &CoCmdOriginalLayout,
};

// The motion-control texts: one "Platform_Menu" text each, nothing when
// the table lacks the key.
struct CoMotionText {
  const char16_t* name;
  uint32_t key;
};
const CoMotionText kMotionTexts[] = {
    {u"Frontend.Options.Controls.GetMotionControlsTitle", 0x960065DEu},
    {u"Frontend.Options.Controls.GetMotionControlsTitle2D", 0x734A9560u},
    {u"Frontend.Options.Controls.GetMotionControlsDesc", 0xE1BC7935u},
    {u"Frontend.Options.Controls.GetMotionControlsEnableText", 0x444C5C1Fu},
    {u"Frontend.Options.Controls.GetMotionControlsEnableText2D", 0xA8BB16E1u},
    {u"Frontend.Options.Controls.GetMotionControlsVerticalSensitivity", 0x089CF08Au},
    {u"Frontend.Options.Controls.GetMotionControlsVerticalSensitivity2D", 0x27876F0Cu},
    {u"Frontend.Options.Controls.GetMotionControlsHorizontalSensitivity", 0x9B982038u},
    {u"Frontend.Options.Controls.GetMotionControlsHorizontalSensitivity2D", 0x8B9FA43Au},
    {u"Frontend.Options.Controls.GetMotionControlsVerticalSensitivityDesc", 0xA41F3B14u},
    {u"Frontend.Options.Controls.GetMotionControlsHorizontalSensitivityDesc", 0x5FB1F042u},
    {u"Frontend.Options.Controls.GetMotionControlsInvertYDesc", 0xF3AF69EFu},
};
// A console function without arguments cannot be told which text it serves, so each row of
// kMotionTexts gets its own instance with the row as I.
template <uint32_t I>
bool CoCmdMotionText(bool help) {
  if (help) return true;
  // The text goes through %s, so a percent sign inside it is printed as it is.
  if (const char16_t* text = TextTable_Find(kPlatformMenuTable, kMotionTexts[I].key)) Console_Printf(u"%s", text);
  return true;
}
const ConsoleNoArgFn kMotionTextFns[] = {
    &CoCmdMotionText<0>, &CoCmdMotionText<1>, &CoCmdMotionText<2>,  &CoCmdMotionText<3>,
    &CoCmdMotionText<4>, &CoCmdMotionText<5>, &CoCmdMotionText<6>,  &CoCmdMotionText<7>,
    &CoCmdMotionText<8>, &CoCmdMotionText<9>, &CoCmdMotionText<10>, &CoCmdMotionText<11>,
};
// A text added without its function stops the build here.
static_assert(std::size(kMotionTextFns) == std::size(kMotionTexts));

struct CoBoolVariable {
  const char16_t* name;
  bool* storage;
};
struct CoFloatVariable {
  const char16_t* name;
  float* storage;
};
// The variables keep these addresses. ControlOptions_Reset assigns into g_co in place, so they
// stay valid. UsingOriginalLayout is not among the bools that CoWorkingFromViews folds into the
// copy.
const CoBoolVariable kBoolVariables[] = {
    {u"Frontend.Options.Controls.InvertYAxis", &g_co.invertY},
    {u"Frontend.Options.Controls.AutoReload", &g_co.autoReload},
    {u"Frontend.Options.Controls.Vibration", &g_co.vibration},
    {u"Frontend.Options.Controls.MotionControlsEnabled", &g_co.motionEnabled},
    {u"Frontend.Options.Controls.MotionControlsInvertYAxis", &g_co.motionInvertY},
    {u"Frontend.Options.Controls.UsingOriginalLayout", &g_co.usingOriginalLayout},
};
const CoFloatVariable kFloatVariables[] = {
    {u"Frontend.Options.Controls.XSensitivity", &g_co.working.sensitivity1},
    {u"Frontend.Options.Controls.YSensitivity", &g_co.working.sensitivity2},
    {u"Frontend.Options.Controls.XAimSensitivity", &g_co.working.sensitivity3},
    {u"Frontend.Options.Controls.YAimSensitivity", &g_co.working.sensitivity4},
    {u"Frontend.Options.Controls.MotionControlsHorizontalSensitivity", &g_co.working.optionValue1},
    {u"Frontend.Options.Controls.MotionControlsVerticalSensitivity", &g_co.working.optionValue2},
};
constexpr const char16_t* kLayoutVariable = u"Frontend.Options.Controls.Layout";

}  // namespace

ControlOptionsState& ControlOptions_State() { return g_co; }
void ControlOptions_Reset() { g_co = ControlOptionsState(); }

void ControlOptions_OnInit() {
  // A fresh opening takes the profile's block. After a visit to a sub-page the copy is left alone,
  // so edits that are not yet stored survive.
  if (!g_co.motionPageOpened && !g_co.keyMenuOpened && !g_co.layoutPageOpened) {
    g_co.working = Profile_Get().options;
    CoViewsFromWorking();
  }
  g_co.usingOriginalLayout = g_co.working.optionWord == 1;
  // The flags serve for one return; left set, they would keep an old copy at the next real
  // opening.
  g_co.motionPageOpened = g_co.keyMenuOpened = g_co.layoutPageOpened = 0;
  g_co.bindingsChanged = 0;
}

// Stores on a difference only and queues no save; ControlOptions_Save does that.
void ControlOptions_OnDeInit() {
  CoWorkingFromViews();
  if (ProfileOptions_Differ(g_co.working, Profile_Get().options)) Profile_SetOptions(Profile_Get(), g_co.working);
}

void ControlLayoutPage_OnUpdate() {
  MenuPage* page = GUIMenu_FindPage(GUIMenu_GetFocusedPageId());
  MenuElement* e = page ? MenuPage_FindWidget(page, kControlLayoutList) : nullptr;
  // The focused page may lack the list or hold another widget under that id; the type test guards
  // the cast.
  if (!e || e->typeId != 2010) return;
  MenuListBox* list = static_cast<MenuListBox*>(e);
  // The list handles its own update first, so the selection read or replaced below is the one of
  // this frame.
  list->Update(GUIMenu_FrameTime());
  if (g_co.applyLayoutToList) {
    list->previousSelection = list->selection;
    // For example, with layout word 2 the first update selects row 2 and clears the flag. If the
    // player then moves to row 0, a later update stores 0 in the word.
    list->selection = int32_t(g_co.working.optionWord);
    if (!(list->listFlags & kListCentred)) MenuListBox_ScrollToSelection(list);
    g_co.applyLayoutToList = 0;
  } else if (list->selection >= 0) {
    g_co.working.optionWord = uint32_t(list->selection);
  }
}

void ControlOptions_SetDefaults() {
  // Fold the bools in first, so that whatever the reset leaves alone keeps the player's latest
  // edit.
  CoWorkingFromViews();
  ProfileOptions_Reset(g_co.working, true);
  CoViewsFromWorking();
}

void ControlOptions_SetMotionDefaults() {
  // The other on/off options may have been edited through their bools. Without this step the
  // refresh at the end would put back their older values from the copy.
  CoWorkingFromViews();
  g_co.working.optionF = 0;
  g_co.working.optionValue1 = 0.5f;
  g_co.working.optionValue2 = 0.5f;
  g_co.working.optionG = 0;
  CoViewsFromWorking();
}

// Not a pure test: it also folds the bools into the copy, and ControlOptions_Save relies on that
// before it stores the copy.
bool ControlOptions_Unchanged() {
  CoWorkingFromViews();
  return !ProfileOptions_Differ(g_co.working, Profile_Get().options) && !g_co.bindingsChanged;
}

void ControlOptions_Save() {
  if (ControlOptions_Unchanged()) return;
  // The binding change is covered by the save queued below, so the next back test starts clean.
  g_co.bindingsChanged = 0;
  Profile_SetOptions(Profile_Get(), g_co.working);
  OptionsPage_QueueSave();
}

void ControlLayoutPage_Register() {
  const ConsoleNoArgFn fns[] = {&ClCmdOnInit, &ClCmdOnUpdate, &CoCmdNothing};
  for (uint32_t i = 0; i < 3; ++i)
    Console_RegisterNewCommand(kLayoutCommandNames[i],
                               ConsoleCommand_InitNoArg(new ConsoleCommand, kLayoutCommandNames[i], fns[i]));
  // The fourth name is registered apart because its function takes the row number.
  Console_RegisterNewCommand(kLayoutCommandNames[3],
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, kLayoutCommandNames[3], &ClCmdListLayout));
}

void ControlOptions_Register() {
  for (uint32_t i = 0; i < std::size(kControlCommandNames); ++i)
    Console_RegisterNewCommand(kControlCommandNames[i], ConsoleCommand_InitNoArg(new ConsoleCommand, kControlCommandNames[i],
                                                                                 kControlCommandFns[i]));
  for (uint32_t i = 0; i < std::size(kMotionTexts); ++i)
    Console_RegisterNewCommand(kMotionTexts[i].name,
                               ConsoleCommand_InitNoArg(new ConsoleCommand, kMotionTexts[i].name, kMotionTextFns[i]));
  // From here on the key-binding menu reports back through the two callbacks;
  // ControlOptions_UnregisterConsole clears them.
  KeyBindings_SetOptionsNotify(&CoMenuOpened, &CoBindingsAccepted);
}

void ControlOptions_RegisterVariables() {
  // The layout word holds 0..3; the console reads it as the int it is.
  Console_RegisterVariable(kLayoutVariable, kConsoleVarInt,
                           ConsoleVarDesc_Int(reinterpret_cast<int32_t*>(&g_co.working.optionWord), 0, 3));
  for (const CoBoolVariable& v : kBoolVariables)
    Console_RegisterVariable(v.name, kConsoleVarBool, ConsoleVarDesc_Bool(v.storage));
  for (const CoFloatVariable& v : kFloatVariables)
    Console_RegisterVariable(v.name, kConsoleVarFloat, ConsoleVarDesc_Float(v.storage, 0.0f, 1.0f));
}

void ControlOptions_UnregisterConsole() {
  for (const char16_t* name : kLayoutCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kControlCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const CoMotionText& t : kMotionTexts)
    if (ConsoleCommand* c = Console_FindCommand(t.name)) Console_UnregisterCommand(c);
  Console_UnregisterVariable(kLayoutVariable);
  for (const CoBoolVariable& v : kBoolVariables) Console_UnregisterVariable(v.name);
  for (const CoFloatVariable& v : kFloatVariables) Console_UnregisterVariable(v.name);
  KeyBindings_SetOptionsNotify(nullptr, nullptr);
}
