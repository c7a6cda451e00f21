/*
 * Keeps the list of installed content packs and the reset handlers that run when the packs shut
 * down. Pack chunks add records to a circular list around a sentinel, and other code asks that
 * list whether a blueprint is present. Start creates the packs' resource context before loading
 * files, LoadData brings in data, texts and streams in that order, and Shutdown runs the handlers,
 * deletes the records and then releases the context. The calls into game and GUI go through one
 * replaceable services object.
 */
#include "resources/packs/content_packs.h"

#include <cstdio>
#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/user_files.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"
#include "resources/resource_context.h"

namespace {

// The base class does nothing in each call, so g_packServices never has to be tested for null.
ContentPackServices g_absentPackServices;
ContentPackServices* g_packServices = &g_absentPackServices;

// The pack list in registration order.
struct PackNode {
  PackNode* prev;
  PackNode* next;
  ContentPackRecord* record;
};
// Linked to itself when the list is empty, so inserting and unlinking need no special case for the
// first or last node.
PackNode g_packSentinel = {&g_packSentinel, &g_packSentinel, nullptr};
uint32_t g_packCount = 0;

// Reset handlers, newest first.
ContentResetHandler* g_packResetHead = nullptr;

// Defined after the globals above so that it is destroyed before them. It drops the handlers
// without invoking them and frees the list nodes without deleting the records.
struct ContentPacksAtExit {
  ~ContentPacksAtExit() {
    ContentResetHandlers_Clear();
    ContentPacks_ClearList();
  }
} g_contentPacksAtExit;

PackNode* PackFindNode(const ContentPackRecord* record) {
  for (PackNode* n = g_packSentinel.next; n != &g_packSentinel; n = n->next)
    if (n->record == record) return n;
  return nullptr;
}

bool PacksOpenStore(bool) { return true; }

bool PacksNewContentExists(bool helpRequested) {
  if (!helpRequested) Console_Print(u"0");
  return true;
}

}  // namespace

void ContentPackServices_Install(ContentPackServices* services) {
  g_packServices = services ? services : &g_absentPackServices;
}

ContentPackRecord::~ContentPackRecord() { ContentPackRecord_Destruct(this); }

bool ContentPackRecord::Load(ChunkReader* stream) {
  uint32_t version = 0;
  // The order of the reads is the layout of the chunk, 16 bytes in all. The chain stops at the
  // first failed read, leaving later fields at 0. The version is read only to step past it.
  return ChunkReader_ReadChecked(stream, &version, 4) && ChunkReader_ReadChecked(stream, &nameKey, 4) &&
         ChunkReader_ReadChecked(stream, &nameTableId, 4) && ChunkReader_ReadChecked(stream, &blueprintKey, 4);
}

void ContentPackRecord_Destruct(ContentPackRecord* record) {
  // The listed flag makes a second call harmless, which matters because the destructor also comes
  // through here after an explicit unlink.
  if (!record || !record->listed) return;
  if (PackNode* n = PackFindNode(record)) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    Heap_Free(n);
    --g_packCount;
  }
  record->listed = false;
}

void ContentPackRecord_Delete(ContentPackRecord* record, uint32_t flags) {
  if (!record) return;
  if (flags & 1) {
    delete record;
  } else {
    ContentPackRecord_Destruct(record);
  }
}

bool ContentPacks_Register(ContentPackRecord* record) {
  // Duplicates are checked only here, so a record's blueprintKey must not change while it is
  // listed.
  if (!record || record->listed || ContentPacks_Has(record->blueprintKey)) return false;
  PackNode* n = static_cast<PackNode*>(Heap_Alloc(sizeof(PackNode)));
  if (!n) return false;
  n->record = record;
  n->next = &g_packSentinel;
  n->prev = g_packSentinel.prev;
  // The old tail must be linked to the new node before the sentinel's prev moves. In an empty list
  // that tail is the sentinel itself, so this also sets the head.
  g_packSentinel.prev->next = n;
  g_packSentinel.prev = n;
  ++g_packCount;
  record->listed = true;
  return true;
}

bool ContentPacks_Has(uint32_t blueprintKey) {
  for (PackNode* n = g_packSentinel.next; n != &g_packSentinel; n = n->next)
    if (n->record->blueprintKey == blueprintKey) return true;
  return false;
}

uint32_t ContentPacks_Count() { return g_packCount; }

const ContentPackRecord* ContentPacks_At(uint32_t index) {
  // Counts the index down along the list: index 1 drops to 0 at the first node and matches at the
  // second. An index past the end gives null.
  for (PackNode* n = g_packSentinel.next; n != &g_packSentinel; n = n->next)
    if (index-- == 0) return n->record;
  return nullptr;
}

void ContentPacks_ClearList() {
  PackNode* n = g_packSentinel.next;
  while (n != &g_packSentinel) {
    PackNode* next = n->next;
    // Clearing the flag keeps a record that outlives the list from searching for its node when it
    // is destroyed.
    n->record->listed = false;
    Heap_Free(n);
    n = next;
  }
  g_packSentinel.next = g_packSentinel.prev = &g_packSentinel;
  g_packCount = 0;
}

bool ContentPackChunk_Load(const ChunkHeader&, ChunkReader* stream) {
  ContentPackRecord* record = new (std::nothrow) ContentPackRecord;
  if (!record) return false;
  if (!record->Load(stream)) {
    ContentPackRecord_Delete(record, 1);
    return false;
  }
  if (!ContentPacks_Register(record)) {
    // Must come before the delete, as it prints a field of the record.
    Console_PrintfNarrow("DLRU: pack of blueprint 0x%08X is registered already", record->blueprintKey);
    ContentPackRecord_Delete(record, 1);
    return false;
  }
  return true;
}

ContentResetHandler* ContentResetHandler_New(const char* name, const Functor& function) {
  ContentResetHandler* h = static_cast<ContentResetHandler*>(Heap_Alloc(sizeof(ContentResetHandler)));
  if (!h) return nullptr;
  // Heap_Alloc returns raw memory, and the String member needs a real constructor, so the record
  // is built in place. Undoing it takes an explicit destructor call followed by Heap_Free.
  new (h) ContentResetHandler{nullptr, nullptr, String(name), function.CloneHeap()};
  // Tested before linking, so each handler on the list has a function to invoke.
  if (!h->function) {
    h->~ContentResetHandler();
    Heap_Free(h);
    return nullptr;
  }
  h->next = g_packResetHead;
  if (g_packResetHead) g_packResetHead->prev = h;
  g_packResetHead = h;
  return h;
}

void ContentResetHandler_Delete(ContentResetHandler* h) {
  if (!h) return;
  if (h->prev) h->prev->next = h->next;
  if (h->next) h->next->prev = h->prev;
  // The head has no prev to patch, so the list head itself moves on.
  if (g_packResetHead == h) g_packResetHead = h->next;
  Functor_Delete(h->function);
  h->~ContentResetHandler();
  Heap_Free(h);
}

void ContentResetHandlers_Clear() {
  while (g_packResetHead) ContentResetHandler_Delete(g_packResetHead);
}

uint32_t ContentResetHandlers_Count() {
  uint32_t n = 0;
  for (ContentResetHandler* h = g_packResetHead; h; h = h->next) ++n;
  return n;
}

void ContentPacks_RegisterCommands() {
  g_packServices->RegisterResetHandlers();
  Console_RegisterNewCommand(u"Network.DLC.OpenStore",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.DLC.OpenStore", &PacksOpenStore));
  Console_RegisterNewCommand(u"Network.DLC.NewContentExists",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.DLC.NewContentExists",
                                                      &PacksNewContentExists));
}

void ContentPacks_Start() {
  if (!ResourceContext_Create(kContentPackContextKey, 0, kContentPackTextureGroup)) {
    Console_PrintfNarrow("Content packs: no resource context is free; packs not loaded");
    return;
  }
  ContentFolder_LoadFiles(".rsrc");
}

void ContentPacks_LoadData() {
  ContentFolder_LoadFiles(".mdat");
  // Texts are found through the packs' blueprints, so the data files go first; a pack whose
  // blueprint is not found is passed over.
  ContentPacks_LoadTexts();
  ContentFolder_LoadFiles(".strm");
}

void ContentPacks_LoadTexts() {
  for (PackNode* n = g_packSentinel.next; n != &g_packSentinel; n = n->next) {
    const AttribSet* root = Blueprint_FindRootProperty(n->record->blueprintKey);
    if (!root) continue;
    AttribValue value{};
    if (!AttribSet_Find(root, kContentPackTextAttribute, &value) || value.type != kAttribType_String) {
      AttribValue_SetType(&value, kAttribType_Int);
      continue;
    }
    // The text is read from value, so value may be reset only after the last use of name below.
    const char* name = String_Text(value.str);
    const uint32_t tableId = NameHash_Compute(name);
    // The name comes from data: it must stay a plain data path, and the
    // whole path must fit its buffer rather than be cut.
    char safe[kContentPackPathSize];
    char inner[kContentPackPathSize];
    char path[kContentPackPathSize];
    bool ok = Resource_ConfineDataPath(name, safe, sizeof safe);
    if (ok) {
      // snprintf returns the length it wanted to write, so a result of the buffer size or more
      // means the path was cut and is refused. With a two-letter language code, an 18-character
      // name needs 49 characters plus the terminator and just fits in 50; 19 characters do not.
      const int a = std::snprintf(inner, sizeof inner, "%s\\%s", safe, safe);
      const int b = a > 0 && a < int(sizeof inner)
                        ? std::snprintf(path, sizeof path, "Text\\%s_%s.ovx", inner,
                                        Resource_LanguageCode(Resource_Language()))
                        : -1;
      ok = b > 0 && b < int(sizeof path);
    }
    if (!ok) {
      Console_PrintfNarrow("Content packs: text name \"%s\" of blueprint 0x%08X refused", name,
                           n->record->blueprintKey);
    } else if (!g_packServices->IsTextTableLoaded(tableId)) {
      Resource_LoadFile(path);
    }
    AttribValue_SetType(&value, kAttribType_Int);
    g_packServices->SetPackTextLanguage(Resource_Language());
  }
}

void ContentPacks_Shutdown() {
  // Handlers run first, while the pack records are still listed and the resource context has not
  // been released here.
  for (ContentResetHandler* h = g_packResetHead; h; h = h->next) h->function->Invoke();
  while (g_packSentinel.next != &g_packSentinel) ContentPackRecord_Delete(g_packSentinel.next->record, 1);
  ContentPacks_ClearList();
  ResourceContext_Release(kContentPackContextKey);
}
