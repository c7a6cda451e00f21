// Walks arbitrary bytes as a chunk file through the chunk protocol: file
// header, tags, headers of every supported size, field and string reads that
// may run past their chunk, and the skip to each chunk's end.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/containers/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  MemReadStream r(data, uint32_t(size));
  if (!ChunkReader_ReadFileHeader(&r)) return 0;
  for (int chunks = 0; chunks < 10000 && ChunkReader_ReadTag(&r); ++chunks) {
    // The header size follows the tag's first byte so every size is reached.
    static const uint32_t kSizes[] = {16, 20, 24, 28, 32, 36, 64, 148};
    uint32_t headerSize = kSizes[(r.lastTag & 0xFF) % 8];
    uint32_t header[kChunkMaxHeaderSize / 4];
    if (!ChunkReader_ReadHeader(&r, header, headerSize)) break;
    uint32_t version = header[2];
    for (uint32_t i = 0; i < (version & 7); ++i) {
      uint32_t w;
      float v[12];
      char text[64];
      String s;
      switch ((version >> (3 + 2 * i)) & 3) {
        case 0: ChunkReader_ReadU32(&r, &w); break;
        case 1: ChunkReader_ReadMatrix3(&r, v); break;
        case 2: ChunkReader_ReadString(&r, text, sizeof text); break;
        default: ChunkReader_ReadStringOwned(&r, &s); break;
      }
    }
    if (ChunkReader_BytesLeft(&r) >= 4) r.PeekU32();
    if (!ChunkReader_SkipToEnd(&r)) break;
  }
  return 0;
}
