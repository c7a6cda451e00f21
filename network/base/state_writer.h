// StateWriter: the replication layer's one shared memory writer (1024
// bytes). State announcements rewind it, let the class write its state
// into it and send the written bytes as the payload of message 153. A
// state that does not fit fails the writer instead of growing it.
//
//   ChunkWriter* w = StateWriter_Rewind();
//   ChunkWriter_WriteU32(w, count);
//   if (StateWriter_Failed()) ...;     // did not fit
//   NetMessage_Alloc(153, StateWriter_Length(), classId, StateWriter_Data());
#pragma once
#include <cstdint>

#include "foundation/streams/chunk_stream.h"

constexpr uint32_t kStateWriterBytes = 1024;

// Empties the writer and answers it.
ChunkWriter* StateWriter_Rewind();
const uint8_t* StateWriter_Data();
uint32_t StateWriter_Length();
// A write since the last rewind did not fit.
bool StateWriter_Failed();
