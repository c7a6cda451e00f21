// The two-child box trees over moving objects (the query tree of placed
// objects, the pickup tree, the light tree): one array of 2n - 1 BvhNode
// records for n items, root at index 0, rebuilt when membership changes and
// refitted in place once a frame otherwise. The owner names its items and
// their boxes through a BvhTreeSource; build, refit, refresh and the ray walk
// are the same for every tree.
//
//   class MySource : public BvhTreeSource { ... };   // members and boxes
//   BvhTree tree;                                    // empty, refit limit 100
//   tree.dirty = true;                               // membership changed
//   BvhTree_Refresh(&tree, &source, frameCounter);   // build or refit
//   BvhTree_RayWalk(tree, query, &hit, &visitor);    // nearest hit first
//   BvhTree_Free(&tree);                             // level reset
//
// The build splits a node's items at the centre of the node box on its
// longest axis (x when largest, else z when x > y, else y when y > z, else
// z); items whose centre lies above go to the front part (node first + 1),
// and when none does the first ceil(n / 2) items do. Such trees can be as
// deep as they have items, so the build and walk stacks start with 32
// entries on the caller's stack and grow onto the heap when a tree needs
// more.
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"

struct RayQuery;
struct RayHit;

struct BvhNode {
  Aabb bounds;
  uint32_t firstChild;    // the second child is firstChild + 1; 0 = a leaf
  void* object;           // the item of a leaf; null for an inner node or
                          // an item that left since the build
  uint32_t visibleUntil;  // frame until which the node counts as visible
};

constexpr uint32_t kBvhTreeRefitLimit = 100;

struct BvhTree {
  BvhNode* nodes = nullptr;
  uint32_t objectCount = 0;
  uint32_t nodeCount = 0;      // 2 x objectCount - 1
  uint32_t deepestLevel = 0;   // deepest build stack seen (a statistic)
  uint32_t lastRefitFrame = 0;
  uint32_t refitCount = 0;     // refits since the last build
  uint32_t refitLimit = kBvhTreeRefitLimit;
  bool dirty = false;          // membership changed: free at next refresh
  // Light tree: a build whose stack would exceed this many entries fails
  // and leaves the tree empty (0: no limit).
  uint32_t stackLimit = 0;
};

// The owner's side of a tree: which items it holds and their boxes.
class BvhTreeSource {
 public:
  virtual ~BvhTreeSource() = default;
  // The number of items Gather would write now.
  virtual uint32_t Count() = 0;
  // Writes at most `capacity` items; returns how many it wrote.
  virtual uint32_t Gather(void** items, uint32_t capacity) = 0;
  // The box of an item. `out` holds the empty box on entry; an item that
  // leaves it so adds nothing to its parents.
  virtual void GetBounds(void* item, Aabb* out) = 0;
};

// Frees the node array and zeroes the counts, the deepest level, the last
// refit frame and the refit count; the refit limit returns to 100. The
// dirty flag stays as it is.
void BvhTree_Free(BvhTree* tree);
// Frees the old tree and builds one over the source's items (none: no
// tree). False only when memory ran out; the tree is then empty.
bool BvhTree_Build(BvhTree* tree, BvhTreeSource* source);
// Recomputes every box in place from the last node to the first: a leaf
// takes its item's box (a leaf whose item left keeps its box), an inner node
// the union of its children.
void BvhTree_Refit(BvhTree* tree, BvhTreeSource* source);
// The per-frame upkeep: a dirty tree is freed (and the flag cleared); an
// existing tree is refitted once per frame, or rebuilt once refitLimit
// refits were done since its build; a missing tree is built.
void BvhTree_Refresh(BvhTree* tree, BvhTreeSource* source, uint32_t frame);
// Clears the item pointer of the leaf holding `item` (scanning from the last
// node); true when one was found.
bool BvhTree_UnhookItem(BvhTree* tree, const void* item);

// What a ray walk does with the items of the leaves it reaches.
class BvhRayVisitor {
 public:
  virtual ~BvhRayVisitor() = default;
  // The entity GUID of an item, compared with the query's ignoreGuid.
  virtual uint32_t GuidOf(void* item) = 0;
  // The walker's own filter; false skips the item.
  virtual bool Accept(void* /*item*/) { return true; }
  // The item's ray test; true when it lowered hit->distance.
  virtual bool Test(void* item, const RayQuery& query, RayHit* hit) = 0;
};

// Walks the tree along the ray, nearer boxes first, narrowing every box
// test to the best distance found so far. Leaves whose item's GUID equals a
// non-zero ignoreGuid are never tested. Returns true when any item hit.
bool BvhTree_RayWalk(const BvhTree& tree, const RayQuery& query, RayHit* hit, BvhRayVisitor* visitor);

// The entry distance of the ray segment [0, best] into a box, with per-axis
// inverse directions (0 = parallel to that axis). False on a miss.
bool BvhRay_TestBox(const Aabb& box, const Vec3& origin, const Vec3& inverse, float best, float* outEntry);
// The inverse direction of the walks: 1 / d per axis, 0 where |d| < 1e-6.
Vec3 BvhRay_InverseDirection(const Vec3& direction);

// An explicit walk or build stack: 32 entries inside the record, more on
// the heap as a deep tree needs them.
struct BvhStackEntry {
  uint32_t node;
  uint32_t first;  // build: first item; visibility walk: plane mask
  uint32_t end;    // build: end item
};
constexpr uint32_t kBvhStackInline = 32;

class BvhStack {
 public:
  BvhStack() = default;
  ~BvhStack();
  BvhStack(const BvhStack&) = delete;
  BvhStack& operator=(const BvhStack&) = delete;
  // False only when the stack could not grow (out of memory).
  bool Push(const BvhStackEntry& entry);
  bool Pop(BvhStackEntry* out) {
    if (count_ == 0) return false;
    *out = items_[--count_];
    return true;
  }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  BvhStackEntry local_[kBvhStackInline];
  BvhStackEntry* items_ = local_;
  uint32_t count_ = 0;
  uint32_t capacity_ = kBvhStackInline;
};
