/*
 * Keeps effect templates and their emitter, particle and trail definitions in four registries
 * keyed by hash, fills them from chunks and answers lookups. A handler parses a record and offers
 * it to FxAssetStore_Insert; once accepted, the registry owns it and destroys it through the
 * callback it was built with. Lookups can first translate the hash through the store's remap
 * tables, so one asset can stand in for another. Templates also carry a use count, which keeps a
 * released one alive until its last user is done.
 */
#include "resources/effects/fx_templates.h"

#include <mutex>
#include <new>

#include "foundation/containers/resource_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "resources/chunk_body.h"

namespace {

void FxDestroyTemplate(void* p) { EffectTemplate_Destroy(static_cast<EffectTemplate*>(p)); }
void FxDestroyEmitter(void* p) { EmitterDef_Destroy(static_cast<EmitterDef*>(p)); }
void FxDestroyParticle(void* p) { ParticleDef_Destroy(static_cast<ParticleDef*>(p)); }
void FxDestroyTrail(void* p) { TrailDef_Destroy(static_cast<TrailDef*>(p)); }

// One lock over the four stores: the loader thread inserts while the main
// thread looks records up and releases contexts.
std::recursive_mutex& FxStoreLock() {
  // Recursive because the handlers hold it while calling FxAssetStore_Insert, which locks again; a
  // plain mutex would deadlock there.
  static std::recursive_mutex lock;
  return lock;
}

template <uint32_t N>
class FxStoreRegistry : public ResourceRegistryTable<N> {
 public:
  using ResourceRegistryTable<N>::ResourceRegistryTable;
  // Overridden so that a release arriving through the table's virtual interface takes the lock
  // too.
  void ReleaseContext(int32_t contextIndex) override {
    std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
    ResourceRegistryTable<N>::ReleaseContext(contextIndex);
  }
  void Clear() override {
    std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
    ResourceRegistryTable<N>::Clear();
  }
};

FxStoreRegistry<512> g_fxTemplateRegistry(&FxDestroyTemplate);
FxStoreRegistry<1024> g_fxEmitterRegistry(&FxDestroyEmitter);
FxStoreRegistry<1024> g_fxParticleRegistry(&FxDestroyParticle);
FxStoreRegistry<64> g_fxTrailRegistry(&FxDestroyTrail);

// Indexed by FxStoreKind, so the order must follow that enum. The 0 is the remap id, meaning no
// remapping.
FxAssetStore g_fxStores[4] = {
    {&g_fxTemplateRegistry, 0, {}},
    {&g_fxEmitterRegistry, 0, {}},
    {&g_fxParticleRegistry, 0, {}},
    {&g_fxTrailRegistry, 0, {}},
};

uint32_t FxRemapped(const FxAssetStore& store, uint32_t hash) {
  uint32_t mapped = 0;
  // A hash without a mapping stands for itself, so a remap table needs to list only the
  // exceptions.
  if (store.remapId != 0 && NestedIdMap_Lookup(&store.remapTables, store.remapId, hash, &mapped)) return mapped;
  return hash;
}

void* FxFindRemapped(FxStoreKind kind, uint32_t hash) {
  const FxAssetStore& s = g_fxStores[kind];
  // The lock covers the lookup, not the use of the result: the pointer is good only until the
  // store gives up the record.
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  return ResourceRegistry_Find(s.registry, FxRemapped(s, hash));
}

// An entry holds at least its fixed words and the spawn volume's two words;
// that bounds the entry count by what the chunk has left.
constexpr uint32_t kFxEntryMinBytes = (1 + 3 + 9 + 1 + 2 + 1) * 4 + 2;

bool FxEntryRead(EffectEntry* e, ChunkReader* r, uint32_t version) {
  e->definitionId = ChunkBody_U32(r);
  e->offset.x = ChunkBody_F32(r);
  e->offset.y = ChunkBody_F32(r);
  e->offset.z = ChunkBody_F32(r);
  for (auto& row : e->rotation.m)
    for (float& f : row) f = ChunkBody_F32(r);
  e->startDelay = ChunkBody_F32(r);
  if (!FxTarget_Read(&e->spawnVolume, r)) return false;
  e->word = ChunkBody_U32(r);
  // The signed cast turns a stored 0xFF into -1.
  e->parentIndex = int8_t(ChunkBody_U8(r));
  e->trail = ChunkBody_U8(r) != 0 ? 1 : 0;
  // Version 21 has one more byte per entry. It must be stepped over, or the next entry would be
  // read one byte off.
  if (version >= 21) ChunkBody_Skip(r, 1);
  return ChunkBody_Ok(r);
}

// A reloaded particle or trail definition: the stored record keeps its
// fields but takes the new load's texture slot, the one field that depends
// on the loading context.
template <typename Def>
bool FxInsertReloadable(FxStoreKind kind, uint32_t hash, Def* def) {
  FxAssetStore* store = &g_fxStores[kind];
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  if (auto* existing = static_cast<Def*>(ResourceRegistry_Find(store->registry, hash))) {
    existing->frames.texture = def->frames.texture;
    // Inserting the stored pointer again records the loading context as one more owner.
    // FxAssetStore_Insert sees the same pointer and destroys nothing.
    FxAssetStore_Insert(store, hash, existing);
    delete def;
    return true;
  }
  // A refused insert leaves the record with the caller, so it is freed here. The result is still
  // true because the payload was read in full.
  if (!FxAssetStore_Insert(store, hash, def)) delete def;
  return true;
}

}  // namespace

EffectTemplate::~EffectTemplate() { delete[] entries; }

bool EffectTemplate_SetEntryCount(EffectTemplate* t, uint32_t count) {
  // Allocated before the old array is freed, so running out of memory leaves the template
  // unchanged. Existing entries are not carried over, and a count of 0 leaves a null array.
  EffectEntry* entries = count ? new (std::nothrow) EffectEntry[count] : nullptr;
  if (count && !entries) return false;
  delete[] t->entries;
  t->entries = entries;
  t->entryCount = count;
  return true;
}

void EffectTemplate_Destroy(EffectTemplate* t) {
  if (!t) return;
  // The registry may drop a template that instances still use. It is then only marked, and the
  // last EffectTemplate_ReleaseUse deletes it.
  if (t->referenceCount > 0) {
    t->released = true;
    return;
  }
  delete t;
}

void EffectTemplate_ReleaseUse(EffectTemplate* t) {
  if (!t) return;
  // Both conditions are needed: a template with no users that is still registered belongs to the
  // store and must stay.
  if (--t->referenceCount <= 0 && t->released) delete t;
}

// The mask keeps the index within the four stores.
FxAssetStore* FxAssetStore_Get(FxStoreKind kind) { return &g_fxStores[kind & 3]; }

void FxAssetStore_SetRemap(FxAssetStore* store, uint32_t remapId) { store->remapId = remapId; }

// On true the record has been taken over, or destroyed as a duplicate, so the caller must not use
// or free its pointer. On false the caller still owns it.
bool FxAssetStore_Insert(FxAssetStore* store, uint32_t hash, void* record) {
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  void* registered = nullptr;
  switch (ResourceRegistry_Insert(store->registry, hash, record, &registered)) {
    case kResourceInserted:
      return true;
    case kResourceDuplicate:
      // When the offered record is the registered one, destroying it would leave the registry with
      // a dangling pointer.
      if (registered != record) store->registry->destroyObject(record);
      return true;
    case kResourceInsertFailed:
      break;
  }
  return false;
}

void Fx_ClearAssets() {
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  for (FxAssetStore& s : g_fxStores) {
    ResourceRegistry_Clear(s.registry);
    // The remapping goes with the records, so it has to be set and loaded again for the next
    // content.
    s.remapId = 0;
    NestedIdMap_Clear(&s.remapTables);
  }
}

uint32_t EffectTemplate_Remap(uint32_t hash) { return FxRemapped(g_fxStores[kFxStoreTemplate], hash); }

EffectTemplate* EffectTemplate_FindMutable(uint32_t hash, bool remap) {
  // Pass false for a hash that is already remapped, or it could be mapped a second time.
  if (remap) hash = EffectTemplate_Remap(hash);
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  return static_cast<EffectTemplate*>(ResourceRegistry_Find(g_fxStores[kFxStoreTemplate].registry, hash));
}

const EffectTemplate* EffectTemplate_Find(uint32_t hash, bool remap) { return EffectTemplate_FindMutable(hash, remap); }

const EmitterDef* EmitterDef_Find(uint32_t hash) {
  return static_cast<const EmitterDef*>(FxFindRemapped(kFxStoreEmitter, hash));
}
const ParticleDef* ParticleDef_Find(uint32_t hash) {
  return static_cast<const ParticleDef*>(FxFindRemapped(kFxStoreParticle, hash));
}
const TrailDef* TrailDef_Find(uint32_t hash) { return static_cast<const TrailDef*>(FxFindRemapped(kFxStoreTrail, hash)); }

bool EffectTemplate_Read(EffectTemplate* t, ChunkReader* r, uint32_t version) {
  if (version < 19 || version > 21) return false;
  if (!Vec4Curve_Load(&t->lightColour, r) || !Curve_Load(&t->lightRadius, r)) return false;
  t->lightEntryIndex = int32_t(ChunkBody_U32(r));
  t->lightParameter1 = ChunkBody_U32(r);
  t->lightFalloff = ChunkBody_F32(r);
  t->lightParameter2 = ChunkBody_U32(r);
  t->lightParameter3 = ChunkBody_U32(r);
  uint32_t count = 0;
  // An entry takes at least 17 * 4 + 2 = 70 bytes, so 700 bytes left can hold no more than 10.
  // Checking this first keeps a bad count from causing a huge allocation.
  if (!ChunkBody_ReadCount(r, kFxEntryMinBytes, &count, "effect entry count larger than the chunk; refused"))
    return false;
  if (!EffectTemplate_SetEntryCount(t, count)) return false;
  // A failure partway leaves the template half filled; FxetChunk_Load then destroys it.
  for (uint32_t i = 0; i < count; ++i)
    if (!FxEntryRead(&t->entries[i], r, version)) return false;
  t->duration = ChunkBody_F32(r);
  // These bits are cleared whatever the chunk says, so a file cannot set them.
  t->flags = ChunkBody_U32(r) & ~kFxTemplateClearedOnLoad;
  uint32_t legacy = 0;
  if (!ChunkBody_ReadCount(r, 8, &legacy, "legacy block count larger than the chunk; refused")) return false;
  // These 8-byte blocks are passed over unread. The product is formed in 64 bits so that it cannot
  // wrap.
  ChunkBody_Skip(r, uint64_t(legacy) * 8);
  t->soundId = ChunkBody_U32(r);
  // Version 19 ends before this field.
  t->desaturation = version >= 20 ? ChunkBody_F32(r) : 0.0f;
  return ChunkBody_Ok(r);
}

// ---- handlers ------------------------------------------------------------------

bool FxptChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t hash = header.Extra(0);
  ChunkReader_SkipString(r);
  auto* p = new ParticleDef;
  if (!ParticleDef_Read(p, r, header.Version())) {
    ParticleDef_Destroy(p);
    return false;
  }
  // The flag becomes a flat curve, with the same value at both ends, and is then cleared, so later
  // code needs only the curve.
  if (p->flags & kParticleDefConstantRotation) {
    Curve_InitLinear(&p->rotation, 16, 1000.0f, 1000.0f);
    p->flags &= ~kParticleDefConstantRotation;
  }
  // Unlike emitters and templates, a particle definition is parsed even when its hash is already
  // held, because the new texture slot is needed.
  return FxInsertReloadable(kFxStoreParticle, hash, p);
}

bool FxttChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t hash = header.Extra(0);
  ChunkReader_SkipString(r);
  auto* t = new TrailDef;
  if (!TrailDef_Read(t, r, header.Version())) {
    TrailDef_Destroy(t);
    return false;
  }
  return FxInsertReloadable(kFxStoreTrail, hash, t);
}

bool FxstChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t hash = header.Extra(0);
  FxAssetStore* store = &g_fxStores[kFxStoreEmitter];
  // Held from the lookup to the insert, so no other thread can add or release the same hash in
  // between. Lookups on other threads wait while the payload is parsed.
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  // A record already held costs one owner bit and no parsing; the
  // dispatcher skips the payload.
  if (void* existing = ResourceRegistry_Find(store->registry, hash)) {
    FxAssetStore_Insert(store, hash, existing);
    return false;
  }
  ChunkReader_SkipString(r);
  auto* d = new EmitterDef;
  const bool read = EmitterDef_Read(d, r, header.Version());
  if (!read || !FxAssetStore_Insert(store, hash, d)) EmitterDef_Destroy(d);
  // Tells whether the payload was parsed; a failed insert does not turn it false.
  return read;
}

bool FxetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t hash = header.Extra(0);
  FxAssetStore* store = &g_fxStores[kFxStoreTemplate];
  std::lock_guard<std::recursive_mutex> hold(FxStoreLock());
  if (void* existing = ResourceRegistry_Find(store->registry, hash)) {
    FxAssetStore_Insert(store, hash, existing);
    return false;
  }
  auto* t = new EffectTemplate;
  // Templates keep their name, whereas the other three loaders skip it.
  ChunkReader_ReadString(r, t->name, sizeof t->name);
  const bool read = EffectTemplate_Read(t, r, header.Version());
  if (!read || !FxAssetStore_Insert(store, hash, t)) EffectTemplate_Destroy(t);
  return read;
}

void FxTemplates_InstallChunkHandlers() {
  // Static for the same reason as the stores: the dispatcher keeps using the handlers after this
  // returns.
  static ChunkFunctionHandler particle(&FxptChunk_Load);
  static ChunkFunctionHandler emitter(&FxstChunk_Load);
  static ChunkFunctionHandler effect(&FxetChunk_Load);
  static ChunkFunctionHandler trail(&FxttChunk_Load);
  ChunkDispatcher_Install(ChunkTag("FXPT"), &particle);
  ChunkDispatcher_Install(ChunkTag("FXST"), &emitter);
  ChunkDispatcher_Install(ChunkTag("FXET"), &effect);
  ChunkDispatcher_Install(ChunkTag("FXTT"), &trail);
}
