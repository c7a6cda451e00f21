// Arbitrary bytes as the body of one "UIAN" animation track chunk, read
// through the interface animation reader with the GUI's track services:
// track records, key counts, drivers, event lists with their conditions and
// the trailing group tree meet every truncation and count. Seeds:
// orvex_sample_data --fuzz-seeds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "gui/elements/menu_anim.h"
#include "resources/chunk_dispatcher.h"
#include "resources/interface/interface_anim_chunk.h"
#include "tools/chunk_builder.h"

namespace {
struct Handler : ChunkHandler {
  bool HandleChunk(const ChunkHeader& h, ChunkReader* r) override { return InterfaceAnimChunk_Load(h, r); }
};
Handler g_handler;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static bool installed = false;
  if (!installed) {
    MenuAnim_InstallChunkServices();
    ChunkDispatcher_Install(ChunkTag("UIAN"), &g_handler);
    installed = true;
  }
  // The first byte picks the chunk version (0, or 1 with the group tree).
  ChunkBuilder b;
  b.FileHeader().Begin("UIAN", data[0] & 1);
  if (size > 1) b.Bytes(data + 1, uint32_t(size - 1));
  b.End().EndMarker();
  std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (ChunkReader_ReadFileHeader(&s)) Chunk_Dispatch(&s, -1);
  MenuAnim_ClearTracks();
  return 0;
}
