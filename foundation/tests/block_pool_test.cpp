#include "foundation/memory/block_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"
#include "platform/thread.h"

namespace {

bool InChunk(const BlockPool& pool, const BlockPoolChunk* chunk, const void* block) {
  const uint8_t* p = static_cast<const uint8_t*>(block);
  return p >= chunk->data && p < chunk->data + pool.blocksPerChunk * pool.blockSize;
}

}  // namespace

TEST(BlockPool, ChunkLifecycle) {
  struct Config {
    uint64_t blocks, size;
  } configs[] = {{4, 8}, {3, 24}, {128, 32}, {1024, 16}, {2048, 8}, {5, 3}};
  for (const Config& c : configs) {
    SCOPED_TRACE(testing::Message() << c.blocks << " x " << c.size);
    int64_t live = Heap_LiveBlocks();
    BlockPool pool(c.blocks, c.size);
    EXPECT_GE(pool.blockSize, 8u);

    // One block makes one chunk; freeing it releases the chunk at once.
    void* one = BlockPool_Alloc(&pool);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(BlockPool_ChunkCount(&pool), 1u);
    BlockPool_Free(&pool, one);
    EXPECT_EQ(pool.first, nullptr);
    EXPECT_EQ(Heap_LiveBlocks(), live);

    // A full chunk plus one block makes a second chunk, put in front.
    std::vector<void*> blocks;
    for (uint64_t i = 0; i < c.blocks; ++i) blocks.push_back(BlockPool_Alloc(&pool));
    BlockPoolChunk* older = pool.first;
    for (uint64_t i = 0; i < c.blocks; ++i) {
      ASSERT_TRUE(InChunk(pool, older, blocks[i]));
      if (i) {
        EXPECT_EQ(static_cast<uint8_t*>(blocks[i]), static_cast<uint8_t*>(blocks[i - 1]) + pool.blockSize);
      }
      std::memset(blocks[i], int(i), pool.blockSize);
    }
    blocks.push_back(BlockPool_Alloc(&pool));
    EXPECT_EQ(BlockPool_ChunkCount(&pool), 2u);
    EXPECT_NE(pool.first, older);
    EXPECT_EQ(pool.first->next, older);
    EXPECT_TRUE(InChunk(pool, pool.first, blocks.back()));

    // A block freed in the older chunk is reused only once the newer is full.
    BlockPool_Free(&pool, blocks[0]);
    void* next = BlockPool_Alloc(&pool);
    EXPECT_TRUE(InChunk(pool, pool.first, next));
    BlockPool_Free(&pool, next);
    blocks[0] = BlockPool_Alloc(&pool);

    // Freed in any order, every chunk goes back to the heap.
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* b : blocks) BlockPool_Free(&pool, b);
    EXPECT_EQ(pool.first, nullptr);
    EXPECT_EQ(Heap_LiveBlocks(), live);
  }
}

TEST(BlockPool, FreedBlocksComeBackMostRecentFirst) {
  BlockPool pool(8, 16);
  void* a = BlockPool_Alloc(&pool);
  void* b = BlockPool_Alloc(&pool);
  void* c = BlockPool_Alloc(&pool);
  BlockPool_Free(&pool, a);
  BlockPool_Free(&pool, c);
  EXPECT_EQ(BlockPool_Alloc(&pool), c);
  EXPECT_EQ(BlockPool_Alloc(&pool), a);
  EXPECT_EQ(pool.first->used, 3u);
  (void)b;
}

// A batch takes the blocks single calls would take, across chunk ends and
// from a chunk freed in its middle, and giving a batch back (null and
// foreign pointers among it) leaves the pool as single frees leave it: every
// chunk released.
TEST(BlockPool, BatchesMatchSingleCalls) {
  for (uint32_t count : {1u, 5u, 12u, 40u}) {
    SCOPED_TRACE(count);
    const int64_t live = Heap_LiveBlocks();
    BlockPool one(5, 24), batched(5, 24);
    std::vector<void*> a, b(7 + count);
    for (uint32_t i = 0; i < 7; ++i) a.push_back(BlockPool_Alloc(&one));
    ASSERT_EQ(BlockPool_AllocBatch(&batched, b.data(), 7), 7u);
    // Free a few in the middle of each, so the next take mixes chunks.
    for (uint32_t i : {1u, 3u, 6u}) {
      BlockPool_Free(&one, a[i]);
      BlockPool_Free(&batched, b[i]);
    }
    for (uint32_t i = 0; i < count; ++i) a.push_back(BlockPool_Alloc(&one));
    ASSERT_EQ(BlockPool_AllocBatch(&batched, b.data() + 7, count), count);
    // The same blocks in the same places of the two pools' chunk lists.
    for (uint32_t i = 0; i < 7 + count; ++i) {
      if (i == 1 || i == 3 || i == 6) continue;
      uint32_t chunkA = 0, chunkB = 0;
      uint64_t offA = 0, offB = 0;
      for (BlockPoolChunk* c = one.first; c; c = c->next, ++chunkA)
        if (InChunk(one, c, a[i])) {
          offA = uint64_t(static_cast<uint8_t*>(a[i]) - c->data);
          break;
        }
      for (BlockPoolChunk* c = batched.first; c; c = c->next, ++chunkB)
        if (InChunk(batched, c, b[i])) {
          offB = uint64_t(static_cast<uint8_t*>(b[i]) - c->data);
          break;
        }
      EXPECT_EQ(chunkA, chunkB) << i;
      EXPECT_EQ(offA, offB) << i;
    }
    EXPECT_EQ(BlockPool_ChunkCount(&one), BlockPool_ChunkCount(&batched));
    std::vector<void*> back;
    int foreign = 0;
    for (uint32_t i = 0; i < b.size(); ++i)
      if (i != 1 && i != 3 && i != 6) back.push_back(b[i]);
    back.push_back(nullptr);
    back.push_back(&foreign);
    BlockPool_FreeBatch(&batched, back.data(), uint32_t(back.size()));
    EXPECT_EQ(batched.first, nullptr);
    for (uint32_t i = 0; i < a.size(); ++i)
      if (i != 1 && i != 3 && i != 6) BlockPool_Free(&one, a[i]);
    EXPECT_EQ(one.first, nullptr);
    EXPECT_EQ(Heap_LiveBlocks(), live);
  }
}

TEST(BlockPool, ForeignAndInteriorPointersAreIgnored) {
  // Power-of-two sizes test a block start with a mask, the others divide:
  // both must refuse an address inside a block.
  for (uint64_t size : {32u, 24u, 40u}) {
    SCOPED_TRACE(size);
    BlockPool pool(4, size);
    void* a = BlockPool_Alloc(&pool);
    void* b = BlockPool_Alloc(&pool);
    void* c = BlockPool_Alloc(&pool);
    alignas(16) uint8_t outside[64];
    BlockPool_Free(&pool, outside);
    BlockPool_Free(&pool, static_cast<uint8_t*>(b) + 8);  // inside a block, not its start
    BlockPool_Free(&pool, static_cast<uint8_t*>(b) + 16);
    BlockPool_Free(&pool, pool.first->data + 4 * pool.blockSize);  // just past the chunk's data
    BlockPool_Free(&pool, pool.first->data - pool.blockSize);      // just before it
    BlockPool_Free(&pool, nullptr);
    EXPECT_EQ(pool.first->used, 3u);
    // The free list is intact: the next blocks handed out are real ones.
    void* d = BlockPool_Alloc(&pool);
    EXPECT_EQ(static_cast<uint8_t*>(d), static_cast<uint8_t*>(c) + pool.blockSize);
    BlockPool_Free(&pool, d);
    BlockPool_Free(&pool, c);
    BlockPool_Free(&pool, a);
    BlockPool_Free(&pool, b);
    EXPECT_EQ(pool.first, nullptr);
    BlockPool_Free(&pool, b);  // a pool without chunks ignores everything
    EXPECT_EQ(pool.first, nullptr);
  }
}

TEST(BlockPool, OutOfMemoryReturnsNullAndLeaksNothing) {
  int64_t live = Heap_LiveBlocks();
  BlockPool pool(16, 8);
  Heap_FailAfter(0);  // the chunk header
  EXPECT_EQ(BlockPool_Alloc(&pool), nullptr);
  Heap_FailAfter(1);  // the chunk data
  EXPECT_EQ(BlockPool_Alloc(&pool), nullptr);
  EXPECT_EQ(pool.first, nullptr);
  EXPECT_EQ(Heap_LiveBlocks(), live);
  void* ok = BlockPool_Alloc(&pool);
  EXPECT_NE(ok, nullptr);
  BlockPool_Free(&pool, ok);
}

TEST(BlockPool, HeapPoolRecordAndSharedPools) {
  int64_t live = Heap_LiveBlocks();
  BlockPool* pool = BlockPool_New(2, 40);
  ASSERT_NE(pool, nullptr);
  void* a = BlockPool_Alloc(pool);
  void* b = BlockPool_Alloc(pool);
  void* c = BlockPool_Alloc(pool);
  EXPECT_TRUE(a && b && c);
  BlockPool_Delete(pool);  // releases the chunks still in use too
  EXPECT_EQ(Heap_LiveBlocks(), live);

  struct Shared {
    uint64_t size;
    BlockPool* pool;
    uint64_t blockSize, blocks;
  } shared[] = {{1, BlockPool_Shared8(), 8, 2048},    {8, BlockPool_Shared8(), 8, 2048},
                {9, BlockPool_Shared16(), 16, 1024},  {16, BlockPool_Shared16(), 16, 1024},
                {24, BlockPool_Shared32(), 32, 128},  {32, BlockPool_Shared32(), 32, 128}};
  for (const Shared& s : shared) {
    EXPECT_EQ(BlockPool_ForSize(s.size), s.pool) << s.size;
    EXPECT_EQ(s.pool->blockSize, s.blockSize);
    EXPECT_EQ(s.pool->blocksPerChunk, s.blocks);
  }
  EXPECT_EQ(BlockPool_ForSize(33), nullptr);
}

TEST(BlockPool, OwnerMayAllocateWhileHoldingTheLock) {
  BlockPool pool(4, 16);
  RecursiveLock_Lock(&pool.lock);  // as a callback running under the pool lock would
  void* a = BlockPool_Alloc(&pool);
  void* b = BlockPool_Alloc(&pool);
  BlockPool_Free(&pool, a);
  EXPECT_EQ(pool.lock.depth, 1);
  EXPECT_TRUE(RecursiveLock_IsHeldByCaller(&pool.lock));

  bool otherGotIt = true;
  std::thread([&] { otherGotIt = RecursiveLock_TryLock(&pool.lock); }).join();
  EXPECT_FALSE(otherGotIt);

  RecursiveLock_Unlock(&pool.lock);
  std::thread([&] {
    otherGotIt = RecursiveLock_TryLock(&pool.lock);
    if (otherGotIt) RecursiveLock_Unlock(&pool.lock);
  }).join();
  EXPECT_TRUE(otherGotIt);
  BlockPool_Free(&pool, b);
}

TEST(BlockPool, ThreadsShareOnePool) {
  BlockPool pool(16, 24);
  constexpr int kThreads = 4, kRounds = 2000;
  std::atomic<int> corrupt{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t*> held;
      std::mt19937 rng(t);
      for (int i = 0; i < kRounds; ++i) {
        if (held.size() < 40 && (held.empty() || rng() % 3)) {
          uint8_t* b = static_cast<uint8_t*>(BlockPool_Alloc(&pool));
          if (!b) continue;
          std::memset(b, t + 1, 24);
          held.push_back(b);
        } else {
          uint8_t* b = held.back();
          held.pop_back();
          for (int k = 0; k < 24; ++k)
            if (b[k] != t + 1) ++corrupt;
          BlockPool_Free(&pool, b);
        }
      }
      for (uint8_t* b : held) BlockPool_Free(&pool, b);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(corrupt.load(), 0);
  EXPECT_EQ(pool.first, nullptr);
}

TEST(RecursiveLock, NestedHoldsReleaseTheMutexOnceAtTheEnd) {
  RecursiveLock lock;
  RecursiveLock_Lock(&lock);
  RecursiveLock_Lock(&lock);
  {
    RecursiveLockScope scope(&lock);
    EXPECT_EQ(lock.depth, 3);
  }
  RecursiveLock_Unlock(&lock);
  EXPECT_EQ(lock.depth, 1);
  EXPECT_EQ(lock.owner.load(), RecursiveLock_ThreadId());
  RecursiveLock_Unlock(&lock);
  EXPECT_EQ(lock.depth, 0);
  EXPECT_EQ(lock.owner.load(), 0u);
  RecursiveLock_Unlock(&lock);  // unbalanced unlock of a free lock: nothing happens
  EXPECT_EQ(lock.depth, 0);
  EXPECT_TRUE(lock.mutex.try_lock());
  lock.mutex.unlock();
}

TEST(RecursiveLockDeathTest, UnlockFromANonOwnerIsRefused) {
  RecursiveLock lock;
  RecursiveLock_Lock(&lock);
  // Debug builds stop on the stray unlock; release builds ignore it. Either
  // way the owner's hold survives.
  EXPECT_DEBUG_DEATH(std::thread([&] { RecursiveLock_Unlock(&lock); }).join(), "does not own");
  EXPECT_EQ(lock.depth, 1);
  EXPECT_TRUE(RecursiveLock_IsHeldByCaller(&lock));
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = RecursiveLock_TryLock(&lock); }).join();
  EXPECT_FALSE(otherGotIt);
  RecursiveLock_Unlock(&lock);
}

TEST(RecursiveLock, ContendedHoldsExcludeEachOtherAndSleepersWake) {
  RecursiveLock lock;
  constexpr int kThreads = 4, kRounds = 3000;
  int64_t counter = 0;  // plain: only the holder touches it
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> started{0};

  // The threads start while this thread holds the lock, so they go to sleep
  // on it; the release must wake them.
  RecursiveLock_Lock(&lock);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++started;
      for (int i = 0; i < kRounds; ++i) {
        RecursiveLock_Lock(&lock);
        RecursiveLock_Lock(&lock);  // the owner re-entering never blocks
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        // Now and then hold the lock long enough that the others sleep.
        if ((i + t) % 500 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        inside.fetch_sub(1);
        RecursiveLock_Unlock(&lock);
        EXPECT_TRUE(RecursiveLock_IsHeldByCaller(&lock));
        RecursiveLock_Unlock(&lock);
      }
    });
  }
  while (started.load() < kThreads) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(counter, 0);
  RecursiveLock_Unlock(&lock);
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(lock.owner.load(), 0u);
  EXPECT_EQ(lock.depth, 0);
  EXPECT_TRUE(lock.mutex.try_lock());
  lock.mutex.unlock();
}

TEST(RecursiveLock, BiasedHoldsStillExcludeOtherThreads) {
  RecursiveLock lock;
  RecursiveLock_AllowBias(&lock);
  for (int i = 0; i < 64; ++i) {
    RecursiveLock_Lock(&lock);
    RecursiveLock_Unlock(&lock);
  }
  const bool biasable = PlatThread_ProcessBarrierAvailable();
  EXPECT_EQ(lock.bias.load(), biasable ? RecursiveLock_ThreadId() : 0u);

  // Inside a biased hold another thread can neither try nor take the lock;
  // its attempt withdraws the bias, and the holder's release lets it in.
  RecursiveLock_Lock(&lock);
  RecursiveLock_Lock(&lock);
  EXPECT_EQ(lock.heldByBias, biasable ? 1 : 0);
  bool otherGotIt = true;
  std::thread([&] { otherGotIt = RecursiveLock_TryLock(&lock); }).join();
  EXPECT_FALSE(otherGotIt);
  EXPECT_EQ(lock.bias.load(), 0u);
  std::atomic<bool> taken{false};
  std::thread taker([&] {
    RecursiveLock_Lock(&lock);
    taken = true;
    RecursiveLock_Unlock(&lock);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(taken.load());
  RecursiveLock_Unlock(&lock);
  EXPECT_FALSE(taken.load());
  RecursiveLock_Unlock(&lock);
  taker.join();
  EXPECT_TRUE(taken.load());

  // A busy owner that keeps earning the bias back against a thread that
  // keeps taking it away: every hold stays exclusive.
  constexpr int kOwnerRounds = 60000, kTakerRounds = 300;
  int64_t counter = 0;  // plain: only the holder touches it
  std::atomic<int> inside{0}, overlaps{0};
  auto hold = [&] {
    RecursiveLock_Lock(&lock);
    if (inside.fetch_add(1, std::memory_order_relaxed) != 0) ++overlaps;
    ++counter;
    inside.fetch_sub(1, std::memory_order_relaxed);
    RecursiveLock_Unlock(&lock);
  };
  std::thread other([&] {
    for (int i = 0; i < kTakerRounds; ++i) {
      hold();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  for (int i = 0; i < kOwnerRounds; ++i) hold();
  other.join();
  EXPECT_EQ(counter, int64_t(kOwnerRounds) + kTakerRounds);
  EXPECT_EQ(overlaps.load(), 0);
  if (biasable) {
    EXPECT_GE(lock.withdrawals, 2);
  }
  EXPECT_EQ(lock.owner.load(), 0u);
  EXPECT_EQ(lock.biasHeld.load(), 0u);
}
