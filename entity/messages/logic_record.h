// Checked reads of logic graph records. A graph is read from inside a chunk
// or from a bare buffer; either way a read that comes up short fails the
// stream, and counts are bounded by the bytes the stream still holds.
#pragma once
#include <cstdint>

class ChunkReader;

bool LogicRecord_Read(ChunkReader* r, void* dst, uint32_t len);
uint32_t LogicRecord_U32(ChunkReader* r);
uint16_t LogicRecord_U16(ChunkReader* r);
uint8_t LogicRecord_U8(ChunkReader* r);
float LogicRecord_F32(ChunkReader* r);
bool LogicRecord_Skip(ChunkReader* r, uint32_t len);
bool LogicRecord_Ok(const ChunkReader* r);
// Bytes left in the current chunk and in the stream, whichever is fewer.
uint64_t LogicRecord_BytesLeft(ChunkReader* r);
// False (reported, stream failed) when count items of itemBytes do not fit.
bool LogicRecord_CountFits(ChunkReader* r, uint32_t count, uint64_t itemBytes, const char* what);
