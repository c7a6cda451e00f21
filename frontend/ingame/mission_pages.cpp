/*
 * Supplies the console commands of the game-over, mission-complete and pause pages, which print
 * their answers to the console for the page to show. The mission-complete commands choose three
 * statistic ids from the game type, then print their names, the local values or a combined value.
 * The pause commands send pause requests through the player manager, and the frame step closes the
 * page once nobody is paused any more. Level result, end statistics and the pause flag are read
 * from the game flow's shared variables, and nothing is cached here between calls.
 */
#include "frontend/ingame/mission_pages.h"

#include <cmath>
#include <cstdio>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "frontend/ingame/map_objectives_page.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/checkpoint.h"
#include "game/flow/core_commands.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "foundation/time/clock.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/gui_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_player_managers.h"
#include "game/flow/services/game_multiplayer_stats.h"
#include "gui/elements/menu_fmv.h"
#include "gui/manager/gui_menu.h"
#include "gui/widgets/menu_widget.h"
#include "hud/pages/in_game_pages.h"
#include "resources/services/movie_service.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kEndMenuTable = 0x0033155Fu;
// The movie page and its movie element's slot.
constexpr uint32_t kMoviePageIndex = 12, kMovieSlot = 77;
constexpr uint32_t kMenuFmvTypeId = 1006;
constexpr uint32_t kDistanceStat = 1016;
constexpr uint32_t kDistanceLevel = 0x819A09BEu;
constexpr uint32_t kDistanceEvent = 0xE8CA4660u;

void EndRegister(const char16_t* name, ConsoleCommand* command) {
  // The first command registered under a name stays; a later one is deleted here, since the
  // console has not taken it over. This makes the three register functions repeatable.
  if (!Console_FindCommand(name)) Console_RegisterNewCommand(name, command);
  else delete command;
}
void NoArg(const char16_t* name, ConsoleNoArgFn fn) { EndRegister(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn)); }
void IntArg(const char16_t* name, ConsoleIntArgFn fn) {
  EndRegister(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn));
}

bool SinglePlayer() { return GameType_IsSinglePlayer(); }
// Whatever is neither single-player nor adversarial counts as co-op, so a new game type falls in
// here unless GameType_IsAdversarial covers it.
bool Coop() { return !SinglePlayer() && !GameType_IsAdversarial(); }
bool Cleared() { return GameFlow_Vars().levelEnd.result == 1; }

void PrintMenuText(uint32_t key) {
  // Key 0 stands for no text and skips the lookup. That case and a key missing from the table both
  // print an empty line rather than nothing.
  const char16_t* t = key ? TextTable_Find(kEndMenuTable, key) : nullptr;
  Console_Print(t ? t : u"");
}

// The text goes through "%s" instead of being the format itself, because a formatted statistic may
// hold a percent sign, as in "45 %".
void PrintNarrow(const char* text) { Console_PrintfNarrow("%s", text); }

void Columns(uint32_t out[3]) { MissionComplete_StatColumns(GameType_Current(), SinglePlayer(), out); }

// The display name of a statistic, or an empty line.
void PrintStatName(uint32_t id) {
  const char16_t* name = id ? GameMultiplayerStats_Get()->Stats_GetName(id) : nullptr;
  Console_Print(name ? name : u"");
}

bool Nothing(bool) { return true; }
bool Print(bool help, bool yes) {
  if (!help) Console_Print(yes ? u"1" : u"0");
  return true;
}

// ---- game over
bool GameOverTitle(int32_t, bool, bool) { return false; }
// With no failure text set, this returns false and prints nothing, unlike PrintMenuText, which
// would print an empty line.
bool GameOverSubtitle(int32_t, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const uint32_t key = HudScreen_State().failureValue;
  if (!key) return false;
  PrintMenuText(key);
  return true;
}

// ---- mission complete
bool CompleteInit(bool help) {
  if (help) return true;
  // The level path the game goes on with stays the game flow's: the page
  // does not set it back to the level just played.
  const uint32_t level = Level_CurrentId();
  // Only this one level reports its distance. The event receives the same rounded figure twice, as
  // an integer and as a float.
  if (level == kDistanceLevel) {
    const float distance = float(Stats_GetValue(kDistanceStat, false, false, false));
    const int32_t rounded = distance > 0.0f ? int32_t(std::ceil(distance)) : int32_t(distance);
    GameMultiplayerStats_Get()->AchievementEvent_Dispatch(kDistanceEvent, rounded, float(rounded));
  }
  return true;
}

bool CompleteTitle(int32_t, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const char16_t* failed = TextTable_Find(kEndMenuTable, 0x7E1E54ECu);
  // The failure title needs three things: a multiplayer game, a level that was not cleared and a
  // failure text in the table. Otherwise the general title is used, and if that is missing too,
  // the literal below.
  if (!SinglePlayer() && !Cleared() && failed) {
    Console_Print(failed);
    return true;
  }
  const char16_t* title = TextTable_Find(kEndMenuTable, 0x17259534u);
  Console_Print(title ? title : u"Mission Success / Failed");
  return true;
}

bool CompleteSubtitle(int32_t, bool noArgument, bool help) {
  if (help || noArgument) return true;
  const HudScreenState& s = HudScreen_State();
  // A success text wins even when the level was not cleared. After it, an uncleared multiplayer
  // game shows its failure text or a fixed fallback key, and everything else gets an empty line.
  if (s.successValue) PrintMenuText(s.successValue);
  else if (!SinglePlayer() && !Cleared()) PrintMenuText(s.failureValue ? s.failureValue : 0xC12B4DA7u);
  else Console_Print(u"");
  return true;
}

bool MissionCleared(bool help) { return Print(help, Cleared()); }
bool ContinueToNextLevel(bool help) {
  if (!help) Checkpoint_RequestRestart(2);
  return true;
}

bool RandomStatName(int32_t i, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (i < 0 || i > 2) return false;
  PrintStatName(GameFlow_Vars().endStatCodes[i]);
  return true;
}

bool RandomStatValue(int32_t i, bool noArgument, bool help) {
  if (help || noArgument) return true;
  // The comparison is exact, so the blank is printed just while the timer holds 5.0 itself. It
  // comes before the range check, so during that time an index outside 0 to 2 prints a blank as
  // well.
  if (GameFlow_Vars().endStatTimer == 5.0f) {
    Console_Print(u" ");
    return true;
  }
  if (i < 0 || i > 2) return false;
  const uint32_t id = GameFlow_Vars().endStatCodes[i];
  // 32 bytes are ample: the longest distance text, "-2147483648 m", has 13 characters, and the
  // longest time, "596523:14:07", has 12.
  char text[32];
  MissionComplete_FormatStat(id, Stats_GetValue(id, false, false, false), text, sizeof(text));
  PrintNarrow(text);
  return true;
}

bool StatHeaders(int32_t column, bool noArgument, bool help) {
  if (help || noArgument) return true;
  uint32_t ids[3];
  Columns(ids);
  // A column outside 0 to 2 must not index ids; it prints an empty header and still returns true.
  if (column < 0 || column > 2) Console_Print(u"");
  else PrintStatName(ids[column]);
  return true;
}

bool CombinedStatHeaders(int32_t column, bool noArgument, bool help) {
  if (help || noArgument) return true;
  uint32_t ids[3];
  Columns(ids);
  const uint32_t id = column >= 0 && column <= 2 ? ids[column] : 0;
  // Statistics 1012 and 1014 have no combined value, so their headers stay blank to match
  // MissionComplete_PrintCombinedStat. Statistic 1011 is shown under the name of 1072. For game
  // type 0, whose columns are 1011, 1012 and 1014, the headers are the name of 1072 and two
  // blanks.
  if (id == 1012 || id == 1014) Console_Print(u"");
  else PrintStatName(id == 1011 ? 1072 : id);
  return true;
}

bool PlayerName(int32_t i, bool noArgument, bool help) {
  if (help || noArgument) return true;
  if (i == 0 || i == 1) Console_Print(GameFlow_Vars().playerNames[i]);
  return false;
}

bool Stat(int32_t player, bool noArgument, bool help, uint32_t column) {
  // Every negative player index is folded into the single value 0xFFFFFFFF.
  if (!help && !noArgument) MissionComplete_PrintStat(player < 0 ? 0xFFFFFFFFu : uint32_t(player), column);
  return true;
}
bool Stat1(int32_t p, bool n, bool h) { return Stat(p, n, h, 0); }
bool Stat2(int32_t p, bool n, bool h) { return Stat(p, n, h, 1); }
bool Stat3(int32_t p, bool n, bool h) { return Stat(p, n, h, 2); }
bool Combined(bool noArgument, bool help, uint32_t column) {
  if (!help && !noArgument) MissionComplete_PrintCombinedStat(column);
  return true;
}
bool Combined1(int32_t, bool n, bool h) { return Combined(n, h, 0); }
bool Combined2(int32_t, bool n, bool h) { return Combined(n, h, 1); }
bool Combined3(int32_t, bool n, bool h) { return Combined(n, h, 2); }
bool CompleteOpen(bool help) { return Print(help, GuiService_Get()->GUIMenu_IsPageOpen(kMissionCompletePageId)); }

// ---- pause
bool LocalRecord() { return GamePlayerControllers_Get()->LocalControllerExists(); }
void RequestPause(bool pause) {
  // Without a local controller the request is dropped silently, so callers cannot tell from here
  // whether it was sent.
  if (LocalRecord()) GameMultiplayerPlayerManagers_Get()->PlayerManager_RequestPause(pause);
}
// Gives RequestPause(true) the argument-free shape that the popup callback needs.
void PauseAgain() { RequestPause(true); }

bool PauseInit(bool help) {
  if (!help && !SinglePlayer()) FrontEndService_Get()->FrontendMP_CloseOverlayPage();
  return true;
}
bool PauseUpdate(bool help) {
  if (!help) PausePage_Update();
  return true;
}
bool PauseDeInit(bool help) {
  if (help) return true;
  ProfileOp_RequestByKey(0);
  HudScreen_Update();
  return true;
}
bool PauseBackRequest(bool help) {
  if (help) return true;
  // The pause is lifted first. In co-op a popup then opens with PauseAgain as its callback, which
  // asks for the pause again when it is invoked.
  RequestPause(false);
  if (Coop()) FrontEndPopup_OpenFn(0xA3560DB8u, kEndMenuTable, 2, nullptr, &PauseAgain, 0x50);
  return true;
}
bool PauseScore(bool help) {
  if (!help) Console_Printf(u"%d", Stats_GetValue(1011, false, false, false));
  return true;
}
bool PauseMapRequest(bool help) {
  if (!help) GuiService_Get()->GUIMenu_OpenPage(kMapAndObjectivesPageId, 0, 1, true);
  return true;
}
bool PausePhotoRequest(bool help) {
  if (help) return true;
  // Leaving for photo mode takes the same path as going back, so the pause request is lifted and a
  // co-op game opens the same popup. The flag is set after that.
  PauseBackRequest(false);
  HudScreen_State().pausePhotoRequest = 1;
  return true;
}
bool PauseOpen(bool help) { return Print(help, HudScreen_State().open != 0); }
// Whether the widget of that id is a widget holding the focus.
bool PauseWidgetFocused(uint32_t id) {
  MenuElement* e = GUIMenu_FindWidgetById(id);
  // The type check has to precede the cast: reading hasFocus from an element that is not a widget
  // would read foreign memory.
  return e && MenuElement_IsWidget(e) && static_cast<MenuWidget*>(e)->hasFocus;
}
bool PauseShowBackOnly(bool help) {
  if (help) return true;
  bool backOnly = false;
  if (PauseWidgetFocused(kPauseBackOnlyWidgets[0]) || PauseWidgetFocused(kPauseBackOnlyWidgets[1])) {
    const LobbyMenuState& lobby = LobbyMenus_State();
    // With one of the two widgets focused, the answer is 1 unless the selected lobby row holds a
    // player who is not local. An empty row or the local player's own row gives 1; another
    // player's row gives 0.
    backOnly = !(lobby.selectedHasPlayer && !lobby.selectedIsLocal);
  }
  return Print(false, backOnly);
}
bool PauseSendRequest(bool help) {
  if (!help && !SinglePlayer()) RequestPause(true);
  return true;
}

}  // namespace

// Looks the columns up by game type modulo 16, so type 17 reads row 1. Rows 4 to 13 are empty
// braces, which the language fills with zeros, so those types show nothing.
void MissionComplete_StatColumns(uint32_t gameType, bool singlePlayer, uint32_t out[3]) {
  static const uint32_t kColumns[16][3] = {
      {1011, 1012, 1014}, {1004, 1025, 1027}, {1011, 1032, 1007}, {1011, 1022, 0}, {}, {}, {}, {}, {}, {}, {}, {},
      {},                 {},                 {1011, 1012, 1014}, {1011, 1012, 1014}};
  const uint32_t* row = kColumns[gameType % 16];
  for (int i = 0; i < 3; ++i) out[i] = row[i];
  // In single-player, type 1 swaps its last column: 1004, 1025, 1027 becomes 1004, 1025, 1034.
  if (singlePlayer && gameType % 16 == 1) out[2] = 1034;
}

void MissionComplete_FormatStat(uint32_t id, int32_t value, char* out, uint32_t capacity) {
  if (id == 1016) std::snprintf(out, capacity, "%d m", value);
  else if (id == 1023) {
    // Negative seconds count as 0. The value 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60
    // = 5, so "01:02:05". Hours are not wrapped at 24 and may take more than two digits.
    const int32_t s = value < 0 ? 0 : value;
    std::snprintf(out, capacity, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  } else if (id == 1034) std::snprintf(out, capacity, "%d %%", value);
  else std::snprintf(out, capacity, "%d", value);
}

int32_t MissionComplete_Combine(uint32_t id, const int32_t* values, uint32_t count) {
  // Starting from 0 means no players give 0, and the maximum taken for 1025 cannot fall below 0.
  // The values 3, 7 and 5 give 7 for 1025 and 15 for other ids.
  int32_t combined = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (id == 1025) combined = values[i] > combined ? values[i] : combined;
    else combined += values[i];
  }
  return combined;
}

// Without a lobby session every player is the local player, whose values
// are the statistics block's.
void MissionComplete_PrintStat(uint32_t, uint32_t column) {
  uint32_t ids[3];
  Columns(ids);
  // The column test comes first, so ids is not read past its end. Id 0 marks an unused column.
  if (column >= 3 || ids[column] == 0) {
    Console_Print(u"");
    return;
  }
  Console_Printf(u"%d", Stats_GetValue(ids[column], false, false, false));
}

void MissionComplete_PrintCombinedStat(uint32_t column) {
  uint32_t ids[3];
  Columns(ids);
  const uint32_t id = column < 3 ? ids[column] : 0;
  if (id == 0 || id == 1012 || id == 1014) {
    Console_Print(u"");
    return;
  }
  const uint32_t players = NetService_Get()->LobbyPlayerCount();
  int32_t values[16];
  // The values array holds 16 entries, so a larger lobby count is cut to 16. With no lobby players
  // nothing is read and the combined value prints as 0.
  const uint32_t n = players < 16 ? players : 16;
  for (uint32_t i = 0; i < n; ++i) values[i] = Stats_GetValue(id, false, false, false);
  Console_Printf(u"%d", MissionComplete_Combine(id, values, n));
}

bool PausePage_MovieOver(const MenuElement* element) {
  // The type id is what makes the cast below to MenuFmv valid, so it is tested first.
  if (!element || element->typeId != kMenuFmvTypeId) return false;
  const int32_t state = GuiService_Get()->MenuMovie_State(static_cast<const MenuFmv*>(element)->cacheId);
  // The negative case is tested before the casts, since an unsigned -1 would become a huge state
  // number.
  return state < 0 || uint32_t(state) == kFmvFinished || uint32_t(state) == kFmvFailed;
}

void PausePage_Update() {
  GuiService* gui = GuiService_Get();
  // The movie page asks to go on once its movie is over.
  if (HudScreen_State().current == kMoviePageIndex &&
      PausePage_MovieOver(InGamePage_GetCachedElement(kMovieSlot, kMoviePageIndex, false)))
    RequestPause(false);
  // A single-player game's pause is the game flow's own flag.
  const bool anyPaused = PlayerInfo_AnyPaused() || (SinglePlayer() && GameFlow_Vars().pauseFlag != 0);
  // The page closes itself once no pause is left, except while the final mission-complete page is
  // open.
  if (!anyPaused && !gui->GUIMenu_IsPageOpen(kFinalMissionCompletePageId)) {
    // Boxes still up (or a popup that closed this frame) are closed first;
    // the pause page closes on a later update.
    const uint32_t destroyed = FrontEndPopup_LastDestroyedFrame();
    // A frame of 0 means no popup has been destroyed yet. If a popup was destroyed in frame 900,
    // an update in frame 900 closes the message boxes, and the pause page can close in frame 901
    // if no box is still queued.
    if (gui->MessageBox_AnyQueued() || (destroyed != 0 && destroyed == FrameClock_Get().frameCounter))
      gui->MessageBox_CloseAll();
    else
      HudScreen_CloseCurrent(false);
  }
  // Set again on each update, so the flag drops as soon as the pause ends. Adversarial games pass
  // false here.
  Core_SetOtherPlayerResumed((SinglePlayer() || Coop()) && anyPaused && PlayerInfo_AnyOtherPaused());
}

void GameOverPage_Register() {
  NoArg(u"Frontend.InGame.GameOver.OnInit", &Nothing);
  NoArg(u"Frontend.InGame.GameOver.OnUpdate", &Nothing);
  NoArg(u"Frontend.InGame.GameOver.OnDeInit", &Nothing);
  IntArg(u"FrontEnd.InGame.GameOver.PopulateTitleText", &GameOverTitle);
  IntArg(u"FrontEnd.InGame.GameOver.PopulateSubtitleText", &GameOverSubtitle);
}

void MissionCompletePage_Register() {
  NoArg(u"Frontend.InGame.MissionComplete.OnInit", &CompleteInit);
  NoArg(u"Frontend.InGame.MissionComplete.OnUpdate", &Nothing);
  NoArg(u"Frontend.InGame.MissionComplete.OnDeInit", &Nothing);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateTitleText", &CompleteTitle);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateSubtitleText", &CompleteSubtitle);
  NoArg(u"FrontEnd.InGame.MissionComplete.MissionCleared", &MissionCleared);
  NoArg(u"FrontEnd.InGame.MissionComplete.ContinueToNextLevel", &ContinueToNextLevel);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateRandomStatName", &RandomStatName);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateRandomStatValue", &RandomStatValue);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateStatHeaders", &StatHeaders);
  IntArg(u"FrontEnd.InGame.MissionComplete.PopulateCombinedStatHeaders", &CombinedStatHeaders);
  IntArg(u"Frontend.InGame.MissionComplete.PopulatePlayerName", &PlayerName);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateStat1", &Stat1);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateStat2", &Stat2);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateStat3", &Stat3);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateCombinedStat1", &Combined1);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateCombinedStat2", &Combined2);
  IntArg(u"Frontend.InGame.MissionComplete.PopulateCombinedStat3", &Combined3);
  NoArg(u"Frontend.InGame.MissionComplete.IsOpen", &CompleteOpen);
}

// OnBack itself does nothing; the work of leaving the page hangs on OnBackRequest. Closing follows
// from OnUpdate, which sees that the pause is gone.
void PausePage_Register() {
  NoArg(u"Frontend.InGame.Pause.OnInit", &PauseInit);
  NoArg(u"Frontend.InGame.Pause.OnUpdate", &PauseUpdate);
  NoArg(u"Frontend.InGame.Pause.OnDeInit", &PauseDeInit);
  NoArg(u"Frontend.InGame.Pause.OnBack", &Nothing);
  NoArg(u"Frontend.InGame.Pause.OnBackRequest", &PauseBackRequest);
  NoArg(u"Frontend.InGame.Pause.LocalPlayerScore", &PauseScore);
  NoArg(u"Frontend.InGame.Pause.OnMapObjectivesRequest", &PauseMapRequest);
  NoArg(u"Frontend.InGame.Pause.OnPhotoModeRequest", &PausePhotoRequest);
  NoArg(u"Frontend.InGame.Pause.IsOpen", &PauseOpen);
  NoArg(u"Frontend.InGame.Pause.ShowBackOnly", &PauseShowBackOnly);
  NoArg(u"Frontend.InGame.Pause.SendPauseRequestMessage", &PauseSendRequest);
}
