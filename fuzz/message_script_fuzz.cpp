// Feeds bytes to the message-script chunk handler (through the chunk
// dispatcher, with the engine's message-type table) and to the restore of
// the delayed queue from an "SMGM" body; whatever was read is run, ticked
// and freed. The first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "entity/core/entity_registry.h"
#include "entity/manager/entity_saved_state.h"
#include "entity/messages/message_types.h"
#include "entity/scripts/delayed_queue.h"
#include "entity/scripts/message_scripts.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static bool built = (MessageTypes_Build(), EntityRegistry_InstallServices(), MessageScripts_InstallChunkHandler(),
                       true);
  (void)built;
  const uint8_t* body = data + 1;
  const uint32_t n = uint32_t(size - 1);
  if (data[0] & 1) {
    MemReadStream s(body, n);
    ChunkReader_EnterBody(&s, n);
    uint32_t count = 0;
    ChunkReader_ReadU32(&s, &count);
    EntitySavedStateServices* saves = EntitySavedState_Services();
    for (uint32_t i = 0; i < count && i < 200; ++i)
      if (!saves->ReadDelayedMessage(i, &s)) break;
    DelayedQueue_TickBy(DelayedQueue_Global(), 0.5f);
    DelayedQueue_Clear();
    return 0;
  }
  MemReadStream s(body, n);
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  const MessageScriptTable* table = MessageScriptTable_Get();
  for (uint32_t i = 0; i < table->scriptCount && i < 64; ++i)
    MessageScript_Run(&table->scripts[i], 1000, 0.0f, nullptr);
  MessageScriptTable_Free();
  return 0;
}
