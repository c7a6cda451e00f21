// Feeds arbitrary chunk files to the "ATRT", query-cache and "CRNA"
// handlers (through the dispatcher), then queries the region table, saves
// and restores its states and applies host messages built from the input.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/models/model_chunks.h"
#include "resources/regions/corona_chunk.h"
#include "resources/regions/query_cache.h"
#include "resources/regions/region_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  ModelResources_InstallHandlers();
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  uint32_t hits = 0;
  RegionTable_QueryBox(Aabb{-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f},
                       [](RegionRecord* r, void* ctx) { *static_cast<uint32_t*>(ctx) += r->state; }, &hits);
  MemoryStream* ms = MemoryStream_Create(1 << 16);
  if (ms) {
    ms->BeginWrite(false);
    {
      MemoryStreamWriter w(ms);
      AtrtTable_SaveState(&w);
    }
    ms->BeginRead();
    {
      MemoryStreamReader r(ms);
      AtrtTable_RestoreState(&r);
    }
    MemoryStream_Destroy(ms);
  }
  RegionTable* t = RegionTable_Get();
  RegionTable_OnMessage(t, {190, true, data, uint32_t(size)});
  RegionTable_OnMessage(t, {206, true, data, uint32_t(size)});
  RegionTable_Clear();
  QueryCache_Clear(ChoiceQueryCache_Get());
  QueryCache_Clear(AnimQueryCache_Get());
  Coronas_Clear();
  return 0;
}
