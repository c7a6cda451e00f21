/*
 * Holds the current game type and the flags that go with it in one static record, and opens that
 * record to the console. A mode hash from the level data becomes a type code by its place in the
 * table, and GameType_ApplyFlags turns the code into the adversarial and competitive flags.
 * Storing a code does not update those flags, so they lag until ApplyFlags runs. The console
 * commands print answers computed from the same record, and the console variables are bound to its
 * fields by address.
 */
#include "game/flow/levels/game_type.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/profile/profile_commands.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_header.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_setup.h"

// The place in this table is the game type code used throughout: 0x44B6ABCC is type 2. Inserting
// or moving an entry would renumber the types and break the code comparisons below.
const uint32_t kGameModeHashes[kGameModeHashCount] = {
    0xFF0B69C2, 0xB790814B, 0x44B6ABCC, 0xD38F6C7B, 0xB30E96F3, 0xF7FAAFD1, 0x0AD96BAE, 0xC522C50C,
    0x3D9DE438, 0x6518F7C4, 0x0C81F4E2, 0x64ED096E, 0x01437EF8, 0xD6B7FE2E, 0x0035F4DF, 0x000184DB,
};

namespace {

// The initial values double as the reset state, since GameType_Reset assigns a fresh copy.
// Single-player and the front-end flag are set separately from the type code; the adversarial and
// competitive flags follow from it.
struct GameTypeGlobals {
  int32_t current = int32_t(kGameTypeCampaign);
  bool singlePlayer = true;
  bool adversarial = false;
  bool competitiveCoop = true;
  bool frontEndAdversarial = false;
  bool server = true;
  bool gameEnding = false;
  bool submissionBuild = true;
  // Settings of the flag game types and the player switches.
  float flagRespawnTime = 5.0f;
  // The starting values of the three flag settings lie inside the ranges given at registration: 5
  // in 1 to 30, 180 in 60 to 600 and 10 in 3 to 30.
  int32_t flagDefenceTime = 180;
  int32_t flagCaptureTime = 10;
  bool showContextMoveVolumes = false;
  bool useSpectatorCamera = true;
  bool useDeathCamera = true;
  bool showHeartRate = false;
  bool scopeGlint = true;
  bool friendlyFire = false;
};

GameTypeGlobals g_gameType;

// The answer goes out as text, "1" or "0". The return value is true in both cases, so a command's
// result must not be read as its answer.
bool GameType_Print(bool answer) {
  Console_Print(answer ? u"1" : u"0");
  return true;
}

// The handlers share one pattern: with help set, they print a description, if they have one, and
// return true without evaluating anything.
bool GameTypeCmd_IsTeamGame(bool help) {
  if (help) return Console_PrintfNarrow("Return true is playing a team game mode."), true;
  return GameType_Print(GameType_IsTeamGame(kGameTypeCampaign));
}
bool GameTypeCmd_NumOfTeams(bool help) {
  if (help) return Console_PrintfNarrow("Return number of teams."), true;
  Console_Print(u"1");
  return true;
}
bool GameTypeCmd_DisplayLevelName(bool help) {
  if (help) return true;
  // Without a name nothing is printed, and the command still returns true.
  const char16_t* name = GameMultiplayerSetup_Get()->LevelDisplayName();
  if (name) Console_Print(name);
  return true;
}
bool GameTypeCmd_IsCampaign(bool help) {
  if (help) return Console_PrintfNarrow("Returns true is playing a campaign."), true;
  // Codes 0 and 14 both count as the campaign.
  return GameType_Print(g_gameType.current == 0 || g_gameType.current == 14);
}
bool GameTypeCmd_IsCoopMP(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a coop mulitplayer game mode."), true;
  // Cooperative means multiplayer that is not adversarial, so in multiplayer type 3 answers yes
  // here but no to the competitive question below.
  return GameType_Print(!g_gameType.singlePlayer && !g_gameType.adversarial);
}
bool GameTypeCmd_IsCompetitiveCoopMP(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a competitive coop mulitplayer game mode."), true;
  // ApplyFlags clears the competitive flag for types 3 to 13, so in multiplayer the types outside
  // that range answer yes.
  return GameType_Print(!g_gameType.singlePlayer && !g_gameType.adversarial && g_gameType.competitiveCoop);
}
bool GameTypeCmd_IsAdversarialMP(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a adversarial mulitplayer game mode."), true;
  // The single-player test is needed because ApplyFlags sets the adversarial flag from the code
  // alone, without looking at the number of players.
  return GameType_Print(!g_gameType.singlePlayer && g_gameType.adversarial);
}
bool GameTypeCmd_IsCoopFE(bool help) {
  if (help) return Console_PrintfNarrow("Return true if in a coop mulitplayer front end."), true;
  // The front-end questions use their own flag, set through GameType_SetFrontEndAdversarial.
  // ApplyFlags leaves it alone, so it can differ from the flag of the game in play.
  return GameType_Print(!g_gameType.singlePlayer && !g_gameType.frontEndAdversarial);
}
bool GameTypeCmd_IsCompetitiveCoopFE(bool help) {
  if (help) return Console_PrintfNarrow("Return true if in a competitive coop mulitplayer front end."), true;
  return GameType_Print(!g_gameType.singlePlayer && !g_gameType.frontEndAdversarial);
}
bool GameTypeCmd_IsAdversarialFE(bool help) {
  if (help) return Console_PrintfNarrow("Return true if in a adversarial mulitplayer front end."), true;
  return GameType_Print(!g_gameType.singlePlayer && g_gameType.frontEndAdversarial);
}
// A time limit of 0 minutes means an untimed game; 10 minutes gives 600 seconds and a yes.
bool GameType_TimedAdversarial() {
  return !g_gameType.singlePlayer && g_gameType.adversarial &&
         GameMultiplayerSetup_Get()->TimeLimitMinutes() * 60.0f > 0.0f;
}
bool GameTypeCmd_DisplayAMPTimer(bool help) {
  if (help) return Console_PrintfNarrow("Return true if we should display the timer for AMP games."), true;
  GameMultiplayerSetup* mp = GameMultiplayerSetup_Get();
  // The timer is shown only in round state 0 and with its switch on, on top of the game being
  // timed.
  return GameType_Print(GameType_TimedAdversarial() && mp->RoundState() == 0 && mp->TimerSwitch());
}
bool GameTypeCmd_IsTimedDeathMatch(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a timed adversarial game mode."), true;
  return GameType_Print(GameType_TimedAdversarial());
}
bool GameTypeCmd_IsDeathMatch(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a death match game mode."), true;
  // Types 4 and 5 are one mode: 4 is listed as a team game and 5 is not. The pairs 6 and 7 and 9
  // and 10 below are split in the same way, with 6 and 10 as the team forms.
  return GameType_Print(g_gameType.current == 4 || g_gameType.current == 5);
}
bool GameTypeCmd_IsDistanceKing(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a distance king game mode."), true;
  return GameType_Print(g_gameType.current == 6 || g_gameType.current == 7);
}
bool GameTypeCmd_IsBombingRun(bool help) {
  if (help) return true;
  // Type 2 lies outside the adversarial range of 4 to 13, so ApplyFlags treats it as cooperative.
  return GameType_Print(g_gameType.current == 2);
}
bool GameTypeCmd_IsKeepTheFlag(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a 'Keep The Flag' game mode."), true;
  return GameType_Print(g_gameType.current == 8);
}
bool GameTypeCmd_IsRifleVsMG(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a 'Rifle Vs MG' game mode."), true;
  return GameType_Print(g_gameType.current == 13);
}
bool GameTypeCmd_IsTagHarvest(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a 'Tag Harvest' game mode."), true;
  return GameType_Print(g_gameType.current == 9 || g_gameType.current == 10);
}
bool GameTypeCmd_IsDomination(bool help) {
  if (help) return Console_PrintfNarrow("Return true if playing a domination game mode."), true;
  return GameType_Print(g_gameType.current == 11);
}
bool GameTypeCmd_ChangeInvertedLook(bool help) {
  if (help) return true;
  // The one command here that changes something: it flips the profile's setting and prints
  // nothing.
  Profile_ToggleInvertedLook();
  return true;
}

struct GameTypeCommandEntry {
  const char16_t* name;
  ConsoleNoArgFn fn;
};

// Each name is handed both to the command object and to the registry. The names are literals, so
// they stay valid for the whole run.
const GameTypeCommandEntry kGameTypeCommands[] = {
    {u"Corvane.Settings.IsTeamGame", &GameTypeCmd_IsTeamGame},
    {u"Corvane.Settings.NumOfTeams", &GameTypeCmd_NumOfTeams},
    {u"Corvane.Settings.DisplayLevelName", &GameTypeCmd_DisplayLevelName},
    {u"Corvane.Settings.IsCampaign", &GameTypeCmd_IsCampaign},
    {u"Corvane.Settings.IsCoopMP", &GameTypeCmd_IsCoopMP},
    {u"Corvane.Settings.IsCompetitiveCoopMP", &GameTypeCmd_IsCompetitiveCoopMP},
    {u"Corvane.Settings.IsAdversarialMP", &GameTypeCmd_IsAdversarialMP},
    {u"Corvane.Settings.IsCoopFE", &GameTypeCmd_IsCoopFE},
    {u"Corvane.Settings.IsCompetitiveCoopFE", &GameTypeCmd_IsCompetitiveCoopFE},
    {u"Corvane.Settings.IsAdversarialFE", &GameTypeCmd_IsAdversarialFE},
    {u"Corvane.Settings.DisplayAMPTimer", &GameTypeCmd_DisplayAMPTimer},
    {u"Corvane.Settings.IsTimedDeathMatch", &GameTypeCmd_IsTimedDeathMatch},
    {u"Corvane.Settings.IsDeathMatch", &GameTypeCmd_IsDeathMatch},
    {u"Corvane.Settings.IsDistanceKing", &GameTypeCmd_IsDistanceKing},
    {u"Corvane.Settings.IsBombingRun", &GameTypeCmd_IsBombingRun},
    {u"Corvane.Settings.IsKeepTheFlag", &GameTypeCmd_IsKeepTheFlag},
    {u"Corvane.Settings.IsRifleVsMG", &GameTypeCmd_IsRifleVsMG},
    {u"Corvane.Settings.IsTagHarvest", &GameTypeCmd_IsTagHarvest},
    {u"Corvane.Settings.IsDomination", &GameTypeCmd_IsDomination},
    {u"Player.ChangeInvertedLook", &GameTypeCmd_ChangeInvertedLook},
};

// Binds a console variable to a field of the static record. The read-only mark is set after
// registration and concerns the console; the setters in this code still change the field.
void GameType_RegisterBool(const char16_t* name, bool* storage, bool readOnly) {
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarBool, ConsoleVarDesc_Bool(storage));
  v->readOnly = readOnly ? 1 : 0;
}

}  // namespace

// Searches the table and answers with the index, or with kGameTypeUnknown when the hash is not
// listed.
uint32_t GameType_FromModeHash(uint32_t hash) {
  for (uint32_t i = 0; i < kGameModeHashCount; ++i)
    if (kGameModeHashes[i] == hash) return i;
  return kGameTypeUnknown;
}

uint32_t GameType_Current() { return uint32_t(g_gameType.current); }
// Changes the code only. The adversarial and competitive flags keep describing the previous type
// until GameType_ApplyFlags is called.
void GameType_Set(uint32_t code) { g_gameType.current = int32_t(code); }
bool GameType_IsSinglePlayer() { return g_gameType.singlePlayer; }
bool GameType_ScopeGlintEnabled() { return g_gameType.scopeGlint; }
void GameType_SetSinglePlayer(bool singlePlayer) { g_gameType.singlePlayer = singlePlayer; }
bool GameType_IsAdversarial() { return g_gameType.adversarial; }
bool GameType_IsCompetitiveCoop() { return g_gameType.competitiveCoop; }
bool GameType_IsFrontEndAdversarial() { return g_gameType.frontEndAdversarial; }
void GameType_SetFrontEndAdversarial(bool adversarial) { g_gameType.frontEndAdversarial = adversarial; }
bool GameType_IsServer() { return g_gameType.server; }
void GameType_SetServer(bool server) { g_gameType.server = server; }
void GameType_SetGameEnding(bool ending) { g_gameType.gameEnding = ending; }
bool GameType_IsGameEnding() { return g_gameType.gameEnding; }

// Whether a type is played in teams, with code 14 standing for the current type.
bool GameType_IsTeamGame(uint32_t code) {
  // Only the low byte counts, so 0x104 is taken as 4.
  uint8_t c = uint8_t(code);
  // If the current type is itself 14, the code stays 14 and the answer is no.
  if (c == 14) c = uint8_t(g_gameType.current);
  if (c > 14) return false;
  return c == 4 || c == 6 || c == 8 || c == 10 || c == 11 || c == 12 || c == 13;
}

int32_t GameType_FlagDefenceTime() { return g_gameType.flagDefenceTime; }
float GameType_FlagRespawnTime() { return g_gameType.flagRespawnTime; }
uint8_t GameType_GetTeamCount() {
  const int32_t code = int32_t(g_gameType.current);
  if (code > 13) return 0;
  // The codes with two teams are the same as those GameType_IsTeamGame accepts: 4, 6, 8 and 10 to
  // 13. A change to one list needs the same change in the other. Codes above 13 were answered with
  // 0 before, and the rest have one team.
  if (code == 4 || code == 6 || code == 8 || code >= 10) return 2;
  return 1;
}

// Sorts the codes into three groups: 3 is cooperative without competition, 4 to 13 are
// adversarial, and anything else is cooperative with competition. The two flags are therefore
// never both true after this call. The stored type is not changed, so the code passed in may
// differ from it.
void GameType_ApplyFlags(uint32_t code) {
  if (code == 3) {
    g_gameType.adversarial = false;
    g_gameType.competitiveCoop = false;
  } else if (code >= 4 && code <= 13) {
    g_gameType.adversarial = true;
    g_gameType.competitiveCoop = false;
  } else {
    g_gameType.adversarial = false;
    g_gameType.competitiveCoop = true;
  }
}

// Takes the type from the level's own data, so the current level must have been set first. The
// caller chooses whether the level header or the level description is searched.
void GameType_UpdateFromLevel(bool fromHeader) {
  uint32_t mode = 0;
  const uint32_t id = Level_CurrentId();
  const bool found = fromHeader ? LevelHeader_FindGameMode(id, &mode) : LevelDesc_FindGameMode(id, &mode);
  // A level without a listed mode keeps the type already set. The flags are applied in either
  // case, which also brings them in line after an earlier GameType_Set.
  if (found) g_gameType.current = int32_t(mode);
  GameType_ApplyFlags(uint32_t(g_gameType.current));
}

// Puts the commands and settings on the console. The variables receive addresses inside the static
// record, so a value changed there is seen by the getters at once.
void GameSettings_Register() {
  Profile_RegisterCommands();
  for (const GameTypeCommandEntry& c : kGameTypeCommands)
    Console_RegisterNewCommand(c.name, ConsoleCommand_InitNoArg(new ConsoleCommand, c.name, c.fn));
  // The range covers the playable codes 0 to 13, while the field itself can hold others, such as
  // 14. A new type code needs the upper limit raised.
  Console_RegisterVariable(u"Corvane.Settings.GameType", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_gameType.current, 0, 13));
  Console_RegisterVariable(u"Corvane.Settings.GameTypes.CTF.FlagRespawnTime", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&g_gameType.flagRespawnTime, 1.0f, 30.0f));
  Console_RegisterVariable(u"Corvane.Settings.GameTypes.CTF.FlagDefenceTime", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_gameType.flagDefenceTime, 60, 600));
  Console_RegisterVariable(u"Corvane.Settings.GameTypes.CTF.FlagCaptureTime", kConsoleVarInt,
                           ConsoleVarDesc_Int(&g_gameType.flagCaptureTime, 3, 30));
  GameType_RegisterBool(u"Player.ShowContextMovesTestVolumes", &g_gameType.showContextMoveVolumes, false);
  GameType_RegisterBool(u"Player.UseSpectatorCamera", &g_gameType.useSpectatorCamera, false);
  GameType_RegisterBool(u"Player.UseDeathCamera", &g_gameType.useDeathCamera, false);
  GameType_RegisterBool(u"Player.ShowHeartRate", &g_gameType.showHeartRate, false);
  // The variables registered with true are for reading only at the console: game ending, server,
  // single-player and submission build. The first three are changed by their setters.
  GameType_RegisterBool(u"Corvane.Settings.IsGameEnding", &g_gameType.gameEnding, true);
  GameType_RegisterBool(u"Corvane.ScopeGlint.Enabled", &g_gameType.scopeGlint, false);
  GameType_RegisterBool(u"Corvane.Settings.FriendlyFireOn", &g_gameType.friendlyFire, false);
  GameType_RegisterBool(u"Corvane.Settings.IsServer", &g_gameType.server, true);
  GameType_RegisterBool(u"Corvane.Settings.IsSinglePlayer", &g_gameType.singlePlayer, true);
  GameType_RegisterBool(u"Corvane.Settings.IsSubmissionBuild", &g_gameType.submissionBuild, true);
  GameMultiplayerSetup_Get()->RegisterServerSettings();
}

// Assigns over the record in place, so the addresses held by the console variables stay valid.
// Settings changed at the console return to their starting values as well.
void GameType_Reset() { g_gameType = GameTypeGlobals{}; }
