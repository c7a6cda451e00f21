/*
 * Keeps the one network game of the process: its machines, players, id allocation, hooks and the
 * gradual announcing of the world to players who join. NetGame_BeginWith fills the shared object
 * and NetGame_End tears it down; in between, the other functions reach it directly or through
 * NetGame_Get, and without a game they fall back to fixed answers. A joining player moves from the
 * pending list into a state transfer, which NetGame_UpdateStateTransfers advances over several
 * calls and which ends with the synced hook. Releasing a machine removes its players from these
 * lists and tells the server handler's side through routed messages.
 */
#include "network/base/net_game.h"

#include <atomic>
#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_channel.h"
#include "network/base/net_message.h"
#include "resources/async_loader.h"

namespace {
// This machine's player id as the routing functions read it: the host names
// it (main thread) while a load may be reading it on the loader thread.
uint32_t NetLocalPlayer(const NetGame& g) {
  // Pairs with the store in NetGame_SetLocalPlayerId. Relaxed order is enough because only this
  // one value is shared; the const_cast is there because atomic_ref needs a non-const object.
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(g.localPlayerId)).load(std::memory_order_relaxed);
}
}  // namespace

namespace {
// The object is static and its address never changes, so g_netGameExists decides whether its
// contents count.
NetGame g_netGameObject;
bool g_netGameExists = false;

// Removes the first match and closes the gap in order. The pending list depends on this, since it
// is served oldest first.
bool NetRemoveId(uint32_t* list, uint32_t* count, uint32_t id) {
  for (uint32_t i = 0; i < *count; ++i) {
    if (list[i] != id) continue;
    std::memmove(list + i, list + i + 1, (*count - i - 1) * sizeof(uint32_t));
    --*count;
    return true;
  }
  return false;
}

void NetTransfer_Free(NetStateTransfer* t) {
  Heap_Free(t->guids);
  *t = NetStateTransfer{};
}

// Ends transfer `index`: the synced hook hears of its player.
void NetTransfer_End(NetGame* game, uint32_t index) {
  // Read before the free below, which clears the slot.
  const uint32_t player = game->transfers[index].playerId;
  NetTransfer_Free(&game->transfers[index]);
  // The slots are copied with their guid pointers, so the vacated last one must be blanked, or two
  // slots would hold the same list.
  for (uint32_t i = index; i + 1 < game->transferCount; ++i) game->transfers[i] = game->transfers[i + 1];
  --game->transferCount;
  game->transfers[game->transferCount] = NetStateTransfer{};
  // Called last, when the transfer list is consistent again and the hook may look at the game.
  if (game->playerSynced) game->playerSynced(player);
}

// The world's owner gives every game its collector and announcer.
NetCollectEntitiesHook g_worldCollect = nullptr;
NetAnnounceEntityHook g_worldAnnounce = nullptr;
}  // namespace

// The hooks are kept outside the game object, so they outlast each game: NetGame_BeginWith copies
// them into a new one, and a running one gets them at once.
void NetWorldTransferHooks_Install(NetCollectEntitiesHook collect, NetAnnounceEntityHook announce) {
  g_worldCollect = collect;
  g_worldAnnounce = announce;
  if (g_netGameExists) {
    g_netGameObject.collectEntities = collect;
    g_netGameObject.announceEntity = announce;
  }
}

bool NetGame_Begin(NetSystemHandler handler) {
  // A game of this machine alone whose players are not counted: the local
  // player answers to id 0 and lives on machine 0.
  NetGameSetup alone;
  alone.localPlayers = 0;
  if (!NetGame_BeginWith(alone, handler)) return false;
  // With no counted players NetGame_BeginWith leaves kNetNoPlayer here. Id 0 replaces it, and
  // NetGame_MachineOfPlayer then places it on machine 0.
  g_netGameObject.localPlayerId = 0;
  return true;
}

// Starts a game, ending a running one first. The pool is made before the object is reset, so a
// failure there leaves no game; a failure to make the channels is undone by NetGame_End.
bool NetGame_BeginWith(const NetGameSetup& setup, NetSystemHandler handler) {
  if (g_netGameExists) NetGame_End();
  NetMessagePool* pool = NetMessagePool_Create(kNetGamePoolMessages);
  if (!pool) return false;
  g_netGameObject = NetGame{};
  NetGame& g = g_netGameObject;
  g.pool = pool;
  g.systemHandler = handler;
  g.collectEntities = g_worldCollect;
  g.announceEntity = g_worldAnnounce;
  g.networked = setup.networked;
  g.host = setup.host;
  g.localPlayerCount = setup.localPlayers > kNetMaxPlayersPerMachine ? kNetMaxPlayersPerMachine : setup.localPlayers;
  // Has to be set before the channels are made: NetChannelSet_Create goes through NetGame_Get, and
  // NetGame_End returns early without it.
  g_netGameExists = true;
  // What a load sends from the loader thread goes out when the load ends,
  // before the main thread uses what it loaded.
  Loader_AddFinishStep(&NetMessage_FlushLoaderSends);
  // The peers' messages carry their game times: this machine's clock runs on
  // across its level loads while the game is networked.
  GameClock_SetShared(g.networked);
  // A client reads the host's times against the synchronised clock, which
  // the host's welcome sets and the receive step keeps following.
  GameClock_SetFollowsHost(g.networked && !g.host);
  if (g.host) {
    uint32_t capacity = setup.capacity ? setup.capacity : 1;
    // A host without players of its own still occupies machine 0, so one slot is added for it. A
    // capacity of 8 becomes 9, as far as kNetMaxMachines allows.
    if (g.localPlayerCount == 0) ++capacity;
    g.machineCapacity = capacity > kNetMaxMachines ? kNetMaxMachines : capacity;
    // The host's own players take the first ids: 1000 + i.
    NetMachine& self = g.machines[0];
    self.inUse = true;
    for (uint32_t i = 0; i < g.localPlayerCount; ++i) {
      self.players[i] = kNetFirstPlayerId + i;
      g.players[g.playerCount++] = kNetFirstPlayerId + i;
    }
    self.playerCount = g.localPlayerCount;
    g.machinesInUse = 1;
    // Ids for remote players start at 1001 even when the host has none of its own, which leaves
    // 1000 unused by them. With two local players both counters start at 1002.
    g.nextPlayerId = kNetFirstPlayerId + (g.localPlayerCount > 1 ? g.localPlayerCount : 1);
    g.nextLocalPlayerId = kNetFirstPlayerId + g.localPlayerCount;
    g.localPlayerId = g.localPlayerCount ? kNetFirstPlayerId : kNetNoPlayer;
    g.recycleList = g.networked;
  } else {
    // A client: machine 0 is the server; its own ids come from the host.
    g.machineCapacity = 1;
    g.machines[0].inUse = true;
    g.machinesInUse = 1;
    g.localPlayerId = kNetNoPlayer;
    g.nextLocalPlayerId = kNetNoPlayer;
  }
  // Only a networked game has channels. A client needs just the pair for machine 0, its server.
  if (g.networked && !NetChannelSet_Create(g.host ? g.machineCapacity : 1)) {
    NetGame_End();
    return false;
  }
  return true;
}

void NetGame_SetServerHandlers(NetSystemHandler serverHandler, NetPlayerSyncedHook synced) {
  // Needs a game that has begun as host; otherwise the handlers are not kept for a later one.
  if (!g_netGameExists || !g_netGameObject.host) return;
  g_netGameObject.serverHandler = serverHandler;
  g_netGameObject.playerSynced = synced;
}

// The order matters: waiting batches go out while the channels exist, and queued messages are
// freed while their pool does. Unfinished transfers are freed without calling the synced hook,
// since those players never received the whole world.
void NetGame_End() {
  if (!g_netGameExists) return;
  NetGame_FlushChannels();
  NetMessage_DropLoaderSends();
  NetReceiveQueue_Clear();
  NetChannelSet_Destroy();
  for (uint32_t i = 0; i < g_netGameObject.transferCount; ++i) NetTransfer_Free(&g_netGameObject.transfers[i]);
  NetMessagePool_Destroy(g_netGameObject.pool);
  g_netGameObject = NetGame{};
  g_netGameExists = false;
  GameClock_SetShared(false);
  GameClock_SetFollowsHost(false);
}

NetGame* NetGame_Get() { return g_netGameExists ? &g_netGameObject : nullptr; }
bool NetGame_IsRunning() { return g_netGameExists && g_netGameObject.systemHandler != nullptr; }
bool NetGame_IsNetworked() { return g_netGameExists && g_netGameObject.networked; }
// Without a game this machine counts as host, yet NetGame_IsAuthority answers false. Callers
// choose between the two by what they need when no game runs.
bool NetGame_IsHost() { return !g_netGameExists || g_netGameObject.host; }
bool NetGame_IsAuthority() { return g_netGameExists && g_netGameObject.host; }
uint32_t NetGame_LocalPlayerId() { return g_netGameExists ? NetLocalPlayer(g_netGameObject) : 0; }

uint32_t NetGame_OwnerOf(uint32_t guid) {
  if (!g_netGameExists) return 0;
  // An installed ownerOf hook decides alone; without one, everything belongs to the host's player.
  if (g_netGameObject.ownerOf) return g_netGameObject.ownerOf(guid);
  return g_netGameObject.hostPlayerId;
}

// A local message may carry either the local mark or the local player's id as its sender, so both
// are accepted.
bool NetGame_FromThisMachine(const NetMessage* m) {
  if (!m) return false;
  if (m->sender == kNetMachineLocal) return true;
  return g_netGameExists && m->sender == NetLocalPlayer(g_netGameObject);
}

uint32_t NetGame_OwnerMachineOf(uint32_t guid) {
  if (!g_netGameExists) return kNetMachineLocal;
  const NetGame& g = g_netGameObject;
  const uint32_t owner = NetGame_OwnerOf(guid);
  // A client tells apart only its own objects and the rest, which it puts on the server, machine
  // 0.
  if (!g.host) return owner == NetLocalPlayer(g) ? kNetMachineLocal : 0;
  const int32_t machine = NetGame_MachineOfPlayer(owner);
  // On the host, machine 2 stays 2, while 0 (itself) and -1 (unknown owner) both become the local
  // mark.
  return machine <= 0 ? kNetMachineLocal : uint32_t(machine);
}

bool NetGame_SenderOwns(const NetMessage* m, uint32_t guid) {
  if (!m) return false;
  // Both forms of a local sender are turned into the local mark first, because that is what
  // NetGame_OwnerMachineOf answers for objects of this machine.
  const uint32_t sender = NetGame_FromThisMachine(m) ? kNetMachineLocal : m->sender;
  return sender == NetGame_OwnerMachineOf(guid);
}

// Finds the machine a player sits on, or -1. An installed machineOf hook replaces the whole
// search, and a client knows only its own player, whom it reports as 0.
int32_t NetGame_MachineOfPlayer(uint32_t playerId) {
  if (!g_netGameExists) return -1;
  const NetGame& g = g_netGameObject;
  if (g.machineOf) return g.machineOf(playerId);
  if (!g.host) return playerId == NetLocalPlayer(g) ? 0 : -1;
  if (g.localPlayerCount == 0 && playerId == NetLocalPlayer(g)) return 0;
  // The loader thread reads the table as the main thread last found it.
  if (Loader_OnThread()) {
    const int32_t seen = NetMessage_LoaderSeenMachineOf(playerId);
    if (seen >= 0) return seen;
  } else {
    // Counts down from the highest slot to 0, since the test comes before the unsigned decrement
    // takes effect. If an id were listed twice, the higher machine would win.
    for (uint32_t i = kNetMaxMachines; i-- > 0;) {
      const NetMachine& m = g.machines[i];
      if (!m.inUse) continue;
      for (uint32_t p = 0; p < m.playerCount; ++p)
        if (m.players[p] == playerId) return int32_t(i);
    }
  }
  // A game played alone knows its one player by the local id.
  if (!g.networked && playerId == NetLocalPlayer(g)) return 0;
  return -1;
}

bool NetGame_SenderHostsPlayer(uint32_t sender, uint32_t playerId) {
  if (!g_netGameExists) return sender == kNetMachineLocal;
  const NetGame& g = g_netGameObject;
  if (sender == kNetMachineLocal) {
    if (playerId == NetLocalPlayer(g)) return true;
    if (g.host) return NetGame_MachineOfPlayer(playerId) == 0;
    return false;
  }
  // To a client, its server speaks for all players except the client's own.
  if (!g.host) return sender == 0 && playerId != NetLocalPlayer(g);
  // Machine 0 is the host itself, whose messages carry the local mark, so a sender of 0 is
  // refused, as are indexes out of range or not in use.
  if (sender == 0 || sender >= kNetMaxMachines || !g.machines[sender].inUse) return false;
  const NetMachine& m = g.machines[sender];
  for (uint32_t p = 0; p < m.playerCount; ++p)
    if (m.players[p] == playerId) return true;
  return false;
}

// Hands out a player id, or kNetNoPlayer when this machine may not. Local ids count up from their
// own counter, which on a client starts unset; remote ids are the host's to give.
uint32_t NetGame_AllocatePlayerId(bool remote) {
  if (!g_netGameExists) return kNetNoPlayer;
  NetGame& g = g_netGameObject;
  if (!remote) return g.nextLocalPlayerId == kNetNoPlayer ? kNetNoPlayer : g.nextLocalPlayerId++;
  if (!g.host) return kNetNoPlayer;
  const uint32_t id = g.nextPlayerId;
  const uint32_t now = uint32_t(FrameClock_Get().milliseconds);
  // Released ids are reused only once fresh ones have passed 1031, oldest first and after 30
  // seconds. The unsigned difference survives the counter's wrap: released at 4294960000 and asked
  // for at 25000, it is 32296 ms and the id is free.
  if (id > 1031 && g.recycledCount > 0 && now - g.recycled[0].releasedMs > 29999u) {
    const uint32_t back = g.recycled[0].playerId;
    std::memmove(g.recycled, g.recycled + 1, (g.recycledCount - 1) * sizeof(NetRecycledId));
    --g.recycledCount;
    if (back != kNetNoPlayer) return back;
  }
  ++g.nextPlayerId;
  return id;
}

// Puts a remote machine into the first free slot and answers its index, or -1. The limits are
// checked before anything is written, so a refusal leaves the player list unchanged.
int32_t NetGame_AddMachine(const uint32_t* players, uint32_t count, void* connection) {
  if (!g_netGameExists || !g_netGameObject.host || count > kNetMaxPlayersPerMachine || (count && !players))
    return -1;
  NetGame& g = g_netGameObject;
  if (g.playerCount + count > kNetMaxMachines * kNetMaxPlayersPerMachine) return -1;
  for (uint32_t i = 1; i < g.machineCapacity; ++i) {
    NetMachine& m = g.machines[i];
    if (m.inUse) continue;
    m = NetMachine{};
    m.inUse = true;
    m.connection = connection;
    for (uint32_t p = 0; p < count; ++p) {
      m.players[p] = players[p];
      g.players[g.playerCount++] = players[p];
    }
    m.playerCount = count;
    ++g.machinesInUse;
    return int32_t(i);
  }
  return -1;
}

bool NetGame_ReleaseMachine(int32_t index) {
  if (!g_netGameExists || !g_netGameObject.host || index <= 0 || index >= int32_t(kNetMaxMachines)) return false;
  NetGame& g = g_netGameObject;
  NetMachine& m = g.machines[index];
  if (!m.inUse) return false;
  const uint32_t now = uint32_t(FrameClock_Get().milliseconds);
  for (uint32_t p = 0; p < m.playerCount; ++p) {
    const uint32_t player = m.players[p];
    for (uint32_t i = 0; i < g.playerCount; ++i) {
      if (g.players[i] != player) continue;
      // The last player fills the gap, so the order of g.players is not kept.
      g.players[i] = g.players[g.playerCount - 1];
      --g.playerCount;
      break;
    }
    // Also ends a transfer still running for this player, which calls the synced hook.
    NetGame_ForgetJoiningPlayer(player);
    // Matches the limit in NetGame_AllocatePlayerId: ids above 1031 are not collected for reuse,
    // and neither is one that finds the list full.
    if (g.recycleList && player <= 1031 && g.recycledCount < kNetRecycledIdsMax)
      g.recycled[g.recycledCount++] = NetRecycledId{player, now};
  }
  // The rules hear of each player that left with its machine.
  NetGame_AnnouncePlayersLeft(m.players, m.playerCount);
  // Cleared only after the announcement, which reads the ids straight from this slot.
  m = NetMachine{};
  --g.machinesInUse;
  return true;
}

void NetGame_AnnouncePlayersLeft(const uint32_t* players, uint32_t count) {
  for (uint32_t i = 0; players && i < count; ++i) {
    const uint32_t payload[2] = {players[i], 1};
    // Eight bytes: the player's id and 1, in the place where NetGame_KickPlayer puts its reason.
    NetMessage* m = NetMessage_Alloc(159, 8, 0, payload);
    if (!m) return;
    m->destination = kNetDestServer;
    m->target = 0;
    NetMessage_Route(m, false, true);
    NetMessage_Free(m);
  }
}

bool NetGame_KickPlayer(uint32_t playerId, uint32_t reason) {
  const int32_t machine = NetGame_MachineOfPlayer(playerId);
  // Refuses both the host's own players (0) and unknown ones (-1).
  if (machine <= 0) return false;
  const uint32_t payload[2] = {playerId, reason};
  if (NetMessage* m = NetMessage_Alloc(159, 8, 0, payload)) {
    m->flags |= kNetMessageReliable;
    m->destination = kNetDestPlayerMachine;
    m->target = playerId;
    // The first flag is false, so the message stays ours and can be addressed again. The second
    // route passes true and gives it up, hence no free here.
    NetMessage_Route(m, false, true);
    m->destination = kNetDestServer;
    m->target = 0;
    NetMessage_Route(m, true, true);
  }
  NetGame_ForgetJoiningPlayer(playerId);
  return true;
}

float NetGame_GetLatency() {
  if (!g_netGameExists || g_netGameObject.host) return 0.0f;
  const NetMachine& server = g_netGameObject.machines[0];
  // In seconds: a round trip of 85 ms gives 0.085, and a client without a connection shows 0.999.
  return server.connection ? float(server.roundTripMs) / 1000.0f : 0.999f;
}

void NetGame_TakePingTable(const uint8_t* entries, uint32_t bytes) {
  if (!g_netGameExists || !entries) return;
  NetGame& g = g_netGameObject;
  constexpr uint32_t room = kNetMaxMachines * kNetMaxPlayersPerMachine;
  g.pingCount = 0;
  // Entries are 8 bytes, low byte first: a 4-byte id, a 2-byte time and 2 bytes that are not read.
  // E9 03 00 00 55 00 gives player 1001 and 85 ms. The new table replaces the old one, and a
  // trailing piece shorter than 8 bytes is ignored.
  for (uint32_t at = 0; at + 8 <= bytes && g.pingCount < room; at += 8) {
    const uint8_t* e = entries + at;
    const uint32_t player = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
    const uint16_t ms = uint16_t(e[4] | e[5] << 8);
    if (player == kNetNoPlayer) continue;
    g.pingPlayers[g.pingCount] = player;
    g.pingMs[g.pingCount++] = ms;
  }
}

bool NetGame_PlayerPingMs(uint32_t playerId, uint32_t* ms) {
  if (!g_netGameExists) return false;
  const NetGame& g = g_netGameObject;
  for (uint32_t i = 0; i < g.pingCount; ++i) {
    if (g.pingPlayers[i] != playerId) continue;
    if (ms) *ms = g.pingMs[i];
    return true;
  }
  return false;
}

void NetGame_AddJoiningPlayer(uint32_t playerId) {
  if (!g_netGameExists) return;
  NetGame& g = g_netGameObject;
  if (g.joinPendingCount < kNetMaxMachines * kNetMaxPlayersPerMachine) g.joinPending[g.joinPendingCount++] = playerId;
}

void NetGame_AnnounceWorldToPlayer(uint32_t playerId) {
  if (!g_netGameExists) return;
  NetGame& g = g_netGameObject;
  if (!g.collectEntities || !g.announceEntity) return;
  // Asked twice: once for the number, once to fill the list. One element is allocated even for an
  // empty world, so that null means only a failed allocation.
  const uint32_t count = g.collectEntities(nullptr, 0);
  auto* guids = static_cast<uint32_t*>(Heap_Alloc((count ? count : 1) * sizeof(uint32_t)));
  if (!guids) return;
  const uint32_t got = g.collectEntities(guids, count);
  // Bounded by both numbers, so a collector that reports more than there was room for cannot cause
  // a read past the list.
  for (uint32_t i = 0; i < got && i < count; ++i) g.announceEntity(playerId, guids[i]);
  Heap_Free(guids);
}

// First turns pending players into transfers while slots are free, then continues each transfer
// until its machine's resend load reaches 0.5 or its list ends. It has to be called repeatedly, as
// a busy machine may need many calls.
void NetGame_UpdateStateTransfers() {
  if (!g_netGameExists || !g_netGameObject.host) return;
  NetGame& g = g_netGameObject;
  while (g.joinPendingCount > 0 && g.transferCount < kNetMaxStateTransfers) {
    NetStateTransfer t;
    t.playerId = g.joinPending[0];
    if (g.collectEntities) {
      // The list is fixed when the transfer starts, so entities made later are not in it. Without
      // a collector or memory the count stays 0, and the transfer ends in this same call.
      const uint32_t count = g.collectEntities(nullptr, 0);
      t.guids = static_cast<uint32_t*>(Heap_Alloc((count ? count : 1) * sizeof(uint32_t)));
      if (t.guids) {
        const uint32_t got = g.collectEntities(t.guids, count);
        t.count = got < count ? got : count;
      }
    }
    // The newest transfer goes first.
    for (uint32_t i = g.transferCount; i > 0; --i) g.transfers[i] = g.transfers[i - 1];
    g.transfers[0] = t;
    ++g.transferCount;
    NetRemoveId(g.joinPending, &g.joinPendingCount, t.playerId);
  }
  for (uint32_t i = 0; i < g.transferCount;) {
    NetStateTransfer& t = g.transfers[i];
    const int32_t machine = NetGame_MachineOfPlayer(t.playerId);
    // A player whose machine is not found has no load to check, so the list is gone through in one
    // call.
    const NetMachine* m = machine >= 0 ? &g.machines[machine] : nullptr;
    if (m && m->resendLoad >= 0.5f) {
      ++i;
      continue;
    }
    while (t.next < t.count) {
      if (g.announceEntity) g.announceEntity(t.playerId, t.guids[t.next]);
      ++t.next;
      // Checked after each entity, because announcing can raise the load. `next` has already moved
      // on, so the following call resumes at the entity after this one.
      if (m && m->resendLoad >= 0.5f) break;
    }
    // Ending a transfer shifts the later ones down into slot i, so the index advances only when
    // the transfer stays.
    if (t.next >= t.count) NetTransfer_End(&g, i);
    else ++i;
  }
}

void NetGame_HoldBundlesForPlayer(uint32_t playerId) {
  // Players on machine 0 are not held back. For the others, NetChannel_Queue drops bundles while
  // all players of their machine are listed here.
  if (!g_netGameExists || NetGame_MachineOfPlayer(playerId) == 0) return;
  NetGame& g = g_netGameObject;
  if (g.awaitingStateCount < kNetMaxMachines * kNetMaxPlayersPerMachine) g.awaitingState[g.awaitingStateCount++] = playerId;
}

void NetGame_ForgetJoiningPlayer(uint32_t playerId) {
  if (!g_netGameExists) return;
  NetGame& g = g_netGameObject;
  // Clears the player from all three stages of joining. Ending a running transfer still calls the
  // synced hook, even though the player is leaving.
  NetRemoveId(g.joinPending, &g.joinPendingCount, playerId);
  NetRemoveId(g.awaitingState, &g.awaitingStateCount, playerId);
  for (uint32_t i = 0; i < g.transferCount; ++i)
    if (g.transfers[i].playerId == playerId) {
      NetTransfer_End(&g, i);
      break;
    }
}

bool NetGame_AwaitsState(uint32_t playerId) {
  if (!g_netGameExists) return false;
  const NetGame& g = g_netGameObject;
  for (uint32_t i = 0; i < g.awaitingStateCount; ++i)
    if (g.awaitingState[i] == playerId) return true;
  return false;
}

bool NetStats_PrintSummary(bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Writes a summary of current network statistics to the console");
    return true;
  }
  const float latency = NetGame_GetLatency();
  uint32_t players = 0;
  float loss = 0.0f;
  int32_t sending = 0, sendingMax = 0, receiving = 0, receivingMax = 0;
  if (g_netGameExists) {
    const NetGame& g = g_netGameObject;
    players = g.playerCount;
    const NetMachine& server = g.machines[0];
    if (server.connection) {
      // The guard avoids dividing by zero before any traffic. With 95 acknowledgements and 5
      // resends the loss is 5.0 %.
      if (server.acknowledgements + server.resends > 0)
        loss = float(server.resends) * 100.0f / float(server.acknowledgements + server.resends);
    }
    sending = int32_t(g.sendBytesPerSecond);
    sendingMax = int32_t(g.sendBytesPerSecondMax);
    receiving = int32_t(g.receiveBytesPerSecond);
    receivingMax = int32_t(g.receiveBytesPerSecondMax);
  }
  Console_PrintfNarrow("-------------------------------------------------------");
  Console_PrintfNarrow("- NETSTATS                                            -");
  Console_PrintfNarrow("-------------------------------------------------------");
  Console_PrintfNarrow("- Players       : %u", players);
  // Latency is held in seconds, so a client without a connection prints 999 ms and a host 0.
  Console_PrintfNarrow("- Latency       : %d ms.", int32_t(latency * 1000.0f));
  Console_PrintfNarrow("- Loss          : %.1f %%.", double(loss));
  Console_PrintfNarrow("- Sending       : %d (max %d) bytes/sec.", sending, sendingMax);
  Console_PrintfNarrow("- Receiving     : %d (max %d) bytes/sec.", receiving, receivingMax);
  Console_PrintfNarrow("-");
  return true;
}

void NetGame_SetLocalPlayerId(NetGame* game, uint32_t playerId) {
  // Atomic because the loader thread may be reading the id through NetLocalPlayer at the same
  // moment.
  if (game) std::atomic_ref<uint32_t>(game->localPlayerId).store(playerId, std::memory_order_relaxed);
}
