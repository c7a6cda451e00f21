// Feeds bytes to the entity base-block readers (an entity's Load and the
// plain record form) and to the message-script entry reader with the
// engine's message-type table. The first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "entity/core/entity_core.h"
#include "entity/core/entity_registry.h"
#include "entity/messages/message_types.h"
#include "foundation/streams/memory_stream.h"
#include "resources/entities/entity_chunk.h"

namespace {
class EntityFuzzEntity : public Entity {
 public:
  EntityFuzzEntity() : EntityCore(), Entity(5, 123) {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static bool built = (MessageTypes_Build(), EntityRegistry_InstallServices(), true);
  (void)built;
  const uint8_t* body = data + 1;
  const uint32_t n = uint32_t(size - 1);
  if (data[0] & 1) {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    for (int i = 0; i < 16 && ChunkReader_BytesLeft(&s) > 0; ++i) {
      MessageScriptEntry e{};
      MessageScriptEntry_Read(11, &s, &e, false);
      MessageScriptEntry_Free(&e);
    }
    return 0;
  }
  {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    EntityFuzzEntity e;
    e.Load(&s);
  }
  MemReadStream s(body, n);
  EntityBaseRecord rec;
  rec.wantLinks = true;
  EntityCore_ReadBase(&s, &rec);
  EntityBaseRecord_Free(&rec);
  return 0;
}
