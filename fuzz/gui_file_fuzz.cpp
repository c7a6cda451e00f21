// Arbitrary bytes as a whole GUI file (such as "in_game.gui" or
// "Loadout.gui"): its "UIMP" pages one after another (a page of an id seen
// before replaces the first) and its "UIAU" sound table, through the chunk
// dispatcher, then unloaded. Seeds: orvex_sample_data --fuzz-seeds (the
// sample's GUI files).
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "gui/elements/menu_script.h"
#include "gui/manager/gui_menu.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (MenuPageChunk_Install(), true);
  if (!installed || size > (1u << 20)) return 0;
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    for (int i = 0; i < 64 && Chunk_Dispatch(&s, -1); ++i) {
    }
  GUIMenu_UnloadAllPages();
  GUIMenu_ClearSoundTable();
  return 0;
}
