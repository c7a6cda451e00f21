// Path ids address the parts of a container's block and component trees:
// the root has 0, child k of p has p * 256 + k + 1; -1 when the parent path
// exceeds 0xFFFFFF or k exceeds 254 (or the parent has none).
#pragma once
#include <cstdint>

constexpr int32_t kBlockPathNone = -1;
int32_t PathId_Child(int32_t parent, uint32_t index);
inline int32_t PathId_Parent(int32_t path) { return path == -1 ? -1 : int32_t(uint32_t(path) >> 8); }
// The code form: shifted left a byte at a time until the top byte is set
// (0 and -1 stay as they are).
uint32_t PathId_ToCode(int32_t path);

// The wire form of a path id (field type 19 of message descriptors): -1 as
// selector 0 in 2 bits; an id below 64 as selector 1 and 6 bits; an id with
// only bits 0-5 and 8-13 set as selector 2, 6 bits of the low byte and 6 of
// the second; anything else as selector 3 and 32 bits. The write is refused
// whole (false) when it does not fit the writer.
struct BitReader;
struct BitWriter;
bool PathId_Write(int32_t path, BitWriter* w);
// Fewer than 2 bits left or selector 0 give -1; a part that runs short
// leaves the reader exhausted and gives what was read before it (0, or the
// low part for selector 2).
int32_t PathId_Read(BitReader* r);
