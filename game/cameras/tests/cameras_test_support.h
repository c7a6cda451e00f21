// Shared pieces of the cameras' tests: a written collision world put in
// place as the level's.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// Frees any world before and installs the written one through its chunks.
inline void CamerasTest_LoadWorld(const PhenWriterLevel& level) {
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  const std::vector<uint8_t> file = PhenWriter_File(level);
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  for (int guard = 0; Chunk_Dispatch(&s, -1) && guard < 100; ++guard) {
  }
}
