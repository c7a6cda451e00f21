/*
 * Reads tag definitions into a table and flattens their parent links into an index in which each
 * tag carries its whole ancestor chain. MetadataTable_Read fills the table, then
 * Metadata_BuildIndex walks it repeatedly until a pass adds nothing. The table is keyed by the key
 * from the stream, but the index by the hash of the name, which is also what parent links refer
 * to. Use counts live inside the chains, start at 0 and are changed by Metadata_CountUse, so
 * rebuilding the index loses them.
 */
#include "foundation/tags/metadata.h"

#include <new>

#include "foundation/containers/hash_table.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

namespace {
// Only the destructor is called, because the record was constructed with placement new in storage
// that belongs to the hash table.
void MetadataTable_ReleaseRecord(void* value) { static_cast<MetadataRecord*>(value)->~MetadataRecord(); }
void MetadataIndex_FreeNode(void* value) { static_cast<MetadataIndexEntry*>(value)->~MetadataIndexEntry(); }
}  // namespace

bool MetadataTable_Init(HashTable* table) {
  return HashTable_Init(table, 128, nullptr, sizeof(MetadataRecord), &MetadataTable_ReleaseRecord);
}

bool MetadataIndex_Init(HashTable* index) {
  return HashTable_Init(index, 1024, nullptr, sizeof(MetadataIndexEntry), &MetadataIndex_FreeNode);
}

HashTable* MetadataTable_Get() {
  // The lambda runs once, on the first call, so the table is set up before anyone receives its
  // address.
  static HashTable* table = [] {
    static HashTable t;
    MetadataTable_Init(&t);
    return &t;
  }();
  return table;
}

HashTable* MetadataIndex_Get() {
  static HashTable* index = [] {
    static HashTable t;
    MetadataIndex_Init(&t);
    return &t;
  }();
  return index;
}

void MetadataTable_Clear(HashTable* table) { HashTable_Clear(table); }

bool MetadataTable_Insert(HashTable* table, uint32_t key, const MetadataRecord& record) {
  void* slot = nullptr;
  if (HashTable_InsertSlot(table, key, &slot) == table->bucketCount) return false;
  // The record is constructed before anything can fail, since removing the key runs its
  // destructor, which needs a live object.
  MetadataRecord* r = new (slot) MetadataRecord();
  r->id = record.id;
  r->parentId = record.parentId;
  r->order = record.order;
  if (record.name.data && !String_Assign(&r->name, record.name.data)) {
    HashTable_RemoveKey(table, key);
    return false;
  }
  return true;
}

bool MetadataRecord_Read(MetadataRecord* record, ChunkReader* r) {
  uint32_t version = 0;
  ChunkReader_ReadU32(r, &version);
  if (version != 1 && version != 2) return false;
  ChunkReader_ReadStringOwned(r, &record->name);
  ChunkReader_ReadU32(r, &record->parentId);
  // Set before the version test so that a version 1 record, which has no order field, ends up with
  // -1 even if the record object was used before.
  record->order = -1;
  if (version == 2) ChunkReader_ReadI32(r, &record->order);
  record->id = String_NameHash(&record->name);
  return r->state != kChunkFailed;
}

bool MetadataTable_Read(HashTable* table, ChunkReader* r) {
  uint32_t version = 0, count = 0;
  ChunkReader_ReadU32(r, &version);
  if (version != 1) {
    Log_Printf("Chunk \"META\": tag table version %u is not supported\n", version);
    return false;
  }
  // The size test below multiplies in 64 bits; in 32 bits a count of 0x10000001 times 16 would
  // wrap to 16 and pass.
  ChunkReader_ReadU32(r, &count);
  // A record takes at least 16 bytes (key, version, empty name, parent).
  if (uint64_t(count) * 16 > ChunkReader_BytesAvailable(r)) {
    Log_Printf("Chunk \"META\": %u tags do not fit the chunk\n", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    ChunkReader_ReadU32(r, &key);
    MetadataRecord record;
    if (!MetadataRecord_Read(&record, r)) {
      Log_Printf("Chunk \"META\": tag %u has an unknown record version\n", i);
      return false;
    }
    if (!MetadataTable_Insert(table, key, record)) {
      Log_Printf("Chunk \"META\": tag key 0x%08X repeated or out of memory\n", key);
      return false;
    }
  }
  return true;
}

void ArrayStorage_Release(PairArray* array) { Array_Free(*array); }

bool MetadataIndex_Insert(uint32_t id, const PairArray& pairs, uint32_t order) {
  HashTable* index = MetadataIndex_Get();
  void* slot = nullptr;
  if (HashTable_InsertSlot(index, id, &slot) == index->bucketCount) return false;
  MetadataIndexEntry* e = new (slot) MetadataIndexEntry();
  e->order = order;
  if (!PairArray_CopyConstruct(e->pairs, pairs)) {
    HashTable_RemoveKey(index, id);
    return false;
  }
  return true;
}

const MetadataIndexEntry* MetadataIndex_Find(uint32_t id) {
  return static_cast<const MetadataIndexEntry*>(HashTable_Find(MetadataIndex_Get(), id));
}

void Metadata_ClearIndex() { HashTable_Clear(MetadataIndex_Get()); }

namespace {
struct MetadataBuildPass {
  uint32_t inserted = 0;
  uint32_t tooDeep = 0;
};

// Adds one tag if its parent's chain is already known, and otherwise leaves it for a later pass.
// Inserting during the walk is possible because the walk covers the table while the insert goes to
// the index.
void MetadataBuild_Visit(uint32_t, void* value, void* context) {
  const MetadataRecord* rec = static_cast<const MetadataRecord*>(value);
  MetadataBuildPass* pass = static_cast<MetadataBuildPass*>(context);
  // Skips tags from earlier passes; of two records with the same name under different keys, the
  // one visited first wins.
  if (MetadataIndex_Find(rec->id)) return;
  PairArray pairs;
  if (rec->parentId == 0) {
    if (!PairArray_Reserve(pairs, 2)) return;
    Array_Append(pairs, U32Pair{rec->id, 0});
    Array_Append(pairs, U32Pair{0, 0});
  } else {
    const MetadataIndexEntry* parent = MetadataIndex_Find(rec->parentId);
    if (!parent) return;  // a later pass may resolve it
    // The parent's chain holds its ancestors and the ending pair.
    if (parent->pairs.count > kMetadataMaxDepth) {
      ++pass->tooDeep;
      return;
    }
    // Copying the parent's ending pair closes the new chain too: for a parent list {B, A, 0}, tag
    // C gets {C, B, A, 0}. The parent's use counts are not inherited.
    if (!PairArray_Reserve(pairs, parent->pairs.count + 1)) return;
    Array_Append(pairs, U32Pair{rec->id, 0});
    for (const U32Pair& p : parent->pairs) Array_Append(pairs, U32Pair{p.key, 0});
  }
  // An order of -1 becomes 0xFFFFFFFF here, so tags without an order sort last in unsigned
  // comparisons.
  if (MetadataIndex_Insert(rec->id, pairs, uint32_t(rec->order))) ++pass->inserted;
}
}  // namespace

void Metadata_BuildIndex(const HashTable* table) {
  uint32_t tooDeep = 0;
  while (table->entryCount > 0) {
    MetadataBuildPass pass;
    HashTable_ForEach(table, &MetadataBuild_Visit, &pass);
    // Overwritten, not summed, since a tag that is too deep is met again in every pass; the last
    // pass counts it once.
    tooDeep = pass.tooDeep;
    // Tags in a cycle or with an absent parent never insert anything, so this test is what ends
    // the loop.
    if (pass.inserted == 0) break;
  }
  if (tooDeep) Log_Printf("Metadata: %u tags lie deeper than %u ancestors and are left out\n", tooDeep, kMetadataMaxDepth);
}

namespace {
struct MetadataCountContext {
  uint32_t id;
  bool increase;
};

// An id occurs at most once in a properly built chain, so the search stops at the first match.
void MetadataCount_Visit(uint32_t, void* value, void* context) {
  MetadataIndexEntry* e = static_cast<MetadataIndexEntry*>(value);
  const MetadataCountContext* c = static_cast<const MetadataCountContext*>(context);
  for (U32Pair& p : e->pairs) {
    if (p.key != c->id) continue;
    if (c->increase) {
      ++p.value;
    } else if (p.value > 0) {
      --p.value;
    }
    return;
  }
}
}  // namespace

// Walks the whole index, since a tag also appears in the chains of its descendants. With B a child
// of A, a use of A raises A's pair in both entries, while a use of B touches only B's entry.
void Metadata_CountUse(uint32_t id, bool increase) {
  HashTable* index = MetadataIndex_Get();
  if (index->entryCount <= 0) return;
  MetadataCountContext c{id, increase};
  HashTable_ForEach(index, &MetadataCount_Visit, &c);
}

int64_t Metadata_UseCount(uint32_t entryId, uint32_t id) {
  const MetadataIndexEntry* e = MetadataIndex_Find(entryId);
  if (!e) return -1;
  for (const U32Pair& p : e->pairs)
    if (p.key == id) return p.value;
  return -1;
}
