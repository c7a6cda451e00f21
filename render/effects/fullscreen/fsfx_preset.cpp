/*
 * Reads effect presets from chunks and keeps them by id in a locked registry for lookup,
 * comparison and blending. FSFXChunk_Read creates a preset, loads it and hands it to the table,
 * which from then on owns it, while the preset owns its effects. Lookups return plain pointers
 * into that storage. The lock is held during each table operation and not while a caller uses the
 * result.
 */
#include "render/effects/fullscreen/fsfx_preset.h"

#include <mutex>
#include <new>

#include "app/console.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/chunk_stream.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "resources/chunk_body.h"

namespace {
// The cast holds because FSFXPresetTable_Add inserts nothing but presets.
void DestroyPresetObject(void* object) { FSFXPreset_Destroy(static_cast<FSFXPreset*>(object)); }

// The registry with a lock over its chains: the loader thread adds presets
// while the main thread looks them up.
class FsfxPresetTable final : public ResourceRegistryTable<64> {
 public:
  FsfxPresetTable() : ResourceRegistryTable<64>(&DestroyPresetObject) {}
  void ReleaseContext(int32_t contextIndex) override {
    std::lock_guard<std::recursive_mutex> hold(lock);
    ResourceRegistryTable<64>::ReleaseContext(contextIndex);
  }
  void Clear() override {
    std::lock_guard<std::recursive_mutex> hold(lock);
    ResourceRegistryTable<64>::Clear();
  }
  // Recursive, so a thread already holding it can enter another locked function without deadlock.
  std::recursive_mutex lock;
};
FsfxPresetTable g_table;
uint64_t g_nextOrder = 0;

// The smallest effect record: type id, version, size and flag words.
constexpr uint32_t kEffectRecordMinBytes = 16;
}  // namespace

FSFXPreset* FSFXPreset_Create() {
  FSFXPreset* p = new (std::nothrow) FSFXPreset;
  // Numbers start at 1 and rise with each creation; FSFX_ComparePresets uses them to break ties. A
  // refused preset leaves a gap, which does no harm.
  if (p) p->order = ++g_nextOrder;
  return p;
}

void FSFXPreset_ClearEffects(FSFXPreset* preset) {
  for (FSFXEffect* e : preset->effects) delete e;
  preset->effects.clear();
}

void FSFXPreset_Destroy(FSFXPreset* preset) {
  if (!preset) return;
  FSFXPreset_ClearEffects(preset);
  delete preset;
}

bool FSFXPreset_Load(FSFXPreset* preset, ChunkReader* r, uint32_t version) {
  // Emptying first lets a preset be loaded again without leaking or doubling its effects. After a
  // failure it may hold part of the list, and the caller has to destroy it.
  FSFXPreset_ClearEffects(preset);
  preset->id = ChunkBody_U32(r);
  ChunkReader_SkipString(r);  // the name is not used
  // Fields were added by version, and an older chunk leaves the later ones at their present
  // values: version 3 sets priority and exclusive but not the region.
  if (version >= 2) preset->priority = int32_t(ChunkBody_U32(r));
  if (version >= 3) preset->exclusive = ChunkBody_U8(r) != 0;
  if (version >= 4) {
    preset->regionX = ChunkBody_F32(r);
    preset->regionY = ChunkBody_F32(r);
    preset->regionW = ChunkBody_F32(r);
    preset->regionH = ChunkBody_F32(r);
  }
  const int32_t count = int32_t(ChunkBody_U32(r));
  if (!ChunkBody_Ok(r)) return false;
  if (count < 0) {
    Console_PrintfNarrow("FSX2: preset %08X has a negative effect count %d", preset->id, count);
    return false;
  }
  // Bounds the loop before it starts: 1000 effects need at least 16000 bytes.
  if (!ChunkBody_CountFits(r, uint64_t(count), kEffectRecordMinBytes, "FSX2 effect count larger than the chunk"))
    return false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t type = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) return false;
    FSFXEffect* e = FSFXEffect_Create(type);
    if (!e) {
      // An unknown type: its three words are read and its payload skipped.
      ChunkBody_U32(r);  // version
      // The size covers the payload after the flags word, so skipping it lands on the next record.
      // Skipped types make the list shorter than count.
      const uint32_t size = ChunkBody_U32(r);
      ChunkBody_U32(r);  // flags
      if (!ChunkBody_Ok(r) || !ChunkBody_Skip(r, size)) return false;
      continue;
    }
    if (!e->Load(r)) {
      // The effect is not in the list yet, so clearing the preset would miss it.
      delete e;
      return false;
    }
    preset->effects.push_back(e);
  }
  return true;
}

FSFXEffect* FSFXPreset_FindEffect(const FSFXPreset* preset, uint32_t typeId) {
  if (!preset) return nullptr;
  // If a type occurs twice, the first one is returned.
  for (FSFXEffect* e : preset->effects)
    if (e->GetTypeId() == typeId) return e;
  return nullptr;
}

void FSFXPreset_Blend(FSFXPreset* out, const FSFXPreset* a, const FSFXPreset* b, float t) {
  if (!out || !a || !b) return;
  out->regionX = FSFX_BlendValue(a->regionX, b->regionX, t);
  out->regionY = FSFX_BlendValue(a->regionY, b->regionY, t);
  out->regionW = FSFX_BlendValue(a->regionW, b->regionW, t);
  out->regionH = FSFX_BlendValue(a->regionH, b->regionH, t);
  // The effects of out decide what is blended, so it must be filled beforehand. A type missing
  // from either source keeps its values, and priority and exclusive are left alone.
  for (FSFXEffect* e : out->effects) {
    const FSFXEffect* ea = FSFXPreset_FindEffect(a, e->GetTypeId());
    if (!ea) continue;
    const FSFXEffect* eb = FSFXPreset_FindEffect(b, e->GetTypeId());
    if (!eb) continue;
    e->Blend(*ea, *eb, t);
  }
}

// ---- the table --------------------------------------------------------------------
ResourceRegistry* FSFXPresetTable_Get() { return &g_table; }

void FSFXPresetTable_Add(ResourceRegistry* table, uint32_t id, FSFXPreset* preset) {
  std::lock_guard<std::recursive_mutex> hold(g_table.lock);
  void* registered = nullptr;
  const ResourceInsertResult result = ResourceRegistry_Insert(table, id, preset, &registered);
  // The table did not take this object, so it is freed here and the caller must not touch it
  // again. The pointer test spares a preset that is added twice, which the table still holds.
  if (result == kResourceInsertFailed || (result == kResourceDuplicate && registered != preset))
    FSFXPreset_Destroy(preset);
}

void FSFXPresetTable_ReleaseContext(ResourceRegistry* table, int32_t contextIndex) {
  // No lock here, as the override takes it.
  table->ReleaseContext(contextIndex);
}

void FSFXPresetTable_Clear(ResourceRegistry* table) { table->Clear(); }

uint32_t FSFXPresetTable_ContextMask(uint32_t id) {
  std::lock_guard<std::recursive_mutex> hold(g_table.lock);
  return ResourceRegistry_OwnerMask(&g_table, id);
}

FSFXPreset* FSFX_FindPreset(uint32_t id) {
  std::lock_guard<std::recursive_mutex> hold(g_table.lock);
  // The pointer stays owned by the table and must not be used once its preset is released or
  // cleared.
  return static_cast<FSFXPreset*>(ResourceRegistry_Find(&g_table, id));
}

int32_t FSFX_ComparePresets(uint32_t a, uint32_t b) {
  if (a == b) return 0;
  const FSFXPreset* pa = FSFX_FindPreset(a);
  const FSFXPreset* pb = FSFX_FindPreset(b);
  // An id that is not in the table compares as equal.
  if (!pa || !pb) return 0;
  // Lower priority sorts first, then the earlier creation: equal priorities with orders 1 and 2
  // give -1.
  if (pa->priority != pb->priority) return pa->priority < pb->priority ? -1 : 1;
  return pa->order < pb->order ? -1 : (pa->order > pb->order ? 1 : 0);
}

void FSFX_CopyPresetEntries(std::vector<FSFXEffect*>* out, uint32_t id) {
  out->clear();
  // Only pointers are copied, so the effects still belong to the preset. An unknown id leaves the
  // list empty.
  if (const FSFXPreset* p = FSFX_FindPreset(id)) *out = p->effects;
}

bool FSFXChunk_Read(ChunkReader* r, uint32_t version) {
  FSFXPreset* preset = FSFXPreset_Create();
  if (!preset) return false;
  if (!FSFXPreset_Load(preset, r, version)) {
    Console_PrintfNarrow("FSX2: preset %08X refused", preset->id);
    FSFXPreset_Destroy(preset);
    return false;
  }
  // The first loaded preset of an id wins; the current context still
  // gains its bit in the kept one.
  FSFXPresetTable_Add(&g_table, preset->id, preset);
  // True means the chunk was read, even if the table kept an earlier preset and freed this one.
  return true;
}
