// Metadata tags: 32-bit name hashes of tag names (a stance, a weapon kind)
// that animations, choice rules and behaviour-tree data carry. A "META"
// chunk defines the tags (name, optional parent, order value); from them the
// metadata index gives, per tag id, the tag and all its ancestors (each with
// a use count) and the tag's order value, so ancestor tests and sorting need
// no tree walk.
//
//   MetadataTable_Clear(MetadataTable_Get());
//   if (MetadataTable_Read(MetadataTable_Get(), reader)) ...
//   Metadata_ClearIndex();
//   Metadata_BuildIndex(MetadataTable_Get());
//   if (const MetadataIndexEntry* e = MetadataIndex_Find(id)) ...  // e->pairs: id, parent, ..., 0
//
// No lock: the index is rebuilt while chunks are read and read by game code
// while no load runs.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/string.h"

struct HashTable;
class ChunkReader;

struct MetadataRecord {
  String name;
  uint32_t id = 0;        // NameHash of the name (0 without a name)
  uint32_t parentId = 0;  // 0 = none
  int32_t order = -1;     // -1 when the record gives none
};

// One tag of the index: pairs {id, use count} of the tag, its parent, its
// parent's parent ... ended by {0, 0}; and the tag's order value.
struct MetadataIndexEntry {
  PairArray pairs;
  uint32_t order;
};

// Longest chain the index holds (the tag and its ancestors): a tag with a
// longer one stays out of the index (every tag copies its whole chain, so unbounded chains
// would cost memory quadratic in their length).
constexpr uint32_t kMetadataMaxDepth = 64;

// The global entry table (128 buckets of records keyed by their key) and
// the global index (1024 buckets), both built on first use.
HashTable* MetadataTable_Get();
HashTable* MetadataIndex_Get();
// Sets up an empty entry table / index (the static initialisers' work).
bool MetadataTable_Init(HashTable* table);
bool MetadataIndex_Init(HashTable* index);

// Frees every record of the table; the buckets stay.
void MetadataTable_Clear(HashTable* table);
// Stores a copy of the record under key; false when the key is present or
// no node can be made.
bool MetadataTable_Insert(HashTable* table, uint32_t key, const MetadataRecord& record);
// u32 version (1, else false with nothing more read), u32 count, then count
// times {u32 key, record}. A key read twice or a failed insert stops the
// reading (false); the records read before stay.
bool MetadataTable_Read(HashTable* table, ChunkReader* stream);
// u32 record version; 1: padded name, u32 parent (order -1); 2: name, u32
// parent, i32 order. False for another version.
bool MetadataRecord_Read(MetadataRecord* record, ChunkReader* stream);

// Builds the index from the table in repeated passes: a tag goes in once its
// parent is in (or it has none); tags whose parent never resolves, cycles
// and chains deeper than kMetadataMaxDepth stay out.
void Metadata_BuildIndex(const HashTable* table);
// Frees every entry of the index.
void Metadata_ClearIndex();
// Adds an entry (its pair list copied); false when the id is present.
bool MetadataIndex_Insert(uint32_t id, const PairArray& pairs, uint32_t order);
const MetadataIndexEntry* MetadataIndex_Find(uint32_t id);
// Empties an 8-byte array and frees its storage.
void ArrayStorage_Release(PairArray* array);

// While the index holds entries: in every entry's chain, the pair of `id`
// gains one use (or loses one, never going below 0).
void Metadata_CountUse(uint32_t id, bool increase);
// The use count of `id` in the chain of `entryId`, or -1 when absent.
int64_t Metadata_UseCount(uint32_t entryId, uint32_t id);
