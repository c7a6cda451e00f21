/*
 * Resolves tag queries to an animation id or an asset id. A resolver merges the record's own tags
 * with the caller's, then the search walks combinations of each tag's candidates until the hash of
 * one is present in a tag set index. Clip lookups go through the shared query cache, while row
 * lookups keep their last answer in a cache the caller supplies and search the asset table inside
 * a loader tables scope.
 */
#include "animation/assets/anim_tag_query.h"

#include <cstring>

#include "animation/assets/anim_asset.h"
#include "app/console.h"
#include "foundation/containers/hash_table.h"
#include "foundation/memory/heap.h"
#include "foundation/tags/metadata.h"
#include "resources/animation/animation.h"
#include "resources/async_loader.h"
#include "resources/regions/query_cache.h"

void AnimTagQuery_Clear(AnimTagQuery* query) { AnimLayerList_Default(query); }

void AssetQueryCache_Reset(AssetQueryCache* cache) {
  cache->ownerKey = 999;
  cache->result = kAnimAssetNone;
  AnimTagQuery_Clear(&cache->query);
}

// ---- related tags and merging -------------------------------------------------------------

namespace {
// The tag's group: its parent, or the tag itself at the top of a chain.
bool AnimTagGroup(uint32_t tag, uint32_t* group, const MetadataIndexEntry** entry) {
  const MetadataIndexEntry* e = MetadataIndex_Find(tag);
  // An unknown tag has no group, and the outputs stay untouched; callers must not use them after
  // false.
  if (!e) return false;
  *entry = e;
  *group = e->pairs.count > 1 && e->pairs[1].key != 0 ? e->pairs[1].key : tag;
  return true;
}

// Whether `tag` lies on the parent chain of the entry's tag.
bool AnimTagOnChain(const MetadataIndexEntry* e, uint32_t tag) {
  for (const U32Pair& p : e->pairs)
    if (p.key != 0 && p.key == tag) return true;
  return false;
}
}  // namespace

// Two tags with the same parent share a group and are related at once. Otherwise the chains of the
// two groups are checked in both directions, because either group may be the more general one.
bool AnimTag_Related(uint32_t a, uint32_t b) {
  uint32_t ga = 0, gb = 0;
  const MetadataIndexEntry *ea = nullptr, *eb = nullptr;
  if (!AnimTagGroup(a, &ga, &ea) || !AnimTagGroup(b, &gb, &eb)) return false;
  if (ga == gb) return true;
  const MetadataIndexEntry* ca = MetadataIndex_Find(ga);
  const MetadataIndexEntry* cb = MetadataIndex_Find(gb);
  return (ca && AnimTagOnChain(ca, gb)) || (cb && AnimTagOnChain(cb, ga));
}

void AnimTagQuery_Merge(const IntArray& own, const IntArray& reference, const AnimTagQuery& caller,
                        AnimTagQuery* out) {
  AnimTagQuery_Clear(out);
  // Own tags come first, so they win the sixteen slots when space runs out. Mode 0 pins each of
  // them to its first candidate, so the search does not fall back to a parent for them.
  for (uint32_t i = 0; i < own.count && out->count < kAnimTagQueryMax; ++i)
    out->layers[out->count++] = AnimLayer{uint32_t(own[i]), 0};
  // The count is clamped before it indexes the fixed array of pairs.
  const uint32_t callerCount = caller.count < kAnimTagQueryMax ? caller.count : kAnimTagQueryMax;
  for (uint32_t i = 0; i < callerCount && out->count < kAnimTagQueryMax; ++i) {
    const AnimLayer pair = caller.layers[i];
    bool keep = true;
    // With an empty reference list this loop does not run and the caller's pair is kept, even if
    // its tag is unknown; the search then returns null for it.
    for (uint32_t r = 0; r < reference.count && keep; ++r) {
      const uint32_t ref = uint32_t(reference[r]);
      // A tag unknown to the table, or related to a reference tag, is dropped.
      if (!MetadataIndex_Find(pair.id) || !MetadataIndex_Find(ref) || AnimTag_Related(pair.id, ref)) keep = false;
    }
    if (keep) out->layers[out->count++] = pair;
  }
}

// The search hashes its combinations through this too, so a combination without values looks up
// hash 0.
uint32_t AnimTag_HashValues(const IntArray& values) { return values.count ? TagSet_Hash(values) : 0u; }

// ---- the search ---------------------------------------------------------------------------

namespace {
// One tag's place in its candidate list. A position at or past limit means the tag contributes no
// value, and start is the position the odometer rewinds to.
struct TagQueryCursor {
  const PairArray* list;
  uint32_t mode;
  uint32_t start;
  uint32_t limit;
  uint32_t position;
};

// A zero key is a usable "no value" candidate: the search skips it when it gathers values. A
// nonzero key counts only with a nonzero value.
bool TagQueryUsable(const U32Pair& p) { return p.key == 0 || p.value != 0; }

uint32_t TagQueryNextUsable(const TagQueryCursor& c, uint32_t from) {
  uint32_t i = from;
  while (i < c.limit && !TagQueryUsable((*c.list)[i])) ++i;
  return i;
}

// The mode decides which candidates are tried. For a list of three usable entries, mode 1 walks 0,
// 1, 2, mode 2 walks 0, 1 and leaves out the last, and modes 0 and 4 accept entry 0 alone. False
// means the tag cannot take part, which ends the whole search.
bool TagQueryStart(TagQueryCursor* c) {
  const uint32_t n = c->list->count;
  c->position = 0;
  switch (c->mode) {
    case 0:
    case 4:
      c->limit = 1;
      c->position = TagQueryNextUsable(*c, 0);
      c->start = c->position;
      return n > 0 && c->position == 0;
    case 1:
    case 2:
      c->limit = c->mode == 1 ? n : (n > 0 ? n - 1 : 0);
      c->position = TagQueryNextUsable(*c, 0);
      c->start = c->position;
      return c->position < c->limit;
    // Mode 3 makes the tag optional: position 0 uses the first candidate, position 1 equals the
    // limit and leaves the tag out. An unusable first candidate starts at 1 directly.
    case 3:
      c->limit = 1;
      c->position = (n > 0 && TagQueryUsable((*c->list)[0])) ? 0 : 1;
      c->start = c->position;
      return true;
    // Other modes stay on the first entry without testing it, and TagQueryAdvance does not move
    // them. An empty list gives limit 0, so the tag adds no value.
    default:
      c->limit = n;
      c->start = 0;
      return true;
  }
}

// On false the position is unchanged; the search itself rewinds the cursor to start when an
// earlier one turns.
bool TagQueryAdvance(TagQueryCursor* c) {
  if (c->mode == 1 || c->mode == 2) {
    const uint32_t next = TagQueryNextUsable(*c, c->position + 1);
    if (next >= c->limit) return false;
    c->position = next;
    return true;
  }
  if (c->mode == 3 && c->position == c->start && c->start == 0) {
    c->position = 1;
    return true;
  }
  return false;
}

uint32_t g_tagQueryCapHits = 0;
}  // namespace

uint32_t AnimTagQuery_CapHits() { return g_tagQueryCapHits; }

const TagSetMemberArray* TagQueryTable_Search(TagSetIndex* table, const AnimTagQuery& query) {
  const uint32_t count = query.count < kAnimTagQueryMax ? query.count : kAnimTagQueryMax;
  TagQueryCursor cursors[kAnimTagQueryMax];
  U32Pair order[kAnimTagQueryMax];  // {priority, cursor index}
  for (uint32_t i = 0; i < count; ++i) {
    const MetadataIndexEntry* e = MetadataIndex_Find(query.layers[i].id);
    // One unknown tag fails the whole query rather than being ignored.
    if (!e) return nullptr;
    cursors[i] = TagQueryCursor{&e->pairs, query.layers[i].mode, 0, 0, 0};
    if (!TagQueryStart(&cursors[i])) return nullptr;
    // Values are gathered by metadata priority while the cursors turn in query order, so tags with
    // distinct priorities hash in the same order however the query lists them. Equal priorities
    // keep their query order.
    order[i] = U32Pair{e->order, i};
  }
  // Ascending priority (insertion sort: at most sixteen keys).
  for (uint32_t i = 1; i < count; ++i)
    for (uint32_t j = i; j > 0 && order[j - 1].key > order[j].key; --j) {
      const U32Pair t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  int32_t valueStore[kAnimTagQueryMax];
  IntArray values;
  values.items = valueStore;
  values.capacity = kAnimTagQueryMax;
  const TagSetMemberArray* found = nullptr;
  for (uint32_t combination = 0;; ++combination) {
    // The cap is hit only when a further combination is waiting: three mode 1 tags with 16 usable
    // candidates each give exactly 4096 combinations, and those are tried in full.
    if (combination >= kTagSearchMaxCombinations) {
      ++g_tagQueryCapHits;
      Console_PrintfNarrow("Tag query of %u tags: no match within %u combinations", count,
                           kTagSearchMaxCombinations);
      break;
    }
    values.count = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const TagQueryCursor& c = cursors[order[k].value];
      if (c.position < c.limit && (*c.list)[c.position].key != 0) valueStore[values.count++] = int32_t((*c.list)[c.position].key);
    }
    found = TagSetIndex_Find(table, AnimTag_HashValues(values));
    if (found) break;
    // Odometer: the last query pair turns fastest.
    uint32_t i = count;
    while (i > 0 && !TagQueryAdvance(&cursors[i - 1])) --i;
    if (i == 0) break;
    // The cursors after the one that advanced start over. Two mode 1 pairs with three usable
    // candidates each go (0,0), (0,1), (0,2), (1,0) and so on.
    for (uint32_t j = i; j < count; ++j) cursors[j].position = cursors[j].start;
  }
  // The values lived on the stack: the array must not free them.
  values.items = nullptr;
  values.capacity = 0;
  values.count = 0;
  return found;
}

// ---- resolvers ----------------------------------------------------------------------------

namespace {
// Unused slots are copied into the key too, so they must hold the cleared pair {0, 4}; leftovers
// there would make equal queries miss each other in the cache.
void TagQueryToKey(const AnimTagQuery& q, QueryKey* key) {
  QueryKey_Clear(key);
  key->count = q.count < kQueryKeyMaxPairs ? q.count : kQueryKeyMaxPairs;
  for (uint32_t i = 0; i < kQueryKeyMaxPairs; ++i) {
    key->pairs[i][0] = q.layers[i].id;
    key->pairs[i][1] = q.layers[i].mode;
  }
  key->extra = 0;
}

// Slots are compared by position, unused ones included, so the same pairs in another order count
// as a different query.
bool TagQueryEqual(const AnimTagQuery& a, const AnimTagQuery& b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < kAnimTagQueryMax; ++i)
    if (a.layers[i].id != b.layers[i].id || a.layers[i].mode != b.layers[i].mode) return false;
  return true;
}

const IntArray& TagQueryNoTags() {
  static const IntArray none;
  return none;
}
}  // namespace

const QueryCacheList* AnimQuery_FindAnims(const AnimTagQuery& query) {
  QueryKey key;
  TagQueryToKey(query, &key);
  QueryCache* cache = AnimQueryCache_Get();
  if (const QueryCacheList* hit = QueryCache_Find(cache, key)) return hit;
  // A search without a match still inserts its empty list, so the same query is not searched again
  // while that entry stays cached.
  QueryCacheList list{nullptr, 0};
  if (const TagSetMemberArray* members = TagQueryTable_Search(TagSetIndex_Animations(), query)) {
    if (members->count) list.objects = static_cast<void**>(Heap_AllocArray(sizeof(void*), members->count));
    if (list.objects)
      for (const TagSetMember& m : *members) list.objects[list.count++] = m.object;
  }
  // On success the cache holds the object array. A return of kQueryCacheBuckets means it was not
  // stored, so the array is freed here.
  if (QueryCache_Insert(cache, key, list) == kQueryCacheBuckets) {
    Heap_Free(list.objects);
    return nullptr;
  }
  return QueryCache_Find(cache, key);
}

// Gives an id only when exactly one animation fits; several matches yield 0 just like none. The
// clip's tags serve as both own and reference tags, so a caller's tag related to one of them gives
// way to it.
uint32_t AnimClip_ResolveAnimId(const AnimAssetClip* clip, const AnimTagQuery& query) {
  if (!clip) return 0;
  if (clip->flags & kAssetClipFixed) return clip->fixedAnimId;
  AnimTagQuery merged;
  AnimTagQuery_Merge(clip->tags, clip->tags, query, &merged);
  const QueryCacheList* list = AnimQuery_FindAnims(merged);
  if (!list || list->count != 1 || !list->objects[0]) return 0;
  return static_cast<const Animation*>(list->objects[0])->id;
}

// The cache holds one answer and does not record the row, so each row needs a cache of its own. An
// answer of none is kept as well, until the owner key or the query changes.
uint32_t AnimAsset_ResolveRowAsset(const AnimAsset* asset, AssetQueryCache* cache, const AnimAssetRow* row,
                                   const AnimTagQuery& query, uint32_t ownerKey) {
  if (!row) return kAnimAssetNone;
  if (row->isFixed) return row->fixedAssetId;
  if (cache && cache->ownerKey == ownerKey && TagQueryEqual(cache->query, query)) return cache->result;
  AnimTagQuery merged;
  // Caller tags are filtered against the asset's tags, not the row's. Without an asset nothing is
  // filtered out.
  AnimTagQuery_Merge(row->tags, asset ? asset->tags : TagQueryNoTags(), query, &merged);
  uint32_t result = kAnimAssetNone;
  {
    LoaderTablesScope lock;
    const TagSetMemberArray* members = TagQueryTable_Search(AnimAssetQuery_Table(), merged);
    // The first member wins here, unlike clips, where a tie gives nothing. Its id is copied while
    // the scope is held, because AnimAssetQuery_Clear empties the table under the same kind of
    // scope.
    if (members && members->count) result = members->items[0].id;
  }
  if (cache) {
    cache->ownerKey = ownerKey;
    cache->result = result;
    cache->query = query;
  }
  return result;
}

// ---- the asset query table ----------------------------------------------------------------

TagSetIndex* AnimAssetQuery_Table() {
  static TagSetIndex table;
  return &table;
}

bool AnimAssetQuery_Add(AnimAsset* asset) {
  if (!asset) return false;
  LoaderTablesScope lock;
  return TagSetIndex_Add(AnimAssetQuery_Table(), asset, asset->tags, asset->id);
}

void AnimAssetQuery_Clear() {
  LoaderTablesScope lock;
  TagSetIndex_Clear(AnimAssetQuery_Table());
}
