#include "entity/containers/path_id.h"

int32_t PathId_Child(int32_t parent, uint32_t index) {
  if (parent < 0 || parent > 0xFFFFFF || index > 254) return kBlockPathNone;
  return int32_t(uint32_t(parent) * 256u + index + 1u);
}

uint32_t PathId_ToCode(int32_t path) {
  uint32_t code = uint32_t(path);
  if (code == 0) return 0;
  while ((code & 0xFF000000u) == 0) code <<= 8;
  return code;
}
