#include "game/multiplayer/messages/join_list.h"

#include <cstring>
#include <new>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "game/entities/players/player_info.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/benchmark.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/player/manager/local_player_manager.h"
#include "game/multiplayer/messages/flag_placement.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/players/player_manager.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
// The join list's state: the list, the start protocol's values, and what
// this level did so far.
struct JoinListState {
  JoinList list;
  JoinStart start;
  bool flagsPending = false;  // the start of play's flags are still to be placed
  // The frame of the last host step (the waiting states and the rules' step
  // may both ask in one frame).
  uint32_t lastStepFrame = 0xFFFFFFFFu;
  bool stepped = false;
  // This client's ready report went out this level.
  bool readySent = false;
  // Players of the network game already given an entry this level.
  uint32_t seen[kNetMaxMachines * kNetMaxPlayersPerMachine] = {};
  uint32_t seenCount = 0;
};

JoinListState g_join;

bool JlAdversarial() { return !GameType_IsSinglePlayer() && GameType_IsAdversarial(); }
uint32_t JlLocalPlayer() {
  const NetGame* g = NetGame_Get();
  return g ? g->localPlayerId : kNetNoPlayer;
}

void JlSetState(JoinEntry* e, uint32_t state) {
  if (e->State == state) return;
  if (MpRules_Tracing())
    Console_PrintfNarrow("Corvane.TraceRules: join entry of player %u %u -> %u", e->PlayerId, e->State, state);
  e->State = state;
}

void JlUnlink(JoinNode* node) {
  JoinList& l = g_join.list;
  if (node->previous) node->previous->next = node->next;
  else l.head = node->next;
  if (node->next) node->next->previous = node->previous;
  else l.tail = node->previous;
  --l.count;
}

JoinNode* JlFindNode(uint32_t playerId) {
  for (JoinNode* n = g_join.list.head; n; n = n->next)
    if (n->entry && n->entry->PlayerId == playerId) return n;
  return nullptr;
}

bool JlSeen(uint32_t playerId) {
  for (uint32_t i = 0; i < g_join.seenCount; ++i)
    if (g_join.seen[i] == playerId) return true;
  return false;
}
void JlMarkSeen(uint32_t playerId) {
  if (!JlSeen(playerId) && g_join.seenCount < sizeof(g_join.seen) / sizeof(g_join.seen[0])) g_join.seen[g_join.seenCount++] = playerId;
}

void JlKick(uint32_t playerId, uint32_t reason) {
  if (!NetGame_KickPlayer(playerId, reason))
    NetService_Get()->NetGame_KickPlayer(playerId, int32_t(reason));
}

bool JlRouteNew(uint32_t type, const void* payload, uint32_t size, uint32_t destination, uint32_t target) {
  NetMessage* m = NetMessage_Alloc(type, size, 0, payload);
  if (!m) return false;
  m->destination = destination;
  m->target = target;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
  return true;
}
// The ready report of a player: its manager's when the local manager is
// this player's, else the same message made here.
bool JlSendReady(uint32_t playerId) {
  PlayerManager* pm = PlayerManager_Local();
  if (pm && pm->Guid == playerId) return PlayerManager_SendReady(pm);
  uint8_t payload[8] = {};
  std::memcpy(payload, &playerId, 4);
  return JlRouteNew(158, payload, sizeof(payload), kNetDestServer, kNetNoPlayer);
}
}  // namespace

JoinList& JoinList_Get() { return g_join.list; }
JoinStart& JoinStart_Get() { return g_join.start; }

JoinNode* JoinList_PushFront(void* hookArgument, JoinEntry* entry) {
  JoinList& l = g_join.list;
  JoinNode* node = l.allocNode ? l.allocNode(hookArgument) : new (std::nothrow) JoinNode;
  if (!node) return nullptr;
  *node = JoinNode{};
  node->entry = entry;
  node->next = l.head;
  if (l.head) l.head->previous = node;
  else l.tail = node;
  l.head = node;
  ++l.count;
  return node;
}

bool JoinList_Remove(JoinNode* node) {
  if (!node) return false;
  JlUnlink(node);
  if (g_join.list.freeNode) g_join.list.freeNode(node);
  else delete node;
  return true;
}

JoinEntry* JoinList_Find(uint32_t playerId) {
  JoinNode* n = JlFindNode(playerId);
  return n ? n->entry : nullptr;
}

bool JoinList_Add(uint32_t playerId) {
  JlMarkSeen(playerId);
  if (JlFindNode(playerId)) return true;
  JoinEntry* e = new (std::nothrow) JoinEntry;
  JoinNode* node = e ? JoinList_PushFront(nullptr, e) : nullptr;
  if (!node) {
    delete e;
    JlKick(playerId, kJoinKickNoEntry);
    return false;
  }
  e->PlayerId = playerId;
  if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: join entry of player %u added", playerId);
  return true;
}

void JoinList_Clear() {
  while (JoinNode* n = g_join.list.head) {
    JoinEntry* e = n->entry;
    JoinList_Remove(n);
    delete e;
  }
  g_join.start = JoinStart{};
  g_join.flagsPending = false;
  g_join.seenCount = 0;
  g_join.stepped = false;
  g_join.readySent = false;
}

void JoinList_Build() {
  JoinStart& s = g_join.start;
  s.StartReached = 1;
  bool fromLobby = false;
  NetService* net = NetService_Get();
  if (net->LobbyExists()) {
    uint32_t id = 0;
    bool local = false;
    for (uint32_t i = 0; net->LobbyPlayer_At(i, &id, &local); ++i) {
      // Every member the lobby lists has joined the network game here.
      if (!JlFindNode(id)) JoinList_Add(id);
      s.StartReached = 0;
      fromLobby = true;
    }
  }
  if (!fromLobby) {
    uint32_t id = JlLocalPlayer();
    NetGame* g = NetGame_Get();
    if (id == kNetNoPlayer && Benchmark_IsRunning() && g) id = g->nextLocalPlayerId++;
    if (id != kNetNoPlayer) JoinList_Add(id);
  }
  s.StartReached = 0;
  const NetGame* g = NetGame_Get();
  if ((g && g->localPlayerCount == 0) || JlAdversarial()) s.HostReady = 1;
}

void JoinList_HandOver(uint32_t playerId) {
  if (JoinEntry* e = JoinList_Find(playerId)) JlSetState(e, 1);
  if (NetGame_MachineOfPlayer(playerId) == 0) {
    NetGame_AnnounceWorldToPlayer(playerId);
    JoinList_OnPlayerSynced(playerId);
  } else {
    NetGame_AddJoiningPlayer(playerId);
  }
  if (!JlAdversarial()) NetGame_HoldBundlesForPlayer(playerId);
}

void JoinList_OnPlayerSynced(uint32_t playerId) {
  JoinEntry* e = JoinList_Find(playerId);
  if (!e || e->State == 3) return;
  JlSetState(e, 2);
  g_join.start.Countdown = NetGame_IsNetworked() ? 1.0f : 0.0f;
  JoinList_SendGo(playerId);
  if (playerId == JlLocalPlayer()) {
    // The host's own player is ready as soon as its world is: its ready
    // report goes to the handler like a client's.
    JlSendReady(playerId);
  }
}

void JoinList_SendGo(uint32_t playerId) {
  if (playerId == kNetNoPlayer) JlRouteNew(32832, nullptr, 0, kNetDestRemoteMachines, 0);
  else JlRouteNew(32832, nullptr, 0, kNetDestPlayerMachine, playerId);
}

void JoinList_SendStartTime(uint32_t playerId) {
  if (!MpGame_HandlerInstalled()) return;
  const float start = g_join.start.StartTime;
  JlRouteNew(32865, &start, 4, playerId, 0);
}

bool JoinList_OnPlayerReady(NetMessage* m) {
  if (!MpGame_HandlerInstalled()) return false;
  if (m && m->payload && m->payloadLength >= 4) {
    uint32_t id = 0;
    std::memcpy(&id, m->payload, 4);
    if (JoinEntry* e = JoinList_Find(id)) {
      JlSetState(e, 3);
      if (id == JlLocalPlayer()) g_join.start.HostReady = 1;
    }
  }
  return true;
}

bool JoinList_OnPlayerRemoved(NetMessage* m) {
  if (!MpGame_HandlerInstalled()) return false;
  if (!m || !m->payload || m->payloadLength < 4) return true;
  uint32_t id = 0;
  std::memcpy(&id, m->payload, 4);
  JlRouteNew(2, nullptr, 0, id, 0);
  if (JoinNode* n = JlFindNode(id)) {
    JoinEntry* e = n->entry;
    JoinList_Remove(n);
    delete e;
  }
  return true;
}

namespace {
void JlSpawnCoopPlayer(uint32_t playerId) {
  PlayerInfoEntity* info = PlayerInfoEntity_Find(playerId, true);
  if (!info || info->playerId != kPlayerIdNone) return;
  MpGame_SpawnPlayer(playerId, false);
}
// The flag games' flags go out on their bases for the start of play once
// every player counted into it plays: a machine still loading its level
// would not keep what it is sent meanwhile.
void JlPlaceFlagsOnceAllPlay() {
  if (!g_join.flagsPending) return;
  for (JoinNode* n = g_join.list.head; n; n = n->next)
    if (n->entry->State < 3) return;
  g_join.flagsPending = false;
  MpFlags_Place(true);
}
}  // namespace

void JoinList_Update() {
  JlPlaceFlagsOnceAllPlay();
  if (!g_join.list.head) return;
  JoinStart& s = g_join.start;
  const bool adversarial = JlAdversarial();
  const float frame = FrameClock_Get().frameDelta;
  // The steps below may remove entries (a kick's 159): walk a copy of the
  // ids and find each entry again.
  uint32_t ids[kNetMaxMachines * kNetMaxPlayersPerMachine];
  uint32_t count = 0;
  for (JoinNode* n = g_join.list.head; n && count < sizeof(ids) / sizeof(ids[0]); n = n->next) ids[count++] = n->entry->PlayerId;
  bool allReady = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = ids[i];
    JoinEntry* e = JoinList_Find(id);
    if (!e) continue;
    const bool waited = e->State == 0;
    if (e->State == 0) {
      // The host's own player never holds its start back for want of an
      // entity the game flow makes later.
      if (PlayerInfoEntity_Find(id, true) || (id == JlLocalPlayer() && !adversarial)) {
        if (!adversarial) {
          // A co-op player plays the level's soldier placed as his, or a
          // new one at his slot's start point: the host binds it before
          // the world goes to him, so his world state holds the body he
          // binds.
          JlSpawnCoopPlayer(id);
          JoinList_HandOver(id);
        } else if (GameFlow_Vars().state.current >= kGameStatePlaying) {
          if (e->Deferred) {
            MpGame_SpawnPlayer(id, false);
            JoinList_HandOver(id);
          } else {
            e->Deferred = 1;
          }
        }
      } else if (Benchmark_IsRunning()) {
        JoinList_HandOver(id);
        s.StartReached = 1;
        return;
      }
    }
    e = JoinList_Find(id);
    if (!e) continue;
    if (waited) {
      e->WaitTime += frame;
      if (adversarial && e->State == 0 && !e->Deferred && e->WaitTime > kJoinKickSeconds && id != JlLocalPlayer()) {
        // The kick's 159 takes the entry away through the handler.
        e->Deferred = 1;
        JlKick(id, kJoinKickWaitedTooLong);
        e = JoinList_Find(id);
        if (!e) continue;
      }
    }
    if (e->State == 2) {
      e->GoTime += frame;
      if (e->GoTime >= 1.0f) {
        e->GoTime = 0.0f;
        JoinList_SendGo(id);
      }
    }
    if (e->State != 3) allReady = false;
  }
  bool start = false;
  if (allReady) {
    s.Countdown -= frame;
    start = s.Countdown <= 0.0f;
  }
  if (!start) start = s.HostReady && adversarial;
  if (!start) return;
  s.StartReached = 1;
  if (s.StartTime == 0.0f) {
    s.StartTime = GameClock_Time();
    if (adversarial) s.StartTime += float(ServerSettings_Active()->WarmupTimeSecs);
    if (s.StartTime == 0.0f) s.StartTime = 1e-6f;
    if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: play starts at %.2f", double(s.StartTime));
    const uint32_t type = GameType_Current();
    g_join.flagsPending = adversarial && (type == 8 || type == 12);
  }
  for (JoinNode* n = g_join.list.head; n;) {
    JoinNode* next = n->next;
    JoinEntry* e = n->entry;
    if (e->State == 3) {
      JoinList_SendStartTime(e->PlayerId);
      MpRules_CatchUpJoiner(e->PlayerId);
      if (!adversarial) NetGame_ForgetJoiningPlayer(e->PlayerId);
      JoinList_Remove(n);
      delete e;
    }
    n = next;
  }
}

void JoinList_HostStep() {
  if (!NetGame_IsAuthority() || GameType_IsSinglePlayer()) return;
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (g_join.stepped && frame == g_join.lastStepFrame) return;
  if (!g_join.stepped) {
    JoinList_Build();
    PlayerInfo_EnsureForPlayer(JlLocalPlayer());
    // The lobby's members joined the network game before the level: each
    // needs its player's info like one who joins later, or its entry never
    // leaves the wait.
    for (JoinNode* n = g_join.list.head; n; n = n->next) PlayerInfo_EnsureForPlayer(n->entry->PlayerId);
  }
  g_join.stepped = true;
  g_join.lastStepFrame = frame;
  // Players who joined the network game since: one entry each.
  const NetGame* g = NetGame_Get();
  for (uint32_t i = 0; g && i < g->playerCount; ++i) {
    const uint32_t id = g->players[i];
    if (JlSeen(id)) continue;
    PlayerInfo_EnsureForPlayer(id);
    JoinList_Add(id);
  }
  JoinList_Update();
}

bool JoinList_Waiting() { return g_join.stepped && !g_join.start.StartReached && g_join.list.head != nullptr; }

void JoinList_LocalPlayerStep() {
  if (GameType_IsSinglePlayer()) return;
  const uint32_t local = JlLocalPlayer();
  if (local == kNetNoPlayer) return;
  uint32_t actor = kPlayerIdNone;
  if (NetGame_IsAuthority()) {
    if (PlayerInfoEntity* e = PlayerInfoEntity_Find(local, true)) actor = e->playerId;
  } else if (PlayerInfo* r = PlayerInfo_FindById(local)) {
    actor = r->playerId;
  }
  const bool bound = actor != kPlayerIdNone && LocalPlayerManager_BindBody(local, actor);
  GameFlowVars& v = GameFlow_Vars();
  if (NetGame_IsAuthority() || g_join.readySent || !bound || !v.hostStarted || v.state.current != kGameStateClientWait)
    return;
  if (JlSendReady(local)) {
    g_join.readySent = true;
    if (MpRules_Tracing()) Console_PrintfNarrow("Corvane.TraceRules: player %u is ready", local);
  }
}
