/*
 * Packs outgoing messages into one byte buffer per machine and reliability, and turns arriving
 * bytes back into messages that wait in a linked list for routing. Outbound, NetChannel_Queue
 * appends entries until a flush or a full buffer passes them through NetChannel_Send to the
 * installed wire sink. Inbound, NetMessage_ReceiveWire stamps the sender, NetMessage_Receive
 * splits batches, and NetGame_DrainReceived pops, filters and routes the result. The channels and
 * the receive list live in the NetGame object, so both directions need a running game, and
 * NetChannelSet_Create must succeed before NetChannel_Of finds a channel.
 */
#include "network/base/net_channel.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "app/console.h"
#include "app/window.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/base/net_desc_calls.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/async_loader.h"

// One link of the receive list. NetReceiveQueue_Push allocates it and NetReceiveQueue_Pop frees
// it, while the message inside passes on to whoever popped it.
struct NetReceiveNode {
  NetMessage* message;
  NetReceiveNode* next;
};

namespace {
NetWireSink g_netNoWire;
// Where wire messages leave, and whether every queued message is sent alone
// (set on the main thread while the loader thread's sends go out).
struct NetChannelOut {
  NetWireSink* wire = &g_netNoWire;
  bool sendAlone = false;
} g_netOut;

// Bits of an id's value on the wire: a 2-bit size class, then 2, 12, 18 or 24 value bits. The
// steps must match what NetBits_WriteOptionalId writes, because NetMessage_PackedSize relies on
// them to predict the header's length.
uint32_t NetVarUIntBits(uint32_t v) {
  if (v <= 3) return 2 + 2;
  if (v <= 2047) return 2 + 12;
  if (v <= 0x3FFFF) return 2 + 18;
  return 2 + 24;
}

// Folds types from 32768 up into 9 bits: 32768 becomes 215 and 33064 becomes 511. Plain types have
// to stay below 215, since NetMessage_UnpackHeader adds 32553 to anything from 215 up.
uint32_t NetPackType(uint32_t type) { return type >= 32768 ? type - 32553 : type; }
// The same folding into 8 bits: 32768 becomes 98 and 32925 becomes 255, so plain subtypes have to
// stay below 98.
uint32_t NetPackSubtype(uint32_t subtype) { return subtype >= 32768 ? subtype - 32670 : subtype; }

// Whether this call runs off the thread that made the game window (then a
// message is sent alone, never batched).
bool NetOffWindowThread() {
  const uint64_t owner = Window_OwnerThreadId();
  // With no owner recorded, the caller counts as being on the window's thread and batching stays
  // on.
  if (owner == 0) return false;
  return owner != uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}
}  // namespace

bool NetChannel_SendsAlone() { return NetOffWindowThread(); }
void NetChannel_SetSendAlone(bool alone) { g_netOut.sendAlone = alone; }

// Null puts the do-nothing sink back, so the pointer is never null and NetChannel_Send can call
// through it unchecked.
void NetWireSink_Install(NetWireSink* sink) { g_netOut.wire = sink ? sink : &g_netNoWire; }

uint32_t NetMessage_PackedSize(bool hasSubtype, uint32_t destination, uint32_t target, uint32_t length) {
  // The fixed fields: 9 type, 1 subtype flag, 8 subtype, 2 id flags, 1 time flag, 32 time and 1
  // payload flag make 54. Without a subtype, with destination 0, target 999 and 8 payload bytes,
  // this gives 46 + 4 + 12 = 62 bits, so 8 header bytes and 16 in all.
  uint32_t bits = 54;
  if (!hasSubtype) bits -= 8;
  if (destination != 999) bits += NetVarUIntBits(destination & 0xFFFFFFu);
  if (target != 999) bits += NetVarUIntBits(target & 0xFFFFFFu);
  // One form bit and the 11-bit length, written only when there is a payload.
  if (length > 0) bits += 12;
  return (bits + 7) / 8 + length;
}

namespace {
// The header of a batch entry; `length` is the raw payload's bytes, or the
// packed bytes when `packedForm`. Answers the header's whole bytes.
uint32_t NetPackHeader(uint8_t header[16], const NetMessage* m, bool packedForm, uint32_t length) {
  BitWriter w;
  BitWriter_Init(&w, header, 16, false);
  BitWriter_WriteBits(&w, NetPackType(m->type), 9);
  BitWriter_WriteBits(&w, m->subtype != 0, 1);
  if (m->subtype != 0) BitWriter_WriteBits(&w, NetPackSubtype(m->subtype), 8);
  // 999 is tested before the mask so that it still means "no id"; other ids travel as their low 24
  // bits.
  NetBits_WriteOptionalId(m->destination == 999 ? 999 : (m->destination & 0xFFFFFFu), &w);
  NetBits_WriteOptionalId(m->target == 999 ? 999 : (m->target & 0xFFFFFFu), &w);
  BitWriter_WriteBits(&w, 1, 1);
  uint32_t timeBits;
  std::memcpy(&timeBits, &m->time, 4);
  BitWriter_WriteBits(&w, timeBits, 32);
  // A packed entry writes its length even when that is 0. The receiver needs the form bit to know
  // that the message is as long as its descriptor's structure, not empty.
  BitWriter_WriteBits(&w, length > 0 || packedForm, 1);
  if (length > 0 || packedForm) {
    BitWriter_WriteBits(&w, packedForm ? 1 : 0, 1);
    BitWriter_WriteBits(&w, length, 11);
  }
  return BitWriter_BytesUsed(&w);
}
}  // namespace

uint32_t NetMessage_Pack(uint8_t* buffer, uint32_t capacity, const NetMessage* m) {
  // 2047 is the largest length that 11 bits can hold.
  if (!buffer || !m || m->payloadLength > 2047) return 0;
  const uint32_t size = NetMessage_PackedSize(m->subtype != 0, m->destination, m->target, m->payloadLength);
  if (capacity < size) return 0;
  uint8_t header[16] = {};
  // The payload goes in at headerBytes while the answer is the size computed beforehand, so
  // NetPackHeader and NetMessage_PackedSize must agree on the header's length. A change to one
  // field's width has to be made in both.
  const uint32_t headerBytes = NetPackHeader(header, m, false, m->payloadLength);
  std::memcpy(buffer, header, headerBytes);
  if (m->payloadLength) std::memcpy(buffer + headerBytes, m->payload, m->payloadLength);
  return size;
}

uint32_t NetMessage_PackPacked(uint8_t* buffer, uint32_t capacity, const NetMessage* m, const uint8_t* packed,
                               uint32_t packedBytes) {
  if (!buffer || !m || packedBytes > 2047 || (packedBytes && !packed)) return 0;
  uint8_t header[16] = {};
  const uint32_t headerBytes = NetPackHeader(header, m, true, packedBytes);
  // The capacity check follows the header's packing because the header's real length is used here,
  // not a predicted one. The caller's buffer is untouched on failure.
  if (uint64_t(headerBytes) + packedBytes > capacity) return 0;
  std::memcpy(buffer, header, headerBytes);
  if (packedBytes) std::memcpy(buffer + headerBytes, packed, packedBytes);
  return headerBytes + packedBytes;
}

// Undoes NetPackHeader field by field, in the same order. `out` and `packedCount` are written only
// on success, so a caller must test for 0 before using either.
uint32_t NetMessage_UnpackHeader(const uint8_t* bytes, uint32_t size, bool reliable, NetWireHeader* out,
                                 uint32_t* packedCount) {
  if (!bytes || !out || size == 0) return 0;
  // A header is at most 120 bits: read a zero-padded copy, then check that
  // what was read lay inside the bytes given.
  uint8_t copy[16] = {};
  // The largest header is 54 + 26 + 26 + 12 = 118 bits, which is 15 bytes. Copying no more than
  // that lets a short input be parsed without reading past its end.
  std::memcpy(copy, bytes, size < 15 ? size : 15);
  BitReader r;
  BitReader_Init(&r, copy, 120);
  NetWireHeader h;
  const uint32_t type = BitReader_ReadBits(&r, 9);
  h.type = uint16_t(type < 215 ? type : type + 32553);
  if (BitReader_ReadBit(&r)) {
    const uint32_t sub = BitReader_ReadBits(&r, 8);
    h.subtype = uint16_t(sub < 98 ? sub : sub + 32670);
  }
  h.destination = NetBits_ReadOptionalId(&r);
  h.target = NetBits_ReadOptionalId(&r);
  BitReader_ReadBit(&r);  // the time flag, always set
  uint32_t timeBits = BitReader_ReadBits(&r, 32);
  std::memcpy(&h.time, &timeBits, 4);
  bool packedForm = false;
  if (BitReader_ReadBit(&r)) {
    packedForm = BitReader_ReadBit(&r);
    h.length = BitReader_ReadBits(&r, 11);
  }
  const uint32_t headerBytes = (r.bitPosition + 7) / 8;
  // The parse may have run into the zero padding. With 5 bytes given and a header that needs 8,
  // the fields are meaningless and 0 is answered.
  if (headerBytes > size) return 0;
  uint32_t packed = 0;
  if (packedForm) {
    // The message is as long as its descriptor's structure; the 11 bits
    // count the packed bytes that follow.
    packed = kNetPackedForm | h.length;
    uint32_t structure = 0;
    // A structure size with bit 31 set counts as none, because that bit of the length is kept for
    // the reliable mark below.
    h.length = NetPacked_StructureSize(h.type, h.subtype, &structure) && structure < 0x80000000u ? structure : 0;
  }
  if (reliable) h.length |= 0x80000000u;
  *out = h;
  if (packedCount) *packedCount = packed;
  return headerBytes;
}

bool NetChannelSet_Create(uint32_t machines) {
  NetGame* game = NetGame_Get();
  if (!game) return false;
  // Frees the channels of an earlier call before their slots are overwritten. It also sets the
  // count to 0, so NetChannel_Of finds nothing until the whole new set exists.
  NetChannelSet_Destroy();
  if (machines > kNetMaxMachines) machines = kNetMaxMachines;
  for (uint32_t m = 0; m < machines; ++m) {
    for (int rel = 0; rel < 2; ++rel) {
      auto* c = static_cast<NetChannel*>(Heap_Alloc(sizeof(NetChannel)));
      if (!c) {
        NetChannelSet_Destroy();
        return false;
      }
      *c = NetChannel{};
      c->machine = m;
      c->reliable = rel == 1;
      game->channels[rel][m] = c;
    }
  }
  game->channelCount = machines;
  return true;
}

void NetChannelSet_Destroy() {
  NetGame* game = NetGame_Get();
  if (!game) return;
  // Walks all slots, not just channelCount of them: a Create that failed halfway comes here with
  // the count still at 0.
  for (int rel = 0; rel < 2; ++rel)
    for (uint32_t m = 0; m < kNetMaxMachines; ++m) {
      Heap_Free(game->channels[rel][m]);
      game->channels[rel][m] = nullptr;
    }
  game->channelCount = 0;
}

NetChannel* NetChannel_Of(uint32_t machine, bool reliable) {
  NetGame* game = NetGame_Get();
  if (!game || machine >= game->channelCount) return nullptr;
  return game->channels[reliable ? 1 : 0][machine];
}

// Adds a message to the channel's batch or sends it at once. Messages to another machine are
// dropped while it has no players, and bundles also while each of its players still awaits the
// world's state.
void NetChannel_Queue(NetChannel* channel, const NetMessage* m) {
  NetGame* game = NetGame_Get();
  if (!channel || !m || !game) return;
  if (channel->machine != 0) {
    const NetMachine& machine = game->machines[channel->machine];
    if (machine.playerCount == 0) return;  // nobody there yet
    if (m->type == kNetBundleType) {
      bool everyoneWaits = true;
      for (uint32_t i = 0; i < machine.playerCount; ++i)
        if (!NetGame_AwaitsState(machine.players[i])) everyoneWaits = false;
      if (everyoneWaits) return;
    }
  }
  // With 20 header bytes allowed for, a payload of 1148 bytes can still be batched and one of 1149
  // goes alone. A message sent this way leaves at once, ahead of entries still in the buffer.
  if (g_netOut.sendAlone || NetOffWindowThread() || m->payloadLength + kNetWireHeaderBytes > kNetBatchBytes) {
    NetChannel_Send(channel, m);
    return;
  }
  uint32_t size = NetMessage_Pack(channel->buffer + channel->used, kNetBatchBytes - channel->used, m);
  // No room behind the entries already there: they are sent first, and the message then opens an
  // empty buffer. Entries are never split across two batches.
  if (size == 0) {
    NetChannel_Flush(channel);
    size = NetMessage_Pack(channel->buffer, kNetBatchBytes, m);
    if (size == 0) return;
  }
  channel->used += size;
  ++channel->count;
  ++game->messagesBatched;
}

// Empties the buffer, as a batch for two or more entries or as the original message for one. The
// buffer is reset even when allocating or sending fails, so those entries are not tried again.
void NetChannel_Flush(NetChannel* channel) {
  NetGame* game = NetGame_Get();
  if (!channel || channel->used == 0 || !game) return;
  NetMessage* m = nullptr;
  if (channel->count >= 2) {
    m = NetMessage_Alloc(kNetBatchType, channel->used, 0, channel->buffer);
    if (m) m->target = game->host ? 0 : 1;
  } else {
    // A lone entry is rebuilt from its packed bytes, which saves the receiver the batch step.
    // NetChannel_Queue writes only the raw form, and passing false for `reliable` keeps bit 31 out
    // of h.length, so the length is a plain byte count.
    NetWireHeader h;
    uint32_t packed = 0;
    const uint32_t at = NetMessage_UnpackHeader(channel->buffer, channel->used, false, &h, &packed);
    if (at != 0 && at + h.length <= channel->used) {
      m = NetMessage_Alloc(h.type, h.length, h.subtype, channel->buffer + at);
      if (m) {
        m->destination = h.destination;
        m->target = h.target;
        m->time = h.time;
      }
    }
  }
  if (m) {
    // Packed entries carry no reliability, so it is put back from the channel, which
    // NetChannel_Send does not consult.
    if (channel->reliable) m->flags |= kNetMessageReliable;
    if (NetChannel_Send(channel, m) && channel->count >= 2) ++game->batchesSent;
    NetMessage_Free(m);
  }
  channel->used = 0;
  channel->count = 0;
}

bool NetChannel_Send(NetChannel* channel, const NetMessage* m) {
  NetGame* game = NetGame_Get();
  if (!channel || !m || !game || channel->machine >= kNetMaxMachines) return false;
  // The largest payload that passes is 2027 bytes: 2027 + 20 is 2047, just under the limit.
  if (m->payloadLength + kNetWireHeaderBytes >= kNetWireLimitBytes) return false;
  NetWireHeader h;
  h.destination = m->destination;
  h.target = m->target;
  h.type = m->type;
  h.subtype = m->subtype;
  h.length = m->payloadLength;
  h.time = m->time;
  // Reliability comes from the message's own flag and goes to the sink as a separate argument; bit
  // 31 of h.length is not set here.
  const bool reliable = (m->flags & kNetMessageReliable) != 0;
  return g_netOut.wire->SendWire(channel->machine, h, static_cast<const uint8_t*>(m->payload), reliable);
}

void NetGame_FlushChannels() {
  NetGame* game = NetGame_Get();
  if (!game || !game->networked) return;
  // The loader thread's held messages go first, so whatever they put into the channels leaves in
  // the same pass.
  NetMessage_FlushLoaderSends();
  for (uint32_t i = 0; i < game->channelCount; ++i) {
    NetChannel_Flush(game->channels[0][i]);
    NetChannel_Flush(game->channels[1][i]);
  }
}

namespace {
// Takes ownership of the message: without a game or memory for a node it is freed here, so the
// caller must not touch it afterwards.
void NetReceiveQueue_Push(NetMessage* m) {
  NetGame* game = NetGame_Get();
  auto* node = game ? static_cast<NetReceiveNode*>(Heap_Alloc(sizeof(NetReceiveNode))) : nullptr;
  if (!node) {
    NetMessage_Free(m);
    return;
  }
  node->message = m;
  node->next = nullptr;
  if (game->receiveTail) game->receiveTail->next = node;
  else game->receiveHead = node;
  game->receiveTail = node;
  ++game->messagesReceived;
}

void NetReceiveQueue_PushTo(NetMessage* m, void*) { NetReceiveQueue_Push(m); }
}  // namespace

void NetBatch_Unpack(const NetMessage* batch, void (*take)(NetMessage* message, void* context), void* context) {
  const auto* bytes = static_cast<const uint8_t*>(batch->payload);
  const uint32_t size = batch->payloadLength;
  const bool reliable = (batch->flags & kNetMessageReliable) != 0;
  uint32_t at = 0;
  while (bytes && at < size) {
    NetWireHeader h;
    uint32_t packed = 0;
    // A packed entry has two sizes: `length` is the decoded structure, `following` the bytes it
    // occupies here. With a 40-byte structure packed into 12 bytes, the message is allocated with
    // 40 and the cursor moves on by 12.
    const uint32_t headerBytes = NetMessage_UnpackHeader(bytes + at, size - at, reliable, &h, &packed);
    const uint32_t length = h.length & 0x7FFFFFFFu;
    const bool packedForm = (packed & kNetPackedForm) != 0;
    const uint32_t following = packedForm ? packed & ~kNetPackedForm : length;
    // The header test has to come first: a non-zero headerBytes is at most size - at, which keeps
    // the unsigned subtraction from wrapping.
    if (headerBytes == 0 || following > size - at - headerBytes) {
      Console_PrintfNarrow("Network: a batch from machine %u is cut short; the rest is dropped", batch->sender);
      break;
    }
    if (h.type == kNetBatchType) {
      Console_PrintfNarrow("Network: a batch inside a batch from machine %u; the rest is dropped", batch->sender);
      break;
    }
    at += headerBytes;
    NetMessage* m = NetMessage_Alloc(h.type, length, h.subtype, packedForm ? nullptr : bytes + at);
    // A failed decode loses only this entry. Its packed size is known, so the cursor still reaches
    // the next one.
    if (m && packedForm && !NetPacked_Decode(m, following, bytes + at)) {
      Console_PrintfNarrow("Network: a packed message of type %u, subtype %u from machine %u has no descriptor; dropped",
                           uint32_t(h.type), uint32_t(h.subtype), batch->sender);
      NetMessage_Free(m);
      m = nullptr;
    }
    if (m) {
      if (reliable) m->flags |= kNetMessageReliable;
      m->destination = h.destination;
      m->target = h.target;
      m->time = h.time;
      // Entry headers name no sender, so each message inherits the batch's machine, as it does the
      // reliable flag above.
      m->sender = batch->sender;
      take(m, context);
    }
    at += following;
  }
}

// Takes the message. Batch entries become messages of their own, so the batch is freed once it is
// unpacked.
void NetMessage_Receive(NetMessage* m) {
  if (!m) return;
  if (m->type == kNetBatchType) {
    NetBatch_Unpack(m, &NetReceiveQueue_PushTo, nullptr);
    NetMessage_Free(m);
  } else {
    NetReceiveQueue_Push(m);
  }
}

void NetMessage_ReceiveWire(uint32_t machine, const NetWireHeader& header, const uint8_t* payload,
                            uint32_t payloadSize, bool reliable) {
  // Bit 31 is stripped before the length is compared; the `reliable` argument decides the flag.
  // Bytes beyond the stated length are ignored, while too few drop the message.
  const uint32_t length = header.length & 0x7FFFFFFFu;
  if (length > payloadSize || (length && !payload)) {
    Console_PrintfNarrow("Network: a message of type %u from machine %u is shorter than it says; dropped",
                         uint32_t(header.type), machine);
    return;
  }
  NetMessage* m = NetMessage_Alloc(header.type, length, header.subtype, payload);
  if (!m) return;
  if (reliable) m->flags |= kNetMessageReliable;
  m->destination = header.destination;
  m->target = header.target;
  m->time = header.time;
  m->sender = machine;
  NetMessage_Receive(m);
}

NetMessage* NetReceiveQueue_Pop() {
  NetGame* game = NetGame_Get();
  if (!game || !game->receiveHead) return nullptr;
  NetReceiveNode* node = game->receiveHead;
  game->receiveHead = node->next;
  // Taking the last node must clear the tail too, or the next push would link onto freed memory.
  if (!game->receiveHead) game->receiveTail = nullptr;
  NetMessage* m = node->message;
  Heap_Free(node);
  return m;
}

void NetReceiveQueue_Clear() {
  while (NetMessage* m = NetReceiveQueue_Pop()) NetMessage_Free(m);
}

void NetGame_DrainReceived() {
  NetGame* game = NetGame_Get();
  if (!game) return;
  // What the load sent goes out before anything received is answered.
  NetMessage_FlushLoaderSends();
  // While the loader thread fills the entity tables, what the other
  // machines sent waits in its order for the load's end.
  if (Loader_ThreadLoading()) return;
  // A client's synchronised clock follows the host's: the earliest time
  // stamp of what waits, among the unreliable messages (a resent reliable
  // one tells the time it was first sent), or of anything before the
  // host's welcome has set the clock.
  if (game->networked && !game->host && game->receiveHead) {
    bool have = false;
    float earliest = 0.0f;
    for (const NetReceiveNode* n = game->receiveHead; n; n = n->next) {
      const NetMessage* m = n->message;
      // Local messages say nothing about the host's clock, and a NaN or infinite stamp would spoil
      // the minimum.
      if (m->sender == kNetMachineLocal || !std::isfinite(m->time)) continue;
      if ((m->flags & kNetMessageReliable) && game->clockSynchronised) continue;
      if (!have || m->time < earliest) earliest = m->time;
      have = true;
    }
    // One sample for the whole queue. With unreliable stamps 10.2 and 9.8 and a reliable 9.0, a
    // synchronised clock gets 9.8 and one not yet set gets 9.0.
    if (have) SyncClock_AddSample(earliest, false);
  }
  // Pops until the queue is empty, so messages that routing itself adds to it are handled in this
  // call as well.
  while (NetMessage* m = NetReceiveQueue_Pop()) {
    if (m->sender != kNetMachineLocal) {
      // What a machine sent just before it left (its goodbye's own leave
      // requests among it) comes after its release: its players are gone
      // already, and nothing of it is checked or handled any more.
      if (game->host && m->sender > 0 && m->sender < kNetMaxMachines && !game->machines[m->sender].inUse) {
        NetMessage_Free(m);
        continue;
      }
      const uint32_t d = m->destination;
      // 999 lies above the first entity id, so the host has to exclude it by name. A client looks
      // only at the sender, which must be machine 0.
      const bool allowed = game->host ? (d == kNetDestServer || d == kNetDestObject || (d >= kNetDestFirstEntity && d != 999))
                                      : m->sender == 0;
      if (!allowed) {
        Console_PrintfNarrow("Network: message %u for destination %u from machine %u refused", uint32_t(m->type), d,
                             m->sender);
        NetMessage_Free(m);
        continue;
      }
    }
    // The first flag hands the message over to the router, so it is not freed here.
    NetMessage_Route(m, true, false);
  }
}
