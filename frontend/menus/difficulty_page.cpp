/*
 * Connects console commands to the difficulty pages' widgets, stores the player's choice in the
 * profile and starts the chosen level. Small command wrappers deal with the help flag and missing
 * arguments, then hand over to the DifficultyPage functions. The update step copies the widget
 * focus into one shared page state, which the console variables point to. Pressing the start
 * button leads to the session pages, to the tutorial question or straight to the level, and both
 * answers to the question end in the same start path. Command and variable names appear once for
 * registration and again in the lists used for removal, so the two must agree.
 */
#include "frontend/menus/difficulty_page.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/containers/string.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_lobby.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/controller/frontend_net_link.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/profile_store.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/gui_menu.h"
#include "gui/movies/fmv_player.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/menu_list.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kDiffMenuTable = 0x0033155Fu;
// The type numbers are checked before each cast to a widget class, because static_cast itself
// checks nothing at run time.
constexpr uint32_t kDiffButtonType = 2001;
constexpr uint32_t kDiffListBoxType = 2010;

// Rows are aspects and columns are levels, the reverse of the argument order of
// Difficulty_GetPresetId.
const uint32_t kDiffPresets[3][3] = {
    {0x6D88C8EAu, 0x3C525A5Du, 0x6D8A25D3u},
    {0xE80DDB51u, 0x29DC6F04u, 0xE80F383Au},
    {0xD55CAD5Au, 0xFEBEE2CDu, 0xD55E0A43u},
};
// The position in this table is the list entry and also the index of the matching preset button,
// so its order ties the lists, the buttons and the ids together.
const uint32_t kDiffLevelIds[3] = {kDifficultyEasy, kDifficultyMedium, kDifficultyHard};

DifficultyPageState g_page;

// Returns the widget only if it exists on the page, has the expected type and holds the focus;
// null covers all other cases.
MenuWidget* DiffSelectedWidget(MenuPage* page, uint32_t id, uint32_t type) {
  MenuElement* e = MenuPage_FindWidget(page, id);
  if (!e || e->typeId != type) return nullptr;
  MenuWidget* w = static_cast<MenuWidget*>(e);
  return w->hasFocus ? w : nullptr;
}

// Searches the page that has the focus now, not a fixed one. While another page has the focus, a
// list box of the custom page is normally not found, and reads and writes then fall through.
MenuListBox* DiffListBoxOnFocusedPage(uint32_t id) {
  MenuPage* page = GUIMenu_FindPage(GUIMenu_GetFocusedPageId());
  MenuElement* e = page ? MenuPage_FindWidget(page, id) : nullptr;
  return e && e->typeId == kDiffListBoxType ? static_cast<MenuListBox*>(e) : nullptr;
}

// A list box that is not found reads as entry 0, which Difficulty_IdOfEntry turns into easy.
int32_t DiffGetListSelection(uint32_t id) {
  MenuListBox* list = DiffListBoxOnFocusedPage(id);
  return list ? list->selection : 0;
}

void DiffSetListSelection(uint32_t id, int32_t entry) {
  MenuListBox* list = DiffListBoxOnFocusedPage(id);
  if (!list) return;
  list->Update(FrameClock_Get().frameDelta);
  // The old selection has to be saved before the new one replaces it, and scrolling comes last
  // because it works from the list's current selection.
  list->previousSelection = list->selection;
  list->selection = entry;
  MenuListBox_ScrollToSelection(list);
}

// The intro is played only when FrontEnd_BackToMenu gives 0 and the first campaign level is
// selected; a challenge has a negative selectedLevel and so skips it. The movie is requested
// before the level is started.
void DiffStartAtOnce() {
  if (FrontEnd_BackToMenu() == 0 && SinglePlayerPages_State().selectedLevel == 0)
    Fmv_PlayFullscreenCommand(u"Intro -skip=2", false, false);
  SinglePlayer_StartSelectedLevel();
}

// ---- commands

void DiffCommand(const char16_t* name, ConsoleCommand* command) { Console_RegisterNewCommand(name, command); }
// The name is passed both to the command and to the registration. The pointer is not kept here;
// removal later finds the command by its name.
void DiffNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  DiffCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void DiffUIntArg(const char16_t* name, ConsoleUIntArgFn fn) {
  DiffCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

bool DiffOnInit(bool help) {
  if (!help) DifficultyPage_FocusButtonFor(SinglePlayer_DifficultyGroup().id);
  return true;
}
bool DiffOnCustomDiffInit(bool help) {
  if (help) return true;
  // The three stored aspects go to the list boxes in the order AI, weapon, tactical. An id that is
  // not one of the three levels shows as entry 0.
  const ProfileDifficulty& g = SinglePlayer_DifficultyGroup();
  DiffSetListSelection(kDifficultyListBoxes[0], Difficulty_EntryOfId(g.customAiSettings));
  DiffSetListSelection(kDifficultyListBoxes[1], Difficulty_EntryOfId(g.customWeaponSettings));
  DiffSetListSelection(kDifficultyListBoxes[2], Difficulty_EntryOfId(g.customTacticalSettings));
  return true;
}
bool DiffOnUpdate(bool help) {
  if (!help) DifficultyPage_OnUpdate();
  return true;
}
// Serves OnDeInit, which has nothing to undo but must still report success.
bool DiffReturnTrue(bool) { return true; }
bool DiffSetDifficulty(const char* value, bool noArgument, bool help) {
  // Unlike most of the other commands, this one reports false for a help call, as it does for a
  // missing value.
  if (help || noArgument || !value) return false;
  DifficultyPage_SetDifficulty(value);
  return true;
}
bool DiffOnDifficultyPressed(bool help) {
  if (!help) DifficultyPage_OnDifficultyPressed();
  return true;
}
// The help test short-circuits, so nothing is printed then. An entry above 2 has no preset and
// returns false, and a value too large for int32_t becomes negative and is refused as well.
bool DiffPopulateAi(uint32_t entry, bool, bool help) { return help || DifficultyPage_PrintPresetName(int32_t(entry), 0); }
bool DiffPopulateWeapon(uint32_t entry, bool, bool help) {
  return help || DifficultyPage_PrintPresetName(int32_t(entry), 1);
}
bool DiffPopulateTactical(uint32_t entry, bool, bool help) {
  return help || DifficultyPage_PrintPresetName(int32_t(entry), 2);
}
bool DiffOnCustomDiffPressed(bool help) {
  if (!help) DifficultyPage_OnCustomDiffPressed();
  return true;
}
bool DiffIsStartGameFocused(bool help) {
  if (help) return true;
  MenuPage* page = GUIMenu_FindPage(kCustomDifficultyPage);
  MenuElement* e = page ? MenuPage_FindWidget(page, kCustomStartButton) : nullptr;
  // Without the button the command still prints 0, so the output is usable even though the result
  // is false.
  if (!e || e->typeId != kDiffButtonType) {
    Console_Print(u"0");
    return false;
  }
  const MenuWidget* b = static_cast<const MenuWidget*>(e);
  // Both conditions are needed: a button may hold the focus flag while its state is something
  // other than focused.
  Console_Print(b->hasFocus && b->state == kWidgetFocused ? u"1" : u"0");
  return true;
}
bool DiffIsListBoxFocused(bool help) {
  if (!help) Console_Print(DifficultyPage_GetFocusedListBox() != 0 ? u"1" : u"0");
  return true;
}

// Must hold each name that DifficultyPage_Register uses; a command left out here would stay
// registered after DifficultyPage_UnregisterConsole.
const char16_t* const kDiffCommandNames[] = {
    u"Frontend.SinglePlayer.Difficulty.OnInit",
    u"Frontend.SinglePlayer.Difficulty.OnCustomDiffInit",
    u"Frontend.SinglePlayer.Difficulty.OnUpdate",
    u"Frontend.SinglePlayer.Difficulty.OnDeInit",
    u"Frontend.SinglePlayer.Difficulty.SetDifficulty",
    u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed",
    u"Frontend.SinglePlayer.Difficulty.PopulateAIDiffList",
    u"Frontend.SinglePlayer.Difficulty.PopulateWeaponDiffList",
    u"Frontend.SinglePlayer.Difficulty.PopulateTacticalDiffList",
    u"Frontend.SinglePlayer.Difficulty.OnCustomDiffPressed",
    u"Frontend.SinglePlayer.Difficulty.IsStartGameFocused",
    u"Frontend.SinglePlayer.Difficulty.IsListBoxFocused",
};
// The variables point into g_page, and these names are the only handle by which they are removed.
const char16_t* const kDiffVariableNames[] = {
    u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyButton",
    u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyListbox",
    u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyListboxIndex",
};

}  // namespace

uint32_t Difficulty_GetPresetId(int32_t level, int32_t aspect) {
  // Both indices are checked before the table is read. Level 2 with aspect 0 gives the third value
  // of the first row; level 3 gives 0.
  if (level < 0 || level > 2 || aspect < 0 || aspect > 2) return 0;
  return kDiffPresets[aspect][level];
}

uint32_t Difficulty_IdOfEntry(int32_t entry) { return entry >= 0 && entry <= 2 ? kDiffLevelIds[entry] : 0; }

int32_t Difficulty_EntryOfId(uint32_t id) {
  for (int32_t i = 0; i < 3; ++i)
    if (kDiffLevelIds[i] == id) return i;
  return 0;
}

DifficultyPageState& DifficultyPage_State() { return g_page; }
// Assigns fresh values to the same object, so the addresses held by the registered console
// variables stay valid.
void DifficultyPage_Reset() { g_page = DifficultyPageState{}; }

bool DifficultyPage_PrintPresetName(int32_t level, int32_t aspect) {
  const uint32_t id = Difficulty_GetPresetId(level, aspect);
  // An unknown preset prints nothing and fails, whereas a known preset without a text prints the
  // error message and still succeeds.
  if (id == 0) return false;
  const char16_t* text = TextTable_Find(kDiffMenuTable, id);
  Console_Print(text ? text : u"Error, can't get diff from BP");
  return true;
}

void DifficultyPage_SetDifficulty(const char* name) {
  // The difficulty is stored as the hash of its name, so the name must be spelled exactly as the
  // one behind the level ids for the page to recognise it later.
  const uint32_t id = NameHash_Compute(name);
  ProfileProgress& p = Profile_Get().progress;
  if (FrontendGameMode_Get()->Game_IsSinglePlayer()) {
    ProfileDifficulty& g = SinglePlayer_IsChallenge() ? p.altDifficulty : p.difficulty;
    // One id fills the overall difficulty and all three aspects, so the custom page opened
    // afterwards shows the same level in each list. Challenges write to altDifficulty and leave
    // the campaign's choice alone.
    g = ProfileDifficulty{id, id, id, id};
    GameMultiplayerDifficulty_Get()->Difficulty_Select(false, id);
    return;
  }
  // Adversarial games store no difficulty from this page.
  if (FrontendGameMode_Get()->Game_IsFrontEndAdversarial()) return;
  p.coopDifficulty = ProfileDifficulty{id, id, id, id};
  GameMultiplayerDifficulty_Get()->Difficulty_Select(true, id);
  // Co-op also writes the id to the front end's server settings, besides the profile and the
  // multiplayer difficulty.
  Difficulty_Select(ServerSettings_Frontend(), id);
}

void DifficultyPage_OnCustomDiffPressed() {
  // A reference into the profile, so the three assignments below change the stored difficulty
  // directly.
  ProfileDifficulty& g = SinglePlayer_DifficultyGroup();
  g.customAiSettings = Difficulty_IdOfEntry(DiffGetListSelection(kDifficultyListBoxes[0]));
  g.customWeaponSettings = Difficulty_IdOfEntry(DiffGetListSelection(kDifficultyListBoxes[1]));
  g.customTacticalSettings = Difficulty_IdOfEntry(DiffGetListSelection(kDifficultyListBoxes[2]));
  const bool single = FrontendGameMode_Get()->Game_IsSinglePlayer();
  // An overall id of 0 stands for a custom mix, and DifficultyPage_FocusButtonFor then falls back
  // to the custom button. In adversarial mode the id is left as it was.
  if (single || !FrontendGameMode_Get()->Game_IsFrontEndAdversarial()) g.id = 0;
  // Comes after the fields are written, so that the new values are the ones applied. The flag is
  // true only for a single player challenge.
  ProfileProgress_ApplyDifficulty(Profile_Get().progress, single && SinglePlayer_IsChallenge());
}

// Gives the index in kDifficultyButtons, or -1 when the page is missing or none of its buttons has
// the focus; these values match the bounds of the console variable.
int32_t DifficultyPage_GetFocusedButton() {
  MenuPage* page = GUIMenu_FindPage(kDifficultyPage);
  if (!page) return -1;
  for (int32_t i = 0; i < 5; ++i)
    if (DiffSelectedWidget(page, kDifficultyButtons[i], kDiffButtonType)) return i;
  return -1;
}

// Returns the widget id rather than an index, with 0 meaning that no list box has the focus;
// DifficultyPage_OnUpdate turns the id into an index.
uint32_t DifficultyPage_GetFocusedListBox() {
  MenuPage* page = GUIMenu_FindPage(GUIMenu_GetFocusedPageId());
  if (!page) return 0;
  for (uint32_t id : kDifficultyListBoxes)
    if (DiffSelectedWidget(page, id, kDiffListBoxType)) return id;
  return 0;
}

void DifficultyPage_OnUpdate() {
  g_page.selectedButton = DifficultyPage_GetFocusedButton();
  const uint32_t list = DifficultyPage_GetFocusedListBox();
  // Cleared first, so the index does not keep an old value when the focus leaves the lists. With
  // the weapon list focused on entry 2, the state becomes list box 1 and list index 2.
  g_page.selectedListBox = -1;
  for (int32_t i = 0; i < 3; ++i)
    if (list != 0 && list == kDifficultyListBoxes[i]) g_page.selectedListBox = i;
  g_page.selectedListIndex = list ? DiffGetListSelection(list) : 0;
}

void DifficultyPage_FocusButtonFor(uint32_t id) {
  // Starts with the custom button for the current mode; the loop replaces it if the id is one of
  // the three presets. A stored id of hard therefore focuses button 2.
  uint32_t button = FrontendGameMode_Get()->Game_IsSinglePlayer() ? kDifficultyButtons[3] : kDifficultyButtons[4];
  for (int32_t i = 0; i < 3; ++i)
    if (id == kDiffLevelIds[i]) button = kDifficultyButtons[i];
  MenuPage* page = GUIMenu_FindPage(kDifficultyPage);
  MenuElement* e = page ? MenuPage_FindWidget(page, button) : nullptr;
  if (!e || e->typeId != kDiffButtonType) return;
  static_cast<MenuWidget*>(e)->hasFocus = true;
  MenuPage_SetFocusWidget(page, button);
}

void DifficultyPage_OnDifficultyPressed() {
  // The press is abandoned when the net link is at state 4 or below or a join from outside is
  // pending: the page closes, the fade stops and no level starts.
  if (FrontendNetLink_Get()->NetLink_StartState() <= 4 || FrontendLobby_Get()->Lobby_OutsideJoinPending()) {
    if (FrontendMenuPages_Get()->GUIMenu_IsPageOpen(kDifficultyPage))
      FrontendMenuPages_Get()->GUIMenu_ClosePage(kDifficultyPage, false);
    FrontendGameStates_Get()->SceneFade_Stop();
    return;
  }
  if (!FrontendGameMode_Get()->Game_IsSinglePlayer()) {
    // Closing has to come before opening, or the session page would be closed along with the
    // others.
    FrontEndPages_CloseAll();
    const bool adversarial = FrontendGameMode_Get()->Game_IsFrontEndAdversarial();
    FrontendMenuPages_Get()->GUIMenu_OpenPage(adversarial ? kFrontEndAdversarialSessionPage : kFrontEndCoopSessionPage,
                                              0, true, false);
    if (!adversarial) FrontEnd_Transition("multimodes-pregame", false, false);
    return;
  }
  Profile& profile = Profile_Get();
  // The question is asked only for the campaign, with tutorials enabled, while it is armed and has
  // not yet been shown.
  if (!SinglePlayer_IsChallenge() && profile.progress.tutorialsEnabled && profile.tutorialPromptShown == 0 &&
      profile.tutorialPromptArmed == 1) {
    ConfirmRequest q;
    q.style = 8;
    q.autoNo = true;
    q.yesFn = &DifficultyPage_OnTutorialAnswerYes;
    q.noFn = &DifficultyPage_OnTutorialAnswerNo;
    const bool queued = ConfirmPopup_Request(q);
    if (ConfirmPopup* p = ConfirmPopup_Get()) p->questionText = kTutorialQuestion;
    // A question that is not shown is not asked: the level starts now.
    if (queued) {
      // Marked as shown only once the popup is queued, so a failed request leaves the question
      // open for a later start. After the return, the answer callbacks start the level.
      profile.tutorialPromptShown = 1;
      return;
    }
    Console_PrintfNarrow("Front end: the tutorial question could not be shown; the level starts");
  }
  DiffStartAtOnce();
}

// Both answers start the level; they differ only in the tutorialAnswer value, which is set before
// the start.
void DifficultyPage_OnTutorialAnswerYes() {
  g_page.tutorialAnswer = 0;
  DiffStartAtOnce();
}

void DifficultyPage_OnTutorialAnswerNo() {
  g_page.tutorialAnswer = 1;
  DiffStartAtOnce();
}

bool SinglePlayer_StartSelectedLevel() {
  SinglePlayerPagesState& s = SinglePlayerPages_State();
  String path;
  uint32_t hash = 0;
  bool fromChallengeList = false;
  // A selectedLevel of 0 or more is a position in the campaign list; a negative one means that the
  // challenge selection decides.
  if (s.selectedLevel >= 0) {
    hash = LevelList_CampaignIdAt(uint32_t(s.selectedLevel));
    LevelPath_FromLevelId(hash, &path);
  } else {
    uint32_t type = 0;
    // An invalid challenge index ends here, before any level or profile state has been changed.
    if (!ChallengeGameType_At(s.challengeTypeIndex, &type)) return false;
    hash = s.challengeMissionHash;
    // Type 15 takes its path from the level header and is reported to SinglePlayer_BeginLevel as a
    // challenge list entry; other types look up the path by level id, as the campaign does.
    if (type == 15) {
      LevelHeader_GetLevelPath(hash, &path);
      fromChallengeList = true;
    } else {
      LevelPath_FromLevelId(hash, &path);
    }
  }
  // The profile and mode changes below wait for this call to succeed, so a failed start leaves the
  // player in the front end with the stored level unchanged.
  if (!SinglePlayer_BeginLevel(String_Text(&path), hash, fromChallengeList)) return false;
  if (s.selectedLevel >= 0)
    Profile_SetCurrentLevelId(!FrontendGameMode_Get()->Game_IsSinglePlayer(), Level_CurrentId());
  ProfileOp_RequestByKey(0);
  FrontendGameStates_Get()->TopMode_Request(kTopModeInGame);
  return true;
}

// Each name must also stand in kDiffCommandNames, or it will not be removed again.
void DifficultyPage_Register() {
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnInit", &DiffOnInit);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnCustomDiffInit", &DiffOnCustomDiffInit);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnUpdate", &DiffOnUpdate);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnDeInit", &DiffReturnTrue);
  DiffCommand(u"Frontend.SinglePlayer.Difficulty.SetDifficulty",
          ConsoleCommand_InitStringArg(new ConsoleCommand, u"Frontend.SinglePlayer.Difficulty.SetDifficulty",
                                       &DiffSetDifficulty));
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed", &DiffOnDifficultyPressed);
  DiffUIntArg(u"Frontend.SinglePlayer.Difficulty.PopulateAIDiffList", &DiffPopulateAi);
  DiffUIntArg(u"Frontend.SinglePlayer.Difficulty.PopulateWeaponDiffList", &DiffPopulateWeapon);
  DiffUIntArg(u"Frontend.SinglePlayer.Difficulty.PopulateTacticalDiffList", &DiffPopulateTactical);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.OnCustomDiffPressed", &DiffOnCustomDiffPressed);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.IsStartGameFocused", &DiffIsStartGameFocused);
  DiffNoArg(u"Frontend.SinglePlayer.Difficulty.IsListBoxFocused", &DiffIsListBoxFocused);
}

void DifficultyPage_RegisterVariables() {
  // The variables read the fields of g_page directly, so they show what the last
  // DifficultyPage_OnUpdate stored. The lower bound of -1 allows for no focus; the list index
  // falls back to 0 instead.
  Console_RegisterVariable(u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyButton", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_page.selectedButton, -1, 4), 0, false);
  Console_RegisterVariable(u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyListbox", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_page.selectedListBox, -1, 2), 0, false);
  Console_RegisterVariable(u"FrontEnd.SinglePlayer.Campaign.SelectedDifficultyListboxIndex", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_page.selectedListIndex, 0, 2), 0, false);
}

void DifficultyPage_UnregisterConsole() {
  for (const char16_t* name : kDiffCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kDiffVariableNames) Console_UnregisterVariable(name);
}
