/*
 * Keeps 3D textures in a small hash table keyed by id, filled from a chunk and searched by the
 * code that binds them. A load reads the whole chunk into pending entries before it takes the
 * render mutex, then empties the table and creates the textures, so a refused chunk leaves the
 * table alone. The table owns its nodes and textures, and the last node found is cached for
 * repeated look-ups.
 */
#include "render/core/resources/volume_textures.h"

#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "resources/chunk_body.h"

namespace {

struct VolumeNode {
  GpuTexture* texture;
  uint32_t id;
  VolumeNode* previous;
  VolumeNode* next;
};

VolumeNode* g_buckets[kVolumeTextureBuckets] = {};
uint32_t g_count = 0;
VolumeNode* g_cache = nullptr;

VolumeNode* FindNode(uint32_t id) {
  // Masking picks a bucket only while the bucket count is a power of two: with 16, id 0x25 goes to
  // bucket 5.
  for (VolumeNode* n = g_buckets[id & (kVolumeTextureBuckets - 1)]; n; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

// Takes over the texture, which VolumeTextures_Clear later releases. It does not look for an
// existing id; the loader has already dropped repeats.
void InsertVolume(GpuTexture* texture, uint32_t id) {
  VolumeNode*& head = g_buckets[id & (kVolumeTextureBuckets - 1)];
  VolumeNode* n = new VolumeNode{texture, id, nullptr, head};
  if (head) head->previous = n;
  head = n;
  ++g_count;
}

// One texture of the chunk, read whole before anything held changes.
struct PendingVolume {
  uint32_t id, width, height, depth;
  std::vector<uint8_t> texels;
};

bool VolumeChunk_Load(const ChunkHeader& /*header*/, ChunkReader* r) { return VolumeTextures_Load(r); }
ChunkFunctionHandler g_vtexHandler(&VolumeChunk_Load);

}  // namespace

bool VolumeTextures_Load(ChunkReader* r) {
  uint32_t count = 0;
  // 16 bytes is one texture's header, four 32-bit words.
  if (!ChunkBody_ReadCount(r, 16, &count, "VTEX: more volume textures than the chunk holds; refused")) return false;
  std::vector<PendingVolume> pending;
  pending.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    PendingVolume v{};
    v.id = ChunkBody_U32(r);
    v.width = ChunkBody_U32(r);
    v.height = ChunkBody_U32(r);
    v.depth = ChunkBody_U32(r);
    if (!ChunkBody_Ok(r)) return false;
    // The size in 64 bits: three 32-bit sides times 4 can pass any word.
    const uint64_t texels = uint64_t(v.width) * v.height;
    if (v.width == 0 || v.height == 0 || v.depth == 0 || texels * v.depth > ChunkReader_BytesLeft(r) / 4u) {
      Console_PrintfNarrow("VTEX: volume texture %08x of %u x %u x %u does not fit the chunk; refused", v.id,
                           v.width, v.height, v.depth);
      return false;
    }
    const uint32_t bytes = uint32_t(texels * v.depth * 4u);
    bool duplicate = false;
    for (const PendingVolume& p : pending) duplicate = duplicate || p.id == v.id;
    if (duplicate) {
      // The texels must still be passed over, or the next header would be read from the middle of
      // them.
      if (!ChunkBody_Skip(r, bytes)) return false;
      continue;
    }
    v.texels.resize(bytes);
    if (!ChunkReader_ReadChecked(r, v.texels.data(), bytes)) return false;
    pending.push_back(static_cast<PendingVolume&&>(v));
  }
  // The colour-filter passes bind these textures inside a frame.
  RenderMutex_Lock();
  // A chunk with a count of zero gets here too and simply empties the table.
  VolumeTextures_Clear();
  for (PendingVolume& v : pending) {
    GpuTexture* t = GpuTexture_Create3D(v.width, v.height, v.depth, v.texels.data());
    // A texture that cannot be created is left out: its id is then not found, yet the load still
    // succeeds.
    if (!t) continue;
    t->SetName("3D Volume Texture");
    t->SetName("Volume Texture 3D from memory");
    InsertVolume(t, v.id);
  }
  RenderMutex_Unlock();
  return true;
}

void VolumeTextures_Clear() {
  // VolumeTextures_Load already holds this mutex when it calls here, so the lock has to be
  // re-entrant for one thread.
  RenderMutex_Lock();
  for (VolumeNode*& head : g_buckets) {
    while (VolumeNode* n = head) {
      // The bucket moves on before the node is deleted, since the link is inside the node.
      head = n->next;
      GpuObject_Release(n->texture);
      delete n;
    }
  }
  g_count = 0;
  // The cache points into the nodes just freed, so it must go with them.
  g_cache = nullptr;
  RenderMutex_Unlock();
}

GpuTexture* VolumeTextures_Find(uint32_t id) {
  if (g_cache && g_cache->id == id) return g_cache->texture;
  VolumeNode* n = FindNode(id);
  // Only hits are cached; a miss leaves the previous entry in place.
  if (n) g_cache = n;
  return n ? n->texture : nullptr;
}

uint32_t VolumeTextures_Count() { return g_count; }

void VolumeTextures_InstallHandler() { ChunkDispatcher_Install(ChunkTag("VTEX"), &g_vtexHandler); }
