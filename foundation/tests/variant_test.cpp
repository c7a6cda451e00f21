/*
 * Checks a tagged value type through its byte form: a test builds words with VariantBytes, reads
 * them from a VecStream into a VariantPtr, and compares what Variant_Write gives back with the
 * expected bytes. Other tests cover comparison, cloning, reuse of the held object, the legacy
 * layout and the refusal of bad arrays. A VariantPtr does not delete its value when it goes out of
 * scope, so the tests release their holders by hand. Pool and heap counts taken before and after
 * show whether a value was left behind.
 */
#include "foundation/streams/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory/block_pool.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/memory/heap.h"

namespace {

// A byte vector behind the chunk stream; reads are all or nothing.
class VecStream : public ChunkReader {
 public:
  std::vector<uint8_t> bytes;
  // Shared by reads and writes: a write appends and moves pos along, so a stream that was just
  // filled must have pos set back to 0 before it is read.
  uint32_t pos = 0;
  uint32_t Read(uint32_t len, void* dst) override {
    if (bytes.size() - pos < len) return 0;
    memcpy(dst, bytes.data() + pos, len);
    pos += len;
    chunkBytes += len;
    return len;
  }
  uint32_t Skip(uint32_t len) override {
    if (bytes.size() - pos < len) return 0;
    pos += len;
    return len;
  }
  uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) override {
    // The sum is made in 64 bits so that a large offset plus len cannot wrap to a small number.
    // Only bytes already there are replaced, and pos does not move.
    if (uint64_t(offset) + len > bytes.size()) return 0;
    memcpy(bytes.data() + offset, src, len);
    return len;
  }
  uint32_t Write(uint32_t len, const void* src) override {
    const uint8_t* p = static_cast<const uint8_t*>(src);
    bytes.insert(bytes.end(), p, p + len);
    pos += len;
    chunkBytes += len;
    return len;
  }
  uint32_t PeekU32() override { return 0; }
  uint32_t Tell() override { return pos; }
};

// Builds little-endian test words.
struct VariantBytes {
  std::vector<uint8_t> b;
  // Lowest byte first on any host: 0x10042 becomes 42 00 01 00.
  VariantBytes& W(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  // Copies the bits instead of converting the number: 2.5f is 0x40200000 and goes out as 00 00 20
  // 40.
  VariantBytes& F(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return W(v);
  }
  VariantBytes& U8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  VariantBytes& I16(int16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(uint16_t(v) >> 8));
    return *this;
  }
};

// The tests compare these bytes instead of looking into each payload. An empty holder also writes
// two words, version 1 and type 0.
std::vector<uint8_t> Written(const VariantPtr& v) {
  VecStream s;
  Variant_Write(&v, &s);
  return s.bytes;
}

// Takes ownership of the items; a null item is written as an empty slot. The caller owns the array
// that comes back and must release it.
VariantPtr ArrayOf(std::initializer_list<Variant*> items) {
  // Arrays are built by the reader and by cloning: build one through a
  // stream (each item is written, then released).
  VecStream s;
  ChunkWriter_WriteU32(&s, 1);
  ChunkWriter_WriteU32(&s, kVariantType_Array);
  ChunkWriter_WriteU32(&s, uint32_t(items.size()));
  for (Variant* item : items) {
    VariantPtr h{item};
    Variant_Write(&h, &s);
    VariantPtr_Release(&h);
  }
  s.pos = 0;
  VariantPtr out{nullptr};
  EXPECT_TRUE(Variant_Read(&out, &s));
  return out;
}

// Hands the bare object to the caller, who must put it in a holder or pass it to ArrayOf to have
// it released.
Variant* VInt(int32_t v) {
  VariantPtr h{nullptr};
  VariantPtr_SetInt(&h, v);
  return h.value;
}
Variant* VFlt(float v) {
  VariantPtr h{nullptr};
  VariantPtr_SetFloat(&h, v);
  return h.value;
}

}  // namespace

// One row per type and version case: the words read, the type id that
// results, the words the value writes back (v1), and the bytes consumed.
TEST(Variant, GoldenStreamTable) {
  struct Row {
    const char* name;
    std::vector<uint8_t> in;
    int32_t type;                   // 0 = empty holder
    std::vector<uint8_t> rewritten;  // what Variant_Write gives for the result
    // Guards the position as well as the value: a reader that took too much or too little would
    // spoil the field that follows.
    uint32_t consumed;
  };
  const float kF = 2.5f;
  // An int is version, type and payload, 12 bytes; the array of two is a 12-byte header plus 12
  // for each element, 36. Where rewritten differs from in, the reader changes the value: a bool of
  // 7 becomes 1, type 5 becomes type 12 with a second word of 0, and a second word of 1 in a hash
  // pair is replaced in version 0 but kept in version 1. Reading stops after the type word of an
  // unknown type and after the version word of an unknown version.
  std::vector<Row> rows = {
      {"empty", VariantBytes().W(1).W(0).b, 0, VariantBytes().W(1).W(0).b, 8},
      {"int", VariantBytes().W(1).W(2).W(5).b, 2, VariantBytes().W(1).W(2).W(5).b, 12},
      {"int v0", VariantBytes().W(0).W(2).W(uint32_t(-7)).b, 2, VariantBytes().W(1).W(2).W(uint32_t(-7)).b, 12},
      {"float", VariantBytes().W(1).W(3).F(kF).b, 3, VariantBytes().W(1).W(3).F(kF).b, 12},
      {"bool nonzero is 1", VariantBytes().W(1).W(4).U8(7).b, 4, VariantBytes().W(1).W(4).U8(1).b, 9},
      {"bool zero", VariantBytes().W(1).W(4).U8(0).b, 4, VariantBytes().W(1).W(4).U8(0).b, 9},
      {"legacy hash v0", VariantBytes().W(0).W(5).W(0xABCD).b, 12, VariantBytes().W(1).W(12).W(0xABCD).W(0).b, 12},
      {"legacy hash v1", VariantBytes().W(1).W(5).W(0xABCD).b, 12, VariantBytes().W(1).W(12).W(0xABCD).W(0).b, 12},
      {"vec3", VariantBytes().W(1).W(6).F(1).F(-2).F(3).b, 6, VariantBytes().W(1).W(6).F(1).F(-2).F(3).b, 20},
      {"blueprint ref", VariantBytes().W(1).W(7).W(11).W(22).b, 7, VariantBytes().W(1).W(7).W(11).W(22).b, 16},
      {"blueprint attrib ref", VariantBytes().W(1).W(8).W(1).W(2).W(3).b, 8, VariantBytes().W(1).W(8).W(1).W(2).W(3).b, 20},
      {"int16", VariantBytes().W(1).W(9).I16(-3).b, 9, VariantBytes().W(1).W(9).I16(-3).b, 10},
      {"int8 keeps its byte", VariantBytes().W(1).W(10).U8(200).b, 10, VariantBytes().W(1).W(10).U8(200).b, 9},
      {"uint32", VariantBytes().W(1).W(11).W(0xFFFFFFF0).b, 11, VariantBytes().W(1).W(11).W(0xFFFFFFF0).b, 12},
      {"hash pair v0 second 1", VariantBytes().W(0).W(12).W(0x1234).W(1).b, 12,
       VariantBytes().W(1).W(12).W(0x1234).W(0xC14CFFC2).b, 16},
      {"hash pair v0 second 2", VariantBytes().W(0).W(12).W(0x1234).W(2).b, 12, VariantBytes().W(1).W(12).W(0x1234).W(2).b,
       16},
      {"hash pair v1 second 1", VariantBytes().W(1).W(12).W(0x1234).W(1).b, 12, VariantBytes().W(1).W(12).W(0x1234).W(1).b,
       16},
      {"value ref", VariantBytes().W(1).W(13).W(5).W(6).b, 13, VariantBytes().W(1).W(13).W(5).W(6).b, 16},
      {"entity ref", VariantBytes().W(1).W(14).W(999).W(0x10042).b, 14, VariantBytes().W(1).W(14).W(999).W(0x10042).b, 16},
      {"vec4", VariantBytes().W(1).W(16).F(1).F(2).F(3).F(4).b, 16, VariantBytes().W(1).W(16).F(1).F(2).F(3).F(4).b, 24},
      {"tagged int", VariantBytes().W(1).W(17).W(uint32_t(-1)).W(0xBEEF).b, 17,
       VariantBytes().W(1).W(17).W(uint32_t(-1)).W(0xBEEF).b, 16},
      {"array [Int 1, Float 2.0]", VariantBytes().W(1).W(18).W(2).W(1).W(2).W(1).W(1).W(3).F(2.0f).b, 18,
       VariantBytes().W(1).W(18).W(2).W(1).W(2).W(1).W(1).W(3).F(2.0f).b, 36},
      {"array with empty slot", VariantBytes().W(1).W(18).W(2).W(1).W(0).W(1).W(2).W(9).b, 18,
       VariantBytes().W(1).W(18).W(2).W(1).W(0).W(1).W(2).W(9).b, 32},
      {"empty array", VariantBytes().W(1).W(18).W(0).b, 18, VariantBytes().W(1).W(18).W(0).b, 12},
      {"version 2 reads only its version", VariantBytes().W(2).W(2).W(5).b, 0, VariantBytes().W(1).W(0).b, 4},
      {"type 1 carries nothing", VariantBytes().W(1).W(1).W(5).b, 0, VariantBytes().W(1).W(0).b, 8},
      {"type 15 carries nothing", VariantBytes().W(0).W(15).W(5).b, 0, VariantBytes().W(1).W(0).b, 8},
      {"type 19 carries nothing", VariantBytes().W(1).W(19).W(5).b, 0, VariantBytes().W(1).W(0).b, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VecStream s;
    s.bytes = row.in;
    VariantPtr v{nullptr};
    VariantPtr_SetVec4(&v, 9, 9, 9, 9);  // the reader deletes what was held
    // True does not mean that a value was read: the rows with an unknown type or version pass here
    // too and leave the holder empty.
    ASSERT_TRUE(Variant_Read(&v, &s));
    EXPECT_EQ(s.pos, row.consumed);
    EXPECT_EQ(v.value ? v.value->TypeId() : 0, row.type);
    EXPECT_EQ(Written(v), row.rewritten);
    VariantPtr_Release(&v);
  }
}

TEST(Variant, ArrayRoundTripsAndCompares) {
  VariantPtr a = ArrayOf({VInt(1), VFlt(2.0f)});
  ASSERT_NE(a.value, nullptr);
  EXPECT_EQ(Written(a), VariantBytes().W(1).W(18).W(2).W(1).W(2).W(1).W(1).W(3).F(2.0f).b);
  VecStream s;
  s.bytes = Written(a);
  VariantPtr b{nullptr};
  ASSERT_TRUE(Variant_Read(&b, &s));
  EXPECT_TRUE(a.value->Equals(*b.value));

  // Clone is deep: changing the clone's element leaves the original.
  VariantPtr c{a.value->Clone()};
  VariantArray& items = static_cast<VariantArrayValue*>(c.value)->payload;
  VariantPtr_SetInt(&items.items[0], 2);
  EXPECT_FALSE(a.value->Equals(*c.value));

  // An empty slot equals an empty slot, not a full one.
  VariantPtr e1 = ArrayOf({nullptr, VInt(1)});
  VariantPtr e2 = ArrayOf({nullptr, VInt(1)});
  // Slot 0 holds an Int of 0, which must not count as empty. It is compared in both directions
  // because the empty slot can stand on either side.
  VariantPtr full = ArrayOf({VInt(0), VInt(1)});
  EXPECT_TRUE(e1.value->Equals(*e2.value));
  EXPECT_FALSE(e1.value->Equals(*full.value));
  EXPECT_FALSE(full.value->Equals(*e1.value));
  for (VariantPtr* h : {&a, &b, &c, &e1, &e2, &full}) VariantPtr_Release(h);
}

TEST(Variant, ArrayWithoutAPoolBlockIsConsumedAndRefused) {
  VariantPtr a = ArrayOf({VInt(7), ArrayOf({VInt(8)}).value, VFlt(9.0f)});
  ASSERT_NE(a.value, nullptr);
  VecStream s;
  s.bytes = Written(a);
  // 12 bytes of outer header, 12 for the 7, 24 for the inner array and 12 for the 9.0 make 60.
  const uint32_t valueBytes = uint32_t(s.bytes.size());
  ChunkWriter_WriteU32(&s, 0xABCD1234u);  // the field after the value
  s.pos = 0;

  // Empty the 32-byte pool, then let its next chunk fail to come.
  BlockPool* pool = BlockPool_ForSize(32);
  std::vector<void*> held;
  Heap_FailAfter(0);
  while (void* b = BlockPool_Alloc(pool)) held.push_back(b);
  // Set again because the loop above ended by running into the failure, and the read must meet one
  // too when it asks for the array's block.
  Heap_FailAfter(0);
  VariantPtr out{nullptr};
  EXPECT_FALSE(Variant_Read(&out, &s)) << "the failure is reported";
  Heap_FailAfter(-1);
  for (void* b : held) BlockPool_Free(pool, b);
  // The elements are read although there is nowhere to keep them, since the next field can be
  // reached only by getting past them.
  EXPECT_EQ(out.value, nullptr);
  EXPECT_EQ(s.pos, valueBytes) << "every element was consumed";
  uint32_t next = 0;
  ASSERT_TRUE(ChunkReader_ReadU32(&s, &next));
  EXPECT_EQ(next, 0xABCD1234u);

  // With blocks to be had the same bytes read back whole.
  s.pos = 0;
  ASSERT_TRUE(Variant_Read(&out, &s));
  EXPECT_TRUE(a.value->Equals(*out.value));
  VariantPtr_Release(&out);
  VariantPtr_Release(&a);
}

TEST(Variant, EqualsRules) {
  VariantPtr a{nullptr}, b{nullptr};
  VariantPtr_SetHashPair(&a, 0x55, 1);
  VariantPtr_SetHashPair(&b, 0x55, 2);
  EXPECT_TRUE(a.value->Equals(*b.value));  // the second word is not compared
  VariantPtr_SetEntityRef(&a, 7, 1);
  VariantPtr_SetEntityRef(&b, 7, 2);
  EXPECT_FALSE(a.value->Equals(*b.value));
  VariantPtr_SetInt(&a, 3);
  VariantPtr_SetUInt32(&b, 3);
  EXPECT_FALSE(a.value->Equals(*b.value));  // same payload, other type
  VariantPtr_SetFloat(&a, 0.0f);
  VariantPtr_SetFloat(&b, -0.0f);
  EXPECT_TRUE(a.value->Equals(*b.value));  // floats compare with ==
  VariantPtr_Release(&a);
  VariantPtr_Release(&b);
}

TEST(Variant, SettersAndAssignReuseTheObjectOfTheSameType) {
  VariantPtr dst{nullptr}, src{nullptr};
  VariantPtr_SetInt(&dst, 1);
  VariantPtr_SetInt(&src, 42);
  // The same address after the assignment shows that the payload was copied into the existing
  // object.
  Variant* kept = dst.value;
  Variant_Assign(&dst, &src);
  EXPECT_EQ(dst.value, kept);
  EXPECT_EQ(Variant_Cast<VariantInt>(dst.value)->payload, 42);

  VariantPtr_SetFloat(&dst, 1.5f);
  Variant_Assign(&dst, &src);  // float deleted, int cloned
  ASSERT_NE(Variant_Cast<VariantInt>(dst.value), nullptr);
  EXPECT_NE(dst.value, src.value);
  EXPECT_EQ(Variant_Cast<VariantInt>(dst.value)->payload, 42);

  Variant_Assign(&dst, &dst);  // same object: nothing
  EXPECT_NE(dst.value, nullptr);
  VariantPtr empty{nullptr};
  Variant_Assign(&dst, &empty);
  EXPECT_EQ(dst.value, nullptr);

  VariantPtr_SetVec3(&dst, 1, 2, 3);
  kept = dst.value;
  EXPECT_EQ(kept->Size(), 24u);
  VariantPtr_SetVec3(&dst, 4, 5, 6);
  EXPECT_EQ(dst.value, kept);
  EXPECT_EQ(Variant_AsVec3(&dst)[2], 6.0f);
  VariantPtr_SetInt(&dst, 3);
  // The object goes from 24 bytes to 16 and back, so a change of type has to replace it; on the
  // way back the Vec3 would not fit in place.
  EXPECT_EQ(dst.value->Size(), 16u);
  VariantPtr_SetVec3(&dst, 7, 8, 9);
  EXPECT_EQ(dst.value->Size(), 24u);
  EXPECT_EQ(Variant_AsBool(&dst), nullptr);
  VariantPtr_SetBool(&dst, true);
  EXPECT_EQ(*Variant_AsBool(&dst), 1);
  EXPECT_EQ(Variant_AsVec3(&dst), nullptr);

  VariantPtr_SetType13Default(&dst);
  EXPECT_EQ(Written(dst), VariantBytes().W(1).W(13).W(0).W(0).b);
  VariantPtr_SetBlueprintAttribRefDefault(&dst);
  EXPECT_EQ(Written(dst), VariantBytes().W(1).W(8).W(0).W(0).W(0).b);
  VariantPtr_Release(&dst);
  VariantPtr_Release(&src);
}

TEST(Variant, PooledValuesReturnTheirBlocks) {
  // The counts are compared with a baseline and not with zero, so blocks already held elsewhere do
  // not disturb the test.
  const int64_t heapBefore = Heap_LiveBlocks();
  const uint32_t chunks16 = BlockPool_ChunkCount(BlockPool_Shared16());
  const uint32_t chunks32 = BlockPool_ChunkCount(BlockPool_Shared32());
  {
    VariantPtr v = ArrayOf({VInt(1), ArrayOf({VFlt(1), VInt(2)}).value, nullptr});
    VariantPtr copy{v.value->Clone()};
    // Setting a Vec4 must delete the whole old array, with its nested array and the elements
    // inside. The clone made above has blocks of its own and is released separately.
    VariantPtr_SetVec4(&v, 1, 2, 3, 4);
    VariantPtr_Release(&v);
    VariantPtr_Release(&copy);
  }
  // A pool chunk goes back once its last block returns.
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared16()), chunks16);
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared32()), chunks32);
  EXPECT_EQ(Heap_LiveBlocks(), heapBefore);
}

TEST(Variant, ToFloats) {
  VariantPtr h[3] = {{nullptr}, {nullptr}, {nullptr}};
  VariantPtr_SetInt(&h[0], 3);
  VariantPtr_SetFloat(&h[1], 0.5f);
  float out[3] = {};
  // A count of 2 leaves the empty third holder out. An Int is converted and a Float copied, while
  // an empty holder or a bool among those counted makes the call fail.
  EXPECT_TRUE(Variant_ToFloats(h, out, 2));
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[1], 0.5f);
  EXPECT_FALSE(Variant_ToFloats(h, out, 3));  // empty holder
  VariantPtr_SetBool(&h[2], true);
  EXPECT_FALSE(Variant_ToFloats(h, out, 3));
  for (VariantPtr& v : h) VariantPtr_Release(&v);
}

TEST(Variant, LegacyLayout) {
  struct Row {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> rewritten;  // empty = holder untouched
    uint32_t consumed;
  };
  // A value starts with its type and has no version word, so an int takes 8 bytes instead of 12.
  // Type 12 has a single hash word in this layout: the 0x99 stays unread and the second word
  // becomes 0.
  std::vector<Row> rows = {
      {"int", VariantBytes().W(2).W(9).b, VariantBytes().W(1).W(2).W(9).b, 8},
      {"bool", VariantBytes().W(4).U8(3).b, VariantBytes().W(1).W(4).U8(1).b, 5},
      {"hash 5", VariantBytes().W(5).W(0x77).b, VariantBytes().W(1).W(12).W(0x77).W(0).b, 8},
      {"hash 12 has one word", VariantBytes().W(12).W(0x77).W(0x99).b, VariantBytes().W(1).W(12).W(0x77).W(0).b, 8},
      {"uint32", VariantBytes().W(11).W(8).b, VariantBytes().W(1).W(11).W(8).b, 8},
      {"int16", VariantBytes().W(9).I16(-2).b, VariantBytes().W(1).W(9).I16(-2).b, 6},
      {"int8", VariantBytes().W(10).U8(250).b, VariantBytes().W(1).W(10).U8(250).b, 5},
      {"entity ref is not legacy", VariantBytes().W(14).W(1).W(2).b, {}, 4},
      {"array is not legacy", VariantBytes().W(18).W(1).b, {}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VecStream s;
    s.bytes = row.in;
    VariantPtr v{nullptr};
    ASSERT_TRUE(Variant_ReadLegacy(&v, &s));
    EXPECT_EQ(s.pos, row.consumed);
    if (row.rewritten.empty()) {
      EXPECT_EQ(v.value, nullptr);
    } else {
      EXPECT_EQ(Written(v), row.rewritten);
    }
    VariantPtr_Release(&v);
  }

  // A value read over a held one replaces it: the held Vec4 goes back to
  // its pool; an id the layout does not know leaves it in place.
  const uint32_t chunks32 = BlockPool_ChunkCount(BlockPool_Shared32());
  VariantPtr held{nullptr};
  VariantPtr_SetVec4(&held, 1, 2, 3, 4);
  VecStream s;
  // Two values in one stream: the first read stops after the unknown id 14, which puts the second
  // read at the Int8 of 3.
  s.bytes = VariantBytes().W(14).W(10).U8(3).b;
  ASSERT_TRUE(Variant_ReadLegacy(&held, &s));
  EXPECT_EQ(held.value->TypeId(), kVariantType_Vec4);
  ASSERT_TRUE(Variant_ReadLegacy(&held, &s));
  EXPECT_EQ(held.value->TypeId(), kVariantType_Int8);
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared32()), chunks32);
  VariantPtr_Release(&held);
}

// Data that would make the reader recurse without end or reserve memory it
// has no bytes for is refused: the holder ends empty and nothing leaks.
TEST(Variant, HostileArraysAreRefused) {
  // Each level is a 12-byte array header with a count of one, and a 12-byte Int sits at the
  // bottom, so a depth of 2 takes 36 bytes.
  auto nested = [](uint32_t depth) {
    VariantBytes b;
    for (uint32_t i = 0; i < depth; ++i) b.W(1).W(18).W(1);
    b.W(1).W(2).W(7);
    return b.b;
  };
  struct Row {
    const char* name;
    std::vector<uint8_t> in;
    bool inChunk;
    bool ok;
  };
  // The chunk rows test the border from both sides. An empty slot takes 8 bytes, so 16 bytes hold
  // two and a third runs out; an element of a later version takes 4, so 12 bytes hold three. A
  // count check that assumed 8 bytes for each element would refuse that valid row.
  std::vector<Row> rows = {
      {"nesting at the limit", nested(kVariantMaxArrayDepth), false, true},
      {"nesting past the limit", nested(kVariantMaxArrayDepth + 1), false, false},
      {"nesting far past the limit", nested(5000), true, false},
      {"count beyond the chunk", VariantBytes().W(1).W(18).W(0x7FFFFFFF).W(1).W(0).b, true, false},
      {"count filling the chunk", VariantBytes().W(1).W(18).W(2).W(1).W(0).W(1).W(0).b, true, true},
      {"count one past the chunk", VariantBytes().W(1).W(18).W(3).W(1).W(0).W(1).W(0).b, true, false},
      // Elements of a later version carry only their version word.
      {"later-version elements fill the chunk", VariantBytes().W(1).W(18).W(3).W(2).W(2).W(2).b, true, true},
      {"later-version elements one past", VariantBytes().W(1).W(18).W(4).W(2).W(2).W(2).b, true, false},
      {"huge count outside a chunk", VariantBytes().W(1).W(18).W(0xFFFFFFFF).b, false, false},
      {"truncated element", VariantBytes().W(1).W(18).W(2).W(1).W(2).W(1).W(1).W(2).b, false, false},
      {"truncated payload", VariantBytes().W(1).W(6).F(1).b, false, false},
      {"truncated type", VariantBytes().W(1).b, false, false},
  };
  const int64_t heapBefore = Heap_LiveBlocks();
  const uint32_t chunks16 = BlockPool_ChunkCount(BlockPool_Shared16());
  const uint32_t chunks32 = BlockPool_ChunkCount(BlockPool_Shared32());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VecStream s;
    s.bytes = row.in;
    // Gives the stream the size of the chunk body before the read, so that an array's count can be
    // checked against the bytes left.
    if (row.inChunk) ChunkReader_EnterBody(&s, uint32_t(row.in.size()));
    VariantPtr v{nullptr};
    // Starting with a held Int lets a refused read show that it empties the holder.
    VariantPtr_SetInt(&v, 1);
    EXPECT_EQ(Variant_Read(&v, &s), row.ok);
    EXPECT_EQ(v.value != nullptr, row.ok);
    VariantPtr_Release(&v);
  }
  EXPECT_EQ(Heap_LiveBlocks(), heapBefore);
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared16()), chunks16);
  EXPECT_EQ(BlockPool_ChunkCount(BlockPool_Shared32()), chunks32);
}
