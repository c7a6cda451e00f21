/*
 * Drives the campaign, challenge and mission select pages through console commands and variables.
 * The pages share g_state: choosing a mission or leaving the challenge page stores a level path
 * there, and selectedLevel tells a campaign mission from a challenge, which in turn picks the
 * difficulty record in the profile. Continue starts a level directly from the profile's saved
 * level, while new game and mission select open a further page, after a question if a campaign is
 * already in progress. Values shown by the mission select page are read-only variables that point
 * into g_state and are refreshed by MissionSelect_SelectLevel.
 */
#include "frontend/menus/single_player_pages.h"

#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/containers/string.h"
#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end.h"
#include "frontend/controller/front_end_transitions.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_game_mode.h"
#include "frontend/controller/frontend_game_states.h"
#include "frontend/controller/frontend_menu_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/profile/profile.h"
#include "game/multiplayer/base/server_settings.h"
#include "resources/text/text_table.h"

// The position in this table is what challengeTypeIndex stores: index 0 is type 1, whose maps come
// from level list 1, and index 1 is type 15, whose maps come from the level headers.
const uint32_t ChallengeGameTypes[kChallengeGameTypeCount] = {1, 15};

// Each pair is a count and then the first flag in the profile's collectedA. The ranges follow on
// without gaps: {5, 3} covers flags 3 to 7 and the next level starts at 8. The last range, {3,
// 34}, ends the total at 37.
const CollectibleRange kCampaignBottles[kCampaignLevelCount] = {{1, 0},  {2, 1},  {5, 3},  {4, 8},  {3, 12}, {4, 15},
                                                                {3, 19}, {5, 22}, {4, 27}, {3, 31}, {3, 34}};
// Same layout over collectedB. The first level has none and the other ten have 10 each, so {10,
// 90} covers flags 90 to 99, 100 in total.
const CollectibleRange kCampaignGold[kCampaignLevelCount] = {{0, 0},   {10, 0},  {10, 10}, {10, 20},
                                                             {10, 30}, {10, 40}, {10, 50}, {10, 60},
                                                             {10, 70}, {10, 80}, {10, 90}};

namespace {

// Console variables are given pointers to fields of this object, so it has to stay at one address;
// SinglePlayerPages_Reset assigns over it in place.
SinglePlayerPagesState g_state;

void SpSetLevelPath(const char* path) {
  // Stored with "/" as "\" and no leading "\".
  const char* p = path ? path : "";
  // Removes a single leading separator: "/a/b" is stored as "a\b", but "//a" keeps one and becomes
  // "\a". A null path is stored as an empty string.
  if (*p == '\\' || *p == '/') ++p;
  // Built in a local buffer first, so a path that points into g_state.levelPath itself is read
  // completely before it is overwritten. A longer path is cut to leave room for the terminator,
  // which the n + 1 in the copy includes.
  char out[sizeof g_state.levelPath];
  uint32_t n = 0;
  for (; p[n] && n + 1 < sizeof out; ++n) out[n] = p[n] == '/' ? '\\' : p[n];
  out[n] = 0;
  std::memcpy(g_state.levelPath, out, n + 1);
}

// For range {5, 3} this tests flags 3 to 7. A position at or beyond flagCount counts as not
// collected, yet still belongs to the level's total, because inLevel is taken from the range
// alone.
void SpCountCollectibles(const CollectibleRange& range, const uint8_t* flags, uint32_t flagCount, int32_t* inLevel,
                       int32_t* collected) {
  *inLevel = int32_t(range.count);
  int32_t found = 0;
  for (uint32_t i = 0; i < range.count; ++i) {
    const uint32_t at = range.first + i;
    if (at < flagCount && flags[at]) ++found;
  }
  *collected = found;
}

// Queues a yes/no popup whose answers are plain functions without arguments. The request carries
// the default text, and the campaign question then replaces it on the popup itself, if there is
// one.
bool SpCampaignQuestion(void (*yes)(), void (*no)()) {
  ConfirmRequest q;
  q.questionText = kConfirmDefaultText;
  q.style = 8;
  q.autoNo = true;
  q.yesFn = yes;
  q.noFn = no;
  const bool queued = ConfirmPopup_Request(q);
  // Set after the push, also when the queue refused it.
  if (ConfirmPopup* p = ConfirmPopup_Get()) p->questionText = kCampaignStartedQuestion;
  return queued;
}

void SpDoNothing() {}

// Any non-zero flag adds exactly one, whatever its value.
uint32_t SpCountFlags(const uint8_t* flags, uint32_t count) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) n += flags[i] != 0;
  return n;
}

// ---- commands

void SpCommand(const char16_t* name, ConsoleCommand* command) { Console_RegisterNewCommand(name, command); }
void SpNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  SpCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void SpUIntArg(const char16_t* name, ConsoleUIntArgFn fn) {
  SpCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}
void SpIntArg(const char16_t* name, ConsoleIntArgFn fn) {
  SpCommand(name, ConsoleCommand_InitIntArg(new ConsoleCommand, name, fn));
}
void SpStringArg(const char16_t* name, ConsoleStringArgFn fn) {
  SpCommand(name, ConsoleCommand_InitStringArg(new ConsoleCommand, name, fn));
}
void SpReadOnlyInt(const char16_t* name, int32_t* storage, int32_t min, int32_t max) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarInt, ConsoleVarDesc_Int(storage, min, max), 0, false);
  // Registration can hand back a rejected result, which must be tested before readOnly is written.
  // The mark does not affect this code, which goes on writing the storage directly.
  if (!Console_IsRejected(v)) v->readOnly = 1;
}

bool SpCampaignOnInit(bool help) {
  if (!help) {
    g_state.challengeMissionHash = 0;
    // A currentLevel of 0 stands for no campaign in progress; CampaignPage_OnContinue,
    // CampaignPage_OnNewGame and CampaignPage_OnMissionSelect make the same test.
    g_state.continueAvailable = Profile_Get().progress.currentLevel != 0;
    g_state.campaignActive = true;
  }
  FrontendGameMode_Get()->GameSettings_SetDefaults();
  return true;
}
bool SpReturnTrue(bool) { return true; }
bool SpCampaignOnDeInit(bool help) {
  if (!help) g_state.campaignActive = false;
  return true;
}
bool SpContinueLoad(const char* value, bool noArgument, bool help) {
  if (help) return true;
  // Without an argument the popup is queued with 0, otherwise with the name hash of the given
  // text.
  CampaignContinuePopup_Queue(noArgument || !value ? 0 : NameHash_Compute(value));
  return true;
}
bool SpOnContinue(bool help) {
  if (!help) CampaignPage_OnContinue();
  return true;
}
bool SpOnNewGame(bool help) {
  if (!help) CampaignPage_OnNewGame();
  return true;
}
bool SpOnMissionSelect(bool help) {
  if (!help) CampaignPage_OnMissionSelect();
  return true;
}
// Position 0 is the first mission, so reaching only that one still prints "0"; the answer becomes
// "1" from position 1 on, or whenever levels are unlocked.
bool SpAllowMissionSelect(bool help) {
  if (help) return true;
  Console_Print(!FrontEnd_UnlockLevels() && Campaign_FurthestPosition() <= 0 ? u"0" : u"1");
  return true;
}
// The number itself is not used, but the command has to be given one: a call without an argument
// prints nothing and returns false. SpGoldFound and SpPlayedTime work the same way.
bool SpBottlesFound(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return false;
  Console_Printf(u"%d/%d", int32_t(SpCountFlags(Profile_Get().progress.collectedA, kProfileCollectedACount)),
                 int32_t(kProfileCollectedACount));
  return true;
}
bool SpGoldFound(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return false;
  Console_Printf(u"%d/%d", int32_t(SpCountFlags(Profile_Get().progress.collectedB, kProfileCollectedBCount)),
                 int32_t(kProfileCollectedBCount));
  return true;
}
bool SpPlayedTime(uint32_t, bool noArgument, bool help) {
  if (help || noArgument) return false;
  const uint32_t seconds = SinglePlayer_PlayedSeconds();
  // 3725 seconds print as 01:02:05. Hours are not wrapped into days, so long play times simply
  // widen the first field.
  Console_Printf(u"%02d:%02d:%02d", int32_t(seconds / 3600), int32_t((seconds % 3600) / 60), int32_t(seconds % 60));
  return true;
}
// Unlike SpOpenLinked, this sets no back link for the page it opens.
void SpOpenWithTransition(uint32_t page, const char* transition) {
  FrontEndPages_CloseAll();
  FrontEndPages_Open(page);
  FrontEnd_Transition(transition, false, false);
}
bool SpKillTally(bool help) {
  if (!help) SpOpenWithTransition(kKillTallyPage, "singleplayer-missionselect");
  return true;
}
bool SpChallenge(bool help) {
  if (!help) SpOpenWithTransition(kChallengePage, "singleplayer-missionselect");
  return true;
}

bool SpChallengeOnInit(bool help) {
  // -1 marks that no campaign mission is selected, which makes SinglePlayer_IsChallenge true and
  // moves single-player difficulty to altDifficulty.
  if (!help) g_state.selectedLevel = -1;
  return true;
}
bool SpChallengeOnDeInit(bool help) {
  if (!help) ChallengePage_OnDeInit();
  return true;
}
bool SpPopulateMapList(uint32_t entry, bool noArgument, bool help) {
  // The cast to unsigned turns a negative index into a large one, so this single comparison
  // rejects both ends before the table is read.
  if (help || noArgument || uint32_t(g_state.challengeTypeIndex) >= kChallengeGameTypeCount) return false;
  if (ChallengeGameTypes[g_state.challengeTypeIndex] == 1) {
    if (entry >= LevelList_Count(1)) return false;
    const LevelDesc* d = LevelList_DescAt(1, entry);
    const TextRef ref{d ? d->textKey : 0, d ? d->textTable : 0};
    const char16_t* text = d ? TextTable_FindByRef(ref) : nullptr;
    // A map without a description or text still prints an empty row and returns true; false is
    // kept for entries past the end of the list.
    Console_Printf(u"%s", text ? text : u"");
    return true;
  }
  if (entry >= LevelHeaders_Count()) return false;
  const LevelHeaderEntry* e = LevelHeaders_At(entry);
  Console_PrintfNarrow("%s", e ? String_Text(&e->name) : "");
  return true;
}
bool SpPopulateGameTypeList(uint32_t entry, bool, bool help) {
  if (help) return false;
  // The limit is written out as 1 instead of coming from kChallengeGameTypeCount, so another game
  // type in the table needs this raised as well.
  if (entry > 1) {
    Console_Print(u"");
    return false;
  }
  const uint32_t type = ChallengeGameTypes[entry];
  // Type 15 takes its maps from the level headers, so it is not offered while there are none.
  if (type == 15 && LevelHeaders_Count() == 0) return false;
  Console_PrintfNarrow("%s", GameType_ShortName(int32_t(type)));
  return true;
}
// Stores the index without a range check. SpPopulateMapList and ChallengeGameType_At check it
// before they use the table, and new readers need to do the same.
bool SpChallengeGameType(int32_t value, bool, bool) {
  g_state.challengeTypeIndex = value;
  return true;
}
bool SpChallengeMissionHash(int32_t value, bool, bool) {
  // The console passes a signed number, so a hash with its top bit set arrives negative and the
  // cast restores it: -1 becomes 0xFFFFFFFF.
  g_state.challengeMissionHash = uint32_t(value);
  return true;
}

bool SpMissionSelectOnInit(bool help) {
  // With levels unlocked the value is 100, the upper bound the variable is registered with, and
  // the profile is not consulted.
  if (!help) g_state.latestMissionIndex = FrontEnd_UnlockLevels() ? 100 : Campaign_FurthestPosition();
  return true;
}
bool SpSetMissionIndex(int32_t value, bool noArgument, bool help) {
  if (help || noArgument) return false;
  MissionSelect_SelectLevel(value);
  return true;
}
bool SpMissionPressed(bool help) {
  if (!help) SpOpenWithTransition(kDifficultyPage, "missionselect-difficulty");
  return true;
}

// Used only for the teardown, and has to match the names in the three command register functions
// below. The same holds for kSpVariableNames and the two variable register functions.
const char16_t* const kSpCommandNames[] = {
    u"Frontend.SinglePlayer.Campaign.OnInit",
    u"Frontend.SinglePlayer.Campaign.OnUpdate",
    u"Frontend.SinglePlayer.Campaign.OnDeInit",
    u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed_Load",
    u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed",
    u"FrontEnd.SinglePlayer.Campaign.OnNewGamePressed",
    u"FrontEnd.SinglePlayer.Campaign.OnMissionSelectPressed",
    u"Frontend.SinglePlayer.Campaign.AllowMissionSelect",
    u"Frontend.SinglePlayer.Campaign.PopulateBottlesFound",
    u"Frontend.SinglePlayer.Campaign.PopulateGoldFound",
    u"Frontend.SinglePlayer.Campaign.PopulatePlayedTime",
    u"Frontend.SinglePlayer.Campaign.OnKillTallyPressed",
    u"Frontend.SinglePlayer.Campaign.OnChallengePressed",
    u"Frontend.SinglePlayer.Challenge.OnInit",
    u"Frontend.SinglePlayer.Challenge.OnUpdate",
    u"Frontend.SinglePlayer.Challenge.OnDeInit",
    u"Frontend.SinglePlayer.Challenge.PopulateMapList",
    u"Frontend.SinglePlayer.Challenge.PopulateGameTypeList",
    u"Frontend.SinglePlayer.Challenge.GameType",
    u"Frontend.SinglePlayer.Challenge.MissionHash",
    u"Frontend.SinglePlayer.MissionSelect.OnInit",
    u"Frontend.SinglePlayer.MissionSelect.OnUpdate",
    u"Frontend.SinglePlayer.MissionSelect.OnDeInit",
    u"Frontend.SinglePlayer.MissionSelect.SetMissionIndex",
    u"Frontend.SinglePlayer.MissionSelect.OnMissionPressed",
};
const char16_t* const kSpVariableNames[] = {
    u"Frontend.SinglePlayer.Challenge.MapIndex",
    u"Frontend.SinglePlayer.Challenge.GameTypeIndex",
    u"Frontend.SinglePlayer.MissionSelect.LatestMissionIndex",
    u"Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel",
    u"Frontend.SinglePlayer.MissionSelect.CollectedBottlesInLevel",
    u"Frontend.SinglePlayer.MissionSelect.NumGoldInLevel",
    u"Frontend.SinglePlayer.MissionSelect.CollectedGoldInLevel",
    u"Frontend.SinglePlayer.MissionSelect.HighestScoreLevel",
    u"Frontend.SinglePlayer.MissionSelect.CompletedOnHard",
};

}  // namespace

SinglePlayerPagesState& SinglePlayerPages_State() { return g_state; }
void SinglePlayerPages_Reset() { g_state = SinglePlayerPagesState{}; }

uint32_t SinglePlayer_PlayedSeconds() {
  // The play time the profile counts over every kind of game.
  return Profile_Get().stats[0].counters[kPlayedTimeCounter];
}

// On a bad index it prints a message and leaves *type untouched, so callers must test the result
// before using the type.
bool ChallengeGameType_At(int32_t index, uint32_t* type) {
  if (index < 0 || uint32_t(index) >= kChallengeGameTypeCount) {
    Console_PrintfNarrow("Front end: challenge game-type index %d names no challenge game type", index);
    return false;
  }
  *type = ChallengeGameTypes[index];
  return true;
}

// Takes the larger of the solo and co-operative list positions, so progress in either kind of play
// opens missions: 2 and 5 give 5.
int32_t Campaign_FurthestPosition() {
  const ProfileProgress& p = Profile_Get().progress;
  const int32_t a = LevelList_IndexOf(p.furthestLevel, false);
  const int32_t b = LevelList_IndexOf(p.furthestCoopLevel, false);
  return a > b ? a : b;
}

void FrontEndPages_CloseAll() { FrontendMenuPages_Get()->GUIMenu_CloseAllOpen(); }
void FrontEndPages_Open(uint32_t pageId) { FrontendMenuPages_Get()->GUIMenu_OpenPage(pageId, 0, true, true); }

// Makes a mission the current choice and refreshes everything the page shows about it. An index of
// -1 only records that nothing is selected; the path and the counts keep their previous values.
void MissionSelect_SelectLevel(int32_t index) {
  g_state.selectedLevel = index;
  if (index == -1) return;
  // Other negative indexes use level id 0 instead of looking up the campaign list.
  const uint32_t hash = index < 0 ? 0 : LevelList_CampaignIdAt(uint32_t(index));
  String path;
  LevelPath_FromLevelId(hash, &path);
  SpSetLevelPath(String_Text(&path));
  // The path is already stored at this point. A negative index turns into a large unsigned one and
  // leaves here too, which protects the tables and the profile arrays indexed below.
  if (uint32_t(index) >= kCampaignLevelCount) return;
  const ProfileProgress& p = Profile_Get().progress;
  SpCountCollectibles(kCampaignBottles[index], p.collectedA, kProfileCollectedACount, &g_state.bottlesInLevel,
                    &g_state.bottlesCollected);
  SpCountCollectibles(kCampaignGold[index], p.collectedB, kProfileCollectedBCount, &g_state.goldInLevel,
                    &g_state.goldCollected);
  g_state.highestScore = int32_t(p.levelWords[index]);
  g_state.completedOnHard = p.levelFlags[index] != 0;
}

namespace {
// Opens a page and links it back to the campaign page, whichever page or popup led to it.
void SpOpenLinked(uint32_t page, const char* transition) {
  FrontEndPages_CloseAll();
  FrontEndPages_Open(page);
  FrontEnd_Transition(transition, false, false);
  FrontendMenuPages_Get()->GUIMenu_SetBackLink(page, kCampaignPage, 0);
}
}  // namespace

// Takes no arguments, like MissionSelectPage_Open, so that SpCampaignQuestion can use it as the
// function for a yes answer.
void DifficultyPage_Open() { SpOpenLinked(kDifficultyPage, "singleplayer-difficulty"); }
void MissionSelectPage_Open() { SpOpenLinked(kMissionSelectPage, "singleplayer-missionselect"); }

// Depends on selectedLevel being kept up to date: SpChallengeOnInit sets it to -1 and
// MissionSelect_SelectLevel sets it to a mission's index.
bool SinglePlayer_IsChallenge() { return g_state.selectedLevel < 0; }

// Returns a reference into the profile itself, so a write through it changes the stored
// difficulty. Co-operative play is decided first and ignores whether a challenge is selected.
ProfileDifficulty& SinglePlayer_DifficultyGroup() {
  ProfileProgress& p = Profile_Get().progress;
  if (!FrontendGameMode_Get()->Game_IsSinglePlayer()) return p.coopDifficulty;
  return SinglePlayer_IsChallenge() ? p.altDifficulty : p.difficulty;
}

// Prepares a level but does not enter it: the caller still has to request the in-game mode, as
// CampaignPage_OnContinue does. An empty path is refused before anything is changed, and levelHash
// serves only for that message.
bool SinglePlayer_BeginLevel(const char* path, uint32_t levelHash, bool fromChallengeList) {
  if (!path || !path[0]) {
    Console_PrintfNarrow("Front end: level %08x is in no level list; nothing started", levelHash);
    return false;
  }
  // The current level is set first because GameType_UpdateFromLevel is given no path of its own.
  Level_SetCurrent(path);
  GameType_UpdateFromLevel(fromChallengeList);
  // The start flags as "Core.StartGame" writes them.
  GameFlow_Vars().host = 1;
  return true;
}

void CampaignPage_OnContinue() {
  const bool single = FrontendGameMode_Get()->Game_IsSinglePlayer();
  const ProfileProgress& p = Profile_Get().progress;
  // Solo and co-operative campaigns keep separate saved levels. If the one for the current kind of
  // play is 0, there is nothing to continue and the press does nothing.
  const uint32_t level = single ? p.currentLevel : p.currentCoopLevel;
  if (level == 0) return;
  GameFlow_Vars().loadCheckpointAtStart = Checkpoint_CanContinue() ? 1 : 0;
  String path;
  LevelPath_FromLevelId(level, &path);
  if (!SinglePlayer_BeginLevel(String_Text(&path), level, false)) return;
  ProfileProgress_ApplyDifficulty(p, false);
  // Requested last, when the level, the start flags and the difficulty are all in place.
  FrontendGameStates_Get()->TopMode_Request(kTopModeInGame);
}

void CampaignPage_OnNewGame() {
  // Selected before the question is asked, so the first mission stays selected even if the answer
  // is no. Index 0 also makes SinglePlayer_IsChallenge false, so the difficulty page works on the
  // campaign's own record.
  MissionSelect_SelectLevel(0);
  if (Profile_Get().progress.currentLevel == 0) {
    DifficultyPage_Open();
    return;
  }
  SpCampaignQuestion(&DifficultyPage_Open, nullptr);
}

void CampaignPage_OnMissionSelect() {
  if (Profile_Get().progress.currentLevel == 0) {
    MissionSelectPage_Open();
    return;
  }
  // Declining runs SpDoNothing, while the new game question passes a null function for that
  // answer.
  SpCampaignQuestion(&MissionSelectPage_Open, &SpDoNothing);
}

// Turns the chosen map's hash into a level path when the page closes. The hash means different
// things per type: for index 0 (type 1) it is a level id, for index 1 (type 15) it is looked up in
// the level headers. With a bad index the earlier path is kept.
void ChallengePage_OnDeInit() {
  uint32_t type = 0;
  if (!ChallengeGameType_At(g_state.challengeTypeIndex, &type)) return;
  String path;
  if (type == 1) {
    LevelPath_FromLevelId(g_state.challengeMissionHash, &path);
  } else {
    LevelHeader_GetLevelPath(g_state.challengeMissionHash, &path);
  }
  SpSetLevelPath(String_Text(&path));
}

void CampaignPage_Register() {
  SpNoArg(u"Frontend.SinglePlayer.Campaign.OnInit", &SpCampaignOnInit);
  SpNoArg(u"Frontend.SinglePlayer.Campaign.OnUpdate", &SpReturnTrue);
  SpNoArg(u"Frontend.SinglePlayer.Campaign.OnDeInit", &SpCampaignOnDeInit);
  SpStringArg(u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed_Load", &SpContinueLoad);
  SpNoArg(u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed", &SpOnContinue);
  SpNoArg(u"FrontEnd.SinglePlayer.Campaign.OnNewGamePressed", &SpOnNewGame);
  SpNoArg(u"FrontEnd.SinglePlayer.Campaign.OnMissionSelectPressed", &SpOnMissionSelect);
  SpNoArg(u"Frontend.SinglePlayer.Campaign.AllowMissionSelect", &SpAllowMissionSelect);
  SpUIntArg(u"Frontend.SinglePlayer.Campaign.PopulateBottlesFound", &SpBottlesFound);
  SpUIntArg(u"Frontend.SinglePlayer.Campaign.PopulateGoldFound", &SpGoldFound);
  SpUIntArg(u"Frontend.SinglePlayer.Campaign.PopulatePlayedTime", &SpPlayedTime);
  SpNoArg(u"Frontend.SinglePlayer.Campaign.OnKillTallyPressed", &SpKillTally);
  SpNoArg(u"Frontend.SinglePlayer.Campaign.OnChallengePressed", &SpChallenge);
}

void ChallengePage_Register() {
  SpNoArg(u"Frontend.SinglePlayer.Challenge.OnInit", &SpChallengeOnInit);
  SpNoArg(u"Frontend.SinglePlayer.Challenge.OnUpdate", &SpReturnTrue);
  SpNoArg(u"Frontend.SinglePlayer.Challenge.OnDeInit", &SpChallengeOnDeInit);
  SpUIntArg(u"Frontend.SinglePlayer.Challenge.PopulateMapList", &SpPopulateMapList);
  SpUIntArg(u"Frontend.SinglePlayer.Challenge.PopulateGameTypeList", &SpPopulateGameTypeList);
  SpIntArg(u"Frontend.SinglePlayer.Challenge.GameType", &SpChallengeGameType);
  SpIntArg(u"Frontend.SinglePlayer.Challenge.MissionHash", &SpChallengeMissionHash);
}

// Both variables stay writable from the console. Their range of 0 to 100 is wider than the game
// type table, which is why the index is checked again wherever it is used.
void ChallengePage_RegisterVariables() {
  Console_RegisterVariable(u"Frontend.SinglePlayer.Challenge.MapIndex", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_state.challengeMapIndex, 0, 100), 0, false);
  Console_RegisterVariable(u"Frontend.SinglePlayer.Challenge.GameTypeIndex", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_state.challengeTypeIndex, 0, 100), 0, false);
}

void MissionSelectPage_Register() {
  SpNoArg(u"Frontend.SinglePlayer.MissionSelect.OnInit", &SpMissionSelectOnInit);
  SpNoArg(u"Frontend.SinglePlayer.MissionSelect.OnUpdate", &SpReturnTrue);
  SpNoArg(u"Frontend.SinglePlayer.MissionSelect.OnDeInit", &SpReturnTrue);
  SpIntArg(u"Frontend.SinglePlayer.MissionSelect.SetMissionIndex", &SpSetMissionIndex);
  SpNoArg(u"Frontend.SinglePlayer.MissionSelect.OnMissionPressed", &SpMissionPressed);
}

void MissionSelectPage_RegisterVariables() {
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.LatestMissionIndex", &g_state.latestMissionIndex, 11, 100);
  // The upper bounds 37 here and 100 for gold are the totals of kCampaignBottles and
  // kCampaignGold, so a change to those tables has to be carried over.
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.NumBottlesInLevel", &g_state.bottlesInLevel, 0, 37);
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.CollectedBottlesInLevel", &g_state.bottlesCollected, 0, 37);
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.NumGoldInLevel", &g_state.goldInLevel, 0, 100);
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.CollectedGoldInLevel", &g_state.goldCollected, 0, 100);
  SpReadOnlyInt(u"Frontend.SinglePlayer.MissionSelect.HighestScoreLevel", &g_state.highestScore, 0, 2147483647);
  ConsoleVariable* hard = Console_RegisterVariable(u"Frontend.SinglePlayer.MissionSelect.CompletedOnHard",
                                                   kConsoleVarBool, ConsoleVarDesc_Bool(&g_state.completedOnHard), 0,
                                                   false);
  // Marked by hand because SpReadOnlyInt registers integers only; the rejected result is tested
  // first for the same reason as there.
  if (!Console_IsRejected(hard)) hard->readOnly = 1;
}

// Commands are looked up before they are removed, so names that were not registered are skipped;
// variables are removed directly by name.
void SinglePlayerPages_UnregisterConsole() {
  for (const char16_t* name : kSpCommandNames)
    if (ConsoleCommand* c = Console_FindCommand(name)) Console_UnregisterCommand(c);
  for (const char16_t* name : kSpVariableNames) Console_UnregisterVariable(name);
}
