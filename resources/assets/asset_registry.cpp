/*
 * Keeps asset entries in a map keyed by path hash and fills them from two kinds of chunk. One
 * chunk selects the current entry, creating it if needed, and the start-point chunks that follow
 * write into that entry, so their order in the file matters. Entries are built by hand on the
 * engine heap, and the map's delete callback undoes this in the same way.
 */
#include "resources/assets/asset_registry.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/containers/avl_map.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"

namespace {

AvlMap g_assetRegistry;
// Points into the registry without owning the entry; it has to be reset whenever the entries are
// freed.
AssetEntry* g_currentAsset = nullptr;

void AssetRegistryDeleteEntry(uint32_t, void** value, void*) {
  AssetEntry* e = static_cast<AssetEntry*>(*value);
  if (!e) return;
  AssetEntry_Release(e);
  // The entry was made with placement new on heap memory, so its destructor is called by hand
  // before the memory goes back.
  e->~AssetEntry();
  Heap_Free(e);
  *value = nullptr;
}

// Frees the entries left at exit.
struct AssetRegistryAtExit {
  // Defined after the map, so at exit this runs before the map itself is destroyed.
  ~AssetRegistryAtExit() { AssetRegistry_Clear(); }
} g_assetRegistryAtExit;

}  // namespace

void StartPoint_InitDefault(StartPoint* p) {
  p->position[0] = 0.0f;
  p->position[1] = -0.2f;
  p->position[2] = 0.0f;
  // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
  for (int i = 0; i < 9; ++i) p->rotation[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  p->extra = 0.0f;
}

AssetEntry* AssetRegistry_NewEntry(uint32_t key) {
  if (AvlMap_IsIterated(&g_assetRegistry)) return nullptr;
  void* memory = Heap_Alloc(sizeof(AssetEntry));
  if (!memory) return nullptr;
  AssetEntry* e = new (memory) AssetEntry();
  // A refused insertion leaves the new entry without an owner, so it is destroyed here.
  if (!AvlMap_Insert(&g_assetRegistry, key, e)) {
    e->~AssetEntry();
    Heap_Free(e);
    return nullptr;
  }
  return e;
}

AssetEntry* AssetRegistry_Find(uint32_t key) {
  void** slot = AvlMap_Find(&g_assetRegistry, key);
  return slot ? static_cast<AssetEntry*>(*slot) : nullptr;
}

AssetEntry* AssetRegistry_GetOrCreate(const char* path) {
  if (!path) return nullptr;
  const uint32_t key = NameHash_Compute(path);
  AssetEntry* e = AssetRegistry_Find(key);
  if (!e) e = AssetRegistry_NewEntry(key);
  if (!e) return nullptr;
  if (std::strcmp(String_Text(&e->name), path) != 0) String_Assign(&e->name, path);
  if (!g_currentAsset) g_currentAsset = e;
  return e;
}

uint32_t AssetRegistry_Count() { return uint32_t(g_assetRegistry.count); }

AvlMap* AssetRegistry_Map() { return &g_assetRegistry; }

// Empties an entry but does not free it or take it out of the map. The pointer and count are reset
// together, so no lookup reaches the freed table.
void AssetEntry_Release(AssetEntry* entry) {
  if (!entry) return;
  entry->items.Release();
  Heap_Free(entry->startPoints);
  entry->startPoints = nullptr;
  entry->startPointCount = 0;
  String_Free(&entry->name);
}

void AssetRegistry_Clear() {
  // The walk frees the entries first, while the nodes that lead to them still exist; the nodes go
  // afterwards.
  AvlMap_ForEach(&g_assetRegistry, g_assetRegistry.root, &AssetRegistryDeleteEntry);
  AvlMap_Destroy(&g_assetRegistry);
  g_currentAsset = nullptr;
}

AssetEntry* AssetRegistry_Current() { return g_currentAsset; }

void AssetRegistry_SetCurrent(AssetEntry* entry) { g_currentAsset = entry; }

const StartPoint* AssetEntry_StartPoint(const AssetEntry* entry, uint32_t index) {
  if (!entry || index >= uint32_t(entry->startPointCount)) return nullptr;
  return &entry->startPoints[index];
}

// With 2 points stored, index 4 makes a table of 5: points 0 and 1 are copied and 2 to 4 get
// defaults. The old table is freed only after the new one is filled. Growing moves the table, so
// pointers from AssetEntry_StartPoint do not survive it.
bool AssetEntry_GrowStartPoints(AssetEntry* entry, uint32_t index) {
  if (!entry || index > kStartPointMaxIndex) return false;
  const uint32_t old = uint32_t(entry->startPointCount);
  if (index < old) return true;
  StartPoint* table = static_cast<StartPoint*>(Heap_AllocArray(sizeof(StartPoint), index + 1));
  if (!table) return false;
  if (old) std::memcpy(table, entry->startPoints, sizeof(StartPoint) * old);
  for (uint32_t i = old; i <= index; ++i) StartPoint_InitDefault(&table[i]);
  Heap_Free(entry->startPoints);
  entry->startPoints = table;
  entry->startPointCount = int32_t(index + 1);
  return true;
}

bool AssetModelChunk_Load(const ChunkHeader&, ChunkReader* stream) {
  char path[kChunkMaxStringBytes];
  ChunkReader_ReadString(stream, path, sizeof path);
  // Tested before the lookup, so a path that was cut short creates no entry.
  if (stream->state == kChunkFailed) return false;
  AssetEntry* e = AssetRegistry_GetOrCreate(path);
  if (!e) {
    Console_PrintfNarrow("EMOD: no asset entry could be made for \"%s\"", path);
    return false;
  }
  // Needed because AssetRegistry_GetOrCreate leaves an existing current entry in place.
  g_currentAsset = e;
  return true;
}

bool StartPointChunk_Load(const ChunkHeader& header, ChunkReader* stream) {
  AssetEntry* e = g_currentAsset;
  if (!e) return true;  // no asset named yet: the table does not exist
  // Version 1 and below store no index, so they write point 0.
  uint32_t index = 0;
  if (header.Version() >= 2 && !ChunkReader_ReadChecked(stream, &index, 4)) return false;
  if (!AssetEntry_GrowStartPoints(e, index)) {
    Console_PrintfNarrow("STPS: start point %u refused (at most %u)", index, kStartPointMaxIndex);
    return false;
  }
  StartPoint* p = &e->startPoints[index];
  // Words 4 to 12 of the header are the nine rotation values and words 13 to 15 the position.
  std::memcpy(p->rotation, &header.words[4], sizeof p->rotation);
  std::memcpy(p->position, &header.words[13], sizeof p->position);
  if (header.Version() >= 3 && !ChunkReader_ReadChecked(stream, &p->extra, 4)) return false;
  return true;
}
