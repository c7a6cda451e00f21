#include "resources/text/text_table.h"

#include <cstring>
#include <unordered_set>

#include "app/console.h"
#include "app/engine.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/text/subtitles.h"

namespace {

void TextTable_DestroyObject(void* object) { TextTable_Destroy(static_cast<TextTable*>(object)); }

ResourceRegistryTable<16> g_textTables(&TextTable_DestroyObject);

// Shown for an entry stored with no units at all.
const char16_t kTextTableEmpty[1] = {0};

uint32_t TextTable_BucketCountFor(uint32_t capacity) {
  uint32_t n = 1;
  while (n < capacity && n < 0x80000000u) n <<= 1;
  return n;
}

void TextTable_Report(const char* message, uint32_t tableId) {
  Console_PrintfNarrow("Text table chunk (table 0x%08X): %s", tableId, message);
}

// Reads the n entries into the table's buffer. Stops when the next text does
// not fit the buffer or the chunk.
void TextTable_ReadEntries(TextTable* table, ChunkReader* s, uint32_t n, uint32_t tableId) {
  uint32_t used = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t key = 0, units = 0;
    if (!ChunkReader_ReadChecked(s, &key, 4) || !ChunkReader_ReadChecked(s, &units, 4)) return;
    if (units > table->textUnits - used || uint64_t(units) * 2 > ChunkReader_BytesLeft(s)) {
      TextTable_Report("texts larger than the table's text size; the rest is not read", tableId);
      return;
    }
    const char16_t* text = kTextTableEmpty;
    if (units != 0) {
      char16_t* dst = table->texts + used;
      if (!ChunkReader_ReadChecked(s, dst, units * 2)) return;
      // Texts are used as zero-terminated strings: the last unit is the
      // terminator whatever the file holds there.
      dst[units - 1] = 0;
      text = dst;
      used += units;
    }
    TextTable_AddEntry(table, key, text);
  }
}

class TextTableChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return TextTable_ReadChunk(header, stream);
  }
};
TextTableChunkHandler g_textTableHandler;

// "UITP" pages ask for their interface texts through this.
class TextTableInterfaceLoader : public InterfaceTextLoader {
 public:
  bool IsTextTableLoaded(uint32_t tableId) override { return TextTable_FindTable(tableId) != nullptr; }
  const char* LanguageName() override { return Resource_LanguageCode(Resource_Language()); }
  void Load(const char* path, uint32_t /*tableId*/) override { Resource_LoadFile(path); }
};
TextTableInterfaceLoader g_interfaceTextLoader;

// With the other chunk handlers, after the blueprint table is emptied.
constexpr uint32_t kTextTablesOrder = 10044;

void TextTables_InitFirst() {
  TextTableRegistry_Clear();
  Subtitles_ReleaseAll();
  TextTables_InstallHandlers();
}


}  // namespace

ResourceRegistry* TextTables_Registry() { return &g_textTables; }

void TextRef_Load(TextRef* ref, ChunkReader* reader) {
  ChunkReader_ReadU32(reader, &ref->keyHash);
  ChunkReader_ReadU32(reader, &ref->tableId);
}

TextTable* TextTable_Init(uint32_t count, uint32_t textBytes) {
  if (count == 0) return nullptr;
  TextTable* table = static_cast<TextTable*>(Heap_Alloc(sizeof(TextTable)));
  if (!table) return nullptr;
  std::memset(table, 0, sizeof *table);
  table->capacity = count;
  table->bucketCount = TextTable_BucketCountFor(count);
  table->mask = table->bucketCount - 1;
  table->textUnits = textBytes / 2;
  table->entries = static_cast<TextTableEntry*>(Heap_AllocArray(sizeof(TextTableEntry), count));
  table->buckets = static_cast<TextTableEntry**>(Heap_AllocArray(sizeof(TextTableEntry*), table->bucketCount));
  table->texts = static_cast<char16_t*>(Heap_Alloc(uint64_t(table->textUnits) * 2));
  if (!table->entries || !table->buckets || !table->texts) {
    TextTable_Destroy(table);
    return nullptr;
  }
  std::memset(table->buckets, 0, sizeof(TextTableEntry*) * table->bucketCount);
  return table;
}

void TextTable_Destroy(TextTable* table) {
  if (!table) return;
  Heap_Free(table->entries);
  Heap_Free(table->buckets);
  Heap_Free(table->texts);
  Heap_Free(table);
}

bool TextTable_AddEntry(TextTable* table, uint32_t key, const char16_t* text) {
  if (table->count >= table->capacity) return false;
  TextTableEntry* e = &table->entries[table->count++];
  TextTableEntry** head = &table->buckets[key & table->mask];
  e->key = key;
  e->text = text;
  e->next = *head;
  *head = e;
  return true;
}

TextTable* TextTable_Create(uint32_t tableId, uint32_t count, uint32_t textBytes) {
  TextTable* table = TextTable_Init(count, textBytes);
  if (!table) return nullptr;
  if (ResourceRegistry_Find(&g_textTables, tableId)) {
    TextTableRegistry_Register(tableId, table);  // adds the context, destroys table
    return nullptr;
  }
  return TextTableRegistry_Register(tableId, table) ? table : nullptr;
}

bool TextTableRegistry_Register(uint32_t tableId, TextTable* table) {
  switch (ResourceRegistry_Insert(&g_textTables, tableId, table)) {
    case kResourceInserted:
      return true;
    case kResourceDuplicate:
      TextTable_Destroy(table);
      return true;
    case kResourceInsertFailed:
    default:
      TextTable_Destroy(table);
      return false;
  }
}

void TextTableRegistry_ReleaseContext(int32_t contextIndex) {
  ResourceRegistry_ReleaseContext(&g_textTables, contextIndex);
}

const TextTable* TextTable_FindTable(uint32_t tableId) {
  if (tableId == 0) return nullptr;
  return static_cast<const TextTable*>(ResourceRegistry_Find(&g_textTables, tableId));
}

const char16_t* TextTable_Lookup(const TextTable* table, uint32_t keyHash) {
  for (const TextTableEntry* e = table->buckets[keyHash & table->mask]; e; e = e->next)
    if (e->key == keyHash) return e->text;
  return nullptr;
}

namespace {
// The texts said missing so far (table id, key), so that each is said once;
// past the cap the rest go unsaid.
std::unordered_set<uint64_t> g_missingTexts;
constexpr size_t kMissingTextsCap = 1024;

const char16_t* FindQuietly(uint32_t tableId, uint32_t keyHash) {
  if (tableId == 0 || keyHash == 0) return nullptr;
  const TextTable* table = TextTable_FindTable(tableId);
  return table ? TextTable_Lookup(table, keyHash) : nullptr;
}
}  // namespace

const char16_t* TextTable_Find(uint32_t tableId, uint32_t keyHash) {
  const char16_t* text = FindQuietly(tableId, keyHash);
  if (!text && tableId != 0 && keyHash != 0 && g_missingTexts.size() < kMissingTextsCap &&
      g_missingTexts.insert(uint64_t(tableId) << 32 | keyHash).second) {
    // Beside the answer of whatever command asked: a page showing the
    // answer shows nothing rather than this line.
    if (TextTable_FindTable(tableId))
      Console_PrintfNarrowAside("Text: no text 0x%08X in table 0x%08X", keyHash, tableId);
    else
      Console_PrintfNarrowAside("Text: no text 0x%08X: table 0x%08X is not loaded", keyHash, tableId);
  }
  return text;
}

void TextTableRegistry_Clear() {
  ResourceRegistry_Clear(&g_textTables);
  g_missingTexts.clear();  // the next tables' missing texts are said again
}

bool TextTable_Contains(uint32_t tableId, uint32_t keyHash) { return FindQuietly(tableId, keyHash) != nullptr; }

const char16_t* TextTable_FindByRef(const TextRef& ref) {
  if (ref.keyHash == 0) return nullptr;
  if (ref.tableId != 0) return TextTable_Find(ref.tableId, ref.keyHash);
  // Registry order: bucket 0 to 15, each chain in ascending id order.
  for (uint32_t b = 0; b < g_textTables.bucketCount; ++b)
    for (const ResourceEntry* e = g_textTables.buckets[b]; e; e = e->next)
      if (const char16_t* text = TextTable_Lookup(static_cast<const TextTable*>(e->object), ref.keyHash))
        return text;
  return nullptr;
}

bool TextTable_ReadChunk(const ChunkHeader& header, ChunkReader* s) {
  const uint32_t n = header.Extra(0);
  if (n == 0) return true;
  const uint32_t version = header.Version();
  uint32_t tableId = kTextTableDefaultId;
  uint64_t textBytes = 0;
  if (version == 0) {
    // The texts fill what the entry words and the header leave of the chunk.
    const uint64_t overhead = uint64_t(n) * 8 + 20;
    if (header.Size() < overhead) {
      TextTable_Report("entry count larger than the chunk; refused", tableId);
      return false;
    }
    textBytes = header.Size() - overhead;
  } else {
    uint32_t size = 0;
    if (!ChunkReader_ReadChecked(s, &tableId, 4) || !ChunkReader_ReadChecked(s, &size, 4)) return false;
    textBytes = size;
  }
  const uint64_t left = ChunkReader_BytesLeft(s);
  if (uint64_t(n) * 8 > left || textBytes > left) {
    TextTable_Report("entry count or text size larger than the chunk; refused", tableId);
    return false;
  }
  // The loader thread fills the registry while the main thread may draw the
  // loading page from it: the page reads under the same lock.
  LoaderTablesScope tables;
  if (ResourceRegistry_Find(&g_textTables, tableId)) {
    // Loaded already: this context becomes a user, the texts are not read.
    ResourceRegistry_Insert(&g_textTables, tableId, nullptr);
    return true;
  }
  TextTable* table = TextTable_Init(n, uint32_t(textBytes));
  if (!table) {
    TextTable_Report("out of memory; table not loaded", tableId);
    return false;
  }
  TextTable_ReadEntries(table, s, n, tableId);
  if (!TextTableRegistry_Register(tableId, table)) return false;
  if (table->count < n) return true;  // stopped early: the rest is skipped
  if (version >= 2) ChunkReader_SkipString(s);
  if (version >= 1) {
    uint32_t m = 0;
    if (!ChunkReader_ReadChecked(s, &m, 4)) return true;
    s->Skip(m < ChunkReader_BytesLeft(s) ? m : ChunkReader_BytesLeft(s));
  }
  return true;
}

bool TextTables_InstallHandlers() {
  ChunkDispatcher_SetInterfaceTextLoader(&g_interfaceTextLoader);
  return ChunkDispatcher_Install(ChunkTag("HTXT"), &g_textTableHandler) && Subtitles_InstallHandler();
}

void TextTables_InstallEngineSteps() {
  Engine_AddStep(kEnginePhaseInitFirst, kTextTablesOrder, "Text tables", &TextTables_InitFirst);
  Engine_AddStep(kEnginePhaseShutdown, 0, "TextTableRegistry_Clear", &TextTableRegistry_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Subtitles_ReleaseAll", &Subtitles_ReleaseAll);
}
