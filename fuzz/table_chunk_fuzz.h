// Shared body of the table-chunk fuzz targets: the input is a chunk file fed
// through the dispatcher with the table handlers installed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"

inline void TableChunkFuzz_Dispatch(const uint8_t* data, size_t size) {
  MemReadStream s(data, uint32_t(size));
  if (!ChunkReader_ReadFileHeader(&s)) return;
  for (int guard = 0; guard < 256 && Chunk_Dispatch(&s, -1); ++guard) {
  }
}
