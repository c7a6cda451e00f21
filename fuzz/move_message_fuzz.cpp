// Feeds arbitrary move messages (186 and 187) to a move manager that holds
// two moves, as if they came from other machines.
// Input: u16 type, u32 sender, then the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "entity/objects/game_object.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {
class MoveFuzzObject : public GameObject {
 public:
  explicit MoveFuzzObject(EntityGuid id) : EntityCore(3999, id), GameObject(id) {}
};
class MoveFuzzMove : public EngineMove {
 public:
  MoveFuzzMove(MoveManager* m, uint32_t id) { EngineMove_Construct(this, m, id); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > 2048) return 0;
  if (!NetGame_Get() && !NetGame_Begin(nullptr)) return 0;
  auto* object = new MoveFuzzObject(4000);
  auto* manager = new MoveManager(object);
  object->moveManager = manager;
  new MoveFuzzMove(manager, 1);
  new MoveFuzzMove(manager, kAnimTemplateMoveId);
  NetMessage m{};
  uint16_t type = 0;
  std::memcpy(&type, data, 2);
  std::memcpy(&m.sender, data + 2, 4);
  m.type = type;
  m.destination = m.target = 4000;
  m.payloadLength = uint16_t(size - 6);
  m.payload = m.payloadLength ? const_cast<uint8_t*>(data + 6) : nullptr;
  manager->HandleMessage(&m);
  manager->Update();
  manager->HandleMessage(&m);
  object->moveManager = nullptr;
  delete manager;
  delete object;
  return 0;
}
