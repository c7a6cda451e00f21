// Feeds arbitrary chunk files to the "AXAT" handler (through the
// dispatcher), asks the registered assets for timing, root motion and
// clips, then clears the registry.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "animation/assets/anim_asset.h"
#include "animation/assets/anim_tag_query.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  AnimAssetChunks_Install();
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  AnimTagQuery tags;
  AnimTagQuery_Clear(&tags);
  for (uint32_t id = 0; id < 8; ++id) {
    const AnimAsset* a = AnimAsset_FindById(id);
    if (!a) continue;
    float within = 0.0f;
    AnimAsset_ClipAt(a, 1.5f, tags, &within);
    AnimAsset_TotalDuration(a, tags);
    Vec3 t;
    Quat q;
    AnimAsset_RootMotion(a, 2.0f, tags, &t, &q);
    AnimClipSelection selection;
    AnimAsset_SelectClip(a, &selection);
    AnimAsset_SelectClip(a, &selection);
    AssetQueryCache cache;
    for (uint32_t r = 0; r < a->rowCount; ++r) AnimAsset_ResolveRowAsset(a, &cache, &a->rows[r], tags, 1);
  }
  AnimAsset_ClearAll();
  return 0;
}
