// The mesh stream reader and the tree built for streams that carry none.
#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/packed_aabb_tree.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/log_hook.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/packed_box_tree.h"

namespace {
bool CollisionMeshLoad_Refuse(CollisionMesh* mesh, const char* why) {
  Log_Printf("collision mesh: %s; mesh refused\n", why);
  CollisionMesh_Destroy(mesh);
  return false;
}

// True when count records of size bytes are still in the stream.
bool CollisionMeshLoad_Fits(ChunkReader* s, uint64_t count, uint64_t size) {
  const uint64_t bytes = count * size;
  return bytes <= ChunkReader_BytesAvailable(s) && bytes <= 0xFFFFFFFFull;
}

bool CollisionMeshLoad_Skip(ChunkReader* s, uint64_t bytes) {
  if (bytes > ChunkReader_BytesAvailable(s) || bytes > 0xFFFFFFFFull) return false;
  return s->Skip(uint32_t(bytes)) == bytes;
}

// Allocates and reads count records of size bytes.
void* CollisionMeshLoad_Array(ChunkReader* s, uint64_t count, uint64_t size) {
  if (count == 0 || !CollisionMeshLoad_Fits(s, count, size)) return nullptr;
  void* data = Heap_AllocArray(size, count);
  if (!data) return nullptr;
  if (!ChunkReader_ReadChecked(s, data, uint32_t(count * size))) {
    Heap_Free(data);
    return nullptr;
  }
  return data;
}

template <typename T>
bool CollisionMeshLoad_Permute(T** array, const uint32_t* order, uint32_t n) {
  if (!*array) return true;
  T* out = static_cast<T*>(Heap_AllocArray(sizeof(T), n));
  if (!out) return false;
  for (uint32_t i = 0; i < n; ++i) out[order[i]] = (*array)[i];
  Heap_Free(*array);
  *array = out;
  return true;
}

// The tree over the quad boxes, with the quads, their flags and materials
// put into the tree's leaf order so that a leaf slot covers a run.
bool CollisionMeshLoad_BuildTree(CollisionMesh* mesh) {
  const uint32_t n = mesh->quadCount;
  if (n == 0) return true;
  AabbTreeItem* items = static_cast<AabbTreeItem*>(Heap_AllocArray(sizeof(AabbTreeItem), n));
  uint32_t* order = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), n));
  bool ok = items && order;
  if (ok) {
    for (uint32_t i = 0; i < n; ++i) {
      const CollisionMeshQuad& q = mesh->quads[i];
      Aabb box = Aabb_Empty();
      Aabb_AddPoint(&box, mesh->vertices[q.a]);
      Aabb_AddPoint(&box, mesh->vertices[q.b]);
      Aabb_AddPoint(&box, mesh->vertices[q.c]);
      if (q.d != kCollisionMeshNoD) Aabb_AddPoint(&box, mesh->vertices[q.d]);
      items[i].box = box;
      items[i].centre = Aabb_Centre(box);
      items[i].id = i;
    }
    ok = AabbTree_Build(&mesh->tree, items, n, order) && CollisionMeshLoad_Permute(&mesh->quads, order, n) &&
         CollisionMeshLoad_Permute(&mesh->quadFlags, order, n) &&
         CollisionMeshLoad_Permute(&mesh->quadMaterials, order, n);
  }
  Heap_Free(items);
  Heap_Free(order);
  return ok;
}

// A stored tree is walked only when every inner slot names a later node
// that no other slot names, no path from the root is deeper than the walk's
// stack allows, and every leaf slot's quads exist.
bool CollisionMeshLoad_CheckTree(const CollisionMesh* mesh) {
  const Bvh4& t = mesh->tree;
  if (t.nodeCount == 0) return true;
  uint8_t* depth = static_cast<uint8_t*>(Heap_AllocArray(1, t.nodeCount));
  if (!depth) return false;
  std::memset(depth, 0, t.nodeCount);
  bool ok = true;
  for (uint32_t j = 0; j < t.nodeCount && ok; ++j) {
    for (uint32_t k = 0; k < 4 && ok; ++k) {
      const uint32_t word = t.nodes[j].child[k];
      const uint32_t index = Bvh4_ChildIndex(word), count = Bvh4_ChildKind(word);
      if (count != 0) {
        ok = uint64_t(index) + count <= mesh->quadCount;
      } else if (index != 0) {
        // Bvh4_Read already holds index in (j, nodeCount); depth 0 below the
        // root marks a node nobody named yet.
        ok = index > j && index < t.nodeCount && depth[index] == 0 && depth[j] < kCollisionMeshMaxTreeDepth;
        if (ok) depth[index] = uint8_t(depth[j] + 1);
      }
    }
  }
  Heap_Free(depth);
  return ok;
}
}  // namespace

bool CollisionMesh_Load(CollisionMesh* mesh, ChunkReader* s, uint32_t* outVersion) {
  CollisionMesh_Destroy(mesh);
  uint32_t version = 0;
  ChunkReader_ReadU32(s, &version);
  if (outVersion) *outVersion = version;
  if (version < kCollisionMeshMinVersion || version > kCollisionMeshMaxVersion) {
    Log_Printf("collision mesh: version %u not read\n", version);
    return false;
  }
  uint32_t vertexCount = 0, quadCount = 0, hasFlags = 0, hasSkipped = 0, hasMaterials = 0;
  uint16_t defaultFlags = 0, pad = 0;
  uint32_t defaultMaterial = 0;
  float bounds[6] = {};
  float radius = 0.0f;
  ChunkReader_ReadU32(s, &vertexCount);
  ChunkReader_ReadU32(s, &quadCount);
  ChunkReader_ReadU32(s, &hasFlags);
  ChunkReader_ReadU32(s, &hasSkipped);
  ChunkReader_ReadU32(s, &hasMaterials);
  ChunkReader_ReadU16(s, &defaultFlags);
  ChunkReader_ReadU16(s, &pad);
  ChunkReader_ReadU32(s, &defaultMaterial);
  for (float& b : bounds) ChunkReader_ReadF32(s, &b);
  ChunkReader_ReadF32(s, &radius);
  if (s->state == kChunkFailed) return CollisionMeshLoad_Refuse(mesh, "header cut short");

  // Quads name vertices by 16-bit index, so a vertex array beyond 65536
  // entries is never fully used; the stream still carries it whole.
  if (!CollisionMeshLoad_Fits(s, vertexCount, 12)) return CollisionMeshLoad_Refuse(mesh, "vertices pass the data");
  if (!CollisionMeshLoad_Fits(s, quadCount, 8)) return CollisionMeshLoad_Refuse(mesh, "quads pass the data");
  if (quadCount > (1u << 24) - 1) return CollisionMeshLoad_Refuse(mesh, "too many quads");
  mesh->materialFlags = defaultFlags;
  mesh->materialId = defaultMaterial;
  BoxVolume_SetBox(mesh, Aabb{bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]});
  mesh->radius = radius;

  mesh->vertices = static_cast<Vec3*>(CollisionMeshLoad_Array(s, vertexCount, 12));
  if (vertexCount > 0 && !mesh->vertices) return CollisionMeshLoad_Refuse(mesh, "vertex data cut short");
  mesh->vertexCount = vertexCount;
  mesh->quads = static_cast<CollisionMeshQuad*>(CollisionMeshLoad_Array(s, quadCount, 8));
  if (quadCount > 0 && !mesh->quads) return CollisionMeshLoad_Refuse(mesh, "quad data cut short");
  mesh->quadCount = quadCount;
  for (uint32_t i = 0; i < quadCount; ++i) {
    const CollisionMeshQuad& q = mesh->quads[i];
    if (q.a >= vertexCount || q.b >= vertexCount || q.c >= vertexCount ||
        (q.d != kCollisionMeshNoD && q.d >= vertexCount))
      return CollisionMeshLoad_Refuse(mesh, "a quad names a vertex past the vertex count");
  }
  if (hasFlags && quadCount > 0) {
    mesh->quadFlags = static_cast<uint16_t*>(CollisionMeshLoad_Array(s, quadCount, 2));
    if (!mesh->quadFlags) return CollisionMeshLoad_Refuse(mesh, "quad flags pass the data");
  }
  if (hasSkipped && !CollisionMeshLoad_Skip(s, uint64_t(quadCount) * 2))
    return CollisionMeshLoad_Refuse(mesh, "quad words pass the data");
  if (hasMaterials && quadCount > 0) {
    mesh->quadMaterials = static_cast<uint32_t*>(CollisionMeshLoad_Array(s, quadCount, 4));
    if (!mesh->quadMaterials) return CollisionMeshLoad_Refuse(mesh, "quad materials pass the data");
  }
  uint32_t unused = 0, hasExtra = 0;
  ChunkReader_ReadU32(s, &unused);
  ChunkReader_ReadU32(s, &hasExtra);
  if (hasExtra && quadCount > 0 && !CollisionMeshLoad_Skip(s, uint64_t(quadCount) * 4))
    return CollisionMeshLoad_Refuse(mesh, "extra words pass the data");
  if (s->state == kChunkFailed) return CollisionMeshLoad_Refuse(mesh, "data cut short");

  if (version == 13) {
    if (!Bvh4_Read(&mesh->tree, s)) return CollisionMeshLoad_Refuse(mesh, "stored tree not read");
    if (!CollisionMeshLoad_CheckTree(mesh))
      return CollisionMeshLoad_Refuse(mesh, "a stored tree node leaves the tree or the quads");
    return true;
  }
  if (version == 12) {
    // The old packed tree is superseded by the built one.
    PackedAabbTree old;
    if (!PackedAabbTree_Read(&old, s)) return CollisionMeshLoad_Refuse(mesh, "old tree not read");
    PackedAabbTree_Free(&old);
  }
  if (!CollisionMeshLoad_BuildTree(mesh)) return CollisionMeshLoad_Refuse(mesh, "no memory for the tree");
  return true;
}
