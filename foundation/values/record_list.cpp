/*
 * Reads and writes a list of numbered records held in two hash tables, keeping the ids, flags and
 * item words and dropping the rest. Reading goes from RecordList_Read to a record and then to its
 * items, and a record enters a table only once it is whole. Before each counted run the reader
 * compares the count with the bytes left, so a damaged count cannot cause a huge allocation. The
 * tables hold bare pointers, so the records must be deleted before a table is destroyed. The
 * writer fills the dropped fields with bytes of the same layout that the reader skips.
 */
#include "foundation/values/record_list.h"

#include <new>

#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"

namespace {

constexpr uint32_t kRecordListScratch = 2048;
// Version, five words, a string of at least 4 bytes and 21 skipped bytes: 49 in all.
constexpr uint32_t kRecordListItemMinBytes = 4 + 20 + 4 + 21;
// Version, id, flag, item count, a string of at least 4 bytes and 4 skipped bytes: 21 in all.
constexpr uint32_t kRecordListRecordMinBytes = 4 + 4 + 1 + 4 + 4 + 4;

void RecordListFreeTable(HashTable* table) {
  // The callback gets the address of the table's slot, not the record, hence the double pointer.
  HashTable_ForEach(
      table, [](uint32_t, void* value, void*) { RecordListRecord_Delete(*static_cast<RecordListRecord**>(value)); },
      nullptr);
  HashTable_Destroy(table);
}

bool RecordListSkip(ChunkReader* r, uint32_t n) {
  uint8_t scratch[36];
  // A length above the buffer fails instead of overrunning it. The longest skip asked for is 36,
  // the end of a version 1 list.
  return n <= sizeof(scratch) && ChunkReader_ReadChecked(r, scratch, n);
}

bool RecordListSkipString(ChunkReader* r) {
  char scratch[kRecordListScratch];
  ChunkReader_ReadString(r, scratch, sizeof(scratch));
  return r->state != kChunkFailed;
}

bool RecordListReadItem(ChunkReader* r, RecordListItem* item) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return false;
  if (version != 0) {
    Log_Printf("record list: item version %u is not read\n", version);
    return false;
  }
  // The order of the operands is the order in the stream, and the first failure stops the rest.
  // The 21 bytes are 1 + 16 + 4.
  return ChunkReader_ReadChecked(r, item->words, 20) && RecordListSkipString(r) && RecordListSkip(r, 21);
}

// A record read whole, or null (nothing kept).
RecordListRecord* RecordListReadRecord(ChunkReader* r) {
  uint32_t version = 0, id = 0, count = 0;
  uint8_t flag = 0;
  if (!ChunkReader_ReadChecked(r, &version, 4)) return nullptr;
  if (version != 1) {
    Log_Printf("record list: record version %u is not read\n", version);
    return nullptr;
  }
  if (!ChunkReader_ReadChecked(r, &id, 4) || !ChunkReader_ReadChecked(r, &flag, 1) ||
      !ChunkReader_ReadChecked(r, &count, 4))
    return nullptr;
  // Ten items, for example, need at least 490 bytes to be left.
  if (uint64_t(count) * kRecordListItemMinBytes > ChunkReader_BytesAvailable(r)) {
    Log_Printf("record list: %u items do not fit the data left\n", count);
    return nullptr;
  }
  RecordListRecord* rec = new (std::nothrow) RecordListRecord();
  if (!rec) return nullptr;
  rec->id = id;
  // Reduced to 0 or 1, so a flag byte of 5 is written back as 1.
  rec->flag = flag != 0;
  if (count && !Array_Reserve(rec->items, count)) {
    RecordListRecord_Delete(rec);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The item belongs to the record as soon as it is added, so deleting the record also frees an
    // item that was only half read.
    RecordListItem* item = RecordListRecord_AddItem(rec);
    if (!item || !RecordListReadItem(r, item)) {
      RecordListRecord_Delete(rec);
      return nullptr;
    }
  }
  if (!RecordListSkipString(r) || !RecordListSkip(r, 4)) {
    RecordListRecord_Delete(rec);
    return nullptr;
  }
  return rec;
}

RecordListFactory g_recordListFactory;
const uint32_t kRecordListKeys[] = {kRecordListTypeKey};

}  // namespace

RecordList::RecordList() {
  HashTable_Init(&tables[0], 16);
  HashTable_Init(&tables[1], 16);
}

RecordList::~RecordList() {
  RecordListFreeTable(&tables[0]);
  RecordListFreeTable(&tables[1]);
}

bool RecordList::Read(ChunkReader* stream) { return RecordList_Read(this, stream); }
bool RecordList::Write(ChunkWriter* stream) const { return RecordList_Write(this, stream); }

void RecordListRecord_Delete(RecordListRecord* record) {
  if (!record) return;
  for (RecordListItem* item : record->items) delete item;
  delete record;
}

RecordListRecord* RecordList_AddRecord(RecordList* list, uint32_t table, uint32_t id) {
  // The table number is tested first, because the lookup indexes the array with it.
  if (table > 1 || HashTable_FindValue(&list->tables[table], id)) return nullptr;
  RecordListRecord* rec = new (std::nothrow) RecordListRecord();
  if (!rec) return nullptr;
  rec->id = id;
  // An insert that returns the bucket count has failed. The table does not hold the record then,
  // so it is deleted here.
  if (HashTable_Insert(&list->tables[table], id, rec) == list->tables[table].bucketCount) {
    delete rec;
    return nullptr;
  }
  return rec;
}

RecordListItem* RecordListRecord_AddItem(RecordListRecord* record) {
  Array<RecordListItem*>& a = record->items;
  // Capacity grows 4, 8, 16 and so on. Room is made before the item is allocated, so a failed
  // growth leaves no item to free.
  if (a.count == a.capacity && !Array_Reserve(a, a.capacity ? a.capacity * 2 : 4)) return nullptr;
  RecordListItem* item = new (std::nothrow) RecordListItem();
  if (!item) return nullptr;
  Array_Append(a, item);
  return item;
}

// After a false return the word and the records read so far remain in the list, which frees them
// with itself.
bool RecordList_Read(RecordList* list, ChunkReader* stream) {
  uint32_t version = 0;
  if (!ChunkReader_ReadChecked(stream, &version, 4)) return false;
  if (version > 2) {
    Log_Printf("record list: version %u is not read\n", version);
    return false;
  }
  if (!ChunkReader_ReadChecked(stream, &list->word, 4)) return false;
  for (HashTable& table : list->tables) {
    uint32_t count = 0;
    if (!ChunkReader_ReadChecked(stream, &count, 4)) return false;
    if (uint64_t(count) * kRecordListRecordMinBytes > ChunkReader_BytesAvailable(stream)) {
      Log_Printf("record list: %u records do not fit the data left\n", count);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      RecordListRecord* rec = RecordListReadRecord(stream);
      if (!rec) return false;
      // This gives the slot of an earlier record with the same id, so the replacement needs no new
      // insertion.
      void* old = HashTable_Find(&table, rec->id);
      if (old) {
        // A later record of the same id replaces the earlier one.
        RecordListRecord_Delete(*static_cast<RecordListRecord**>(old));
        *static_cast<RecordListRecord**>(old) = rec;
      } else if (HashTable_Insert(&table, rec->id, rec) == table.bucketCount) {
        RecordListRecord_Delete(rec);
        return false;
      }
    }
  }
  // Version 1 ends with 20 + 16 unused bytes, the others with 16.
  return RecordListSkip(stream, version == 1 ? 36 : 16);
}

bool RecordList_Write(const RecordList* list, ChunkWriter* stream) {
  static const uint8_t kZero[16] = {};
  ChunkWriter_WriteU32(stream, 2);
  ChunkWriter_WriteU32(stream, list->word);
  for (const HashTable& table : list->tables) {
    ChunkWriter_WriteU32(stream, uint32_t(table.entryCount));
    HashTable_ForEach(
        &table,
        [](uint32_t, void* value, void* ctx) {
          ChunkWriter* w = static_cast<ChunkWriter*>(ctx);
          const RecordListRecord* rec = *static_cast<RecordListRecord**>(value);
          ChunkWriter_WriteU32(w, 1);
          ChunkWriter_WriteU32(w, rec->id);
          ChunkWriter_WriteU8(w, rec->flag);
          ChunkWriter_WriteU32(w, rec->items.count);
          // Each item comes to the 21 trailing bytes the reader skips: one, then 16, then 4.
          for (const RecordListItem* item : rec->items) {
            ChunkWriter_WriteU32(w, 0);
            w->Write(20, item->words);
            ChunkWriter_WriteCString(w, "");
            ChunkWriter_WriteU8(w, 0);
            w->Write(16, kZero);
            ChunkWriter_WriteU32(w, 0);
          }
          ChunkWriter_WriteCString(w, "");
          ChunkWriter_WriteU32(w, 0xFFFFFFFFu);
        },
        stream);
  }
  return stream->Write(16, kZero) == 16;
}

RecordListFactory::~RecordListFactory() = default;

RecordList* RecordListFactory::Create(uint32_t typeKey) {
  // The caller owns the new object; null means another key or no memory.
  return typeKey == kRecordListTypeKey ? new (std::nothrow) RecordList() : nullptr;
}

const uint32_t* RecordListFactory::Keys(uint32_t* count) const {
  *count = 1;
  return kRecordListKeys;
}

RecordListFactory* RecordList_Factory() { return &g_recordListFactory; }
