/*
 * Keeps the descriptors in one hash set, each wrapped in an entry that owns two further sets with
 * the records of single objects. Records are made and found only through a descriptor the table
 * currently holds, so registration comes first and removal of an entry takes its records along. A
 * lookup that misses asks the entity class to build a descriptor, which comes back in through the
 * service object and registers itself. Install connects the table to the rest of the program, and
 * Uninstall disconnects it before anything is destroyed.
 */
#include "network/replication/net_msg_table.h"

#include <cstring>

#include "entity/core/entity_registry.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/hash_set.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "network/base/net_desc_calls.h"
#include "network/base/net_message.h"
#include "network/replication/net_field_codec.h"

namespace {

// One registered descriptor with its record sets and the view of its
// change modes that the objects' state reader asks for.
struct NetDescEntry {
  uint32_t key = 0;
  NetMsgDesc* desc = nullptr;
  HashSet senders;
  HashSet receivers;
  // Handed out by address from the source's Find and refilled on each call, so a caller's pointer
  // lasts no longer than the entry.
  NetStateDescriptor state{0, 0, nullptr};
  // Offset and change mode of each field, built on the first Find and owned by the entry.
  NetFieldEntry* modes = nullptr;
  uint32_t modeCount = 0;
};

HashSet g_descTable;
// Bytes counted since the last step of the phase; NetReplObject_CreateAt moves both counters.
uint32_t g_spreadBytes = 0;
// Milliseconds by which the next record's complete updates are shifted, 0 to 2000 in steps of 100.
uint32_t g_spreadPhase = 0;

uint32_t NetDescEntryKey(const void* item) { return static_cast<const NetDescEntry*>(item)->key; }
uint32_t NetReplObjectKey(const void* item) { return static_cast<const NetReplObject*>(item)->objectId; }
uint32_t NetReplBaselineKey(const void* item) { return static_cast<const NetReplBaseline*>(item)->objectId; }

// Non-null buckets are the mark of a usable table, so a descriptor may be registered before
// Install has run.
bool NetDescTableReady() { return g_descTable.buckets || NetMsgDescTable_Init(); }

// Finds the entry by key, then insists on the same pointer: a descriptor that was never
// registered, but shares its key with one that is, gets null. The descriptor is read here, so it
// must still be alive.
NetDescEntry* NetDescEntryOf(const NetMsgDesc* desc) {
  if (!desc || !g_descTable.buckets) return nullptr;
  auto* e = static_cast<NetDescEntry*>(HashSet_Find(&g_descTable, NetMsgDesc_Key(desc->messageType, desc->classId)));
  return e && e->desc == desc ? e : nullptr;
}

// Frees memory only. The caller takes the record out of its set first, or destroys the whole set
// afterwards. A creation that failed halfway also ends here, with some buffers still null.
void NetReplObjectFree(NetReplObject* o) {
  Heap_Free(o->current);
  Heap_Free(o->sent);
  Heap_Free(o->repeats);
  Heap_Free(o);
}

void NetReplBaselineFree(NetReplBaseline* b) {
  Heap_Free(b->structure);
  Heap_Free(b);
}

// Destroys every record of the entry, then the entry.
void NetDescEntryFree(NetDescEntry* e) {
  {
    // The records are freed while the set still lists them, which holds only because the set is
    // destroyed right after and nothing looks anything up in between.
    HashSetWalk walk(&e->senders);
    while (void* item = walk.Next()) NetReplObjectFree(static_cast<NetReplObject*>(item));
  }
  {
    HashSetWalk walk(&e->receivers);
    while (void* item = walk.Next()) NetReplBaselineFree(static_cast<NetReplBaseline*>(item));
  }
  HashSet_Destroy(&e->senders);
  HashSet_Destroy(&e->receivers);
  Heap_Free(e->modes);
  // The entry was built by placement new in heap memory, so its destructor is called by hand
  // before the memory goes back. The descriptor it points to is left alone.
  e->~NetDescEntry();
  Heap_Free(e);
}

// The table as the descriptor service the classes build through.
class NetDescTableService : public NetMsgDescService {
 public:
  NetMsgDesc* Create(uint32_t category, uint32_t id, uint32_t maxFields, uint32_t recordSize) override {
    return NetMsgDesc_Create(category, id, maxFields, recordSize);
  }
  // Bits above 255 are a packed parameter word, the field record's own
  // bytes: storage width, coded bits, change mode and capacity, one field;
  // a bit range then takes `count` single-bit pieces and a ranged float its
  // range from the two parameters.
  void AddField(NetMsgDesc* d, uint32_t typeCode, uint32_t offset, uint32_t bits, uint32_t count, uint8_t flags,
                float rangeA, float rangeB) override {
    if (!d) return;
    if (bits <= 0xFF) {
      NetMsgDesc_AddField(d, typeCode, offset, bits, count, flags, rangeA);
      return;
    }
    NetMsgField f;
    f.typeCode = uint8_t(typeCode);
    // Records store the offset with the field base already added; NetMsgDesc_GetFieldMode adds the
    // same base before it compares.
    f.offset = uint16_t(offset + NetMsgDesc_FieldBase());
    // The word is taken apart from the low byte up: 0x04020820 gives 32 storage bits, 8 coded
    // bits, mode 2 and length 4. The separate flags argument plays no part on this path.
    f.storageBits = uint8_t(bits);
    f.wireBits = uint8_t(bits >> 8);
    f.flags = uint8_t(bits >> 16);
    f.length = uint8_t(bits >> 24);
    // These codes keep their threshold squared, so a parameter of 0.5 is stored as 0.25.
    const bool squared = typeCode == 7 || typeCode == 8 || typeCode == 12 || typeCode == 20;
    f.precision = squared ? rangeA * rangeA : rangeA;
    if (typeCode == 13) {
      f.precision = 0.0f;
      f.minimum = rangeA;
      f.maximum = rangeB;
    }
    if (typeCode == 16)
      for (uint32_t i = 0; i < count && i < 32; ++i) f.groupWidths[i] = 1;
    NetMsgDesc_AddRecord(d, f);
  }
};

// The table as the source of the objects' state reader: which fields are
// never applied (change mode 4).
class NetDescTableSource : public NetDescriptorSource {
 public:
  // Takes the exact key only, with neither the class default nor the builder that
  // NetMsgDesc_Lookup would try.
  const NetStateDescriptor* Find(uint32_t key) override {
    if (!g_descTable.buckets) return nullptr;
    auto* e = static_cast<NetDescEntry*>(HashSet_Find(&g_descTable, key));
    if (!e) return nullptr;
    const NetMsgDesc* d = e->desc;
    // Fields are added after Create has registered the descriptor, so a list cached early can be
    // too short; a differing count rebuilds it.
    if (e->modeCount != d->fieldCount || !e->modes) {
      Heap_Free(e->modes);
      e->modes = static_cast<NetFieldEntry*>(Heap_AllocArray(sizeof(NetFieldEntry), d->fieldCount ? d->fieldCount : 1));
      // When memory runs out the count stays 0 and the list null, so this call reports no fields
      // and the next one tries again.
      e->modeCount = e->modes ? d->fieldCount : 0;
      for (uint32_t i = 0; i < e->modeCount; ++i) e->modes[i] = NetFieldEntry{d->fields[i].offset, d->fields[i].flags};
    }
    e->state = NetStateDescriptor{NetMsgDesc_FieldBase(), e->modeCount, e->modes};
    return &e->state;
  }
};

bool NetDescStructureSize(uint16_t type, uint16_t subtype, uint32_t* size) {
  const NetMsgDesc* d = NetMsgDesc_Lookup(type, subtype);
  if (!d) return false;
  *size = d->structSize;
  return true;
}

bool NetDescDecodePacked(NetMessage* m, uint32_t packedBytes, const uint8_t* data) {
  return NetMsgDesc_DecodePacked(m, packedBytes, data);
}

NetDescTableService g_descService;
NetDescTableSource g_descSource;

}  // namespace

bool NetMsgDescTable_Init() {
  if (g_descTable.buckets) return true;
  return HashSet_Init(&g_descTable, 4, &NetDescEntryKey);
}

// The descriptors go first because destroying them walks the table. The fresh HashSet leaves null
// buckets, which the other functions take as no table and which lets Init build a new one.
void NetMsgDescTable_Clear() {
  NetMsgDesc_DestroyAll();
  HashSet_Destroy(&g_descTable);
  g_descTable = HashSet{};
}

NetMsgDesc* NetMsgDesc_Create(uint32_t category, uint32_t id, uint32_t capacity, uint32_t structSize) {
  // A request for 100 fields gets 62, which keeps the indices within 0 to 61, below the two wire
  // markers.
  if (capacity > kNetMsgDescMaxFields) capacity = kNetMsgDescMaxFields;
  NetMsgDesc* d = NetMsgDesc_New(category, id, capacity, structSize);
  if (!d) return nullptr;
  if (!NetMsgDesc_Register(d)) {
    NetMsgDesc_Delete(d);
    return nullptr;
  }
  return d;
}

// On failure nothing stays in the table and the descriptor still belongs to the caller, as
// NetMsgDesc_Create relies on when it deletes it.
bool NetMsgDesc_Register(NetMsgDesc* d) {
  if (!d || !NetDescTableReady()) return false;
  const uint32_t key = NetMsgDesc_Key(d->messageType, d->classId);
  if (HashSet_Find(&g_descTable, key)) return false;
  void* memory = Heap_Alloc(sizeof(NetDescEntry));
  if (!memory) return false;
  auto* e = new (memory) NetDescEntry;
  e->key = key;
  e->desc = d;
  if (!HashSet_Init(&e->senders, 16, &NetReplObjectKey) || !HashSet_Init(&e->receivers, 16, &NetReplBaselineKey) ||
      !HashSet_Add(&g_descTable, e)) {
    NetDescEntryFree(e);
    return false;
  }
  return true;
}

// All sender records and baselines of the descriptor are freed with the entry, so pointers to them
// end here.
bool NetMsgDesc_Unregister(NetMsgDesc* d) {
  NetDescEntry* e = NetDescEntryOf(d);
  if (!e || !HashSet_Remove(&g_descTable, e)) return false;
  NetDescEntryFree(e);
  return true;
}

NetMsgDesc* NetMsgDesc_Find(uint32_t key) {
  if (!g_descTable.buckets) return nullptr;
  auto* e = static_cast<NetDescEntry*>(HashSet_Find(&g_descTable, key));
  return e ? e->desc : nullptr;
}

// For (152, 7) this tries 152/7, then 152/0, then has the class build one and tries both again,
// since the builder may register under either key. The builder runs at most once per call.
NetMsgDesc* NetMsgDesc_Lookup(uint32_t type, uint32_t subtype) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (NetMsgDesc* d = NetMsgDesc_Find(NetMsgDesc_Key(type, subtype))) return d;
    if (NetMsgDesc* d = NetMsgDesc_Find(NetMsgDesc_Key(type, 0))) return d;
    if (attempt == 0 && !EntityClass_BuildNetDescriptor(type, subtype)) return nullptr;
  }
  return nullptr;
}

uint32_t NetMsgDesc_GetFieldMode(const NetMsgDesc* d, uint32_t offset) {
  if (!d) return kNetFieldModeUnknown;
  // Added in 64 bits, so a huge offset cannot wrap round onto a real field.
  const uint64_t at = uint64_t(offset) + NetMsgDesc_FieldBase();
  for (uint32_t i = 0; i < d->fieldCount; ++i)
    if (d->fields[i].offset == at) return d->fields[i].flags;
  return kNetFieldModeUnknown;
}

NetReplObject* NetMsgDesc_FindObject(const NetMsgDesc* d, uint32_t objectId) {
  NetDescEntry* e = NetDescEntryOf(d);
  return e ? static_cast<NetReplObject*>(HashSet_Find(&e->senders, objectId)) : nullptr;
}

NetReplBaseline* NetMsgDesc_FindBaseline(const NetMsgDesc* d, uint32_t objectId) {
  NetDescEntry* e = NetDescEntryOf(d);
  return e ? static_cast<NetReplBaseline*>(HashSet_Find(&e->receivers, objectId)) : nullptr;
}

NetReplObject* NetReplObject_CreateAt(uint32_t objectId, NetMsgDesc* d, float periodSeconds, const void* payload,
                                      uint32_t now) {
  NetDescEntry* e = NetDescEntryOf(d);
  if (!e) return nullptr;
  auto* o = static_cast<NetReplObject*>(Heap_Alloc(sizeof(NetReplObject)));
  if (!o) return nullptr;
  *o = NetReplObject{};
  o->objectId = objectId;
  o->descriptor = d;
  o->wroteLastPass = 1;
  // 5.0 seconds become 5000. Zero or less gives 0, with which NetReplication_Encode leaves the due
  // time where it is.
  o->period = periodSeconds > 0.0f ? uint32_t(periodSeconds * 1000.0f) : 0;
  // Objects made together (a level's start) spread their complete updates
  // over two seconds instead of all falling in one frame.
  uint32_t phase = 0;
  // With a packedSize of 89 each object counts 100 bytes: the first gets phase 0, the second and
  // third 100, the fourth 200.
  g_spreadBytes += d->packedSize + 11;
  if (g_spreadBytes > 199) {
    g_spreadBytes = 0;
    g_spreadPhase += 100;
    if (g_spreadPhase > 2000) g_spreadPhase = 0;
  }
  phase = g_spreadPhase;
  // The due time is never ahead of now, so the first update is complete at once and the phase
  // shows from the second on: at 10000 with phase 300 and period 5000 the next falls at 14700. A
  // clock still below the phase uses now, so the subtraction does not wrap.
  o->nextCompleteUpdate = now >= phase ? now - phase : now;
  const uint32_t size = d->structSize;
  // An empty structure still gets one byte, so null means failure and nothing else.
  o->current = static_cast<uint8_t*>(Heap_Alloc(size ? size : 1));
  o->sent = static_cast<uint8_t*>(Heap_Alloc(size ? size : 1));
  o->repeats = static_cast<uint8_t*>(Heap_Alloc(d->fieldCount ? d->fieldCount : 1));
  if (!o->current || !o->sent || !o->repeats || !HashSet_Add(&e->senders, o)) {
    NetReplObjectFree(o);
    return nullptr;
  }
  if (size && payload) {
    std::memcpy(o->current, payload, size);
    std::memcpy(o->sent, payload, size);
  } else if (size) {
    std::memset(o->current, 0, size);
    std::memset(o->sent, 0, size);
  }
  std::memset(o->repeats, 0, d->fieldCount ? d->fieldCount : 1);
  return o;
}

NetReplObject* NetReplObject_Create(uint32_t objectId, NetMsgDesc* d, float periodSeconds, const void* payload) {
  return NetReplObject_CreateAt(objectId, d, periodSeconds, payload, FrameClock_Get().tickCounter);
}

// The record leaves its set before it is freed, or the set would keep a dead pointer. With the
// descriptor no longer registered it is only freed.
void NetReplObject_Destroy(NetReplObject* o) {
  if (!o) return;
  if (NetDescEntry* e = NetDescEntryOf(o->descriptor)) HashSet_Remove(&e->senders, o);
  NetReplObjectFree(o);
}

NetReplBaseline* NetReplBaseline_Create(uint32_t objectId, NetMsgDesc* d) {
  NetDescEntry* e = NetDescEntryOf(d);
  if (!e) return nullptr;
  auto* b = static_cast<NetReplBaseline*>(Heap_Alloc(sizeof(NetReplBaseline)));
  if (!b) return nullptr;
  *b = NetReplBaseline{};
  b->objectId = objectId;
  b->descriptor = d;
  b->structure = static_cast<uint8_t*>(Heap_Alloc(d->structSize ? d->structSize : 1));
  if (!b->structure || !HashSet_Add(&e->receivers, b)) {
    NetReplBaselineFree(b);
    return nullptr;
  }
  std::memset(b->structure, 0, d->structSize ? d->structSize : 1);
  return b;
}

void NetReplBaseline_Destroy(NetReplBaseline* b) {
  if (!b) return;
  if (NetDescEntry* e = NetDescEntryOf(b->descriptor)) HashSet_Remove(&e->receivers, b);
  NetReplBaselineFree(b);
}

void NetReplObject_ResetSpread() {
  g_spreadBytes = 0;
  g_spreadPhase = 0;
}

void NetMsgDesc_Destroy(NetMsgDesc* d) {
  if (!d) return;
  // Unregistering reads the key from the descriptor, so it must come before the delete.
  NetMsgDesc_Unregister(d);
  NetMsgDesc_Delete(d);
}

void NetMsgDesc_DestroyAll() {
  if (!g_descTable.buckets) return;
  HashSetWalk walk(&g_descTable);
  while (void* item = walk.Next()) {
    // The descriptor is fetched first because Destroy frees the entry. It also removes that entry
    // from the set being walked, so the walk has to bear the loss of the item it just returned.
    NetMsgDesc* d = static_cast<NetDescEntry*>(item)->desc;
    NetMsgDesc_Destroy(d);
  }
}

uint32_t NetMsgDesc_Count() {
  if (!g_descTable.buckets) return 0;
  uint32_t n = 0;
  HashSetWalk walk(&g_descTable);
  while (walk.Next()) ++n;
  return n;
}

namespace {
// The id alone does not tell which descriptor holds the object, so every entry is asked. Both
// Destroy functions return on null, so no test is needed for absent records.
void NetDescForgetObject(uint32_t objectId) {
  if (!g_descTable.buckets) return;
  HashSetWalk walk(&g_descTable);
  while (void* item = walk.Next()) {
    auto* e = static_cast<NetDescEntry*>(item);
    NetReplObject_Destroy(static_cast<NetReplObject*>(HashSet_Find(&e->senders, objectId)));
    NetReplBaseline_Destroy(static_cast<NetReplBaseline*>(HashSet_Find(&e->receivers, objectId)));
  }
}
}  // namespace

void NetMsgDescTable_Install() {
  NetMsgDescTable_Init();
  NetMsgDescService_Install(&g_descService);
  NetDescriptors_SetSource(&g_descSource);
  NetDescCalls calls;
  calls.forgetObject = &NetDescForgetObject;
  calls.structureSize = &NetDescStructureSize;
  calls.decodePacked = &NetDescDecodePacked;
  NetDescCalls_Install(&calls);
}

void NetMsgDescTable_Uninstall() {
  // The outside users are cut off before the clearing, so none of them can reach a table that is
  // being taken down.
  NetMsgDescService_Install(nullptr);
  NetDescriptors_SetSource(nullptr);
  NetDescCalls_Install(nullptr);
  NetMsgDescTable_Clear();
  NetReplObject_ResetSpread();
}
