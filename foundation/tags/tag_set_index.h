// The tag-set index: groups objects (choice rules, animations) by the set of
// metadata tags they carry, so an owner finds every object made for one
// combination. The set is the tag list sorted by the tags' order values,
// hashed as bytes; each object counts one use of each of its tags in the
// metadata index while it is indexed.
//
//   TagSetIndex_AddRule(TagSetIndex_Rules(), rule);     // false: not indexed
//   const TagSetMemberArray* same = TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(sortedTags));
//   TagSetIndex_RemoveRule(TagSetIndex_Rules(), rule);
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/hash_table.h"

class ChoiceRule;

// One indexed object: what it is, the tag list it carries (owned by the
// object) and its id (rule id or animation id).
struct TagSetMember {
  void* object;
  const IntArray* tags;
  uint32_t id;
};
using TagSetMemberArray = Array<TagSetMember>;

class TagSetIndex {
 public:
  TagSetIndex();
  virtual ~TagSetIndex();
  TagSetIndex(const TagSetIndex&) = delete;
  TagSetIndex& operator=(const TagSetIndex&) = delete;

  HashTable* metadata;  // the metadata index (the same for both indexes)
  HashTable sets;       // 1024 buckets: tag-set hash -> TagSetMemberArray
  PairArray scratchPairs;
};

// The two global indexes.
TagSetIndex* TagSetIndex_Animations();
TagSetIndex* TagSetIndex_Rules();

// Sorts pairs by key, ascending as unsigned numbers (heap sort; equal keys in
// no particular order).
void BinaryHeap_Build(PairArray* pairs);
// Rewrites tags in ascending order of their order values. False, list
// unchanged, when a tag has no metadata entry (or no memory).
bool TagSetIndex_SortTags(TagSetIndex* index, IntArray* tags);
// h = 0x9E3779B9, then h = h * 31 + byte over the list's little-endian bytes.
uint32_t TagSet_Hash(const IntArray& tags);

// Adds object under the set of its tags (copied and sorted). Nothing happens
// (false) for an empty list, a tag without metadata entry, an object of the
// same id already in the entry, or no memory. When it was added, each tag's
// use count grows.
bool TagSetIndex_Add(TagSetIndex* index, void* object, const IntArray& tags, uint32_t id);
// Removes the first indexed object of that id (and, when `object` is given,
// that very object), drops its tags' use counts and the entry once empty.
// False when no such object is indexed.
bool TagSetIndex_Remove(TagSetIndex* index, uint32_t objectId, const void* object = nullptr);
// The entry of a tag-set hash, or null.
const TagSetMemberArray* TagSetIndex_Find(const TagSetIndex* index, uint32_t hash);
// Removes every entry (the objects are not touched).
void TagSetIndex_Clear(TagSetIndex* index);

bool TagSetIndex_AddRule(TagSetIndex* index, ChoiceRule* rule);
bool TagSetIndex_RemoveRule(TagSetIndex* index, ChoiceRule* rule);
bool TagSetIndex_AddAnimation(TagSetIndex* index, void* animation, const IntArray& tags, uint32_t animationId);
bool TagSetIndex_RemoveAnimation(TagSetIndex* index, uint32_t animationId);
