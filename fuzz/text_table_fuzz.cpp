// Feeds chunk files to the "HTXT" and "SUBT" readers, then looks texts and
// subtitles up and releases them.
#include <initializer_list>

#include "foundation/containers/resource_registry.h"
#include "fuzz/table_chunk_fuzz.h"
#include "resources/text/subtitles.h"
#include "resources/text/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  static bool installed = TextTables_InstallHandlers();
  (void)installed;
  ResourceRegistry_SetCurrentContext(1);
  TextTableRegistry_Clear();
  TableChunkFuzz_Dispatch(data, size);
  for (uint32_t key = 0; key < 4; ++key) {
    TextTable_FindByRef(TextRef{key, 0});
    float alpha = 0;
    for (float t : {0.5f, 1.0f, 3.0f}) Subtitle_FindText(7, t, &alpha);
  }
  TextTableRegistry_Clear();
  Subtitles_ReleaseAll();
  return 0;
}
