#include "render/scene/meshes/skin_mesh.h"

#include <cstring>
#include <new>

#include "app/console.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"
#include "resources/models/skinned_model.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_world_steps.h"

namespace {

void DestroyMesh(void* object) {
  SkinMesh* mesh = static_cast<SkinMesh*>(object);
  SkinMesh_Release(mesh);
  delete mesh;
}

// 1024 buckets (mesh id & 0x3FF), chains in ascending id order, one owner
// bit per resource context: the resource registry's own table.
ResourceRegistryTable<1024>& Table() {
  static ResourceRegistryTable<1024> table(&DestroyMesh);
  return table;
}

// A refused mesh stays registered under its id (it is not read again), so
// it keeps no submesh that a draw or the decal projector could follow.
bool ReadFail(SkinMesh* mesh, ChunkReader* stream, const char* what) {
  Console_PrintfNarrow("SkinMesh: %s at offset %u; the mesh is refused", what, stream->Tell());
  mesh->submeshCount = 0;
  return false;
}

// Reads `bytes` bytes into a new heap block (null when the block cannot be
// made: the bytes are then skipped).
uint8_t* ReadBlock(ChunkReader* stream, uint64_t bytes, bool* ok) {
  *ok = false;
  if (bytes > ChunkReader_BytesAvailable(stream) || bytes > 0xFFFFFFFFu) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(Heap_Alloc(bytes ? bytes : 1));
  if (!block) {
    ChunkReader_SkipChecked(stream, uint32_t(bytes));
    return nullptr;
  }
  if (!ChunkReader_ReadChecked(stream, block, uint32_t(bytes))) {
    Heap_Free(block);
    return nullptr;
  }
  *ok = true;
  return block;
}

}  // namespace

// ---- the table ---------------------------------------------------------------

SkinMesh* SkinMeshTable_Acquire(uint32_t meshId, bool* existed) {
  *existed = false;
  if (SkinMesh* present = SkinMeshTable_Find(meshId)) {
    ResourceRegistry_Insert(&Table(), meshId, present);  // the current context holds it too
    *existed = true;
    return present;
  }
  SkinMesh* mesh = new (std::nothrow) SkinMesh;
  if (!mesh) return nullptr;
  if (!SkinMeshTable_Insert(meshId, mesh)) {
    DestroyMesh(mesh);
    return nullptr;
  }
  return mesh;
}

bool SkinMeshTable_Insert(uint32_t meshId, SkinMesh* mesh) {
  void* registered = nullptr;
  const ResourceInsertResult result = ResourceRegistry_Insert(&Table(), meshId, mesh, &registered);
  if (result == kResourceInsertFailed) return false;
  if (result == kResourceDuplicate && registered != mesh) DestroyMesh(mesh);
  return true;
}

SkinMesh* SkinMeshTable_Find(uint32_t meshId) { return static_cast<SkinMesh*>(ResourceRegistry_Find(&Table(), meshId)); }
uint32_t SkinMeshTable_ContextMask(uint32_t meshId) { return ResourceRegistry_OwnerMask(&Table(), meshId); }
uint32_t SkinMeshTable_Count() { return Table().count; }
// The model-decal worker reads the meshes' CPU copies without a lock: its
// jobs are brought home before any mesh may go.
void SkinMeshTable_ReleaseContext(int32_t contextIndex) {
  RenderEffectsWorldSteps_Get()->ModelDecalWorker_Drain();
  ResourceRegistry_ReleaseContext(&Table(), contextIndex);
}
void SkinMeshTable_Clear() {
  RenderEffectsWorldSteps_Get()->ModelDecalWorker_Drain();
  ResourceRegistry_Clear(&Table());
}
void SkinMeshTable_Destroy() { SkinMeshTable_Clear(); }

// ---- one mesh ------------------------------------------------------------------

bool SkinMesh_Read(SkinMesh* mesh, ChunkReader* stream) {
  if (!RenderDevice_Get()->ready) return false;
  uint32_t header[5] = {};
  if (!ChunkReader_ReadChecked(stream, header, sizeof header)) return ReadFail(mesh, stream, "short header");
  const uint32_t n = header[0], v = header[1], i = header[2], extraBlocks = header[4];
  mesh->submeshCount = n;
  if (n == 0) return true;
  bool ok = false;
  mesh->submeshes = reinterpret_cast<SkinSubmesh*>(ReadBlock(stream, uint64_t(n) * kSkinSubmeshBytes, &ok));
  if (!ok) {
    mesh->submeshes = nullptr;
    return ReadFail(mesh, stream, "short submesh list");
  }
  // Every draw of a submesh reads its range of the index buffer: the ranges
  // must lie inside it.
  uint64_t indexTotal = 0;
  for (uint32_t k = 0; k < n; ++k) indexTotal += mesh->submeshes[k].indexCount;
  if (indexTotal > i) return ReadFail(mesh, stream, "submesh ranges beyond the index count");

  uint8_t* vertices = ReadBlock(stream, uint64_t(v) * kSkinVertexBytes, &ok);
  if (!ok) return ReadFail(mesh, stream, "short vertex block");
  mesh->vertexBytes = vertices;
  mesh->vertexCount = v;
  mesh->vertexBuffer = GpuBuffer_CreateVertex(v * kSkinVertexBytes, vertices, kGpuUsageImmutable, kGpuCpuNone);
  if (mesh->vertexBuffer) mesh->vertexBuffer->SetName("Skin renderer");

  uint8_t* indexBytes = ReadBlock(stream, uint64_t(i) * 2, &ok);
  if (!ok) return ReadFail(mesh, stream, "short index block");
  mesh->indices = reinterpret_cast<uint16_t*>(indexBytes);
  mesh->indexCount = i;
  // The decal projector follows the indices into the CPU vertex copy.
  for (uint32_t k = 0; k < i; ++k)
    if (mesh->indices[k] >= v) return ReadFail(mesh, stream, "an index beyond the vertex count");
  mesh->indexBuffer = GpuBuffer_CreateIndex(i * 2, indexBytes, kGpuUsageImmutable, kGpuCpuNone);

  for (uint32_t b = 0; b < extraBlocks; ++b) {
    uint32_t words = 0;
    if (!ChunkReader_ReadChecked(stream, &words, 4)) return ReadFail(mesh, stream, "short extra block");
    if (uint64_t(words) * 4 > ChunkReader_BytesAvailable(stream) || !ChunkReader_SkipChecked(stream, words * 4))
      return ReadFail(mesh, stream, "short extra block");
  }
  return true;
}

void SkinMesh_Release(SkinMesh* mesh) {
  if (!mesh) return;
  Heap_Free(mesh->submeshes);
  Heap_Free(mesh->vertexBytes);
  Heap_Free(mesh->indices);
  GpuObject_Drop(mesh->indexBuffer);
  GpuObject_Drop(mesh->vertexBuffer);
  *mesh = SkinMesh();
}

bool SkinMesh_AnyMaterial(const SkinMesh* mesh, SkinMaterialPredicate predicate, void* context) {
  if (!mesh || !mesh->submeshes) return false;
  for (uint32_t k = 0; k < mesh->submeshCount; ++k) {
    const SkinSubmesh& s = mesh->submeshes[k];
    if (s.material && predicate(s.material, context)) return true;
    if (s.secondMaterial && predicate(s.secondMaterial, context)) return true;
  }
  return false;
}

uint32_t SkinRenderer_ListMaterialIds(const SkinnedModel* resource, uint32_t capacity, uint32_t* ids) {
  const SkinMesh* mesh = resource ? SkinMeshTable_Find(resource->nameHash) : nullptr;
  if (!mesh || !mesh->submeshes) return 0;
  uint32_t count = 0;
  for (uint32_t k = 0; k < mesh->submeshCount && count < capacity; ++k) {
    const SkinSubmesh& s = mesh->submeshes[k];
    if (s.material) ids[count++] = s.material;
    if (s.secondMaterial && count < capacity) ids[count++] = s.secondMaterial;
  }
  return count;
}

uint32_t SkinMesh_StartIndex(const SkinMesh* mesh, uint32_t submesh) {
  uint32_t start = 0;
  for (uint32_t k = 0; k < submesh && k < mesh->submeshCount; ++k) start += mesh->submeshes[k].indexCount;
  return start;
}
