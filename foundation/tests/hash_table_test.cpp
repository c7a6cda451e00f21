#include "foundation/containers/hash_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "foundation/memory/allocator.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {

void* TableValue(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Records what goes through it and can refuse nodes.
class TableTestAllocator : public Allocator {
 public:
  void* AllocNode(uint64_t size) override {
    if (refuseNodes) return nullptr;
    ++nodes;
    lastNodeSize = size;
    return Heap_Alloc(size);
  }
  void FreeNode(void* node) override {
    --nodes;
    Heap_Free(node);
  }
  void* AllocArray(uint64_t elementSize, uint64_t count) override {
    ++arrays;
    lastArrayCount = count;
    EXPECT_EQ(elementSize, 8u);
    return Heap_AllocArray(elementSize, count);
  }
  void FreeArray(void* items) override {
    --arrays;
    Heap_Free(items);
  }
  int nodes = 0, arrays = 0;
  uint64_t lastNodeSize = 0, lastArrayCount = 0;
  bool refuseNodes = false;
};

TEST(HashTableTest, InsertFindRemoveAcrossOneChain) {
  int64_t live = Heap_LiveBlocks();
  HashTable t;
  ASSERT_TRUE(HashTable_Init(&t, 16));
  // 3, 19 and 35 share bucket 3.
  EXPECT_EQ(HashTable_Insert(&t, 3, TableValue(30)), 3u);
  EXPECT_EQ(HashTable_Insert(&t, 19, TableValue(190)), 3u);
  EXPECT_EQ(HashTable_Insert(&t, 35, TableValue(350)), 3u);
  EXPECT_EQ(HashTable_Insert(&t, 0xFFFFFFFF, TableValue(1)), 15u);
  EXPECT_EQ(t.entryCount, 4);

  EXPECT_EQ(HashTable_Insert(&t, 19, TableValue(999)), t.bucketCount);  // present: old value stays
  EXPECT_EQ(HashTable_FindValue(&t, 19), TableValue(190));
  EXPECT_EQ(HashTable_FindValue(&t, 51), nullptr);
  EXPECT_EQ(HashTable_Find(&t, 51), nullptr);

  EXPECT_TRUE(HashTable_RemoveKey(&t, 19));
  EXPECT_FALSE(HashTable_RemoveKey(&t, 19));
  EXPECT_EQ(HashTable_FindValue(&t, 3), TableValue(30));
  EXPECT_EQ(HashTable_FindValue(&t, 35), TableValue(350));
  EXPECT_EQ(t.entryCount, 3);

  std::set<uint32_t> keys;
  HashTable_ForEach(&t, [](uint32_t k, void*, void* ctx) {
    static_cast<std::set<uint32_t>*>(ctx)->insert(k);
  }, &keys);
  EXPECT_EQ(keys, (std::set<uint32_t>{3, 35, 0xFFFFFFFF}));

  HashTable_Destroy(&t);
  EXPECT_EQ(t.buckets, nullptr);
  EXPECT_EQ(t.entryCount, 0);
  EXPECT_EQ(HashTable_Insert(&t, 1, TableValue(1)), t.bucketCount);  // no bucket array
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(HashTableTest, ResetFormsGiveEmptyBucketsOfTheirSize) {
  HashTable t;
  ASSERT_TRUE(HashTable_Init(&t, 4));
  HashTable_Insert(&t, 1, TableValue(1));
  HashTable_Insert(&t, 2, TableValue(2));
  struct Case {
    bool (*reset)(HashTable*);
    uint32_t buckets;
  };
  for (const Case& c : {Case{HashTable_Reset, 16}, Case{HashTable_ResetLarge, 1024}}) {
    ASSERT_TRUE(c.reset(&t));
    EXPECT_EQ(t.bucketCount, c.buckets);
    EXPECT_EQ(t.requestedSize, c.buckets);
    EXPECT_EQ(t.entryCount, 0);
    EXPECT_EQ(HashTable_FindValue(&t, 1), nullptr);
    for (uint32_t b = 0; b < t.bucketCount; ++b) ASSERT_EQ(t.buckets[b], nullptr);
    EXPECT_EQ(HashTable_Insert(&t, c.buckets + 5, TableValue(7)), 5u);
  }
  HashTable_Destroy(&t);
}

struct Record {
  char* text;
  uint32_t extra[6];
};

int g_released = 0;
void ReleaseRecord(void* value) {
  auto* r = static_cast<Record*>(value);
  Heap_Free(r->text);
  r->text = nullptr;
  ++g_released;
}

TEST(HashTableTest, EmbeddedValuesAndTheAllocatorObject) {
  TableTestAllocator alloc;
  g_released = 0;
  HashTable t;
  ASSERT_TRUE(HashTable_Init(&t, 8, &alloc, sizeof(Record), ReleaseRecord));
  EXPECT_EQ(alloc.arrays, 1);
  EXPECT_EQ(alloc.lastArrayCount, 8u);
  for (uint32_t k = 1; k <= 3; ++k) {
    void* slot = nullptr;
    ASSERT_EQ(HashTable_InsertSlot(&t, k, &slot), k);
    ASSERT_NE(slot, nullptr);
    Record* r = static_cast<Record*>(slot);
    EXPECT_EQ(r->text, nullptr);  // zeroed storage
    r->text = static_cast<char*>(Heap_Alloc(4));
    std::memcpy(r->text, "abc", 4);
    r->extra[5] = k;
  }
  EXPECT_GE(alloc.lastNodeSize, 16 + sizeof(Record));
  EXPECT_EQ(alloc.nodes, 3);
  EXPECT_EQ(static_cast<Record*>(HashTable_Find(&t, 2))->extra[5], 2u);

  alloc.refuseNodes = true;
  void* slot = TableValue(1);
  EXPECT_EQ(HashTable_InsertSlot(&t, 4, &slot), t.bucketCount);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(t.entryCount, 3);
  alloc.refuseNodes = false;

  EXPECT_TRUE(HashTable_RemoveKey(&t, 2));
  EXPECT_EQ(g_released, 1);
  HashTable_Clear(&t);
  EXPECT_EQ(g_released, 3);
  EXPECT_EQ(t.entryCount, 0);
  EXPECT_EQ(alloc.nodes, 0);
  EXPECT_EQ(alloc.arrays, 1);  // Clear keeps the buckets
  HashTable_Destroy(&t);
  EXPECT_EQ(alloc.arrays, 0);
}

}  // namespace

// A table whose nodes come from a block pool: the nodes live in the pool's
// chunks, and the chunks go back as the table empties.
TEST(HashTableTest, NodesFromABlockPoolAllocator) {
  int64_t live = Heap_LiveBlocks();
  {
    BlockPoolAllocator slab(64, 24);
    HashTable t;
    ASSERT_TRUE(HashTable_Init(&t, 128, &slab));
    for (uint32_t k = 1; k <= 200; ++k) ASSERT_NE(HashTable_Insert(&t, k * 7919u, TableValue(k)), t.bucketCount);
    EXPECT_EQ(BlockPool_ChunkCount(slab.pool()), 4u);
    for (uint32_t k = 1; k <= 200; ++k) EXPECT_EQ(HashTable_FindValue(&t, k * 7919u), TableValue(k));
    for (uint32_t k = 1; k <= 200; k += 2) EXPECT_TRUE(HashTable_RemoveKey(&t, k * 7919u));
    for (uint32_t k = 2; k <= 200; k += 2) EXPECT_EQ(HashTable_FindValue(&t, k * 7919u), TableValue(k));
    // A table embedding values larger than the pool's blocks gets no nodes.
    HashTable big;
    ASSERT_TRUE(HashTable_Init(&big, 16, &slab, 64));
    EXPECT_EQ(HashTable_Insert(&big, 5, TableValue(1)), big.bucketCount);
    HashTable_Destroy(&big);
    HashTable_Destroy(&t);
    EXPECT_EQ(slab.pool()->first, nullptr);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}
