#include "foundation/containers/list.h"

#include <vector>

#include <gtest/gtest.h>

#include "foundation/memory/allocator.h"
#include "foundation/containers/bit_array.h"
#include "foundation/memory/heap.h"

namespace {

class ListTestAllocator : public Allocator {
 public:
  void* AllocNode(uint64_t size) override {
    lastNodeSize = size;
    if (failNext) return nullptr;
    ++live;
    return Heap_Alloc(size);
  }
  void FreeNode(void* node) override {
    --live;
    Heap_Free(node);
  }
  void* AllocArray(uint64_t elementSize, uint64_t count) override {
    lastArrayCount = count;
    if (failNext) return nullptr;
    ++live;
    return Heap_AllocArray(elementSize, count);
  }
  void FreeArray(void* items) override {
    --live;
    Heap_Free(items);
  }
  bool failNext = false;
  int live = 0;
  uint64_t lastNodeSize = 0, lastArrayCount = 0;
};

std::vector<int32_t> Values(List* list) {
  std::vector<int32_t> out;
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n)) {
    EXPECT_EQ(n->payload, &n->value);
    EXPECT_EQ(n->next->prev, n);
    out.push_back(n->value);
  }
  return out;
}

void ExpectEmptyLinks(List* list) {
  EXPECT_EQ(list->count, 0u);
  EXPECT_EQ(list->head.next, &list->tail);
  EXPECT_EQ(list->head.prev, &list->head);
  EXPECT_EQ(list->tail.prev, &list->head);
  EXPECT_EQ(list->tail.next, &list->tail);
}

}  // namespace

TEST(List, PushFrontOrderRemoveAndClear) {
  ListTestAllocator alloc;
  {
    List list(&alloc);
    ExpectEmptyLinks(&list);
    for (int32_t v : {1, 2, 3}) ASSERT_TRUE(List_PushFront(&list, v));
    EXPECT_EQ(alloc.lastNodeSize, 32u);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(Values(&list), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(static_cast<ListNode*>(list.tail.prev)->value, 1);

    List_Remove(&list, List_Next(List_First(&list)));
    EXPECT_EQ(Values(&list), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(alloc.live, 2);

    alloc.failNext = true;
    EXPECT_FALSE(List_PushFront(&list, 4));
    EXPECT_EQ(list.count, 2u);
    alloc.failNext = false;

    List_Clear(&list);
    ExpectEmptyLinks(&list);
    EXPECT_EQ(alloc.live, 0);
    ASSERT_TRUE(List_PushFront(&list, 5));  // usable again after a clear
    EXPECT_EQ(Values(&list), (std::vector<int32_t>{5}));
  }
  EXPECT_EQ(alloc.live, 0);  // the destructor released the last node
}

TEST(List, AllocNodeIsUnlinked) {
  List list;
  ListNode* n = List_AllocNode(&list, 11);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(n->prev, nullptr);
  EXPECT_EQ(n->payload, &n->value);
  EXPECT_EQ(list.count, 0u);
  Allocator_FreeNode(nullptr, n);
}

TEST(BitArray, ResizeKeepsWordsAndLargestBitCount) {
  BitArray bits;
  ASSERT_TRUE(BitArray_Resize(&bits, 33, true, false));
  EXPECT_EQ(bits.wordCount, 2u);
  EXPECT_EQ(bits.bitCount, 33u);
  EXPECT_FALSE(BitArray_Get(&bits, 32));  // new words start at zero
  BitArray_Set(&bits, 32, true);
  BitArray_Set(&bits, 3, true);
  BitArray_Set(&bits, 33, true);  // beyond the bit count: ignored
  EXPECT_FALSE(BitArray_Get(&bits, 33));

  uint32_t* words = bits.words;
  ASSERT_TRUE(BitArray_Resize(&bits, 20, true, false));
  EXPECT_EQ(bits.words, words);
  EXPECT_EQ(bits.wordCount, 2u);
  EXPECT_EQ(bits.bitCount, 33u);

  ASSERT_TRUE(BitArray_Resize(&bits, 100, true, false));  // grows: old bits kept
  EXPECT_EQ(bits.wordCount, 4u);
  EXPECT_EQ(bits.bitCount, 100u);
  EXPECT_TRUE(BitArray_Get(&bits, 3));
  EXPECT_TRUE(BitArray_Get(&bits, 32));
  EXPECT_FALSE(BitArray_Get(&bits, 99));

  ASSERT_TRUE(BitArray_Resize(&bits, 10, false, true));  // clear zeroes every word
  EXPECT_FALSE(BitArray_Get(&bits, 3));

  ASSERT_TRUE(BitArray_Resize(&bits, 200, false, false));  // grows without keep: old bits dropped
  BitArray_Set(&bits, 3, false);
  for (uint32_t i = 0; i < 200; ++i) ASSERT_FALSE(BitArray_Get(&bits, i)) << i;
  BitArray_Free(&bits);
  EXPECT_EQ(bits.words, nullptr);
  EXPECT_EQ(bits.bitCount, 0u);
}

TEST(BitArray, FailedResizeChangesNothing) {
  ListTestAllocator alloc;
  BitArray bits(&alloc);
  ASSERT_TRUE(BitArray_Resize(&bits, 8, false, false));
  BitArray_Set(&bits, 5, true);
  alloc.failNext = true;
  EXPECT_FALSE(BitArray_Resize(&bits, 64, true, false));
  // The word count of the largest bit count is computed without wrapping.
  EXPECT_FALSE(BitArray_Resize(&bits, UINT32_MAX, false, false));
  EXPECT_EQ(alloc.lastArrayCount, 0x8000000u);
  alloc.failNext = false;
  EXPECT_EQ(bits.wordCount, 1u);
  EXPECT_EQ(bits.bitCount, 8u);
  EXPECT_TRUE(BitArray_Get(&bits, 5));
  BitArray_Free(&bits);
  EXPECT_EQ(alloc.live, 0);
}

TEST(BitArray, ClearUsedKeepsBitsAboveTheCountInTheLastWord) {
  struct Case {
    uint32_t bitCount;
    uint32_t lastWordAfter;
  } cases[] = {
      {40, 0xFFFFFF00u},  // bits 32..39 cleared, 40..63 kept
      {33, 0xFFFFFFFEu},
      {64, 0u},  // the count fills the last word: zeroed whole
  };
  for (const Case& c : cases) {
    BitArray bits;
    ASSERT_TRUE(BitArray_Resize(&bits, c.bitCount, false, false));
    bits.words[0] = bits.words[1] = 0xFFFFFFFFu;
    BitArray_ClearUsed(&bits);
    EXPECT_EQ(bits.words[0], 0u) << c.bitCount;
    EXPECT_EQ(bits.words[1], c.lastWordAfter) << c.bitCount;
  }
  BitArray none;
  BitArray_ClearUsed(&none);  // no words: nothing to do
}
