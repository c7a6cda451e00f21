/*
 * Lets the host edit a copy of the multiplayer settings record through console commands and
 * variables, and keeps the list rows, sliders and limits in step with it. Data moves in two
 * directions: ServerSettings_Apply loads a record into the edit copy and derives the rows from it,
 * while ServerSettingsPage_ApplyIndexChanges takes changed rows and derives the type, level and
 * limits. Both share one page state, whose change flags tell a user's row change from a row set by
 * the page. Create copies the edit record over the active one before it asks for a lobby; Cancel
 * reloads the active record over the edits. Registration must run first, since it binds the row
 * variables and their change flags to the page state.
 */
#include "frontend/multiplayer/server_settings_page.h"

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_popups.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_lists.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_list.h"
#include "gui/widgets/menu_slider.h"

namespace {

// The console variables registered below point straight at these fields, so a console write is
// seen by the next page update.
ServerSettingsPageState g_ssPage;

// Indexed by game type 0 to 13, each row holding maximum, default and slider step. Type 9, for
// instance, allows up to 180, starts at 15 and moves in steps of 3.
const ScoreLimitEntry kScoreLimits[14] = {
    {1000000, 0, 1000}, {1000000, 0, 1000}, {1000000, 0, 1000}, {1000000, 0, 1000}, {200, 100, 5},
    {200, 25, 5},       {20000, 10000, 500}, {20000, 2000, 100}, {50, 10, 1},        {180, 15, 3},
    {180, 30, 3},       {5000, 500, 100},    {50, 10, 1},        {100, 50, 5},
};

ServerSettings* SsEdit() { return ServerSettings_Frontend(); }

bool SsAdversarial() { return !GameType_IsSinglePlayer() && GameType_IsFrontEndAdversarial(); }

// Level lists by kind: the co-op kinds 0..3 have their own lists and a
// negative kind the whole co-op list; the adversarial kinds 4 and 5 have
// their own, 6..10 and negative kinds the whole adversarial list. Other
// kinds count no levels.
uint32_t SsCoopCount(int32_t type) {
  static const uint32_t kLists[4] = {2, 5, 6, 4};
  // Negative kinds must leave before the lookup, which tests just the upper end of the table.
  if (type < 0) return LevelList_Count(3);
  return type <= 3 ? LevelList_Count(kLists[type]) : 0;
}
uint32_t SsAdversarialCount(int32_t type) {
  if (type == 4) return LevelList_Count(9);
  if (type == 5) return LevelList_Count(8);
  // Kinds 11 to 13 count 0 here, so ServerSettings_Apply finds no valid row for them and takes row
  // 0 with the first level.
  if (type < 0 || (type >= 6 && type <= 10)) return LevelList_Count(7);
  return 0;
}

// Callers write the integer member of the variable's range, so a variable of another type is
// treated as absent.
ConsoleVariable* SsVar(const char16_t* name) {
  ConsoleVariable* v = Console_FindVariable(name);
  return v && v->type == kConsoleVarInt ? v : nullptr;
}
// Changes just the variable's upper bound. The stored score limit is left to the caller, which
// sets or corrects it beside this call.
void SsSetScoreMaximum(int32_t maximum) {
  if (ConsoleVariable* v = SsVar(u"Frontend.ServerSettings.ScoreLimit")) v->desc.max.i = maximum;
}
void SsSetPlayerRange() {
  if (ConsoleVariable* v = SsVar(u"Frontend.ServerSettings.MaxPlayers")) {
    v->desc.min.i = 2;
    v->desc.max.i = 16;
  }
}
// The type id is checked before the downcast; a missing page, a missing widget or another kind of
// widget all give null.
MenuSlider* SsSlider(uint32_t id) {
  MenuPage* page = GUIMenu_FindPage(kServerSettingsPageId);
  MenuElement* e = page ? MenuPage_FindWidget(page, id) : nullptr;
  return e && e->typeId == 2003 ? static_cast<MenuSlider*>(e) : nullptr;
}
void SsSetScoreStep(int32_t step) {
  // With the page closed the step is dropped, not remembered.
  if (!GUIMenu_IsPageOpen(kServerSettingsPageId)) return;
  if (MenuSlider* s = SsSlider(kServerSettingsScoreSlider)) MenuSlider_SetStep(s, float(step));
}
MenuListBox* SsList(uint32_t id) {
  MenuElement* e = GUIMenu_FindWidgetById(id);
  return e && (e->typeId == 2010 || e->typeId == 2012) ? static_cast<MenuListBox*>(e) : nullptr;
}
// Moves a list's selection without raising the change flags. fromTop also rewinds the scrolling,
// for a freshly loaded record; without it the list keeps its scroll position as a starting point.
void SsSelectRow(uint32_t id, int32_t row, bool fromTop) {
  MenuListBox* l = SsList(id);
  if (!l) return;
  if (fromTop) l->scrollTarget = l->scrollPosition = 0;
  // Saved before the selection is overwritten, or the old row would be lost.
  l->previousSelection = l->selection;
  l->selection = row;
  if (!(l->listFlags & kListCentred)) MenuListBox_ScrollToSelection(l);
}

// The selection flags follow the game type, with the rules some types
// fix.
void SsFollowType() {
  ServerSettings* e = SsEdit();
  const int32_t t = e->GameType;
  g_ssPage.isTagHarvest = t == 9 || t == 10;
  g_ssPage.isDomination = t == 11;
  g_ssPage.isKtf = t == 8;
  if (t == 12) {
    e->FixedFlags = false;
    e->TimeLimitMins = 0;
    // Type 12 needs a score limit of at least 1; a non-zero limit stays as it is.
    if (e->ScoreLimit == 0) e->ScoreLimit = 1;
  } else if (t == 13) {
    e->Tagging = false;
  }
}

uint32_t SsLevelAt(int32_t index, int32_t type) {
  // A negative row would turn into a huge index in the unsigned casts below, so it yields level 0
  // first.
  if (index < 0) return 0;
  return SsAdversarial() ? LevelList_IdAt(uint32_t(index), type) : LevelList_CoopIdAt(uint32_t(index), type);
}

// The type whose no-cross rule applies: the edit type up to 13, the live
// type for 14, none above.
int32_t SsEffectiveType() {
  const int32_t t = SsEdit()->GameType;
  if (t == 14) return ServerSettings_Active()->GameType;
  return t <= 13 ? t : -1;
}
void SsNoCrossRule() {
  const int32_t t = SsEffectiveType();
  // The rule only ever clears the flag: types 4 and 6 keep the host's choice, and -1 counts as not
  // allowed.
  if (t != 4 && t != 6) SsEdit()->NoCross = false;
}

// The output buffer must hold kServerSettingsTextLength characters. Longer text is cut to leave
// room for the terminator, and null text gives an empty string.
void SsCopyText(char16_t* out, const char16_t* text) {
  uint32_t i = 0;
  for (; text && text[i] && i < kServerSettingsTextLength - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

// The text is passed as an argument, not as the format, so a percent sign in a name prints as it
// is.
void SsPrintWide(const char16_t* text) { Console_Printf(u"%s", text ? text : u""); }

// ---- commands

bool SsInit(bool help) {
  if (help) {
    Console_PrintfNarrow("Initialise settings for lobby creation and altering existing lobby settings.");
    return true;
  }
  // An existing lobby keeps its settings; they are reset only when there is none to alter.
  if (!NetService_Get()->LobbyExists()) LobbyMenusHooks_Get()->LobbyMenus_ResetServerSettings();
  if (GUIMenu_FindPage(kServerSettingsPageId))
    if (MenuSlider* s = SsSlider(kServerSettingsPlayersSlider)) MenuSlider_SetStep(s, 2.0f);
  ServerSettings_Apply(ServerSettings_Active());
  ServerSettingsPage_ApplyIndexChanges();
  return true;
}
bool SsUpdate(bool) {
  ServerSettingsPage_ApplyIndexChanges();
  return true;
}
bool SsNothing(bool) { return true; }
bool SsCreate(bool help) {
  if (help) {
    Console_PrintfNarrow("Initialise lobby, assign game settings and trigger lobby creation.");
    return true;
  }
  NetService* net = NetService_Get();
  const uint32_t bandwidth = net->MeasuredBandwidth();
  // A reading of 0 passes the check; only a non-zero reading below the minimum opens the popup and
  // stops before any lobby work.
  if (bandwidth != 0 && bandwidth < net->MinimumHostBandwidth()) {
    FrontendPopups_Get()->FrontEndPopup_Open(kServerSettingsBandwidthText, 3347807u, 0, nullptr, nullptr, 0);
    return true;
  }
  LobbyMenusHooks* lobby = LobbyMenusHooks_Get();
  lobby->LobbyMenus_Initialise();
  lobby->LobbyMenus_SetSessionKind();
  // Must come before the copy. With edit type 14 the rule reads the active record's type: if that
  // is 4, NoCross is kept, but after the copy the active type would be 14 and the flag would be
  // cleared.
  SsNoCrossRule();
  // The active record has to hold the edits before the lobby is created.
  ServerSettings_Copy(ServerSettings_Active(), SsEdit());
  lobby->LobbyMenus_CreateLobby();
  return true;
}
bool SsAccept(bool) {
  SsNoCrossRule();
  return true;
}
bool SsCancel(bool) {
  // Overwrites the edit copy with the active record, which drops the host's pending changes.
  ServerSettings_Apply(ServerSettings_Active());
  ServerSettingsPage_ApplyIndexChanges();
  return true;
}
bool SsAcceptName(const char16_t* text, bool, bool help) {
  if (help) return true;
  SsCopyText(SsEdit()->LobbyName, text);
  return true;
}
bool SsAcceptPassword(const char16_t* text, bool, bool help) {
  if (help) return true;
  SsCopyText(SsEdit()->LobbyPassword, text);
  return true;
}
// Turns a list row into a game type name. Co-op rows 0 to 3 are types 0 to 3; adversarial rows 0
// to 9 are types 4 to 13, so row 2 names type 6. A false result means the row has no entry.
bool SsGameTypeList(uint32_t row, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const bool single = GameType_IsSinglePlayer();
  const bool adversarial = SsAdversarial();
  if (!single && !adversarial && row <= 3) {
    SsPrintWide(GameType_GetDisplayName(int32_t(row)));
    return true;
  }
  if (adversarial && row <= 9) {
    // Row 7 would be type 11, which is not offered in this list.
    if (row == 7) return false;
    SsPrintWide(GameType_GetDisplayName(int32_t(row) + 4));
    return true;
  }
  Console_Print(u"");
  return false;
}
bool SsMapList(uint32_t row, bool, bool help) {
  if (help) return true;
  const int32_t t = SsEdit()->GameType;
  const bool adversarialList = GameType_IsSinglePlayer() || SsAdversarial();
  const uint32_t level = adversarialList ? LevelList_IdAt(row, t) : LevelList_CoopIdAt(row, t);
  // The level is looked up again in the same list, and a row whose level is not found there is
  // refused.
  const int32_t at = adversarialList ? LevelList_FindByNameHash(level, t) : LevelList_FindCoopByNameHash(level, t);
  if (at < 0) return false;
  // For type 0 the list ends at the lobby's level count unless levels are unlocked.
  if (t == 0 && uint32_t(at) >= LobbyMenusHooks_Get()->LobbyMenus_GetLobbyLevelCount() && !FrontEnd_UnlockLevels())
    return false;
  SsPrintWide(Level_GetDisplayName(level));
  return true;
}
// Shared start of the two one-row map fields. True means the call is settled and the result is in
// answer; false means the caller must print row 0 itself.
bool SsMapRowGuard(uint32_t row, bool noArgument, bool help, bool* answer) {
  if (help || noArgument) {
    *answer = true;
    return true;
  }
  if (SsAdversarial() && SsEdit()->GameType < 4) {
    Console_Print(u"");
    *answer = false;
    return true;
  }
  if (row != 0) {
    *answer = false;
    return true;
  }
  return false;
}
bool SsMapGametype(uint32_t row, bool noArgument, bool help) {
  bool answer = false;
  if (SsMapRowGuard(row, noArgument, help, &answer)) return answer;
  SsPrintWide(GameType_GetDisplayName(SsEdit()->GameType));
  return true;
}
bool SsMapName(uint32_t row, bool noArgument, bool help) {
  bool answer = false;
  if (SsMapRowGuard(row, noArgument, help, &answer)) return answer;
  const uint32_t level = SsEdit()->LevelId;
  const char16_t* name = Level_GetDisplayName(level);
  // Printing the name also makes this the front end's level, so the command has a side effect; a
  // level without a name leaves the setting alone.
  if (name) Settings_SetFrontendLevel(level);
  SsPrintWide(name);
  return true;
}
bool SsIsTeamGame(bool help) {
  if (help) {
    Console_PrintfNarrow("Return true is playing a team game mode.");
    return true;
  }
  const int32_t t = SsEffectiveType();
  // The sign test comes first because -1, meaning no effective type, must not reach the unsigned
  // cast.
  Console_Print(t >= 0 && GameType_IsTeamGame(uint32_t(t)) ? u"1" : u"0");
  return true;
}
bool SsIsNoCrossAllowed(bool help) {
  if (help) {
    Console_PrintfNarrow("Return true is selected game mode is valid for no cross.");
    return true;
  }
  const int32_t t = SsEffectiveType();
  // The same two types as in SsNoCrossRule; the two places must agree, or the page would offer a
  // flag that is then cleared.
  Console_Print(t == 4 || t == 6 ? u"1" : u"0");
  return true;
}
bool SsWidgetFocused(uint32_t id, bool needState32) {
  MenuElement* e = GUIMenu_FindWidgetById(id);
  if (!e || e->typeId < 2000 || e->typeId > 3999) return false;
  const uint32_t state = static_cast<MenuWidget*>(e)->state;
  // The strict form wants the focus bit and no other state bit; the loose form accepts focus
  // combined with others.
  return needState32 ? state == kWidgetFocused : (state & kWidgetFocused) != 0;
}
bool SsShowBackOnly(bool) {
  const bool hide = SsWidgetFocused(0x4728DA60u, false) || SsWidgetFocused(0x6F683200u, false) ||
                    SsWidgetFocused(0x778FF382u, true);
  Console_Print(hide ? u"0" : u"1");
  return true;
}
bool SsPage2Init(bool) {
  // Taken once when the page opens, so a lobby created later does not change it until the next
  // init.
  g_ssPage.isCreateGame = !NetService_Get()->LobbyExists();
  return true;
}

void SsNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void SsRow(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

// Hands out the live state, not a copy, so writes through it affect the page.
ServerSettingsPageState& ServerSettingsPage_State() { return g_ssPage; }

ScoreLimitEntry ServerSettings_ScoreLimits(int32_t gameType) {
  // Type 14 is outside the table and gets zeros, which makes its maximum score 0.
  if (gameType < 0 || gameType > 13) return {0, 0, 0};
  return kScoreLimits[gameType];
}

void ServerSettings_Apply(const ServerSettings* record) {
  ServerSettings* e = SsEdit();
  // Passing the edit copy itself skips the copy but still refreshes everything derived from it.
  if (record != e) ServerSettings_Copy(e, record);
  const bool adversarial = SsAdversarial();
  const int32_t t = e->GameType;
  // Adversarial rows start at type 4, so type 6 is row 2; a type below 4 selects row 4.
  g_ssPage.gameTypeIndex = adversarial ? (t - 4 < 0 ? 4 : t - 4) : t;
  const ScoreLimitEntry limits = ServerSettings_ScoreLimits(t);
  // Compared as unsigned so that a negative limit also counts as too large. With type 9 a limit of
  // 200 exceeds 180 and becomes 15.
  if (uint32_t(e->ScoreLimit) > uint32_t(limits.maximum)) e->ScoreLimit = limits.defaultValue;
  SsSetScoreMaximum(limits.maximum);
  SsSetScoreStep(limits.step);
  SsSetPlayerRange();
  SsFollowType();
  for (uint32_t id : kServerSettingsTypeLists) SsSelectRow(id, g_ssPage.gameTypeIndex, true);
  // The map row of the edit map in the type's list, or its first level.
  int32_t& map = g_ssPage.mapIndex;
  if (!adversarial) {
    // The row left from before serves only as a validity test here; when it fails, both row and
    // level go back to the first entry.
    if (t == 0 && uint32_t(map) >= LobbyMenusHooks_Get()->LobbyMenus_GetLobbyLevelCount() &&
        !FrontEnd_UnlockLevels()) {
      map = 0;
      e->LevelId = LevelList_CoopIdAt(0, 0);
    } else if (map >= 0 && uint32_t(map) < SsCoopCount(t)) {
      // The record's level is kept and the row is found from it, not the other way round.
      map = LevelList_FindCoopByNameHash(e->LevelId, t);
    } else {
      map = 0;
      e->LevelId = LevelList_CoopIdAt(0, t);
    }
  } else if (map >= 0 && uint32_t(map) < SsAdversarialCount(t)) {
    map = LevelList_FindByNameHash(e->LevelId, t);
  } else {
    map = 0;
    e->LevelId = LevelList_IdAt(0, t);
  }
  for (uint32_t id : kServerSettingsMapLists) SsSelectRow(id, map, true);
  // Cleared last, so the next page update does not take the loaded rows for user input and replace
  // the score limit with the default.
  g_ssPage.gameTypeChanged = g_ssPage.mapChanged = 0;
}

int32_t ServerSettingsPage_ApplyIndexChanges() {
  ServerSettings* e = SsEdit();
  const bool adversarial = SsAdversarial();
  const bool typeChanged = g_ssPage.gameTypeChanged != 0;
  if (typeChanged) {
    // The inverse of the row offset in ServerSettings_Apply: adversarial row 5 becomes type 9.
    ServerSettings_SetGameType(e, g_ssPage.gameTypeIndex + (adversarial ? 4 : 0));
    const int32_t t = e->GameType;
    e->RespawnTimeSecs = (t == 8 || t == 12) ? 10 : 5;
    const ScoreLimitEntry limits = ServerSettings_ScoreLimits(t);
    SsSetScoreMaximum(limits.maximum);
    // A new type always starts from its own default, even if the old limit would fit.
    e->ScoreLimit = limits.defaultValue;
    SsSetPlayerRange();
    if (e->MaxPlayers < 2) e->MaxPlayers = 2;
    if (e->MaxPlayers > 16) e->MaxPlayers = 16;
    SsSetScoreStep(limits.step);
  }
  // The usual exit, since this runs on each page update and most find no change.
  if (!typeChanged && !g_ssPage.mapChanged) return g_ssPage.mapIndex;
  if (typeChanged) SsFollowType();
  const int32_t t = e->GameType;
  int32_t& map = g_ssPage.mapIndex;
  // A co-op type change returns to the first map. Otherwise the row number is kept and looked up
  // in the new type's list.
  if (typeChanged && !adversarial && !GameType_IsSinglePlayer()) {
    map = 0;
    e->LevelId = LevelList_CoopIdAt(0, t);
  } else {
    if (t == 0) {
      const uint32_t limit =
          FrontEnd_UnlockLevels() ? LevelList_Count(2) : LobbyMenusHooks_Get()->LobbyMenus_GetLobbyLevelCount();
      // Wraps the row using the last one followed. With 5 levels, row 5 coming from row 4 goes to
      // 0, while row -1 coming from row 0 goes to 4. An empty list gives 0.
      if (map < 0 || uint32_t(map) >= limit) map = (g_ssPage.previousMapIndex != 0 || limit == 0) ? 0 : int32_t(limit) - 1;
    }
    e->LevelId = SsLevelAt(map, t);
  }
  for (uint32_t id : kServerSettingsMapLists) SsSelectRow(id, map, false);
  // Remembered for the wrap above, so it must be the row after correction.
  g_ssPage.previousMapIndex = map;
  g_ssPage.gameTypeChanged = g_ssPage.mapChanged = 0;
  return map;
}

void ServerSettingsPage_Register() {
  SsNoArg(u"Frontend.ServerSettings.Init", &SsInit);
  SsNoArg(u"Frontend.ServerSettings.Update", &SsUpdate);
  SsNoArg(u"Frontend.ServerSettings.DeInit", &SsNothing);
  SsNoArg(u"Frontend.ServerSettings.Create", &SsCreate);
  SsNoArg(u"Frontend.ServerSettings.Accept", &SsAccept);
  SsNoArg(u"Frontend.ServerSettings.Cancel", &SsCancel);
  Console_RegisterNewCommand(u"Frontend.ServerSettings.AcceptLobbyName",
                             ConsoleCommand_InitWideStringArg(new ConsoleCommand,
                                                              u"Frontend.ServerSettings.AcceptLobbyName", &SsAcceptName));
  // The typed password is never echoed nor kept in the history.
  ConsoleCommand* password = ConsoleCommand_InitWideStringArg(
      new ConsoleCommand, u"Frontend.ServerSettings.AcceptLobbyPassword", &SsAcceptPassword);
  password->secret = 1;
  Console_RegisterNewCommand(u"Frontend.ServerSettings.AcceptLobbyPassword", password);
  SsRow(u"Frontend.ServerSettings.PopulateGameTypeList", &SsGameTypeList);
  SsRow(u"Frontend.ServerSettings.PopulateMapList", &SsMapList);
  SsRow(u"Frontend.ServerSettings.PopulateMapGametype", &SsMapGametype);
  SsRow(u"Frontend.ServerSettings.PopulateMapName", &SsMapName);
  SsNoArg(u"Frontend.ServerSettings.IsTeamGame", &SsIsTeamGame);
  SsNoArg(u"Frontend.ServerSettings.IsNoCrossAllowed", &SsIsNoCrossAllowed);
  SsNoArg(u"Frontend.ServerSettings.ShowBackOnly", &SsShowBackOnly);
  SsNoArg(u"Frontend.ServerSettings1.Init", &SsNothing);
  SsNoArg(u"Frontend.ServerSettings2.Init", &SsPage2Init);
  // The settings variables are the multiplayer rules' registration (at
  // start-up, before this one); the password among them is secret.
  if (!Console_FindVariable(u"Frontend.ServerSettings.LobbyName")) ServerSettings_RegisterFrontendVars();
  ConsoleVariable* secret = Console_FindVariable(u"Frontend.ServerSettings.LobbyPassword");
  if (secret) secret->secret = 1;
  ConsoleVariable* v = Console_RegisterVariable(u"Frontend.ServerSettings.GameTypeIndex", kConsoleVarInt,
                                                ConsoleVarDesc_Int(&g_ssPage.gameTypeIndex, 0, 100));
  // The page clears this flag but never raises it; the variable is given its address to report
  // changes. A rejected registration must not be written to.
  if (!Console_IsRejected(v)) v->changedFlag = &g_ssPage.gameTypeChanged;
  v = Console_RegisterVariable(u"Frontend.ServerSettings.MapIndex", kConsoleVarInt,
                               ConsoleVarDesc_Int(&g_ssPage.mapIndex, 0, 100));
  if (!Console_IsRejected(v)) v->changedFlag = &g_ssPage.mapChanged;
  Console_RegisterVariable(u"Frontend.ServerSettings.IsTagHarvestSelected", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_ssPage.isTagHarvest));
  Console_RegisterVariable(u"Frontend.ServerSettings.IsKTFSelected", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_ssPage.isKtf));
  Console_RegisterVariable(u"Frontend.ServerSettings.IsDominationSelected", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_ssPage.isDomination));
  Console_RegisterVariable(u"Frontend.ServerSettings.IsCreateGame", kConsoleVarBool,
                           ConsoleVarDesc_Bool(&g_ssPage.isCreateGame));
}
