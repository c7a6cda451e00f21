// Particle effect templates as the level files store them: four tables keyed
// by a 32-bit template id, one per chunk tag ("FXPT" particle templates,
// "FXST" spawn templates, "FXET" effect templates with their emitters,
// "FXTT" trail templates), each with an alias map that the "APFO" chunk
// fills. The effect system finds templates by id when it spawns effects:
//
//   FxptChunk_Load(header, stream);            // through the dispatcher
//   FxTemplateTable_SetAliasGroup(FxTemplateTable_Get(kFxTableSpawn), key);
//   const FxstTemplate* t = FxstTemplate_Find(id);   // alias first, then id
//
// Every table is a ResourceRegistry: an id loaded again in another resource
// context gains that context's bit; the effect system releases contexts.
#pragma once
#include <cstdint>

#include "foundation/streams/curve.h"
#include "resources/effects/fx_target.h"
#include "resources/effects/nested_id_map.h"

class Allocator;
class ChunkReader;
class ResourceRegistry;
struct ChunkHeader;

// One frame of a texture reference's frame list: four words, then one.
struct FxFrame {
  uint32_t words[4];
  uint32_t last;
};

struct FxFrameList {
  FxFrame* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  Allocator* allocator = nullptr;  // null: the aligned heap

  FxFrameList() = default;
  ~FxFrameList();
  FxFrameList(const FxFrameList&) = delete;
  FxFrameList& operator=(const FxFrameList&) = delete;
};

// The texture reference block of "FXPT" and "FXTT" bodies.
struct FxTextureRef {
  uint32_t version = 0;
  int32_t slot = -1;  // texture streaming slot, -1 when the name is unknown
  uint32_t nameHash = 0;
  uint32_t word = 0;
  FxFrameList frames;
  float value = 0.0f;
  bool flags[4] = {};
};

struct FxptTemplate {
  Vec4Curve a;
  Curve b, c, d;
  FxTextureRef texture;
  uint32_t words[12] = {};  // w1..w11 in words[1..11]
  uint32_t flags = 0;
};

struct FxstTemplate {
  Curve c1;
  Vec3Curve c2;
  Curve c3;
  Vec3Curve c4;
  Curve c5, c6, c7, c8;
  uint32_t words[18] = {};  // words 1..17 in words[1..17]; word 4 names an "FXPT" template
  uint32_t flags = 0;
};


struct FxEmitter {
  uint32_t first[4] = {};  // first[0]: the particle template id
  uint32_t second[9] = {};
  uint32_t third = 0;
  FxTarget target;
  uint32_t fourth = 0;
  uint8_t byte = 0;
  bool flag = false;  // set: first[0] names an "FXTT" template, else an "FXST" one
};

struct EffectTemplate {
  Vec4Curve colour;
  Curve curve;
  uint32_t words[9] = {};  // words 1..8 in words[1..8]
  FxEmitter* emitters = nullptr;
  uint32_t emitterCount = 0;
  uint32_t flags = 0;

  EffectTemplate() = default;
  ~EffectTemplate();
  EffectTemplate(const EffectTemplate&) = delete;
  EffectTemplate& operator=(const EffectTemplate&) = delete;
};

struct FxttTemplate {
  Curve a;
  uint32_t wordsA[3] = {};
  Curve b;
  uint32_t wordsB[3] = {};
  Vec3Curve c;
  uint32_t wordC = 0;
  FxTextureRef texture;
  uint32_t wordD = 0;
  Vec4Curve d;
  Curve e[3];
  uint32_t wordsE[11] = {};
  uint32_t flags = 0;
};

// The four tables.
enum FxTableKind : uint32_t {
  kFxTableParticle = 0,  // "FXPT", 1024 buckets
  kFxTableSpawn = 1,     // "FXST", 1024 buckets
  kFxTableEffect = 2,    // "FXET", 512 buckets
  kFxTableTrail = 3,     // "FXTT", 64 buckets
};

struct FxTemplateTable {
  ResourceRegistry* registry;
  uint32_t aliasGroupKey;  // 0 = no alias group
  NestedIdMap aliases;
};

FxTemplateTable* FxTemplateTable_Get(FxTableKind kind);
void FxTemplateTable_SetAliasGroup(FxTemplateTable* table, uint32_t groupKey);
// Registers template (owned by the table on true) under id for the current
// resource context. A present id gains the context's bit and the passed
// template, when it is another one, is destroyed. False only when no entry
// could be allocated (the caller keeps the template).
bool FxTemplateTable_Insert(FxTemplateTable* table, uint32_t id, void* templ);
// Destroys every template of every table and empties the alias maps.
void FxTemplateTables_Clear();

// Lookups: the alias group of the table first (when set and mapping the
// id), then the id.
const FxptTemplate* FxptTemplate_Find(uint32_t id);
const FxstTemplate* FxstTemplate_Find(uint32_t id);
const EffectTemplate* EffectTemplate_Find(uint32_t id);
const FxttTemplate* FxttTemplate_Find(uint32_t id);

// Body readers: false for a version outside the accepted range, before
// anything is read, and when the body does not fit its chunk.
bool FxptTemplate_Read(FxptTemplate* t, ChunkReader* r, uint32_t version);  // 18..27
bool FxstTemplate_Read(FxstTemplate* t, ChunkReader* r, uint32_t version);  // 8..14
bool EffectTemplate_Read(EffectTemplate* t, ChunkReader* r, uint32_t version);  // 19..21
bool FxttTemplate_Read(FxttTemplate* t, ChunkReader* r, uint32_t version);  // 8
// False when its frame list is refused (a count past the chunk).
bool FxTextureRef_Read(FxTextureRef* block, ChunkReader* r);
bool FxFrameList_Read(FxFrameList* list, ChunkReader* r);
bool FxFrameList_Reserve(FxFrameList* list, uint32_t capacity);
// Frees the curves of an "FXST" template (the template stays usable, empty).
void FxstTemplate_Destruct(FxstTemplate* t);

// The chunk handlers (header extra word 0 = the template id).
bool FxptChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxstChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool FxttChunk_Load(const ChunkHeader& header, ChunkReader* r);

// Installs the four handlers with the dispatcher.
void FxTemplates_InstallChunkHandlers();
