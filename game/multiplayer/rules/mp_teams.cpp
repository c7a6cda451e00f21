/*
 * Moves players between lobby teams, warns of and carries out team balancing, and marks the bases
 * of absent flags. The lobby holds each member's team, so nearly every decision starts by counting
 * its members. Balancing takes two steps that share BalanceDeadline in MpRulesState:
 * MpTeams_CheckBalance sets the deadline and sends the warning, and MpTeams_BalanceOnDeath moves a
 * player who dies after it. Moves are read back from the lobby, and the host then announces them
 * to the other members and to its own chat log. The local player's team also picks the chat
 * channels and the effect shown at each flag base.
 */
#include "game/multiplayer/rules/mp_teams.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_weapons.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity_damage.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/gui_service.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/social/chat_feed.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "game/weapons/items/weapon_holder.h"
#include "entity/objects/pickups/pickup_object.h"
#include "game/entities/objects/pickup.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "entity/objects/services/object_services.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
#include "resources/blueprint.h"
#include "foundation/streams/attrib_set.h"

namespace {

MpTeamsNoticeSink g_mtNoticeSink = nullptr;
// Kept for the whole run because the GUI is handed its address, and MpTeams_WithdrawChangeBox
// later asks for the box by that same address.
GameMessageBox g_mtChangeBox;
// The flag bases' markers by team (0: none).
uint32_t g_mtBaseEffects[4] = {};

constexpr uint32_t kMtMaxTeams = 4;
// The single byte a change request carries. It lies outside the real team indices 0 to 3, so it
// cannot be mistaken for one.
constexpr uint8_t kMtNextTeam = 255;
// The chat channel types, in the order they are left and joined.
constexpr int32_t kMtChatText = 1, kMtChatVoice = 0;

bool MtTeamType() { return GameType_IsTeamGame(GameType_Current()); }
bool MtAdversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }

void MtTrace(const char* text) {
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: %s", text);
}

// Seconds since play began. A start time of 0 means play has not started and reads as 0, not as
// the whole clock time.
float MtMatchTime() {
  const float start = GameFlow_Vars().gameStartTime;
  return start == 0.0f ? 0.0f : GameClock_Time() - start;
}

// The lobby's teams (at most four) and their member counts.
uint32_t MtTeamCount() {
  // Capped at four because callers use the result as a bound on arrays of kMtMaxTeams entries.
  const uint32_t n = NetService_Get()->Lobby_TeamCount();
  return n < kMtMaxTeams ? n : kMtMaxTeams;
}

// Fills all four counts, whatever the lobby's own team count. Without a lobby they stay 0, and a
// member with no team or one outside 0 to 3 is counted nowhere.
void MtCountTeams(uint32_t counts[kMtMaxTeams]) {
  for (uint32_t t = 0; t < kMtMaxTeams; ++t) counts[t] = 0;
  NetService* net = NetService_Get();
  if (!net->LobbyExists()) return;
  const uint32_t n = net->LobbyPlayerCount();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    bool local = false;
    uint8_t team = kMpTeamNone;
    if (!net->LobbyPlayer_At(i, &id, &local) || !net->LobbyPlayer_Team(id, &team)) continue;
    if (team < kMtMaxTeams) ++counts[team];
  }
}

// Sent to every other member and handed to this machine's chat log.
void MtAnnounce(const TeamChangeNotice& notice) {
  // The broadcast does not reach this machine, so the same bytes are passed on here by hand, first
  // to the sink if one is set and then to the chat log.
  uint8_t bytes[kTeamChangeNoticeBytes];
  TeamChangeNotice_Write(notice, bytes);
  NetService_Get()->Lobby_HostBroadcast(kTeamChangeNoticeKind, bytes, kTeamChangeNoticeBytes);
  if (g_mtNoticeSink) g_mtNoticeSink(bytes, kTeamChangeNoticeBytes);
  ChatLog_OnTeamMessage(bytes, kTeamChangeNoticeBytes);
  if (MpRules_Tracing()) {
    if (notice.kind == kTeamNoticeMoved)
      Console_PrintfNarrow("Corvane.TraceRules: player %u moved to team %u", notice.playerId, uint32_t(notice.team));
    else
      MtTrace("teams will be balanced");
  }
}

// The network player whose character is the body (none: kNetNoPlayer).
uint32_t MtPlayerOfBody(uint32_t bodyId) {
  // Maps a body id (the entry's playerId) to a network id (its guid). The test against
  // kPlayerIdNone keeps a missing body from matching a player who has none at the moment.
  PlayerInfoEntity* list[64];
  const uint32_t n = PlayerInfoEntities_List(list, 64);
  for (uint32_t i = 0; i < n; ++i)
    if (list[i]->playerId == bodyId && bodyId != kPlayerIdNone) return list[i]->guid;
  return kNetNoPlayer;
}

// Sets the team and reads it back. The result is true when the lobby now reports the wanted team,
// so callers do not announce a move that did not take.
bool MtMoveMember(uint32_t playerId, uint8_t team) {
  NetService* net = NetService_Get();
  net->LobbyPlayer_SetTeamById(playerId, team);
  uint8_t now = kMpTeamNone;
  return net->LobbyPlayer_Team(playerId, &now) && now == team;
}

}  // namespace

// Layout: byte 0 the kind, bytes 4 to 7 the player id with its low byte first, byte 8 the team,
// the rest 0. Player 0x01020304 is written as 04 03 02 01.
void TeamChangeNotice_Write(const TeamChangeNotice& notice, uint8_t* out) {
  std::memset(out, 0, kTeamChangeNoticeBytes);
  out[0] = notice.kind;
  for (uint32_t i = 0; i < 4; ++i) out[4 + i] = uint8_t(notice.playerId >> (8 * i));
  out[8] = notice.team;
}

bool TeamChangeNotice_Read(const uint8_t* bytes, uint32_t size, TeamChangeNotice* out) {
  // Longer input is accepted and its tail ignored. On failure the output is left untouched, and
  // kind and team come out as read, with no range check.
  if (!bytes || size < kTeamChangeNoticeBytes || !out) return false;
  out->kind = bytes[0];
  out->playerId = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
  out->team = bytes[8];
  return true;
}

void MpTeams_SetNoticeSink(MpTeamsNoticeSink sink) { g_mtNoticeSink = sink; }

uint32_t MpTeams_TeamSize(uint32_t team) {
  uint32_t counts[kMtMaxTeams];
  MtCountTeams(counts);
  return team < MtTeamCount() ? counts[team] : 0;
}

// Prefers the network game's id and falls back to the game's own local id when there is no network
// game or it has no id yet.
uint32_t MpTeams_LocalPlayerId() {
  const NetGame* g = NetGame_Get();
  return g && g->localPlayerId != kNetNoPlayer ? g->localPlayerId : Game_GetLocalPlayerId();
}

// Takes the first local member that has a team. No lobby, no such member or a team above 3 all
// give kMpTeamNone, so any other result can index a four-entry array.
uint32_t MpTeams_LocalTeam() {
  NetService* net = NetService_Get();
  if (!net->LobbyExists()) return kMpTeamNone;
  const uint32_t n = net->LobbyPlayerCount();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    bool local = false;
    uint8_t team = kMpTeamNone;
    if (net->LobbyPlayer_At(i, &id, &local) && local && net->LobbyPlayer_Team(id, &team))
      return team < kMtMaxTeams ? team : kMpTeamNone;
  }
  return kMpTeamNone;
}

// Allows a switch when some other team is strictly smaller than the given one. With counts 3 and 2
// a player of team 0 may switch, since 2 < 3, but one of team 1 may not; at 2 and 2 nobody may.
bool MpTeams_CanSwitchTeam(uint32_t playerId, uint32_t team) {
  if (!MtTeamType() || !MpRules_State().MatchActive) return false;
  PlayerInfo* info = PlayerInfo_FindById(playerId);
  if (!info) return false;
  // A teamChangeTime of -1 means no change is on record, so no waiting time applies. Otherwise
  // more than kMpTeamsSwitchSeconds must have passed.
  if (info->teamChangeTime != -1.0f && GameClock_Time() - info->teamChangeTime <= kMpTeamsSwitchSeconds) return false;
  if (!NetService_Get()->LobbyExists()) return false;
  // kMpTeamNone asks about the player's present team, taken from the record. Without a record the
  // value stays at 4 and the next test refuses, before it could index counts.
  if (team == kMpTeamNone) team = info->record ? info->record->team : kMpTeamNone;
  if (team >= kMtMaxTeams) return false;
  uint32_t counts[kMtMaxTeams];
  MtCountTeams(counts);
  const uint32_t teams = MtTeamCount();
  for (uint32_t t = 0; t < teams; ++t)
    if (t != team && counts[t] < counts[team]) return true;
  return false;
}

void MpTeams_RequestChangeTeam() {
  if (!MpTeams_CanSwitchTeam(MpTeams_LocalPlayerId(), kMpTeamNone)) return;
  MpRules_State().ChangeTeamPending = true;
  GameMessageBox& box = g_mtChangeBox;
  // Clears whatever an earlier request left in the shared box before its fields are filled again.
  box = GameMessageBox{};
  box.textKey = kMpTeamsChangeBoxText;
  box.value = 0;
  box.buttons = 256;
  box.style = 8;
  // Nothing is sent until the player confirms; the confirm callback then clears ChangeTeamPending
  // and sends the request.
  box.onConfirm = &MpTeams_SendChangeTeamRequest;
  box.onClose = nullptr;
  GuiService* gui = GuiService_Get();
  gui->MessageBox_SetStyle(8);
  if (gui->MessageBox_Push(&box)) {
    box.shown = 0;
    box.shownAtMs = EngineClock_NowMs();
    gui->MessageBox_Show(&box);
  }
}

void MpTeams_WithdrawChangeBox() {
  MpRules_State().ChangeTeamPending = false;
  GuiService* gui = GuiService_Get();
  // CloseAll is not limited to this box, so it is called only when this one is queued; otherwise
  // unrelated messages would be closed for nothing.
  if (gui->MessageBox_IsQueued(&g_mtChangeBox)) gui->MessageBox_CloseAll();
}

void MpTeams_SendChangeTeamRequest() {
  // Cleared before the early returns, so the pending state ends even when there is no network game
  // or no message can be had.
  MpRules_State().ChangeTeamPending = false;
  const NetGame* g = NetGame_Get();
  if (!g) return;
  const uint8_t request = kMtNextTeam;
  NetMessage* m = NetMessage_Alloc(32871, 1, 0, &request);
  if (!m) return;
  m->destination = 0;
  m->target = g->localPlayerId;
  m->flags |= kNetMessageReliable;
  m->time = GameClock_Time();
  MtTrace("team change requested");
  NetMessage_Route(m, true, true);
}

// Sets the balance deadline and sends the warning but moves nobody; that waits for a death in
// MpTeams_BalanceOnDeath.
void MpTeams_CheckBalance() {
  MpRulesState& s = MpRules_State();
  NetService* net = NetService_Get();
  // The cheap tests first: this runs every frame.
  if (!net->LobbyExists() || !net->Lobby_IsHost() || !ServerSettings_Active()->AutoBalanceTeams || !MtAdversarial())
    return;
  const uint32_t teams = MtTeamCount();
  if (teams <= 1) return;
  uint32_t counts[kMtMaxTeams];
  MtCountTeams(counts);
  // The smallest count starts at 255 so that the first team's count replaces it.
  uint32_t largest = 0, smallest = 255;
  for (uint32_t t = 0; t < teams; ++t) {
    if (counts[t] > largest) largest = counts[t];
    if (counts[t] < smallest) smallest = counts[t];
  }
  // A difference of one is accepted, since an odd number of players cannot split evenly: 3 against
  // 2 returns here, 4 against 2 goes on.
  if (largest <= smallest + 1) return;
  const float limit = float(ServerSettings_Active()->TimeLimitMins) * 60.0f;
  const float elapsed = MtMatchTime();
  // A limit of 0 means the match is untimed. In a timed match no new deadline is set once
  // kMpTeamsBalanceLastSeconds or less remain, and a deadline already set is not pushed back.
  if ((limit == 0.0f || limit - elapsed > kMpTeamsBalanceLastSeconds) && s.BalanceDeadline == 0.0f) {
    // Match time, not clock time. Negative elapsed time counts as 0 so that it cannot pull the
    // deadline towards 0, the value that stands for no deadline.
    s.BalanceDeadline = (elapsed > 0.0f ? elapsed : 0.0f) + kMpTeamsBalanceDelay;
    s.BalanceNoticePending = true;
    if (MpRules_Tracing())
      Console_PrintfNarrow("Corvane.TraceRules: teams of %u and %u, balance after %.1f s", largest, smallest,
                           double(s.BalanceDeadline));
  } else if (!s.BalanceNoticePending) {
    return;
  }
  // The warning goes out once the deadline has passed, which is also when deaths begin to move
  // players. Clearing the pending flag keeps it to one warning per deadline.
  if (s.BalanceNoticePending && s.BalanceDeadline > 0.0f && elapsed > s.BalanceDeadline) {
    MtAnnounce(TeamChangeNotice{kTeamNoticeBalanceWarning, 0, 0});
    s.BalanceNoticePending = false;
  }
}

// The host's second balancing step, run for a player who died. The rifle-against-machine-gun type
// is left out because its uneven teams are intended: one player against the rest.
void MpTeams_BalanceOnDeath(uint32_t bodyId) {
  MpRulesState& s = MpRules_State();
  NetService* net = NetService_Get();
  const uint32_t type = GameType_Current();
  if (!net->Lobby_IsHost() || !MtTeamType() || type == kMpRifleVsMgType || type > 14) return;
  // The deadline is match time, as the balance check set it.
  if (!(s.BalanceDeadline > 0.0f && s.BalanceDeadline < MtMatchTime())) {
    if (s.BalanceDeadline > 0.0f && MpRules_Tracing())
      Console_PrintfNarrow("Corvane.TraceRules: death of %u before the balance deadline moves nobody", bodyId);
    return;
  }
  if (!net->LobbyExists()) return;
  const uint32_t playerId = MtPlayerOfBody(bodyId);
  uint8_t t = kMpTeamNone;
  if (playerId != kNetNoPlayer && PlayerInfo_FindById(playerId) && net->LobbyPlayer_Team(playerId, &t) && t < kMtMaxTeams) {
    // Two sides are assumed: team 0 goes to 1, and any other team goes to 0.
    const uint8_t o = t == 0 ? 1 : 0;
    uint32_t counts[kMtMaxTeams];
    MtCountTeams(counts);
    // The sizes are counted afresh, as they may have changed since the deadline was set. From 4
    // and 2 the test reads 3 < 4 and the move gives 3 and 3; from 3 and 2 it reads 3 < 3 and
    // nobody moves.
    if (counts[o] + 1 < counts[t] && MtMoveMember(playerId, o)) MtAnnounce(TeamChangeNotice{kTeamNoticeMoved, playerId, o});
  }
  // Cleared whether or not the player moved, which ends this round. If the teams are still uneven,
  // MpTeams_CheckBalance can set a new deadline.
  s.BalanceDeadline = 0.0f;
}

// Sends a player to the other side without looking at team sizes. The move is tried on whichever
// machine calls this, but the announcement is the host's alone.
void MpTeams_SwapPlayerTeam(uint32_t bodyId) {
  NetService* net = NetService_Get();
  if (!net->LobbyExists()) return;
  const uint32_t playerId = MtPlayerOfBody(bodyId);
  uint8_t t = kMpTeamNone;
  if (playerId == kNetNoPlayer || !PlayerInfo_FindById(playerId) || !net->LobbyPlayer_Team(playerId, &t)) return;
  const uint8_t o = t == 0 ? 1 : 0;
  if (MtMoveMember(playerId, o) && net->Lobby_IsHost()) MtAnnounce(TeamChangeNotice{kTeamNoticeMoved, playerId, o});
}

void MpTeams_AssignRifleVsMgTeams() {
  NetService* net = NetService_Get();
  if (GameType_Current() != kMpRifleVsMgType || !net->LobbyExists()) return;
  const uint32_t n = net->LobbyPlayerCount();
  // Picks a position in lobby order, not a player id. With 5 members and a random value of 23, 23
  // >> 1 is 11 and 11 % 5 is 1, so the second member gets team 1. The fallback to 1 avoids
  // dividing by zero in an empty lobby.
  const uint32_t chosen = (Random_Next() >> 1) % (n ? n : 1);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t id = 0;
    bool local = false;
    if (!net->LobbyPlayer_At(i, &id, &local)) continue;
    net->LobbyPlayer_SetTeamById(id, i == chosen ? 1 : 0);
    if (i == chosen && MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: player %u dealt team 1", id);
  }
}

// Decides from the gathered facts alone, without touching the game. The victim must hold the
// machine gun and the killer must not.
bool MpTeams_RifleVsMgKillSwaps(const RifleVsMgKill& k) {
  return k.rifleVsMg && k.killer && k.victim && k.victimPlayerBody && k.killerPlayer && k.victimHoldsMg &&
         !k.killerHoldsMg;
}

void MpTeams_OnRifleVsMgKill(uint32_t killerCharacterId, uint32_t victimBodyId) {
  // The weapon container of the holder that keeps a machine gun.
  constexpr uint32_t kMgContainer = 0xD0CDC21Cu;
  // Facts not gathered below keep their defaults. A killer or victim that cannot be found leaves
  // its own flag false, which is enough to refuse the swap.
  RifleVsMgKill k;
  k.rifleVsMg = GameType_Current() == kMpRifleVsMgType;
  if (!k.rifleVsMg) return;
  Character* killer = CharacterRegistry_Find(killerCharacterId);
  Actor* victim = ActorRegistry_Find(victimBodyId);
  k.killer = killer != nullptr;
  k.victim = victim != nullptr;
  if (killer && victim) {
    k.victimPlayerBody = (victim->flags & kActorFlagPlayerBody) != 0;
    k.killerPlayer = (killer->stateFlags & kCharStatePlayer) != 0;
    k.victimHoldsMg = Actor_GetWeaponIdByClass(victim, 0) != 0;
    if (WeaponHolder* h = killer->weaponHolder)
      if (auto* slot = static_cast<WeaponSlot*>(ItemContainer_FindById(&h->slots, kMgContainer)))
        k.killerHoldsMg = WeaponSlot_FindItemIdByClass(slot, 0) != 0;
  }
  if (!MpTeams_RifleVsMgKillSwaps(k)) {
    if (MpRules_Tracing())
      Console_PrintfNarrow("Corvane.TraceRules: kill of %u by %u swaps nothing (killer %d %d %d, victim %d %d %d)",
                           victimBodyId, killerCharacterId, int(k.killer), int(k.killerPlayer), int(k.killerHoldsMg),
                           int(k.victim), int(k.victimPlayerBody), int(k.victimHoldsMg));
    return;
  }
  // Both change sides, so the team sizes stay as they were: a killer on team 0 goes to 1 and the
  // victim on team 1 goes to 0.
  MpTeams_SwapPlayerTeam(killerCharacterId);
  MpTeams_SwapPlayerTeam(victimBodyId);
  GameEntitySetHealth dead;
  dead.value = 0.0f;
  dead.mode = 0;
  // The killer's health is set to 0 as well. The pointer cannot be null here, because the swap
  // test requires the killer to have been found.
  GameEntity_ApplySetHealth(killer, dead);
}

void MpTeams_SetTeamChatChannels() {
  if (!MtTeamType()) return;
  NetService* net = NetService_Get();
  // Out of the voice channel every member shares (a change of the mask is
  // published with the member's status), then out of every team's.
  net->Chat_UnsubscribeChannel(kMtChatVoice, 0);
  // Leaving has to come before joining, or this loop would drop the channel just joined.
  for (int32_t channel = 1; channel <= 4; ++channel) {
    net->Chat_UnsubscribeChannel(kMtChatText, channel);
    net->Chat_UnsubscribeChannel(kMtChatVoice, channel);
  }
  const uint32_t local = MpTeams_LocalTeam();
  // Team channels are numbered from 1, so team 2 uses channel 3. A player without a team gets
  // channel 0, the shared one.
  const int32_t c = local < kMtMaxTeams ? int32_t(local) + 1 : 0;
  net->Chat_SubscribeChannel(kMtChatText, c);
  net->Chat_SubscribeChannel(kMtChatVoice, c);
  net->Chat_SetActiveChannel(kMtChatText, c);
  net->Chat_SetActiveChannel(kMtChatVoice, c);
}

namespace {
bool MtCmdChangeTeam(bool help) {
  // A request for help does not open the box, yet the command still reports success.
  if (!help) MpTeams_RequestChangeTeam();
  return true;
}
}  // namespace

void MpTeams_RegisterConsoleNames() {
  const char16_t* name = u"Corvane.Multiplayer.ChangeTeam";
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, &MtCmdChangeTeam));
}

// ---- flag base markers ------------------------------------------------------

namespace {
bool MtFlagType() {
  const uint32_t type = GameType_Current();
  return type == 8 || type == 12;
}
// Counts the teams of the game type, whereas MtTeamCount asks the lobby. The cap keeps loops
// inside the marker array.
uint32_t MtGameTeams() {
  const uint32_t n = GameType_GetTeamCount();
  return n < kMtMaxTeams ? n : kMtMaxTeams;
}
}  // namespace

uint32_t MpTeams_BaseEffect(uint32_t team) { return team < kMtMaxTeams ? g_mtBaseEffects[team] : 0; }

// Brings each base's marker in line with where its flag is: none while the flag is at home, one
// while it is away.
void MpTeams_UpdateBaseEffects() {
  // Outside the flag games no base is marked (a type changed under a
  // running marker takes it down).
  if (!MtFlagType()) {
    MpTeams_StopBaseEffects();
    return;
  }
  // Starts as false, so a team whose flag is not found among the pickups counts as away and gets a
  // marker.
  bool home[kMtMaxTeams] = {};
  CorvanePickupObjectBody* bodies[256];
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, 256);
  for (uint32_t i = 0; i < n; ++i) {
    CorvanePickupObjectBody* b = bodies[i];
    if (!b || b->kind != kPickupKindFlag) continue;
    const uint32_t team = CorvanePickupObjectBody_Team(b);
    // A taken flag is hidden until it goes (carried away, or captured):
    // it stands for no team any more.
    if (team >= kMtMaxTeams || (b->state & kPickupStateTaken)) continue;
    home[team] = (b->bodyPickupFlags & kPickupBodyUnowned) != 0;
    // A machine that did not place the flags learns a base from its flag
    // standing there (a flag at home stands at its base).
    if (home[team] && !MpFlags_GetBase(team, nullptr)) MpFlags_SetBase(team, b->GetPosition());
  }
  const AttribSet* blueprint = Blueprint_FindProperty(kPickupCategory, kMpFlagBlueprint);
  const uint32_t local = MpTeams_LocalTeam();
  const uint32_t teams = MtGameTeams();
  for (uint32_t t = 0; t < teams; ++t) {
    // A flag back at home takes its base's marker down.
    if (home[t]) {
      MpTeams_StopBaseEffect(t);
      continue;
    }
    // Stays 0 when the blueprint or the local team is missing, and MpTeams_StartBaseEffect then
    // does nothing.
    uint32_t templateId = 0;
    if (blueprint && local < kMtMaxTeams)
      templateId = AttribSet_GetHash(blueprint, t == local ? kMpFlagBaseOwnEffect : kMpFlagBaseOtherEffect, 0);
    MpTeams_StartBaseEffect(t, templateId);
  }
}

void MpTeams_StartBaseEffect(uint32_t team, uint32_t templateId) {
  // A marker already running is left alone, so repeated calls do not stack effects at one base.
  if (templateId == 0 || team >= kMtMaxTeams || g_mtBaseEffects[team] != 0) return;
  // A team whose base was never placed has nowhere to show its marker.
  Vec3 at;
  if (!MpFlags_GetBase(team, &at)) return;
  at.y -= kMpFlagBaseLowered;
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  // When no effect can start, the id stays 0 and the next update tries again.
  g_mtBaseEffects[team] =
      fx->CanStartEffect() ? fx->Spawn(at, Matrix3_Identity(), templateId, kFxKindObject, kEntityGuidNone) : 0;
  if (MpRules_Tracing() && g_mtBaseEffects[team])
    Console_PrintfNarrow("Corvane.TraceRules: flag base marker of team %u shown at (%.2f %.2f %.2f)", team,
                         double(at.x), double(at.y), double(at.z));
}

void MpTeams_StopBaseEffect(uint32_t team) {
  if (team >= kMtMaxTeams || g_mtBaseEffects[team] == 0) return;
  // Queued for the effect worker; a full ring drops it, the id is forgotten.
  RenderEffectsParticles_Get()->QueueRemove(&g_mtBaseEffects[team]);
  // An id of 0 is what lets MpTeams_StartBaseEffect show a marker here the next time the flag
  // leaves.
  g_mtBaseEffects[team] = 0;
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: flag base marker of team %u removed", team);
}

void MpTeams_StopBaseEffects() {
  // Covers all four slots, not just the current type's teams, so markers left from a type with
  // more teams come down too.
  for (uint32_t t = 0; t < kMtMaxTeams; ++t) MpTeams_StopBaseEffect(t);
}
