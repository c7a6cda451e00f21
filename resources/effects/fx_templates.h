// Effect templates and the four effect asset stores. A level or a shared
// resource file carries "FXET" effect templates and the "FXST" emitter,
// "FXPT" particle and "FXTT" trail definitions (effect_definitions.h); each
// kind lives in its own store, keyed by the record's name hash, whose
// entries remember which resource contexts loaded them, so that ending a
// level frees exactly the records no other context still holds. Lookups may
// go through the store's current remap table, which substitutes one name
// hash for another.
//
//   FxTemplates_InstallChunkHandlers();             // the dispatcher reads the chunks
//   const EffectTemplate* t = EffectTemplate_Find(hash, true);   // remapped
//   const EmitterDef* e = EmitterDef_Find(t->entries[0].definitionId);
//   Fx_ClearAssets();                                 // every store emptied
//
// The stores are resource registries: ResourceContext_Release ends a
// context in each of them.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/streams/curve.h"
#include "resources/effects/effect_definitions.h"
#include "resources/effects/fx_target.h"
#include "resources/effects/nested_id_map.h"

class ChunkReader;
class ResourceRegistry;
struct ChunkHeader;
struct FxGroup;

// One emitter of an instance: an emitter definition or, for a trail entry,
// a trail definition, placed in the effect's frame.
struct EffectEntry {
  uint32_t definitionId = 0;  // name hash of an EmitterDef, or of a TrailDef when `trail`
  Vec3 offset{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();  // rows
  float startDelay = 0.0f;  // seconds after the start before the emitter updates
  FxTarget spawnVolume;     // kind 0 when absent
  uint32_t word = 0;        // read and kept, not interpreted
  // A particle entry's trail entry (one trail per particle); negative: none.
  int8_t parentIndex = -1;
  uint8_t trail = 0;  // nonzero: a trail entry
};

// Template flags.
constexpr uint32_t kFxTemplateLight = 0x1;            // instances have lights
constexpr uint32_t kFxTemplateLooping = 0x2;          // restarts at the end of its duration
constexpr uint32_t kFxTemplateSnapMoves = 0x8;        // every move is a snap
constexpr uint32_t kFxTemplateClearedOnLoad = 0x20;
constexpr uint32_t kFxTemplatePrewarm = 0x40;         // with Looping: prewarmed on start and when seen again
constexpr uint32_t kFxTemplateParticleLights = 0x100; // one light per particle of the light entries
constexpr uint32_t kFxTemplateSecondLayer = 0x200;    // adds spawn flag 0x200 (render layer 1)
constexpr uint32_t kFxTemplateDirect = 0x800;         // adds spawn flag 0x400 (updated while drawing)
constexpr uint32_t kFxTemplateLayer1 = 0x1000;
constexpr uint32_t kFxTemplateLayer3 = 0x2000;        // never drawn
constexpr uint32_t kFxTemplateLightShadow = 0x4000;

// The "FXET" record.
struct EffectTemplate {
  uint32_t entryCount = 0;
  EffectEntry* entries = nullptr;  // owned
  Vec4Curve lightColour;           // red, green, blue colour the light over the effect time
  Curve lightRadius;
  int32_t lightEntryIndex = -1;    // the entry whose emitters carry particle lights; -1 all
  uint32_t lightParameter1 = 0x3F800000u;  // 1.0, copied unchanged into the light
  float lightFalloff = 0.0f;               // the light receives 1 / (1 - falloff)
  uint32_t lightParameter2 = 0x42C80000u;  // 100.0
  uint32_t lightParameter3 = 0x41200000u;  // 10.0
  float duration = 10.0f;          // seconds; the effect time runs 0..1 over it
  uint32_t soundId = 0;            // 0 = none
  float desaturation = 0.5f;       // how far the ambient tint moves toward grey
  uint32_t flags = 0;
  int32_t referenceCount = 0;      // live instances using the template
  // Left by its store (context released, stores cleared) while instances
  // still held it: freed by the last one (EffectTemplate_ReleaseUse).
  bool released = false;
  char name[48] = {};  // as the chunk names it (cut to fit), for traces
  FxGroup* group = nullptr;        // its effect limit group, while the groups exist

  EffectTemplate() = default;
  ~EffectTemplate();
  EffectTemplate(const EffectTemplate&) = delete;
  EffectTemplate& operator=(const EffectTemplate&) = delete;
};

// Replaces the entries by `count` default entries; false when memory runs out.
bool EffectTemplate_SetEntryCount(EffectTemplate* t, uint32_t count);
// The store's destroy: a template that live instances still count is only
// marked released, and goes with its last use.
void EffectTemplate_Destroy(EffectTemplate* t);
// One use given back by an instance; the last use of a released template
// frees it.
void EffectTemplate_ReleaseUse(EffectTemplate* t);

// The four stores.
enum FxStoreKind : uint32_t {
  kFxStoreTemplate = 0,  // "FXET", 512 buckets
  kFxStoreEmitter = 1,   // "FXST", 1024 buckets
  kFxStoreParticle = 2,  // "FXPT", 1024 buckets
  kFxStoreTrail = 3,     // "FXTT", 64 buckets
};

struct FxAssetStore {
  ResourceRegistry* registry;  // entries: hash, owner mask, record
  uint32_t remapId;            // 0 = no remap
  NestedIdMap remapTables;     // remap id -> (name hash -> name hash)
};

FxAssetStore* FxAssetStore_Get(FxStoreKind kind);
void FxAssetStore_SetRemap(FxAssetStore* store, uint32_t remapId);
// Registers the record (owned by the store on true) under the hash for the
// current resource context. A present hash gains the context's bit and the
// passed record, when it is another one, is destroyed. False only when no
// entry could be allocated (the caller keeps the record).
bool FxAssetStore_Insert(FxAssetStore* store, uint32_t hash, void* record);
// Clears every store, resets each store's remap id to 0 and frees its remap
// tables (template, emitter, particle, trail store in this order).
void Fx_ClearAssets();

// Lookups. The template store remaps only when asked; the definition stores
// always go through their current remap table.
const EffectTemplate* EffectTemplate_Find(uint32_t hash, bool remap);
EffectTemplate* EffectTemplate_FindMutable(uint32_t hash, bool remap);
uint32_t EffectTemplate_Remap(uint32_t hash);
const EmitterDef* EmitterDef_Find(uint32_t hash);
const ParticleDef* ParticleDef_Find(uint32_t hash);
const TrailDef* TrailDef_Find(uint32_t hash);

// The "FXET" payload, versions 19 to 21 (false on others, before reading).
bool EffectTemplate_Read(EffectTemplate* t, ChunkReader* r, uint32_t version);

// The chunk handlers (header extra word 0 = the record's name hash; a name
// string precedes the payload).
bool FxptChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxstChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxttChunk_Load(const ChunkHeader& header, ChunkReader* r);

// Installs the four handlers with the dispatcher.
void FxTemplates_InstallChunkHandlers();
