/*
 * Loads named interface animations through an installed services object that knows the body
 * format, while the count, the names and the trailing tree are handled here. A registered name is
 * read past and an unknown one is created and then read; both must consume exactly one body for
 * the next name to be found. A failure ends the chunk but does not undo the animations before it.
 */
#include "resources/interface/interface_anim_chunk.h"

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"

namespace {
InterfaceAnimServices* g_interfaceAnims = nullptr;
}  // namespace

void InterfaceAnimServices_Install(InterfaceAnimServices* services) { g_interfaceAnims = services; }

// Walks depth first, reading a node's words before its children. Both counts are held against the
// bytes left before either loop: with 100 bytes left and 5 words, 80 remain, so at most 5 children
// pass. The words are tested first so that the subtraction cannot wrap. The root is depth 0, so
// depth 32 still passes and 33 is refused.
bool InterfaceAnimTree_Skip(ChunkReader* reader, uint32_t depth) {
  if (depth > kInterfaceAnimTreeMaxDepth) {
    Console_PrintfNarrow("UIAN: the tree section nests deeper than %u; refused", kInterfaceAnimTreeMaxDepth);
    return false;
  }
  uint32_t version = 0, children = 0, words = 0;
  if (!ChunkReader_ReadChecked(reader, &version, 4)) return false;
  if (version != 0) {
    Console_PrintfNarrow("UIAN: tree node version %u refused", version);
    return false;
  }
  ChunkReader_SkipString(reader);
  if (reader->state == kChunkFailed || !ChunkReader_ReadChecked(reader, &children, 4) ||
      !ChunkReader_ReadChecked(reader, &words, 4))
    return false;
  // A child takes at least 16 bytes.
  if (words > ChunkReader_BytesLeft(reader) / 4 || children > (ChunkReader_BytesLeft(reader) - 4 * words) / 16) {
    Console_PrintfNarrow("UIAN: tree node counts do not fit in the chunk");
    return false;
  }
  for (uint32_t i = 0; i < words; ++i) {
    uint32_t w;
    if (!ChunkReader_ReadChecked(reader, &w, 4)) return false;
  }
  for (uint32_t i = 0; i < children; ++i)
    if (!InterfaceAnimTree_Skip(reader, depth + 1)) return false;
  return true;
}

bool InterfaceAnimChunk_Load(const ChunkHeader& header, ChunkReader* reader) {
  if (header.Version() >= 2) {
    Console_PrintfNarrow("UIAN: version %u is not supported", header.Version());
    return false;
  }
  InterfaceAnimServices* gui = g_interfaceAnims;
  if (!gui) {
    Console_PrintfNarrow("UIAN: no interface animation reader; chunk skipped");
    return false;
  }
  uint32_t count = 0;
  if (!ChunkReader_ReadChecked(reader, &count, 4)) return false;
  if (count > ChunkReader_BytesLeft(reader) / 4) {
    Console_PrintfNarrow("UIAN: %u animations do not fit in the chunk", count);
    return false;
  }
  // The GUI's registry is read by the loading page on the main thread.
  LoaderTablesScope tables;
  for (uint32_t i = 0; i < count; ++i) {
    char name[kInterfaceAnimNameSize];
    ChunkReader_ReadString(reader, name, sizeof name);
    if (reader->state == kChunkFailed) return false;
    const uint32_t hash = NameHash_Compute(name);
    bool ok;
    if (gui->IsRegistered(hash)) {
      ok = gui->Skip(reader);
    } else {
      void* animation = gui->Create(name);
      // A null from Create refuses the animation without calling Read. Nothing is freed here when
      // Read fails, because the services own the object by then.
      ok = animation && gui->Read(animation, reader);
    }
    if (!ok) {
      Console_PrintfNarrow("UIAN: animation \"%s\" refused; rest of the chunk skipped", name);
      return false;
    }
  }
  if (header.Version() == 1 && !InterfaceAnimTree_Skip(reader)) return false;
  return true;
}
