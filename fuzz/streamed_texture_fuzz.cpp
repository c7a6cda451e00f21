// Feeds chunk files to the "TEXT", "TXST" and "WKXT" readers, runs an update
// over what they listed and releases everything again.
#include "fuzz/table_chunk_fuzz.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  static bool installed = TextureStreaming_InstallHandlers();
  (void)installed;
  TableChunkFuzz_Dispatch(data, size);
  TextureStreaming_BeginFrame();
  TextureStreaming_EndFrame();
  TextureStreaming_ServeRequestInline();
  WkxtTable_ReleaseGroups(0);
  TextureStreaming_ReleaseLevel();
  TextureStreaming_ReleaseAll();
  return 0;
}
