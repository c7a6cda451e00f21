/*
 * Registers the profile's console commands and variables and holds the command handlers, which
 * print answers from the live profile or pass save and load requests on. The handlers share one
 * convention: with help set they do no work and return true. The variables are bound straight to
 * fields of the static profile and the store state, so the console sees current values without any
 * copying. The only state kept here is the timer behind ProfileCmd_IsSaving, which
 * ProfileCommands_Reset clears.
 */
#include "game/flow/profile/profile_commands.h"

#include <cstdint>
#include <cstdio>

#include "game/flow/services/game_weapons_module.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "app/input/input_device.h"
#include "foundation/containers/string.h"
#include "foundation/time/clock.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/profile/loadout.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kProfileCmdMenuTable = 0x0033155F;  // "menu"
// The same value as kLoadoutUnlockAll in loadout.h; the two have to stay equal.
constexpr uint32_t kProfileCmdUnlockAllKey = 0xD173AA45;
// Counted in the units of the frame clock's frameDelta.
constexpr float kProfileCmdSavingHold = 3.5f;

// 0 while idle; above 0 once ProfileCmd_IsSaving has seen a save and is counting.
float g_profileCmdSavingTimer = 0.0f;

void ProfileCmd_Answer(bool one) { Console_Print(one ? u"1" : u"0"); }

// "0" for 0, "1" easy, "2" medium, "3" any other id.
const char16_t* ProfileCmd_DifficultyAnswer(uint32_t id) {
  if (id == 0) return u"0";
  if (id == kDifficultyEasy) return u"1";
  if (id == kDifficultyMedium) return u"2";
  return u"3";
}

void ProfileCmd_PrintDifficultyName(uint32_t id) {
  // The starting key serves any id that is not custom, easy or medium, the same group
  // ProfileCmd_DifficultyAnswer reports as "3".
  uint32_t key = 0x8A2297D3;
  if (id == 0) key = 0x846E4859;
  else if (id == kDifficultyEasy) key = 0x8A213AEA;
  else if (id == kDifficultyMedium) key = 0x94964C5D;
  // Checked before the lookup so that a missing entry prints an error instead of an empty line.
  if (!TextTable_Contains(kProfileCmdMenuTable, key)) {
    Console_Print(u"Error, can't get diff from BP");
    return;
  }
  const char16_t* text = TextTable_Find(kProfileCmdMenuTable, key);
  Console_Print(text ? text : u"");
}

// Gives its answer as the return value and prints nothing, unlike ProfileCmd_IsSaving.
bool ProfileCmd_IsSaveInProgress(bool help) { return help || ProfileOp_SaveInProgress(); }

bool ProfileCmd_IsSaving(bool help) {
  if (help) return true;
  float& t = g_profileCmdSavingTimer;
  // Keeps answering "1" for a while after a short save. If one call sees a save and each
  // frameDelta is 0.5, the timer reaches 4.0 on the eighth call, which still answers "1"; the
  // ninth finds it above 3.5, clears it and answers "0". A save that already ran past 3.5 gets no
  // extra time. The timer advances only when the command is called, so the hold is right only with
  // one call per frame.
  if (ProfileOp_SaveInProgress() || (t > 0.0f && t <= kProfileCmdSavingHold)) {
    t += FrameClock_Get().frameDelta;
    ProfileCmd_Answer(true);
  } else {
    t = 0.0f;
    ProfileCmd_Answer(false);
  }
  return true;
}

// Returns true whatever becomes of the request; the outcome is not reported here. Save and load
// both use request key 0.
bool ProfileCmd_Save(bool help) {
  if (!help) ProfileOp_RequestByKey(0);
  return true;
}

bool ProfileCmd_Load(bool help) {
  if (!help) ProfileOp_QueueLoad(ProfileOp_FindRequest(0));
  return true;
}

bool ProfileCmd_ControllerPluggedIn(bool help) {
  if (help) return true;
  bool found = false;
  // Stops at the first connected pad. A slot may have no device, hence the null test before the
  // calls.
  for (uint32_t slot = 0; slot < kInputSlotCount && !found; ++slot) {
    const InputDevice* d = Input_Device(slot);
    found = d && d->IsPad() && d->IsConnected();
  }
  ProfileCmd_Answer(found);
  return true;
}

// The single-player id is tested first, and 0 there also stands for a custom choice. With custom
// single-player and medium co-op this prints "0", while ProfileCmd_CoopDifficultyString still
// names medium.
bool ProfileCmd_CoopDifficulty(bool help) {
  if (help) return true;
  const ProfileProgress& p = Profile_Get().progress;
  // Without a single-player difficulty the co-op answer is "0" too.
  Console_Print(p.difficulty.id == 0 ? u"0" : ProfileCmd_DifficultyAnswer(p.coopDifficulty.id));
  return true;
}

bool ProfileCmd_Difficulty(bool help) {
  if (!help) Console_Print(ProfileCmd_DifficultyAnswer(Profile_Get().progress.difficulty.id));
  return true;
}

bool ProfileCmd_CoopDifficultyString(bool help) {
  if (!help) ProfileCmd_PrintDifficultyName(Profile_Get().progress.coopDifficulty.id);
  return true;
}

bool ProfileCmd_DifficultyString(bool help) {
  if (!help) ProfileCmd_PrintDifficultyName(Profile_Get().progress.difficulty.id);
  return true;
}

// Looks at entry 0 alone, so the list has to be filled from the front for this to notice a new
// weapon.
bool ProfileCmd_NewWeaponUnlocked(bool help) {
  if (!help) ProfileCmd_Answer(Profile_Get().progress.newWeapons[0] != 0);
  return true;
}

// Removes nothing, so asking for the same index again gives the same weapon. It returns false for
// an index of 32 or more and for an empty entry, which lets a caller count up from 0 until it
// fails. The range test must come before the array read.
bool ProfileCmd_NewWeaponPop(uint32_t index, bool /*noArgument*/, bool help) {
  if (help) return true;
  if (index >= kProfileWeaponSlots) return false;
  const uint32_t id = Profile_Get().progress.newWeapons[index];
  if (id == 0) return false;
  const char16_t* name = GameWeaponsModule_Get()->Weapon_DisplayName(id);
  Console_Print(name ? name : u"???");
  return true;
}

bool ProfileCmd_UnlockAll(bool help) {
  if (!help) Profile_UnlockWeapons(Profile_Get().progress, kProfileCmdUnlockAllKey);
  return true;
}

// A level of the progress by its mission name ("none" for 0, the id for a
// level no descriptor names).
void ProfileCmd_LevelText(uint32_t id, char* out, size_t size) {
  // Id 0 skips the lookup. A level without a descriptor, or with an empty mission name, falls
  // through to the hex form: id 0x1A2B prints as 0x00001a2b. Names are cut at 40 characters, which
  // fits the 48-character buffers of the caller.
  const LevelDesc* d = id ? LevelDescList_FindByLevelId(id) : nullptr;
  String mission;
  if (d) LevelDesc_GetMission(d, &mission);
  if (id == 0) std::snprintf(out, size, "none");
  else if (d && String_Text(&mission)[0]) std::snprintf(out, size, "%.40s", String_Text(&mission));
  else std::snprintf(out, size, "0x%08x", id);
}

// Test tooling: the progress the profile holds (after the front end's scan,
// what slot 0 gave back), for the runs that check it outlives the program.
bool ProfileCmd_TestProfile(bool help) {
  if (help) return true;
  const ProfileProgress& g = Profile_Get().progress;
  char current[48], furthest[48];
  ProfileCmd_LevelText(g.currentLevel, current, sizeof current);
  ProfileCmd_LevelText(g.furthestLevel, furthest, sizeof furthest);
  const ProfileStoreState& store = ProfileStore_Get();
  // The scan flag is tested first, so noProfileFile is consulted only once a scan has taken place.
  const char* slot = !store.frontEndScanned ? "not scanned" : store.noProfileFile ? "absent at the scan" : "read at the scan";
  Console_PrintfNarrow("Corvane.Test.Profile: current level %s, furthest level %s, slot 0 %s", current, furthest, slot);
  return true;
}

void ProfileCmd_Register(const char16_t* name, ConsoleNoArgFn fn) {
  // The command object is allocated here and handed to the console; nothing in this code frees it.
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}

// The profile's flags are bytes holding 0 or 1, the console's bool storage.
bool* ProfileCmd_BoolStorage(uint8_t* field) { return reinterpret_cast<bool*>(field); }

}  // namespace

void Profile_RegisterCommands() {
  ProfileCmd_Register(u"Profile.CMD.GetCurrentCoopDifficulty", &ProfileCmd_CoopDifficulty);
  ProfileCmd_Register(u"Profile.CMD.GetCurrentDifficulty", &ProfileCmd_Difficulty);
  ProfileCmd_Register(u"Profile.CMD.GetCurrentCoopDifficultyString", &ProfileCmd_CoopDifficultyString);
  ProfileCmd_Register(u"Profile.CMD.GetCurrentDifficultyString", &ProfileCmd_DifficultyString);
  ProfileCmd_Register(u"Profile.CMD.NewWeaponUnlocked", &ProfileCmd_NewWeaponUnlocked);
  // This command takes a number, so it needs the UInt form instead of ProfileCmd_Register, which
  // builds commands without arguments.
  Console_RegisterNewCommand(u"Profile.CMD.NewWeaponPop",
                             ConsoleCommand_InitUIntArg(new ConsoleCommand, u"Profile.CMD.NewWeaponPop",
                                                        &ProfileCmd_NewWeaponPop));
  ProfileCmd_Register(u"Profile.Cheat.UnlockAll", &ProfileCmd_UnlockAll);

  ProfileStoreState& store = ProfileStore_Get();
  ConsoleVariable* result = Console_RegisterVariable(u"Corvane.FE.ProfileLoadAndSaveResult", kConsoleVarInt,
                                                     ConsoleVarDesc_Int(&store.result, INT32_MIN, INT32_MAX));
  // The variable is bound to the store's own field, so it is marked read-only to keep console
  // input from overwriting the state; the same goes for the prompt flag below.
  result->readOnly = 1;
  ConsoleVariable_SetHelp(result, "0:inactive\n1:in progress\n2:complete\n3:failed\n4:canceled\n5:not needed");
  ConsoleVariable* prompt = Console_RegisterVariable(u"Corvane.FE.ProfileAutosaveNeedPrompt", kConsoleVarBool,
                                                     ConsoleVarDesc_Bool(&store.autosaveNeedPrompt));
  prompt->readOnly = 1;

  // The key-binding commands come next in this pass; the control options
  // of the shell register them at start-up.

  ProfileCmd_Register(u"Profile.CMD.IsSaveInProgress", &ProfileCmd_IsSaveInProgress);
  ProfileCmd_Register(u"Profile.CMD.IsSaving", &ProfileCmd_IsSaving);
  ProfileCmd_Register(u"Profile.CMD.Control.Save", &ProfileCmd_Save);
  ProfileCmd_Register(u"Profile.CMD.Control.Load", &ProfileCmd_Load);
  ProfileCmd_Register(u"Profile.CMD.Control.IsControllerPluggedIn", &ProfileCmd_ControllerPluggedIn);

  // Must stay a reference to the static profile: the console keeps the field addresses, and those
  // of a local copy would dangle after this function returns. These three variables are not marked
  // read-only, and a write through them goes straight to the live progress, past the comparison in
  // Profile_SetProgress.
  ProfileProgress& p = Profile_Get().progress;
  Console_RegisterVariable(u"Profile.TutorialsEnabled", kConsoleVarBool,
                           ConsoleVarDesc_Bool(ProfileCmd_BoolStorage(&p.tutorialsEnabled)));
  Console_RegisterVariable(u"Profile.DisplayObjectiveMarkers", kConsoleVarBool,
                           ConsoleVarDesc_Bool(ProfileCmd_BoolStorage(&p.displayObjectiveMarkers)));
  Console_RegisterVariable(u"Profile.HideAdsOnStartup", kConsoleVarBool,
                           ConsoleVarDesc_Bool(ProfileCmd_BoolStorage(&p.hideAdsOnStartup)));
  ProfileCmd_Register(u"Corvane.Test.Profile", &ProfileCmd_TestProfile);
}

// Drops any remaining hold, so the next ProfileCmd_IsSaving answers "1" only if a save is really
// running.
void ProfileCommands_Reset() { g_profileCmdSavingTimer = 0.0f; }
