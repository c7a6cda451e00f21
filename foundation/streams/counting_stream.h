// A write-only stream that keeps nothing and counts the bytes written: used
// to learn the size of a record before writing it into a buffer.
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

class CountingStream final : public ChunkReader {
 public:
  ~CountingStream() override;
  uint32_t Read(uint32_t, void*) override { return 0; }
  uint32_t Skip(uint32_t) override { return 0; }
  uint32_t WriteAt(uint32_t len, const void*, uint32_t offset) override {
    return uint64_t(offset) + len <= count ? len : 0;
  }
  uint32_t Write(uint32_t len, const void*) override {
    count += len;
    return len;
  }
  uint32_t PeekU32() override { return 0; }
  uint32_t Tell() override { return count; }

  uint32_t count = 0;
};
