/*
 * Groups objects by their set of tags, so that all members with a given set are found by one hash.
 * Adding copies the tags, sorts the copy by metadata order, hashes it and appends the object to
 * the list under that hash, then raises the tags' use counts; removing undoes this. The metadata
 * index must therefore be built before anything is added. Rules also remember their index, which
 * lets their destructor leave it.
 */
#include "foundation/tags/tag_set_index.h"

#include <new>

#include "foundation/tags/choice_rule.h"
#include "foundation/tags/metadata.h"

namespace {
void TagSetIndex_ReleaseMembers(void* value) { static_cast<TagSetMemberArray*>(value)->~TagSetMemberArray(); }
}  // namespace

// Fetching the metadata index here constructs it before this object is finished, so at exit it is
// torn down later and removals can still reach the use counts.
TagSetIndex::TagSetIndex() : metadata(MetadataIndex_Get()) {
  HashTable_Init(&sets, 1024, nullptr, sizeof(TagSetMemberArray), &TagSetIndex_ReleaseMembers);
  PairArray_Reserve(scratchPairs, 32);
}

TagSetIndex::~TagSetIndex() { HashTable_Destroy(&sets); }

TagSetIndex* TagSetIndex_Animations() {
  static TagSetIndex index;
  return &index;
}

TagSetIndex* TagSetIndex_Rules() {
  static TagSetIndex index;
  return &index;
}

namespace {
// Restores the max-heap below start, swapping the root with its larger child until neither child
// is greater; entries from n on are left alone.
void TagSetHeap_SiftDown(U32Pair* a, uint32_t start, uint32_t n) {
  uint32_t root = start;
  for (;;) {
    uint32_t child = 2 * root + 1;
    if (child >= n) return;
    if (child + 1 < n && a[child + 1].key > a[child].key) ++child;
    if (a[root].key >= a[child].key) return;
    U32Pair t = a[root];
    a[root] = a[child];
    a[child] = t;
    root = child;
  }
}
}  // namespace

// Sorts ascending by key: the loop repeatedly moves the largest key to the end of a shrinking
// heap. Keys {3, 1, 2} become {2, 1, 3} after the first swap and {1, 2, 3} after the second.
void BinaryHeap_Build(PairArray* pairs) {
  uint32_t n = pairs->count;
  U32Pair* a = pairs->items;
  if (n < 2) return;
  for (uint32_t i = n / 2; i-- > 0;) TagSetHeap_SiftDown(a, i, n);
  for (uint32_t end = n - 1; end > 0; --end) {
    U32Pair t = a[0];
    a[0] = a[end];
    a[end] = t;
    TagSetHeap_SiftDown(a, 0, end);
  }
}

// Uses the index's shared scratch array, so two sorts on one index must not overlap. The caller's
// list is changed only after every lookup and allocation has succeeded.
bool TagSetIndex_SortTags(TagSetIndex* index, IntArray* tags) {
  PairArray& pairs = index->scratchPairs;
  pairs.count = 0;
  if (!PairArray_Reserve(pairs, tags->count)) return false;
  for (uint32_t i = 0; i < tags->count; ++i) {
    const MetadataIndexEntry* e =
        static_cast<const MetadataIndexEntry*>(HashTable_Find(index->metadata, uint32_t((*tags)[i])));
    if (!e) return false;
    // The position travels with the order value, so the tag itself can be fetched after sorting.
    Array_Append(pairs, U32Pair{e->order, i});
  }
  BinaryHeap_Build(&pairs);
  IntArray sorted;
  if (!Array_Reserve(sorted, tags->count)) return false;
  for (const U32Pair& p : pairs) Array_Append(sorted, (*tags)[p.value]);
  for (uint32_t i = 0; i < tags->count; ++i) (*tags)[i] = sorted[i];
  return true;
}

// Depends on the order of the tags, so callers sort first. Each tag is fed in low byte first:
// 0x01020304 contributes 4, 3, 2, 1, with the sum wrapping at 32 bits.
uint32_t TagSet_Hash(const IntArray& tags) {
  uint32_t h = 0x9E3779B9u;
  for (uint32_t i = 0; i < tags.count; ++i) {
    uint32_t v = uint32_t(tags[i]);
    for (int b = 0; b < 4; ++b) h = h * 31u + ((v >> (8 * b)) & 0xFFu);
  }
  return h;
}

bool TagSetIndex_Add(TagSetIndex* index, void* object, const IntArray& tags, uint32_t id) {
  if (tags.count == 0) return false;
  IntArray copy;
  if (!IntArray_CopyConstruct(copy, tags)) return false;
  for (uint32_t i = 0; i < copy.count; ++i)
    if (!HashTable_Find(index->metadata, uint32_t(copy[i]))) return false;
  if (!TagSetIndex_SortTags(index, &copy)) return false;
  uint32_t h = TagSet_Hash(copy);
  // The member points to the caller's own tag list, not to the sorted copy. That list must stay
  // alive and unchanged until removal, which reads it to lower the same counts.
  TagSetMember member{object, &tags, id};
  TagSetMemberArray* members = static_cast<TagSetMemberArray*>(HashTable_Find(&index->sets, h));
  if (members) {
    // Ids are compared within this set only; the same id may stand under another tag set.
    for (const TagSetMember& m : *members)
      if (m.id == id) return false;
    if (members->count >= members->capacity &&
        !Array_Reserve(*members, members->capacity ? members->capacity * 2 : 16))
      return false;
    Array_Append(*members, member);
  } else {
    void* slot = nullptr;
    if (HashTable_InsertSlot(&index->sets, h, &slot) == index->sets.bucketCount) return false;
    members = new (slot) TagSetMemberArray();
    if (!Array_Reserve(*members, 16)) {
      // Dropping the new set keeps an empty list from being found under this hash.
      HashTable_RemoveKey(&index->sets, h);
      return false;
    }
    Array_Append(*members, member);
  }
  // Counted last, so no failure above leaves a use without a member.
  for (uint32_t i = 0; i < tags.count; ++i) Metadata_CountUse(uint32_t(tags[i]), true);
  return true;
}

namespace {
struct TagSetFindContext {
  uint32_t id;
  const void* object;
  uint32_t key = 0;
  TagSetMemberArray* members = nullptr;
  uint32_t position = 0;
};

void TagSetFind_Visit(uint32_t key, void* value, void* context) {
  TagSetFindContext* c = static_cast<TagSetFindContext*>(context);
  if (c->members) return;
  TagSetMemberArray* members = static_cast<TagSetMemberArray*>(value);
  for (uint32_t i = 0; i < members->count; ++i) {
    const TagSetMember& m = (*members)[i];
    if (m.id == c->id && (!c->object || m.object == c->object)) {
      c->key = key;
      c->members = members;
      c->position = i;
      return;
    }
  }
}
}  // namespace

// Searches every set by id instead of rehashing, so it does not depend on the metadata still
// sorting the tags as before. A null object matches on the id alone.
bool TagSetIndex_Remove(TagSetIndex* index, uint32_t objectId, const void* object) {
  TagSetFindContext c{objectId, object};
  HashTable_ForEach(&index->sets, &TagSetFind_Visit, &c);
  if (!c.members) return false;
  const IntArray* tags = (*c.members)[c.position].tags;
  for (uint32_t i = 0; i < tags->count; ++i) Metadata_CountUse(uint32_t((*tags)[i]), false);
  // The set goes with its last member, so a lookup gives null rather than an empty list. This
  // waits until the walk is over, so the table does not change under it.
  if (c.members->count == 1) {
    HashTable_RemoveKey(&index->sets, c.key);
  } else {
    Array_RemoveAt(*c.members, c.position);
  }
  return true;
}

const TagSetMemberArray* TagSetIndex_Find(const TagSetIndex* index, uint32_t hash) {
  return static_cast<const TagSetMemberArray*>(HashTable_Find(&index->sets, hash));
}

void TagSetIndex_Clear(TagSetIndex* index) { HashTable_Clear(&index->sets); }

bool TagSetIndex_AddRule(TagSetIndex* index, ChoiceRule* rule) {
  if (!TagSetIndex_Add(index, rule, rule->tags, rule->ruleId)) return false;
  rule->indexedIn = index;
  return true;
}

bool TagSetIndex_RemoveRule(TagSetIndex* index, ChoiceRule* rule) {
  // A rule that was never added, or was refused, has no index recorded and is turned away here, so
  // it cannot remove a member it does not own.
  if (rule->indexedIn != index) return false;
  rule->indexedIn = nullptr;
  return TagSetIndex_Remove(index, rule->ruleId, rule);
}

bool TagSetIndex_AddAnimation(TagSetIndex* index, void* animation, const IntArray& tags, uint32_t animationId) {
  return TagSetIndex_Add(index, animation, tags, animationId);
}

bool TagSetIndex_RemoveAnimation(TagSetIndex* index, uint32_t animationId) {
  return TagSetIndex_Remove(index, animationId);
}
