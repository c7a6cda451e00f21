// Feeds arbitrary "CONA" chunks (16-byte header and body) to the container
// definition reader, saves whatever it registered and drops the table.
#include <cstddef>
#include <cstdint>

#include "entity/containers/definitions/block_definition.h"
#include "entity/containers/definitions/cona_chunk.h"
#include "entity/containers/definitions/definition_table.h"
#include "entity/containers/definitions/definition_types.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  ContainerFactory_InstallEngineDefinitions();
  ResourceRegistry_SetCurrentContext(0);
  MemReadStream s(data, uint32_t(size));
  ChunkHeader h{};
  h.headerSize = 16;
  // If either read fails the loader is skipped, but the table walk and the clear below still run.
  if (ChunkReader_ReadTag(&s) && ChunkReader_ReadHeader(&s, h.words, 16)) {
    ConaChunk_Load(h, &s);
    // Moves past whatever part of the body the loader left unread.
    ChunkReader_SkipToEnd(&s);
  }
  // Everything registered saves and answers its queries.
  ResourceRegistry* table = BlockDefinitionTable();
  for (uint32_t bucket = 0; bucket < table->bucketCount; ++bucket) {
    ResourceEntry* e = table->buckets[bucket];
    if (!e) continue;
    auto* d = static_cast<BlockDefinition*>(e->object);
    MemReadStream* w = MemReadStream_Create(64, true);
    // Without a stream only the save is skipped; the queries below still run on the definition.
    if (w) {
      d->Save(w);
      delete w;
    }
    d->GetChannelCount();
    // The cast to a group is valid only because the type id was compared first.
    if (d->typeId == kBlockType_Group) GroupDefinition_IndexChildren(static_cast<GroupDefinition*>(d));
  }
  // Has to follow the walk, which uses pointers held by the table. It also keeps one input's
  // definitions from reaching the next.
  BlockDefinitionTable_Clear();
  return 0;
}
