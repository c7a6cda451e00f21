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
