/*
 * Supplies a checkpoint buffer made on first use and start records that are a single zero word;
 * marking a checkpoint loaded and continuing from it do nothing.
 */
#include "game/flow/profile/checkpoint_standins.h"

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/profile/profile_store.h"

namespace {
MemoryStream* g_checkpointStandinBuffer = nullptr;
}

MemoryStream* Checkpoint_Buffer() {
  if (!g_checkpointStandinBuffer) g_checkpointStandinBuffer = MemoryStream_Create(kCheckpointSlotSize);
  return g_checkpointStandinBuffer;
}
void StartRecords_Write(ChunkWriter* writer) { ChunkWriter_WriteU32(writer, 0); }
void StartRecords_Read(ChunkReader* reader, bool) {
  // Read and dropped to consume the word StartRecords_Write puts there.
  uint32_t n = 0;
  ChunkReader_ReadU32(reader, &n);
}
void Checkpoint_MarkLoaded() {}
void Checkpoint_ContinueIfSaved() {}
