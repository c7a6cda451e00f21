// The multiplayer service over the match rules, the rosters and the match
// settings: what the game flow, the bodies and the weapons ask of
// multiplayer play.
//
//   MultiplayerService mp;
//   GameMultiplayerAnswers_Install(&mp);
//   mp.MP_Start();          // play begins: the match runs
//   mp.MP_HostCheckEnd();   // the host, every frame of play
#pragma once
#include <cstdint>

#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"

class MultiplayerService : public GameMultiplayerAnswers {
 public:
  // Match and level.
  void MP_Start() override;
  bool MP_Started() override;
  void MP_HostCheckEnd() override;
  void MP_EndOfGame(int32_t result) override;
  void MP_ResetScores() override;
  void MapRotation_Advance() override;
  void MP_ClearEndPosted() override;
  void MP_EndOfLevel() override;
  void MP_ResetPerGameValues() override;
  void RulesStep() override;
  void VoteStep() override;
  void ResetChat() override;
  void ChatLog_PlayerJoined(const char16_t* name) override;
  void ChatLog_PlayerLeft(const char16_t* name) override;
  void Chat_OnLobbyMessage(uint32_t sender, const uint8_t* body, uint32_t size) override;
  void Rules_NotifyDeath(uint32_t killerId, uint32_t victimId, uint32_t sourceId, uint32_t ownerId) override;
  void Team_Changed(uint32_t team) override;
  void TeamRules_ApplyLobbyTeams() override;
  void TeamRules_PickRandomSide() override;
  void FlagBase_ShowMarker(uint32_t team, uint32_t effectKey) override;
  void FlagBase_RemoveMarker(uint32_t team) override;
  void FlagBase_RemoveAllMarkers() override;
  void ResetVote() override;
  bool Vote_AwaitsLocalBallot() override;
  void Vote_CastYes() override;
  void Vote_CastNo() override;
  void Vote_OnLobbyMessage(uint32_t sender, uint32_t type, const uint8_t* body, uint32_t size) override;
  void RulesLateStep() override;
  // The local player's manager.
  void RegisterConsoleNames() override;
  void CreateLocalPlayerManager() override;
  void DestroyLocalPlayerManager() override;
  void PlayerManagers_Update() override;
  void PlayerManagers_PreUpdate() override;
  void PlayerManagers_Draw() override;
  void PlayerManager_RequestRespawn() override;
  void PlayerManager_ConfirmLoadout(bool confirmed) override;
  void DeathCamera_Start(uint32_t victimId, uint32_t killerId) override;
  // Players joining and spawning (the host's game messages).
  void MP_PendingSpawnStep() override;
  bool MP_PlayersWaitingToSpawn() override;
  void Rules_SpawnRequest(uint32_t playerInfoId, uint8_t characterByte) override;
  void ResetSpawnTable() override;
  void SetEndType(uint32_t endType) override;
  bool LanScores_Receive(const uint8_t* payload, uint32_t size) override;
  bool Mp_LocalPlayerWon() override;
  // Settings.
  void RegisterServerSettings() override;
  const char16_t* LevelDisplayName() override;
  float TimeLimitMinutes() override;
  bool Rules_SuddenDeath(float* deadline) override;
  // The HUD's reads of the rules: the remaining count and the local
  // player's kills (the HUD installs its notice hooks in the rules' hooks).
  int32_t Rules_RemainingCount() override;
  void Rules_SetRemainingCount(int32_t count) override;
  int32_t Stats_LocalKills() override;
  // The local member's record: the tags in hand and the score they were
  // banked into.
  bool Stats_LocalTagScores(int32_t* hand, int32_t* banked) override;
  int32_t Rules_TagHandLimit() override;
  uint32_t Rules_LeadingTeam() override;
  // The end page's view of the match: the team that leads is the winning
  // one (4: a draw or no team).
  uint32_t Rules_WinningTeam() override;
  // The time stamp of the match-end message's arrival (the game flow's).
  float Rules_MatchEndTime() override;
  bool WarmupConfigured() override;
  void Difficulty_Select(bool netCopy, uint32_t difficultyId) override;
  void Difficulty_SetCustom(bool netCopy, uint32_t weapon, uint32_t tactical, uint32_t ai) override;
  const AttribSet* Difficulty_GetWeaponBlueprint() override;
  // The player's record in the game's player list (the player-record table
  // by player id): its side is its team, 4 while it has none.
  bool PlayerList_Side(uint32_t playerInfoId, uint8_t* side) override;
  const AttribSet* Difficulty_GetTacticalBlueprint() override;
  const AttribSet* Difficulty_GetAIBlueprint() override;
  bool ServerSettings_BulletDrop() override;
  bool GameSettings_PhotoModeAllowed() override;
  bool ServerSettings_AimAssist() override;
  bool GameSettings_LoadoutSwitch(uint32_t which) override;
  int32_t ServerSettings_WindStrength() override;
  bool ServerSettings_BulletTrails() override;
  bool ServerSettings_MultiTagDisplay() override;
  bool ServerSettings_SingleBulletReload() override;
  bool ServerSettings_InfinitePistolAmmo() override;
  bool ServerSettings_HeadShotsOnly() override;
  bool ServerSettings_Spotting() override;
  bool ServerSettings_Tagging() override;
  bool ServerSettings_OneShotKills() override;
  bool ServerSettings_FriendlyFire() override;
  bool ServerSettings_BulletCam() override;
  // Scores and rosters.
  bool ScoreRecord_Get(uint32_t playerId, MpScoreRecord* out) override;
  void ScoreRecord_Put(const MpScoreRecord& record) override;
  void ScoreRecords_SetTeamTotal(uint8_t team, int32_t total) override;
  float Match_DistanceExponent() override;
  void EndGameStats_ReportKill(uint32_t killerGuid, uint32_t victimGuid, uint32_t damageKind) override;
  void MultiplayerScore_AddPoint(uint32_t playerInfoId) override;
  bool MultiplayerScore_AddTags(uint32_t playerId, uint32_t quantity, uint32_t* banked) override;
  bool MultiplayerScore_BankTags(uint32_t playerId, uint32_t* taken) override;
  bool Lobby_Teams(uint32_t playerId, uint8_t* localTeam, uint8_t* playerTeam) override;
  void TeamRoster_Add(uint32_t team, uint32_t playerId) override;
  void TeamRoster_Remove(uint32_t team, uint32_t playerId) override;
  uint32_t MultiplayerRules_TeamPlayerCount(uint32_t team) override;
  // Achievements and statistics (game/multiplayer/stats/).
  void AchievementEvent_Dispatch(uint32_t eventId, int32_t index, float value) override;
  void Achievements_WriteState(ChunkWriter* writer) override;
  void Achievements_ReadState(ChunkReader* reader) override;
  uint32_t Achievements_RunningCount() override;
  void Achievements_Step() override;
  void GameEvent_Raise(uint32_t event) override;
  bool Collected_IsSet(uint32_t index) override;
  void Stats_Add(uint32_t stat, int32_t amount) override;
  void Stats_RaiseTo(uint32_t stat, int32_t value) override;
  const char16_t* Stats_GetName(uint32_t statId) override;
  // Flags and score items.
  int32_t Rules_FlagCarryLimit() override;
  float Rules_FlagTimerReset() override;
  void Flag_SetTimer(float seconds) override;
  float Flag_Clock() override;
  void Flag_MarkTaken() override;
  uint32_t FlagDrop_TimeWord() override;
  void FlagDrop_SetTimeWord(uint32_t word) override;
  void GameMode_SetFlag(uint32_t team, uint32_t guid) override;
  bool Flag_BasePosition(uint32_t team, Vec3* position) override;
  uint32_t Rules_ScoreItemThreshold() override;
};
