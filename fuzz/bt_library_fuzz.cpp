// Feeds arbitrary chunk files to the "AXBT" handler (through the
// dispatcher) with the engine's node classes registered, saves the trees
// it kept, sends their definitions a message, then clears the registry.
// Input: a chunk file.
#include <cstddef>
#include <cstdint>

#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_registry.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "resources/chunk_dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  BTLibraryChunks_Install();
  // The engine's node classes, so every category's bodies are read.
  AIBehaviour_RegisterClasses();
  MemReadStream s(data, uint32_t(size));
  if (ChunkReader_ReadFileHeader(&s))
    while (Chunk_Dispatch(&s, -1)) {
    }
  uint8_t payload[24] = {0xFF, 0, 0, 0, 1};
  NetMessage m{};
  m.type = 67;
  m.payload = payload;
  m.payloadLength = sizeof(payload);
  m.sender = kNetMachineLocal;
  MemReadStream* out = MemReadStream_Create(4096, true);
  for (uint32_t id = 0; id < 64; ++id) {
    BTTreeRecord* r = BTDefinitionRegistry_Find(id);
    if (!r) continue;
    BTTreeRecord_Save(r, out);
    BTDefNode_Broadcast(r->root, &m);
    BTDefNode_FindById(r->root, 3);
  }
  delete out;
  BTDefinitionRegistry_Clear();
  return 0;
}
