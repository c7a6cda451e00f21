/*
 * Tests the growable array helpers in two groups: operations in memory, then the stream form. The
 * first group builds small arrays, often through MakeInts, and uses TestAllocator or the count of
 * live heap blocks to watch requests, force failures and find storage not given back. The second
 * group either writes arrays with Written and reads the bytes back through BodyReader, or spells
 * out a body with Words to reach truncated and malformed input. Arrays hold a fixed capacity until
 * something reserves more, so the tests reserve first and append afterwards.
 */
#include "foundation/containers/array.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams/array_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"

namespace {

// Records the requests it sees and fails on demand.
class TestAllocator : public Allocator {
 public:
  void* AllocNode(uint64_t size) override {
    ++nodes;
    return failNext ? nullptr : Heap_Alloc(size);
  }
  void FreeNode(void* node) override {
    --nodes;
    Heap_Free(node);
  }
  // The sizes are recorded before the failure check, so a refused request can still be inspected.
  // arrays goes up only for requests passed on to the heap.
  void* AllocArray(uint64_t elementSize, uint64_t count) override {
    lastElementSize = elementSize;
    lastCount = count;
    if (failNext) return nullptr;
    ++arrays;
    return Heap_AllocArray(elementSize, count);
  }
  // Takes one off for every call without looking at the pointer, so the balance returns to 0 only
  // if each granted block comes back exactly once.
  void FreeArray(void* items) override {
    --arrays;
    Heap_Free(items);
  }
  // Stays in force until a test sets it back to false; one failure does not reset it.
  bool failNext = false;
  int nodes = 0, arrays = 0;
  uint64_t lastElementSize = 0, lastCount = 0;
};

// Three floats make 12 bytes without padding, the element size that the 12Byte helpers work with.
struct ArrayTestVec3 {
  float x, y, z;
};

// The capacity must be at least the number of values. Array_Append does not grow the array and its
// result is ignored here, so surplus values would vanish without a failure.
IntArray MakeInts(std::initializer_list<int32_t> values, uint32_t capacity) {
  IntArray a;
  EXPECT_TRUE(Array_ReserveInt(a, capacity));
  for (int32_t v : values) Array_Append(a, v);
  return a;
}

// Covers begin() to end(), so unused capacity plays no part in a comparison.
std::vector<int32_t> Contents(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

}  // namespace

TEST(Array, ReserveNeverShrinksAndKeepsContent) {
  IntArray a = MakeInts({1, 2, 3}, 4);
  // The unchanged pointer shows that requests of 2 and 4, at or below the capacity of 4, do not
  // reallocate, so pointers into the array survive them.
  int32_t* before = a.items;
  EXPECT_TRUE(Array_ReserveInt(a, 2));
  EXPECT_TRUE(Array_ReserveInt(a, 4));
  EXPECT_EQ(a.items, before);
  EXPECT_EQ(a.capacity, 4u);
  EXPECT_TRUE(Array_ReserveInt(a, 100));
  // Exactly what was asked for: the reserve does not round up.
  EXPECT_EQ(a.capacity, 100u);
  EXPECT_EQ(Contents(a), (std::vector<int32_t>{1, 2, 3}));
}

TEST(Array, AllocatorSeesElementSizeAndCountAndFailureChangesNothing) {
  TestAllocator alloc;
  {
    // The allocator is declared outside this scope because it must outlive the array, whose
    // destructor calls back into it.
    Array<ArrayTestVec3> a(&alloc);
    ASSERT_TRUE(Array_Reserve12Byte(a, 5));
    EXPECT_EQ(alloc.lastElementSize, 12u);
    EXPECT_EQ(alloc.lastCount, 5u);
    Array_Append(a, ArrayTestVec3{1, 2, 3});
    ArrayTestVec3* items = a.items;
    alloc.failNext = true;
    // 6 is one above the capacity of 5, so this has to ask the allocator and meets the forced
    // failure. A request of 5 or less would succeed without asking.
    EXPECT_FALSE(Array_Reserve12Byte(a, 6));
    EXPECT_EQ(a.items, items);
    EXPECT_EQ(a.capacity, 5u);
    EXPECT_EQ(a.count, 1u);
    alloc.failNext = false;
  }
  EXPECT_EQ(alloc.arrays, 0);  // the destructor gave the storage back
}

TEST(Array, AppendIntoAFullArrayIsDropped) {
  IntArray a = MakeInts({1, 2}, 2);
  EXPECT_FALSE(Array_Append(a, 3));
  EXPECT_EQ(Contents(a), (std::vector<int32_t>{1, 2}));
  // An array that never reserved has no room either: the append is refused and does not make
  // storage.
  IntArray none;
  EXPECT_FALSE(Array_Append(none, 1));
  EXPECT_EQ(none.items, nullptr);
}

TEST(Array, InsertAt) {
  // Every case starts with three items in room for four, so the index alone decides whether the
  // value is stored.
  struct Case {
    uint32_t index;
    bool stored;
    std::vector<int32_t> after;
  } cases[] = {
      {0, true, {9, 1, 2, 3}},
      {1, true, {1, 9, 2, 3}},
      {3, true, {1, 2, 3, 9}},   // at count: appends
      {4, false, {1, 2, 3}},     // past count
  };
  for (const Case& c : cases) {
    IntArray a = MakeInts({1, 2, 3}, 4);
    // Gives the address of the stored item, or null when nothing was inserted.
    int32_t* p = Array_InsertIntAt(a, c.index, 9);
    EXPECT_EQ(p != nullptr, c.stored) << c.index;
    if (p) {
      EXPECT_EQ(p, a.items + c.index);
    }
    EXPECT_EQ(Contents(a), c.after) << c.index;
  }
  // Index 0 is valid here, but there is no free slot, so the insert is refused before anything
  // shifts.
  IntArray full = MakeInts({1, 2}, 2);
  EXPECT_EQ(Array_InsertIntAt(full, 0, 9), nullptr);
  EXPECT_EQ(Contents(full), (std::vector<int32_t>{1, 2}));
  // A value taken from the array itself survives the move.
  IntArray self = MakeInts({5, 6}, 3);
  // Opening slot 0 moves the 6 from slot 1 to slot 2 and leaves 5 in slot 1. Reading the value
  // after the shift would give 5, 5, 6.
  Array_InsertIntAt(self, 0, self.items[1]);
  EXPECT_EQ(Contents(self), (std::vector<int32_t>{6, 5, 6}));
}

TEST(Array, AppendZeroed) {
  FloatArray a;
  ASSERT_TRUE(Array_ReserveFloat(a, 4));
  Array_Append(a, 7.0f);
  // The result is the index of the first new item. The capacity, which can never be a valid index,
  // stands for nothing appended, and a request for zero items gives it too.
  EXPECT_EQ(Array_AppendZeroed(a, 0), a.capacity);
  // One item held plus four asked for is five, over the capacity of 4.
  EXPECT_EQ(Array_AppendZeroed(a, 4), a.capacity);  // does not fit: nothing appended
  EXPECT_EQ(a.count, 1u);
  // Slots 1 and 2 lie past count but inside the reserved storage, so they can be written directly
  // to leave old data behind.
  a.items[1] = a.items[2] = 5.0f;  // stale content must be cleared
  EXPECT_EQ(Array_AppendZeroed(a, 2), 1u);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.items[1], 0.0f);
  EXPECT_EQ(a.items[2], 0.0f);
}

TEST(Array, CopyAndAssign) {
  TestAllocator alloc;
  {
    IntArray src(&alloc);
    ASSERT_TRUE(Array_ReserveInt(src, 6));
    for (int32_t v : {4, 5, 6}) Array_Append(src, v);

    IntArray copy;
    // The copy takes over the source's allocator and its capacity of 6, not just room for the
    // three items.
    ASSERT_TRUE(IntArray_CopyConstruct(copy, src));
    EXPECT_EQ(copy.allocator, &alloc);
    EXPECT_EQ(copy.capacity, 6u);
    EXPECT_NE(copy.items, src.items);
    EXPECT_EQ(Contents(copy), Contents(src));

    // Holds more items than the source, so leftovers of the old content would show after the
    // assignment.
    IntArray dst = MakeInts({1, 2, 3, 4, 5, 6, 7}, 8);
    ASSERT_TRUE(IntArray_Assign(dst, src));
    EXPECT_EQ(dst.allocator, nullptr);  // assignment keeps its own allocator
    EXPECT_EQ(Contents(dst), Contents(src));
    int32_t* items = dst.items;
    // Source and target are the same array, so emptying the target first would lose the items.
    EXPECT_TRUE(IntArray_Assign(dst, dst));
    EXPECT_EQ(dst.items, items);
    EXPECT_EQ(Contents(dst), Contents(src));

    PairArray pairs;
    ASSERT_TRUE(PairArray_Reserve(pairs, 2));
    Array_Append(pairs, U32Pair{1, 2});
    PairArray pairCopy;
    ASSERT_TRUE(PairArray_CopyConstruct(pairCopy, pairs));
    EXPECT_EQ(pairCopy.items[0].value, 2u);

    alloc.failNext = true;
    IntArray failed;
    // The copy asks the source's allocator, so the forced failure reaches it although failed was
    // declared without one.
    EXPECT_FALSE(IntArray_CopyConstruct(failed, src));
    EXPECT_EQ(failed.count, 0u);
    alloc.failNext = false;
  }
  EXPECT_EQ(alloc.arrays, 0);
}

TEST(Array, RuleEntriesOwnTheirNestedArrays) {
  // Baseline for the check at the end, which compares after the inner scope has destroyed all
  // three arrays and the entry.
  int64_t live = Heap_LiveBlocks();
  {
    IntRuleEntryArray a;
    ASSERT_TRUE(RuleEntryArray_Reserve(a, 1));
    RuleEntry<int32_t> e;
    e.key = 7;
    e.value = 8;
    ASSERT_TRUE(Array_ReserveInt(e.nested, 3));
    for (int32_t v : {1, 2, 3}) Array_Append(e.nested, v);
    ASSERT_TRUE(RuleEntryArray_AppendCopy(a, e));
    // The refusal must not leave a nested copy behind; the heap check at the end would show it.
    EXPECT_FALSE(RuleEntryArray_AppendCopy(a, e));  // full: dropped
    EXPECT_NE(a.items[0].nested.items, e.nested.items);

    // Growing moves the nested arrays rather than copying them.
    int32_t* nested = a.items[0].nested.items;
    ASSERT_TRUE(RuleEntryArray_Reserve(a, 4));
    EXPECT_EQ(a.items[0].nested.items, nested);
    ASSERT_TRUE(RuleEntryArray_AppendCopy(a, e));

    IntRuleEntryArray copy;
    ASSERT_TRUE(RuleEntryArray_CopyConstruct(copy, a));
    ASSERT_EQ(copy.count, 2u);
    // Writing through the copy and finding the original still at 1 proves that the nested storage
    // is separate.
    copy.items[1].nested.items[0] = 99;
    EXPECT_EQ(a.items[1].nested.items[0], 1);
    EXPECT_EQ(copy.items[1].key, 7u);

    // Destroys the elements with their nested arrays but keeps the element storage, so the
    // capacity stays at the 4 copied from a.
    RuleEntryArray_ClearItems(copy);
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(copy.capacity, 4u);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);  // nested arrays of every element released
}

// ---- stream form ----

namespace {

// Writes with `write` into a growable buffer and returns the bytes.
template <class F>
std::vector<uint8_t> Written(F write) {
  // The round trip below writes 171 bytes, more than the 64 given here, so it depends on the
  // buffer growing.
  MemReadStream* w = MemReadStream_Create(64, true);
  EXPECT_TRUE(write(w));
  // Takes the bytes up to the write position, not the whole buffer, and does so before the stream
  // is deleted.
  std::vector<uint8_t> bytes(w->data, w->data + w->position);
  delete w;
  return bytes;
}

// Lays the words out in the machine's own byte order, four bytes each.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), std::data(words), bytes.size());
  return bytes;
}

// A reader positioned inside a body that holds exactly `bytes` (a copy).
struct BodyReader {
  // Members are initialized in the order of declaration, so data has to stay declared before
  // stream, which is built from its pointer and size.
  explicit BodyReader(std::vector<uint8_t> bytes)
      : data(std::move(bytes)), stream(data.data(), uint32_t(data.size())) {
    // Sets the bound that element counts are checked against; without it the array reads refuse
    // any elements.
    ChunkReader_EnterBody(&stream, uint32_t(data.size()));
  }
  std::vector<uint8_t> data;
  MemReadStream stream;
};

}  // namespace

TEST(ArrayStream, RoundTripPerElementType) {
  ByteArray bytes;
  Array_ReserveByte(bytes, 3);
  for (uint8_t v : {1, 0, 255}) Array_Append(bytes, v);
  IntArray ints = MakeInts({-1, 0, 0x12345678}, 3);
  FloatArray floats;
  Array_ReserveFloat(floats, 2);
  Array_Append(floats, 1.5f);
  Array_Append(floats, -0.25f);
  Array<ArrayTestVec3> vecs;
  Array_Reserve12Byte(vecs, 2);
  Array_Append(vecs, ArrayTestVec3{1, 2, 3});
  Array_Append(vecs, ArrayTestVec3{4, 5, 6});
  PairArray pairs;
  PairArray_Reserve(pairs, 2);
  Array_Append(pairs, U32Pair{1, 10});
  Array_Append(pairs, U32Pair{2, 20});
  PairRuleEntryArray rules;
  RuleEntryArray_Reserve(rules, 2);
  RuleEntry<U32Pair> e;
  e.key = 5;
  e.value = 6;
  PairArray_Reserve(e.nested, 1);
  Array_Append(e.nested, U32Pair{7, 8});
  RuleEntryArray_AppendCopy(rules, e);
  // An entry with an empty nested array covers the shortest form of a rule entry.
  RuleEntry<U32Pair> empty;
  empty.key = 9;
  RuleEntryArray_AppendCopy(rules, empty);

  std::vector<uint8_t> data = Written([&](ChunkWriter* w) {
    // The six arrays share one run of bytes, so the reads below must follow this same order.
    return ByteArray_Write(bytes, w) && IntArray_Write(ints, w) && FloatArray_Write(floats, w) &&
           Array12Byte_Write(vecs, w) && PairArray_Write(pairs, w) && RuleEntryArray_Write(rules, w);
  });
  // Layout checks of the two forms with per-element versions.
  EXPECT_EQ(data.size(), (8 + 3) + (8 + 12) + (8 + 8) + (8 + 24) + (8 + 24) + (8 + (12 + 8 + 12) + (12 + 8)));

  BodyReader r(data);
  ByteArray bytes2;
  IntArray ints2;
  FloatArray floats2;
  Array<ArrayTestVec3> vecs2;
  PairArray pairs2;
  PairRuleEntryArray rules2;
  ASSERT_TRUE(ByteArray_Read(bytes2, &r.stream));
  ASSERT_TRUE(IntArray_Read(ints2, &r.stream));
  ASSERT_TRUE(FloatArray_Read(floats2, &r.stream));
  ASSERT_TRUE(Array12Byte_Read(vecs2, &r.stream));
  ASSERT_TRUE(PairArray_Read(pairs2, &r.stream));
  ASSERT_TRUE(RuleEntryArray_Read(rules2, &r.stream));
  // Nothing left over means that the reads together consumed exactly what the writes produced.
  EXPECT_EQ(ChunkReader_BytesLeft(&r.stream), 0u);

  EXPECT_EQ(std::vector<uint8_t>(bytes2.begin(), bytes2.end()), (std::vector<uint8_t>{1, 0, 255}));
  EXPECT_EQ(Contents(ints2), Contents(ints));
  ASSERT_EQ(floats2.count, 2u);
  EXPECT_EQ(floats2[1], -0.25f);
  ASSERT_EQ(vecs2.count, 2u);
  EXPECT_EQ(vecs2[1].z, 6.0f);
  ASSERT_EQ(pairs2.count, 2u);
  EXPECT_EQ(pairs2[1].key, 2u);
  EXPECT_EQ(pairs2[1].value, 20u);
  ASSERT_EQ(rules2.count, 2u);
  EXPECT_EQ(rules2[0].key, 5u);
  ASSERT_EQ(rules2[0].nested.count, 1u);
  EXPECT_EQ(rules2[0].nested[0].value, 8u);
  EXPECT_EQ(rules2[1].key, 9u);
  EXPECT_EQ(rules2[1].nested.count, 0u);
}

TEST(ArrayStream, ReadingAppendsToWhatIsThere) {
  IntArray a = MakeInts({1, 2}, 2);
  // Version 1, count 2, then the items 3 and 4. The array is already full, so the read has to grow
  // it.
  BodyReader r(Words({1, 2, 3, 4}));
  ASSERT_TRUE(IntArray_Read(a, &r.stream));
  EXPECT_EQ(Contents(a), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(a.capacity, 4u);  // reserved exactly count + existing

  IntArray empty;
  // A count of zero is valid input: the read succeeds and makes no storage.
  BodyReader zero(Words({1, 0}));
  EXPECT_TRUE(IntArray_Read(empty, &zero.stream));
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(empty.items, nullptr);
}

TEST(ArrayStream, BadInputIsRefusedWithNothingAppended) {
  // The third row claims three items, 12 bytes, with 8 left. In the fourth, the count plus the one
  // item already held would wrap to 0 in 32 bits, so it has to be refused before such a sum is
  // used.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t consumedAtMost;  // bytes the reader may take before refusing
  } cases[] = {
      {"version 2", Words({2, 1, 5}), 4},
      {"version 0", Words({0, 0}), 4},
      {"count beyond the data", Words({1, 3, 5, 6}), 8},
      {"count near 2^32", Words({1, 0xFFFFFFFFu, 5}), 8},
      {"header cut short", Words({1}), 4},
  };
  for (const Case& c : cases) {
    // Full at capacity 1, so a reserve for the claimed count would replace the storage and change
    // the pointer compared below.
    IntArray a = MakeInts({42}, 1);
    int32_t* items = a.items;
    BodyReader r(c.data);
    EXPECT_FALSE(IntArray_Read(a, &r.stream)) << c.what;
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{42})) << c.what;
    EXPECT_EQ(a.items, items) << c.what;  // nothing reserved for an impossible count
    EXPECT_LE(r.stream.Tell(), c.consumedAtMost) << c.what;
  }
}

TEST(ArrayStream, TruncatedElementsAppendNothing) {
  // Pairs: the count fits the 4-byte minimum but the second pair is cut.
  PairArray pairs;
  // After the header 20 bytes remain, and two pairs need at least 8, so the count passes. The
  // first pair, 10 and 20, reads well; the second ends after its key, and the first is not kept
  // either.
  BodyReader cut(Words({1, 2, 1, 10, 20, 1, 30}));
  EXPECT_FALSE(PairArray_Read(pairs, &cut.stream));
  EXPECT_EQ(pairs.count, 0u);

  // A rule entry whose nested count runs past the data: no entry kept and
  // the nested storage made so far is released.
  int64_t live = Heap_LiveBlocks();
  {
    IntRuleEntryArray rules;
    // The first entry is complete with one nested item, 100. The second claims 50 nested items
    // with a single word left.
    BodyReader bad(Words({1, 2, /*entry*/ 1, 7, 8, /*nested*/ 1, 1, 100, /*entry*/ 1, 9, 9, /*nested*/ 1, 50, 1}));
    EXPECT_FALSE(RuleEntryArray_Read(rules, &bad.stream));
    EXPECT_EQ(rules.count, 0u);

    // Reading onto entries already held: the reserve moves them, a later
    // failure keeps them whole, and a good read appends behind them.
    IntRuleEntryArray more;
    ASSERT_TRUE(RuleEntryArray_Reserve(more, 1));
    RuleEntry<int32_t> held;
    held.key = 3;
    Array_ReserveInt(held.nested, 2);
    Array_Append(held.nested, 30);
    Array_Append(held.nested, 31);
    ASSERT_TRUE(RuleEntryArray_AppendCopy(more, held));
    // The nested array claims two items, 8 bytes, but only the 4 bytes of the 40 follow.
    BodyReader cutNested(Words({1, 1, /*entry*/ 1, 4, 5, /*nested*/ 1, 2, 40}));
    EXPECT_FALSE(RuleEntryArray_Read(more, &cutNested.stream));
    BodyReader good(Words({1, 1, /*entry*/ 1, 4, 5, /*nested*/ 1, 1, 40}));
    ASSERT_TRUE(RuleEntryArray_Read(more, &good.stream));
    // One entry held plus one read. The failed read left the count at 1, so it does not add to
    // this.
    EXPECT_EQ(more.capacity, 2u);
    ASSERT_EQ(more.count, 2u);
    EXPECT_EQ(more[0].key, 3u);
    ASSERT_EQ(more[0].nested.count, 2u);
    EXPECT_EQ(more[0].nested[1], 31);
    EXPECT_EQ(more[1].key, 4u);
    EXPECT_EQ(more[1].value, 5u);
    ASSERT_EQ(more[1].nested.count, 1u);
    EXPECT_EQ(more[1].nested[0], 40);
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(ArrayStream, UnknownElementVersionsReadAsZero) {
  PairArray pairs;
  // The first pair has version 7: only its version word is consumed and a zero pair is stored. The
  // next word is then taken as the version of the second pair, which reads as 3 and 4.
  BodyReader r(Words({1, 2, 7, 1, 3, 4}));
  ASSERT_TRUE(PairArray_Read(pairs, &r.stream));
  ASSERT_EQ(pairs.count, 2u);
  EXPECT_EQ(pairs[0].key, 0u);
  EXPECT_EQ(pairs[0].value, 0u);
  EXPECT_EQ(pairs[1].key, 3u);
  EXPECT_EQ(pairs[1].value, 4u);

  IntRuleEntryArray rules;
  // One entry of version 2 with nothing behind it: it is kept with a zero key and an empty nested
  // array instead of failing the read.
  BodyReader rr(Words({1, 1, 2}));
  ASSERT_TRUE(RuleEntryArray_Read(rules, &rr.stream));
  ASSERT_EQ(rules.count, 1u);
  EXPECT_EQ(rules[0].key, 0u);
  EXPECT_EQ(rules[0].nested.count, 0u);
}

TEST(ArrayStream, ReaderOutsideAChunkRefusesElements) {
  // Counts are bounded by the chunk: a stream not inside one has no room.
  std::vector<uint8_t> data = Words({1, 1, 5});
  // The same three words would read as one item inside a body; here ChunkReader_EnterBody is left
  // out on purpose.
  MemReadStream s(data.data(), uint32_t(data.size()));
  IntArray a;
  EXPECT_FALSE(IntArray_Read(a, &s));
  EXPECT_EQ(a.count, 0u);
}
