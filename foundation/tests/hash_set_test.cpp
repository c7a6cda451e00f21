#include "foundation/containers/hash_set.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/memory/heap.h"

namespace {

struct Thing {
  uint32_t id;
};

uint32_t ThingKey(const void* item) { return static_cast<const Thing*>(item)->id; }

class HashSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_ = Heap_LiveBlocks();
    ASSERT_TRUE(HashSet_Init(&set_, 8, ThingKey));
    // Ids 1, 9 and 17 share bucket 1 of 8.
    for (Thing& t : things_) ASSERT_TRUE(HashSet_Add(&set_, &t));
  }
  void TearDown() override {
    HashSet_Destroy(&set_);
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "nodes leaked or freed twice";
  }
  std::multiset<uint32_t> Walk() {
    std::multiset<uint32_t> ids;
    HashSetWalk walk(&set_);
    while (void* item = walk.Next()) ids.insert(ThingKey(item));
    return ids;
  }
  HashSet set_;
  Thing things_[5] = {{1}, {9}, {17}, {2}, {7}};
  int64_t live_ = 0;
};

TEST_F(HashSetTest, FindAddRemoveOutsideAWalk) {
  EXPECT_EQ(set_.bucketCount, 8u);
  EXPECT_EQ(set_.elementCount, 5);
  for (Thing& t : things_) EXPECT_EQ(HashSet_Find(&set_, t.id), &t);
  EXPECT_EQ(HashSet_Find(&set_, 25), nullptr);  // same bucket, absent id

  EXPECT_TRUE(HashSet_Remove(&set_, &things_[1]));  // middle of a chain
  EXPECT_FALSE(HashSet_Remove(&set_, &things_[1]));
  Thing stranger{9};
  EXPECT_FALSE(HashSet_Remove(&set_, &stranger));  // same key, other object
  EXPECT_EQ(set_.elementCount, 4);
  EXPECT_EQ(HashSet_Find(&set_, 9), nullptr);
  EXPECT_EQ(HashSet_Find(&set_, 17), &things_[2]);
  EXPECT_EQ(Walk(), (std::multiset<uint32_t>{1, 17, 2, 7}));

  // No duplicate test: the same object twice is two nodes.
  EXPECT_TRUE(HashSet_Add(&set_, &things_[0]));
  EXPECT_EQ(set_.elementCount, 5);
  EXPECT_TRUE(HashSet_Remove(&set_, &things_[0]));
  EXPECT_EQ(HashSet_Find(&set_, 1), &things_[0]);
}

TEST_F(HashSetTest, RemovalInNestedWalksIsDeferredToTheOutermost) {
  HashSet_BeginIteration(&set_);
  {
    HashSetWalk inner(&set_);
    ASSERT_NE(inner.Next(), nullptr);
    EXPECT_TRUE(HashSet_Remove(&set_, &things_[0]));
    EXPECT_TRUE(HashSet_Remove(&set_, &things_[2]));
    EXPECT_FALSE(HashSet_Remove(&set_, &things_[0]));  // already flagged
    EXPECT_EQ(HashSet_Find(&set_, 1), nullptr);
    EXPECT_EQ(set_.elementCount, 5);
  }  // the inner walk ends early: nothing purged yet
  EXPECT_EQ(set_.elementCount, 5);
  EXPECT_EQ(set_.iterationCount, 1);
  HashSet_EndIteration(&set_);
  EXPECT_EQ(set_.iterationCount, 0);
  EXPECT_EQ(set_.elementCount, 3);
  EXPECT_EQ(Walk(), (std::multiset<uint32_t>{9, 2, 7}));
}

TEST_F(HashSetTest, AWalkSurvivesRemovingEveryItemAndClearingUnderIt) {
  std::vector<uint32_t> seen;
  {
    HashSetWalk walk(&set_);
    while (void* item = walk.Next()) {
      seen.push_back(ThingKey(item));
      // Removing the current item, and others in its chain, must not
      // disturb the walk.
      for (Thing& t : things_) HashSet_Remove(&set_, &t);
    }
  }
  EXPECT_EQ(seen.size(), 1u);  // everything else was flagged before it was reached
  EXPECT_EQ(set_.elementCount, 0);

  for (Thing& t : things_) ASSERT_TRUE(HashSet_Add(&set_, &t));
  {
    HashSetWalk walk(&set_);
    ASSERT_NE(walk.Next(), nullptr);
    HashSet_Clear(&set_);
    EXPECT_EQ(walk.Next(), nullptr);
    EXPECT_EQ(HashSet_Find(&set_, 2), nullptr);
  }
  EXPECT_EQ(set_.elementCount, 0);
  EXPECT_EQ(Walk().size(), 0u);
}

TEST_F(HashSetTest, TheNoneIdIsFoundOnlyWhenTheOptionAllowsIt) {
  Thing none{kHashSetNoneId};
  ASSERT_TRUE(HashSet_Add(&set_, &none));
  EXPECT_EQ(HashSet_Find(&set_, kHashSetNoneId), nullptr);
  set_.option = 1;
  EXPECT_EQ(HashSet_Find(&set_, kHashSetNoneId), &none);
  EXPECT_EQ(HashSet_Find(&set_, 7), &things_[4]);
  EXPECT_TRUE(HashSet_Remove(&set_, &none));  // removal goes by pointer either way
}

TEST(HashSetInit, RoundsBucketsToAPowerOfTwo) {
  HashSet set;
  ASSERT_TRUE(HashSet_Init(&set, 100, ThingKey));
  EXPECT_EQ(set.bucketCount, 128u);
  Thing t{1000};
  ASSERT_TRUE(HashSet_Add(&set, &t));
  EXPECT_EQ(HashSet_Find(&set, 1000), &t);
  HashSet_Destroy(&set);

  ASSERT_TRUE(HashSet_Init(&set, 0, ThingKey));
  EXPECT_EQ(set.bucketCount, 1u);
  HashSet_Destroy(&set);
}

}  // namespace

// The key index answers as the chains do: a set with it and one without,
// put through the same adds (duplicate keys too), removals inside and
// outside walks and clears, find the same items and the same first nodes
// for every key, while the index grows and keys leave its runs.
TEST(HashSetIndex, AnswersAsTheChainsThroughGrowthRemovalsAndClears) {
  const int64_t live = Heap_LiveBlocks();
  {
    HashSet plain, indexed;
    ASSERT_TRUE(HashSet_Init(&plain, 4, ThingKey));
    ASSERT_TRUE(HashSet_Init(&indexed, 4, ThingKey));
    HashSet_EnableIndex(&indexed);
    std::vector<Thing> things(600);
    // 97 keys, each held by several things; spread so that their slots collide.
    for (size_t i = 0; i < things.size(); ++i) things[i].id = uint32_t((i * 7919u) % 97u) * 1000u + 3u;
    std::vector<Thing*> held;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    auto agree = [&] {
      for (uint32_t key = 3; key < 97000; key += 1000) {
        ASSERT_EQ(HashSet_Find(&indexed, key), HashSet_Find(&plain, key)) << "key " << key;
        const HashSetNode* a = HashSet_FirstNodeOf(&indexed, key);
        const HashSetNode* b = HashSet_FirstNodeOf(&plain, key);
        ASSERT_EQ(a ? a->item : nullptr, b ? b->item : nullptr) << "key " << key;
      }
    };
    for (int round = 0; round < 6; ++round) {
      for (int step = 0; step < 400; ++step) {
        if (held.size() < 40 || next() % 2 != 0) {
          Thing* t = &things[next() % things.size()];
          ASSERT_TRUE(HashSet_Add(&plain, t));
          ASSERT_TRUE(HashSet_Add(&indexed, t));
          held.push_back(t);
        } else {
          const size_t k = next() % held.size();
          EXPECT_TRUE(HashSet_Remove(&plain, held[k]));
          EXPECT_TRUE(HashSet_Remove(&indexed, held[k]));
          held.erase(held.begin() + std::ptrdiff_t(k));
        }
      }
      agree();
      {
        // Removals during a walk are flags until it ends.
        HashSetWalk a(&plain), b(&indexed);
        for (size_t k = 0; k < held.size(); k += 3) {
          EXPECT_TRUE(HashSet_Remove(&plain, held[k]));
          EXPECT_TRUE(HashSet_Remove(&indexed, held[k]));
        }
        agree();
      }
      for (size_t k = 0; k < held.size(); k += 3) held[k] = nullptr;
      std::erase(held, nullptr);
      agree();
      if (round == 3) {
        {
          HashSetWalk a(&plain), b(&indexed);
          HashSet_Clear(&plain);
          HashSet_Clear(&indexed);
          agree();
        }
        held.clear();
        agree();
      }
    }
    EXPECT_EQ(indexed.elementCount, plain.elementCount);
    HashSet_Destroy(&plain);
    HashSet_Destroy(&indexed);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live) << "nodes or index leaked";
}

// A set whose nodes come from blocks answers as one whose nodes come from the
// heap through adds spanning several blocks, removals inside and outside
// walks and clears (a walk still open over a clear too); a node it frees is
// the next one it hands out, and destroying it leaves the heap as it was.
TEST(HashSetNodeBlocks, AnswerAsHeapNodesAndReuseFreedNodes) {
  const int64_t live = Heap_LiveBlocks();
  {
    HashSet plain, blocks;
    ASSERT_TRUE(HashSet_Init(&plain, 16, ThingKey));
    ASSERT_TRUE(HashSet_Init(&blocks, 16, ThingKey));
    HashSet_UseNodeBlocks(&blocks);
    std::vector<Thing> things(3 * kHashSetNodesPerBlock + 5);
    for (size_t i = 0; i < things.size(); ++i) things[i].id = uint32_t(i % 50);  // keys held several times
    auto agree = [&] {
      ASSERT_EQ(blocks.elementCount, plain.elementCount);
      for (uint32_t key = 0; key < 52; ++key) ASSERT_EQ(HashSet_Find(&blocks, key), HashSet_Find(&plain, key));
      std::multiset<const void*> a, b;
      {
        HashSetWalk wa(&plain), wb(&blocks);
        while (void* item = wa.Next()) a.insert(item);
        while (void* item = wb.Next()) b.insert(item);
      }
      ASSERT_EQ(a, b);
    };
    for (int round = 0; round < 3; ++round) {
      for (Thing& t : things) {
        ASSERT_TRUE(HashSet_Add(&plain, &t));
        ASSERT_TRUE(HashSet_Add(&blocks, &t));
      }
      agree();
      for (size_t i = 0; i < things.size(); i += 4) {
        EXPECT_TRUE(HashSet_Remove(&plain, &things[i]));
        EXPECT_TRUE(HashSet_Remove(&blocks, &things[i]));
      }
      agree();
      {
        HashSetWalk wa(&plain), wb(&blocks);
        for (size_t i = 1; i < things.size(); i += 4) {
          EXPECT_TRUE(HashSet_Remove(&plain, &things[i]));
          EXPECT_TRUE(HashSet_Remove(&blocks, &things[i]));
        }
        EXPECT_EQ(HashSet_Find(&blocks, things[1].id), HashSet_Find(&plain, things[1].id));
        EXPECT_EQ(blocks.elementCount, plain.elementCount);  // flagged nodes still count
      }
      agree();
      // The node freed last is the next one handed out.
      Thing first{51}, second{51};
      ASSERT_TRUE(HashSet_Add(&blocks, &first));
      const HashSetNode* node = HashSet_FirstNodeOf(&blocks, 51);
      ASSERT_TRUE(HashSet_Remove(&blocks, &first));
      ASSERT_TRUE(HashSet_Add(&blocks, &second));
      EXPECT_EQ(HashSet_FirstNodeOf(&blocks, 51), node);
      ASSERT_TRUE(HashSet_Remove(&blocks, &second));
      agree();
      {
        HashSetWalk wa(&plain), wb(&blocks);
        HashSet_Clear(&plain);
        HashSet_Clear(&blocks);
        EXPECT_EQ(wb.Next(), nullptr);
      }
      agree();
    }
    HashSet_Destroy(&plain);
    HashSet_Destroy(&blocks);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live) << "node blocks leaked or freed twice";
}
