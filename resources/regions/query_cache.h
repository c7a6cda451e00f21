// Query caches ("QCCA" choice rules, "QCHA" animations): a map from a set of
// metadata (id, value) pairs plus an extra word to the objects made for it.
//
//   QueryKey key; QueryKey_Clear(&key); key.pairs[0] = {id, value}; key.count = 1;
//   const QueryCacheList* hits = QueryCache_Find(AnimQueryCache_Get(), key);
#pragma once
#include <cstdint>

struct ChunkHeader;
class ChunkReader;

constexpr uint32_t kQueryKeyMaxPairs = 16;

struct QueryKey {
  uint32_t pairs[kQueryKeyMaxPairs][2];  // {metadata id, value}
  uint32_t count;
  uint32_t extra;
};

struct QueryCacheList {
  void** objects;
  uint32_t count;
};

struct QueryCacheEntry {
  QueryCacheEntry* next;
  uint32_t hash;
  QueryKey key;
  QueryCacheList list;
};

constexpr uint32_t kQueryCacheBuckets = 256;
// Looks an object up by id (the rule table or the animation registry).
using QueryCacheResolveFn = void* (*)(uint32_t id);

struct QueryCache {
  QueryCacheEntry* buckets[kQueryCacheBuckets] = {};
  uint32_t count = 0;
  QueryCacheResolveFn resolve = nullptr;
};

// Every pair {0, 4}, no pairs counted, extra word 0.
void QueryKey_Clear(QueryKey* key);
uint32_t QueryKey_Hash(const QueryKey& key);
bool QueryKey_Equals(const QueryKey& a, const QueryKey& b);
const QueryCacheList* QueryCache_Find(const QueryCache* cache, const QueryKey& key);
// Takes the list (an entry holds a copy of the key); the bucket index, or
// kQueryCacheBuckets when the key is present or memory runs out (the list
// stays the caller's).
uint32_t QueryCache_Insert(QueryCache* cache, const QueryKey& key, const QueryCacheList& list);
void QueryCache_Clear(QueryCache* cache);
// Drops every entry whose list holds the object, which is about to be
// freed: the next query for those keys searches afresh.
void QueryCache_Forget(QueryCache* cache, const void* object);
bool QueryCacheChunk_Load(QueryCache* cache, ChunkReader* reader);

QueryCache* ChoiceQueryCache_Get();
QueryCache* AnimQueryCache_Get();
// The rule table's lookup by rule id (the choice rules install it).
void ChoiceQueryCache_SetRuleLookup(QueryCacheResolveFn fn);
