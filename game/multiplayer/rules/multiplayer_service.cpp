#include "game/multiplayer/rules/multiplayer_service.h"
#include "game/multiplayer/players/player_manager.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "game/characters/actor/actor.h"
#include "game/flow/core_commands.h"
#include "foundation/time/clock.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/console/match_commands.h"
#include "game/multiplayer/messages/flag_placement.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/player_bodies.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/multiplayer_install.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "game/multiplayer/rules/team_roster.h"
#include "game/multiplayer/social/chat_feed.h"
#include "game/multiplayer/social/kill_feed.h"
#include "game/multiplayer/stats/achievements.h"
#include "game/multiplayer/stats/game_stats.h"
#include "game/multiplayer/rotation/map_rotation.h"
#include "game/multiplayer/votes/votes.h"
#include "network/base/net_game.h"
#include "network/lan/lan_commands.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

MultiplayerService g_service;
bool g_installed = false;
// The match was started by "Corvane.Multiplayer.HostAlone".
bool g_hostAlone = false;

const ServerSettings& Active() { return *ServerSettings_Active(); }
// The match rules' switches hold outside single-player play only; alone
// the player keeps the game's own behaviour.
bool Multiplayer() { return !GameType_IsSinglePlayer(); }

// The flag game types' settings the game flow keeps in its console
// variables (their own defaults when missing).
int32_t IntVariable(const char16_t* name, int32_t missing) {
  ConsoleVariable* v = Console_FindVariable(name);
  return v && v->type == kConsoleVarInt ? *static_cast<const int32_t*>(v->desc.storage) : missing;
}
float FloatVariable(const char16_t* name, float missing) {
  ConsoleVariable* v = Console_FindVariable(name);
  return v && v->type == kConsoleVarFloat ? *static_cast<const float*>(v->desc.storage) : missing;
}

void StartAsMatch();
// Set by "Corvane.Multiplayer.HostAlone": play starts on the first frame.
bool g_hostAloneStart = false;

// "Corvane.Multiplayer.HostAlone LEVEL": this machine hosts a match of the
// front end's settings on the level by itself, without a lobby (so no
// member keeps scores): what the front end does for a lobby's host once the
// lobby starts, for runs of the rules alone.
bool HostAloneCommand(const char* level, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Corvane.Multiplayer.HostAlone LEVEL: hosts a match of the front end's settings alone");
    return true;
  }
  if (noArgument || !level || !level[0]) {
    Console_PrintfNarrow("Corvane.Multiplayer.HostAlone: no level given; not started");
    return true;
  }
  if (!Core_StartGame(level)) return false;
  // The level may name its own mode; the settings' type holds.
  StartAsMatch();
  g_hostAloneStart = true;
  return true;
}

// Makes the game started just now a match of the front end's settings
// (team deathmatch when they name no adversarial type).
void StartAsMatch() {
  ServerSettings* active = ServerSettings_Active();
  ServerSettings_Copy(active, ServerSettings_Frontend());
  int32_t type = active->GameType;
  if (type < 4 || type > 13) type = 4;
  GameType_SetSinglePlayer(false);
  GameType_SetFrontEndAdversarial(true);
  g_hostAlone = true;
  ServerSettings_SetGameType(active, type);
  GameType_ApplyFlags(uint32_t(type));
}

// "Corvane.Multiplayer.LanHost LEVEL" and "Corvane.Multiplayer.LanJoin
// ADDRESS LEVEL": a match of the front end's settings between machines of
// the local network, without a lobby (so no member keeps scores): what
// the lobby's start does, for runs of the match between processes.
bool LanHostCommand(const char* level, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Corvane.Multiplayer.LanHost LEVEL: hosts a match of the front end's settings on the local network");
    return true;
  }
  if (noArgument || !level || !level[0]) {
    Console_PrintfNarrow("Corvane.Multiplayer.LanHost: no level given; not started");
    return true;
  }
  if (Lan_Host(level)) StartAsMatch();
  return true;
}
bool LanJoinCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Corvane.Multiplayer.LanJoin ADDRESS LEVEL: joins a match on the local network");
    return true;
  }
  const char* space = noArgument || !value ? nullptr : std::strchr(value, ' ');
  char address[32];
  if (!space || size_t(space - value) >= sizeof address || !space[1]) {
    Console_PrintfNarrow("Corvane.Multiplayer.LanJoin: give the host's address and the level; not joined");
    return true;
  }
  std::memcpy(address, value, size_t(space - value));
  address[space - value] = 0;
  if (Lan_Join(address, space + 1)) StartAsMatch();
  return true;
}

// "Corvane.Test.MultiTagDisplay [0|1]": the end-to-end runs' switch of the
// session's tag-value display, which has no variable of its own: the front
// end's settings take it (a match started then copies it into the
// session's) and so do the session's; without an argument it prints it.
bool MultiTagDisplayCommand(const char* value, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("Corvane.Test.MultiTagDisplay [0|1]: the session's tag-value display switch");
    return true;
  }
  if (!noArgument && value && value[0]) {
    if ((value[0] != '0' && value[0] != '1') || value[1]) {
      Console_PrintfNarrow("Corvane.Test.MultiTagDisplay: give 0 or 1");
      return false;
    }
    ServerSettings_Frontend()->MultiTagDisplay = ServerSettings_Active()->MultiTagDisplay = value[0] == '1';
  }
  Console_PrintfNarrow("Corvane.Test.MultiTagDisplay: %s", ServerSettings_Active()->MultiTagDisplay ? "on" : "off");
  return true;
}

}  // namespace

void Multiplayer_Install() {
  GameMultiplayerAnswers_Install(&g_service);
  GameStats_Install();
  g_installed = true;
}
bool Multiplayer_Installed() { return g_installed; }
GameMultiplayerAnswers* Multiplayer_Service() { return &g_service; }

void MultiplayerService::MP_Start() { MpRules_BeginMatch(); }
bool MultiplayerService::MP_Started() { return MpRules_State().MatchActive; }
void MultiplayerService::MP_HostCheckEnd() { MpRules_CheckMatchEnd(); }
void MultiplayerService::MP_EndOfGame(int32_t /*result*/) { MpRules_EndMatch(false); }
void MultiplayerService::MP_ResetScores() {
  // The level's set-up follows the join that began the match: the reset
  // leaves that match running.
  const bool begun = MpRules_State().MatchActive;
  MpRules_ResetForLevel();
  MpRules_State().MatchActive = begun;
}
void MultiplayerService::MP_ClearEndPosted() {
  if (NetGame_IsAuthority()) MpGame_InstallHandler();
  MpRules_State().EndMessageSent = false;
  MpRules_State().EndMessagePending = false;
}
void MultiplayerService::MP_EndOfLevel() {
  MpRules_Shutdown();
  MpTeams_StopBaseEffects();
  MpFlags_Reset();
  JoinList_Clear();
  MpHostPlayers_Clear();
  MpPlayerBodies_Reset();
  if (!g_hostAlone) return;
  // Back to what the front end had before the lone match.
  g_hostAlone = false;
  g_hostAloneStart = false;
  GameType_SetSinglePlayer(true);
  GameType_SetFrontEndAdversarial(false);
}
void MultiplayerService::MP_ResetPerGameValues() {
  // A restart plays a new match: its end values and sudden death start
  // afresh (the level's set-up that follows resets the scores).
  MpRules_State().MatchActive = false;
  MpRules_BeginMatch();
  if (!g_hostAlone) return;
  // Alone, this machine is its own front end: a restart takes the front
  // end's settings again, in the match's game type.
  ServerSettings* active = ServerSettings_Active();
  const int32_t type = active->GameType;
  ServerSettings_Copy(active, ServerSettings_Frontend());
  ServerSettings_SetGameType(active, type);
}
void MultiplayerService::RulesStep() {
  // A match hosted alone has no start-of-play message: its play starts on
  // the first frame of play.
  GameFlowVars& v = GameFlow_Vars();
  if (g_hostAloneStart && v.gameStartTime == 0.0f && v.state.current == kGameStatePlaying)
    v.gameStartTime = GameClock_Time() > 0.0f ? GameClock_Time() : 1e-6f;
  MpRules_Update();
  KillFeed_Update();
  ChatFeed_Update();
  // The host counts joiners of the running game into play.
  MP_PendingSpawnStep();
  MpPlayerBodies_Step();
}
void MultiplayerService::MP_PendingSpawnStep() {
  if (GameType_IsSinglePlayer()) return;
  PlayerManager_InstallOwnerQuery();
  if (NetGame_IsAuthority()) {
    MpGame_InstallHandler();
    JoinList_HostStep();
  }
  JoinList_LocalPlayerStep();
}
void MultiplayerService::RegisterConsoleNames() { PlayerManager_RegisterCommands(); }
// The local player's manager: it makes, steps and ends the body binding
// and its controller itself.
void MultiplayerService::CreateLocalPlayerManager() {
  const NetGame* g = NetGame_Get();
  PlayerManager_CreateLocal(g ? g->localPlayerId : kPlayerManagerNoCharacter);
}
void MultiplayerService::DestroyLocalPlayerManager() { PlayerManager_DestroyLocal(); }
void MultiplayerService::PlayerManagers_Update() { PlayerManager_FrameStep(); }
void MultiplayerService::PlayerManagers_PreUpdate() { PlayerManager_PreUpdate(PlayerManager_Local()); }
void MultiplayerService::PlayerManagers_Draw() { PlayerManager_Draw(PlayerManager_Local()); }
// The local record's team changed: the soldier of the old side is replaced
// (forced: it is still up) by one of the new side.
void MultiplayerService::PlayerManager_RequestRespawn() {
  if (PlayerManager* m = PlayerManager_Local()) ::PlayerManager_RequestRespawn(m, true, true);
}
// The confirmed loadout goes to the host, which keeps it for the player's
// next soldier (the flag 1: the confirmation asks for no spawn of its own).
void MultiplayerService::PlayerManager_ConfirmLoadout(bool confirmed) {
  PlayerManager* m = PlayerManager_Local();
  if (confirmed && m && NetGame_Get()) ::PlayerManager_SendLoadout(m, true);
}
// The local character died: the death camera starts from its camera and
// watches the killer (itself when none is known).
void MultiplayerService::DeathCamera_Start(uint32_t victimId, uint32_t killerId) {
  PlayerManager* m = PlayerManager_Local();
  if (!m || victimId != m->CharacterId) return;
  Actor* victim = ActorRegistry_Find(victimId);
  const PlayerCamera* source = victim ? static_cast<const PlayerCamera*>(victim->playerCamera) : nullptr;
  ::PlayerManager_StartFollowCamera(m, source, killerId != kPlayerManagerNoCharacter ? killerId : victimId);
}
bool MultiplayerService::MP_PlayersWaitingToSpawn() { return JoinList_Waiting(); }
void MultiplayerService::Rules_SpawnRequest(uint32_t playerInfoId, uint8_t characterByte) {
  if (MpGame_HandlerInstalled()) MpGame_SpawnPlayer(playerInfoId, characterByte != 0);
}
void MultiplayerService::ResetSpawnTable() { JoinList_Clear(); }
void MultiplayerService::VoteStep() { Vote_Update(); }
void MultiplayerService::ResetChat() {
  KillFeed_Clear();
  ChatFeed_Clear();
}
void MultiplayerService::Rules_NotifyDeath(uint32_t killerId, uint32_t victimId, uint32_t sourceId, uint32_t ownerId) {
  KillFeed_OnDeath(sourceId, ownerId, victimId, -1.0f);
  MpTeams_BalanceOnDeath(victimId);
  // The roles of game type 13 change where the lobby's teams are decided.
  if (NetGame_IsAuthority()) MpTeams_OnRifleVsMgKill(killerId, victimId);
}
void MultiplayerService::Team_Changed(uint32_t /*team*/) { MpTeams_SetTeamChatChannels(); }
void MultiplayerService::TeamRules_ApplyLobbyTeams() { MpTeams_SetTeamChatChannels(); }
void MultiplayerService::TeamRules_PickRandomSide() { MpTeams_AssignRifleVsMgTeams(); }
void MultiplayerService::ResetVote() { Vote_Reset(); }
void MultiplayerService::Vote_OnLobbyMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size) {
  ::Vote_OnLobbyMessage(type, size, body, sender);
}
void MultiplayerService::ChatLog_PlayerJoined(const char16_t* name) { ChatLog_AddPlayerJoined(name); }
void MultiplayerService::MapRotation_Advance() { ::MapRotation_Advance(); }
void MultiplayerService::ChatLog_PlayerLeft(const char16_t* name) { ChatLog_AddPlayerLeft(name); }
// The host's team notices (the lobby's handler let only the host's through).
void MultiplayerService::Chat_OnLobbyMessage(uint32_t /*sender*/, const uint8_t* body, uint32_t size) {
  ChatLog_OnTeamMessage(body, size);
  TeamChangeNotice notice{};
  if (MpRules_Tracing() && TeamChangeNotice_Read(body, size, &notice) && notice.kind == kTeamNoticeMoved)
    Console_PrintfNarrow("Corvane.TraceRules: the host's notice moves player %u to team %u", notice.playerId,
                         uint32_t(notice.team));
}
bool MultiplayerService::Vote_AwaitsLocalBallot() {
  return Vote_State().state == kVoteRunning && !Vote_State().hasVoted;
}
void MultiplayerService::Vote_CastYes() { ::Vote_CastYes(); }
void MultiplayerService::Vote_CastNo() { ::Vote_CastNo(); }
void MultiplayerService::RulesLateStep() {
  MpRules_UpdateFlagRespawn();
  MpTeams_UpdateBaseEffects();
}
void MultiplayerService::FlagBase_ShowMarker(uint32_t team, uint32_t effectKey) {
  MpTeams_StartBaseEffect(team, effectKey);
}
void MultiplayerService::FlagBase_RemoveMarker(uint32_t team) { MpTeams_StopBaseEffect(team); }
void MultiplayerService::FlagBase_RemoveAllMarkers() { MpTeams_StopBaseEffects(); }
void MultiplayerService::SetEndType(uint32_t endType) { MpRules_State().EndReason = endType; }
bool MultiplayerService::Mp_LocalPlayerWon() { return MpRules_IsLocalPlayerLeading(); }

void MultiplayerService::RegisterServerSettings() {
  ServerSettings_RegisterGameVars(ServerSettings_Active());
  ServerSettings_RegisterFrontendVars();
  MpRules_RegisterConsoleNames();
  Achievements_RegisterConsoleNames();
  MpTeams_RegisterConsoleNames();
  Vote_RegisterQueries();
  Vote_RegisterCommands();
  MapRotation_RegisterCommands();
  KillFeed_Init();
  ChatFeed_Init();
  MatchCommands_Register();
  Console_RegisterNewCommand(u"Corvane.Multiplayer.HostAlone",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Multiplayer.HostAlone",
                                                          &HostAloneCommand));
  Console_RegisterNewCommand(u"Corvane.Multiplayer.LanHost",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Multiplayer.LanHost",
                                                          &LanHostCommand));
  Console_RegisterNewCommand(u"Corvane.Multiplayer.LanJoin",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Multiplayer.LanJoin",
                                                          &LanJoinCommand));
  Console_RegisterNewCommand(u"Corvane.Test.MultiTagDisplay",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Corvane.Test.MultiTagDisplay",
                                                          &MultiTagDisplayCommand));
}
const char16_t* MultiplayerService::LevelDisplayName() { return Settings_GetLevelDisplayName(); }
float MultiplayerService::TimeLimitMinutes() { return float(Active().TimeLimitMins); }
bool MultiplayerService::Rules_SuddenDeath(float* deadline) {
  if (deadline) *deadline = MpRules_State().SuddenDeathDeadline;
  return MpRules_State().SuddenDeathActive;
}
uint32_t MultiplayerService::Rules_LeadingTeam() { return MpRules_State().LeadingTeam; }
uint32_t MultiplayerService::Rules_WinningTeam() { return MpRules_State().LeadingTeam; }
float MultiplayerService::Rules_MatchEndTime() { return GameFlow_Vars().endTime; }
bool MultiplayerService::WarmupConfigured() { return Multiplayer() && Active().WarmupTimeSecs > 0; }
void MultiplayerService::Difficulty_Select(bool /*netCopy*/, uint32_t id) {
  ::Difficulty_Select(ServerSettings_Active(), id);
}
void MultiplayerService::Difficulty_SetCustom(bool /*netCopy*/, uint32_t weapon, uint32_t tactical, uint32_t ai) {
  ServerSettings* s = ServerSettings_Active();
  s->DifficultyId = 0;
  s->WeaponDifficultyId = weapon;
  s->TacticalDifficultyId = tactical;
  s->AiDifficultyId = ai;
}
const AttribSet* MultiplayerService::Difficulty_GetWeaponBlueprint() { return ::Difficulty_GetWeaponBlueprint(); }
bool MultiplayerService::PlayerList_Side(uint32_t playerInfoId, uint8_t* side) {
  const PlayerRecord* r = playerInfoId != kEntityGuidNone ? PlayerRecordTable_Find(playerInfoId) : nullptr;
  if (!r || !side) return false;
  *side = r->team < kPlayerTeamNone ? uint8_t(r->team) : uint8_t(kPlayerTeamNone);
  return true;
}
const AttribSet* MultiplayerService::Difficulty_GetTacticalBlueprint() { return ::Difficulty_GetTacticalBlueprint(); }
const AttribSet* MultiplayerService::Difficulty_GetAIBlueprint() { return ::Difficulty_GetAIBlueprint(); }
bool MultiplayerService::ServerSettings_BulletDrop() { return Active().BulletDrop; }
bool MultiplayerService::ServerSettings_AimAssist() { return Active().AimAssist; }
// Photo mode in a multiplayer game as the host's settings allow it.
bool MultiplayerService::GameSettings_PhotoModeAllowed() { return Active().PhotoMode; }
// The loadout lists' switches ("Grenades" and "Items" are one flag).
bool MultiplayerService::GameSettings_LoadoutSwitch(uint32_t which) {
  const ServerSettings& s = Active();
  switch (which) {
    case kLoadoutSwitchSniperRifles: return s.SniperRifles;
    case kLoadoutSwitchPistols: return s.Pistols;
    case kLoadoutSwitchSMGs: return s.SMGs;
    case kLoadoutSwitchGrenades: return s.Items;
    case kLoadoutSwitchLandMines: return s.LandMines;
    case kLoadoutSwitchTripMines: return s.TripMines;
    case kLoadoutSwitchTNT: return s.TNT;
    default: return true;
  }
}
int32_t MultiplayerService::ServerSettings_WindStrength() { return ::ServerSettings_WindStrength(&Active()); }
bool MultiplayerService::ServerSettings_BulletTrails() { return Active().BulletTrails; }
bool MultiplayerService::ServerSettings_MultiTagDisplay() { return Active().MultiTagDisplay; }
bool MultiplayerService::ServerSettings_SingleBulletReload() { return Active().SingleBulletReload; }
bool MultiplayerService::ServerSettings_InfinitePistolAmmo() { return Multiplayer() && Active().InfinitePistolAmmo; }
bool MultiplayerService::ServerSettings_HeadShotsOnly() { return Multiplayer() && Active().HeadShotsOnly; }
bool MultiplayerService::ServerSettings_Spotting() { return Multiplayer() && Active().Tagging; }
// The same switch in every game: "Corvane.Settings.Tagging" writes it.
bool MultiplayerService::ServerSettings_Tagging() { return Active().Tagging; }
bool MultiplayerService::ServerSettings_OneShotKills() { return Multiplayer() && Active().OneShotKills; }
bool MultiplayerService::ServerSettings_FriendlyFire() { return Multiplayer() && Active().FriendlyFire; }
bool MultiplayerService::ServerSettings_BulletCam() { return Active().BulletCam; }

int32_t MultiplayerService::Rules_RemainingCount() { return MpRules_State().RemainingHostileEnemies; }
void MultiplayerService::Rules_SetRemainingCount(int32_t count) { MpRules_State().RemainingHostileEnemies = count; }
int32_t MultiplayerService::Stats_LocalKills() {
  const uint32_t kills = MpRules_State().LocalKills;
  return kills > 2147483647u ? 2147483647 : int32_t(kills);
}

bool MultiplayerService::Stats_LocalTagScores(int32_t* hand, int32_t* banked) {
  uint32_t id = 0;
  bool local = false;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, &local); ++i) {
    if (!local) continue;
    MpPlayerStats st;
    if (!MpLobby_Stats(id, &st)) return false;
    *hand = st.TagsInHand > 2147483647u ? 2147483647 : int32_t(st.TagsInHand);
    *banked = st.Score > 2147483647u ? 2147483647 : int32_t(st.Score);
    return true;
  }
  return false;
}

int32_t MultiplayerService::Rules_TagHandLimit() { return Active().TagHarvestHandLimit; }

bool MultiplayerService::ScoreRecord_Get(uint32_t playerId, MpScoreRecord* out) {
  MpPlayerStats st;
  if (!MpLobby_Stats(playerId, &st)) return false;
  uint8_t team = 0;
  MpLobby_Team(playerId, &team);
  out->playerId = playerId;
  out->score = int32_t(st.Score);
  out->kills = int32_t(st.Kills);
  out->deaths = int32_t(st.Deaths);
  out->bestDistance = int32_t(st.LongestShotTenths);
  out->team = team == 1 ? 1 : 0;
  out->teamTotals[0] = int32_t(st.Team0Points);
  out->teamTotals[1] = int32_t(st.Team1Points);
  return true;
}

void MultiplayerService::ScoreRecord_Put(const MpScoreRecord& r) {
  MpPlayerStats st;
  if (!MpLobby_Stats(r.playerId, &st)) return;
  st.Score = uint32_t(r.score);
  st.Kills = uint32_t(r.kills);
  st.Deaths = uint32_t(r.deaths);
  st.LongestShotTenths = uint32_t(r.bestDistance);
  st.Team0Points = uint32_t(r.teamTotals[0]);
  st.Team1Points = uint32_t(r.teamTotals[1]);
  MpLobby_PutStats(r.playerId, st);
}

void MultiplayerService::ScoreRecords_SetTeamTotal(uint8_t team, int32_t total) {
  if (team > 1) return;
  uint32_t id = 0;
  MpPlayerStats st;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, nullptr); ++i) {
    if (!MpLobby_Stats(id, &st)) continue;
    (team == 0 ? st.Team0Points : st.Team1Points) = uint32_t(total);
    MpLobby_PutStats(id, st);
  }
}

bool MultiplayerService::LanScores_Receive(const uint8_t* payload, uint32_t size) {
  return MpLobby_ReceiveLanTable(payload, size);
}

float MultiplayerService::Match_DistanceExponent() { return 1.05f; }

namespace {
// The player whose PLAYERINFO controls a character (999: none).
uint32_t PlayerOfCharacter(uint32_t characterGuid) {
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i)
    if (list[i]->playerId == characterGuid) return list[i]->guid;
  return kPlayerIdNone;
}
}  // namespace

// The kill a machine scored (its lobby member data carry the points, where
// there is a lobby): the trace names both players.
void MultiplayerService::EndGameStats_ReportKill(uint32_t killerGuid, uint32_t victimGuid, uint32_t) {
  if (!MpRules_Tracing()) return;
  Console_PrintfNarrow("Corvane.TraceRules: player %u kills player %u (character %u)", PlayerOfCharacter(killerGuid),
                       PlayerOfCharacter(victimGuid), victimGuid);
}
// Every machine sees the capture (the take message reaches every copy of
// the carrier); the host alone counts its point into the lobby's data.
void MultiplayerService::MultiplayerScore_AddPoint(uint32_t playerInfoId) {
  if (!MpRules_IsHost()) return;
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: player %u scores a flag point", playerInfoId);
  MpRules_AddPlayerPoint(playerInfoId);
}

// A tag's take and a death reach every copy of the body; the host alone
// counts them into the players' records.
bool MultiplayerService::MultiplayerScore_AddTags(uint32_t playerId, uint32_t quantity, uint32_t* banked) {
  return MpRules_IsHost() && MpRules_AddTags(playerId, quantity, banked);
}
bool MultiplayerService::MultiplayerScore_BankTags(uint32_t playerId, uint32_t* taken) {
  return MpRules_IsHost() && MpRules_BankTags(playerId, taken);
}

bool MultiplayerService::Lobby_Teams(uint32_t playerId, uint8_t* localTeam, uint8_t* playerTeam) {
  uint32_t id = 0;
  bool local = false;
  for (uint32_t i = 0; MpLobby_MemberAt(i, &id, &local); ++i) {
    if (!local) continue;
    NetService* net = NetService_Get();
    return net->LobbyPlayer_Team(id, localTeam) && net->LobbyPlayer_Team(playerId, playerTeam);
  }
  return false;
}

void MultiplayerService::TeamRoster_Add(uint32_t team, uint32_t playerId) {
  if (team <= 1 || team == kMpTeamNone) TeamRoster_AddPlayer(TeamRoster_Get(team), playerId);
}

void MultiplayerService::TeamRoster_Remove(uint32_t team, uint32_t playerId) {
  if (team <= 1) {
    TeamRoster_RemovePlayerFromTeam(team, playerId);
    return;
  }
  if (team != kMpTeamNone) return;
  const uint32_t reason = MpRules_State().EndReason;
  if (reason == 4 || reason == 8 || NetService_Get()->LobbyError() == 2) return;
  TeamRoster_RemovePlayer(TeamRoster_Get(0), playerId);
}

uint32_t MultiplayerService::MultiplayerRules_TeamPlayerCount(uint32_t team) { return TeamRoster_GetTeamSize(team); }

int32_t MultiplayerService::Rules_FlagCarryLimit() {
  return IntVariable(u"Corvane.Settings.GameTypes.CTF.FlagCaptureTime", 10);
}
float MultiplayerService::Rules_FlagTimerReset() {
  return FloatVariable(u"Corvane.Settings.GameTypes.CTF.FlagRespawnTime", 5.0f);
}
void MultiplayerService::Flag_SetTimer(float seconds) { MpRules_State().FlagRespawnCountdown = seconds; }
// The one flag may be taken while its placement stands.
float MultiplayerService::Flag_Clock() { return MpFlags_PlacementTime(); }
void MultiplayerService::Flag_MarkTaken() { MpFlags_MarkTaken(); }
// Every flag's state carries the placement; a client keeps the host's.
uint32_t MultiplayerService::FlagDrop_TimeWord() { return MpFlags_PlacementWord(); }
void MultiplayerService::FlagDrop_SetTimeWord(uint32_t word) { MpFlags_TakeHostPlacementWord(word); }
void MultiplayerService::GameMode_SetFlag(uint32_t team, uint32_t guid) {
  const CorvanePickupObjectBody* flag = CorvanePickupObjectBodyRegistry_Find(guid);
  MpFlags_TakeHostFlag(team, flag && flag->quantity != 0);
}
bool MultiplayerService::Flag_BasePosition(uint32_t team, Vec3* position) { return MpFlags_GetBase(team, position); }
uint32_t MultiplayerService::Rules_ScoreItemThreshold() {
  // Tags are banked by the hand limit in a match; alone every tag counts.
  const int32_t limit = Active().TagHarvestHandLimit;
  return !Multiplayer() ? 1u : limit > 0 ? uint32_t(limit) : 0u;
}
