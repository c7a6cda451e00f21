/*
 * On a host, screens and carries out the multiplayer messages that reach the server.
 * MpGame_InstallHandler must run first: it puts this handler in front of the one already on the
 * network game, and many entry points do nothing until it is in place. MgAdmit then checks the
 * sender's rights and the payload width, and MpGame_HandleServerMessage acts on the message,
 * relays a copy or passes it to the earlier handler. Pause, team change and loadout state is kept
 * per player in g_players, beside the player info entities, and lasts until MpHostPlayers_Clear.
 */
#include "game/multiplayer/messages/mp_game_messages.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "entity/core/entity_core.h"
#include "foundation/time/clock.h"
#include "game/characters/character/character.h"
#include "game/entities/base/game_entity.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/flow/checkpoint.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/gui_service.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
constexpr uint32_t kMaxHostPlayers = 128;
// Slots 0 to g_playerCount - 1 are in use and are not moved or removed singly, so a pointer from
// MpHostPlayer_Get keeps naming the same player until MpHostPlayers_Clear.
MpHostPlayer g_players[kMaxHostPlayers];
uint32_t g_playerCount = 0;
// MgHandleReply compares the reply's target with the Requester held here, then resets the whole
// record, so it has to be filled in before the reply arrives.
MpRestartRequest g_restart;
// The handler that was on the network game before this one: what this one
// does not know goes on to it.
NetSystemHandler g_previous = nullptr;
// The partner's restart question shown on the host.
GameMessageBox g_partnerBox;
// The box callbacks take no arguments, so the reason is kept here until the host user's answer is
// packed with it.
uint8_t g_partnerBoxReason = 0;

constexpr float kTeamChangeSeconds = 30.0f;

int32_t MgMachine(const NetMessage* m) { return int32_t(m->sender); }

// Returns false so that a check can log and reject in one return statement.
bool MgRefuse(const NetMessage* m, const char* why) {
  Console_PrintfNarrow("Multiplayer: message %u from machine %d refused: %s", uint32_t(m->type), MgMachine(m), why);
  return false;
}
bool MgTooShort(const NetMessage* m, uint32_t need) {
  Console_PrintfNarrow("Multiplayer: message %u of %u bytes from machine %d dropped (%u needed)", uint32_t(m->type),
                       m->payload ? m->payloadLength : 0u, MgMachine(m), need);
  return false;
}
// A null payload counts as size 0 whatever its stated length, so a size test done first also
// guards the pointer from MgBytes.
uint32_t MgSize(const NetMessage* m) { return m->payload ? m->payloadLength : 0u; }
const uint8_t* MgBytes(const NetMessage* m) { return static_cast<const uint8_t*>(m->payload); }
// Copies the bytes because a field inside a payload need not be aligned for a direct 32-bit read.
uint32_t MgReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool MgFromThisMachine(const NetMessage* m) { return m->sender == kNetMachineLocal; }
bool MgSenderHosts(const NetMessage* m, uint32_t playerId) { return NetGame_SenderHostsPlayer(m->sender, playerId); }
uint32_t MgLocalPlayer() {
  const NetGame* g = NetGame_Get();
  return g ? g->localPlayerId : kNetNoPlayer;
}
bool MgMultiplayer() { return !GameType_IsSinglePlayer(); }
bool MgAdversarial() { return MgMultiplayer() && GameType_IsAdversarial(); }

// To relay: a reliable copy marked as relayed, to destination `kind`.
void MgRelay(const NetMessage* m, uint32_t kind) {
  // Works on a clone, so the caller's message keeps its own destination and flags and can still be
  // read after the relay.
  NetMessage* c = NetMessage_Clone(m);
  if (!c) return;
  c->destination = kind;
  if (m->target != kNetNoPlayer) c->target = m->target;
  c->flags |= kNetMessageReliable | kNetMessageForwarded;
  NetMessage_Route(c, true, true);
}
// The host's broadcast of what a client asked is the host's own: every
// other machine takes it as the host's, and so does this machine's own
// player manager, which hears its broadcasts only from the host.
void MgBroadcast(const NetMessage* m) {
  NetMessage* c = NetMessage_Clone(m);
  if (!c) return;
  c->destination = kNetDestBroadcast;
  c->target = 0;
  c->sender = kNetMachineLocal;
  c->flags |= kNetMessageReliable | kNetMessageForwarded;
  NetMessage_Route(c, true, true);
}
// For messages that start on this machine: reliable, but without the forwarded mark that relayed
// copies carry. If the allocation fails, nothing is sent and the caller is not told.
void MgSendNew(uint32_t type, uint32_t destination, uint32_t target, const void* payload, uint32_t size) {
  NetMessage* m = NetMessage_Alloc(type, size, 0, payload);
  if (!m) return;
  m->destination = destination;
  m->target = target;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
}

// Callers pass a 64-slot array and loop up to the returned count, so that count must not exceed
// max.
uint32_t MgLivePlayers(PlayerInfoEntity** out, uint32_t max) { return PlayerInfoEntities_List(out, max); }

// Goes from the local player's network id to its info entity, then from that entity's playerId to
// the character. The two ids differ in use: guid keys the host's player records, playerId the
// character registry. Null when a link of this chain is absent.
Character* MgHostCharacter() {
  PlayerInfoEntity* e = PlayerInfoEntity_Find(MgLocalPlayer(), true);
  if (!e || e->playerId == kPlayerIdNone) return nullptr;
  return CharacterRegistry_Find(e->playerId);
}

// Asking for the posture already held gives posture 2. With which = 1, posture 1 becomes 2, while
// 0 or 2 becomes 1.
void MgTogglePosture(uint32_t which) {
  Character* c = MgHostCharacter();
  if (!c) return;
  Character_SetPosture(c, c->postureType == which ? 2u : which);
}

// Writes both flags, so a choice left from an earlier restart cannot stay set beside the new one.
// They are set before the state request that starts the restart. Callers divert reason 2, which
// means quit, before coming here.
void MgRequestRestart(uint8_t reason) {
  GameFlowVars& v = GameFlow_Vars();
  v.restoreFromCheckpoint = reason == 1 ? 1 : 0;
  v.restartFromStart = reason != 1 ? 1 : 0;
  GameState_Request(kGameStateRestartBegin);
}
void MgRequestQuit() {
  GameFlow_Vars().leaveReason = 0;
  GameState_Request(kGameStateLeave);
}

// The host user's answer to the partner's question goes back as 32867.
void MgPartnerBoxAnswer(uint8_t accepted) {
  // Byte 0 is the reason and byte 1 the answer, the layout MgHandleReply reads. The target is the
  // local player, which is how a refusal given here finds its way to the partner.
  const uint8_t payload[2] = {g_partnerBoxReason, accepted};
  MgSendNew(32867, kNetDestServer, MgLocalPlayer(), payload, 2);
}
void MgPartnerBoxConfirm() { MgPartnerBoxAnswer(1); }
void MgPartnerBoxClose() { MgPartnerBoxAnswer(0); }

// A request for the host's own player is carried out at once: reason 1 restores the checkpoint, 0
// restarts from the start, 2 quits. A request for another player opens a question box, and nothing
// happens until its answer comes back as 32867.
void MgHandleRestartRequest(const NetMessage* m) {
  if (MgSize(m) < 1) return;
  const uint8_t reason = MgBytes(m)[0];
  if (reason > 2) return;
  if (m->target == MgLocalPlayer()) {
    if (reason == 2) MgRequestQuit();
    else MgRequestRestart(reason);
    return;
  }
  g_partnerBox = GameMessageBox{};
  g_partnerBox.value = reason;
  g_partnerBox.style = 0;
  g_partnerBox.onConfirm = &MgPartnerBoxConfirm;
  g_partnerBox.onClose = &MgPartnerBoxClose;
  g_partnerBoxReason = reason;
  GuiService* gui = GuiService_Get();
  // The box is handed over by address and its callbacks run later, so it has to be the file-level
  // object and not a local one.
  if (gui->MessageBox_Push(&g_partnerBox)) {
    g_partnerBox.shown = 0;
    g_partnerBox.shownAtMs = EngineClock_NowMs();
    gui->MessageBox_Show(&g_partnerBox);
  }
}

void MgHandleReply(const NetMessage* m) {
  // An empty payload passes MgAdmit and counts as a refusal here. Accepting takes both bytes, with
  // the second non-zero.
  const bool accepted = MgSize(m) >= 2 && MgBytes(m)[1] != 0;
  if (!accepted) {
    NetMessage* c = NetMessage_Clone(m);
    if (c) {
      // The refusal goes to the other side: to the partner when the reply names the local player,
      // otherwise to the local player.
      c->destination = m->target == MgLocalPlayer() ? GameEntitiesPlayerInfo_Get()->Game_GetPartnerPlayerId() : MgLocalPlayer();
      c->target = 0;
      c->flags |= kNetMessageReliable | kNetMessageForwarded;
      NetMessage_Route(c, true, true);
    }
  } else if (MgBytes(m)[0] == 2) {
    // An agreed quit is broadcast, so that it reaches the other machines as well, whereas an
    // agreed restart is requested through this machine's game state.
    MgSendNew(32870, kNetDestBroadcast, 0, nullptr, 0);
  } else if (m->target != g_restart.Requester) {
    MgRequestRestart(MgBytes(m)[0]);
  }
  g_restart = MpRestartRequest{};
}

// Sends one addressed copy per player in place of a single broadcast, with the entity's playerId
// as destination and its guid as target. Entries whose playerId is 0 are skipped, and a failed
// clone ends the loop, leaving the remaining players without a copy.
void MgCopiesPerPlayer(const NetMessage* m) {
  PlayerInfoEntity* list[64];
  const uint32_t n = MgLivePlayers(list, 64);
  for (uint32_t i = 0; i < n; ++i) {
    if (list[i]->playerId == 0) continue;
    NetMessage* c = NetMessage_Clone(m);
    if (!c) return;
    c->destination = list[i]->playerId;
    if (list[i]->guid != kNetNoPlayer) c->target = list[i]->guid;
    c->flags |= kNetMessageReliable | kNetMessageForwarded;
    NetMessage_Route(c, true, true);
  }
}

// The payload holds the tagged entity's id at offset 0, the tagging player at 4 and the flags at
// 32, hence the 36 bytes MgAdmit asks for. Flag bit 4 skips the local entity's handling, but the
// message is broadcast either way.
void MgHandleTag(NetMessage* m) {
  if (MgSize(m) == 0) return;
  const uint8_t* p = MgBytes(m);
  const uint32_t tagged = MgReadU32(p);
  const uint32_t flags = MgReadU32(p + 32);
  if (!(flags & 4u)) {
    if (GameEntity* e = tagged != kNetNoPlayer ? GameEntityRegistry_Find(tagged) : nullptr) e->HandleMessage(m);
  }
  MgBroadcast(m);
}

// The rights of each type, then its payload width. True: the type may act.
bool MgAdmit(NetMessage* m) {
  const uint32_t size = MgSize(m);
  // May be null when size is 0, so a new case must test the size before it reads through p.
  const uint8_t* p = MgBytes(m);
  switch (m->type) {
    case 158:
      if (size < 4) return MgTooShort(m, 4);
      if (!MgSenderHosts(m, MgReadU32(p))) return MgRefuse(m, "a player of another machine");
      return true;
    case 159:
      if (!MgFromThisMachine(m)) return MgRefuse(m, "only the host removes players");
      if (size < 4) return MgTooShort(m, 4);
      return true;
    case 32774:
      if (!MgFromThisMachine(m)) return MgRefuse(m, "only the host ends the match");
      return true;
    // Either empty or at least 13 bytes, because the dispatcher reads byte 12 to choose between a
    // broadcast and copies per player.
    case 32781:
      if (size > 0 && size < 13) return MgTooShort(m, 13);
      return true;
    case 32820:
      if (size < 4) return MgTooShort(m, 4);
      return true;
    case 32833:
      if (!MgSenderHosts(m, m->target)) return MgRefuse(m, "a player of another machine");
      if (size < 2) return MgTooShort(m, 2);
      return true;
    case 32861:
      if (size < 88) return MgTooShort(m, 88);
      return true;
    case 32862:
      // The packed request is as long as its bits: its decoder measures it.
      return true;
    case kGameMsgImpactRaw: case kGameMsgImpactPacked: case kGameMsgShotTraceRaw: case kGameMsgShotTracePacked:
      // A shot's impact or trace, relayed to every machine, names its
      // shooter as the target (an entity of the sender's), or a player
      // (the bullet camera's copies for the co-op partners).
      if (!MgFromThisMachine(m) && !NetGame_SenderOwns(m, m->target) && NetGame_MachineOfPlayer(m->target) < 0)
        return MgRefuse(m, "a shot of a shooter the machine does not own");
      return true;
    case 32866:
      if (m->target == MgLocalPlayer() && !MgFromThisMachine(m)) return MgRefuse(m, "only the host restarts its own player");
      if (!MgSenderHosts(m, m->target)) return MgRefuse(m, "a player of another machine");
      if (size < 1) return MgTooShort(m, 1);
      return true;
    // An empty reply is let through as a refusal. A single byte is dropped, since it would give a
    // reason without an answer.
    case 32867:
      if (!MgFromThisMachine(m) && !MgSenderHosts(m, GameEntitiesPlayerInfo_Get()->Game_GetPartnerPlayerId()))
        return MgRefuse(m, "neither the host nor the partner");
      if (size > 0 && size < 2) return MgTooShort(m, 2);
      return true;
    case 32868:
    case 32869:
      if (!MgSenderHosts(m, m->target)) return MgRefuse(m, "a player of another machine");
      return true;
    case 32871:
      if (!MgSenderHosts(m, m->target)) return MgRefuse(m, "a player of another machine");
      if (size < 1) return MgTooShort(m, 1);
      return true;
    case 32878:
      if (size == 0) return true;
      if (size < 36) return MgTooShort(m, 36);
      if (!MgSenderHosts(m, MgReadU32(p + 4))) return MgRefuse(m, "a tag by a player of another machine");
      return true;
    case 32879: {
      if (!MgSenderHosts(m, m->target)) return MgRefuse(m, "a player of another machine");
      // The loadout names its player: the sender's own, or none (a stream
      // too short for the id stores nothing).
      if (size >= 4 && !MgSenderHosts(m, MgReadU32(p))) return MgRefuse(m, "a loadout for a player of another machine");
      return true;
    }
    // Types without a rule are admitted, so a new message type that needs a rights or width check
    // must get its own case above.
    default:
      return true;
  }
}
}  // namespace

// Leaves the destination untouched when either pointer is null or both are the same, and returns d
// in each case. The item lists are assigned whole, so the old ones are replaced, not added to.
LoadoutRecord* LoadoutRecord_Copy(LoadoutRecord* d, const LoadoutRecord* s) {
  if (!d || !s || d == s) return d;
  d->ItemCount = s->ItemCount;
  d->Valid = s->Valid;
  std::memcpy(d->Choices, s->Choices, sizeof(d->Choices));
  d->ItemIds = s->ItemIds;
  d->ItemQuantities = s->ItemQuantities;
  return d;
}

MpHostPlayer* MpHostPlayer_Find(uint32_t playerId) {
  for (uint32_t i = 0; i < g_playerCount; ++i)
    if (g_players[i].PlayerId == playerId) return &g_players[i];
  return nullptr;
}
// Finds the player's record or takes the next free slot. Null means no player was named or all 128
// slots are used, so callers must test the result. MpHostPlayer_Find is the choice where a missing
// record should stay missing.
MpHostPlayer* MpHostPlayer_Get(uint32_t playerId) {
  if (playerId == kNetNoPlayer) return nullptr;
  if (MpHostPlayer* p = MpHostPlayer_Find(playerId)) return p;
  if (g_playerCount >= kMaxHostPlayers) return nullptr;
  MpHostPlayer& p = g_players[g_playerCount++];
  p = MpHostPlayer{};
  p.PlayerId = playerId;
  return &p;
}
// Pointers handed out earlier still point into the array afterwards, but at blank slots that the
// next MpHostPlayer_Get may give to another player.
void MpHostPlayers_Clear() {
  for (uint32_t i = 0; i < g_playerCount; ++i) g_players[i] = MpHostPlayer{};
  g_playerCount = 0;
}

MpRestartRequest& MpGame_RestartRequest() { return g_restart; }

// True on a host whose network game currently has this handler. The entry points test it so that
// clients leave the shared player state alone.
bool MpGame_HandlerInstalled() {
  const NetGame* g = NetGame_Get();
  return g && g->host && g->serverHandler == &MpGame_ServerHandler;
}

void MpGame_InstallHandler() {
  NetGame* g = NetGame_Get();
  // Repeat calls must stop here. Otherwise g_previous would become this handler itself, and an
  // unknown message would call it again without end.
  if (!g || !g->host || g->serverHandler == &MpGame_ServerHandler) return;
  g_previous = g->serverHandler;
  NetGame_SetServerHandlers(&MpGame_ServerHandler, &JoinList_OnPlayerSynced);
}

// Reports the message as taken even when it was refused or ignored.
bool MpGame_ServerHandler(NetMessage* m) {
  MpGame_HandleServerMessage(m);
  return true;
}

// Passes a message aimed at an interaction trigger on to the entity that trigger refers to. True
// means that entity handled it; false leaves the message to the caller. The class test has to come
// before the cast to InteractionTrigger.
bool MpGame_PreFilterMessage(NetMessage* m) {
  if (!m || m->destination != 500) return false;
  Entity* found = Entity_FindByGuid(m->target);
  if (!found || found->classId != kInteractionTriggerClassId) return false;
  // The trigger's interactor is the entity it refers to.
  const EntityGuid referred = static_cast<InteractionTrigger*>(found)->GetInteractor();
  Entity* target = referred != kEntityGuidNone ? Entity_FindByGuid(referred) : nullptr;
  return target && target->HandleMessage(m);
}

// Makes sure the player has an info entity, choosing its team on the way. The lobby's team is used
// when the player is in the lobby. Without it, a team game uses the id's lowest bit, so player 6
// gets team 0 and player 7 team 1. In other games the team stays kPlayerTeamNone.
bool PlayerInfo_EnsureForPlayer(uint32_t playerId) {
  if (!MpGame_HandlerInstalled() || playerId == kNetNoPlayer) return false;
  NetService* net = NetService_Get();
  uint32_t team = kPlayerTeamNone;
  uint8_t lobbyTeam = 0;
  const bool teams = GameType_IsTeamGame(GameType_Current());
  const bool inLobby = net->LobbyPlayer_Team(playerId, &lobbyTeam);
  if (inLobby && teams) team = lobbyTeam;
  // A team game without a lobby (the local network's) sides its players
  // by their ids, as the co-op slots go.
  if (!inLobby && teams) team = playerId & 1u;
  PlayerInfoEntity* e = PlayerInfoEntity_Find(playerId, true);
  if (e) {
    // Fills in a team where none was set. A team already held is kept, so calling this again, as
    // each handled loadout does, cannot move a player.
    if (e->record && e->record->team == kPlayerTeamNone && team != kPlayerTeamNone) PlayerRecord_SetTeam(e->record, team);
    return true;
  }
  e = PlayerInfoEntity_Create(playerId);
  if (!e) return false;
  if (e->record) {
    PlayerRecord_SetTeam(e->record, team);
    e->record->role = playerId & 1u;
  }
  return true;
}

// 32868 pauses and any other type resumes; the dispatcher sends 32869 for that. In an adversarial
// game a resume frees its own player at once. Otherwise it is a vote: with two players, the first
// resume gives agreed = 1 of 2 and the pause stays, and the second clears both players' flags.
bool MpGame_HandlePauseRequest(NetMessage* m) {
  if (!MpGame_HandlerInstalled() || !m) return false;
  PlayerInfoEntity* e = PlayerInfoEntity_Find(m->target, true);
  if (!e) return true;
  if (m->type == 32868) {
    e->pauseRequest = 1;
    // A new pause withdraws the player's earlier vote to resume, which would otherwise count
    // towards ending this pause.
    e->resumeRequest = 0;
    return true;
  }
  if (MgAdversarial()) {
    e->pauseRequest = 0;
    if (MpHostPlayer* h = MpHostPlayer_Find(e->guid)) h->ForcedPause = 0;
    return true;
  }
  e->resumeRequest = 1;
  PlayerInfoEntity* list[64];
  const uint32_t n = MgLivePlayers(list, 64);
  uint32_t agreed = 0;
  for (uint32_t i = 0; i < n; ++i) agreed += list[i]->resumeRequest ? 1u : 0u;
  if (agreed < n) return true;
  for (uint32_t i = 0; i < n; ++i) {
    list[i]->pauseRequest = 0;
    list[i]->resumeRequest = 0;
    if (MpHostPlayer* h = MpHostPlayer_Find(list[i]->guid)) h->ForcedPause = 0;
  }
  return true;
}

// Pauses everyone or no one: the first loop looks for a player already paused and gives up before
// anything is changed. Clearing the resume flags makes the vote to end the pause start from zero.
bool MpGame_ForcePauseAll(NetMessage* m) {
  if (!MpGame_HandlerInstalled() || !m || MgSize(m) < 4) return false;
  PlayerInfoEntity* list[64];
  const uint32_t n = MgLivePlayers(list, 64);
  for (uint32_t i = 0; i < n; ++i)
    if (list[i]->pauseRequest) return false;
  const uint32_t reason = MgReadU32(MgBytes(m));
  for (uint32_t i = 0; i < n; ++i) {
    list[i]->pauseRequest = 1;
    list[i]->resumeRequest = 0;
    // Creates the record if needed, so that the reason is kept even for a player who had none.
    if (MpHostPlayer* h = MpHostPlayer_Get(list[i]->guid)) {
      h->ForcedPause = 1;
      h->PauseReason = reason;
    }
    PlayerInfoEntity_SendStateUpdate(list[i]);
  }
  return true;
}

// Byte 0 and byte 1 must both be non-zero to force a respawn. Byte 0 alone still removes the
// player's traps in an adversarial game, so {1, 0} clears the traps and then spawns without force.
bool MpGame_HandleRespawnRequest(NetMessage* m) {
  if (!MpGame_HandlerInstalled() || !m || MgSize(m) < 2) return false;
  if (!PlayerInfoEntity_Find(m->target, true)) return false;
  const uint8_t* p = MgBytes(m);
  bool force = p[0] != 0 && p[1] != 0;
  // A forced respawn replaces a living soldier: another machine may ask it
  // only for the replacement of a granted team change, else it would move
  // its soldier at will.
  if (force && !MgFromThisMachine(m)) {
    const MpHostPlayer* h = MpHostPlayer_Find(m->target);
    if (!h || !h->TeamChanged) {
      Console_PrintfNarrow("Corvane: respawn of player %u from machine %u taken without force", m->target, m->sender);
      force = false;
    }
  }
  if (p[0] != 0 && MgAdversarial()) SpawnChoice_RemovePlayerTraps(m->target);
  MpGame_SpawnPlayer(m->target, force);
  return true;
}

// With bit 0x80 set, the request steps to the next team and wraps round: in a two-team game 0
// gives 1 and 1 gives 0. Without it, the request is the team number, and false means there is no
// such team. With fewer than two teams the current team is returned as a success.
bool MpTeams_NextTeam(uint8_t request, uint32_t current, uint32_t teamCount, uint32_t* team) {
  const uint32_t n = teamCount >= 2 ? teamCount : 0;
  *team = current;
  if (n == 0) return true;
  if (request & 0x80u) {
    *team = (current + 1) % n;
    return true;
  }
  // A named team must be one of the game's teams.
  if (request >= n) return false;
  // A player whose current team is not one of the game's teams stays where it is, and the call
  // still succeeds.
  if (current < n) *team = request;
  return true;
}

// Every check comes before the first write, so a refused request changes neither the lobby nor the
// player's record.
bool MpGame_HandleTeamRequest(NetMessage* m) {
  if (!MpGame_HandlerInstalled() || !m || MgSize(m) < 1) return false;
  NetService* net = NetService_Get();
  uint8_t current = 0;
  PlayerInfoEntity* e = PlayerInfoEntity_Find(m->target, true);
  if (!net->LobbyExists() || !net->LobbyPlayer_Team(m->target, &current) || !e) return false;
  if (!MpTeams_CanSwitchTeam(m->target, e->record ? e->record->team : kPlayerTeamNone)) return false;
  MpHostPlayer* h = MpHostPlayer_Get(m->target);
  if (!h) return false;
  const float now = GameClock_Time();
  // -1 marks a player who has not changed team yet. The comparison is strict: after a change at
  // 100 s, a request at 130 s is refused and one at 130.5 s passes.
  if (h->LastTeamChangeTime != -1.0f && !(now - h->LastTeamChangeTime > kTeamChangeSeconds)) return false;
  uint32_t team = current;
  if (!MpTeams_NextTeam(MgBytes(m)[0], current, GameType_GetTeamCount(), &team)) {
    return MgRefuse(m, "no such team");
  }
  // Asking for the team already held succeeds without starting the 30-second wait.
  if (team == current) return true;
  // This mark is what lets MpGame_HandleRespawnRequest accept a forced respawn from the player's
  // own machine.
  h->TeamChanged = 1;
  h->LastTeamChangeTime = now;
  net->LobbyPlayer_SetTeamById(m->target, uint8_t(team));
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: player %u changes to team %u", m->target, team);
  if (!net->Lobby_IsHost()) return true;
  // The lobby host rewrites the player's custom data with bytes 4 to 11 kept and the rest set to
  // zero.
  uint8_t data[44] = {}, fresh[44] = {};
  if (net->LobbyPlayer_CustomData(m->target, data)) {
    std::memcpy(fresh + 4, data + 4, 8);
    net->LobbyPlayer_SetCustomData(m->target, fresh);
  }
  return true;
}

// Reads the player id, the choices, an item count, a capacity word, then an id and quantity per
// item. A spawn flag and the peer words may follow. False means nothing was stored; a missing tail
// still counts as success, with the flag left at 0.
bool MpGame_ReadLoadout(const void* payload, uint32_t size, uint8_t* spawnFlag) {
  if (spawnFlag) *spawnFlag = 0;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  if (!p) size = 0;
  // 64 bits wide, so that at + 4 cannot wrap round and slip past the size test.
  uint64_t at = 0;
  auto u32 = [&](uint32_t* out) {
    if (at + 4 > size) return false;
    *out = MgReadU32(p + at);
    at += 4;
    return true;
  };
  uint32_t player = kNetNoPlayer;
  if (!u32(&player)) return false;
  PlayerInfoEntity* e = PlayerInfoEntity_Find(player, true);
  MpHostPlayer* h = e ? MpHostPlayer_Get(player) : nullptr;
  if (!h) return false;
  LoadoutRecord r;
  for (uint32_t& c : r.Choices)
    if (!u32(&c)) return false;
  // The count comes from the sender and sizes two lists, so it is checked against the bytes left
  // before they grow: a count of 3 needs 24 more bytes. That check is also why the reads in the
  // item loop need no test.
  uint32_t count = 0, capacity = 0;
  if (!u32(&count) || !u32(&capacity)) return false;
  // Each item takes 8 bytes of what is left.
  if (uint64_t(count) * 8 > size - at) return false;
  r.ItemCount = count;
  r.ItemIds.resize(count);
  r.ItemQuantities.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    u32(&r.ItemIds[i]);
    u32(&r.ItemQuantities[i]);
  }
  r.Valid = 1;
  // The record is built in a local and copied once complete, so a payload cut short leaves the
  // player's earlier loadout as it was.
  LoadoutRecord_Copy(&h->Loadout, &r);
  if (at + 1 > size) return true;
  const uint8_t flag = p[at++];
  if (spawnFlag) *spawnFlag = flag;
  // Stops at the first word that is missing. The words already read are kept, and the others hold
  // their earlier values.
  for (uint32_t& w : h->PeerWords)
    if (!u32(&w)) break;
  return true;
}

bool MpGame_HandleLoadout(NetMessage* m) {
  if (!MpGame_HandlerInstalled() || !m) return false;
  // Has to come before the read, which stores nothing for a player without an info entity.
  PlayerInfo_EnsureForPlayer(m->target);
  uint8_t spawn = 0;
  const bool stored = MpGame_ReadLoadout(m->payload, MgSize(m), &spawn);
  if (MpRules_Tracing())
    Console_PrintfNarrow("Corvane.TraceRules: loadout of player %u %s, spawn flag %u", m->target,
                         stored ? "stored" : "not stored", uint32_t(spawn));
  // The flag is also 0 when the loadout was not stored or ended early, so outside adversarial
  // games such a message still spawns the player. In adversarial games nothing is spawned from
  // here.
  if (spawn == 0 && (GameType_IsSinglePlayer() || !GameType_IsAdversarial())) MpGame_SpawnPlayer(m->target, false);
  return true;
}

// The one place where MgAdmit is applied. MgHandleTag reads at fixed offsets on the strength of
// its width check, so that handler must not be reached by another path.
void MpGame_HandleServerMessage(NetMessage* m) {
  if (!m) return;
  if (!MgAdmit(m)) return;
  switch (m->type) {
    case 158:
      JoinList_OnPlayerReady(m);
      return;
    case 159:
      JoinList_OnPlayerRemoved(m);
      return;
    case 32769: case 32770: case 32771:
    case 32859: case 32860:
      MgRelay(m, kNetDestEveryone);
      return;
    case 32772:
      MgTogglePosture(0);
      return;
    case 32773:
      MgTogglePosture(1);
      return;
    case 32774: {
      // A player body's death notice asks for the co-op end "a player is
      // lost" (reason 5), also on the host of an adversarial match, where
      // players respawn: there it would end the match at every death of
      // the host's soldier. Co-op reasons do not end adversarial matches.
      const uint32_t reason = MgSize(m) >= 12 ? MgReadU32(MgBytes(m) + 8) : 0u;
      if (MgAdversarial() && (reason == kMatchEndCoopPlayerLost || reason == kMatchEndCoopAllDown)) {
        if (MpRules_Tracing())
          Console_PrintfNarrow("Corvane.TraceRules: co-op end %u of target %u not relayed in an adversarial match",
                               reason, m->target);
        return;
      }
      if (MgMultiplayer()) {
        MpRulesState& s = MpRules_State();
        // Lets a single end message through per match, however many deaths or rules ask for one.
        // The co-op reasons are dropped above before this mark is set, so they cannot use up the
        // real end of an adversarial match.
        if (s.EndMessageSent) return;
        s.EndMessageSent = true;
      }
      MgRelay(m, kNetDestEveryone);
      return;
    }
    case 32781:
      if (MgSize(m) >= 13 && MgBytes(m)[12] != 0) MgCopiesPerPlayer(m);
      else MgBroadcast(m);
      return;
    case 32797: case 32798: case 32812: case 32813: case 32819:
      MgBroadcast(m);
      return;
    case 32817:
      Checkpoint_RequestRestart(Checkpoint_Vars().exists ? 1 : 0);
      return;
    case 32820:
      MpGame_ForcePauseAll(m);
      return;
    case 32833:
      MpGame_HandleRespawnRequest(m);
      return;
    case 32863: case 32864: case 32899:
      MgRelay(m, kNetDestAllButPlayer);
      return;
    case 32866:
      MgHandleRestartRequest(m);
      return;
    case 32867:
      MgHandleReply(m);
      return;
    case 32868: case 32869:
      MpGame_HandlePauseRequest(m);
      return;
    case 32871:
      MpGame_HandleTeamRequest(m);
      return;
    case 32878:
      MgHandleTag(m);
      return;
    case 32879:
      MpGame_HandleLoadout(m);
      return;
    // The wait is lifted in any state, but 32918 goes out only when the game is not in one of the
    // four states tested below, which cover having no state, loading and restarting.
    case 32917: {
      GameFlowVars& v = GameFlow_Vars();
      v.waitForClientReady = 0;
      const int32_t state = v.state.current;
      if (state == kGameStateNone || state == kGameStateLoadBegin || state == kGameStateRestartBegin ||
          state == kGameStateRestartReload)
        return;
      MgSendNew(32918, kNetDestEveryone, 0, nullptr, 0);
      return;
    }
    // Types that MgAdmit checks but that have no case here, such as 32861, end up here too, so its
    // rules also stand in front of the earlier handler.
    default:
      // Area damage and what the game flow's server handling takes.
      if (g_previous) g_previous(m);
      return;
  }
}
