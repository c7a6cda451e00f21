// Shared by the cutscene tests: a cutscene the writer describes, loaded
// through the chunk dispatcher as a file would be.
#pragma once
#include <cstdint>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "resources/chunk_dispatcher.h"
#include "tools/cutscene_chunk_writer.h"

// The player the written cutscene file registers; null when it made none.
inline CutscenePlayer* CutsceneTest_Load(const CutsceneDesc& c) {
  const std::vector<uint8_t> bytes = CutsceneWriter_File(c);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return nullptr;
  while (Chunk_Dispatch(&s, -1)) {
  }
  return CutsceneRegistry_FindByName(c.name.c_str());
}
