// Text tables: the UTF-16 texts the game shows, from "HTXT" chunks, keyed by
// a 32-bit key hash inside a table of a 32-bit table id. Tables belong to
// the resource contexts that loaded them (the registry is a resource
// registry, so releasing a context reaches it) and are freed when the last
// of those contexts is released.
//
//   const char16_t* s = TextTable_Find(kTextTableDefaultId, NameHash_Compute("menu_start"));
//   TextRef ref{key, 0};                     // table id 0: any table
//   const char16_t* t = TextTable_FindByRef(ref);
//
// "HTXT" (20-byte header, extra word = entry count n):
//   v0: n entries {u32 key, u32 L, 2L bytes}; table id 0x25C2AF8A, text
//       bytes = chunk size - 8n - 20
//   v1: u32 table id, u32 text bytes, n entries, u32 m, m bytes
//   v2+: as v1 with a padded name string before the trailing block
// Every stored text ends in a zero unit counted in L; the reader forces it.
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;
class ResourceRegistry;

constexpr uint32_t kTextTableDefaultId = 0x25C2AF8Au;

struct TextTableEntry {
  uint32_t key;
  const char16_t* text;
  TextTableEntry* next;
};

struct TextTable {
  uint32_t capacity;
  uint32_t count;
  char16_t* texts;       // all texts back to back
  uint32_t textUnits;    // size of `texts` in 16-bit units
  TextTableEntry* entries;
  uint32_t bucketCount;  // smallest power of two >= capacity
  uint32_t mask;
  TextTableEntry** buckets;
};

// Names one text: table id 0 searches every registered table.
struct TextRef {
  uint32_t keyHash;
  uint32_t tableId;
};
// Reads a stored TextRef: the key hash, then the table id.
void TextRef_Load(TextRef* ref, ChunkReader* reader);

// The registry of tables (16 buckets, chains in ascending id order).
ResourceRegistry* TextTables_Registry();

// Builds an unregistered table for `count` entries and `textBytes` bytes of
// text; null when count is 0 or memory runs out.
TextTable* TextTable_Init(uint32_t count, uint32_t textBytes);
void TextTable_Destroy(TextTable* table);
// Adds key -> text (a pointer into the table's text buffer); false when full.
bool TextTable_AddEntry(TextTable* table, uint32_t key, const char16_t* text);
// TextTable_Init, then TextTableRegistry_Register; null when the id was
// registered already (the current context is then added to its users).
TextTable* TextTable_Create(uint32_t tableId, uint32_t count, uint32_t textBytes);
// Registers the table for the current resource context. A known id gains
// the context as a user and `table` is destroyed; true when the id is
// registered afterwards.
bool TextTableRegistry_Register(uint32_t tableId, TextTable* table);
void TextTableRegistry_ReleaseContext(int32_t contextIndex);
// Every table goes, and the texts said missing are forgotten.
void TextTableRegistry_Clear();

const TextTable* TextTable_FindTable(uint32_t tableId);
// Null for table id 0, key 0 and unknown tables or keys. A text asked for
// and missing (a key the table lacks, or a table not loaded) prints one
// line naming the key, once per table and key, beside any captured answer.
const char16_t* TextTable_Find(uint32_t tableId, uint32_t keyHash);
// The same test without the line: for callers that only ask.
bool TextTable_Contains(uint32_t tableId, uint32_t keyHash);
const char16_t* TextTable_FindByRef(const TextRef& ref);
// The key in one table (no registry lookup).
const char16_t* TextTable_Lookup(const TextTable* table, uint32_t keyHash);

// Reads an "HTXT" chunk; false when it was refused or its id was present.
bool TextTable_ReadChunk(const ChunkHeader& header, ChunkReader* stream);

// Installs the "HTXT" and "SUBT" handlers and the dispatcher's interface
// text loader.
bool TextTables_InstallHandlers();
// Adds the text tables and subtitles to the engine's start-up and shutdown.
void TextTables_InstallEngineSteps();
