/*
 * Builds path ids, one byte per tree level, and turns them into a left-aligned code and a
 * variable-length bit form.
 */
#include "entity/containers/path_id.h"

#include "foundation/streams/bit_stream.h"

int32_t PathId_Child(int32_t parent, uint32_t index) {
  // With index at most 254, index + 1 fits the low byte, so PathId_Parent can shift it off: child
  // 3 of path 2 is 0x204.
  if (parent < 0 || parent > 0xFFFFFF || index > 254) return kBlockPathNone;
  return int32_t(uint32_t(parent) * 256u + index + 1u);
}

uint32_t PathId_ToCode(int32_t path) {
  uint32_t code = uint32_t(path);
  // Without this return the loop below would never end for 0.
  if (code == 0) return 0;
  while ((code & 0xFF000000u) == 0) code <<= 8;
  return code;
}

bool PathId_Write(int32_t path, BitWriter* w) {
  const uint32_t id = uint32_t(path);
  if (path == -1) return BitWriter_WriteBits(w, 0, 2);
  if (id < 64) return BitWriter_WriteBits(w, (1u << 6) | id, 8);
  if ((id & ~0x3F3Fu) == 0) return BitWriter_WriteBits(w, (2u << 12) | ((id & 0x3Fu) << 6) | (id >> 8), 14);
  // Room for all 34 bits is checked first, so no selector is left behind without its id.
  if (uint64_t(w->capacity) * 8 < uint64_t(w->bitPosition) + 34) {
    w->overflow = true;
    return false;
  }
  return BitWriter_WriteBits(w, 3, 2) && BitWriter_WriteBits(w, id, 32);
}

int32_t PathId_Read(BitReader* r) {
  switch (BitReader_ReadBits(r, 2)) {
    case 1:
      return int32_t(BitReader_ReadBits(r, 6));
    case 2: {
      const uint32_t low = BitReader_ReadBits(r, 6);
      if (r->bitsLeft < 6) {
        BitReader_ReadBits(r, 6);  // exhausts the reader
        return int32_t(low);
      }
      return int32_t(low | (BitReader_ReadBits(r, 6) << 8));
    }
    case 3:
      return int32_t(BitReader_ReadBits(r, 32));
    default:
      return -1;
  }
}
