// Skin meshes: the vertex and index buffers and the submesh list of one
// animated model's render mesh, read from resource items of kind 15 and kept
// in one table keyed by the mesh id (the name hash of the item's name, which
// is also the model resource's name hash). The CPU copies of the vertex and
// index bytes stay with the mesh for the model-decal projector.
//
//   bool existed = false;
//   SkinMesh* m = SkinMeshTable_Acquire(id, &existed);
//   if (m && !existed && !SkinMesh_Read(m, stream)) ...;   // the item failed
//   SkinMeshTable_ReleaseContext(levelContext);             // level unload
//
// A mesh belongs to every resource context that loaded it; it goes when the
// last of them is released. The table has no lock: meshes are made on the
// loading path between levels while the decal worker only reads them.
#pragma once
#include <cstdint>

class ChunkReader;
class GpuBuffer;
struct SkinnedModel;

constexpr uint32_t kSkinVertexBytes = 36;
constexpr uint32_t kSkinSubmeshBytes = 24;

// One draw range of a mesh, as stored in the resource file.
struct SkinSubmesh {
  uint32_t material;        // material id (name hash)
  uint32_t secondMaterial;  // the second layer of dual-texture materials; 0 none
  uint32_t indexCount;
  int32_t visibilitySlot;   // the model's per-submesh visibility byte; negative: always shown
  uint32_t unused[2];
};
static_assert(sizeof(SkinSubmesh) == kSkinSubmeshBytes, "submesh records are 24 bytes");

struct SkinMesh {
  GpuBuffer* indexBuffer = nullptr;   // 16-bit indices, immutable
  GpuBuffer* vertexBuffer = nullptr;  // 36-byte vertices, immutable, "Skin renderer"
  uint8_t* vertexBytes = nullptr;     // CPU copy
  uint32_t vertexCount = 0;
  uint16_t* indices = nullptr;        // CPU copy
  uint32_t indexCount = 0;
  SkinSubmesh* submeshes = nullptr;
  uint32_t submeshCount = 0;
};

// ---- the table --------------------------------------------------------------
// The registered mesh (*existed true; the current context now holds it too),
// else a new empty mesh registered under the id (*existed false); null when
// no mesh or entry can be made.
SkinMesh* SkinMeshTable_Acquire(uint32_t meshId, bool* existed);
// Registers the mesh for the current context. A present id only gains the
// context; a passed mesh other than the registered one is released and freed.
// False when no entry can be made (the caller keeps the mesh).
bool SkinMeshTable_Insert(uint32_t meshId, SkinMesh* mesh);
SkinMesh* SkinMeshTable_Find(uint32_t meshId);
uint32_t SkinMeshTable_ContextMask(uint32_t meshId);
uint32_t SkinMeshTable_Count();
void SkinMeshTable_ReleaseContext(int32_t contextIndex);
void SkinMeshTable_Clear();
// Clears the table (the process exit takes it off the registry list).
void SkinMeshTable_Destroy();

// ---- one mesh ---------------------------------------------------------------
// Reads a mesh payload: five words (submesh count, vertex count, index count,
// an unused word, extra block count), the submeshes, the vertices, the
// indices and the extra blocks (a word k, then k words skipped). False while
// the renderer is inactive and for data that is short or inconsistent
// (submesh ranges past the indices, indices past the vertices), with a
// console message.
bool SkinMesh_Read(SkinMesh* mesh, ChunkReader* stream);
// Frees the submeshes and both copies and drops both buffers.
void SkinMesh_Release(SkinMesh* mesh);
// The predicate on the first, then the second material id of each submesh in
// order (ids of 0 skipped); true at the first true answer.
using SkinMaterialPredicate = bool (*)(uint32_t materialId, void* context);
bool SkinMesh_AnyMaterial(const SkinMesh* mesh, SkinMaterialPredicate predicate, void* context);
// The non-zero material ids of the resource's mesh in that order, at most
// capacity of them; 0 when no mesh is registered under the resource's id.
uint32_t SkinRenderer_ListMaterialIds(const SkinnedModel* resource, uint32_t capacity, uint32_t* ids);
// The first submesh's start index for submesh k (the sum of the counts before it).
uint32_t SkinMesh_StartIndex(const SkinMesh* mesh, uint32_t submesh);
