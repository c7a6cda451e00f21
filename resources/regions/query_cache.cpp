/*
 * Keeps two hash maps from query keys to lists of object pointers and fills them from chunks.
 * Loading reads a key and its object ids, turns the ids into pointers through the cache's resolve
 * function, and inserts the list unless the key is already there. A cache owns its entries and
 * their pointer arrays but not the objects, so an object must be forgotten before it is freed.
 */
#include "resources/regions/query_cache.h"

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/animation/animation.h"

namespace {
void* QueryCacheFindAnimation(uint32_t id) { return Animations_FindById(id); }

QueryCache g_choiceQueryCache;
QueryCache g_animQueryCache;
bool g_animQueryReady = false;

// Mixes the four bytes of the word in turn, lowest first.
uint32_t QueryKeyMixWord(uint32_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) h = h * 31 + ((v >> (8 * i)) & 0xFF);
  return h;
}
}  // namespace

void QueryKey_Clear(QueryKey* k) {
  for (auto& p : k->pairs) {
    p[0] = 0;
    p[1] = 4;
  }
  k->count = 0;
  k->extra = 0;
}

uint32_t QueryKey_Hash(const QueryKey& k) {
  uint32_t h = 0x9E3779B9u;
  const uint32_t n = k.count < kQueryKeyMaxPairs ? k.count : kQueryKeyMaxPairs;
  // Only the low byte of the value enters the hash: {5, 0x104} gives 5 * 31 + 4 = 159, the same as
  // {5, 4}. Such keys share a bucket and a hash, and QueryKey_Equals tells them apart.
  for (uint32_t i = 0; i < n; ++i) h = QueryKeyMixWord(h, k.pairs[i][0] * 31 + (k.pairs[i][1] & 0xFF));
  if (k.extra != 0) h = QueryKeyMixWord(h, k.extra);
  return h;
}

// Pairs are compared by position, so the same pairs in another order make a different key.
bool QueryKey_Equals(const QueryKey& a, const QueryKey& b) {
  if (a.count != b.count || a.extra != b.extra) return false;
  const uint32_t n = a.count < kQueryKeyMaxPairs ? a.count : kQueryKeyMaxPairs;
  for (uint32_t i = 0; i < n; ++i)
    if (a.pairs[i][0] != b.pairs[i][0] || a.pairs[i][1] != b.pairs[i][1]) return false;
  return true;
}

const QueryCacheList* QueryCache_Find(const QueryCache* c, const QueryKey& key) {
  const uint32_t h = QueryKey_Hash(key);
  for (QueryCacheEntry* e = c->buckets[h % kQueryCacheBuckets]; e; e = e->next)
    if (e->hash == h && QueryKey_Equals(e->key, key)) return &e->list;
  return nullptr;
}

uint32_t QueryCache_Insert(QueryCache* c, const QueryKey& key, const QueryCacheList& list) {
  if (QueryCache_Find(c, key)) return kQueryCacheBuckets;
  QueryCacheEntry* e = static_cast<QueryCacheEntry*>(Heap_Alloc(sizeof(QueryCacheEntry)));
  if (!e) return kQueryCacheBuckets;
  e->hash = QueryKey_Hash(key);
  e->key = key;
  e->list = list;
  const uint32_t b = e->hash % kQueryCacheBuckets;
  e->next = c->buckets[b];
  c->buckets[b] = e;
  ++c->count;
  return b;
}

void QueryCache_Clear(QueryCache* c) {
  // The loop variable is a reference to the bucket head, so each bucket ends up null and the cache
  // can be filled again.
  for (QueryCacheEntry*& b : c->buckets)
    while (b) {
      QueryCacheEntry* next = b->next;
      Heap_Free(b->list.objects);
      Heap_Free(b);
      b = next;
    }
  c->count = 0;
}

void QueryCache_Forget(QueryCache* c, const void* object) {
  if (!object || c->count == 0) return;
  for (QueryCacheEntry*& head : c->buckets)
    for (QueryCacheEntry** link = &head; *link;) {
      QueryCacheEntry* e = *link;
      bool holds = false;
      for (uint32_t i = 0; i < e->list.count && !holds; ++i) holds = e->list.objects[i] == object;
      if (!holds) {
        link = &e->next;
        continue;
      }
      *link = e->next;
      Heap_Free(e->list.objects);
      Heap_Free(e);
      --c->count;
    }
}

bool QueryCacheChunk_Load(QueryCache* c, ChunkReader* r) {
  uint32_t format = 0, entries = 0;
  ChunkReader_ReadU32(r, &format);
  if (format != 1 && format != 2) return false;
  ChunkReader_ReadU32(r, &entries);
  // An entry is at least its list header, the extra word and its count.
  if (uint64_t(entries) * 16 > ChunkReader_BytesLeft(r)) {
    Console_PrintfNarrow("Query cache: %u entries beyond the chunk, refused", entries);
    return false;
  }
  // Entries inserted before a later one is refused stay in the cache.
  for (uint32_t i = 0; i < entries && r->state != kChunkFailed; ++i) {
    QueryKey key;
    QueryKey_Clear(&key);
    uint32_t version = 0, pairs = 0;
    ChunkReader_ReadU32(r, &version);
    ChunkReader_ReadU32(r, &pairs);
    if (version != 1 || uint64_t(pairs) * 8 > ChunkReader_BytesLeft(r)) {
      Console_PrintfNarrow("Query cache: bad key list, refused");
      return false;
    }
    for (uint32_t p = 0; p < pairs; ++p) {
      uint32_t id = 0, value = 0;
      ChunkReader_ReadU32(r, &id);
      ChunkReader_ReadU32(r, &value);
      // Pairs past the sixteenth are read but not stored, which keeps the reader in step with the
      // chunk.
      if (p < kQueryKeyMaxPairs) key.pairs[p][0] = id, key.pairs[p][1] = value;
    }
    key.count = pairs < kQueryKeyMaxPairs ? pairs : kQueryKeyMaxPairs;
    uint32_t unused = 0, objects = 0;
    if (format == 1) ChunkReader_ReadU32(r, &unused);
    ChunkReader_ReadU32(r, &key.extra);
    ChunkReader_ReadU32(r, &objects);
    if (uint64_t(objects) * 4 > ChunkReader_BytesLeft(r)) {
      Console_PrintfNarrow("Query cache: %u objects beyond the chunk, refused", objects);
      return false;
    }
    // For a key already cached the ids are still read, but no list is built and the first one
    // stays.
    const bool present = QueryCache_Find(c, key) != nullptr;
    QueryCacheList list{nullptr, 0};
    if (!present && objects) list.objects = static_cast<void**>(Heap_AllocArray(sizeof(void*), objects));
    for (uint32_t o = 0; o < objects; ++o) {
      uint32_t id = 0;
      ChunkReader_ReadU32(r, &id);
      if (present || !list.objects || !c->resolve) continue;
      // Ids that resolve to nothing leave no gap: the count covers the found objects only and may
      // be below the number of ids read.
      if (void* obj = c->resolve(id)) list.objects[list.count++] = obj;
    }
    // A failed insert leaves the array with this function, which has to free it.
    if (!present && QueryCache_Insert(c, key, list) == kQueryCacheBuckets) Heap_Free(list.objects);
  }
  return r->state != kChunkFailed;
}

QueryCache* ChoiceQueryCache_Get() { return &g_choiceQueryCache; }
QueryCache* AnimQueryCache_Get() {
  if (!g_animQueryReady) {
    // Set on first use, so the animation cache can resolve ids before any chunk is loaded into it;
    // the choice cache has to be given its lookup.
    g_animQueryCache.resolve = &QueryCacheFindAnimation;
    g_animQueryReady = true;
  }
  return &g_animQueryCache;
}
void ChoiceQueryCache_SetRuleLookup(QueryCacheResolveFn fn) { g_choiceQueryCache.resolve = fn; }
