// ResourceRegistry: a map from a name hash (or id) to a loaded resource in
// which every entry records, one bit per resource context (0..31), which
// contexts hold it. Releasing a context frees exactly the resources that no
// other context still holds. Chains are kept sorted by unsigned key, so a
// failed lookup stops at the first larger key; the bucket array is embedded
// and never grows.
//
// Registries are global objects: each lists itself on construction (at most
// 32 are listed; more are not, and are then not released by context) and
// delists itself on destruction. The loader ends a context with
// ResourceRegistries_ReleaseContext, which visits the list in order.
//
// Usage:
//   static ResourceRegistryTable<1024> g_models(
//       [](void* object) { delete static_cast<Model*>(object); });
//   ResourceRegistry_SetCurrentContext(levelContext);   // done by the loader
//   void* registered = nullptr;
//   switch (ResourceRegistry_Insert(&g_models, hash, model, &registered)) {
//     case kResourceInserted:  break;                    // the registry owns model
//     case kResourceDuplicate: delete model; model = (Model*)registered; break;
//     case kResourceInsertFailed: delete model; model = nullptr; break;
//   }
//
// Not locked: entries are added by the chunk handlers while loading and
// released on the thread that ends the context.
#pragma once
#include <cstdint>

constexpr int32_t kMaxResourceRegistries = 32;
constexpr int32_t kNoResourceContext = -1;

struct ResourceEntry {
  uint32_t key;
  uint32_t ownerMask;  // bit i set = resource context i holds the entry
  void* object;
  ResourceEntry* next;
};

// Destroys one registered object (never called with null).
using ResourceDestroyFn = void (*)(void* object);

enum ResourceInsertResult : int32_t {
  kResourceInsertFailed = 0,  // no entry could be allocated; the caller keeps its object
  kResourceInserted = 1,      // the registry owns the object now (or already did)
  kResourceDuplicate = 2,     // another object holds the key: the caller keeps its
                              // object; the current context now holds the registered one
};

class ResourceRegistry {
 public:
  // Clears bit (contextIndex & 31) of every entry; entries left with no
  // owner are unlinked, their objects destroyed.
  virtual void ReleaseContext(int32_t contextIndex);
  // Destroys every object and frees every entry.
  virtual void Clear();
  virtual ~ResourceRegistry();

  ResourceRegistry(const ResourceRegistry&) = delete;
  ResourceRegistry& operator=(const ResourceRegistry&) = delete;

  uint32_t count = 0;
  ResourceEntry** buckets;
  uint32_t bucketCount;  // a power of two
  ResourceDestroyFn destroyObject;
  bool listed = false;   // false for a registry beyond the 32 listed ones

 protected:
  // `buckets` is storage of bucketCount heads owned by the derived record;
  // it is zeroed here.
  ResourceRegistry(ResourceEntry** buckets, uint32_t bucketCount, ResourceDestroyFn destroy);
  // Frees every entry; derived records call it before their storage goes.
  void DestroyEntries();
};

// A registry whose bucket array of N heads (a power of two) is embedded.
template <uint32_t N>
class ResourceRegistryTable : public ResourceRegistry {
  static_assert(N != 0 && (N & (N - 1)) == 0, "bucket count must be a power of two");

 public:
  explicit ResourceRegistryTable(ResourceDestroyFn destroy) : ResourceRegistry(storage_, N, destroy) {}
  ~ResourceRegistryTable() override { DestroyEntries(); }

 private:
  ResourceEntry* storage_[N];
};

// Adds key -> object for the current context. A present key gains the current
// context's bit; the object is not touched then (see ResourceInsertResult).
// `registered` (optional) receives the object the registry holds under the
// key afterwards, or null on failure.
ResourceInsertResult ResourceRegistry_Insert(ResourceRegistry* table, uint32_t key, void* object,
                                             void** registered = nullptr);
void* ResourceRegistry_Find(const ResourceRegistry* table, uint32_t key);
// The key's owner mask; 0 when absent.
uint32_t ResourceRegistry_OwnerMask(const ResourceRegistry* table, uint32_t key);
void ResourceRegistry_ReleaseContext(ResourceRegistry* table, int32_t contextIndex);
void ResourceRegistry_Clear(ResourceRegistry* table);

// Lookup-or-create by name (the animation table): the name hash of `name`
// (null hashes to 0); an existing object comes back with *created false;
// otherwise create(context) makes one, it is inserted and comes back with
// *created true. Null when creation or insertion fails (a created object that
// cannot be inserted is destroyed).
using ResourceCreateFn = void* (*)(void* context);
void* ResourceRegistry_FindOrCreate(ResourceRegistry* table, const char* name,
                                    ResourceCreateFn create, void* context, bool* created);

// The current resource context (0..31, or kNoResourceContext), set by the
// loader's resource-context operations; new entries take bit (index & 31).
void ResourceRegistry_SetCurrentContext(int32_t contextIndex);
int32_t ResourceRegistry_CurrentContext();

// The global list of registries.
int32_t ResourceRegistries_Count();
ResourceRegistry* ResourceRegistries_Get(int32_t index);
// Ends a context in every listed registry, in list order.
void ResourceRegistries_ReleaseContext(int32_t contextIndex);
