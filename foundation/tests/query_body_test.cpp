/*
 * Fills a query body's overlap lists, box, flags and counters, resets it, and checks each part
 * against its empty state. The pool's chunk count must return to its starting value, and a second
 * reset must not change a byte.
 */
#include "foundation/physics_query/query_body.h"

#include <cstring>

#include <gtest/gtest.h>

#include "foundation/memory/block_pool.h"

TEST(QueryBody, ResetReturnsCandidatesAndIsIdempotent) {
  const uint32_t chunksBefore = BlockPool_ChunkCount(BlockPool_Shared16());
  QueryBody body;
  int shapes[40];
  // Spreads the 40 adds over three lists: 14 go to list 0 and 13 each to lists 1 and 2.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(QueryOverlapCache_Add(&body.cache, uint32_t(i % 3), &shapes[i]));
  EXPECT_FALSE(QueryOverlapCache_Add(&body.cache, kOverlapListCount, &shapes[0]));
  body.cache.box = Aabb{0, 1, 0, 1, 0, 1};
  body.contactCount = 9;
  body.flags = 0x0003;
  body.state = 1;

  PhysicsBody_ResetContacts(&body);
  for (uint32_t l = 0; l < kOverlapListCount; ++l) {
    EXPECT_EQ(body.cache.lists[l], nullptr);
    EXPECT_EQ(body.cache.counts[l], 0u);
  }
  EXPECT_EQ(body.cache.box.minX, 1e30f);
  EXPECT_EQ(body.cache.box.maxZ, -1e30f);
  EXPECT_EQ(body.contactCount, 0u);
  // Only bit 0 is cleared: 0x0003 becomes 0x0002.
  EXPECT_EQ(body.flags, 0x0002);
  EXPECT_EQ(body.state, kQueryBodyResetState);
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared16()), chunksBefore);  // the blocks are back

  QueryBody once;
  std::memcpy(&once, &body, sizeof once);
  PhysicsBody_ResetContacts(&body);
  EXPECT_EQ(std::memcmp(&once, &body, sizeof once), 0);
}
