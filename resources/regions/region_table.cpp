/*
 * Loads the region records with their box tree, finds them by GUID, index or box, and saves,
 * restores and changes their state words. A load reads everything into a separate table and
 * replaces the live one only when all of it is good. Small and large records share one numbering,
 * small ones first, and the tree's leaves use it too. The GUID index and the records' lists point
 * into memory the table owns, so all of it is replaced together.
 */
#include "resources/regions/region_table.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "resources/chunk_dispatcher.h"

namespace {
RegionObjectRotationFn g_regionRotation = nullptr;
RegionTable g_regionTable;
bool g_regionReady = false;

uint32_t RegionGuidOf(const void* item) { return static_cast<const RegionRecord*>(item)->guid; }

void RegionTableInitIndex(RegionTable* t) {
  HashSet_Init(&t->guidIndex, 32, &RegionGuidOf);
  t->guidIndex.option = 1;  // GUID 999 is a real record id here
}

// Empties the index first, since it holds pointers to the records deleted next. The set itself
// stays initialised and can be filled again.
void RegionTableReset(RegionTable* t) {
  HashSet_Clear(&t->guidIndex);
  delete[] t->small;
  delete[] t->large;
  Heap_Free(t->treeNodes);
  Heap_Free(t->shared);
  t->small = nullptr;
  t->large = nullptr;
  t->treeNodes = nullptr;
  t->shared = nullptr;
  t->smallCount = t->largeCount = t->sharedCount = 0;
  t->tree = PackedAabbTree{};
  // The root becomes the empty box again, as it is after the first setup.
  t->tree.root = Aabb_Empty();
}

bool RegionFail(const char* why) {
  Console_PrintfNarrow("ATRT: %s, chunk refused", why);
  return false;
}

// The fields both record kinds share, up to and including the id list.
bool RegionReadCommon(ChunkReader* r, RegionRecord* rec, const uint32_t* shared, uint32_t sharedCount) {
  ChunkReader_ReadU32(r, &rec->kindWord3);
  ChunkReader_ReadU32(r, &rec->kindWord2);
  ChunkReader_ReadVec3(r, &rec->point.x);
  ChunkReader_ReadF32(r, &rec->word13);
  ChunkReader_ReadU32(r, &rec->word14);
  ChunkReader_ReadF32(r, &rec->word15);
  ChunkReader_ReadU32(r, &rec->guid);
  ChunkReader_ReadU32(r, &rec->listCount);
  // A start word follows in the chunk only when the list is not empty. The sum is taken in 64 bits
  // so that a huge start cannot wrap: start 10 with 5 entries needs a shared list of at least 15.
  if (rec->listCount != 0) {
    uint32_t start = 0;
    ChunkReader_ReadU32(r, &start);
    if (uint64_t(start) + rec->listCount > sharedCount) return false;
    rec->list = shared + start;
  }
  return true;
}

// Older versions lack these words, and the record then keeps its defaults, such as state 1.
void RegionReadTail(ChunkReader* r, RegionRecord* rec, uint32_t v) {
  if (v >= 5)
    for (uint32_t& w : rec->words16) ChunkReader_ReadU32(r, &w);
  if (v >= 6) ChunkReader_ReadU32(r, &rec->state);
}

uint32_t RegionPayloadWord(const uint8_t* p, uint32_t index) {
  uint32_t v;
  // Copied bytewise because a message payload need not be aligned to 4 bytes.
  std::memcpy(&v, p + 4 * index, 4);
  return v;  // little-endian host
}
}  // namespace

// Only a list set by message is owned by the record; one inside the shared list is freed with the
// table.
RegionRecord::~RegionRecord() { Heap_Free(ownedList); }

bool RegionRecord::GetPoint(Vec3* out) const {
  *out = point;
  return true;
}

bool AttachedRegionRecord::GetPoint(Vec3* out) const {
  Matrix3 r;
  // Without a rotation source, or when the source does not give a rotation, there is no point and
  // the output is left untouched.
  if (!g_regionRotation || !g_regionRotation(objectId, &r)) return false;
  *out = Vec3_MulMatrix3(point, r);
  return true;
}

void RegionTable_SetObjectRotationSource(RegionObjectRotationFn fn) { g_regionRotation = fn; }

// Each access goes through here, so the index and the empty root box are ready before anything
// uses them.
RegionTable* RegionTable_Get() {
  if (!g_regionReady) {
    RegionTableInitIndex(&g_regionTable);
    g_regionTable.tree.root = Aabb_Empty();
    g_regionReady = true;
  }
  return &g_regionTable;
}

void RegionTable_Clear() { RegionTableReset(RegionTable_Get()); }

bool RegionTableChunk_Load(const ChunkHeader& h, ChunkReader* r) {
  const uint32_t v = h.Version();
  if (v < 3) return false;
  RegionTable* t = RegionTable_Get();
  // Built aside and swapped in whole, so a refused chunk leaves the table.
  RegionTable next;
  uint32_t count = 0;
  ChunkReader_ReadU32(r, &count);
  // Each count is checked against the bytes left before memory is taken for it, so a corrupt count
  // cannot ask for a huge block.
  if (uint64_t(count) * 4 > ChunkReader_BytesLeft(r)) return RegionFail("shared list beyond the chunk");
  bool ok = true;
  next.sharedCount = count;
  next.shared = count ? static_cast<uint32_t*>(Heap_AllocArray(4, count)) : nullptr;
  if (count && !next.shared) return false;
  for (uint32_t i = 0; i < count; ++i) ChunkReader_ReadU32(r, &next.shared[i]);
  ChunkReader_ReadU32(r, &next.smallCount);
  // The fixed part of a small record is 10 words, or 40 bytes; version 6 makes it 56. The optional
  // start word of the list is not counted, so this is a lower bound.
  const uint64_t smallSize = 40 + (v >= 5 ? 12 : 0) + (v >= 6 ? 4 : 0);
  if (uint64_t(next.smallCount) * smallSize > ChunkReader_BytesLeft(r)) {
    Heap_Free(next.shared);
    return RegionFail("small record count beyond the chunk");
  }
  // At least one element is allocated even for a count of 0, so a null pointer means that memory
  // ran out.
  next.small = new (std::nothrow) RegionRecord[next.smallCount ? next.smallCount : 1];
  for (uint32_t i = 0; ok && next.small && i < next.smallCount; ++i) {
    ok = RegionReadCommon(r, &next.small[i], next.shared, next.sharedCount);
    RegionReadTail(r, &next.small[i], v);
  }
  if (ok && v >= 4) {
    ChunkReader_ReadU32(r, &next.largeCount);
    // A large record adds the object id and six more words, 28 bytes.
    const uint64_t largeSize = smallSize + 28;
    if (uint64_t(next.largeCount) * largeSize > ChunkReader_BytesLeft(r)) ok = false;
    if (ok) next.large = new (std::nothrow) AttachedRegionRecord[next.largeCount ? next.largeCount : 1];
    for (uint32_t i = 0; ok && next.large && i < next.largeCount; ++i) {
      AttachedRegionRecord& rec = next.large[i];
      ok = RegionReadCommon(r, &rec, next.shared, next.sharedCount);
      ChunkReader_ReadU32(r, &rec.objectId);
      for (uint32_t& w : rec.words21) ChunkReader_ReadU32(r, &w);
      RegionReadTail(r, &rec, v);
    }
  }
  uint32_t n = 0;
  if (ok) {
    ChunkReader_ReadU32(r, &n);
    ChunkReader_ReadWords6(r, &next.tree.root);
    // Nodes are stored in pairs of 12 bytes and an odd count is rounded up: 5 nodes take 3 * 12 =
    // 36 bytes.
    const uint64_t bytes = ((uint64_t(n) + 1) / 2) * 12;
    if (bytes > ChunkReader_BytesLeft(r)) ok = false;
    if (ok && bytes) {
      next.treeNodes = static_cast<int8_t*>(Heap_Alloc(bytes));
      ok = next.treeNodes && ChunkReader_ReadChecked(r, next.treeNodes, uint32_t(bytes));
    }
  }
  // The failures after the small array is allocated meet here, so the pieces built so far are
  // released in one place. Pieces not reached are still null.
  if (!ok || r->state == kChunkFailed || !next.small || (v >= 4 && !next.large)) {
    delete[] next.small;
    delete[] next.large;
    Heap_Free(next.treeNodes);
    Heap_Free(next.shared);
    return RegionFail("bad record list or tree");
  }
  // Nothing after this point can refuse the chunk, so the old table may go.
  RegionTableReset(t);
  t->small = next.small;
  t->smallCount = next.smallCount;
  t->large = next.large;
  t->largeCount = next.largeCount;
  t->shared = next.shared;
  t->sharedCount = next.sharedCount;
  t->treeNodes = next.treeNodes;
  t->tree.nodeCount = n;
  t->tree.root = next.tree.root;
  // The tree only borrows the node array; the table's own pointer is the one that gets freed.
  t->tree.nodes = next.treeNodes;
  // A GUID already present keeps its first record.
  for (uint32_t i = 0; i < t->smallCount + t->largeCount; ++i) {
    RegionRecord* rec = RegionTable_Record(i);
    if (!HashSet_Find(&t->guidIndex, rec->guid)) HashSet_Add(&t->guidIndex, rec);
  }
  return true;
}

RegionRecord* RegionTable_Record(uint32_t i) {
  RegionTable* t = RegionTable_Get();
  if (i < t->smallCount) return &t->small[i];
  // With 10 small records, index 12 is large record 2. The first test has ruled out smaller
  // indices, so the unsigned subtraction cannot wrap.
  if (i - t->smallCount < t->largeCount) return &t->large[i - t->smallCount];
  return nullptr;
}

RegionRecord* RegionTable_FindByGuid(uint32_t guid) {
  return static_cast<RegionRecord*>(HashSet_Find(&RegionTable_Get()->guidIndex, guid));
}

namespace {
struct RegionQueryVisitor : PackedAabbTreeVisitor {
  RegionVisitFn fn;
  void* context;
};
}  // namespace

void RegionTable_QueryBox(const Aabb& box, RegionVisitFn fn, void* context) {
  RegionQueryVisitor v;
  v.fn = fn;
  v.context = context;
  // The tree knows only the base visitor, so the callback casts back to reach the caller's
  // function and context. A leaf number without a record is skipped.
  v.visit = [](PackedAabbTreeVisitor* self, uint32_t leaf) {
    RegionQueryVisitor* q = static_cast<RegionQueryVisitor*>(self);
    if (RegionRecord* rec = RegionTable_Record(leaf)) q->fn(rec, q->context);
  };
  RegionTable* t = RegionTable_Get();
  if (t->smallCount + t->largeCount == 0) return;
  PackedAabbTree_QueryBox(&t->tree, box, &v);
}

// Writes each count in front of its state words, which lets a restore check that the table has the
// same shape. The order of the records ties the words to them; no GUIDs are saved.
bool AtrtTable_SaveState(ChunkWriter* w) {
  RegionTable* t = RegionTable_Get();
  if (!ChunkWriter_BeginChunk(w, ChunkTag("ATIG"), 0, 0)) return false;
  ChunkWriter_WriteU32(w, t->smallCount);
  for (uint32_t i = 0; i < t->smallCount; ++i) ChunkWriter_WriteU32(w, t->small[i].state);
  ChunkWriter_WriteU32(w, t->largeCount);
  for (uint32_t i = 0; i < t->largeCount; ++i) ChunkWriter_WriteU32(w, t->large[i].state);
  return ChunkWriter_EndChunk(w);
}

bool AtrtTable_RestoreState(ChunkReader* r) {
  RegionTable* t = RegionTable_Get();
  uint32_t header[4];
  if (!ChunkReader_ReadTag(r) || r->lastTag != ChunkTag("ATIG") || !ChunkReader_ReadHeader(r, header, 16)) return false;
  // The third header word has to be 0, the version the save writes.
  bool ok = header[2] == 0;
  uint32_t s = 0, l = 0;
  uint32_t* states = nullptr;
  if (ok) {
    ChunkReader_ReadU32(r, &s);
    // The extra 4 bytes are the large record count that follows the small states.
    ok = s == t->smallCount && uint64_t(s) * 4 + 4 <= ChunkReader_BytesLeft(r);
  }
  if (ok) {
    // The extra element keeps the request above zero for a table without records.
    states = static_cast<uint32_t*>(Heap_AllocArray(4, uint64_t(s) + t->largeCount + 1));
    ok = states != nullptr;
  }
  if (ok) {
    for (uint32_t i = 0; i < s; ++i) ChunkReader_ReadU32(r, &states[i]);
    ChunkReader_ReadU32(r, &l);
    ok = l == t->largeCount && uint64_t(l) * 4 <= ChunkReader_BytesLeft(r);
  }
  if (ok) {
    for (uint32_t i = 0; i < l; ++i) ChunkReader_ReadU32(r, &states[s + i]);
    ok = r->state != kChunkFailed;
  }
  if (ok) {
    // States are copied only after every word has been read, so a failed restore changes no
    // record.
    for (uint32_t i = 0; i < s; ++i) t->small[i].state = states[i];
    for (uint32_t i = 0; i < l; ++i) t->large[i].state = states[s + i];
  }
  Heap_Free(states);
  // Runs on failure too, which moves the reader past the rest of the chunk.
  ChunkReader_SkipToEnd(r);
  return ok;
}

bool RegionTable_OnMessage(RegionTable* t, const RegionMessage& m) {
  if (m.id != kRegionMessageSetState && m.id != kRegionMessageSetList) return false;
  if (!m.fromHost) {
    Console_PrintfNarrow("Region message %u not from the host, dropped", m.id);
    return false;
  }
  // Only whole words count: 14 bytes hold 3. A missing payload counts as none and fails the length
  // checks below.
  const uint32_t words = m.payload ? m.size / 4 : 0;
  if (m.id == kRegionMessageSetState) {
    if (words < 3) return false;
    const uint32_t mask = RegionPayloadWord(m.payload, 0), value = RegionPayloadWord(m.payload, 1);
    const uint32_t n = RegionPayloadWord(m.payload, 2);
    // The length check above keeps the subtraction from wrapping, and comparing this way avoids an
    // overflow in n + 3.
    if (n > words - 3) {
      Console_PrintfNarrow("Region message 190: %u GUIDs in a shorter message, dropped", n);
      return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
      RegionRecord* rec = static_cast<RegionRecord*>(HashSet_Find(&t->guidIndex, RegionPayloadWord(m.payload, 3 + i)));
      // Bits set in the mask come from the value and the others stay: mask 0x0F and value 0x05
      // turn state 0xF2 into 0xF5. Unknown GUIDs are skipped and the message still counts as
      // applied.
      if (rec) rec->state = (mask & value) | (~mask & rec->state);
    }
    return true;
  }
  if (words < 2) return false;
  const uint32_t guid = RegionPayloadWord(m.payload, 0), n = RegionPayloadWord(m.payload, 1);
  if (n > words - 2) {
    Console_PrintfNarrow("Region message 206: %u words in a shorter message, dropped", n);
    return false;
  }
  RegionRecord* rec = static_cast<RegionRecord*>(HashSet_Find(&t->guidIndex, guid));
  if (!rec) return false;
  // The new list is complete before the old one is freed, so running out of memory leaves the
  // record as it was. A count of 0 gives the record an empty list.
  uint32_t* list = n ? static_cast<uint32_t*>(Heap_AllocArray(4, n)) : nullptr;
  if (n && !list) return false;
  for (uint32_t i = 0; i < n; ++i) list[i] = RegionPayloadWord(m.payload, 2 + i);
  // Frees only a list from an earlier message. A list inside the shared array is just no longer
  // pointed to, as other records may use the same range.
  Heap_Free(rec->ownedList);
  rec->ownedList = list;
  rec->list = list;
  rec->listCount = n;
  return true;
}
