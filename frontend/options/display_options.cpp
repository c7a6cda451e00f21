/*
 * Applies graphics and display choices while the player edits them, and can restore the state the
 * page opened with. Console variables edit g_do.working; each update folds in the bool views and
 * change flags, compares the copy with the shared record g_displaySettings and commits a
 * difference at once. Opening the page takes the snapshot, which has to exist before the change
 * test or the undo can mean anything. A new resolution takes another path: it goes directly into
 * the record, with the old size kept aside for a confirmation question. At the end, two service
 * objects give the renderer and the window access to these pages.
 */
#include "frontend/options/display_options.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/window.h"
#include "frontend/controller/front_end.h"
#include "frontend/options/control_options.h"
#include "frontend/options/options_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "frontend/controller/front_end_transitions.h"
#include "render/core/options/graphics_options.h"
#include "render/core/render_display_services.h"
#include "resources/text/text_table.h"

namespace {

DisplayOptionsState g_do;

constexpr uint32_t kMenuTable = 0x0033155Fu;
constexpr uint32_t kTextOff = 0x02A8B6C2u, kTextLow = 0x02A8ACA7u, kTextMedium = 0x6BF4A142u,
                   kTextHigh = 0x526AFEAFu, kTextUltra = 0xFBAD983Fu, kTextCustom = 0x5BCC9D3Eu;
const uint32_t kLowToUltra[4] = {kTextLow, kTextMedium, kTextHigh, kTextUltra};
const uint32_t kOffToHigh[4] = {kTextOff, kTextLow, kTextMedium, kTextHigh};
const uint32_t kDetailTexts[5] = {kTextLow, kTextMedium, kTextHigh, kTextUltra, kTextCustom};
const uint32_t kSupersamplingTexts[3] = {kTextOff, 0x2D81547Cu, 0x17C1887Bu};
const uint32_t kModeTexts[3] = {0xE6520457u, 0x8C4D318Eu, 0xBE48AC2Bu};
const uint32_t kModeTexts2D[3] = {0xA268735Au, 0x0B1B26C3u, 0x8AFCCB06u};
const uint32_t kGraphicModeTexts[2] = {0x77B033DEu, 0x75CA273Eu};
const char* const kWindowModeNames[3] = {"Fullscreen", "Borderless Window", "Windowed"};

// The changed bit each per-variable flag stands for.
const uint32_t kFlagBits[kDoFlagCount] = {
    kDisplayChangedTexture,          kDisplayChangedShadow,         kDisplayChangedAnisotropic,
    kDisplayChangedAntiAliasing,     kDisplayChangedDrawDistance,   kDisplayChangedQuality,
    kDisplayChangedAdvancedShadows,  kDisplayChangedSupersampling,  kDisplayChangedDisplayMode,
    kDisplayChangedAmbientOcclusion, kDisplayChangedVSync,          kDisplayChangedMotionBlur,
    kDisplayChangedStereo,           kDisplayChangedStereoStrength, kDisplayChangedStereoScoped,
    kDisplayChangedComputeShader,
};

// The bool views follow the bytes of the working copy and back.
void DoBoolsFromWorking() {
  // HDR has no field of its own name: usingHdr is the view of reserved1.
  const DisplaySettings& w = g_do.working;
  g_do.usingHdr = w.reserved1 != 0;
  g_do.ambientOcclusion = w.ambientOcclusion != 0;
  g_do.vsync = w.vsync != 0;
  g_do.motionBlur = w.motionBlur != 0;
  g_do.stereo3D = w.stereo3D != 0;
  g_do.stereoScoped = w.stereoScoped != 0;
  g_do.computeShader = w.computeShader != 0;
}
// Besides the bools, this collects the flags the console raised. A raised flag sets its bit in
// changed and is cleared, so it counts once. The bits add up with |=, so several edits between two
// updates are all kept.
void DoWorkingFromBools() {
  DisplaySettings& w = g_do.working;
  w.reserved1 = g_do.usingHdr ? 1 : 0;
  w.ambientOcclusion = g_do.ambientOcclusion;
  w.vsync = g_do.vsync;
  w.motionBlur = g_do.motionBlur;
  w.stereo3D = g_do.stereo3D;
  w.stereoScoped = g_do.stereoScoped;
  w.computeShader = g_do.computeShader;
  for (uint32_t i = 0; i < kDoFlagCount; ++i) {
    if (g_do.flags[i]) w.changed |= kFlagBits[i];
    g_do.flags[i] = 0;
  }
}
// Replaces the copy together with its views. Assigning g_do.working alone would let the next
// DoWorkingFromBools write the old bools over the new values.
void DoSetWorking(const DisplaySettings& values) {
  g_do.working = values;
  DoBoolsFromWorking();
}

// The profile's record: the shell's one settings object.
DisplaySettings& DoRecord() { return g_displaySettings; }

// Call this before the record is overwritten; afterwards the comparison would find nothing to
// mark.
void DoMarkProfileIfDiffers(const DisplaySettings& next) {
  if (!DisplayOptions_Equal(DoRecord(), next)) Profile_Get().changed = 1;
}

// The working copy becomes the record and is applied; the derived values
// (a preset's, the re-derived detail) come back into the copy.
void DoCommitWorking() {
  DoRecord() = g_do.working;
  DisplaySettings_Apply();
  // Reading the record back keeps both sides equal. Otherwise a derived value would look like a
  // fresh edit at the next update and be committed again.
  DoSetWorking(DoRecord());
}

void DoFindCurrentMode() { g_do.selectedResolution = Display_FindResolutionIndex(); }

// Null when the element is missing or is not one of the two list types, so callers have to test
// the result.
MenuListBox* DoList(uint32_t id) {
  MenuElement* e = GUIMenu_FindElementById(id);
  return e && (e->typeId == 2010 || e->typeId == 2012) ? static_cast<MenuListBox*>(e) : nullptr;
}
// Moves the highlight to g_do.selectedResolution. The old row is kept in previousSelection, and a
// centred list is not scrolled here.
void DoSelectInList(uint32_t listId) {
  MenuListBox* l = DoList(listId);
  if (!l) return;
  l->previousSelection = l->selection;
  l->selection = g_do.selectedResolution;
  if (!(l->listFlags & kListCentred)) MenuListBox_ScrollToSelection(l);
}
// The two pages have separate lists. The first page is tried first, and with neither open nothing
// happens.
void DoSelectInOpenPage() {
  if (GUIMenu_IsPageOpen(kDisplayOptionsPage)) {
    DoSelectInList(kDisplayOptionsList);
  } else if (GUIMenu_IsPageOpen(kDisplayOptionsPage2D)) {
    DoSelectInList(kDisplayOptionsList2D);
  }
}

// A label: the "menu" text of a value, nothing for a value outside its
// table (a settings file or a save can hold any number).
bool DoAnswerText(uint32_t key) {
  // The text is an argument of %s and not the format itself, so percent signs in it do no harm.
  if (const char16_t* text = TextTable_Find(kMenuTable, key)) Console_Printf(u"%s", text);
  return true;
}
// Help, a missing argument and a value outside the table all succeed without printing. For
// example, value 2 in kLowToUltra gives the kTextHigh text, while 4 or -1 gives nothing.
bool DoLabel(const uint32_t* table, uint32_t count, int32_t value, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (value < 0 || uint32_t(value) >= count) return true;
  return DoAnswerText(table[value]);
}

// ---- the back answers
void DoLeave(bool threeD) { OptionsPage_GoBack(threeD ? kDisplayOptionsPage : kDisplayOptionsPage2D, threeD); }
// The page being left, for answers that are plain functions and cannot carry it themselves. DoBack
// has to set it before the question is put.
bool g_backThreeD = true;
// The updates have already committed the edits to the record, so Yes writes them out and leaves
// revertOnExit alone.
void DoYes() {
  DisplaySettings_Write();
  OptionsPage_QueueSave();
  g_do.displayChanged = 0;
  DoLeave(g_backThreeD);
}
void DoNo() {
  if (g_do.displayChanged) {
    // Restoring waits for DisplayOptions_OnDeInit, which runs when the page closes. With no change
    // pending the flag stays down, and closing touches nothing.
    g_do.revertOnExit = 1;
    // The snapshot becomes the record on closing, so it has to carry the change bits of the
    // settings that DisplaySettings_Apply is to see as changed.
    g_do.snapshot.changed |= kDisplayChangedTexture | kDisplayChangedShadow | kDisplayChangedAntiAliasing |
                             kDisplayChangedDrawDistance | kDisplayChangedAnisotropic |
                             kDisplayChangedSupersampling | kDisplayChangedMotionBlur |
                             kDisplayChangedAmbientOcclusion | kDisplayChangedComputeShader | kDisplayChangedVSync;
  }
  g_do.displayChanged = 0;
  DoLeave(g_backThreeD);
}
// With nothing changed the page is left directly; otherwise the prompt leads to DoYes or DoNo.
void DoBack(bool threeD) {
  g_backThreeD = threeD;
  OptionsPage_BackWithPrompt(g_do.displayChanged != 0, [] { DoLeave(g_backThreeD); }, &DoYes, &DoNo);
}

// The same revert function serves as the No answer and as the popup's display revert, which is
// also given the number of seconds. Callers therefore need backupWidth and backupHeight filled in
// before they ask.
void DoShowResolutionQuestion() {
  ConfirmPopup_SetDisplayRevert(&DisplayOptions_RevertResolution, uint32_t(g_do.confirmTimeoutSeconds));
  ConfirmRequest q;
  q.noFn = &DisplayOptions_RevertResolution;
  q.autoNo = true;  // the options pages' box: a pending connection answers No
  // The question text is replaced only once the request is accepted, so the text of another popup
  // is not changed.
  if (ConfirmPopup_Request(q)) {
    if (ConfirmPopup* p = ConfirmPopup_Get()) p->questionText = kDisplayResolutionQuestion;
  }
}

// ---- the commands
bool CmdOnInit(bool help) {
  if (!help) DisplayOptions_OnInit();
  return true;
}
bool CmdOnUpdate(bool help) {
  if (!help) DisplayOptions_OnUpdate();
  return true;
}
bool CmdOnDeInit(bool help) {
  if (help) return false;
  DisplayOptions_OnDeInit();
  return true;
}
bool CmdOnBack(bool help) {
  if (!help) DisplayOptions_Back();
  return true;
}
bool CmdOnBack2D(bool help) {
  if (!help) DisplayOptions_Back2D();
  return true;
}
bool CmdSetToDefaults(bool help) {
  if (!help) OptionsPage_Ask(kOptionsDefaultsQuestion, &DisplayOptions_ApplyDefaults, nullptr);
  return true;
}
// The argument's value is ignored and just its presence counts; the label comes from the record.
bool CmdGraphicModeText(uint32_t, bool noArgument, bool help) {
  return DoLabel(kGraphicModeTexts, 2, DoRecord().reserved2, noArgument, help);
}
bool CmdAdvancedOnInit(bool help) {
  // Makes the next DisplayOptions_OnInit return early, so coming back from the advanced page keeps
  // the working copy and the snapshot of the first opening.
  if (!help) g_do.returningFromAdvanced = 1;
  return true;
}
bool CmdIsRenderModeFocused(bool) { return true; }
bool CmdPopulateHdrText(bool help) {
  if (help) return true;
  // Reads the working copy, not the record that the other labels use.
  const char16_t* text = TextTable_Find(kMenuTable, g_do.working.reserved1 ? 0x0001D2E7u : 0x00000DC1u);
  Console_Printf(u"%s", text ? text : u"");
  return true;
}

bool CmdResolutionsList(uint32_t entry, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // The call is made for its effect on the mode list, since its result is dropped and the list is
  // read right after.
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  const MonitorMode* m = Display_MonitorModeAt(entry);
  // An entry past the last mode fails.
  if (!m) return false;
  Console_Printf(u"%u x %u", uint32_t(m->width), uint32_t(m->height));
  return true;
}
bool CmdChangeResolution(uint32_t entry, bool noArgument, bool help) {
  if (help || noArgument) return true;
  DisplayOptions_ChangeResolution(entry);
  return true;
}
bool CmdCurrentRes(uint32_t, bool, bool help) {
  if (help) return true;
  Console_Printf(u"%u x %u", uint32_t(DoRecord().width), uint32_t(DoRecord().height));
  return true;
}
bool CmdApplySelectedResolution(bool help) {
  if (!help) DisplayOptions_ApplySelectedResolution();
  return true;
}
bool CmdUpdateResolutionList(bool help) {
  if (help) return true;
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  // The list gets one row per monitor mode. DoList gives null when the list is not there, and the
  // step is then skipped.
  if (MenuListBox* l = DoList(kDisplayOptionsList)) MenuListBox_SetEntryCount(l, Display_MonitorModeCount());
  return false;
}
// Prints 0 on the last mode and 1 otherwise: with 5 modes, index 4 gives 0 and index 3 gives 1.
// With no modes at all it prints 1.
bool CmdVisibilityResolutionRight(bool help) {
  if (help) return true;
  const uint32_t count = Display_MonitorModeCount();
  Console_Print(count > 0 && g_do.selectedModeIndex == int32_t(count) - 1 ? u"0" : u"1");
  return true;
}
bool CmdUpdateSelectedResolutionIndex(uint32_t entry, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // Limited to the largest int32_t. Without the limit 0xFFFFFFFF would turn into -1, which
  // DisplayOptions_ApplySelectedResolution takes as no selection.
  g_do.selectedModeIndex = int32_t(entry > 0x7FFFFFFFu ? 0x7FFFFFFFu : entry);
  Console_Print(u"0");
  return false;
}
// Tells the page whether applying makes sense: 1 in mode 0 (Fullscreen) when the selected mode's
// size differs from the back buffer. A 1920 x 1080 buffer with 2560 x 1440 selected gives 1, and
// the same size gives 0.
bool CmdVisibilityApplyResolution(bool help) {
  if (help) {
    Console_Print(u"1");
    return true;
  }
  if (WindowServices_Get().DisplayMode() != 0) {
    Console_Print(u"0");
    return true;
  }
  const MonitorMode* m =
      g_do.selectedResolution >= 0 ? Display_MonitorModeAt(uint32_t(g_do.selectedResolution)) : nullptr;
  int32_t w = 0, h = 0;
  Window_GetBackBufferSize(&w, &h);
  // No valid selection counts as a difference and prints 1.
  Console_Print(!m || m->width != w || m->height != h ? u"1" : u"0");
  return true;
}

// These label commands show the record, the values in force since the last commit, and not an edit
// that still waits for DisplayOptions_OnUpdate.
bool CmdTextureDetail(uint32_t, bool n, bool h) { return DoLabel(kLowToUltra, 4, DoRecord().textureDetail, n, h); }
bool CmdShadowDetail(uint32_t, bool n, bool h) { return DoLabel(kLowToUltra, 4, DoRecord().shadowDetail, n, h); }
bool CmdAntiAliasing(uint32_t, bool n, bool h) { return DoLabel(kOffToHigh, 4, DoRecord().antiAliasing, n, h); }
bool CmdDrawDistance(uint32_t, bool n, bool h) { return DoLabel(kLowToUltra, 4, DoRecord().drawDistance, n, h); }
bool CmdGraphicDetail(uint32_t, bool n, bool h) { return DoLabel(kDetailTexts, 5, DoRecord().overallQuality, n, h); }
bool CmdAdvancedShadows(uint32_t, bool n, bool h) {
  return DoLabel(kOffToHigh, 4, DoRecord().advancedShadows, n, h);
}
bool CmdSupersampling(uint32_t, bool n, bool h) {
  return DoLabel(kSupersamplingTexts, 3, DoRecord().supersampling, n, h);
}
// The one quality label that is a number: 1 prints the Off text, and 16, for example, prints 16.
bool CmdAnisotropicFiltering(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const int32_t a = DoRecord().anisotropicFiltering;
  if (a == 1) return DoAnswerText(kTextOff);
  Console_Printf(u"%d", a);
  return true;
}
// Answers two different things: without an argument the mode the window reports, in English for
// the console; with one the translated label of the record's mode.
bool DoModeCommand(const uint32_t* texts, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Controls Display Mode setting.");
    return true;
  }
  if (noArgument) {
    const int32_t mode = WindowServices_Get().DisplayMode();
    // A mode outside 0 to 2 must not index the name table.
    Console_PrintfNarrow("DisplayMode: %s", mode >= 0 && mode <= 2 ? kWindowModeNames[mode] : "");
    return true;
  }
  return DoLabel(texts, 3, DoRecord().displayMode, false, false);
}
bool CmdDisplayMode(uint32_t, bool n, bool h) { return DoModeCommand(kModeTexts, n, h); }
bool CmdDisplayMode2D(uint32_t, bool n, bool h) { return DoModeCommand(kModeTexts2D, n, h); }

// Used for taking the commands away again. A command added to one of the register functions needs
// its name here too, or it stays registered after DisplayOptions_UnregisterConsole.
const char16_t* const kCommandNames[] = {
    u"Frontend.Options.Display.OnInit",
    u"Frontend.Options.Display.OnUpdate",
    u"Frontend.Options.Display.OnDeInit",
    u"Frontend.Options.Display.OnBack",
    u"Frontend.Options.Display.OnBack2D",
    u"Frontend.Options.Display.SetToDefaults",
    u"Frontend.Options.Display.GraphicModeText",
    u"Frontend.Options.Display.Advanced.OnInit",
    u"Frontend.Options.Display.IsRenderModeFocused",
    u"Frontend.Options.Display.PopulateHDRText",
    u"Frontend.Options.Display.ResolutionsList",
    u"Frontend.Options.Display.ChangeResolution",
    u"Frontend.Options.Display.CurrentRes",
    u"Frontend.Options.Display.ApplySelectedResolution",
    u"Frontend.Options.Display.UpdateResolutionList",
    u"Frontend.Options.Display.VisibilityResolutionRight",
    u"Frontend.Options.Display.UpdateSelectedResolutionIndex",
    u"Frontend.Options.Display.VisibilityApplyResolution",
    u"Frontend.Options.Display.CMD.TextureDetail",
    u"Frontend.Options.Display.CMD.ShadowDetail",
    u"Frontend.Options.Display.CMD.Anti-Aliasing",
    u"Frontend.Options.Display.CMD.AnisotropicFiltering",
    u"Frontend.Options.Display.CMD.DrawDistance",
    u"Frontend.Options.Display.CMD.GraphicDetail",
    u"Frontend.Options.Display.CMD.AdvancedShadows",
    u"Frontend.Options.Display.CMD.Supersampling",
    u"Frontend.Options.Display.CMD.DisplayMode",
    u"Frontend.Options.Display.CMD.DisplayMode2D",
};
// The matching list for the variables, under the same rule.
const char16_t* const kVariableNames[] = {
    u"Frontend.Options.Display.Brightness",
    u"Frontend.Options.Display.WhitePointNits",
    u"Frontend.Options.Display.IsUsingHDR",
    u"Frontend.Options.Display.HDRSupported",
    u"Frontend.Options.Display.GraphicMode",
    u"Frontend.Options.Display.TextureDetails",
    u"Frontend.Options.Display.ShadowQuality",
    u"Frontend.Options.Display.AnisotropicFiltering",
    u"Frontend.Options.Display.FXAAQuality",
    u"Frontend.Options.Display.DrawDistance",
    u"Frontend.Options.Display.GraphicDetail",
    u"Frontend.Options.Display.AdvancedShadows",
    u"Frontend.Options.Display.Supersampling",
    u"Frontend.Options.Display.DisplayMode",
    u"Frontend.Options.Display.AmbientOcclusion",
    u"Frontend.Options.Display.VerticalSync",
    u"Frontend.Options.Display.MotionBlur",
    u"Frontend.Options.Display.Stereo3D",
    u"Frontend.Options.Display.Stereo3DStrength",
    u"Frontend.Options.Display.Stereo3DScoped",
    u"Frontend.Options.Display.ComputeShader",
    u"Frontend.Options.Display.XB1X",
    u"Frontend.Options.Display.PS4Pro",
    u"Frontend.Options.Display.ShowWarningMessage",
    u"Frontend.Options.Display.HDRNumeric",
    u"Frontend.Options.Display.IsStereo3DAvalible",
    u"Frontend.Options.Display.SelectedResolution",
};

void DoNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void DoUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
// The three variable helpers connect the console to the change bits: a variable's changedFlag
// points at its slot in g_do.flags, which DoWorkingFromBools turns into a bit. kDoFlagCount stands
// for no flag, as it is one past the last slot.
void DoInt(const char16_t* name, int32_t* field, int32_t lo, int32_t hi, DisplayOptionsFlag flag) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarInt, ConsoleVarDesc_Int(field, lo, hi));
  // A rejected registration gives no variable to write to, so this is tested first.
  if (!Console_IsRejected(v) && flag != kDoFlagCount) v->changedFlag = &g_do.flags[flag];
}
void DoBool(const char16_t* name, bool* field, DisplayOptionsFlag flag) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(field));
  if (!Console_IsRejected(v) && flag != kDoFlagCount) v->changedFlag = &g_do.flags[flag];
}
void DoFloat(const char16_t* name, float* field, float lo, float hi, DisplayOptionsFlag flag) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarFloat, ConsoleVarDesc_Float(field, lo, hi));
  if (!Console_IsRejected(v) && flag != kDoFlagCount) v->changedFlag = &g_do.flags[flag];
}

bool g_consoleFlags[2] = {false, false};  // the two console-hardware flags

}  // namespace

DisplayOptionsState& DisplayOptions_State() { return g_do; }
// Assigns in place, so variables registered with addresses inside g_do keep pointing at live
// fields.
void DisplayOptions_Reset() { g_do = DisplayOptionsState(); }

// Compares field by field, with exact equality for the floats. The changed bits count as well: a
// newly raised bit alone makes the copy differ from the record and brings about a commit.
bool DisplayOptions_Equal(const DisplaySettings& a, const DisplaySettings& b) {
  return a.brightness == b.brightness && a.farValue == b.farValue && a.reserved1 == b.reserved1 &&
         a.reserved2 == b.reserved2 && a.textureDetail == b.textureDetail && a.shadowDetail == b.shadowDetail &&
         a.anisotropicFiltering == b.anisotropicFiltering && a.antiAliasing == b.antiAliasing &&
         a.drawDistance == b.drawDistance && a.overallQuality == b.overallQuality &&
         a.advancedShadows == b.advancedShadows && a.supersampling == b.supersampling &&
         a.displayMode == b.displayMode && a.width == b.width && a.height == b.height &&
         a.ambientOcclusion == b.ambientOcclusion && a.vsync == b.vsync && a.motionBlur == b.motionBlur &&
         a.stereo3D == b.stereo3D && a.stereoStrength == b.stereoStrength && a.stereoScoped == b.stereoScoped &&
         a.computeShader == b.computeShader && a.reservedByte == b.reservedByte && a.changed == b.changed;
}

void DisplayOptions_OnInit() {
  const bool pageOpen = GUIMenu_IsPageOpen(kDisplayOptionsPage) || GUIMenu_IsPageOpen(kDisplayOptionsPage2D);
  // While the brightness page is open together with a display page, the values being edited are
  // kept.
  if (pageOpen && GUIMenu_IsPageOpen(kBootBrightnessPage)) return;
  if (g_do.returningFromAdvanced) {
    g_do.returningFromAdvanced = 0;
    return;
  }
  DoSetWorking(DoRecord());
  g_do.hdrSupported = false;
  DoFindCurrentMode();
  DoMarkProfileIfDiffers(g_do.working);
  DoCommitWorking();
  // Taken after the commit so that it includes the derived values. A snapshot from before could
  // differ from the record without any edit by the player.
  g_do.snapshot = g_do.working;
  g_do.revertOnExit = 0;
}

void DisplayOptions_OnUpdate() {
  if (ConsoleVariable* v = Console_FindVariable(u"Frontend.BootBrightnessAdjust.FirstTimeStartup")) {
    // While the first-start variable is true, HDR follows the numeric variable. This has to come
    // before DoWorkingFromBools, which carries usingHdr into the copy.
    if (v->type == kConsoleVarBool && v->desc.storage && *static_cast<const bool*>(v->desc.storage)) g_do.usingHdr = g_do.hdrNumeric != 0;
  }
  DoWorkingFromBools();
  if (!DisplayOptions_Equal(g_do.working, DoRecord())) {
    // An edit takes effect in the same update. For example, switching vsync off raises
    // displayChanged and commits; the following update finds copy and record equal and goes to the
    // other branch.
    g_do.displayChanged = 1;
    Profile_Get().changed = 1;
    DoCommitWorking();
  } else if (DisplayOptions_Equal(DoRecord(), g_do.snapshot)) {
    g_do.displayChanged = 0;
  }
  // Asked after the commit, so the warning is about the settings just applied.
  g_do.showWarning = !Render_FitsVideoMemory();
}

void DisplayOptions_OnDeInit() {
  // Set by DoNo when there was something to undo; otherwise the record stays as it is.
  if (!g_do.revertOnExit) return;
  g_do.revertOnExit = 0;
  // Compared while the record still holds the rejected values.
  DoMarkProfileIfDiffers(g_do.snapshot);
  DoRecord() = g_do.snapshot;
  DisplaySettings_Apply();
  // The old size and window mode are set by separate calls after the settings are applied.
  Display_SetResolution(g_do.snapshot.width, g_do.snapshot.height);
  WindowServices_Get().Render_SetDisplayMode(g_do.snapshot.displayMode, true);
  // The record may have been adjusted by the apply, so the copy is read from it and not from the
  // snapshot.
  DoSetWorking(DoRecord());
}

void DisplayOptions_Back() { DoBack(true); }
void DisplayOptions_Back2D() { DoBack(false); }
void DisplayOptions_SaveAndLeave() { DoYes(); }
void DisplayOptions_DiscardAndLeave() { DoNo(); }

void DisplayOptions_ApplyDefaults() {
  // DisplaySettings_ResetDefaults works on the record itself. The current values are saved here
  // and put back below, so that the mark-and-commit steps see old against new.
  DisplaySettings keep = DoRecord();
  DisplaySettings_ResetDefaults();
  DisplaySettings defaults = DoRecord();
  // Asked while the record still holds the defaults.
  defaults.overallQuality = DisplaySettings_GetQualityPreset();
  DoRecord() = keep;
  DoSetWorking(defaults);
  DoMarkProfileIfDiffers(g_do.working);
  DoCommitWorking();
  // Size and window mode are set explicitly after the commit. The resolution index is then looked
  // up again, so the list shows the new size.
  Display_SetResolution(g_do.working.width, g_do.working.height);
  WindowServices_Get().SetDisplayMode(g_do.working.displayMode);
  Window_ChangeDisplayMode(false);
  DoFindCurrentMode();
  DoSelectInOpenPage();
  DisplaySettings cmp = g_do.working;
  // Defaults that match the opening state leave nothing to confirm.
  g_do.displayChanged = !DisplayOptions_Equal(cmp, g_do.snapshot);
}

void DisplayOptions_ChangeResolution(uint32_t entry) {
  DisplaySettings& r = DoRecord();
  // The way back for DisplayOptions_RevertResolution, saved before anything is switched.
  g_do.backupWidth = r.width;
  g_do.backupHeight = r.height;
  WindowServices_Get().Render_SetDisplayMode(r.displayMode, true);
  DoShowResolutionQuestion();
  // A larger entry would turn negative as an int32_t, so it is skipped and the size stays.
  if (entry <= 0x7FFFFFFFu) {
    // Local copies take the result, so a failed switch leaves the record's size untouched.
    int32_t w = r.width, h = r.height;
    if (Display_SetResolutionByIndex(int32_t(entry), &w, &h)) {
      r.width = w;
      r.height = h;
      Console_PrintfNarrow("Display options: resolution %d x %d", w, h);
    }
  }
  g_do.displayChanged = 1;
  // The copy still holds the old size. If it were not renewed, the next DisplayOptions_OnUpdate
  // would see a difference and commit the old size over the new one.
  DoSetWorking(r);
}

// Uses two indices: selectedModeIndex, stored by the UpdateSelectedResolutionIndex command, gives
// the size written first, and selectedResolution, a console variable, names the mode to switch to.
void DisplayOptions_ApplySelectedResolution() {
  DisplaySettings& r = DoRecord();
  g_do.backupWidth = r.width;
  g_do.backupHeight = r.height;
  if (Display_MonitorModeCount() == 0) Display_FindMonitorMode(1920, 1080);
  const MonitorMode* m =
      g_do.selectedModeIndex >= 0 ? Display_MonitorModeAt(uint32_t(g_do.selectedModeIndex)) : nullptr;
  // With no valid mode the record keeps its size, and the steps below go on with that.
  if (m) {
    r.width = m->width;
    r.height = m->height;
  }
  WindowServices_Get().Render_SetDisplayMode(r.displayMode, true);
  DoShowResolutionQuestion();
  int32_t w = r.width, h = r.height;
  // When this switch succeeds, its size replaces the one written above.
  if (g_do.selectedResolution >= 0 && Display_SetResolutionByIndex(g_do.selectedResolution, &w, &h)) {
    r.width = w;
    r.height = h;
  }
  g_do.displayChanged = 1;
  DoSetWorking(r);
}

// Runs for a No to the resolution question and is also handed to the popup as its display revert.
// It takes no arguments, so the size to return to comes from g_do.
void DisplayOptions_RevertResolution() {
  DisplaySettings& r = DoRecord();
  r.width = g_do.backupWidth;
  r.height = g_do.backupHeight;
  // The countdown starts from its full length at the next question.
  g_do.confirmTimeoutSeconds = kDisplayConfirmTimeout;
  WindowServices_Get().SetDisplayMode(r.displayMode);
  Window_ChangeDisplayMode(true);
  Display_SetResolution(g_do.backupWidth, g_do.backupHeight);
  g_do.displayChanged = 1;
  DoSetWorking(r);
  // Looked up after the size is back, so the index and the list row belong to the restored
  // resolution.
  DoFindCurrentMode();
  DoSelectInOpenPage();
  Console_PrintfNarrow("Display options: resolution back to %d x %d", r.width, r.height);
}

void DisplayOptions_Register() {
  DoNoArg(u"Frontend.Options.Display.OnInit", &CmdOnInit);
  DoNoArg(u"Frontend.Options.Display.OnUpdate", &CmdOnUpdate);
  DoNoArg(u"Frontend.Options.Display.OnDeInit", &CmdOnDeInit);
  DoNoArg(u"Frontend.Options.Display.OnBack", &CmdOnBack);
  DoNoArg(u"Frontend.Options.Display.OnBack2D", &CmdOnBack2D);
  DoNoArg(u"Frontend.Options.Display.SetToDefaults", &CmdSetToDefaults);
  DoUInt(u"Frontend.Options.Display.GraphicModeText", &CmdGraphicModeText);
  DoNoArg(u"Frontend.Options.Display.Advanced.OnInit", &CmdAdvancedOnInit);
  DoNoArg(u"Frontend.Options.Display.IsRenderModeFocused", &CmdIsRenderModeFocused);
  DoNoArg(u"Frontend.Options.Display.PopulateHDRText", &CmdPopulateHdrText);
  DoUInt(u"Frontend.Options.Display.CMD.TextureDetail", &CmdTextureDetail);
  DoUInt(u"Frontend.Options.Display.CMD.ShadowDetail", &CmdShadowDetail);
  DoUInt(u"Frontend.Options.Display.CMD.Anti-Aliasing", &CmdAntiAliasing);
  DoUInt(u"Frontend.Options.Display.CMD.AnisotropicFiltering", &CmdAnisotropicFiltering);
  DoUInt(u"Frontend.Options.Display.CMD.DrawDistance", &CmdDrawDistance);
  DoUInt(u"Frontend.Options.Display.CMD.GraphicDetail", &CmdGraphicDetail);
  DoUInt(u"Frontend.Options.Display.CMD.AdvancedShadows", &CmdAdvancedShadows);
  DoUInt(u"Frontend.Options.Display.CMD.Supersampling", &CmdSupersampling);
  DoUInt(u"Frontend.Options.Display.CMD.DisplayMode", &CmdDisplayMode);
  DoUInt(u"Frontend.Options.Display.CMD.DisplayMode2D", &CmdDisplayMode2D);
  DisplayOptions_RegisterResolutionCommands();
}

// Kept apart from DisplayOptions_Register, which calls it last; calling both would register these
// names twice.
void DisplayOptions_RegisterResolutionCommands() {
  DoUInt(u"Frontend.Options.Display.ResolutionsList", &CmdResolutionsList);
  DoUInt(u"Frontend.Options.Display.ChangeResolution", &CmdChangeResolution);
  DoUInt(u"Frontend.Options.Display.CurrentRes", &CmdCurrentRes);
  DoNoArg(u"Frontend.Options.Display.ApplySelectedResolution", &CmdApplySelectedResolution);
  DoNoArg(u"Frontend.Options.Display.UpdateResolutionList", &CmdUpdateResolutionList);
  DoNoArg(u"Frontend.Options.Display.VisibilityResolutionRight", &CmdVisibilityResolutionRight);
  DoUInt(u"Frontend.Options.Display.UpdateSelectedResolutionIndex", &CmdUpdateSelectedResolutionIndex);
  DoNoArg(u"Frontend.Options.Display.VisibilityApplyResolution", &CmdVisibilityApplyResolution);
}

// Needs g_do to stay where it is, since the variables hold addresses of its fields. Variables
// registered with kDoFlagCount raise no change bit; an edit to a field of the copy is still found
// by comparing values.
void DisplayOptions_RegisterVariables() {
  DisplaySettings& w = g_do.working;
  DoFloat(u"Frontend.Options.Display.Brightness", &w.brightness, 0.0f, 1.0f, kDoFlagCount);
  DoFloat(u"Frontend.Options.Display.WhitePointNits", &w.farValue, 30.0f, 370.0f, kDoFlagCount);
  DoBool(u"Frontend.Options.Display.IsUsingHDR", &g_do.usingHdr, kDoFlagCount);
  DoBool(u"Frontend.Options.Display.HDRSupported", &g_do.hdrSupported, kDoFlagCount);
  DoInt(u"Frontend.Options.Display.GraphicMode", &w.reserved2, 0, 1, kDoFlagCount);
  DoInt(u"Frontend.Options.Display.DisplayMode", &w.displayMode, 0, 2, kDoFlagDisplayMode);
  DoBool(u"Frontend.Options.Display.XB1X", &g_consoleFlags[0], kDoFlagCount);
  DoBool(u"Frontend.Options.Display.PS4Pro", &g_consoleFlags[1], kDoFlagCount);
  DoBool(u"Frontend.Options.Display.ShowWarningMessage", &g_do.showWarning, kDoFlagCount);
  DoBool(u"Frontend.Options.Display.IsStereo3DAvalible", &g_do.stereoAvailable, kDoFlagCount);
  DoInt(u"Frontend.Options.Display.SelectedResolution", &g_do.selectedResolution, 0, 50, kDoFlagCount);
  DisplayOptions_RegisterGraphicsVariables();
  DoInt(u"Frontend.Options.Display.HDRNumeric", &g_do.hdrNumeric, 0, 1, kDoFlagCount);
  // Starts as 0 or 1 from the copy as it stands at registration. DisplayOptions_OnUpdate reads it
  // while the first-start variable is true.
  g_do.hdrNumeric = g_do.working.reserved1 != 0;
}

// Each variable here has its own flag, so a commit carries the bit of the setting that was edited.
// The upper limits match the label tables: 0 to 3 for four labels, 0 to 4 for the five of
// GraphicDetail and 0 to 2 for the three of Supersampling.
void DisplayOptions_RegisterGraphicsVariables() {
  DisplaySettings& w = g_do.working;
  DoInt(u"Frontend.Options.Display.TextureDetails", &w.textureDetail, 0, 3, kDoFlagTexture);
  DoInt(u"Frontend.Options.Display.ShadowQuality", &w.shadowDetail, 0, 3, kDoFlagShadow);
  DoInt(u"Frontend.Options.Display.AnisotropicFiltering", &w.anisotropicFiltering, 1, 16, kDoFlagAnisotropic);
  DoInt(u"Frontend.Options.Display.FXAAQuality", &w.antiAliasing, 0, 3, kDoFlagAntiAliasing);
  DoInt(u"Frontend.Options.Display.DrawDistance", &w.drawDistance, 0, 3, kDoFlagDrawDistance);
  DoInt(u"Frontend.Options.Display.GraphicDetail", &w.overallQuality, 0, 4, kDoFlagGraphicDetail);
  DoInt(u"Frontend.Options.Display.AdvancedShadows", &w.advancedShadows, 0, 3, kDoFlagAdvancedShadows);
  DoInt(u"Frontend.Options.Display.Supersampling", &w.supersampling, 0, 2, kDoFlagSupersampling);
  DoBool(u"Frontend.Options.Display.AmbientOcclusion", &g_do.ambientOcclusion, kDoFlagAmbientOcclusion);
  DoBool(u"Frontend.Options.Display.VerticalSync", &g_do.vsync, kDoFlagVSync);
  DoBool(u"Frontend.Options.Display.MotionBlur", &g_do.motionBlur, kDoFlagMotionBlur);
  DoBool(u"Frontend.Options.Display.Stereo3D", &g_do.stereo3D, kDoFlagStereo);
  DoFloat(u"Frontend.Options.Display.Stereo3DStrength", &w.stereoStrength, 0.0f, 1.2f, kDoFlagStereoStrength);
  DoBool(u"Frontend.Options.Display.Stereo3DScoped", &g_do.stereoScoped, kDoFlagStereoScoped);
  DoBool(u"Frontend.Options.Display.ComputeShader", &g_do.computeShader, kDoFlagComputeShader);
}

// A command that is not registered is skipped, so this may run after a partial registration.
void DisplayOptions_UnregisterConsole() {
  for (const char16_t* name : kCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kVariableNames) Console_UnregisterVariable(name);
}

namespace {

// Lets code that knows just the RenderDisplayServices interface reach the options pages. The
// unchanged test and the save go to the Controls page, while the working values and the resolution
// index go to the state of the Display page.
class FrontEndDisplayServices final : public RenderDisplayServices {
 public:
  bool OptionsPage_Unchanged() override { return ControlOptions_Unchanged(); }
  void OptionsPage_Save() override { ControlOptions_Save(); }
  void OptionsPage_SetWorkingValues(const DisplaySettings& values) override { DoSetWorking(values); }
  void OptionsPage_SetResolutionIndex(int32_t index) override { g_do.selectedResolution = index; }
  void GUIMenu_GoBack(uint32_t pageId) override {
    // The :: picks the free function; inside the class the plain name would find this method,
    // which takes an id. An unknown page id does nothing.
    if (MenuPage* page = GUIMenu_FindPage(pageId)) ::GUIMenu_GoBack(page);
  }
  void GUIMenu_OpenPageByName(const char* name) override { FrontEnd_Transition(name, false, false); }
  void MessageBox_PushYesNo(Callback yes, Callback no) override { OptionsPage_Ask(kOptionsSaveQuestion, yes, no); }
};
FrontEndDisplayServices g_frontEndDisplayServices;

// The window's services as they were before the front end: a full-screen
// switch selects its mode in the open Display page's list; the rest goes on.
class FrontEndWindowServices final : public WindowServices {
 public:
  // Each call is forwarded through this pointer without a test, so it has to be set before the
  // object is installed. The object is not the owner.
  WindowServices* inner = nullptr;
  int32_t DisplayMode() override { return inner->DisplayMode(); }
  void SetDisplayMode(int32_t mode) override { inner->SetDisplayMode(mode); }
  void Resolution(int32_t* width, int32_t* height) override { inner->Resolution(width, height); }
  void SetResolution(int32_t width, int32_t height) override { inner->SetResolution(width, height); }
  bool Display_SetResolution(int32_t width, int32_t height) override {
    return inner->Display_SetResolution(width, height);
  }
  void Display_SetWindowSize(int32_t width, int32_t height) override { inner->Display_SetWindowSize(width, height); }
  bool RendererUp() override { return inner->RendererUp(); }
  bool Render_ResizeBackBuffers(int32_t width, int32_t height) override {
    return inner->Render_ResizeBackBuffers(width, height);
  }
  void Render_SetDisplayMode(int32_t mode, bool keepSize) override { inner->Render_SetDisplayMode(mode, keepSize); }
  bool RendererOffersMode(int32_t width, int32_t height) override { return inner->RendererOffersMode(width, height); }
  void SetSoundMuted(bool muted) override { inner->SetSoundMuted(muted); }
  bool ShouldPauseOnFocusLoss() override { return inner->ShouldPauseOnFocusLoss(); }
  void InGamePage_RequestPause() override { inner->InGamePage_RequestPause(); }
  bool NetworkGameRunning() override { return inner->NetworkGameRunning(); }
  bool GameWantsCursor() override { return inner->GameWantsCursor(); }
  bool VirtualCursor(float* x, float* y) override { return inner->VirtualCursor(x, y); }
  void SelectResolutionInOptions(int32_t modeIndex) override {
    // The open list is updated first, then the call goes on to the wrapped services like the
    // others.
    DisplayOptions_SelectResolution(modeIndex);
    inner->SelectResolutionInOptions(modeIndex);
  }
};
FrontEndWindowServices g_frontEndWindowServices;

}  // namespace

// Moves the highlight in whichever page is open and leaves g_do.selectedResolution as it is.
// Without an open page, without a list or with a negative index it does nothing.
void DisplayOptions_SelectResolution(int32_t modeIndex) {
  MenuListBox* l = nullptr;
  if (GUIMenu_IsPageOpen(kDisplayOptionsPage)) {
    l = DoList(kDisplayOptionsList);
  } else if (GUIMenu_IsPageOpen(kDisplayOptionsPage2D)) {
    l = DoList(kDisplayOptionsList2D);
  }
  if (!l || modeIndex < 0) return;
  l->previousSelection = l->selection;
  l->selection = modeIndex;
  MenuListBox_ScrollToSelection(l);
}

void DisplayOptions_InstallServices() { DisplayServices_Install(&g_frontEndDisplayServices); }
void DisplayOptions_InstallWindowServices() {
  // A second install would make the object its own inner, and each forwarded call would then call
  // itself without end.
  if (&WindowServices_Get() == &g_frontEndWindowServices) return;
  g_frontEndWindowServices.inner = &WindowServices_Get();
  WindowServices_Install(&g_frontEndWindowServices);
}
void DisplayOptions_UninstallServices() {
  // Each service is taken away only while ours is the installed one, so a replacement made since
  // then stays. The window gets back the services it had before.
  if (&DisplayServices_Get() == &g_frontEndDisplayServices) DisplayServices_Install(nullptr);
  if (&WindowServices_Get() == &g_frontEndWindowServices) WindowServices_Install(g_frontEndWindowServices.inner);
}

// Gives the values being edited, which can be ahead of the record until the next update. With a
// null pointer or neither display page open it returns false and writes nothing.
bool DisplayOptions_Pending(DisplayOptionsPending* out) {
  if (!out || !(GUIMenu_IsPageOpen(kDisplayOptionsPage) || GUIMenu_IsPageOpen(kDisplayOptionsPage2D))) return false;
  out->supersamplingIndex = g_do.working.supersampling;
  out->textureDetail = g_do.working.textureDetail;
  out->shadowDetail = g_do.working.shadowDetail;
  out->width = g_do.working.width;
  out->height = g_do.working.height;
  return true;
}
