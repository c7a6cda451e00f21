// The chunk stream over a resource-file slot: reads, skips and the position
// go to the slot (decoded bytes, digest fed), with a push-back of up to four
// bytes so the dispatcher can peek at the next tag.
//
//   int32_t slot = ResFile_Open(path, false);
//   if (slot >= 0 && ResFile_Probe(slot)) {
//     FileStream s(slot);                   // the slot stands after "Orvex   "
//     while (ChunkReader_ReadTag(&s)) { ... }
//   }
//   ResFile_Close(slot, nullptr);           // the stream does not own the slot
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

class FileStream : public ChunkReader {
 public:
  explicit FileStream(int32_t fileSlot) : slot(fileSlot) {}

  // Push-back first, then the slot. When the slot read fails the rest of
  // dst is zero-filled and only the pushed-back part is counted.
  uint32_t Read(uint32_t len, void* dst) override;
  uint32_t Skip(uint32_t len) override;
  uint32_t WriteAt(uint32_t, const void*, uint32_t) override { return 0; }
  uint32_t Write(uint32_t, const void*) override { return 0; }
  // The next word (read from the slot and pushed back); the next Read
  // delivers it again. 0 when fewer than 4 bytes are left.
  uint32_t PeekU32() override;
  int32_t GetFileIndex() override { return slot; }
  // The slot's position less the pushed-back bytes, so a peek does not move
  // the position a reader sees.
  uint32_t Tell() override;
  // The slot's decoded size (unknown for an LZMA stream without one).
  uint64_t Length() override;

  int32_t slot;
  uint8_t pushBack[4] = {};
  uint32_t pushedBytes = 0;
};
