// Feeds stored parameter blocks to the game's message-type records (types
// 32769 to 32820 and the game's 121) as a message script entry reads them.
// Input: a u16 selector (modulo 53: 32769 + n, or 121 for 52), then the
// stored block.
#include <cstddef>
#include <cstdint>

#include "entity/messages/message_types.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/messages/game_message_types.h"
#include "game/flow/game_message_kinds.h"
#include "resources/entities/entity_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  static bool built = (GameMessageTypesHook_Install(&CorvaneMessageTypes_Register), MessageTypes_Build(), true);
  (void)built;
  const uint32_t n = uint32_t(data[0] | (data[1] << 8)) % 53;
  const uint32_t type = n == 52 ? 121 : kGameMsgCheckpointRequest + n;
  MessageTypeInfo* info = MessageTypes_Find(type);
  if (!info) return 0;
  const uint32_t stored = uint32_t(size - 2);
  MemReadStream s(data + 2, stored);
  MessageScriptEntry e{};
  e.type = uint16_t(type);
  MessageTypes_ReadEntry(info, &e, &s, stored);
  Heap_Free(e.payload);
  return 0;
}
