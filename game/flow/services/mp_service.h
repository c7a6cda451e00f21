// What the game flow needs of the multiplayer rules and statistics: the
// start and end of a multiplayer game, pending spawns, votes and chat. The
// null default has no rules: no player waits to spawn and no game ends by
// the rules. Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>
#include "foundation/ids/entity_ids.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

struct AttribSet;
struct BulletPathEvent;
struct Vec3;

// A player's score record of the multiplayer rules.
struct MpScoreRecord {
  uint32_t playerId = kEntityGuidNone;
  int32_t score = 0;
  int32_t kills = 0;
  int32_t deaths = 0;
  int32_t bestDistance = 0;
  uint8_t team = 0;  // 0 or 1
  int32_t teamTotals[2] = {0, 0};
};

class MpService {
 public:
  virtual ~MpService() = default;
  // The running difficulty's weapon blueprint (null: none), and the side
  // byte of a player's record in the game's player list (false: no record).
  virtual const AttribSet* Difficulty_GetWeaponBlueprint() { return nullptr; }
  virtual bool PlayerList_Side(uint32_t /*playerInfoId*/, uint8_t* /*side*/) { return false; }
  virtual void MP_Start() {}
  virtual bool MP_Started() { return false; }
  virtual void MP_EndOfGame(int32_t /*result*/) {}
  virtual void MP_HostCheckEnd() {}
  virtual void MP_HostLevelSetup() {}
  virtual void MP_PendingSpawnStep() {}
  // Players still to spawn, and whether all of them have been handled.
  virtual bool MP_PlayersWaitingToSpawn() { return false; }
  virtual void MP_ResetScores() {}
  virtual void MP_ClearEndPosted() {}
  virtual void VoteStep() {}
  virtual void ChatStep() {}
  virtual void ResetVote() {}
  // A vote runs and the local player has not voted yet (the vote keys
  // count then), and the local player's ballot.
  virtual bool Vote_AwaitsLocalBallot() { return false; }
  virtual void Vote_CastYes() {}
  virtual void Vote_CastNo() {}
  virtual void ResetChat() {}
  // A menu text entry ended with this text: the chat notes whether it is a
  // quoted text.
  virtual void Chat_NoteQuotedText(const char16_t* /*text*/) {}
  // The chat box's system lines of a lobby member joining and leaving.
  virtual void ChatLog_PlayerJoined(const char16_t* /*name*/) {}
  virtual void ChatLog_PlayerLeft(const char16_t* /*name*/) {}
  // The game's own console names of the player manager, vote and chat, and
  // the server settings' names.
  virtual void RegisterConsoleNames() {}
  virtual void RegisterServerSettings() {}
  // The settings the game-mode predicates read: the time limit (minutes),
  // the round state and the timer switch.
  virtual float TimeLimitMinutes() { return 0.0f; }
  virtual int32_t RoundState() { return 0; }
  // The map rotation's next entry (none when the rotation is empty).
  virtual void MapRotation_Advance() {}
  // Back to the first round (a host migration interrupted the match).
  virtual void Rules_ResetRoundState() {}
  virtual bool TimerSwitch() { return false; }
  // The current level's display name (wide); null without one.
  virtual const char16_t* LevelDisplayName() { return nullptr; }
  // The achievement state kept in a checkpoint's "rwrd" chunk: written by
  // the achievement handlers and handed back to them on restore.
  virtual void Achievements_WriteState(ChunkWriter* /*writer*/) {}
  virtual void Achievements_ReadState(ChunkReader* /*reader*/) {}
  // Difficulty settings of the running game (netCopy: the network game's
  // copy): a chosen blueprint with its three sub-blueprints, or the custom
  // form (chosen id 0 and the three sub-ids).
  virtual void Difficulty_Select(bool /*netCopy*/, uint32_t /*difficultyId*/) {}
  virtual void Difficulty_SetCustom(bool /*netCopy*/, uint32_t /*weapon*/, uint32_t /*tactical*/, uint32_t /*ai*/) {}
  // Achievement events (0x6B455C24 counter changed, 0x03642F45 value changed).
  virtual void AchievementEvent_Dispatch(uint32_t /*eventId*/, int32_t /*index*/, float /*value*/) {}
  // The display name of a statistic id; null when it has none.
  virtual const char16_t* Stats_GetName(uint32_t /*statId*/) { return nullptr; }
  // The game callback registered under a key (nothing without one).
  virtual void GameCallback_Invoke(uint32_t /*key*/) {}
  // The running count of the achievement handlers (statistic 1034) and the
  // local-player-won test (1037, 1038).
  virtual uint32_t Achievements_RunningCount() { return 0; }
  virtual bool Mp_LocalPlayerWon() { return false; }
  // ---- the level's player managers and rules
  // The default leaves the local player manager to the player service
  // (the manager's bare lower part: one local player of a single-player
  // game); the multiplayer rules make the whole manager.
  virtual void CreateLocalPlayerManager();
  // The local player manager's pause request (true: pause, false: resume);
  // the default is a single-player game's: the game flow's pause flag.
  virtual void PlayerManager_RequestPause(bool pause);
  // Its teardown operation, then its destructor.
  virtual void DestroyLocalPlayerManager();
  // The entity manager's spawn hook.
  virtual void InstallSpawnHook() {}
  virtual void ResetStatsRecords() {}
  // Steps of every live player manager: the per-frame update, the body's
  // late update, the second update and the draw (then its character's).
  virtual void PlayerManagers_Update();
  // Before the entity update: the local manager's retiring of owner-less
  // prompts and its controller's step (the default steps the controllers
  // once play has started and while the fly camera is off).
  virtual void PlayerManagers_PreUpdate();
  virtual void PlayerManagers_LateUpdate() {}
  virtual void PlayerManagers_SecondUpdate() {}
  virtual void PlayerManagers_Draw() {}
  // The rules' update steps 0x734237F8 and 0x2D5EEC0E, the achievement
  // conditions' step and the spawn manager's draw steps (0, 1, 2 for
  // 0x08BBEF9F, 0x61207C17, 0xEE7F9A5E).
  virtual void RulesStep() {}
  virtual void RulesLateStep() {}
  virtual void Achievements_Step() {}
  virtual void SpawnManager_Draw(int32_t /*which*/) {}
  virtual void MP_EndOfLevel() {}
  virtual void ResetSpawnTable() {}
  // The multiplayer end type of a level end.
  virtual void SetEndType(uint32_t /*endType*/) {}
  // A LAN match's score table from the host (game message 32919): false
  // when it does not hold whole records.
  virtual bool LanScores_Receive(const uint8_t* /*payload*/, uint32_t /*size*/) { return true; }
  // A warm-up time is configured.
  virtual bool WarmupConfigured() { return false; }
  // Starts the warm-up of game types 8 and 12.
  virtual void MP_StartWarmup(int32_t /*value*/) {}
  // The per-game values a restart resets: the end flag, the respawn
  // counters, the current end type (9), the score table's first entry and
  // the last killer (999).
  virtual void MP_ResetPerGameValues() {}
  // The statistics system's per-level counter.
  virtual void Stats_ClearLevelCounter() {}
  // The running difficulty's tactical and AI blueprints (null: none); a
  // difficulty blueprint's key is its id.
  virtual const AttribSet* Difficulty_GetTacticalBlueprint() { return nullptr; }
  virtual const AttribSet* Difficulty_GetAIBlueprint() { return nullptr; }
  // ---- the flag rules a Character follows: how long a flag may be carried
  // (seconds), the flag timer's reset value, a point for a player-info
  // record, and the game's carry and flag timers.
  virtual int32_t Rules_FlagCarryLimit() { return 10; }
  virtual float Rules_FlagTimerReset() { return 5.0f; }
  virtual void MultiplayerScore_AddPoint(uint32_t /*playerInfoId*/) {}
  // ---- what the HUD reads of the rules: the remaining count (enemies left
  // in the wave, kills left; the HUD sets -1 in single-player), the local
  // player's kill count of its statistics record (the HUD's mode-notice
  // hooks go straight into the rules' hooks, MpRules_Hooks).
  virtual int32_t Rules_RemainingCount() { return 0; }
  virtual void Rules_SetRemainingCount(int32_t /*count*/) {}
  virtual int32_t Stats_LocalKills() { return 0; }
  // The Tag Harvest hand and banked scores of the local player's record
  // (false: no record).
  virtual bool Stats_LocalTagScores(int32_t* /*hand*/, int32_t* /*banked*/) { return false; }
  // The session's Tag Harvest hand limit (tags banked at once).
  virtual int32_t Rules_TagHandLimit() { return 0; }
  // Whether sudden death runs (its deadline in game seconds), and the
  // leading team (4: none): the HUD's match texts.
  virtual bool Rules_SuddenDeath(float* /*deadline*/) { return false; }
  virtual uint32_t Rules_LeadingTeam() { return 4; }
  virtual void Flag_ResetCarryTimer() {}
  virtual void Flag_SetTimer(float /*seconds*/) {}
  // ---- the flag and score-item rules of the pickups a Character takes:
  // the game's flag clock (non-zero while flags may be taken), its
  // flag-taken mark, the base position of a team index (false: none), and
  // the score-item threshold (items for one unit of score).
  virtual float Flag_Clock() { return 0.0f; }
  virtual void Flag_MarkTaken() {}
  virtual bool Flag_BasePosition(uint32_t /*team*/, Vec3* /*position*/) { return false; }
  virtual uint32_t Rules_ScoreItemThreshold() { return 1; }
  // A statistic of the local player grows (27: revives completed).
  virtual void Stats_Add(uint32_t /*stat*/, int32_t /*amount*/) {}
  // ---- the player score records a kill changes (matched by player id),
  // the match's distance exponent, the kill for the end-game statistics and
  // the product of the current settings' score multipliers. The null
  // default keeps no records.
  virtual bool ScoreRecord_Get(uint32_t /*playerId*/, MpScoreRecord* /*out*/) { return false; }
  virtual void ScoreRecord_Put(const MpScoreRecord& /*record*/) {}
  // Every record's copy of the team's total takes the value.
  virtual void ScoreRecords_SetTeamTotal(uint8_t /*team*/, int32_t /*total*/) {}
  virtual float Match_DistanceExponent() { return 1.0f; }
  virtual void EndGameStats_ReportKill(uint32_t /*killerGuid*/, uint32_t /*victimGuid*/, uint32_t /*damageKind*/) {}
  virtual float Settings_ScoreMultiplier() { return 1.0f; }
  // The match settings' attribute set (null none) and whether game type
  // 1's end-phase timer has run out (the null default has no end phase).
  virtual const AttribSet* MatchSettings() { return nullptr; }
  virtual bool EndPhaseTimerExpired() { return false; }
  // ---- what the bodies' damage, death and markers ask: a game event
  // raised in the achievement conditions' table; the lobby's local player
  // and the lobby player of a network player id with their team bytes
  // (false without the lobby or either player); the game mode's active
  // team (-1 none); the remaining-targets count of game type 1; the
  // multiplayer rules told of a death (killer, victim); the death camera
  // on a record.
  virtual void GameEvent_Raise(uint32_t /*event*/) {}
  virtual bool Lobby_Teams(uint32_t /*playerId*/, uint8_t* /*localTeam*/, uint8_t* /*playerTeam*/) { return false; }
  virtual int32_t GameMode_ActiveTeam() { return -1; }
  virtual void Targets_DecrementRemaining() {}
  // A death in an adversarial game: the killer (the record's owner, else its
  // source), the victim, and the damage record's source and owner ids.
  virtual void Rules_NotifyDeath(uint32_t /*killerId*/, uint32_t /*victimId*/, uint32_t /*sourceId*/,
                                 uint32_t /*ownerId*/) {}
  virtual void DeathCamera_Start(uint32_t /*victimId*/, uint32_t /*killerId*/) {}
  // ---- the server settings bullets read: drop (on by default), wind
  // strength (0 off, 1 to 3 levels, -1 the level's own: the default) and
  // trails (on by default).
  virtual bool ServerSettings_BulletDrop() { return true; }
  // The aiming aid switch (on by default), which the HUD's bullet-drop
  // marker needs.
  virtual bool ServerSettings_AimAssist() { return true; }
  virtual int32_t ServerSettings_WindStrength() { return -1; }
  virtual bool ServerSettings_BulletTrails() { return true; }
  // ---- the server setting `SingleBulletReload` the firearms read (the
  // null default: on in a single-player game).
  virtual bool ServerSettings_SingleBulletReload();
  // ---- the global mode clock of a game type (seconds; the mode notices
  // of replicated bodies are stamped with it).
  virtual float ModeClock() { return 0.0f; }
  // ---- the character a lobby player chose (its voice set and body); false
  // when no lobby player has that id.
  virtual bool Lobby_CharacterChoice(uint32_t /*playerId*/, int32_t* /*choice*/) { return false; }
  // ---- the entity-following camera's rules: the players of a team, free
  // look after a death for an entity, and kill cameras switched off.
  virtual uint32_t MultiplayerRules_TeamPlayerCount(uint32_t /*team*/) { return 0; }
  virtual bool PlayerManager_AllowFreeLook(uint32_t /*entityId*/) { return true; }
  virtual bool Rules_KillCamerasDisabled() { return false; }
  // ---- the server setting `InfinitePistolAmmo` the firearms read: a
  // pistol's reserve never runs out (the null default: off).
  virtual bool ServerSettings_InfinitePistolAmmo() { return false; }
  // ---- the server settings a bullet's hits read: only headshots damage
  // characters, every rifle hit on a body kills, team-mates are enemies
  // too (the null default: all off).
  virtual bool ServerSettings_HeadShotsOnly() { return false; }
  // The spotting option: a client marks the enemy players it aims at
  // through a scope (null: off).
  virtual bool ServerSettings_Spotting() { return false; }
  virtual bool ServerSettings_OneShotKills() { return false; }
  virtual bool ServerSettings_FriendlyFire() { return false; }
  // ---- the bullet camera: whether the player manager (its index) lets a
  // shot of the score at the target start (the flag: ignore its score
  // threshold; the director asks each frame with score 0 and the flag set
  // whether a running one goes on). Null: always.
  virtual bool PlayerManager_ShouldStartBulletCam(uint32_t /*manager*/, float /*score*/, uint32_t /*targetId*/,
                                                  bool /*flag*/) {
    return true;
  }
  // ---- a player's shot that qualifies for the bullet camera: the server
  // setting `BulletCam` (on by default), the ramp of the local manager's
  // bullet-camera score (1 once it has run its length), whether its count
  // of bullet cameras is below its limit, and the start: the rule set of
  // the key found in "BulletCam", the time scale 1.0, the camera settings
  // of the source body's player camera copied into the director and the
  // director's shot started without a record. The null default has no
  // manager's rules and starts the shot at once through the camera service.
  virtual bool ServerSettings_BulletCam() { return true; }
  virtual float PlayerManager_BulletCamRamp() { return 1.0f; }
  virtual bool PlayerManager_BulletCamBelowLimit() { return true; }
  // ---- the mode's kill count a bullet raises for a body that answers its
  // kill-count query, and whether it has reached the mode's threshold (the
  // null default: no count, never reached).
  virtual void Mode_RaiseKillCount() {}
  virtual bool Mode_KillCountReached() { return false; }
  virtual bool PlayerManager_StartBulletCam(uint32_t manager, uint32_t sourceBody, const BulletPathEvent* path,
                                            uint32_t count, uint32_t shooterId, uint32_t shotTag, uint32_t ruleKey,
                                            float score, bool shared);
  // ---- the bullet camera's start: the player manager's frequency value
  // that widens the score windows, and its note of a started shot.
  virtual float PlayerManager_BulletCamFrequency() { return 0.0f; }
  virtual void PlayerManager_OnBulletCamStart(uint32_t /*manager*/, float /*score*/) {}
  // ---- the actor brain's stand-down: whether the player respawn manager
  // exists and its second counter is below its first (null: no manager).
  virtual bool RespawnManager_HoldsStandDown() { return false; }
  // ---- players and spawners: the blueprint-tuned step of hit scoring, a
  // statistic raised to at least a value, a player joining or leaving a
  // team's roster (teams 0 and 1) or the no-team list (team 4), and the
  // local player manager told its new body.
  virtual float HitScore_Step() { return 1.0f; }
  virtual void Stats_RaiseTo(uint32_t /*stat*/, int32_t /*value*/) {}
  virtual void TeamRoster_Add(uint32_t /*team*/, uint32_t /*playerId*/) {}
  virtual void TeamRoster_Remove(uint32_t /*team*/, uint32_t /*playerId*/) {}
  virtual void PlayerManager_SetBody(uint32_t /*actorId*/) {}
  // The game flow's hold on the dead-time count, its body-change hook of
  // online versus games; the local team value published, the team-changed
  // flag and hook, the player manager's respawn request and the chat
  // notice of a team change (name, new team).
  virtual bool GameFlow_HoldsDeadTime() { return false; }
  virtual void GameFlow_BodyChanged(uint32_t /*actorId*/) {}
  virtual void Team_PublishLocal(uint32_t /*team*/) {}
  virtual void Team_Changed(uint32_t /*team*/) {}
  // The lobby page's team rules at a match's set-up: on every machine the
  // lobby's teams taken over (the local team chat follows them); on the
  // host, after the launch, game type 13's special player dealt.
  virtual void TeamRules_ApplyLobbyTeams() {}
  virtual void TeamRules_PickRandomSide() {}
  virtual void PlayerManager_RequestRespawn() {}
  // The rules' part of a player's spawn request (message 32833 to its
  // player-info record, after the record removed the player's traps): the
  // new character is made, the second payload byte passed to its creation.
  // The null default has no rules and makes none.
  virtual void Rules_SpawnRequest(uint32_t /*playerInfoId*/, uint8_t /*characterByte*/) {}
  virtual void Team_PostChangeNotice(const char16_t* /*name*/, uint32_t /*team*/) {}
  // ---- Damage volumes, zones, sudden death and camera volumes: the game
  // setting word a zone copies at each load (0 by default).
  virtual uint32_t GameSettings_ZoneWord() { return 0; }
  // ---- game triggers: the team-spawn game setting the state trigger reads
  // (the null default: off).
  virtual bool GameSettings_TeamSpawn() { return false; }
  // ---- photo mode: the game settings' permission in multiplayer games
  // (the null default: not permitted).
  virtual bool GameSettings_PhotoModeAllowed() { return false; }
  // ---- pickups: the collected table of the level's collectibles (indices
  // 0..99), the flag-drop time word of the flag game types, the base
  // markers of the sides, whether the multiplayer start countdown runs
  // (its length set and its end later than now), the game settings' option
  // byte that keeps tags from reporting impacts, and the game-mode globals
  // of game type 12 (the flag's team and GUID).
  virtual bool Collected_IsSet(uint32_t /*index*/) { return false; }
  virtual uint32_t FlagDrop_TimeWord() { return 0; }
  virtual void FlagDrop_SetTimeWord(uint32_t /*word*/) {}
  virtual void FlagBase_ShowMarker(uint32_t /*team*/, uint32_t /*effectKey*/) {}
  virtual void FlagBase_RemoveMarker(uint32_t /*team*/) {}
  virtual void FlagBase_RemoveAllMarkers() {}
  virtual bool StartCountdown_Running() { return false; }
  virtual bool GameSettings_TagNoImpacts() { return false; }
  virtual void GameMode_SetFlag(uint32_t /*team*/, uint32_t /*guid*/) {}
  // ---- the loadout page: the game settings' weapon and item switches
  // (kLoadoutSwitch*; the null default allows everything), the local
  // player's loadout confirmation and whether every player has confirmed.
  virtual bool GameSettings_LoadoutSwitch(uint32_t /*which*/) { return true; }
  virtual void PlayerManager_ConfirmLoadout(bool /*confirmed*/) {}
  virtual bool MultiplayerRules_AllLoadoutsConfirmed() { return true; }
  // ---- the front end's multiplayer popups: the rules' outcome code (9
  // reset; 3 a partner left, 7 not enough players), the least number of
  // players of the running game and the match end time (game clock
  // seconds of the match-end message's arrival; 0: not ended).
  virtual int32_t Rules_OutcomeCode() { return 0; }
  virtual void Rules_SetOutcomeCode(int32_t /*code*/) {}
  virtual uint32_t Rules_RequiredPlayers() { return 0; }
  virtual float Rules_MatchEndTime() { return 0.0f; }
  // ---- the match-end answers of the multiplayer pages: the winning team
  // (4: none) and the ranking's player ids in order (its entry count once
  // the match has ended, else its second count; false without a ranking).
  virtual uint32_t Rules_WinningTeam() { return 4; }
  virtual bool Rules_Ranking(const uint32_t** /*ids*/, uint32_t* /*count*/) { return false; }
  // The lobby's data messages for the vote and chat rules, with the member
  // that sent them.
  virtual void Vote_OnLobbyMessage(uint32_t /*sender*/, uint32_t /*type*/, const uint8_t* /*body*/, uint32_t /*size*/) {}
  virtual void Chat_OnLobbyMessage(uint32_t /*sender*/, const uint8_t* /*body*/, uint32_t /*size*/) {}
};
enum : uint32_t {
  kLoadoutSwitchSniperRifles = 0,
  kLoadoutSwitchPistols = 1,
  kLoadoutSwitchSMGs = 2,
  kLoadoutSwitchGrenades = 3,
  kLoadoutSwitchLandMines = 4,
  kLoadoutSwitchTripMines = 5,
  kLoadoutSwitchTNT = 6,
};

MpService* MpService_Get();
void MpService_Install(MpService* service);
