// Writer of the AI move library's stored records: a move request as a tree
// definition or task state keeps it ({u32 0, i32 move hash, u16 word A,
// u16 word B}) and the parameter block of the parameter moves ({u32
// version, then the bindings that version holds: 10 in version 0, one more
// per version up to 15 in version 4}), each binding a constant of the type
// its slot expects.
//
//   ChunkBuilder b;
//   AIMoveWriter_Params(b, 2);     // bindings 0-11
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

void AIMoveWriter_Request(ChunkBuilder& b, uint32_t moveHash, uint16_t wordA, uint16_t wordB);
// The block of the version with constants of each slot's type (floats of 7
// in the float slots); bindingCount overrides how many are written.
void AIMoveWriter_Params(ChunkBuilder& b, uint32_t version, int32_t bindingCount = -1);
// Seeds of fuzz_ai_task_stream_fuzz: a selector byte (0 request record of
// the kind picked by the next byte, 1 parameter block), then the stream.
std::vector<std::vector<uint8_t>> AIMoveWriter_FuzzSeeds();
