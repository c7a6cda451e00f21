// Arbitrary bytes as the body of one "UIMP" menu page chunk: the page and
// element records, conditions, command markers, nested pages, drawn
// children (images, texts, paths with their curves), list boxes with
// their row templates and command tables, groups, grids, flip-books, text
// lists and list views, and child lists meet every truncation and count.
// Seeds: orvex_sample_data --fuzz-seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "gui/manager/gui_menu.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static bool installed = false;
  if (!installed) {
    MenuPageChunk_Install();
    installed = true;
  }
  ChunkBuilder b;
  b.FileHeader().Begin("UIMP", 0);
  if (size) b.Bytes(data, uint32_t(size));
  b.End().EndMarker();
  std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (ChunkReader_ReadFileHeader(&s))
    for (int i = 0; i < 4 && Chunk_Dispatch(&s, -1); ++i) {
    }
  GUIMenu_UnloadAllPages();
  return 0;
}
