/*
 * Writes record lists to memory streams, reads them back, and feeds the reader hand-built bytes
 * for the cases the writer does not produce here, such as version 1 data and bad records. A read
 * stream has to enter its chunk body with the byte count before RecordList_Read is called. Every
 * stream is little-endian and begins with the version, the list's word and the record count of the
 * first table.
 */
#include "foundation/values/record_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"

namespace {

// Returns null when the id is absent from that table, which the tests use to prove that a record
// was not kept.
RecordListRecord* RecordListTest_Get(RecordList* list, uint32_t table, uint32_t id) {
  return static_cast<RecordListRecord*>(HashTable_FindValue(&list->tables[table], id));
}

// Appends the stream form of one record (version given) with n items.
void RecordListTest_PutRecord(std::vector<uint8_t>& out, uint32_t version, uint32_t id, uint32_t items) {
  // Emits the low byte first, so 0x0102 becomes 02 01 00 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  u32(version);
  u32(id);
  out.push_back(1);
  u32(items);
  for (uint32_t i = 0; i < items; ++i) {
    u32(0);
    // Gives every word a predictable value: id 8, item 1, word 4 yields 8 * 10 + 1 + 4 = 85.
    for (uint32_t w = 0; w < 5; ++w) u32(id * 10 + i + w);
    u32(0);  // empty padded string
    out.insert(out.end(), 21, 0);
  }
  u32(0);
  u32(0xFFFFFFFFu);
}

}  // namespace

TEST(RecordListTest, EmptyObjectWritesVersionTwoAndReadsBack) {
  RecordList list;
  list.word = 0x1234;
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(RecordList_Write(&list, w));
  // Eight words, 32 bytes in all: the version, the list's word, then zeros for the empty tables
  // and what follows them.
  const uint32_t expect[] = {2, 0x1234, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(w->position, sizeof expect);
  EXPECT_EQ(std::memcmp(w->data, expect, sizeof expect), 0);
  RecordList back;
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(RecordList_Read(&back, &r));
  EXPECT_EQ(back.word, 0x1234u);
  delete w;
}

TEST(RecordListTest, RecordsRoundTripAndVersionOneSkipsItsFiller) {
  RecordList list;
  RecordListRecord* rec = RecordList_AddRecord(&list, 1, 42);
  rec->flag = 1;
  {
    RecordListItem* item = RecordListRecord_AddItem(rec);
    item->words[2] = 77;
    // The second item stays untouched so that its default words, 0xFFFFFFFF, are checked after the
    // round trip.
    RecordListRecord_AddItem(rec);
  }
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(RecordList_Write(&list, w));
  RecordList back;
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(RecordList_Read(&back, &r));
  EXPECT_EQ(r.position, w->position);
  RecordListRecord* got = RecordListTest_Get(&back, 1, 42);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->flag, 1);
  ASSERT_EQ(got->items.count, 2u);
  EXPECT_EQ(got->items[0]->words[2], 77u);
  EXPECT_EQ(got->items[1]->words[0], 0xFFFFFFFFu);
  delete w;

  std::vector<uint8_t> v1 = {1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0};
  RecordListTest_PutRecord(v1, 1, 8, 2);
  v1.insert(v1.end(), 4, 0);   // second table: none
  v1.insert(v1.end(), 36, 0);  // filler of version 1
  RecordList old;
  MemReadStream r1(v1.data(), uint32_t(v1.size()));
  ChunkReader_EnterBody(&r1, uint32_t(v1.size()));
  ASSERT_TRUE(RecordList_Read(&old, &r1));
  // The filler has to be consumed too, or the position would stop 36 bytes short of the end.
  EXPECT_EQ(r1.position, v1.size());
  ASSERT_NE(RecordListTest_Get(&old, 0, 8), nullptr);
  EXPECT_EQ(RecordListTest_Get(&old, 0, 8)->items[1]->words[4], 85u);
}

TEST(RecordListTest, BadRecordLeavesNoPartialRecordAndFactoryKnowsOneKey) {
  std::vector<uint8_t> data = {2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0};
  // The first record is valid, so the failure must come from the second one.
  RecordListTest_PutRecord(data, 1, 1, 1);
  RecordListTest_PutRecord(data, 2, 2, 1);  // version 2 record
  RecordList list;
  MemReadStream r(data.data(), uint32_t(data.size()));
  ChunkReader_EnterBody(&r, uint32_t(data.size()));
  EXPECT_FALSE(RecordList_Read(&list, &r));
  EXPECT_EQ(RecordListTest_Get(&list, 0, 2), nullptr);

  // Claims 0x7FFFFFFF records with no bytes behind the count; the read has to fail.
  const uint8_t huge[] = {2, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  MemReadStream rh(huge, sizeof huge);
  ChunkReader_EnterBody(&rh, sizeof huge);
  EXPECT_FALSE(RecordList_Read(&list, &rh));

  RecordList* made = RecordList_Factory()->Create(kRecordListTypeKey);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->TypeKey(), kRecordListTypeKey);
  delete made;
  EXPECT_EQ(RecordList_Factory()->Create(0x12345678u), nullptr);
}
