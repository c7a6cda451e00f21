/*
 * Registers the HUD's data commands with the console from one static table and routes each run
 * back to HudCallback_Run. A row's index travels as the command's context, so three small
 * adapters, one per argument shape, serve the whole table. The adapters go through Run, which
 * looks up the row and hands on its name and kind. Names the console accepted are remembered, and
 * Hud_UnregisterCommands takes away just those.
 */
#include "hud/core/hud_commands.h"
#include "hud/prompts/hud_prompts.h"

#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "hud/callbacks/hud_callbacks.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"
#include "hud/threat/hud_threat.h"

namespace {

// The numbers must match HudCommandKind in hud/callbacks/hud_callbacks.h, because a row's kind is
// passed on to HudCallback_Run unchanged.
enum Kind : uint32_t { kNone = 0, kUInt = 1, kInt = 2 };
struct HudCommandRow {
  const char16_t* name;
  uint32_t kind;
};
// A row's position is its context value, its place in the registration order and the index
// HudCommands_Name and HudCommands_Kind take. The kind also picks the adapter, so it must fit the
// argument the command is run with.
const HudCommandRow kCommands[] = {
    {u"Corvane.HUD.PopulateExplosiveTimer", kUInt},
    {u"Corvane.CMD.HeartRate", kUInt},
    {u"Qel.HUD.RemainingAmmo", kUInt},
    {u"Qel.HUD.RemainingAmmoInClip", kUInt},
    {u"Qel.HUD.RemainingItems", kUInt},
    {u"Qel.HUD.ItemName", kUInt},
    {u"Qel.HUD.ItemImage", kUInt},
    {u"Qel.HUD.WeaponName", kUInt},
    {u"Qel.HUD.RenderAwarenessMeter", kNone},
    {u"Qel.HUD.UpdateAwarenessMeter", kNone},
    {u"Qel.HUD.RenderObjectiveIndicator", kNone},
    {u"Qel.HUD.RenderObjectiveTimer", kInt},
    {u"Qel.HUD.RenderObjectiveInfo", kInt},
    {u"Qel.HUD.CanRenderObjectiveInfo", kInt},
    {u"Qel.HUD.ObjectiveIsTimed", kInt},
    {u"Qel.HUD.RenderDeathMatchTimer", kNone},
    {u"Qel.HUD.RenderSuddenDeathTimer", kNone},
    {u"Qel.HUD.RenderSuddenDeathText", kNone},
    {u"Qel.HUD.IsInSuddenDeathMode", kNone},
    {u"Qel.HUD.IsAnyTeamWinning", kNone},
    {u"Qel.HUD.PopulateRewardPopupName", kUInt},
    {u"Qel.HUD.PopulateRewardPopupProgress", kUInt},
    {u"Qel.HUD.RenderRewardPopup", kNone},
    {u"Qel.HUD.UpdateRewardPopup", kNone},
    {u"Qel.HUD.RenderBuddyPosition", kNone},
    {u"Qel.HUD.RenderTagIndicators", kNone},
    {u"Qel.HUD.RenderMPPlayerNames", kNone},
    {u"Qel.HUD.RenderAmmoIndicators", kNone},
    {u"Qel.HUD.PopulateProgressBarImage", kNone},
    {u"Qel.HUD.WaveDescription_RenderCount", kUInt},
    {u"Qel.HUD.RenderRemainingEnemeies", kUInt},
    {u"Qel.HUD.RenderBleedoutTimer", kUInt},
    {u"Qel.HUD.RenderBleedoutText", kUInt},
    {u"Qel.HUD.ProgressBarText", kNone},
    {u"Qel.HUD.RenderWeaponInSlot", kUInt},
    {u"Qel.HUD.RenderVictimNameFromShotScore", kNone},
    {u"Qel.HUD.RenderKillerNameFromShotScore", kNone},
    {u"Qel.HUD.RenderShotScoreString", kUInt},
    {u"Qel.HUD.RenderShotScore", kUInt},
    {u"Qel.HUD.RenderShotScoreStringForKiller", kUInt},
    {u"Qel.HUD.RenderShotScoreForKiller", kUInt},
    {u"Qel.HUD.RenderTagAssistForDeath", kNone},
    {u"Qel.HUD.RenderTagAssistForKill", kNone},
    {u"Qel.HUD.RenderPlayerKilledPlayerText", kNone},
    {u"Qel.HUD.RenderPartCollectedText", kNone},
    {u"Qel.HUD.RenderDMLeaderName", kNone},
    {u"Qel.HUD.RenderDMShotLeaderDistance", kNone},
    {u"Qel.HUD.RenderRemainingEnemiesText", kNone},
    {u"Qel.HUD.RenderGameModesNotifications", kNone},
    {u"Qel.HUD.RenderTagHarvestHandScore", kNone},
    {u"Qel.HUD.RenderTagHarvestBankedScore", kNone},
    {u"Qel.HUD.RenderMultiTagValue", kNone},
    {u"Qel.HUD.PopulateChatBox", kNone},
    {u"Qel.HUD.IsDomNewZoneCountdownActive", kNone},
    {u"Qel.HUD.IsDomTotalDomCountdownActive", kNone},
    {u"Qel.HUD.PopulateTotalDomCountdown", kNone},
};
constexpr uint32_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Holds pointers to string literals, which live as long as the program, so the names need no
// copies.
std::vector<const char16_t*> g_registeredCommands;

// The context is a number and not an address: row 0 travels as the value 0, so a context of zero
// must not be treated as missing.
uint32_t RowOf(void* context) { return uint32_t(reinterpret_cast<uintptr_t>(context)); }

// The console reports a missing argument while the answers ask for a present one, hence the
// negation. "Qel.HUD.RemainingAmmo" run with 0 arrives as row 2 and becomes HudCallback_Run(name,
// 1, 0, true, false).
bool Run(void* context, int64_t argument, bool noArgument, bool help) {
  const HudCommandRow& row = kCommands[RowOf(context)];
  return HudCallback_Run(row.name, row.kind, argument, !noArgument, help);
}

bool NoArg(void* context, bool help) { return Run(context, 0, true, help); }
// Widening to 64 bits lets both argument types share Run without loss: 4294967295 stays positive
// here, and -1 stays -1 in IntArg.
bool UIntArg(void* context, uint32_t value, bool noArgument, bool help) { return Run(context, value, noArgument, help); }
bool IntArg(void* context, int32_t value, bool noArgument, bool help) { return Run(context, value, noArgument, help); }

bool PromptList(bool help) {
  if (help) Console_Print(u"Corvane.CMD.ActionPromptList");
  return true;
}

}  // namespace

uint32_t HudCommands_Count() { return kCommandCount; }
const char16_t* HudCommands_Name(uint32_t i) { return i < kCommandCount ? kCommands[i].name : nullptr; }
// An index past the end gives 0, which is also the kind of a command without argument;
// HudCommands_Name tells the two apart with its null.
uint32_t HudCommands_Kind(uint32_t i) { return i < kCommandCount ? kCommands[i].kind : 0; }

void HudPromptList_Register() {
  if (Console_FindCommand(u"Corvane.CMD.ActionPromptList")) return;
  int32_t* owner = Console_RegisterNewCommand(
      u"Corvane.CMD.ActionPromptList",
      ConsoleCommand_InitNoArg(new ConsoleCommand, u"Corvane.CMD.ActionPromptList", &PromptList));
  if (!Console_IsRejected(owner)) g_registeredCommands.push_back(u"Corvane.CMD.ActionPromptList");
}

void Hud_RegisterCommands() {
  // The prompt list's name doubles as the mark that registration has run, so a repeated call adds
  // nothing.
  if (Console_FindCommand(u"Corvane.CMD.ActionPromptList")) return;
  for (uint32_t i = 0; i < kCommandCount; ++i) {
    ConsoleCommand* c = new ConsoleCommand;
    void* context = reinterpret_cast<void*>(uintptr_t(i));
    const char16_t* name = kCommands[i].name;
    if (kCommands[i].kind == kUInt) ConsoleCommand_InitUIntArg(c, name, &UIntArg, context);
    else if (kCommands[i].kind == kInt) ConsoleCommand_InitIntArg(c, name, &IntArg, context);
    else ConsoleCommand_InitNoArg(c, name, &NoArg, context);
    // A name another module owns already stays with it.
    if (!Console_IsRejected(Console_RegisterNewCommand(name, c))) g_registeredCommands.push_back(name);
  }
  HudPromptList_Register();
  HudPrompt_RegisterCommands();
}

void Hud_UnregisterCommands() {
  // Commands are looked up again by name, so one that has gone in the meantime is skipped.
  for (const char16_t* name : g_registeredCommands)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  g_registeredCommands.clear();
}
