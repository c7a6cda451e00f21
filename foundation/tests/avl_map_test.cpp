/*
 * Tests three ordered maps with 32-bit keys: one holding plain pointers, one holding named variant
 * records and one holding records of a size chosen at run time. Results are judged by a structure
 * check of the tree, a std::set used as a model and the number of live heap blocks. The rule
 * behind many tests is that a running walk or an open snapshot freezes the map: inserts are
 * refused and removals are queued until the last one ends. Lookups go on into maps linked through
 * next, but changes stay within one map.
 */
#include "foundation/containers/avl_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "foundation/containers/avl_record_map.h"
#include "foundation/containers/avl_wide_map.h"
#include "foundation/memory/heap.h"

namespace {

// Turns a number into a pointer-sized value that is compared but never dereferenced.
void* V(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Checks order, stored heights and balances and the AVL bound; returns the
// subtree height.
int CheckSubtree(const AvlMapNode* n, uint64_t lo, uint64_t hi, bool balanced, int* nodes) {
  if (!n) return 0;
  ++*nodes;
  EXPECT_GE(n->key, lo);
  EXPECT_LE(n->key, hi);
  // The bounds are 64 bits wide so that the one above key 0xFFFFFFFF becomes 0x100000000 instead
  // of wrapping to 0.
  int l = CheckSubtree(n->left, lo, uint64_t(n->key) - 1, balanced, nodes);
  int r = CheckSubtree(n->right, uint64_t(n->key) + 1, hi, balanced, nodes);
  // Without balancing the nodes keep the height of a leaf, so the stored numbers mean nothing and
  // only the key order is checked.
  if (balanced) {
    EXPECT_EQ(n->height, 1 + std::max(l, r)) << "key " << n->key;
    EXPECT_EQ(n->balance, r - l) << "key " << n->key;
    EXPECT_LE(std::abs(r - l), 1) << "key " << n->key;
  }
  // Returns the measured height, not the stored one, so a wrong stored height cannot hide an error
  // further up. The recursion goes as deep as the tree, which rules this check out for very long
  // chains.
  return 1 + std::max(l, r);
}

int CheckMap(const AvlMap& m) {
  int nodes = 0;
  int h = CheckSubtree(m.root, 0, 0xFFFFFFFFull, m.balancing != 0, &nodes);
  // Catches a count that has drifted from the nodes really linked.
  EXPECT_EQ(nodes, m.count);
  return h;
}

// Reading the snapshot to its end also releases it, so the map accepts changes again when this
// returns.
std::vector<uint32_t> KeysInOrder(AvlMap* m) {
  std::vector<uint32_t> keys;
  AvlMapSnapshot s;
  AvlMapSnapshot_Take(&s, m);
  while (AvlMapNode* n = AvlMapSnapshot_Next(&s)) keys.push_back(n->key);
  return keys;
}

// Gives each test a fresh map and checks that destroying it brings the heap back to where it was.
// Other maps that a test creates must be destroyed by that test, or the check counts them as
// leaks.
class AvlMapTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = Heap_LiveBlocks(); }
  void TearDown() override {
    AvlMap_Destroy(&map_);
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "the map leaked or freed twice";
  }
  void Fill(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) ASSERT_NE(AvlMap_Insert(&map_, k, V(k * 10)), nullptr) << k;
  }
  AvlMap map_;
  int64_t live_ = 0;
};

TEST_F(AvlMapTest, ShapeAfterSmallInsertions) {
  struct Case {
    std::vector<uint32_t> keys;
    bool balancing;
    uint32_t root, left, right;  // 0 = no child
    int height;
  };
  const Case cases[] = {
      {{1, 2, 3}, true, 2, 1, 3, 2},   // right-right: single rotation
      {{3, 1, 2}, true, 2, 1, 3, 2},   // left-right: double rotation
      {{1, 3, 2}, true, 2, 1, 3, 2},   // right-left
      {{3, 2, 1}, true, 2, 1, 3, 2},   // left-left
      {{1, 2, 3}, false, 1, 0, 2, 3},  // plain tree: a chain
  };
  for (const Case& c : cases) {
    AvlMap m;
    AvlMap_Init(&m, c.balancing);
    for (uint32_t k : c.keys) ASSERT_NE(AvlMap_Insert(&m, k, V(k)), nullptr);
    ASSERT_NE(m.root, nullptr);
    EXPECT_EQ(m.root->key, c.root);
    EXPECT_EQ(m.root->left ? m.root->left->key : 0u, c.left);
    EXPECT_EQ(m.root->right ? m.root->right->key : 0u, c.right);
    EXPECT_EQ(CheckMap(m), c.height);
    // The stored height is compared only with balancing on; in the plain chain the root still has
    // the height of a leaf, not 3.
    if (c.balancing) {
      EXPECT_EQ(m.root->height, c.height);
    }
    EXPECT_EQ(KeysInOrder(&m), (std::vector<uint32_t>{1, 2, 3}));
    for (uint32_t k : c.keys) {
      void** slot = AvlMap_Find(&m, k);
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(*slot, V(k));
    }
    AvlMap_Destroy(&m);
  }
}

TEST_F(AvlMapTest, RandomInsertRemoveKeepsInvariants) {
  std::mt19937 rng(7);
  std::set<uint32_t> model;
  for (int i = 0; i < 4000; ++i) {
    // Draws from 600 values in each half of the unsigned range, so keys repeat often and both
    // refused inserts and real removals occur. The high bit would expose a signed comparison.
    uint32_t k = rng() % 600 + (rng() & 1 ? 0x80000000u : 0u);
    if (rng() % 3) {
      bool fresh = model.insert(k).second;
      // Insert gives null for a key already present, just when the model reports that it added
      // nothing.
      EXPECT_EQ(AvlMap_Insert(&map_, k, V(k)) != nullptr, fresh);
    } else {
      EXPECT_EQ(AvlMap_Remove(&map_, k), model.erase(k) == 1);
    }
    if (i % 500 == 0) CheckMap(map_);
  }
  CheckMap(map_);
  EXPECT_EQ(KeysInOrder(&map_), std::vector<uint32_t>(model.begin(), model.end()));
}

TEST_F(AvlMapTest, PresentKeyKeepsFirstValueAndKeysAreUnsigned) {
  Fill({0x7FFFFFFF, 0x80000000, 1});
  // The refused insert must not replace the value either, so the lookup still finds the 10 stored
  // by Fill.
  EXPECT_EQ(AvlMap_Insert(&map_, 1, V(99)), nullptr);
  EXPECT_EQ(*AvlMap_Find(&map_, 1), V(10));
  EXPECT_EQ(map_.count, 3);
  // Compared as signed numbers, 0x80000000 would come first.
  EXPECT_EQ(KeysInOrder(&map_), (std::vector<uint32_t>{1, 0x7FFFFFFF, 0x80000000}));
  EXPECT_FALSE(AvlMap_Remove(&map_, 42));
  EXPECT_TRUE(AvlMap_Remove(&map_, 0x80000000));
  EXPECT_EQ(AvlMap_Find(&map_, 0x80000000), nullptr);
}

TEST_F(AvlMapTest, WalksArePostOrderAndVisitUntilStops) {
  Fill({4, 2, 6, 1, 3, 5, 7});
  std::vector<uint32_t> seen;
  // A node is handed over after both of its subtrees: 1 and 3 before 2, then 5 and 7 before 6, and
  // the root 4 last.
  AvlMap_ForEachAll(&map_, [](uint32_t k, void**, void* ctx) {
    static_cast<std::vector<uint32_t>*>(ctx)->push_back(k);
  }, &seen);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3, 2, 5, 7, 6, 4}));

  seen.clear();
  // Returning false at key 2 ends the whole walk, not just that subtree, and the function passes
  // the false on.
  bool all = AvlMap_VisitUntil(&map_, map_.root, [](uint32_t k, void**, void* ctx) {
    static_cast<std::vector<uint32_t>*>(ctx)->push_back(k);
    return k != 2;
  }, &seen);
  EXPECT_FALSE(all);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 3, 2}));
  EXPECT_TRUE(AvlMap_VisitUntil(&map_, map_.root, [](uint32_t, void**, void*) { return true; }));
}

// Carries state into the callbacks. They are plain function pointers, so their lambdas cannot
// capture and everything passes through the void pointer.
struct WalkCtx {
  AvlMap* map;
  uint32_t victim;
  bool removeResult = false;
  bool foundInside = false;
  bool insertRefused = false;
  int nestedWalks = 0;
};

TEST_F(AvlMapTest, RemovalDuringWalkIsDeferredEvenWhenRepeatedAndNested) {
  Fill({10, 20, 30, 40, 50});
  WalkCtx ctx{&map_, 30};
  AvlMap_ForEachAll(&map_, [](uint32_t k, void**, void* p) {
    auto* c = static_cast<WalkCtx*>(p);
    // 10 is the leftmost leaf and comes first in post-order, so every request below is made while
    // the rest of the walk is still ahead.
    if (k == 10) {
      // Every node asked for removal, some twice: more requests than the
      // queue's first room, so it has to grow.
      for (uint32_t key : {30u, 30u, 10u, 20u, 40u, 50u, 30u, 99u})
        c->removeResult = AvlMap_Remove(c->map, key);
      // Asked for removal three times by now, but the node must remain until the walk ends.
      c->foundInside = AvlMap_Find(c->map, 30) != nullptr;
      c->insertRefused = AvlMap_Insert(c->map, 60, V(1)) == nullptr;
      // A nested walk ends before the outer one: removals must stay queued.
      AvlMap_ForEachAll(c->map, [](uint32_t, void**, void* q) {
        ++static_cast<WalkCtx*>(q)->nestedWalks;
      }, c);
      c->foundInside = c->foundInside && AvlMap_Find(c->map, 50) != nullptr;
    }
  }, &ctx);
  // Holds the answer to the last request, key 99, which the map does not contain. During a walk a
  // request is merely queued, and that counts as success.
  EXPECT_TRUE(ctx.removeResult);
  EXPECT_TRUE(ctx.foundInside);
  EXPECT_TRUE(ctx.insertRefused);
  EXPECT_EQ(ctx.nestedWalks, 5);
  // Applying the queue removed each node once; the repeated keys and the unknown 99 did no harm.
  EXPECT_EQ(map_.count, 0);
  EXPECT_EQ(map_.root, nullptr);
  EXPECT_EQ(map_.queueLength, 0u);
  // The queue's storage is given back once it has been worked off.
  EXPECT_EQ(map_.removalQueue, nullptr);
  EXPECT_NE(AvlMap_Insert(&map_, 60, V(1)), nullptr);
}

TEST_F(AvlMapTest, SnapshotsDeferRemovalUntilTheLastIsReleased) {
  Fill({1, 2, 3, 4});
  AvlMapSnapshot a, b;
  AvlMapSnapshot_Take(&a, &map_);
  AvlMapSnapshot_Take(&b, &map_);
  ASSERT_TRUE(a.taken && b.taken);
  EXPECT_EQ(a.capacity, 4u);
  EXPECT_EQ(AvlMap_Insert(&map_, 9, V(9)), nullptr);
  std::vector<uint32_t> seen;
  while (AvlMapNode* n = AvlMapSnapshot_Next(&a)) {
    seen.push_back(n->key);
    // The snapshot holds pointers to the nodes, so freeing one here would leave it with a dangling
    // pointer.
    EXPECT_TRUE(AvlMap_Remove(&map_, n->key));  // queued: the node stays valid
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_FALSE(a.taken);  // reaching the end released it
  // a has ended, but b is still open, so the four removals wait.
  EXPECT_EQ(map_.count, 4);
  EXPECT_NE(AvlMap_Find(&map_, 2), nullptr);
  AvlMapSnapshot_Release(&a);  // a second release changes nothing
  // If the second release had counted, this would be 0 and the nodes that b still points to would
  // be gone.
  EXPECT_EQ(map_.iterationCount, 1u);

  ASSERT_NE(AvlMapSnapshot_Next(&b), nullptr);  // left early
  // A snapshot left before its end must be released by hand. As the last one open, this release
  // carries out the queued removals.
  AvlMapSnapshot_Release(&b);
  EXPECT_EQ(map_.iterationCount, 0u);
  EXPECT_EQ(map_.count, 0);
  EXPECT_NE(AvlMap_Insert(&map_, 9, V(9)), nullptr);
}

TEST_F(AvlMapTest, EmptyMapGivesAnEmptySnapshot) {
  AvlMapSnapshot s;
  AvlMapSnapshot_Take(&s, &map_);
  // Nothing is taken from an empty map, so it is not frozen and needs no release before the insert
  // below.
  EXPECT_FALSE(s.taken);
  EXPECT_EQ(AvlMapSnapshot_Next(&s), nullptr);
  AvlMapSnapshot_Release(&s);
  EXPECT_EQ(map_.iterationCount, 0u);
  EXPECT_NE(AvlMap_Insert(&map_, 1, V(1)), nullptr);
}

TEST_F(AvlMapTest, LookupsFollowTheNextMapButChangesDoNot) {
  AvlMap second, third;
  AvlMap_Insert(&second, 5, V(50));
  AvlMap_Insert(&third, 6, V(60));
  // Lookups try map_ first, then second, then third.
  map_.next = &second;
  second.next = &third;
  Fill({1});
  ASSERT_NE(AvlMap_Find(&map_, 6), nullptr);
  EXPECT_EQ(*AvlMap_Find(&map_, 6), V(60));
  EXPECT_EQ(*AvlMap_Find(&map_, 5), V(50));
  EXPECT_FALSE(AvlMap_Remove(&map_, 5));
  // The insert looks only at the map's own nodes, so key 5 is accepted although second has it, and
  // from then on it hides the value 50.
  EXPECT_NE(AvlMap_Insert(&map_, 5, V(7)), nullptr);  // own nodes only
  EXPECT_EQ(*AvlMap_Find(&map_, 5), V(7));
  EXPECT_EQ(second.count, 1);
  // Each map owns just its own nodes, so the linked ones are destroyed separately.
  AvlMap_Destroy(&second);
  AvlMap_Destroy(&third);
}

TEST_F(AvlMapTest, DeepUnbalancedChainIsWalkedAndFreedWithoutRecursion) {
  AvlMap_Init(&map_, false);
  // Keys in ascending order make a chain; each node is linked at the tail
  // directly so building it stays linear.
  const uint32_t n = 200000;
  ASSERT_NE(AvlMap_Insert(&map_, 0, V(0)), nullptr);
  AvlMapNode* tail = map_.root;
  for (uint32_t k = 1; k < n; ++k) {
    // The node must come from the same heap as the map's own, because the map frees it later.
    auto* node = static_cast<AvlMapNode*>(Heap_Alloc(sizeof(AvlMapNode)));
    ASSERT_NE(node, nullptr);
    node->key = k;
    node->value = V(k);
    ASSERT_EQ(AvlMap_InsertNode(&map_, &tail->right, node), node);
    // AvlMap_InsertNode links the node without counting it, so the count is kept up here.
    ++map_.count;
    tail = node;
  }
  uint64_t sum = 0;
  AvlMap_ForEachAll(&map_, [](uint32_t k, void**, void* ctx) { *static_cast<uint64_t*>(ctx) += k; },
                    &sum);
  // The sum is 19,999,900,000, more than 32 bits can hold, so n is widened before the
  // multiplication.
  EXPECT_EQ(sum, uint64_t(n) * (n - 1) / 2);
  EXPECT_EQ(KeysInOrder(&map_).size(), n);
  // Takes a node from the middle of the chain; the last key must still be reachable afterwards.
  EXPECT_TRUE(AvlMap_Remove(&map_, n / 2));
  EXPECT_EQ(AvlMap_Find(&map_, n / 2), nullptr);
  EXPECT_NE(AvlMap_Find(&map_, n - 1), nullptr);
}

TEST_F(AvlMapTest, WalksDoNotTrustStoredHeightsForTheirDepth) {
  // A chain built while balancing was off keeps leaf heights; switching
  // balancing on afterwards must not make walks stop part-way down it.
  AvlMap_Init(&map_, false);
  const uint32_t n = 300;
  for (uint32_t k = 0; k < n; ++k) ASSERT_NE(AvlMap_Insert(&map_, k, V(k)), nullptr);
  // Set directly instead of through AvlMap_Init, so the nodes and their leaf heights stay as they
  // are.
  map_.balancing = 1;
  uint32_t visited = 0;
  AvlMap_ForEachAll(&map_, [](uint32_t, void**, void* ctx) { ++*static_cast<uint32_t*>(ctx); },
                    &visited);
  EXPECT_EQ(visited, n);
  EXPECT_TRUE(AvlMap_VisitUntil(&map_, map_.root, [](uint32_t, void**, void*) { return true; }));
  EXPECT_EQ(KeysInOrder(&map_).size(), n);
}

TEST_F(AvlMapTest, FailedAllocationLeavesTheMapUnchanged) {
  Fill({1, 2});
  // Makes the very next allocation fail. The -1 below switches this off again; left on, it would
  // also break whatever allocates afterwards.
  Heap_FailAfter(0);
  EXPECT_EQ(AvlMap_Insert(&map_, 3, V(3)), nullptr);
  Heap_FailAfter(-1);
  EXPECT_EQ(map_.count, 2);
  EXPECT_EQ(AvlMap_Find(&map_, 3), nullptr);
  CheckMap(map_);
}

}  // namespace

// ---- Record maps --------------------------------------------------------------

namespace {

// The map stores its own copy of the record, so the local value is released at the end.
void AddRecord(AvlRecordMap* map, uint32_t key, int32_t value, const char* name) {
  NamedValue rec;
  VariantPtr_SetInt(&rec.value, value);
  String_Assign(&rec.name, name);
  ASSERT_NE(AvlRecordMap_Insert(map, key, &rec), nullptr);
  VariantPtr_Release(&rec.value);
}

// Gives -1 when the key is absent and -2 when the record is there but does not hold an int, so the
// two failures can be told apart.
int32_t IntAt(const AvlRecordMap* map, uint32_t key) {
  NamedValue* rec = AvlRecordMap_Find(map, key);
  if (!rec) return -1;
  const VariantInt* v = Variant_Cast<VariantInt>(rec->value.value);
  return v ? v->payload : -2;
}

TEST(AvlRecordMapTest, InsertStoresACopyAndAssignCopiesDeeply) {
  AvlRecordMap a, b;
  AddRecord(&a, 1, 10, "one");
  AddRecord(&a, 2, 20, "two");
  AddRecord(&a, 3, 30, "three");
  EXPECT_EQ(IntAt(&a, 2), 20);
  EXPECT_STREQ(String_Text(&AvlRecordMap_Find(&a, 3)->name), "three");

  AddRecord(&b, 9, 90, "nine");
  // Replaces the content: key 9, which b held before, is gone, and the count is that of a.
  ASSERT_TRUE(AvlRecordMap_Assign(&b, &a));
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(AvlRecordMap_Find(&b, 9), nullptr);
  // The copy owns its own values and names.
  NamedValue* inA = AvlRecordMap_Find(&a, 2);
  NamedValue* inB = AvlRecordMap_Find(&b, 2);
  EXPECT_NE(inA->value.value, inB->value.value);
  EXPECT_NE(inA->name.data, inB->name.data);
  // Changes the record in a only; the 20 still found in b shows that the variant is not shared.
  VariantPtr_SetInt(&inA->value, 21);
  EXPECT_EQ(IntAt(&b, 2), 20);

  // Destroying the source first proves that the copy does not lean on its storage.
  AvlRecordMap_Destroy(&a);
  EXPECT_EQ(IntAt(&b, 1), 10);
  EXPECT_STREQ(String_Text(&AvlRecordMap_Find(&b, 1)->name), "one");
  AvlRecordMap_Destroy(&b);
}

TEST(AvlRecordMapTest, AssignOntoItselfKeepsTheRecords) {
  AvlRecordMap a;
  AddRecord(&a, 5, 50, "five");
  AddRecord(&a, 6, 60, "six");
  // Clearing the target before copying would destroy the source here, so self-assignment has to
  // keep the records.
  EXPECT_TRUE(AvlRecordMap_Assign(&a, &a));
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(IntAt(&a, 5), 50);
  EXPECT_STREQ(String_Text(&AvlRecordMap_Find(&a, 6)->name), "six");
  AvlRecordMap_Destroy(&a);
}

TEST(AvlRecordMapTest, RemovalDuringAWalkIsQueuedAndFreesTheRecordOnce) {
  int64_t live = Heap_LiveBlocks();
  AvlRecordMap a;
  AddRecord(&a, 1, 10, "one");
  AddRecord(&a, 2, 20, "two");
  AvlRecordMapSnapshot s;
  AvlRecordMapSnapshot_Take(&s, &a);
  NamedValue rec;
  EXPECT_EQ(AvlRecordMap_Insert(&a, 3, &rec), nullptr);  // refused while iterated
  AvlRecordMap other;
  EXPECT_FALSE(AvlRecordMap_Assign(&a, &other));        // refused too
  // The call that finds the end releases the snapshot and so applies the queued removals, which is
  // why the count below is already 0.
  while (AvlRecordMapNode* n = AvlRecordMapSnapshot_Next(&s)) {
    EXPECT_TRUE(AvlRecordMap_Remove(&a, n->key));
    // The same key is queued twice, yet its record must be freed once; the heap check at the end
    // covers both a leak and a double free.
    EXPECT_TRUE(AvlRecordMap_Remove(&a, n->key));
    EXPECT_EQ(IntAt(&a, n->key), int32_t(n->key * 10));
  }
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(AvlRecordMap_Find(&a, 1), nullptr);
  AvlRecordMap_Destroy(&a);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

}  // namespace

// ---- Wide maps ------------------------------------------------------------------

namespace {

// 32 bytes, the record size passed to AvlWideMap_Init. The first and last words are filled, so a
// copy that stops short shows up.
struct Wide {
  uint32_t words[8];
};

TEST(AvlWideMapTest, RecordsAreCopiedFoundAlongTheChainAndCleared) {
  int64_t live = Heap_LiveBlocks();
  AvlWideMap first, second;
  AvlWideMap_Init(&first, sizeof(Wide), true);
  AvlWideMap_Init(&second, sizeof(Wide), true);
  first.next = &second;
  Wide w{};
  for (uint32_t k = 1; k <= 20; ++k) {
    w.words[0] = k;
    w.words[7] = ~k;
    // Odd keys go to the first map and even ones to the second. w is reused on every turn, so the
    // maps must copy it on insert.
    ASSERT_NE(AvlWideMap_Insert(k % 2 ? &first : &second, k, &w), nullptr);
  }
  w.words[7] = 0;
  // w now ends in 0, but the stored record must keep ~3, as checked below.
  EXPECT_EQ(AvlWideMap_Insert(&first, 3, &w), nullptr);  // present
  auto* found = static_cast<Wide*>(Tree_FindU32Wide(&first, 8));  // in the next map
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->words[0], 8u);
  EXPECT_EQ(found->words[7], ~8u);
  EXPECT_EQ(static_cast<Wide*>(Tree_FindU32Wide(&first, 3))->words[7], ~3u);
  EXPECT_EQ(Tree_FindU32Wide(&first, 21), nullptr);

  AvlWideMap_ForEachAll(&first, [](uint32_t k, void*, void* ctx) {
    // Called during the walk, so the removals are queued and take effect when it ends.
    EXPECT_TRUE(AvlWideMap_Remove(static_cast<AvlWideMap*>(ctx), k));
  }, &first);
  EXPECT_EQ(first.count, 0);
  // The first map is empty, yet the lookup still passes through it to the second.
  EXPECT_NE(Tree_FindU32Wide(&first, 2), nullptr);

  AvlTree32_Clear(&second);
  EXPECT_EQ(second.count, 0);
  // With both maps empty the chain has nothing left to find, so clearing must have unlinked the
  // nodes as well as freed them.
  EXPECT_EQ(Tree_FindU32Wide(&first, 2), nullptr);
  AvlTree32_Clear(&first);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

}  // namespace
