// The tree registry, the tree record, node frames and the "AXBT" chunk.
#include "ai/behaviour/core/bt_registry.h"

#include <new>
#include <vector>

#include "ai/behaviour/core/bt_def_node.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "resources/chunk_dispatcher.h"

namespace {

// Keeps behaviour-tree definitions by tree id in a chained hash table and fills it from library
// chunks. The chunk handler picks a reader, which loads records one after another; each record
// loads its node frames recursively and is then inserted. The registry owns the records it holds
// until they are unlinked or the table is reset. A separate list remembers which trees came from
// library loads, so that these can be dropped without touching trees inserted by others. Removals
// advance a stamp that tells holders of definition pointers to look them up again.
struct BTRegistryEntry {
  BTRegistryEntry* next;
  uint32_t treeId;
  BTTreeRecord* record;
};

struct BTRegistry {
  BTRegistryEntry** buckets = nullptr;
  uint32_t bucketCount = 0;
  uint32_t count = 0;
  uint32_t stamp = 0;
  BTLibraryReader* library = nullptr;
  // Builds its buckets without going through Reg(), which is still constructing the registry at
  // this point.
  BTRegistry() { MakeBuckets(); }
  ~BTRegistry();
  void MakeBuckets() {
    Heap_Free(buckets);
    buckets = static_cast<BTRegistryEntry**>(Heap_AllocArray(sizeof(BTRegistryEntry*), kBTRegistryBuckets));
    // When the allocation fails the count stays 0: lookups then find nothing and inserts are
    // refused, with no bucket ever indexed.
    bucketCount = buckets ? kBTRegistryBuckets : 0;
    for (uint32_t b = 0; b < bucketCount; ++b) buckets[b] = nullptr;
  }
};

BTRegistry& Reg() {
  static BTRegistry registry;
  return registry;
}

// The trees a library chunk inserted, with their records: they belong to the
// level that loaded them and go at its unload (a tree of the same id that
// someone else inserted later is not theirs to remove).
struct BTLibraryTree {
  uint32_t treeId;
  BTTreeRecord* record;
  uint32_t load;  // which library load inserted it
};
uint32_t g_libraryLoad = 0;
std::vector<BTLibraryTree>& LibraryTrees() {
  static std::vector<BTLibraryTree> trees;
  return trees;
}

void BTForgetLibraryTree(uint32_t treeId) {
  std::vector<BTLibraryTree>& trees = LibraryTrees();
  for (size_t i = 0; i < trees.size(); ++i) {
    if (trees[i].treeId != treeId) continue;
    // The last element fills the gap, so the list keeps no order.
    trees[i] = trees.back();
    trees.pop_back();
    return;
  }
}

// Both id and record must match: the id alone could belong to a tree inserted by someone else
// after the library's own was taken out. The pointer returned goes stale when the list changes.
const BTLibraryTree* BTFindLibraryTree(uint32_t treeId, const BTTreeRecord* record) {
  for (const BTLibraryTree& t : LibraryTrees())
    if (t.treeId == treeId && t.record == record) return &t;
  return nullptr;
}
bool BTIsLibraryTree(uint32_t treeId, const BTTreeRecord* record) { return BTFindLibraryTree(treeId, record); }

// With destroyRecords false only the entries go, and the records are left to whoever else holds
// them. The bucket heads end up null, so the table can be used again or freed.
void BTRegistryFreeEntries(bool destroyRecords) {
  BTRegistry& r = Reg();
  for (uint32_t b = 0; b < r.bucketCount; ++b) {
    while (BTRegistryEntry* e = r.buckets[b]) {
      r.buckets[b] = e->next;
      if (destroyRecords) BTTreeRecord_Delete(e->record);
      delete e;
    }
  }
  r.count = 0;
}

BTRegistry::~BTRegistry() {
  // Entries go before the bucket array, since they can be reached only through it.
  BTRegistryFreeEntries(true);
  Heap_Free(buckets);
  buckets = nullptr;
  bucketCount = 0;
  delete library;
  library = nullptr;
}

// Returns the pointer that leads to the entry, either a bucket head or the next field of the entry
// before it, so callers can unlink without searching again. Null means not found.
BTRegistryEntry** BTRegistryLink(uint32_t treeId) {
  BTRegistry& r = Reg();
  if (!r.bucketCount) return nullptr;
  // The mask selects a bucket by the low bits of the id; it reaches every bucket only if the count
  // is a power of two.
  BTRegistryEntry** link = &r.buckets[treeId & (r.bucketCount - 1)];
  while (*link && (*link)->treeId != treeId) link = &(*link)->next;
  return *link ? link : nullptr;
}

// Reads one frame: version, type code, runtime type, child count, the child frames, then the
// node's state. A null result with ok still true is an empty frame, accepted as a tree without a
// root. On failure the partly built node is returned, so that the caller can delete it.
BTDefNode* BTLoadFrame(ChunkReader* reader, bool* ok, uint32_t depth) {
  if (!*ok) return nullptr;
  RecordReader in{reader};
  const uint32_t frameVersion = in.U32();
  if (!in.ok) {
    *ok = false;
    return nullptr;
  }
  if (frameVersion != 0) return nullptr;
  const uint32_t typeCode = in.U32();
  const uint32_t runtimeType = in.U32();
  if (!in.ok) {
    *ok = false;
    return nullptr;
  }
  if (typeCode == 0 || runtimeType == 0) return nullptr;
  // Bounds the recursion, as the nesting depth comes from the stream. The root is at depth 0, so
  // the deepest node accepted is at kBTMaxTreeDepth - 1.
  if (depth >= kBTMaxTreeDepth) {
    Console_PrintfNarrow("Behaviour tree refused: nodes nested deeper than %u", kBTMaxTreeDepth);
    *ok = false;
    return nullptr;
  }
  BTDefNode* node = BTDefNode_Create(typeCode, runtimeType);
  if (!node) {
    *ok = false;
    return nullptr;
  }
  const uint32_t childCount = in.U32();
  // Every child frame takes at least three words.
  if (!in.ok || childCount > ChunkReader_BytesAvailable(reader) / 12) {
    *ok = false;
    return node;
  }
  for (uint32_t i = 0; i < childCount; ++i) {
    if (!*ok) return node;
    BTDefNode* child = BTLoadFrame(reader, ok, depth + 1);
    // An empty frame is allowed as a root but not as a child.
    if (!child) {
      *ok = false;
      return node;
    }
    // A child that failed halfway is linked too, which keeps it reachable from the root; the check
    // of ok then stops the loop or skips the state.
    BTDefNode_AddChild(node, child);
  }
  if (*ok && !node->Load(reader)) *ok = false;
  return node;
}

// Numbers nodes parent first, going on from the record's nodeCount. From 0, a root with children X
// and Y, where X has one child, gets root 1, X 2, X's child 3, Y 4.
void BTRenumberAt(BTDefNode* node, BTTreeRecord* record, uint32_t depth) {
  node->id = ++record->nodeCount;
  if (depth >= kBTMaxTreeDepth) return;
  for (BTDefNode* c = node->firstChild; c; c = c->nextSibling) BTRenumberAt(c, record, depth + 1);
}

void BTSaveFrameAt(const BTDefNode* node, ChunkWriter* w, uint32_t depth) {
  ChunkWriter_WriteU32(w, 0);
  if (!node || depth >= kBTMaxTreeDepth) {
    // With the version word above, two zero types make the empty frame of three words; no count or
    // state follows.
    ChunkWriter_WriteU32(w, 0);
    ChunkWriter_WriteU32(w, 0);
    return;
  }
  ChunkWriter_WriteU32(w, node->typeCode);
  ChunkWriter_WriteU32(w, node->runtimeType);
  uint32_t children = 0;
  for (const BTDefNode* c = node->firstChild; c; c = c->nextSibling) ++children;
  ChunkWriter_WriteU32(w, children);
  for (const BTDefNode* c = node->firstChild; c; c = c->nextSibling) BTSaveFrameAt(c, w, depth + 1);
  // State goes after the children, in the order BTLoadFrame reads it.
  const_cast<BTDefNode*>(node)->Save(w);
}

// Stops at the first record refused. Those inserted before it stay registered and listed as
// library trees, so BTDefinitionRegistry_DropLibraryTrees still removes them.
bool BTLoadRecords(ChunkReader* reader, uint32_t count) {
  const uint32_t load = ++g_libraryLoad;
  for (uint32_t i = 0; i < count; ++i) {
    BTTreeRecord* record = BTTreeRecord_New();
    if (!record) return false;
    if (!BTTreeRecord_Load(record, reader)) {
      Console_PrintfNarrow("Behaviour tree library: record %u of %u refused", i + 1, count);
      BTTreeRecord_Delete(record);
      return false;
    }
    // A tree an earlier library load inserted (a level loaded again before
    // its unload) gives way to the new one; a duplicate inside this load
    // is refused.
    const BTTreeRecord* present = BTDefinitionRegistry_Find(record->treeId);
    const BTLibraryTree* earlier = present ? BTFindLibraryTree(record->treeId, present) : nullptr;
    // The old tree must go before the insert, which refuses an id in use. Removing it also changes
    // the library list, so earlier must not be used afterwards.
    if (earlier && earlier->load != load) BTDefinitionRegistry_Remove(record->treeId);
    // Insert answers a bucket index on success and kBTRegistryBuckets on refusal. Once refused,
    // the record still belongs to this function and is deleted below.
    if (BTDefinitionRegistry_Insert(record->treeId, record) < kBTRegistryBuckets) {
      LibraryTrees().push_back(BTLibraryTree{record->treeId, record, load});
    } else {
      Console_PrintfNarrow("Behaviour tree library: tree %u is present already", record->treeId);
      BTTreeRecord_Delete(record);
      return false;
    }
  }
  return true;
}

// A record takes at least its version, id, count and an empty root frame.
bool BTCountFits(ChunkReader* reader, uint32_t count) { return count <= ChunkReader_BytesAvailable(reader) / 24; }

}  // namespace

BTTreeRecord* BTTreeRecord_New() { return new (std::nothrow) BTTreeRecord(); }

void BTTreeRecord_Delete(BTTreeRecord* record) {
  if (!record) return;
  BTTreeRecord_Destruct(record);
  delete record;
}

// Deletes the root but not the record itself; clearing the pointer makes a second call harmless.
void BTTreeRecord_Destruct(BTTreeRecord* record) {
  delete record->root;
  record->root = nullptr;
}

bool BTTreeRecord_Load(BTTreeRecord* record, ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t version = in.U32();
  if (!in.ok || version > 3) return false;
  const uint32_t treeId = in.U32();
  const uint32_t nodeCount = in.U32();
  // Version 1 has one extra word and versions 2 and 3 have three. They are read only to reach the
  // root frame, and saving writes them as zeros.
  if (version >= 1) in.U32();
  if (version >= 2) {
    in.U32();
    in.U32();
  }
  if (!in.ok) return false;
  record->treeId = treeId;
  record->nodeCount = nodeCount;
  bool ok = true;
  BTDefNode* root = BTDefNode_LoadTree(reader, &ok);
  if (!ok) {
    delete root;
    // The record must not keep the deleted root, because the caller still passes it to
    // BTTreeRecord_Delete.
    record->root = nullptr;
    return false;
  }
  record->root = root;
  return true;
}

bool BTTreeRecord_Save(const BTTreeRecord* record, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, 3);
  ChunkWriter_WriteU32(w, record->treeId);
  ChunkWriter_WriteU32(w, record->nodeCount);
  for (int i = 0; i < 3; ++i) ChunkWriter_WriteU32(w, 0);
  BTDefNode_SaveTree(record->root, w);
  return true;
}

// A null root leaves the record as it is. Otherwise ids continue above its nodeCount: with a count
// of 4, the new root gets 5.
void BTTreeRecord_SetRoot(BTTreeRecord* record, BTDefNode* root) {
  if (!root) return;
  record->root = root;
  BTDefNode_Renumber(root, record);
}

void BTDefNode_Renumber(BTDefNode* node, BTTreeRecord* record) {
  if (node) BTRenumberAt(node, record, 0);
}

BTDefNode* BTDefNode_LoadTree(ChunkReader* reader, bool* ok) { return BTLoadFrame(reader, ok, 0); }

void BTDefNode_SaveTree(const BTDefNode* node, ChunkWriter* writer) { BTSaveFrameAt(node, writer, 0); }

BTTreeRecord* BTDefinitionRegistry_Find(uint32_t treeId) {
  BTRegistryEntry** link = BTRegistryLink(treeId);
  return link ? (*link)->record : nullptr;
}

// Refuses an id that is present, a table without buckets or a failed allocation; only success
// passes the record's ownership to the registry.
uint32_t BTDefinitionRegistry_Insert(uint32_t treeId, BTTreeRecord* record) {
  BTRegistry& r = Reg();
  if (!r.bucketCount || BTRegistryLink(treeId)) return kBTRegistryBuckets;
  BTRegistryEntry* e = new (std::nothrow) BTRegistryEntry{nullptr, treeId, record};
  if (!e) return kBTRegistryBuckets;
  const uint32_t bucket = treeId & (r.bucketCount - 1);
  e->next = r.buckets[bucket];
  r.buckets[bucket] = e;
  ++r.count;
  return bucket;
}

void BTDefinitionRegistry_Remove(uint32_t treeId) {
  BTRegistryEntry** link = BTRegistryLink(treeId);
  if (!link) return;
  BTRegistryEntry* e = *link;
  // The library list is settled while the entry still exists, and only if it lists this very
  // record.
  if (BTIsLibraryTree(treeId, e->record)) BTForgetLibraryTree(treeId);
  *link = e->next;
  --Reg().count;
  ++Reg().stamp;
  BTTreeRecord_Delete(e->record);
  delete e;
}

// Takes the tree out like BTDefinitionRegistry_Remove but keeps the record alive, so the caller
// must already hold its pointer and now owns it.
bool BTDefinitionRegistry_Unlink(uint32_t treeId) {
  BTRegistryEntry** link = BTRegistryLink(treeId);
  if (!link) return false;
  BTRegistryEntry* e = *link;
  if (BTIsLibraryTree(treeId, e->record)) BTForgetLibraryTree(treeId);
  *link = e->next;
  --Reg().count;
  ++Reg().stamp;
  delete e;
  return true;
}

// Empties the table, deleting the records and the installed library reader. The library list goes
// first, as it points to those records.
void BTDefinitionRegistry_Clear() {
  LibraryTrees().clear();
  BTRegistryFreeEntries(true);
  ++Reg().stamp;
  BTDefinitionRegistry_SetLibraryReader(nullptr);
}

// Forgets all trees without deleting their records and makes a fresh bucket array. The library
// reader stays installed.
void BTDefinitionRegistry_Reset() {
  LibraryTrees().clear();
  BTRegistry& r = Reg();
  BTRegistryFreeEntries(false);
  r.MakeBuckets();
  ++r.stamp;
}

void BTDefinitionRegistry_DropLibraryTrees() {
  // Each Remove forgets its entry; the list shrinks from the back.
  while (!LibraryTrees().empty()) {
    // Taken by value, since the removal below changes the list. A listed record that is no longer
    // the registered one is just dropped from the list, leaving the present tree alone.
    const BTLibraryTree t = LibraryTrees().back();
    if (BTDefinitionRegistry_Find(t.treeId) == t.record) {
      BTDefinitionRegistry_Remove(t.treeId);
    } else {
      LibraryTrees().pop_back();
    }
  }
}

uint32_t BTDefinitionRegistry_Count() { return Reg().count; }
uint32_t BTDefinitionRegistry_Stamp() { return Reg().stamp; }

// Expects a library version word of 0 ahead of the plain form, which is a count followed by the
// records.
bool BTDefinitionRegistry_LoadAll(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t libraryVersion = in.U32();
  if (!in.ok || libraryVersion != 0) {
    Console_PrintfNarrow("Behaviour tree library of version %u refused", libraryVersion);
    return false;
  }
  return BTDefinitionRegistry_LoadPlain(reader);
}

bool BTDefinitionRegistry_LoadPlain(ChunkReader* reader) {
  RecordReader in{reader};
  const uint32_t count = in.U32();
  if (!in.ok || !BTCountFits(reader, count)) {
    Console_PrintfNarrow("Behaviour tree library refused: %u trees cannot fit", count);
    return false;
  }
  return BTLoadRecords(reader, count);
}

void BTDefinitionRegistry_SetLibraryReader(BTLibraryReader* reader) {
  BTRegistry& r = Reg();
  // The registry owns the reader and deletes the one it replaces; setting the same pointer again
  // must not delete it.
  if (r.library != reader) delete r.library;
  r.library = reader;
}

BTLibraryReader* BTDefinitionRegistry_LibraryReader() { return Reg().library; }

namespace {
class BTLibraryChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& h, ChunkReader* s) override {
    if (h.Version() != 0) {
      Console_PrintfNarrow("\"AXBT\" chunk of version %u refused", h.Version());
      return false;
    }
    bool ok;
    // Flag bit 0 marks the form with a library version. An installed library reader then takes
    // over the whole load; without the bit it is not asked.
    if (h.Flags() & 1u) {
      BTLibraryReader* library = BTDefinitionRegistry_LibraryReader();
      ok = library ? library->LoadAll(s) : BTDefinitionRegistry_LoadAll(s);
    } else {
      ok = BTDefinitionRegistry_LoadPlain(s);
    }
    if (!ok) Console_PrintfNarrow("\"AXBT\" chunk refused");
    return ok;
  }
};
BTLibraryChunkHandler g_btLibraryChunks;
}  // namespace

// The handler is a static object, so the pointer given to the dispatcher does not depend on any
// caller's lifetime.
void BTLibraryChunks_Install() { ChunkDispatcher_Install(ChunkTag("AXBT"), &g_btLibraryChunks); }
