/*
 * Tests the resend queue alone, with no transport around it. One test probes the limits on entries
 * and bytes and the refusal of repeated numbers; the other runs a long pseudo-random mix of adds
 * and removes beside two maps that say what the queue should hold. Both follow one ownership rule:
 * an accepted datagram is no longer the test's to free, while a refused one still is.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "foundation/memory/heap.h"
#include "network/transport/net_address.h"
#include "network/transport/resend_queue.h"

namespace {

uint8_t* MakeDatagram(uint16_t sequence, uint32_t size) {
  auto* d = static_cast<uint8_t*>(Heap_Alloc(size));
  NetWire_PutU16(d, sequence);
  return d;
}

TEST(ResendQueue, RefusesWhatDoesNotFit) {
  ResendQueue q;
  ResendQueue_Init(&q);
  for (uint16_t s = 1; s <= 128; ++s) ASSERT_TRUE(ResendQueue_Add(&q, 0, MakeDatagram(s, 8), 8)) << s;
  uint8_t* extra = MakeDatagram(500, 8);
  EXPECT_FALSE(ResendQueue_Add(&q, 0, extra, 8));  // 128 entries
  ResendQueue_Remove(&q, 1);
  // Removing 1 left 127 entries, so the repeated number is the only reason for this refusal.
  uint8_t* twice = MakeDatagram(2, 8);
  EXPECT_FALSE(ResendQueue_Add(&q, 0, twice, 8));  // already queued
  EXPECT_FALSE(ResendQueue_Add(&q, 0, nullptr, 8));
  EXPECT_FALSE(ResendQueue_Add(&q, 0, extra, 0));
  EXPECT_TRUE(ResendQueue_Add(&q, 0, extra, 8));
  EXPECT_FLOAT_EQ(q.load, 1.0f);
  ResendQueue_Clear(&q);
  EXPECT_EQ(q.count, 0u);
  EXPECT_FLOAT_EQ(q.peakLoad, 1.0f);
  // 32768 bytes at most.
  ASSERT_TRUE(ResendQueue_Add(&q, 0, MakeDatagram(1, 32000), 32000));
  // 32000 + 769 is one byte over the limit and 32000 + 768 meets it exactly. The refused buffer
  // still belongs to the test, so it can be offered again.
  uint8_t* over = MakeDatagram(2, 769);
  EXPECT_FALSE(ResendQueue_Add(&q, 0, over, 769));
  EXPECT_TRUE(ResendQueue_Add(&q, 0, over, 768));
  EXPECT_EQ(q.bytes, 32768u);
  ResendQueue_Remove(&q, 77);  // unknown: ignored
  EXPECT_EQ(q.count, 2u);
  Heap_Free(twice);
  ResendQueue_Clear(&q);
}

// Adds and removes in a shuffled order against a map: the index always
// finds every queued number at its slot, with the time it was first sent.
TEST(ResendQueue, IndexFollowsAddsAndRemovesInAnyOrder) {
  ResendQueue q;
  ResendQueue_Init(&q);
  std::map<uint16_t, uint32_t> model;  // sequence -> size
  std::map<uint16_t, uint32_t> sentAt;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 20000; ++i) {
    const uint16_t s = uint16_t(1 + next() % 300);
    // A full queue would refuse new numbers as well, which the check on added does not allow for.
    // The byte limit stays out of reach: 128 datagrams of at most 103 bytes make 13184.
    if (next() % 2 && model.size() < 128) {
      const uint32_t size = 4 + next() % 100;
      uint8_t* d = MakeDatagram(s, size);
      const bool added = ResendQueue_Add(&q, uint32_t(i), d, size);
      ASSERT_EQ(added, model.count(s) == 0) << i;
      if (added) model[s] = size, sentAt[s] = uint32_t(i); else Heap_Free(d);
    } else {
      ASSERT_EQ(ResendQueue_Remove(&q, s), model.erase(s) == 1) << i;
    }
    ASSERT_EQ(q.count, model.size());
    uint32_t bytes = 0;
    for (const auto& [seq, size] : model) {
      bytes += size;
      uint32_t sentMs = 0;
      ASSERT_TRUE(ResendQueue_SentMs(&q, seq, &sentMs));
      ASSERT_EQ(sentMs, sentAt[seq]);
    }
    uint32_t unused = 0;
    ASSERT_EQ(ResendQueue_SentMs(&q, s, &unused), model.count(s) == 1);
    ASSERT_EQ(q.bytes, bytes);
    // With the counts equal, this rules out a stale entry among the first count slots.
    for (uint32_t e = 0; e < q.count; ++e) ASSERT_EQ(model.count(NetWire_U16(q.entries[e].datagram)), 1u);
  }
  ResendQueue_Clear(&q);
}

}  // namespace
