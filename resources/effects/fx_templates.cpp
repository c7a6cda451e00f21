#include "resources/effects/fx_templates.h"

#include <cstring>

#include "foundation/containers/resource_registry.h"
#include "foundation/memory/allocator.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_body.h"
#include "resources/services/texture_service.h"

namespace {

void FxDestroyParticle(void* p) { delete static_cast<FxptTemplate*>(p); }
void FxDestroySpawn(void* p) { delete static_cast<FxstTemplate*>(p); }
void FxDestroyEffect(void* p) { delete static_cast<EffectTemplate*>(p); }
void FxDestroyTrail(void* p) { delete static_cast<FxttTemplate*>(p); }

ResourceRegistryTable<1024> g_fxParticleRegistry(&FxDestroyParticle);
ResourceRegistryTable<1024> g_fxSpawnRegistry(&FxDestroySpawn);
ResourceRegistryTable<512> g_fxEffectRegistry(&FxDestroyEffect);
ResourceRegistryTable<64> g_fxTrailRegistry(&FxDestroyTrail);

FxTemplateTable g_fxTables[4] = {
    {&g_fxParticleRegistry, 0, {}},
    {&g_fxSpawnRegistry, 0, {}},
    {&g_fxEffectRegistry, 0, {}},
    {&g_fxTrailRegistry, 0, {}},
};

void FxWords(ChunkReader* r, uint32_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = ChunkBody_U32(r);
}

void FxSkipWords(ChunkReader* r, uint32_t count) { ChunkBody_Skip(r, uint64_t(count) * 4); }

uint32_t FxFloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

bool FxDropCurve(ChunkReader* r) {
  Curve c;
  return Curve_Load(&c, r);
}
bool FxDropVec2Curve(ChunkReader* r) {
  Vec2Curve c;
  return Vec2Curve_Load(&c, r);
}
bool FxDropVec3Curve(ChunkReader* r) {
  Vec3Curve c;
  return Vec3Curve_Load(&c, r);
}

const void* FxFind(FxTableKind kind, uint32_t id) {
  const FxTemplateTable& t = g_fxTables[kind];
  uint32_t mapped = 0;
  if (t.aliasGroupKey != 0 && NestedIdMap_Lookup(&t.aliases, t.aliasGroupKey, id, &mapped)) id = mapped;
  return ResourceRegistry_Find(t.registry, id);
}

// The emitter record; its size before the target and strings is 70 bytes at
// least, which bounds the emitter count.
constexpr uint32_t kFxEmitterMinBytes = 14 * 4 + 8 + 4 + 2;

bool FxEmitter_Read(FxEmitter* e, ChunkReader* r, uint32_t version) {
  FxWords(r, e->first, 4);
  FxWords(r, e->second, 9);
  e->third = ChunkBody_U32(r);
  if (!FxTarget_Read(&e->target, r)) return false;
  e->fourth = ChunkBody_U32(r);
  ChunkReader_ReadU8(r, &e->byte);
  ChunkReader_ReadBool(r, &e->flag);
  if (version >= 21) ChunkBody_Skip(r, 1);
  return ChunkBody_Ok(r);
}

}  // namespace

FxFrameList::~FxFrameList() {
  if (items) Allocator_FreeArray(allocator, items);
}

EffectTemplate::~EffectTemplate() { delete[] emitters; }

FxTemplateTable* FxTemplateTable_Get(FxTableKind kind) { return &g_fxTables[kind & 3]; }

void FxTemplateTable_SetAliasGroup(FxTemplateTable* table, uint32_t groupKey) { table->aliasGroupKey = groupKey; }

bool FxTemplateTable_Insert(FxTemplateTable* table, uint32_t id, void* templ) {
  void* registered = nullptr;
  switch (ResourceRegistry_Insert(table->registry, id, templ, &registered)) {
    case kResourceInserted:
      return true;
    case kResourceDuplicate:
      if (registered != templ) table->registry->destroyObject(templ);
      return true;
    case kResourceInsertFailed:
      break;
  }
  return false;
}

void FxTemplateTables_Clear() {
  for (FxTemplateTable& t : g_fxTables) {
    ResourceRegistry_Clear(t.registry);
    NestedIdMap_Clear(&t.aliases);
    t.aliasGroupKey = 0;
  }
}

const FxptTemplate* FxptTemplate_Find(uint32_t id) {
  return static_cast<const FxptTemplate*>(FxFind(kFxTableParticle, id));
}
const FxstTemplate* FxstTemplate_Find(uint32_t id) {
  return static_cast<const FxstTemplate*>(FxFind(kFxTableSpawn, id));
}
const EffectTemplate* EffectTemplate_Find(uint32_t id) {
  return static_cast<const EffectTemplate*>(FxFind(kFxTableEffect, id));
}
const FxttTemplate* FxttTemplate_Find(uint32_t id) {
  return static_cast<const FxttTemplate*>(FxFind(kFxTableTrail, id));
}

// ---- pieces ------------------------------------------------------------------

bool FxFrameList_Reserve(FxFrameList* list, uint32_t capacity) {
  if (capacity <= list->capacity) return true;
  FxFrame* items = static_cast<FxFrame*>(Allocator_AllocArray(list->allocator, sizeof(FxFrame), capacity));
  if (!items) return false;
  if (list->count) std::memcpy(items, list->items, sizeof(FxFrame) * list->count);
  if (list->items) Allocator_FreeArray(list->allocator, list->items);
  list->items = items;
  list->capacity = capacity;
  return true;
}

bool FxFrameList_Read(FxFrameList* list, ChunkReader* r) {
  if (ChunkBody_U32(r) != 1) return false;
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, sizeof(FxFrame), &count, "frame count larger than the chunk; refused")) return false;
  if (!FxFrameList_Reserve(list, list->count + count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    FxFrame& f = list->items[list->count];
    FxWords(r, f.words, 4);
    f.last = ChunkBody_U32(r);
    ++list->count;
  }
  return ChunkBody_Ok(r);
}

bool FxTextureRef_Read(FxTextureRef* block, ChunkReader* r) {
  block->version = ChunkBody_U32(r);
  const uint32_t v = block->version;
  if (v == 0 || v > 3) return ChunkBody_Ok(r);
  char name[256];
  ChunkReader_ReadString(r, name, sizeof name);
  block->nameHash = NameHash_Compute(name);
  block->slot = TextureStreamingService_Get()->FindSlot(block->nameHash);
  block->word = ChunkBody_U32(r);
  // A list of another version simply ends; a count past the chunk refuses
  // the block.
  const uint32_t listAt = r->Tell();
  if (!FxFrameList_Read(&block->frames, r) && r->Tell() != listAt + 4) return false;
  if (v >= 3) {
    Curve c;
    Curve_Load(&c, r);
    block->value = Curve_Evaluate(&c, 0.0f);
  } else {
    const uint32_t w = ChunkBody_U32(r);
    std::memcpy(&block->value, &w, 4);
  }
  for (int i = 0; i < 3; ++i) ChunkReader_ReadBool(r, &block->flags[i]);
  if (v >= 2) ChunkReader_ReadBool(r, &block->flags[3]);
  if (v >= 3) ChunkBody_U32(r);
  return ChunkBody_Ok(r);
}

// ---- bodies ------------------------------------------------------------------

bool FxptTemplate_Read(FxptTemplate* t, ChunkReader* r, uint32_t version) {
  if (version < 18 || version > 27) return false;
  if (!Vec4Curve_Load(&t->a, r)) return false;
  if (version >= 24 && !FxDropVec2Curve(r)) return false;
  if (version >= 20) {
    Vec2Curve pair;
    if (!Vec2Curve_Load(&pair, r)) return false;
    if (t->b.sampleCount != pair.sampleCount && !Curve_SetSampleCount(&t->b, pair.sampleCount)) return false;
    for (uint32_t i = 0; i < pair.sampleCount && t->b.samples; ++i) t->b.samples[i] = pair.samples[2 * i];
  } else if (!Curve_Load(&t->b, r)) {
    return false;
  }
  if (!Curve_Load(&t->c, r) || !Curve_Load(&t->d, r)) return false;
  if (!FxTextureRef_Read(&t->texture, r)) return false;
  FxWords(r, &t->words[1], 5);
  if (version == 18) FxSkipWords(r, 1);
  FxWords(r, &t->words[6], 2);
  t->flags = ChunkBody_U32(r);
  FxWords(r, &t->words[8], 4);
  if (version >= 21) FxSkipWords(r, 2);
  if (version >= 23) FxSkipWords(r, 1);
  if (version == 27) FxSkipWords(r, 2);
  if (version >= 25) FxSkipWords(r, 1);
  if (version >= 25) {
    if (!FxDropCurve(r) || !FxDropCurve(r) || !FxDropVec3Curve(r) || !FxDropCurve(r)) return false;
    FxSkipWords(r, 1);
  }
  return ChunkBody_Ok(r);
}

bool FxstTemplate_Read(FxstTemplate* t, ChunkReader* r, uint32_t version) {
  if (version < 8 || version > 14) return false;
  if (!Curve_Load(&t->c1, r) || !Vec3Curve_Load(&t->c2, r) || !Curve_Load(&t->c3, r) ||
      !Vec3Curve_Load(&t->c4, r) || !Curve_Load(&t->c5, r) || !Curve_Load(&t->c6, r) || !Curve_Load(&t->c7, r))
    return false;
  if (version >= 10 && !FxDropVec3Curve(r)) return false;
  if (!Curve_Load(&t->c8, r)) return false;
  Curve temporary;
  if (version >= 9 && !Curve_Load(&temporary, r)) return false;
  FxWords(r, &t->words[1], 5);
  t->words[6] = version >= 9 ? FxFloatBits(Curve_Evaluate(&temporary, 0.0f)) : ChunkBody_U32(r);
  FxWords(r, &t->words[7], 8);
  t->words[16] = ChunkBody_U32(r);
  t->words[17] = ChunkBody_U32(r);
  t->words[15] = ChunkBody_U32(r);
  t->flags = ChunkBody_U32(r);
  if (version >= 11) FxSkipWords(r, 1);
  if (version >= 12) FxSkipWords(r, 3);
  if (version >= 13) FxSkipWords(r, 1);
  if (version == 14) FxSkipWords(r, 1);
  return ChunkBody_Ok(r);
}

bool EffectTemplate_Read(EffectTemplate* t, ChunkReader* r, uint32_t version) {
  if (version < 19 || version > 21) return false;
  if (!Vec4Curve_Load(&t->colour, r) || !Curve_Load(&t->curve, r)) return false;
  FxWords(r, &t->words[1], 5);
  uint32_t count = 0;
  if (!ChunkBody_ReadCount(r, kFxEmitterMinBytes, &count, "emitter count larger than the chunk; refused"))
    return false;
  if (count) {
    t->emitters = new FxEmitter[count];
    t->emitterCount = count;
    for (uint32_t i = 0; i < count; ++i)
      if (!FxEmitter_Read(&t->emitters[i], r, version)) return false;
  }
  t->words[6] = ChunkBody_U32(r);
  t->flags = ChunkBody_U32(r) & ~0x20u;
  uint32_t skipped = 0;
  if (!ChunkBody_ReadCount(r, 8, &skipped, "block count larger than the chunk; refused")) return false;
  ChunkBody_Skip(r, uint64_t(skipped) * 8);
  t->words[7] = ChunkBody_U32(r);
  t->words[8] = version >= 20 ? ChunkBody_U32(r) : 0;
  return ChunkBody_Ok(r);
}

bool FxttTemplate_Read(FxttTemplate* t, ChunkReader* r, uint32_t version) {
  if (version != 8) return false;
  if (!Curve_Load(&t->a, r)) return false;
  FxWords(r, t->wordsA, 3);
  if (!Curve_Load(&t->b, r)) return false;
  FxWords(r, t->wordsB, 3);
  if (!Vec3Curve_Load(&t->c, r)) return false;
  t->wordC = ChunkBody_U32(r);
  if (!FxTextureRef_Read(&t->texture, r)) return false;
  t->wordD = ChunkBody_U32(r);
  if (!Vec4Curve_Load(&t->d, r)) return false;
  for (Curve& c : t->e)
    if (!Curve_Load(&c, r)) return false;
  FxWords(r, t->wordsE, 11);
  t->flags = ChunkBody_U32(r);
  return ChunkBody_Ok(r);
}

void FxstTemplate_Destruct(FxstTemplate* t) {
  Curve_Destruct(&t->c1);
  Vec3Curve_Destruct(&t->c2);
  Curve_Destruct(&t->c3);
  Vec3Curve_Destruct(&t->c4);
  Curve_Destruct(&t->c5);
  Curve_Destruct(&t->c6);
  Curve_Destruct(&t->c7);
  Curve_Destruct(&t->c8);
}

// ---- handlers ------------------------------------------------------------------

bool FxptChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t id = header.Extra(0);
  ChunkReader_SkipString(r);
  FxptTemplate* t = new FxptTemplate;
  if (!FxptTemplate_Read(t, r, header.Version())) {
    delete t;
    return false;
  }
  if (t->flags & 4u) {
    Curve_InitLinear(&t->c, 16, 1000.0f, 1000.0f);
    t->flags &= ~4u;
  }
  FxTemplateTable* table = FxTemplateTable_Get(kFxTableParticle);
  if (FxptTemplate* existing = static_cast<FxptTemplate*>(ResourceRegistry_Find(table->registry, id))) {
    existing->texture.slot = t->texture.slot;
    FxTemplateTable_Insert(table, id, existing);
    delete t;
    return true;
  }
  if (!FxTemplateTable_Insert(table, id, t)) delete t;
  return true;
}

bool FxttChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t id = header.Extra(0);
  ChunkReader_SkipString(r);
  FxttTemplate* t = new FxttTemplate;
  if (!FxttTemplate_Read(t, r, header.Version())) {
    delete t;
    return false;
  }
  FxTemplateTable* table = FxTemplateTable_Get(kFxTableTrail);
  if (FxttTemplate* existing = static_cast<FxttTemplate*>(ResourceRegistry_Find(table->registry, id))) {
    existing->texture.slot = t->texture.slot;
    FxTemplateTable_Insert(table, id, existing);
    delete t;
    return true;
  }
  if (!FxTemplateTable_Insert(table, id, t)) delete t;
  return true;
}

bool FxstChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t id = header.Extra(0);
  FxTemplateTable* table = FxTemplateTable_Get(kFxTableSpawn);
  if (void* existing = ResourceRegistry_Find(table->registry, id)) {
    FxTemplateTable_Insert(table, id, existing);
    return false;
  }
  ChunkReader_SkipString(r);
  FxstTemplate* t = new FxstTemplate;
  const bool read = FxstTemplate_Read(t, r, header.Version());
  if (!read || !FxTemplateTable_Insert(table, id, t)) delete t;
  return read;
}

bool FxetChunk_Load(const ChunkHeader& header, ChunkReader* r) {
  const uint32_t id = header.Extra(0);
  FxTemplateTable* table = FxTemplateTable_Get(kFxTableEffect);
  if (void* existing = ResourceRegistry_Find(table->registry, id)) {
    FxTemplateTable_Insert(table, id, existing);
    return false;
  }
  ChunkReader_SkipString(r);
  EffectTemplate* t = new EffectTemplate;
  const bool read = EffectTemplate_Read(t, r, header.Version());
  if (!read || !FxTemplateTable_Insert(table, id, t)) delete t;
  return read;
}

void FxTemplates_InstallChunkHandlers() {
  static ChunkFunctionHandler particle(&FxptChunk_Load);
  static ChunkFunctionHandler spawn(&FxstChunk_Load);
  static ChunkFunctionHandler effect(&FxetChunk_Load);
  static ChunkFunctionHandler trail(&FxttChunk_Load);
  ChunkDispatcher_Install(ChunkTag("FXPT"), &particle);
  ChunkDispatcher_Install(ChunkTag("FXST"), &spawn);
  ChunkDispatcher_Install(ChunkTag("FXET"), &effect);
  ChunkDispatcher_Install(ChunkTag("FXTT"), &trail);
}
