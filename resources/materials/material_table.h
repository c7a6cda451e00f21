// Material tables: the surface records of "MARE" chunks that the renderer,
// collision and effects look up by a 32-bit material id (a name hash), the
// render flags of every material by id, the materials whose textures
// animate, and the override groups of "AMRO" chunks (per group key, a map
// from a material id to a replacement id).
//
//   const MaterialRecord* m = Material_Find(id, true);  // remapped; default for unknown ids
//   uint32_t flags = MaterialFlags_Get(id);
//
// Materials loaded while the level-material mark is set belong to the level
// and go at level unload (Materials_Release(false)); the others stay until
// shutdown (Materials_Release(true)). Chunk readers insert under the loader's
// tables lock; lookups run on the main thread.
#pragma once
#include <cstdint>

class ChunkReader;
struct ChunkHeader;
struct HashTable;

constexpr uint32_t kMaterialDefaultId = 0x5C13D641u;
constexpr uint32_t kMaterialTextureSlots = 10;
constexpr uint32_t kMaterialFlagLevel = 1u;  // material flags bit 0
constexpr uint32_t kMaterialMinVersion = 8;
constexpr uint32_t kMaterialMaxVersion = 29;
// The override group the in-game state selects.
constexpr uint32_t kMaterialOverrideInGame = 0x1F55802Cu;

// One material (344 bytes). The parameter blocks and single words belong to
// the renderer and the effects; the tables fix only their order and defaults.
struct MaterialRecord {
  uint32_t id;
  int32_t materialRow;
  uint32_t textureHash[kMaterialTextureSlots];
  int32_t textureIndex[kMaterialTextureSlots];
  uint32_t blockA0;
  float blockA[3];
  uint32_t blockB[2];
  uint32_t wordC;
  uint32_t wordD;
  uint32_t blockE[6];
  float parallaxScale;
  float wordG;
  float detailScales[4];  // albedo detail UV and value scales, normal detail UV and value scales
  uint32_t textureAnimHash;
  uint32_t wordI;
  uint32_t blendMode;  // 0 opaque, 1 additive, 2 alpha-blended
  uint32_t materialFlags;
  uint32_t flags;  // bit 0 decal, bit 2 ignore specular, bit 3 self-illumination graph, bit 4 refraction
  int32_t userValue;  // handed to the game's albedo and stencil hooks
  uint32_t wordK;
  float blockL[13];
  float blockM[6];
  float wordN;
  float wordO;
  float wordP;
  float blockQ[6];
  uint32_t wordR;
  uint64_t shaderKey;  // pixel-shader key
  float albedoModifier[4];
  float prelightDiffuseStrength;
};
static_assert(sizeof(MaterialRecord) == 344, "material records are 344 bytes");

// Record bytes after the id for a chunk version (0 outside 8..29).
uint32_t Material_RecordLength(uint32_t version);

void Material_InitDefaults(MaterialRecord* record);
void Material_Copy(MaterialRecord* dst, const MaterialRecord* src);

// Reads a "MARE" chunk (header versions 8..29; others read nothing and
// answer false).
bool Material_ReadChunk(const ChunkHeader& header, ChunkReader* stream);
// Reads an "AMRO" chunk (header versions 0 and 1).
bool MaterialRemap_ReadChunk(const ChunkHeader& header, ChunkReader* stream);

// The material of the id (remapped through the current override group when
// remap is set); unknown ids and id 0 give the default material, or null
// when there is none.
const MaterialRecord* Material_Find(uint32_t id, bool remap);
// A new record with the defaults and the id, stored and announced in the
// flags table; null with *existing set when the id is present (or null on
// allocation failure with *existing null).
MaterialRecord* Material_GetOrCreate(uint32_t id, MaterialRecord** existing);
uint32_t Material_RenderFlags(const MaterialRecord* record);
bool Material_IsMode2(const MaterialRecord* record);
bool Material_IsMode1(const MaterialRecord* record);
void Material_ResolveTextures(MaterialRecord* record);
uint32_t Material_Count();
const MaterialRecord* Material_DefaultMaterial();

// Render flags by material id (0 when absent).
uint32_t MaterialFlags_Get(uint32_t id);
bool MaterialFlags_Set(uint32_t id, uint32_t flags);
void MaterialFlags_Remove(uint32_t id);
uint32_t MaterialAnimated_Count();

// Override groups.
const HashTable* MaterialRemap_FindGroup(uint32_t groupKey);
// Adds a group sized for pairCount pairs; the existing table when present.
HashTable* MaterialRemap_AddGroup(uint32_t groupKey, uint32_t pairCount);
// Adds id -> replacement unless the id is present (the first one stays).
bool MaterialRemapTable_Insert(HashTable* group, uint32_t id, uint32_t replacement);
bool MaterialRemap_RemoveGroup(uint32_t groupKey);
void MaterialRemap_Clear();
// Makes the group of the key current (false, none current, when absent).
bool Materials_SetOverrideGroup(uint32_t groupKey);
void Materials_ClearOverride();

// The level-material mark: while set, new materials are level materials; the
// render index counter's value when it was set is restored by each release.
void Materials_SetLevelMark(bool on);
uint32_t Materials_RenderIndexCounter();

// Removes the level materials (all false) or every material and override
// group (all true).
void Materials_Release(bool all);
// The update stage: refreshes the animated-material table when materials
// were added and the render flags of every animated material.
void Materials_UpdateAnimated();

bool Materials_InstallHandlers();
// Adds the material tables to start-up (the update stage), level unload and
// shutdown.
void Materials_InstallEngineSteps();

// ---- environment geometry passes: the draw kind (1 not drawn in shadow
// passes, 2 not drawn in colour passes; stored in word C) and the surface
// kind (1 water; stored in word D) of a material, whether its texture
// animation hides it now (flag bit 0x80000 clear in the mask), and the
// colour passes' hidden test (draw kind 2 or hidden by the animation).
uint32_t Material_DrawKind(const MaterialRecord* record);
uint32_t Material_SurfaceKind(const MaterialRecord* record);

// ---- the material binding's values, kept in the record's parameter blocks
// in record order: reflectivity, refractivity and the self-illumination
// intensity are block A's three floats, the self-illumination colour (RGB)
// and its colour mix the first four words of block E (floats), and the
// material-response hash is word K (0: the module's default response).
float Material_Reflectivity(const MaterialRecord* record);
float Material_Refractivity(const MaterialRecord* record);
float Material_SelfIllumIntensity(const MaterialRecord* record);
void Material_SelfIllumColour(const MaterialRecord* record, float rgb[3]);
float Material_SelfIllumColourMix(const MaterialRecord* record);
uint32_t Material_ResponseHash(const MaterialRecord* record);
bool Material_AnimationHides(const MaterialRecord* record);
bool Material_IsHidden(const MaterialRecord* record);
