// Writer of the component-state block of a container's stored body (the
// saved runtime state of its component tree): the presence word, record
// headers with their payloads and the terminator, for tests and fuzz seeds.
//
//   ChunkBuilder b;
//   ComponentStateWriter_Begin(b);                       // presence 1
//   ComponentStateWriter_Header(b, 4, 0, 1, 21, 12).F32(80.0f);
//   ComponentStateWriter_End(b);                         // 0xFFFFFFFF
#pragma once
#include <cstdint>
#include <vector>

class ChunkBuilder;

ChunkBuilder& ComponentStateWriter_Begin(ChunkBuilder& b, uint32_t presence = 1);
// {u16 size, u16 version, u32 path id, u32 definition id, u32 type id}.
ChunkBuilder& ComponentStateWriter_Header(ChunkBuilder& b, uint32_t size, uint32_t version, int32_t pathId,
                                          uint32_t definitionId, uint32_t typeId);
ChunkBuilder& ComponentStateWriter_End(ChunkBuilder& b);
// Blocks of every record kind (group versions 0 to 2, bodies, health,
// joints with and without frames), presence 0 and a cut block.
std::vector<std::vector<uint8_t>> ComponentStateWriter_FuzzSeeds();
// Bit strings of container path ids on the wire (every selector, and one
// cut inside a part), for the path-id codec's fuzz target.
std::vector<std::vector<uint8_t>> ComponentStateWriter_PathIdSeeds();
