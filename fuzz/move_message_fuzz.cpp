// Feeds arbitrary move messages (186 and 187) to a move manager that holds
// two moves, as if they came from other machines; then hands the payload,
// cut to every length from 0 to 120 bytes, to a body's move controller
// that holds a game move and the anim-template move.
// Input: u16 type, u32 sender, then the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "entity/objects/game_object.h"
#include "game/characters/moves/anim_template_move.h"
#include "game/characters/moves/move_controller.h"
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
// Reads every field of the request it starts with.
class MoveFuzzGameMove : public GameMove {
 public:
  MoveFuzzGameMove(MoveController* c, uint32_t id) { GameMove_Construct(this, c, id); }
  bool Enter(const MoveRequest* r) override {
    if (r) {
      const GameMoveRequest* g = GameMoveRequest_Of(r);
      sum += g->position.x + g->direction.y + g->vector.z + float(g->animKey ^ g->animSetKey ^ g->partnerId);
      sum += float(g->flagA + g->flagB);
    }
    return GameMove_Enter(this, r);
  }
  float sum = 0.0f;
};

void MoveFuzzController(const NetMessage& base, const uint8_t* payload, size_t available) {
  auto* object = new MoveFuzzObject(4001);
  MoveController* controller = MoveController_Create(object, nullptr, nullptr);
  object->moveManager = controller;
  new MoveFuzzGameMove(controller, 1);
  new ActorAnimTemplateMove(controller);
  const size_t most = available < 120 ? available : 120;
  for (size_t n = 0; n <= most; ++n) {
    NetMessage m = base;
    m.destination = m.target = 4001;
    m.payloadLength = uint16_t(n);
    m.payload = n ? const_cast<uint8_t*>(payload) : nullptr;
    controller->HandleMessage(&m);
    controller->Update();
    MoveManager_StopCurrent(controller);
  }
  object->moveManager = nullptr;
  delete controller;
  delete object;
}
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
  MoveFuzzController(m, data + 6, size - 6);
  return 0;
}
