/*
 * Keeps one memory stream for the whole process behind a ChunkWriter; rewinding, writing and
 * reading back all act on it, so a state's bytes must be used before the next rewind.
 */
#include "network/base/state_writer.h"

#include "foundation/streams/memory_stream.h"

namespace {
MemReadStream* StateWriterStream() {
  // Made on first use and kept even when null, so a failed creation is not retried and callers
  // test for null.
  static MemReadStream* stream = MemReadStream_Create(kStateWriterBytes, false);
  return stream;
}
bool g_stateWriterFailed = false;

// Records a write that did not fit; the stream itself refuses it.
class StateWriterStreamWrap : public ChunkWriter {
 public:
  uint32_t Read(uint32_t, void*) override { return 0; }
  uint32_t Skip(uint32_t) override { return 0; }
  uint32_t WriteAt(uint32_t len, const void* src, uint32_t offset) override {
    MemReadStream* s = StateWriterStream();
    return s ? s->WriteAt(len, src, offset) : 0;
  }
  uint32_t Write(uint32_t len, const void* src) override {
    MemReadStream* s = StateWriterStream();
    const uint32_t written = s ? s->Write(len, src) : 0;
    // Stays set until the next rewind, so one check after the last write covers the whole state.
    if (written != len) g_stateWriterFailed = true;
    return written;
  }
  uint32_t PeekU32() override { return 0; }
  uint32_t Tell() override { return StateWriterStream() ? StateWriterStream()->position : 0; }
};
StateWriterStreamWrap g_stateWriter;
}  // namespace

ChunkWriter* StateWriter_Rewind() {
  if (MemReadStream* s = StateWriterStream()) s->position = 0;
  // Without a stream the writer starts out failed, even if nothing is written.
  g_stateWriterFailed = StateWriterStream() == nullptr;
  g_stateWriter.state = kChunkBetween;
  return &g_stateWriter;
}

const uint8_t* StateWriter_Data() { return StateWriterStream() ? StateWriterStream()->data : nullptr; }
uint32_t StateWriter_Length() { return StateWriterStream() ? StateWriterStream()->position : 0; }
bool StateWriter_Failed() { return g_stateWriterFailed; }
