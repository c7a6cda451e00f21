/*
 * Keeps loaded objects in hash tables whose entries carry a bit mask of the contexts holding them,
 * so that ending a context destroys what no other context holds. Insertion takes its bit from one
 * atomic current context shared by all tables, which therefore has to be set before objects are
 * added. A table lists itself globally while there is room, and ResourceRegistries_ReleaseContext
 * reaches the tables through that list. The mutex guards the list alone; entries and counts have
 * no lock.
 */
#include "foundation/containers/resource_registry.h"

#include <atomic>
#include <mutex>

#include "foundation/memory/heap.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"

namespace {

// Constant-initialised, so registries built by static initialisers can list
// themselves whatever the order of initialisation.
std::mutex g_listLock;
ResourceRegistry* g_list[kMaxResourceRegistries];
int32_t g_listCount = 0;

std::atomic<int32_t> g_currentContext{kNoResourceContext};

// Masking to five bits keeps the shift in range for any index: context 3 gives 0x8, and
// kNoResourceContext (-1) gives bit 31, which it shares with context 31.
inline uint32_t ContextBit(int32_t contextIndex) {
  return 1u << (static_cast<uint32_t>(contextIndex) & 31u);
}

// The mask picks a bucket correctly only for a power-of-two count: with 1024 buckets, key 0x1403
// lands in bucket 3. Callers check buckets first, because DestroyEntries leaves it null.
inline ResourceEntry** ChainOf(const ResourceRegistry* table, uint32_t key) {
  return &table->buckets[key & (table->bucketCount - 1)];
}

void DestroyObject(const ResourceRegistry* table, void* object) {
  if (object && table->destroyObject) table->destroyObject(object);
}

}  // namespace

ResourceRegistry::ResourceRegistry(ResourceEntry** storage, uint32_t buckets,
                                   ResourceDestroyFn destroy)
    : buckets(storage), bucketCount(buckets), destroyObject(destroy) {
  for (uint32_t i = 0; i < bucketCount; ++i) this->buckets[i] = nullptr;
  // The heads are cleared before the table is listed, so whoever finds it through the list meets
  // valid, empty chains.
  std::lock_guard<std::mutex> lock(g_listLock);
  if (g_listCount < kMaxResourceRegistries) {
    g_list[g_listCount++] = this;
    listed = true;
  } else {
    Log_Printf("resource registry: %d registries listed already, this one is not released by context\n",
               kMaxResourceRegistries);
  }
}

ResourceRegistry::~ResourceRegistry() {
  // Runs before the lock is taken, so an object's destructor may use the list without deadlocking.
  // It does nothing when a derived table has already given up its storage.
  DestroyEntries();
  std::lock_guard<std::mutex> lock(g_listLock);
  // Filling the gap with the last entry changes the order: removing A from A, B, C leaves C, B. An
  // index into the list therefore holds only until some table is delisted.
  for (int32_t i = 0; i < g_listCount; ++i) {
    if (g_list[i] == this) {
      g_list[i] = g_list[--g_listCount];  // the slot takes the last entry
      g_list[g_listCount] = nullptr;
      break;
    }
  }
  listed = false;
}

void ResourceRegistry::DestroyEntries() {
  if (!buckets) return;
  // The qualified call runs this class's Clear without virtual dispatch, as this is reached from
  // destructors. The null buckets set afterwards make later inserts fail and lookups find nothing.
  ResourceRegistry::Clear();
  buckets = nullptr;
  bucketCount = 0;
}

void ResourceRegistry::ReleaseContext(int32_t contextIndex) {
  if (!buckets) return;
  uint32_t bit = ContextBit(contextIndex);
  for (uint32_t b = 0; b < bucketCount; ++b) {
    // link addresses the pointer leading to the current entry, either the bucket head or the
    // previous entry's next, so the first entry needs no special case. After an unlink it stays
    // put and already sees the successor. An entry with mask 0x5 survives the end of context 0 as
    // 0x4 and goes when context 2 ends.
    ResourceEntry** link = &buckets[b];
    while (*link) {
      ResourceEntry* e = *link;
      e->ownerMask &= ~bit;
      if (e->ownerMask != 0) {
        link = &e->next;
        continue;
      }
      // Unlinked before the object goes, so a destructor that looks into
      // this registry finds a consistent table.
      *link = e->next;
      --count;
      void* object = e->object;
      Heap_Free(e);
      DestroyObject(this, object);
    }
  }
}

void ResourceRegistry::Clear() {
  if (!buckets) return;
  for (uint32_t b = 0; b < bucketCount; ++b) {
    // The head is read again on each pass and unlinked before its object is destroyed, so a
    // destructor that looks into the table does not meet the freed entry.
    while (ResourceEntry* e = buckets[b]) {
      buckets[b] = e->next;
      --count;
      void* object = e->object;
      Heap_Free(e);
      DestroyObject(this, object);
    }
  }
  count = 0;
}

ResourceInsertResult ResourceRegistry_Insert(ResourceRegistry* table, uint32_t key, void* object,
                                             void** registered) {
  if (registered) *registered = nullptr;
  if (!table->buckets) return kResourceInsertFailed;
  uint32_t bit = ContextBit(g_currentContext.load(std::memory_order_relaxed));
  // The search stops at the first key that is not smaller, which is either the match or the place
  // where a new entry keeps the chain sorted.
  ResourceEntry** link = ChainOf(table, key);
  while (*link && (*link)->key < key) link = &(*link)->next;
  // Passing a null object for a present key just adds the current context's bit and counts as
  // inserted.
  if (ResourceEntry* e = *link; e && e->key == key) {
    e->ownerMask |= bit;
    if (registered) *registered = e->object;
    // The caller's object is never destroyed here: it may still be in use
    // (and its destructor may touch what is registered). The caller decides.
    return (object && object != e->object) ? kResourceDuplicate : kResourceInserted;
  }
  auto* e = static_cast<ResourceEntry*>(Heap_Alloc(sizeof(ResourceEntry)));
  if (!e) return kResourceInsertFailed;
  e->key = key;
  e->ownerMask = bit;
  e->object = object;
  e->next = *link;
  *link = e;
  ++table->count;
  if (registered) *registered = object;
  return kResourceInserted;
}

static const ResourceEntry* FindEntry(const ResourceRegistry* table, uint32_t key) {
  if (!table->buckets) return nullptr;
  for (const ResourceEntry* e = *ChainOf(table, key); e && e->key <= key; e = e->next) {
    if (e->key == key) return e;
  }
  return nullptr;
}

void* ResourceRegistry_Find(const ResourceRegistry* table, uint32_t key) {
  const ResourceEntry* e = FindEntry(table, key);
  return e ? e->object : nullptr;
}

uint32_t ResourceRegistry_OwnerMask(const ResourceRegistry* table, uint32_t key) {
  const ResourceEntry* e = FindEntry(table, key);
  return e ? e->ownerMask : 0;
}

void ResourceRegistry_ReleaseContext(ResourceRegistry* table, int32_t contextIndex) {
  table->ReleaseContext(contextIndex);
}

void ResourceRegistry_Clear(ResourceRegistry* table) { table->Clear(); }

void* ResourceRegistry_FindOrCreate(ResourceRegistry* table, const char* name,
                                    ResourceCreateFn create, void* context, bool* created) {
  if (created) *created = false;
  uint32_t key = name ? NameHash_Compute(name) : 0;
  if (const ResourceEntry* e = FindEntry(table, key)) return e->object;
  if (!create) return nullptr;
  void* object = create(context);
  if (!object) return nullptr;
  // A duplicate is possible here if create itself registered another object under this key. The
  // new object is then destroyed and the caller gets null, not the registered one.
  if (ResourceRegistry_Insert(table, key, object) != kResourceInserted) {
    DestroyObject(table, object);
    return nullptr;
  }
  if (created) *created = true;
  return object;
}

void ResourceRegistry_SetCurrentContext(int32_t contextIndex) {
  // Relaxed order makes the index itself atomic but orders no other memory, so it cannot serve to
  // hand data to another thread.
  g_currentContext.store(contextIndex, std::memory_order_relaxed);
}

int32_t ResourceRegistry_CurrentContext() { return g_currentContext.load(std::memory_order_relaxed); }

int32_t ResourceRegistries_Count() {
  std::lock_guard<std::mutex> lock(g_listLock);
  return g_listCount;
}

ResourceRegistry* ResourceRegistries_Get(int32_t index) {
  std::lock_guard<std::mutex> lock(g_listLock);
  return (index >= 0 && index < g_listCount) ? g_list[index] : nullptr;
}

void ResourceRegistries_ReleaseContext(int32_t contextIndex) {
  // The list is copied so that a destroyed object may construct or destroy
  // registries without deadlocking on the list lock.
  ResourceRegistry* copy[kMaxResourceRegistries];
  int32_t n;
  {
    std::lock_guard<std::mutex> lock(g_listLock);
    n = g_listCount;
    for (int32_t i = 0; i < n; ++i) copy[i] = g_list[i];
  }
  for (int32_t i = 0; i < n; ++i) copy[i]->ReleaseContext(contextIndex);
}
