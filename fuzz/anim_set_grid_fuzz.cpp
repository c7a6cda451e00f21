// Arbitrary bytes as a chunk file whose "pasd" chunks go to the grid reader;
// every cell of every grid is then asked for its answers, and the store is
// emptied. Seeds: PasdWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "animation/character/anim_set_entry.h"
#include "animation/character/anim_set_grid.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"

namespace {
volatile uint32_t g_gridFuzzSink;

void GridFuzzWalk(const AnimSetEntry* e) {
  uint32_t sum = e->GetAnimation() + e->GetHoldingAnim() + uint32_t(e->GetTag());
  for (uint32_t r = 0; r < e->GetRegionCount(); ++r) {
    const AnimSetRegion* region = e->GetRegion(r);
    if (!region) continue;
    for (uint32_t i = 0; i < region->itemCount; ++i)
      if (region->items[i]) sum += region->items[i]->GetAnimation() + region->items[i]->GetLeanAnimA();
  }
  g_gridFuzzSink = sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  MemReadStream s(data, uint32_t(size));
  if (!ChunkReader_ReadFileHeader(&s)) return 0;
  for (int guard = 0; guard < 256 && ChunkReader_ReadTag(&s); ++guard) {
    ChunkHeader h{};
    h.headerSize = 16;
    if (!ChunkReader_ReadHeader(&s, h.words, 16)) break;
    if (h.Tag() == ChunkTag("pasd")) AnimSetGridChunk_Read(h, &s);
    if (!ChunkReader_SkipToEnd(&s)) break;
  }
  for (uint32_t id = 0x100; id < 0x104; ++id)
    for (uint32_t st = 0; st < 4; ++st)
      for (uint32_t p = 0; p < 11; ++p)
        for (uint32_t v = 0; v < 4; ++v)
          if (const AnimSetEntry* e = AnimSetGrid_GetCell(id, st, p, v)) GridFuzzWalk(e);
  AnimSetGrid_DestroyAll();
  return 0;
}
