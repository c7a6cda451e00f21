#include "foundation/memory/heap.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(Heap, BlocksAreSixteenAlignedAndCounted) {
  int64_t live = Heap_LiveBlocks();
  void* blocks[5];
  const uint64_t sizes[5] = {0, 1, 15, 17, 1000};
  for (int i = 0; i < 5; ++i) {
    blocks[i] = Heap_Alloc(sizes[i]);
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u) << sizes[i];
    std::memset(blocks[i], 0xAB, sizes[i]);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live + 5);
  for (void* b : blocks) Heap_Free(b);
  Heap_Free(nullptr);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(Heap, OversizedRequestsFailInsteadOfWrapping) {
  EXPECT_EQ(Heap_Alloc(UINT64_MAX), nullptr);
  EXPECT_EQ(Heap_AllocArray(16, UINT64_MAX / 8), nullptr);  // product wraps in 64 bits
  EXPECT_EQ(AlignedAlloc(UINT64_MAX - 8, 128), nullptr);   // size + align + 8 wraps
}

TEST(Heap, AlignedAllocHonoursEachAlignment) {
  int64_t live = Heap_LiveBlocks();
  const uint64_t alignments[] = {1, 16, 32, 64, 128, 4096};
  const uint64_t sizes[] = {0, 1, 200};
  for (uint64_t align : alignments) {
    for (uint64_t size : sizes) {
      uint8_t* p = static_cast<uint8_t*>(AlignedAlloc(size, align));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align < 16 ? 16 : align), 0u) << align << " " << size;
      if (align > 16) {
        // The raw block is stored just in front and the result is the lowest
        // suitable address at least 8 bytes into it.
        uint8_t* raw = static_cast<uint8_t**>(static_cast<void*>(p))[-1];
        EXPECT_GE(p - raw, 8);
        EXPECT_LT(p - raw, int64_t(8 + align));
      }
      std::memset(p, 0x5A, size);  // the whole block is usable (ASan would catch a short one)
      AlignedFree(p);
    }
  }
  AlignedFree(nullptr);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(Heap, AlignedAllocRefusesNonPowerOfTwo) {
  EXPECT_EQ(AlignedAlloc(16, 0), nullptr);
  EXPECT_EQ(AlignedAlloc(16, 48), nullptr);
}

TEST(Heap, InjectedFailureHitsExactlyOneAllocation) {
  Heap_FailAfter(1);
  void* a = Heap_Alloc(8);
  void* b = Heap_Alloc(8);
  void* c = Heap_Alloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  Heap_Free(a);
  Heap_Free(c);
  Heap_FailAfter(0);
  EXPECT_EQ(AlignedAlloc(8, 64), nullptr);
}

TEST(Heap, LiveCountFollowsBlocksAcrossThreads) {
  const int64_t live = Heap_LiveBlocks();
  std::vector<void*> blocks;

  // Blocks taken by a thread that then ends stay counted.
  std::thread([&] {
    for (int i = 0; i < 10; ++i) blocks.push_back(Heap_Alloc(32));
  }).join();
  EXPECT_EQ(Heap_LiveBlocks(), live + 10);

  // A running thread's count is seen while it waits, and its frees of
  // blocks another thread took bring the total back.
  std::atomic<int> step{0};
  std::thread worker([&] {
    void* own = Heap_Alloc(8);
    for (int i = 0; i < 5; ++i) Heap_Free(blocks[size_t(i)]);
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    Heap_Free(own);
  });
  while (step.load() != 1) std::this_thread::yield();
  EXPECT_EQ(Heap_LiveBlocks(), live + 10 - 5 + 1);
  step = 2;
  worker.join();
  EXPECT_EQ(Heap_LiveBlocks(), live + 5);

  for (int i = 5; i < 10; ++i) Heap_Free(blocks[size_t(i)]);
  EXPECT_EQ(Heap_LiveBlocks(), live);
}
