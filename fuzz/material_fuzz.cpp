// Feeds chunk files to the "MARE" and "AMRO" readers, then looks up and
// releases what they kept.
#include <initializer_list>

#include "fuzz/table_chunk_fuzz.h"
#include "resources/materials/material_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  static bool installed = Materials_InstallHandlers();
  (void)installed;
  TableChunkFuzz_Dispatch(data, size);
  for (uint32_t id : {0u, kMaterialDefaultId, 0x1234u}) Material_Find(id, true);
  Materials_SetOverrideGroup(kMaterialOverrideInGame);
  Material_Find(0x1234u, true);
  Materials_UpdateAnimated();
  Materials_Release(true);
  return 0;
}
