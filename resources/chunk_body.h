// Small checked steps shared by the chunk bodies of the level data readers:
// skips and counts bounded by what is left of the current chunk. A step that
// would pass the chunk's end fails the stream (the dispatcher then reports
// the file) instead of reading into the next chunk.
#pragma once
#include <cstdint>

class ChunkReader;

// Skips len bytes of the current chunk; false (stream failed) when fewer are left.
bool ChunkBody_Skip(ChunkReader* r, uint64_t len);
// Reads a count word and checks that count items of at least minItemBytes
// each fit in what is left; false (reported with `what`) when they cannot.
bool ChunkBody_ReadCount(ChunkReader* r, uint32_t minItemBytes, uint32_t* count, const char* what);
// True when count items of minItemBytes fit in what is left; else reported.
bool ChunkBody_CountFits(ChunkReader* r, uint64_t count, uint32_t minItemBytes, const char* what);
// False once the stream has failed.
bool ChunkBody_Ok(const ChunkReader* r);
// One checked value of the body: 0 (and the stream failed) when it does not
// fit in what is left.
uint32_t ChunkBody_U32(ChunkReader* r);
float ChunkBody_F32(ChunkReader* r);
uint8_t ChunkBody_U8(ChunkReader* r);
// The optional block several chunk layouts carry: a u32 and, when it is not
// 0, two strings (dropped) and 16 further bytes.
void ChunkReader_SkipNamedBlock(ChunkReader* r);
// Skips to `end` (a stream position at or after the current one): the rest
// of a data region a consumer did not read. False when the consumer read
// past it (the stream is failed then).
bool ChunkBody_SkipTo(ChunkReader* r, uint32_t end, const char* what);

// A dispatcher handler that calls a free function: the form the chunk
// readers of the level data install.
//
//   static ChunkFunctionHandler g_fog(&FogChunk_Load);
//   ChunkDispatcher_Install(ChunkTag("FOG "), &g_fog);
#include "resources/chunk_dispatcher.h"

using ChunkLoadFn = bool (*)(const ChunkHeader& header, ChunkReader* r);

class ChunkFunctionHandler : public ChunkHandler {
 public:
  explicit ChunkFunctionHandler(ChunkLoadFn fn) : fn_(fn) {}
  bool HandleChunk(const ChunkHeader& header, ChunkReader* r) override { return fn_(header, r); }

 private:
  ChunkLoadFn fn_;
};
