// Feeds class messages to the spawners and GS2 nodes: a u16 class id (89
// controller, 90 spawn point, otherwise a GS2 node with two links), a u16
// message type (121, 135, 136 or 102 by its low two bits), then the
// payload. Each message reaches a freshly loaded entity.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "entity/engine_classes/nodes/gs2_node.h"
#include "entity/engine_classes/nodes/spawn_controller.h"
#include "entity/engine_classes/nodes/spawn_point.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"
#include "tools/engine_class_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 4 + 0xFFFF) return 0;
  uint16_t classId = 0, pick = 0;
  std::memcpy(&classId, data, 2);
  std::memcpy(&pick, data + 2, 2);
  static const uint16_t kTypes[4] = {121, 135, 136, 102};
  std::vector<uint8_t> payload(data + 4, data + size);
  Entity* e = nullptr;
  if (classId == kSpawnControllerClassId) {
    e = SpawnController_Create(6000);
  } else if (classId == kSpawnPointClassId) {
    e = SpawnPoint_Create(6000);
  } else {
    EngineClassWriterGS2Node w;
    w.oriented.node.links = {81, 82};
    w.weights = {1.0f, 2.0f};
    const std::vector<uint8_t> body = EngineClassWriter_GS2Node(w);
    e = GS2Node_Create(6000);
    MemReadStream s(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&s, uint32_t(body.size()));
    e->Load(&s);
  }
  NetMessage m{};
  m.type = kTypes[pick & 3];
  m.payload = payload.empty() ? nullptr : payload.data();
  m.payloadLength = uint16_t(payload.size());
  m.sender = kNetMachineLocal;
  m.target = 6000;
  e->HandleMessage(&m);
  delete e;
  return 0;
}
