// The record-list object (type key 0xE6007BC3): two tables of numbered
// records, each with a flag and a list of five-word items, kept only to
// round-trip its stream form. The format keeps room for fields no longer
// used: the reader skips them and the writer fills them.
//
//   RecordList* list = RecordList_Factory_Create(kRecordListTypeKey);
//   if (!RecordList_Read(list, reader)) ...   // nothing partial is kept
//   RecordList_Write(list, writer);           // version 2
//   delete list;
//
// Stream: u32 version (1 or 2), u32 word, then per table a u32 count and the
// records; version 1 has 20 unused bytes, then 16 unused bytes end it.
// Record: u32 version 1, u32 id, u8 flag, u32 item count, the items, a
// padded string, 4 bytes. Item: u32 version 0, five u32, a padded string,
// 1 + 16 + 4 bytes.
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"
#include "foundation/containers/hash_table.h"

class ChunkReader;
using ChunkWriter = ChunkReader;

constexpr uint32_t kRecordListTypeKey = 0xE6007BC3u;

struct RecordListItem {
  uint32_t words[5] = {0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0};
};

struct RecordListRecord {
  uint32_t id = 0;
  uint8_t flag = 0;
  Array<RecordListItem*> items;
};

class RecordList {
 public:
  RecordList();
  virtual ~RecordList();
  virtual uint32_t TypeKey() const { return kRecordListTypeKey; }
  virtual bool Read(ChunkReader* stream);
  virtual bool Write(ChunkWriter* stream) const;
  virtual uint32_t Query() const { return 0; }
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;

  uint32_t word = 0xFFFFFFFFu;
  HashTable tables[2];  // record id -> RecordListRecord* (owned)
};

// Frees a record with its items.
void RecordListRecord_Delete(RecordListRecord* record);
// Adds a new record (null when the id is present or without memory).
RecordListRecord* RecordList_AddRecord(RecordList* list, uint32_t table, uint32_t id);
// Adds a default item to a record (null without memory).
RecordListItem* RecordListRecord_AddItem(RecordListRecord* record);

bool RecordList_Read(RecordList* list, ChunkReader* stream);
bool RecordList_Write(const RecordList* list, ChunkWriter* stream);

// The static factory: the keys it creates and Create(key).
class RecordListFactory {
 public:
  virtual ~RecordListFactory();
  virtual RecordList* Create(uint32_t typeKey);
  const uint32_t* Keys(uint32_t* count) const;
};
RecordListFactory* RecordList_Factory();
