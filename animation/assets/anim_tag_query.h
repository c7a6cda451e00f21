// Animation tag queries: an object's current tags (up to sixteen {tag, mode}
// pairs) merged with the tags of a clip or a row find the animation or the
// variation set that fits, falling back from specific tags to their parents
// when nothing fits exactly.
//
//   AnimTagQuery q; AnimTagQuery_Clear(&q);
//   q.layers[q.count++] = AnimLayer{stanceTag, 1};
//   uint32_t hash = AnimClip_ResolveAnimId(clip, q);     // 0: none
//
// The tag metadata is the resource layer's: a tag's parent chain and order
// value come from the metadata index ("META"), the animations indexed by tag
// set from TagSetIndex_Animations, and the result cache from "QCHA"
// (AnimQueryCache_Get). Assets are indexed in a table of their own.
#pragma once
#include <cstdint>

#include "entity/objects/services/object_model.h"
#include "foundation/tags/tag_set_index.h"

class AnimAsset;
class AnimAssetClip;
struct AnimAssetRow;
struct QueryCacheList;

// The game objects' tag list is the query: count and sixteen {tag, mode}
// pairs (id = tag), every unused pair {0, 4}.
using AnimTagQuery = AnimLayerList;
constexpr uint32_t kAnimTagQueryMax = 16;
void AnimTagQuery_Clear(AnimTagQuery* query);

// A row's cached answer, keyed by the owner and the whole query.
struct AssetQueryCache {
  uint32_t ownerKey = 999;
  uint32_t result = 0xFFFFFFFFu;
  AnimTagQuery query;
};
void AssetQueryCache_Reset(AssetQueryCache* cache);

// Searches of one table stop after this many combinations (counted as not
// found, with a console message): the odometer is exponential in the
// candidate lists.
constexpr uint32_t kTagSearchMaxCombinations = 4096;

// Whether two tags are related (same group, or one group on the other's
// parent chain); false when either tag is unknown.
bool AnimTag_Related(uint32_t a, uint32_t b);
// The merged query: the record's own tags as {tag, 0}, then the caller's
// pairs that are unrelated to every reference tag.
void AnimTagQuery_Merge(const IntArray& own, const IntArray& reference, const AnimTagQuery& caller,
                        AnimTagQuery* out);
// The combination hash of the values (0 for none).
uint32_t AnimTag_HashValues(const IntArray& values);

// The entry of the first combination present in the table; null when none
// is, a tag has no candidates, a cursor cannot start or the cap is reached.
const TagSetMemberArray* TagQueryTable_Search(TagSetIndex* table, const AnimTagQuery& query);

uint32_t AnimClip_ResolveAnimId(const AnimAssetClip* clip, const AnimTagQuery& query);
const QueryCacheList* AnimQuery_FindAnims(const AnimTagQuery& query);
uint32_t AnimAsset_ResolveRowAsset(const AnimAsset* asset, AssetQueryCache* cache, const AnimAssetRow* row,
                                   const AnimTagQuery& query, uint32_t ownerKey);

// The asset query table.
TagSetIndex* AnimAssetQuery_Table();
bool AnimAssetQuery_Add(AnimAsset* asset);
void AnimAssetQuery_Clear();
// Searches of the tables that ended at the cap.
uint32_t AnimTagQuery_CapHits();
