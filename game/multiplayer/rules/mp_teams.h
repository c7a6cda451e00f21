// Team changes in the team game types: the switch test, the local player's
// change request (a confirmation box, then message 32871 to the host), the
// host's balance check and the balancing move on a death, the team swaps
// and the one-special-player deal of game type 13, and the local player's
// team chat channels, and the markers of the flag bases whose flag is away
// (game types 8 and 12). Teams are the lobby's team lists; only the lobby's
// host moves players, and it tells every member with a 20-byte notice
// (lobby kind 32912).
#pragma once
#include <cstdint>

constexpr uint32_t kTeamChangeNoticeKind = 32912;
constexpr uint32_t kTeamChangeNoticeBytes = 20;
constexpr uint8_t kTeamNoticeBalanceWarning = 0;
constexpr uint8_t kTeamNoticeMoved = 1;
constexpr uint32_t kMpTeamsChangeBoxText = 0x997D5E2Bu;
// Seconds after a change during which a player may not change again.
constexpr float kMpTeamsSwitchSeconds = 30.0f;
// Match seconds between the balance warning's deadline being set and its
// going out; no deadline is set with this little match time left.
constexpr float kMpTeamsBalanceDelay = 10.0f;
constexpr float kMpTeamsBalanceLastSeconds = 60.0f;
// The game type with one special player.
constexpr uint32_t kMpRifleVsMgType = 13;

struct TeamChangeNotice {
  uint8_t kind = kTeamNoticeBalanceWarning;
  uint32_t playerId = 0;
  uint8_t team = 0;
};
void TeamChangeNotice_Write(const TeamChangeNotice& notice, uint8_t* out20);
// False when fewer than 20 bytes are given.
bool TeamChangeNotice_Read(const uint8_t* bytes, uint32_t size, TeamChangeNotice* out);

// The member count of a lobby team (0 past the lobby's teams).
uint32_t MpTeams_TeamSize(uint32_t team);
// Whether the player may move to a smaller team now; team 4 means its
// current team.
bool MpTeams_CanSwitchTeam(uint32_t playerId, uint32_t team);
// "Corvane.Multiplayer.ChangeTeam": asks with the confirmation box.
void MpTeams_RequestChangeTeam();
// Takes the waiting box down and forgets the request.
void MpTeams_WithdrawChangeBox();
// The box's confirm handler: sends 32871 {255} to the host.
void MpTeams_SendChangeTeamRequest();
// The last step of the rules' frame: sets the balance deadline and sends
// the warning once it has passed.
void MpTeams_CheckBalance();
// A character died (its body id): past the deadline the host moves it from
// the larger team.
void MpTeams_BalanceOnDeath(uint32_t bodyId);
void MpTeams_SwapPlayerTeam(uint32_t bodyId);
// Game type 13: one member, drawn at random, in team 1, the others in 0.
void MpTeams_AssignRifleVsMgTeams();
// What a kill in game type 13 shows of its two sides.
struct RifleVsMgKill {
  bool rifleVsMg = false;         // game type 13
  bool killer = false;            // the killer's character exists
  bool victim = false;            // the victim's body exists
  bool victimPlayerBody = false;  // the body is a player's (flag bit 2)
  bool killerPlayer = false;      // the killer is a player's character (bit 4)
  bool victimHoldsMg = false;     // the victim holds a weapon of class 0
  bool killerHoldsMg = false;     // the killer's holder keeps one already
};
// A player who kills the machine gunner without holding a machine gun
// himself takes the gunner's place: both swap teams and the killer dies.
bool MpTeams_RifleVsMgKillSwaps(const RifleVsMgKill& kill);
// The kill of a body (game type 13 only): the swap above, read from the
// killer's character and the victim's body.
void MpTeams_OnRifleVsMgKill(uint32_t killerCharacterId, uint32_t victimBodyId);
// Leaves the team channels and joins the local team's (team + 1).
void MpTeams_SetTeamChatChannels();
// The player the change request speaks for: the network game's local
// player (the game's local player without a network game).
uint32_t MpTeams_LocalPlayerId();
// The local player's team, 4 without one (the lobby's local member).
uint32_t MpTeams_LocalTeam();

// The flag bases' markers: an effect at a team's flag base while its flag
// is away from it. The frame's step starts the marker of every team with a
// base and no flag at home, the own team's look (0x86608849 of the flag
// blueprint) or the other teams' (0xC28D08EA); starting records the
// effect's id (nothing for template 0, a team with a marker or without a
// base); stopping queues each marker's removal and forgets it.
constexpr uint32_t kMpFlagBlueprint = 0x002FFF6Cu;
constexpr uint32_t kMpFlagBaseOwnEffect = 0x86608849u;
constexpr uint32_t kMpFlagBaseOtherEffect = 0xC28D08EAu;
constexpr float kMpFlagBaseLowered = 0.05f;
void MpTeams_UpdateBaseEffects();
void MpTeams_StartBaseEffect(uint32_t team, uint32_t templateId);
void MpTeams_StopBaseEffect(uint32_t team);
void MpTeams_StopBaseEffects();
// The marker recorded for a team (0: none).
uint32_t MpTeams_BaseEffect(uint32_t team);

// Where notices go on the host besides the members (the chat log's team
// messages; null: nowhere). Tests put a recorder here.
using MpTeamsNoticeSink = void (*)(const uint8_t* notice, uint32_t size);
void MpTeams_SetNoticeSink(MpTeamsNoticeSink sink);
void MpTeams_RegisterConsoleNames();
