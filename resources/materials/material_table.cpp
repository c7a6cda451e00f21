/*
 * Loads material records from "MARE" chunks into a table keyed by id, and keeps beside it a table
 * of render flags that collision meshes query through a callback. Reading a chunk creates records
 * with defaults, fills them, derives flags and texture slots, and then announces them to the
 * renderer. Records with a texture animation are also tracked by pointer, and their flags are
 * computed again in the update stage. "AMRO" chunks fill override groups, and the selected group
 * redirects lookups by id. The level mark decides which records and render indices a level unload
 * takes back.
 */
#include "resources/materials/material_table.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "app/engine.h"
#include "foundation/containers/avl_map.h"
#include "foundation/containers/hash_table.h"
#include "foundation/graphics/texture_anim.h"
#include "foundation/memory/heap.h"
#include "foundation/tasks/stage_list.h"
#include "physics/geometry/collision_mesh.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/services/renderer_services.h"
#include "resources/textures/texture_streaming.h"

namespace {

constexpr uint32_t kMaterialBuckets = 1024;
constexpr uint32_t kMaterialUpdateStage = 0x2BCCA8E2u;
// The tables and handlers go in with the other chunk handlers; the update
// stage is bound after the engine's numbered steps.
constexpr uint32_t kMaterialsOrder = 10045;
constexpr uint32_t kMaterialsStagesOrder = 13230;

// Bytes of a record after its id, versions 8 to 29.
constexpr uint16_t kMaterialRecordLengths[22] = {240, 252, 216, 217, 219, 223, 224, 232, 256, 260, 264,
                                                 268, 272, 308, 312, 312, 288, 284, 288, 284, 292, 292};

HashTable g_materials;      // id -> MaterialRecord (embedded)
HashTable g_materialFlags;  // id -> u32 render flags
HashTable g_materialAnimated;  // id -> MaterialRecord*
AvlMap g_materialGroups;    // group key -> HashTable* of id -> replacement
// Points at one of the groups in g_materialGroups or is null. It does not own the group, so
// whoever frees a group has to reset it.
const HashTable* g_materialOverride = nullptr;
MaterialRecord* g_materialDefault = nullptr;
bool g_materialLevelMark = false;
bool g_materialsChanged = false;
uint32_t g_renderIndexCounter = 0;
uint32_t g_renderIndexAtMark = 0;

void MaterialTables_Init() {
  if (!g_materials.buckets) HashTable_Init(&g_materials, kMaterialBuckets, nullptr, sizeof(MaterialRecord));
  if (!g_materialFlags.buckets) HashTable_Init(&g_materialFlags, kMaterialBuckets);
  if (!g_materialAnimated.buckets) HashTable_Init(&g_materialAnimated, kMaterialBuckets);
}

MaterialRecord* MaterialTable_Find(uint32_t id) {
  return g_materials.buckets ? static_cast<MaterialRecord*>(HashTable_Find(&g_materials, id)) : nullptr;
}

// Reads the words of a record; a short read fails the stream and every
// further read answers zeros.
struct MaterialFieldReader {
  ChunkReader* s;
  bool ok = true;
  uint32_t U32() {
    uint32_t v = 0;
    if (ok) ok = ChunkReader_ReadChecked(s, &v, 4);
    return v;
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  uint8_t U8() {
    uint8_t v = 0;
    if (ok) ok = ChunkReader_ReadChecked(s, &v, 1);
    return v;
  }
  void Skip(uint32_t n) {
    uint8_t scratch[24];
    while (ok && n) {
      uint32_t step = n < sizeof scratch ? n : uint32_t(sizeof scratch);
      ok = ChunkReader_ReadChecked(s, scratch, step);
      n -= step;
    }
  }
  void Words(uint32_t* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out[i] = U32();
  }
  void Floats(float* out, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) out[i] = F32();
  }
  // Versions below 10 store 8 bytes for each hash, and only the first 4 are kept.
  void Hash(uint32_t* out, uint32_t v) {
    *out = U32();
    if (v < 10) Skip(4);
  }
};

// The fields after id and render-index word, in the chunk's order.
void Material_ReadFields(MaterialFieldReader& r, MaterialRecord* m, uint32_t v) {
  // The reads here plus the render-index word must add up to the version's entry in
  // kMaterialRecordLengths, since records of known ids are skipped by that length. In version 29
  // that is 4 bytes of index word and 288 of fields, 292 together.
  for (uint32_t i = 0; i < 5; ++i) r.Hash(&m->textureHash[i], v);
  if (v < 24) r.Skip(24);
  r.Hash(&m->textureAnimHash, v);
  m->wordI = r.U32();
  r.Hash(&m->textureHash[5], v);
  r.Words(m->blockE, 6);
  m->wordK = r.U32();
  r.Floats(m->blockL, 13);
  r.Floats(m->blockM, 6);
  m->wordN = r.F32();
  if (v > 12) m->wordO = r.F32();
  m->wordP = r.F32();
  r.Floats(m->blockQ, 6);
  m->wordR = r.U32();
  r.Hash(&m->textureHash[6], v);
  m->wordC = r.U32();
  if (v > 8) {
    r.Hash(&m->textureHash[7], v);
    m->parallaxScale = r.F32();
  }
  if (v > 15) {
    m->textureHash[8] = r.U32();
    m->textureHash[9] = r.U32();
    r.Floats(m->detailScales, 4);
  }
  if (v >= 18) m->userValue = r.U32();
  // Older layouts are folded into flags bit 0 and blendMode. In versions 14 to 16 one word carries
  // both: bit 2 becomes flags bit 0, and bit 1 counts only together with bit 0. So 7 gives flag 1
  // and mode 2, while 6 gives flag 1 and mode 0.
  if (v > 16) {
    m->flags = r.U32();
    m->blendMode = r.U32();
  } else if (v >= 14) {
    const uint32_t f = r.U32();
    m->flags = (m->flags & ~1u) | ((f >> 2) & 1u);
    m->blendMode = (f & 1u) ? (f & 2u) : 0;
  } else if (v >= 12) {
    // Versions 12 and 13 use three bytes, and mode 2 needs both the second and the third to be
    // non-zero.
    const uint8_t b = r.U8();
    const uint8_t x = r.U8();
    const uint8_t y = r.U8();
    m->flags = (m->flags & ~1u) | (b & 1u);
    m->blendMode = (x && y) ? 2 : 0;
  } else if (v == 11) {
    m->flags = (m->flags & ~1u) | (r.U8() & 1u);
  } else if (m->wordI != 0) {
    // No flag is stored before version 11, so a non-zero wordI sets it.
    m->flags |= 1u;
  }
  if (v > 14) {
    m->wordG = r.F32();
    if (v < 27) r.Skip(4);
  }
  if (v > 18) {
    // Versions 19 to 21 hold a 32-bit key, which gets bit 63 set: 0x12 becomes 0x8000000000000012.
    // Later versions store all 64 bits, low word first.
    if (v <= 21) {
      m->shaderKey = (uint64_t(1) << 63) + r.U32();
    } else {
      const uint64_t lo = r.U32();
      const uint64_t hi = r.U32();
      m->shaderKey = lo | (hi << 32);
    }
  }
  if (v >= 20) m->wordD = r.U32();
  if (v > 20) {
    if (v < 23) r.Skip(16);
    m->blockA0 = r.U32();
    r.Floats(m->blockA, 3);
    if (v < 25) r.Skip(4);
  }
  if (v > 27) r.Words(m->blockB, 2);
  if (v > 22) r.Floats(m->albedoModifier, 4);
  if (v > 25) m->prelightDiffuseStrength = r.F32();
}

void Material_Announce(MaterialRecord* m) {
  g_materialsChanged = true;
  RendererServices_Get()->RenderMaterial_Update(*m);
}

void MaterialRemap_DestroyGroupValue(uint32_t /*key*/, void** value, void* /*context*/) {
  HashTable* group = static_cast<HashTable*>(*value);
  HashTable_Destroy(group);
  Heap_Free(group);
  *value = nullptr;
}

struct MaterialReleaseWalk {
  uint32_t* ids;
  uint32_t count;
  bool all;
};

void Material_CollectForRelease(uint32_t key, void* value, void* context) {
  MaterialReleaseWalk* walk = static_cast<MaterialReleaseWalk*>(context);
  const MaterialRecord* m = static_cast<const MaterialRecord*>(value);
  if (walk->all || (m->materialFlags & kMaterialFlagLevel)) walk->ids[walk->count++] = key;
}

void Material_AddAnimated(uint32_t key, void* value, void* /*context*/) {
  MaterialRecord* m = static_cast<MaterialRecord*>(value);
  if (m->textureAnimHash != 0) HashTable_Insert(&g_materialAnimated, key, m);
}

// The animated table stores pointers, so the walk hands over the address of a pointer, whereas
// g_materials embeds its records and hands over the record itself.
void Material_RefreshAnimatedFlags(uint32_t key, void* value, void* /*context*/) {
  const MaterialRecord* m = *static_cast<MaterialRecord**>(value);
  MaterialFlags_Set(key, Material_RenderFlags(m));
}

// The evaluated flag bits of the record's texture animation (0 without one).
uint32_t Material_AnimFlags(const MaterialRecord* m) {
  // Bits present in flagMask are taken out: flags 0x280000 with mask 0x200000 leave 0x80000.
  // TextureAnim_Output takes no hash, so it is read straight after the evaluation.
  if (!TextureAnim_Evaluate(m->textureAnimHash, nullptr)) return 0;
  const TextureAnimOutput& o = TextureAnim_Output();
  return o.flags & ~o.flagMask;
}

class MaterialChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return Material_ReadChunk(header, stream);
  }
};
class MaterialRemapChunkHandler : public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader& header, ChunkReader* stream) override {
    return MaterialRemap_ReadChunk(header, stream);
  }
};
MaterialChunkHandler g_materialHandler;
MaterialRemapChunkHandler g_materialRemapHandler;

void Materials_InitFirst() {
  MaterialTables_Init();
  Materials_InstallHandlers();
  // Collision meshes add the flags of their quads' materials.
  CollisionMesh_SetMaterialFlagsLookup(&MaterialFlags_Get);
}

void Materials_InitSecond() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kMaterialUpdateStage,
                       FunctionFunctor(&Materials_UpdateAnimated));
}

void Materials_ResetLevel() { Materials_Release(false); }
void Materials_Shutdown() {
  // The lookup is taken out first, so that collision meshes no longer ask for flags while the
  // records go.
  CollisionMesh_SetMaterialFlagsLookup(nullptr);
  Materials_Release(true);
}

}  // namespace

// Returns 0 for a version outside the supported range. The first entry belongs to version 8, so
// version 29 reads index 21, which is 292.
uint32_t Material_RecordLength(uint32_t version) {
  if (version < kMaterialMinVersion || version > kMaterialMaxVersion) return 0;
  return kMaterialRecordLengths[version - kMaterialMinVersion];
}

// These values remain in the fields that older chunk versions lack: version 8 keeps parallaxScale
// at 0.04 and version 12 keeps wordO at 1. The record has to stay plain data, as it is cleared
// with memset and copied with memcpy.
void Material_InitDefaults(MaterialRecord* m) {
  std::memset(m, 0, sizeof *m);
  m->materialRow = -1;
  for (uint32_t i = 0; i < kMaterialTextureSlots; ++i) m->textureIndex[i] = -1;
  m->parallaxScale = 0.04f;
  m->wordG = 1.0f;
  const float h[4] = {4.0f, 0.25f, 4.0f, 0.25f};
  std::memcpy(m->detailScales, h, sizeof h);
  for (uint32_t i = 0; i < 8; ++i) m->blockL[i] = 0.5f;
  for (uint32_t i = 8; i < 12; ++i) m->blockL[i] = 0.25f;
  m->blockL[12] = 1.0f;
  const float bm[6] = {0, 0, 1.0f, 0, 0, 1.0f};
  std::memcpy(m->blockM, bm, sizeof bm);
  m->wordN = m->wordO = m->wordP = 1.0f;
  const float q[6] = {0, 1.0f, 1.0f, 0, 1.0f, 1.0f};
  std::memcpy(m->blockQ, q, sizeof q);
  const float t[4] = {1.0f, 1.0f, 1.0f, 0};
  std::memcpy(m->albedoModifier, t, sizeof t);
  m->prelightDiffuseStrength = 1.0f;
}

void Material_Copy(MaterialRecord* dst, const MaterialRecord* src) { std::memcpy(dst, src, sizeof *dst); }

// Returns a new record, or null in two cases: the id is known, and then existing holds its record,
// or the insert failed, and then existing is null as well. The caller must look at both.
MaterialRecord* Material_GetOrCreate(uint32_t id, MaterialRecord** existing) {
  MaterialTables_Init();
  *existing = MaterialTable_Find(id);
  if (*existing) return nullptr;
  MaterialRecord fresh;
  Material_InitDefaults(&fresh);
  fresh.id = id;
  if (g_materialLevelMark) fresh.materialFlags |= kMaterialFlagLevel;
  void* slot = nullptr;
  if (HashTable_InsertSlot(&g_materials, id, &slot) == g_materials.bucketCount) return nullptr;
  MaterialRecord* stored = static_cast<MaterialRecord*>(slot);
  Material_Copy(stored, &fresh);
  if (id == kMaterialDefaultId) g_materialDefault = stored;
  MaterialFlags_Set(id, Material_RenderFlags(stored));
  return stored;
}

// The override is applied once, before id 0 is turned into the default: if the group maps 5 to 7
// and 7 to 9, asking for 5 yields 7. An unknown id gives the default material, so the result is
// null only when that is not loaded either.
const MaterialRecord* Material_Find(uint32_t id, bool remap) {
  if (remap && g_materialOverride) {
    if (const uint32_t* replacement = static_cast<const uint32_t*>(HashTable_Find(g_materialOverride, id)))
      id = *replacement;
  }
  if (id == 0) {
    if (g_materialDefault) return g_materialDefault;
    id = kMaterialDefaultId;
  }
  if (const MaterialRecord* m = MaterialTable_Find(id)) return m;
  return MaterialTable_Find(kMaterialDefaultId);
}

// Flag 2 follows the same test as Material_IsMode2. An animation with bits 0x600000 on a record of
// blendMode 2 gives 4, 2 and 0x28, together 0x2E. Without an animation only blendMode counts.
uint32_t Material_RenderFlags(const MaterialRecord* m) {
  if (m->textureAnimHash == 0) return m->blendMode == 2 ? 2u : 0u;
  const uint32_t bits = Material_AnimFlags(m);
  uint32_t flags = 0;
  if (bits & (1u << 21)) flags |= 4u;
  if (m->blendMode == 2 || (bits & 0x80000u)) flags |= 2u;
  if (bits & 0x400000u) flags |= 0x28u;
  return flags;
}

bool Material_IsMode2(const MaterialRecord* m) {
  return m->blendMode == 2 || (m->textureAnimHash != 0 && (Material_AnimFlags(m) & 0x80000u));
}

// Animation bit 0x80000 satisfies this test and Material_IsMode2 alike, so one material can answer
// true to both.
bool Material_IsMode1(const MaterialRecord* m) {
  return m->blendMode == 1 || (m->textureAnimHash != 0 && (Material_AnimFlags(m) & 0x80000u));
}

void Material_ResolveTextures(MaterialRecord* m) {
  for (uint32_t i = 0; i < kMaterialTextureSlots; ++i)
    m->textureIndex[i] = m->textureHash[i] ? TextureStreaming_FindSlot(m->textureHash[i]) : -1;
}

uint32_t Material_Count() { return uint32_t(g_materials.entryCount); }
const MaterialRecord* Material_DefaultMaterial() { return g_materialDefault; }

uint32_t MaterialFlags_Get(uint32_t id) {
  if (!g_materialFlags.buckets) return 0;
  const uint32_t* v = static_cast<const uint32_t*>(HashTable_Find(&g_materialFlags, id));
  return v ? *v : 0;
}

bool MaterialFlags_Set(uint32_t id, uint32_t flags) {
  MaterialTables_Init();
  if (uint32_t* v = static_cast<uint32_t*>(HashTable_Find(&g_materialFlags, id))) {
    *v = flags;
    return true;
  }
  void* slot = nullptr;
  if (HashTable_InsertSlot(&g_materialFlags, id, &slot) == g_materialFlags.bucketCount) return false;
  *static_cast<uint32_t*>(slot) = flags;
  return true;
}

void MaterialFlags_Remove(uint32_t id) {
  if (g_materialFlags.buckets) HashTable_RemoveKey(&g_materialFlags, id);
}

uint32_t MaterialAnimated_Count() { return uint32_t(g_materialAnimated.entryCount); }

// Records are read and stored under the tables' lock, then shared render indices are filled in,
// and last the renderer is told, with the lock released. An unsupported version or a count too
// large for the chunk is refused before any record is created.
bool Material_ReadChunk(const ChunkHeader& header, ChunkReader* s) {
  const uint32_t v = header.Version();
  if (v < kMaterialMinVersion || v > kMaterialMaxVersion) {
    Console_PrintfNarrow("Material chunk: header version %u is not supported", v);
    return false;
  }
  MaterialFieldReader r{s};
  const uint32_t count = r.U32();
  const uint32_t length = Material_RecordLength(v);
  // Each record takes 4 bytes of id plus its length, 296 in version 29. The product is taken in 64
  // bits, so that a huge count cannot wrap around and pass.
  if (!r.ok || uint64_t(count) * (length + 4) > ChunkReader_BytesLeft(s)) {
    Console_PrintfNarrow("Material chunk: %u records do not fit the chunk; refused", count);
    return false;
  }
  // The renderer hears of the new materials after the tables are released:
  // it takes the render mutex, which a frame holds while its interface reads
  // these tables, so announcing under the tables' lock could deadlock.
  auto** announce = static_cast<MaterialRecord**>(Heap_AllocArray(sizeof(MaterialRecord*), count ? count : 1));
  // At least one element is requested, so that null means failure even for a chunk with no
  // records.
  if (!announce) return false;
  uint32_t announceCount = 0;
  {
    LoaderTablesScope tables;
    MaterialTables_Init();
    // Records whose render index is that of another material, resolved once
    // the whole chunk is read (the other may come later).
    struct SharePair {
      MaterialRecord* record;
      uint32_t shareId;
    };
    SharePair* pairs = static_cast<SharePair*>(Heap_AllocArray(sizeof(SharePair), count ? count : 1));
    if (!pairs) {
      Heap_Free(announce);
      return false;
    }
    uint32_t pairCount = 0;
    // Next free render index for version 29. With the counter at 100, three new materials with
    // index words 0, 0 and 77 get rows 100, 101 and the row of material 77, and the counter ends
    // at 102.
    uint32_t running = g_renderIndexCounter;
    for (uint32_t i = 0; i < count && r.ok; ++i) {
      const uint32_t id = r.U32();
      if (!r.ok) break;
      MaterialRecord* existing = nullptr;
      MaterialRecord* m = Material_GetOrCreate(id, &existing);
      if (!m) {
        // A known id keeps its first record: the copy here is passed over.
        r.Skip(length);
        if (existing) {
          Material_ResolveTextures(existing);
          // A known material still uses up an index in version 29: with running at 100, the next
          // new record with index word 0 gets 101.
          if (v == 29) ++running;
        }
        continue;
      }
      const uint32_t indexWord = r.U32();
      bool waits = false;
      if (v == 29) {
        if (indexWord == 0) {
          m->materialRow = int32_t(running++);
        } else {
          pairs[pairCount++] = SharePair{m, indexWord};
          waits = true;
        }
      } else {
        // Older versions store an index relative to the counter, which they do not move: word 3
        // with the counter at 100 gives row 103.
        m->materialRow = int32_t(indexWord + g_renderIndexCounter);
      }
      Material_ReadFields(r, m, v);
      // The flags stored at creation came from the defaults; the record's own
      // mode and animation decide them.
      MaterialFlags_Set(id, Material_RenderFlags(m));
      Material_ResolveTextures(m);
      if (!waits) announce[announceCount++] = m;
    }
    for (uint32_t i = 0; i < pairCount; ++i) {
      // An unknown shareId yields the default material's row. Without a default the record keeps
      // row -1 and is not announced.
      const MaterialRecord* shared = Material_Find(pairs[i].shareId, true);
      if (!shared) continue;
      pairs[i].record->materialRow = shared->materialRow;
      announce[announceCount++] = pairs[i].record;
    }
    Heap_Free(pairs);
    if (v == 29) g_renderIndexCounter = running;
  }
  for (uint32_t i = 0; i < announceCount; ++i) Material_Announce(announce[i]);
  Heap_Free(announce);
  return r.ok;
}

// Accepts versions 0 and 1. A key that occurs twice adds its pairs to the group already made, and
// a repeated id keeps its first replacement.
bool MaterialRemap_ReadChunk(const ChunkHeader& header, ChunkReader* s) {
  if (header.Version() > 1) {
    Console_PrintfNarrow("Material override chunk: header version %u is not supported", header.Version());
    return false;
  }
  LoaderTablesScope tables;
  MaterialFieldReader r{s};
  const uint32_t groupCount = r.U32();
  // A group needs at least 8 bytes, its key and pair count. Dividing the bytes left avoids a
  // product that could overflow, and the pair count below is checked in the same way.
  if (!r.ok || groupCount > ChunkReader_BytesLeft(s) / 8) return false;
  for (uint32_t g = 0; g < groupCount && r.ok; ++g) {
    const uint32_t key = r.U32();
    const uint32_t pairs = r.U32();
    if (!r.ok || pairs > ChunkReader_BytesLeft(s) / 8) return false;
    HashTable* group = MaterialRemap_AddGroup(key, pairs);
    for (uint32_t p = 0; p < pairs && r.ok; ++p) {
      const uint32_t id = r.U32();
      const uint32_t replacement = r.U32();
      if (group && r.ok) MaterialRemapTable_Insert(group, id, replacement);
    }
  }
  return r.ok;
}

const HashTable* MaterialRemap_FindGroup(uint32_t groupKey) {
  void** slot = AvlMap_Find(&g_materialGroups, groupKey);
  return slot ? static_cast<const HashTable*>(*slot) : nullptr;
}

// Returns the group already stored under the key, ignoring pairCount, or makes one that the map
// then owns. Six pairs give 4 buckets, nine give 8.
HashTable* MaterialRemap_AddGroup(uint32_t groupKey, uint32_t pairCount) {
  if (void** slot = AvlMap_Find(&g_materialGroups, groupKey)) return static_cast<HashTable*>(*slot);
  // The largest power of two not above the pair count (1 for 0 and 1).
  uint32_t buckets = 1;
  while (buckets <= pairCount / 2) buckets <<= 1;
  HashTable* group = static_cast<HashTable*>(Heap_Alloc(sizeof(HashTable)));
  if (!group) return nullptr;
  new (group) HashTable();
  if (!HashTable_Init(group, buckets) || !AvlMap_Insert(&g_materialGroups, groupKey, group)) {
    HashTable_Destroy(group);
    Heap_Free(group);
    return nullptr;
  }
  return group;
}

bool MaterialRemapTable_Insert(HashTable* group, uint32_t id, uint32_t replacement) {
  if (HashTable_Find(group, id)) return false;
  void* slot = nullptr;
  if (HashTable_InsertSlot(group, id, &slot) == group->bucketCount) return false;
  *static_cast<uint32_t*>(slot) = replacement;
  return true;
}

bool MaterialRemap_RemoveGroup(uint32_t groupKey) {
  void** slot = AvlMap_Find(&g_materialGroups, groupKey);
  if (!slot) return false;
  HashTable* group = static_cast<HashTable*>(*slot);
  // The override may point at this group and would be left dangling once it is freed.
  if (g_materialOverride == group) g_materialOverride = nullptr;
  AvlMap_Remove(&g_materialGroups, groupKey);
  HashTable_Destroy(group);
  Heap_Free(group);
  return true;
}

void MaterialRemap_Clear() {
  g_materialOverride = nullptr;
  AvlMap_ForEachAll(&g_materialGroups, &MaterialRemap_DestroyGroupValue, nullptr);
  AvlMap_Destroy(&g_materialGroups);
}

// An unknown key switches the override off and returns false, so a group selected earlier does not
// stay active.
bool Materials_SetOverrideGroup(uint32_t groupKey) {
  g_materialOverride = MaterialRemap_FindGroup(groupKey);
  return g_materialOverride != nullptr;
}

void Materials_ClearOverride() { g_materialOverride = nullptr; }

// Records created while the mark is on are tagged for the level. Switching it off leaves the
// remembered counter alone, because the release still needs it.
void Materials_SetLevelMark(bool on) {
  g_materialLevelMark = on;
  if (on) g_renderIndexAtMark = g_renderIndexCounter;
}

uint32_t Materials_RenderIndexCounter() { return g_renderIndexCounter; }

// Removes the level's records, or with all set every record and override group. A level release
// keeps the groups but selects none. The counter returns to the mark: 100 at the mark and 160
// after loading goes back to 100, so the next level reuses those rows.
void Materials_Release(bool all) {
  if (g_materials.buckets && g_materials.entryCount > 0) {
    MaterialReleaseWalk walk{static_cast<uint32_t*>(Heap_AllocArray(4, uint32_t(g_materials.entryCount))), 0, all};
    if (walk.ids) {
      // Ids are collected first, because removing entries during the walk would change the table
      // under it.
      HashTable_ForEach(&g_materials, &Material_CollectForRelease, &walk);
      for (uint32_t i = 0; i < walk.count; ++i) {
        MaterialFlags_Remove(walk.ids[i]);
        // Tested before the record is removed, as the comparison reads the id out of it.
        if (g_materialDefault && g_materialDefault->id == walk.ids[i]) g_materialDefault = nullptr;
        HashTable_RemoveKey(&g_materials, walk.ids[i]);
      }
      Heap_Free(walk.ids);
    }
  }
  g_materialOverride = nullptr;
  if (all) MaterialRemap_Clear();
  g_renderIndexCounter = g_renderIndexAtMark;
  if (g_materialAnimated.buckets) HashTable_Clear(&g_materialAnimated);
  // Pointers into the freed records must not survive in the animated table.
  g_materialsChanged = true;
}

// The table of pointers is rebuilt only after a load or release, but the flags are computed again
// on each call, since an animation's bits can change over time.
void Materials_UpdateAnimated() {
  if (!g_materialAnimated.buckets) return;
  if (g_materialsChanged) {
    HashTable_Clear(&g_materialAnimated);
    HashTable_ForEach(&g_materials, &Material_AddAnimated, nullptr);
    g_materialsChanged = false;
  }
  HashTable_ForEach(&g_materialAnimated, &Material_RefreshAnimatedFlags, nullptr);
}

bool Materials_InstallHandlers() {
  return ChunkDispatcher_Install(ChunkTag("MARE"), &g_materialHandler) &&
         ChunkDispatcher_Install(ChunkTag("AMRO"), &g_materialRemapHandler);
}

void Materials_InstallEngineSteps() {
  Engine_AddStep(kEnginePhaseInitFirst, kMaterialsOrder, "Materials", &Materials_InitFirst);
  Engine_AddStep(kEnginePhaseInitSecond, kMaterialsStagesOrder, "Materials", &Materials_InitSecond);
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "Materials_ReleaseLevel", &Materials_ResetLevel);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Materials_ReleaseAll", &Materials_Shutdown);
}

// ---- environment geometry passes ------------------------------------------------

uint32_t Material_DrawKind(const MaterialRecord* m) { return m->wordC; }
uint32_t Material_SurfaceKind(const MaterialRecord* m) { return m->wordD; }

namespace {
// Copies the bits and does not convert the number: 0x3F800000 becomes 1.0.
float MaterialWordAsFloat(uint32_t word) {
  float f;
  std::memcpy(&f, &word, 4);
  return f;
}
}  // namespace

float Material_Reflectivity(const MaterialRecord* m) { return m->blockA[0]; }
float Material_Refractivity(const MaterialRecord* m) { return m->blockA[1]; }
float Material_SelfIllumIntensity(const MaterialRecord* m) { return m->blockA[2]; }
void Material_SelfIllumColour(const MaterialRecord* m, float rgb[3]) {
  for (int i = 0; i < 3; ++i) rgb[i] = MaterialWordAsFloat(m->blockE[i]);
}
float Material_SelfIllumColourMix(const MaterialRecord* m) { return MaterialWordAsFloat(m->blockE[3]); }
uint32_t Material_ResponseHash(const MaterialRecord* m) { return m->wordK; }
bool Material_AnimationHides(const MaterialRecord* m) {
  return m->textureAnimHash != 0 && (Material_AnimFlags(m) & 0x80000u) != 0;
}
// Draw kind 2 hides a material whatever its animation does, while bit 0x80000 of the animation
// hides it only as long as the evaluation gives that bit.
bool Material_IsHidden(const MaterialRecord* m) { return Material_DrawKind(m) == 2 || Material_AnimationHides(m); }
