/*
 * Turns object state messages into bit-packed bundles and bundles back into messages. On the
 * sending side a frame is opened, each offered message is compared with its object's record and
 * the fields due are written to the active bundles, and closing the frame sends them; a bundle
 * that fills up is sent in mid-frame. On the receiving side each entry is decoded over the
 * object's baseline and delivered locally as a whole message. Both directions find descriptors and
 * records through the descriptor table. Start must run before frames are opened, and offers are
 * taken only while one is open.
 */
#include "network/replication/net_replication.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_bits.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/replication/net_field_codec.h"
#include "network/replication/net_msg_table.h"

namespace {

constexpr uint32_t kWriterSlots = kNetMaxMachines;
static_assert(sizeof(NetReplObject::distanceCounters) >= kWriterSlots, "a distance counter per bundle slot");
constexpr uint32_t kDefaultCategory = 152;
constexpr float kCompletePeriodSeconds = 5.0f;

struct ReplicationState {
  bool started = false;
  bool frameOpen = false;
  bool perPlayer = false;
  uint32_t writerCapacity = 0;
  uint32_t writersInUse = 0;
  // The bundles the current object is written to, rebuilt for each object; activeSlots holds their
  // positions in g_writers.
  NetReplicationBundle* active[kWriterSlots] = {};
  uint32_t activeSlots[kWriterSlots] = {};
  uint32_t activeCount = 0;
  // The message whose entry header is still unwritten. It is borrowed from the caller of
  // NetReplication_Encode and set back to null before that call returns.
  NetMessage* pending = nullptr;
};

ReplicationState g_repl;
NetReplicationBundle g_writers[kWriterSlots];
bool g_perPlayerRequested = false;
bool g_trace = false;
// Read through a pointer, so a switch kept elsewhere takes effect the moment it changes.
const bool* g_traceSwitch = &g_trace;
// Takes the place of a missing world, so g_world is never null.
NetReplicationWorld g_noWorld;
NetReplicationWorld* g_world = &g_noWorld;

bool Tracing() { return *g_traceSwitch; }

uint32_t EntryCount(const NetReplicationBundle* b) { return b->objectEntries + b->timeEntries; }

uint32_t FrameClockMs() { return FrameClock_Get().tickCounter; }

// Room for `bytes` more and for one more object entry (with its time entry)
// in every active writer.
bool ActiveHaveRoom(uint32_t bytes) {
  // With no active writer the loop finds nothing full and the answer is true; the object is then
  // processed without a bit being written.
  for (uint32_t i = 0; i < g_repl.activeCount; ++i) {
    const NetReplicationBundle* b = g_repl.active[i];
    if (BitWriter_BytesUsed(&b->writer) + bytes > kNetBundleBytes) return false;
    // The count is one byte: the bundle is closed at 255 entries.
    if (EntryCount(b) + 1 + (b->timeDeltaPending ? 1 : 0) > kNetBundleMaxEntries) return false;
  }
  return true;
}

// All active bundles get the same bits for an object; only the time entry ahead of it may differ
// between them.
void WriteAllActive(uint32_t value, uint32_t bits) {
  for (uint32_t i = 0; i < g_repl.activeCount; ++i) BitWriter_WriteBits(&g_repl.active[i]->writer, value, bits);
}

int32_t MachineOf(uint32_t player) { return NetGame_MachineOfPlayer(player); }

bool RemotePlayer(uint32_t player) {
  const int32_t machine = MachineOf(player);
  return machine != 0 && machine != -1;
}

}  // namespace

void NetReplication_SetWorld(NetReplicationWorld* world) { g_world = world ? world : &g_noWorld; }
void NetReplication_SetPerPlayerRequested(bool requested) { g_perPlayerRequested = requested; }
// Also turns the switch back to the module's own flag, undoing NetReplication_SetTraceSwitch.
void NetReplication_SetTrace(bool on) {
  g_trace = on;
  g_traceSwitch = &g_trace;
}
// The pointer is kept, so the bool must outlive its use here; null goes back to the own flag.
void NetReplication_SetTraceSwitch(const bool* on) { g_traceSwitch = on ? on : &g_trace; }
bool NetReplication_Tracing() { return Tracing(); }
bool NetReplication_Started() { return g_repl.started; }
bool NetReplication_PerPlayer() { return g_repl.started && g_repl.perPlayer; }
uint32_t NetReplication_WriterCount() { return g_repl.writersInUse; }
const NetReplicationBundle* NetReplication_Writer(uint32_t slot) {
  return slot < g_repl.writersInUse ? &g_writers[slot] : nullptr;
}

void NetReplicationBundle_Construct(NetReplicationBundle* b) {
  *b = NetReplicationBundle{};
  // The writer points into the bundle's own buffer, so a bundle copied elsewhere would still write
  // to the first one.
  BitWriter_Init(&b->writer, b->buffer, kNetBundleBytes, false);
}

void NetReplicationBundle_Destruct(NetReplicationBundle* b) { b->writer = BitWriter{}; }

void NetReplicationBundle_Open(NetReplicationBundle* b, uint32_t player) {
  b->objectEntries = 0;
  b->timeEntries = 0;
  b->timeDeltaPending = 0;
  std::memset(b->buffer, 0, sizeof b->buffer);
  BitWriter_Init(&b->writer, b->buffer, kNetBundleBytes, false);
  // Writing starts at the second byte; NetReplication_SendBundle fills the first once the number
  // of entries is known.
  b->writer.bitPosition = 8;  // the entry count
  b->time = GameClock_Time();
  Vec3 position{0, 0, 0};
  float scale = 0.0f;
  b->hasViewpoint = 0;
  // Without a found object of positive scale there is no viewpoint, and BuildActiveSet then never
  // holds objects back for this bundle.
  if (g_world->FindObject(player, &position, &scale) && scale > 0.0f) {
    b->hasViewpoint = 1;
    b->viewpoint = position;
  }
  b->playerId = player;
}

void NetReplication_Start() {
  NetGame* game = NetGame_Get();
  g_repl = ReplicationState{};
  // The request is read only here, so changing it later has no effect until the next Start.
  g_repl.perPlayer = NetGame_IsAuthority() && g_perPlayerRequested;
  g_repl.writerCapacity = 1;
  // One bundle per machine the game has room for, at least 1 and at most kWriterSlots.
  if (g_repl.perPlayer && game)
    g_repl.writerCapacity = game->machineCapacity < kWriterSlots ? (game->machineCapacity ? game->machineCapacity : 1)
                                                                 : kWriterSlots;
  for (uint32_t i = 0; i < g_repl.writerCapacity; ++i) NetReplicationBundle_Construct(&g_writers[i]);
  NetReplObject_ResetSpread();
  NetVectorQuantisation q;
  q.intBitsX = 9;
  q.intBitsY = 5;
  q.intBitsZ = 9;
  q.fractionBits = 6;
  NetBits_SetVectorQuantisation(q);
  g_repl.started = true;
}

// Destroys every descriptor with its records, not just the bundles. The bundles are taken down
// before the state is reset because the loop needs the old capacity.
void NetReplication_Stop() {
  NetMsgDesc_DestroyAll();
  for (uint32_t i = 0; i < g_repl.writerCapacity; ++i) NetReplicationBundle_Destruct(&g_writers[i]);
  g_repl = ReplicationState{};
}

void NetReplication_BeginFrame() {
  if (!g_repl.started) return;
  if (g_repl.frameOpen) {
    // The frame is already open, so the bundles are kept. One with entries gets a time entry ahead
    // of its next object; an empty one simply takes the new time.
    for (uint32_t i = 0; i < g_repl.writersInUse; ++i) {
      NetReplicationBundle* b = &g_writers[i];
      if (EntryCount(b)) b->timeDeltaPending = 1;
      else b->time = GameClock_Time();
    }
    return;
  }
  NetGame* game = NetGame_Get();
  uint32_t count = 1;
  if (g_repl.perPlayer) {
    count = game ? game->playerCount : 0;
    // Only as many bundles as Start constructed may be opened.
    if (count > g_repl.writerCapacity) count = g_repl.writerCapacity;
  }
  g_repl.writersInUse = count;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t player = kNetNoPlayer;
    if (g_repl.perPlayer && game && i < game->playerCount) player = game->players[i];
    NetReplicationBundle_Open(&g_writers[i], player);
  }
  g_repl.frameOpen = true;
}

void NetReplication_EndFrame() {
  if (!g_repl.started) return;
  g_repl.frameOpen = false;
  if (g_repl.perPlayer) {
    // A bundle is opened for each player slot, but only those of players on other machines are
    // sent.
    for (uint32_t i = 0; i < g_repl.writersInUse; ++i)
      if (RemotePlayer(g_writers[i].playerId))
        NetReplication_SendBundle(&g_writers[i], kNetDestPlayerMachine, g_writers[i].playerId);
  } else if (g_repl.writersInUse > 0) {
    NetReplication_SendBundle(&g_writers[0], kNetDestRemoteMachines, kNetNoPlayer);
  }
}

void NetReplication_SendBundle(NetReplicationBundle* b, uint32_t kind, uint32_t target) {
  // Time entries alone are not worth a message, so a bundle without objects is dropped.
  if (!b || b->objectEntries == 0) return;
  b->buffer[0] = uint8_t((b->timeEntries + b->objectEntries) & 0xFFu);
  const uint32_t bytes = BitWriter_BytesUsed(&b->writer);
  NetMessage* m = NetMessage_Alloc(kNetMsgBundle, bytes, 0, b->buffer);
  if (!m) return;
  m->destination = kind;
  m->target = target;
  m->time = b->time;
  if (Tracing())
    Console_PrintfNarrow("Network.TraceReplication: bundle of %u entries, %u bytes to %u", EntryCount(b), bytes,
                         target);
  NetMessage_Route(m, true, false);
}

// Uses 20 bits: a set flag, category 0 in 9 bits, which the reader takes as the mark of a time
// entry, and 10 bits of milliseconds. The delta counts from the bundle's own time, not from the
// previous time entry: 0.25 seconds later gives 250, and anything past 1.023 seconds is held at
// 1023.
void NetReplication_WriteTimeDelta(NetReplicationBundle* b) {
  const float now = GameClock_Time();
  if (now > b->time && b->writer.bitPosition + 20 <= kNetBundleBytes * 8) {
    float ms = (now - b->time) * 1000.0f;
    uint32_t code = ms >= 1023.0f ? 1023u : uint32_t(ms);
    BitWriter_WriteBits(&b->writer, 1, 1);
    BitWriter_WriteBits(&b->writer, 0, 9);
    BitWriter_WriteBits(&b->writer, code, 10);
    ++b->timeEntries;
  }
  // Cleared even when nothing was written, so the object that follows goes out under the time
  // already in force.
  b->timeDeltaPending = 0;
}

void NetReplication_WriteEntryHeader(NetReplicationBundle* b) {
  const NetMessage* m = g_repl.pending;
  if (!m) return;
  // The time entry must precede the object it applies to, since the reader keeps the last time
  // read.
  if (b->timeDeltaPending) NetReplication_WriteTimeDelta(b);
  BitWriter* w = &b->writer;
  const uint32_t category = m->type;
  if (category == kDefaultCategory) {
    BitWriter_WriteBits(w, 0, 1);
  } else {
    BitWriter_WriteBits(w, 1, 1);
    // Large categories are moved down to follow the small ones: 32768 becomes 215, and
    // NetReplication_ApplyBundle adds 32553 back to every code above 214.
    BitWriter_WriteBits(w, category >= 32768 ? category - 32553 : category, 9);
  }
  const uint32_t id = m->subtype;
  if (id == kNetReplDefaultClassId) {
    BitWriter_WriteBits(w, 0, 1);
  } else {
    BitWriter_WriteBits(w, 1, 1);
    // The same folding for class ids: 32768 becomes 98, and the reader adds 32670 to codes above
    // 97.
    BitWriter_WriteBits(w, id >= 32768 ? id - 32670 : id, 8);
  }
  const uint32_t object = m->target;
  // This range of ids costs 6 bits in all: 1007 is a clear flag and the value 7.
  if (object >= 1000 && object <= 1031) {
    BitWriter_WriteBits(w, 0, 1);
    BitWriter_WriteBits(w, object - 1000, 5);
  } else {
    BitWriter_WriteBits(w, 1, 1);
    NetBits_WriteVarUInt(object, w);
  }
  ++b->objectEntries;
}

// The entry header is held back until the first field is due, so an object without changes costs
// no bits. Clearing the pending message makes sure the header is written once.
void NetReplication_WriteFieldIndex(uint32_t index) {
  if (g_repl.pending) {
    for (uint32_t i = 0; i < g_repl.activeCount; ++i) NetReplication_WriteEntryHeader(g_repl.active[i]);
    g_repl.pending = nullptr;
  }
  WriteAllActive(index, 6);
}

// A message still pending means no field was written, so there is no entry to close. Index 62 ends
// a delta only; a complete update holds a known set of fields and needs no end mark. The resume
// bit follows in both forms.
bool NetReplication_EndObject(bool delta, bool resume) {
  if (g_repl.pending) {
    g_repl.pending = nullptr;
    return false;
  }
  if (delta) WriteAllActive(62, 6);
  WriteAllActive(resume ? 1 : 0, 1);
  return true;
}

namespace {

// Encodable categories: the router's types below 215 and the game's from
// 32768 (up to the 9 bits' reach); class ids below 98 and from 32768.
bool Representable(const NetMessage* m) {
  const uint32_t t = m->type, s = m->subtype;
  // Category 0 is excluded because it marks a time entry on the wire. With 9 bits the largest game
  // category is 33064, and with 8 bits the largest class id is 32925.
  const bool typeOk = (t > 0 && t < 215) || (t >= 32768 && t - 32553 < 512);
  const bool idOk = s < 98 || (s >= 32768 && s - 32670 < 256) || s == kNetReplDefaultClassId;
  return typeOk && idOk;
}

void BuildActiveSet(NetReplObject* record, bool complete) {
  g_repl.activeCount = 0;
  if (!g_repl.perPlayer) {
    if (g_repl.writersInUse > 0) {
      g_repl.active[0] = &g_writers[0];
      g_repl.activeSlots[0] = 0;
      g_repl.activeCount = 1;
    }
    return;
  }
  for (uint32_t j = 0; j < g_repl.writersInUse; ++j) {
    NetReplicationBundle* b = &g_writers[j];
    if (!RemotePlayer(b->playerId)) continue;
    // The level is the number of passes to skip before the object is written again. Complete
    // updates keep level 0 and so reach every remote player.
    uint32_t level = 0;
    if (!complete && b->hasViewpoint) {
      Vec3 pos{0, 0, 0};
      float scale = 0.0f;
      if (g_world->FindObject(record->objectId, &pos, &scale)) {
        const float dx = pos.x - b->viewpoint.x, dy = pos.y - b->viewpoint.y, dz = pos.z - b->viewpoint.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (g_world->DistanceThrottled(record->objectId, d2)) {
          // Squares of 25, 200, 400 and 500, compared with the squared distance to spare a root.
          // An object 300 away passes the first two, so it skips two passes and is written in the
          // third.
          static const float kLevels[4] = {625.0f, 40000.0f, 160000.0f, 250000.0f};
          for (float l : kLevels)
            if (l <= d2) ++level;
        }
      }
    }
    // Counted per bundle slot, since the same object may be near one player and far from another.
    uint8_t& counter = record->distanceCounters[j];
    if (counter < level) {
      ++counter;
      continue;
    }
    counter = 0;
    g_repl.active[g_repl.activeCount] = b;
    g_repl.activeSlots[g_repl.activeCount] = j;
    ++g_repl.activeCount;
  }
}

// The active bundles' writers as the plain array NetMsgField_Write takes; it must be refilled
// whenever the active set changes.
BitWriter* g_activeWriters[kWriterSlots];

uint32_t ActiveWriters() {
  for (uint32_t i = 0; i < g_repl.activeCount; ++i) g_activeWriters[i] = &g_repl.active[i]->writer;
  return g_repl.activeCount;
}

}  // namespace

// Writes one object to the active bundles, either whole or as the fields that changed or are still
// being repeated. The caller must have put the new payload in record->current already.
bool NetReplication_Encode(NetReplObject* record, NetMessage* message) {
  if (!record || !message) return false;
  NetMsgDesc* d = record->descriptor;
  const uint32_t now = FrameClockMs();
  // The signed difference survives the wrap of the clock: due at 0xFFFFFFF0 and read at 0x10, it
  // is -32, so the update is due.
  const bool complete = int32_t(record->nextCompleteUpdate - now) <= 0;
  BuildActiveSet(record, complete);
  g_repl.pending = message;
  // An upper estimate made before anything is written, because an entry cannot be split over two
  // bundles. The extra byte per field covers its 6-bit index.
  const uint32_t needed = d->packedSize + d->fieldCount + 9;
  if (!ActiveHaveRoom(needed)) {
    // A full bundle is sent and the frame reopened, after which the active set is built anew. If
    // the object does not fit even now, it is given up for this pass.
    NetReplication_EndFrame();
    NetReplication_BeginFrame();
    BuildActiveSet(record, complete);
    if (!ActiveHaveRoom(needed)) {
      g_repl.pending = nullptr;
      return false;
    }
  }
  g_repl.pending = message;
  const uint32_t writers = ActiveWriters();
  if (complete) {
    NetReplication_WriteFieldIndex(63);
    for (uint32_t i = 0; i < d->fieldCount; ++i) {
      const NetMsgField& f = d->fields[i];
      if (f.flags == 4) continue;
      // The test also stores the new value in sent, so it must run exactly once per field and
      // pass. It runs in complete updates too, to keep the repeat counters in step with what was
      // written.
      if (NetMsgField_HasChanged(f, record->current + f.offset, record->sent + f.offset)) record->repeats[i] = 3;
      else if (record->repeats[i]) --record->repeats[i];
      NetMsgField_Write(f, record->current, d->structSize, g_activeWriters, writers);
    }
    if (record->period) {
      // Whole periods are added, which keeps the object's phase and skips missed turns: due at
      // 10000 with period 5000 and read at 17000, the next is 20000.
      const uint32_t late = now - record->nextCompleteUpdate;
      record->nextCompleteUpdate += (late / record->period + 1) * record->period;
    }
  } else {
    for (uint32_t i = 0; i < d->fieldCount; ++i) {
      const NetMsgField& f = d->fields[i];
      // Mode 0 waits for the complete update and mode 4 is never sent.
      if (f.flags == 0 || f.flags == 4) continue;
      // Taken before the counter drops, so the last repeat is still written. A change therefore
      // goes out in its own pass and the next three, which covers the loss of single bundles.
      const bool pending = record->repeats[i] != 0;
      if (NetMsgField_HasChanged(f, record->current + f.offset, record->sent + f.offset)) {
        record->repeats[i] = 3;
      } else {
        if (record->repeats[i]) --record->repeats[i];
        if (!pending) continue;
      }
      NetReplication_WriteFieldIndex(i);
      NetMsgField_Write(f, record->current, d->structSize, g_activeWriters, writers);
    }
  }
  // The resume bit is set when the previous pass wrote nothing, telling the receiver that the
  // object had been at rest. A pass that writes nothing now stores 0 for the next one.
  record->wroteLastPass = NetReplication_EndObject(!complete, record->wroteLastPass == 0) ? 1 : 0;
  return true;
}

// False means the message was not put into a bundle here. A payload whose length does not match
// the descriptor answers true but is dropped.
bool NetReplication_Offer(NetMessage* m) {
  if (!g_repl.started || !g_repl.frameOpen || !m) return false;
  if (!Representable(m)) return false;
  NetMsgDesc* d = NetMsgDesc_Lookup(m->type, m->subtype);
  if (!d) return false;
  if (m->payloadLength != d->structSize || (d->structSize && !m->payload)) return true;
  NetReplObject* record = NetMsgDesc_FindObject(d, m->target);
  if (!record) {
    // A new record is due for a complete update at once, which receivers need, as they take an
    // unknown object only from a complete one.
    record = NetReplObject_Create(m->target, d, kCompletePeriodSeconds, m->payload);
    if (!record) return false;
  }
  if (d->structSize) std::memcpy(record->current, m->payload, d->structSize);
  return NetReplication_Encode(record, m);
}

namespace {
// While set, baselines are still rebuilt but no message is delivered.
bool g_replMirrored = false;
}  // namespace

void NetReplication_DeliverState(NetReplBaseline* baseline, const uint8_t* structure, float time) {
  if (!baseline || !baseline->descriptor) return;
  if (g_replMirrored) return;  // rebuilt for a machine that is not this one
  const NetMsgDesc* d = baseline->descriptor;
  // The message lives on the stack and borrows the structure, so both are good only during the
  // delivery call.
  NetMessage m{};
  m.destination = kNetDestLocalObject;
  m.target = baseline->objectId;
  m.type = uint16_t(d->messageType);
  m.subtype = uint16_t(d->classId);
  m.payloadLength = d->structSize;
  m.payload = const_cast<uint8_t*>(structure);
  m.time = time;
  m.sender = 0;
  NetMessage_DeliverLocal(&m);
}

namespace {

// The structure a bundle entry is read into before it is taken: a cut or
// broken entry changes nothing.
struct Scratch {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ~Scratch() { Heap_Free(bytes); }
  // Grows but never shrinks, and does not keep the old contents. A size of 0 still gives one byte,
  // so the pointer is valid after every success.
  bool Reserve(uint32_t n) {
    if (n <= size && bytes) return true;
    Heap_Free(bytes);
    size = 0;
    bytes = static_cast<uint8_t*>(Heap_Alloc(n ? n : 1));
    if (!bytes) return false;
    size = n;
    return true;
  }
};

// The entry's fields read whole: false when they were cut short or broken.
bool ReadEntryFields(const NetMsgDesc* d, uint8_t* structure, uint8_t* resume, BitReader* r, uint32_t totalBits) {
  const int32_t read = NetMsgDesc_ReadFields(d, structure, resume, r);
  if (read == kNetFieldsBroken) return false;
  // No bits left while the position is not at the end means the stream ran dry inside the entry.
  // An entry that ends exactly on the last bit is accepted.
  return !(r->bitsLeft == 0 && r->bitPosition != totalBits);
}

}  // namespace

// Entries carry no length, so one that cannot be decoded ends the whole bundle; those before it
// stay applied.
void NetReplication_ApplyBundle(const void* payload, uint32_t length, float time) {
  if (!payload || length == 0) return;
  if (length > kNetBundleBytes) length = kNetBundleBytes;
  const uint32_t totalBits = length * 8;
  BitReader r;
  BitReader_Init(&r, static_cast<const uint8_t*>(payload), totalBits);
  const uint32_t count = BitReader_ReadBits(&r, 8);
  float t = time;
  Scratch current, before;
  for (uint32_t e = 0; e < count; ++e) {
    if (r.bitsLeft <= 0) break;
    uint32_t category = kDefaultCategory;
    if (BitReader_ReadBit(&r)) {
      category = BitReader_ReadBits(&r, 9);
      if (category == 0) {
        const uint32_t ms = BitReader_ReadBits(&r, 10);
        if (r.bitsLeft == 0 && r.bitPosition != totalBits) break;
        // Counted from the bundle's time each time, so deltas do not add up: 10.0 with 250 gives
        // 10.25, whatever came before.
        t = time + float(ms) * 0.001f;
        continue;
      }
      if (category > 214) category += 32553;
    }
    uint32_t id = kNetReplDefaultClassId;
    if (BitReader_ReadBit(&r)) {
      id = BitReader_ReadBits(&r, 8);
      if (id > 97) id += 32670;
    }
    uint32_t object = 0;
    if (!BitReader_ReadBit(&r)) object = 1000 + BitReader_ReadBits(&r, 5);
    else object = NetBits_ReadVarUInt(&r);
    if (r.bitsLeft == 0) break;
    NetMsgDesc* d = NetMsgDesc_Lookup(category, id);
    if (!d) {
      if (Tracing()) Console_PrintfNarrow("Network.TraceReplication: no descriptor of %u/%u: bundle ends", category, id);
      // Without the descriptor the widths of the fields are unknown, so there is no way to find
      // the next entry.
      break;
    }
    if (!current.Reserve(d->structSize) || !before.Reserve(d->structSize)) break;
    NetReplBaseline* baseline = NetMsgDesc_FindBaseline(d, object);
    uint8_t resume = 0;
    if (!baseline) {
      // A copy of the reader looks at the first index while the real one stays in place for
      // NetMsgDesc_ReadFields.
      BitReader peek = r;
      const bool completeUpdate = BitReader_ReadBits(&peek, 6) == 63;
      std::memset(current.bytes, 0, d->structSize);
      // Read even when it will be dropped, since this is what moves the reader to the next entry.
      if (!ReadEntryFields(d, current.bytes, &resume, &r, totalBits)) break;
      if (!completeUpdate) continue;  // unknown here: read and dropped
      baseline = NetReplBaseline_Create(object, d);
      if (!baseline) continue;
      if (d->structSize) std::memcpy(baseline->structure, current.bytes, d->structSize);
      if (Tracing()) Console_PrintfNarrow("Network.TraceReplication: object %u (%u/%u) arrives", object, category, id);
      NetReplication_DeliverState(baseline, baseline->structure, t);
      continue;
    }
    if (d->structSize) {
      std::memcpy(before.bytes, baseline->structure, d->structSize);
      // A delta carries only some fields, so decoding starts from the last known state and the
      // others keep their values.
      std::memcpy(current.bytes, baseline->structure, d->structSize);
    }
    const uint32_t fieldsAt = r.bitPosition;
    if (!ReadEntryFields(d, current.bytes, &resume, &r, totalBits)) break;
    if (Tracing() && d->structSize && std::memcmp(current.bytes, before.bytes, d->structSize) != 0)
      Console_PrintfNarrow("Network.TraceReplication: object %u moves (%u bits)", object, r.bitPosition - fieldsAt);
    // After a rest the old state is delivered again, stamped 0.1 seconds before the new one, so
    // the change begins just before its own time and not at the last message received long ago.
    if (resume) NetReplication_DeliverState(baseline, before.bytes, t - 0.1f);
    // The baseline changes only after the entry was read whole; a broken one has left the loop by
    // now.
    if (d->structSize) std::memcpy(baseline->structure, current.bytes, d->structSize);
    NetReplication_DeliverState(baseline, baseline->structure, t);
  }
}

void NetReplication_ApplyBundleMirrored(const void* payload, uint32_t length, float time) {
  // Set for this one call and cleared after it, so an ordinary bundle applied later is delivered
  // again.
  g_replMirrored = true;
  NetReplication_ApplyBundle(payload, length, time);
  g_replMirrored = false;
}
