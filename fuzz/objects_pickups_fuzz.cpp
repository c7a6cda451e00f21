// Feeds the game's physics object what other machines and level files
// hand it: the first byte chooses a saved record for the entity (0), a
// state message 153 for a new body (1) or a state record 152 for a body
// made from an empty state (2), and the same three for the game's pickup
// (3, 4 and 5); the rest is the bytes.
#include <cstddef>
#include <cstdint>

#include "entity/core/entity_delivery.h"
#include "foundation/streams/memory_stream.h"
#include "game/entities/objects/physics_object.h"
#include "game/entities/objects/pickup.h"
#include "network/base/net_message.h"
#include "physics/world/physics_world.h"

namespace {
NetMessage Message(uint16_t type, const uint8_t* data, size_t size, uint16_t classId = kCorvanePhysicsObjectClassId) {
  NetMessage m{};
  m.type = type;
  m.subtype = classId;
  m.payload = const_cast<uint8_t*>(data);
  m.payloadLength = uint16_t(size);
  m.sender = kNetMachineLocal;
  m.target = m.destination = 601;
  return m;
}

void Free(EntityCore* object) {
  PendingDestroy_Get()->flushing = true;
  delete object;
  PendingDestroy_Get()->flushing = false;
  *PendingDestroy_Get() = PendingDestroyList{};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Physics_Init(), true);
  (void)ready;
  if (size < 1 || size > (1u << 14)) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  if (selector == 3) {
    Entity* e = CorvanePickupObject_Create(601);
    if (!e) return 0;
    auto* p = static_cast<CorvanePickupObject*>(e);
    MemReadStream stream(data, uint32_t(size));
    ChunkReader_EnterBody(&stream, uint32_t(size));
    if (CorvanePickupObject_Load(p, &stream)) p->Update();
    Free(p);
    return 0;
  }
  if (selector == 4 || selector == 5) {
    uint8_t empty[4] = {0, 0, 0, 0};
    NetMessage create = selector == 4 ? Message(153, data, size, kCorvanePickupClassId)
                                      : Message(153, empty, sizeof(empty), kCorvanePickupClassId);
    Delivery_SetPendingGuid(601);
    RuntimeObject* r = CorvanePickupObjectBody_Create(&create);
    Delivery_SetPendingGuid(kEntityGuidNone);
    if (!r) return 0;
    auto* b = static_cast<CorvanePickupObjectBody*>(r);
    if (selector == 5) {
      NetMessage m = Message(152, data, size, kCorvanePickupClassId);
      b->HandleMessage(&m);
    }
    Free(b);
    return 0;
  }
  if (selector == 0) {
    Entity* e = CorvanePhysicsObject_Create(601);
    if (!e) return 0;
    auto* o = static_cast<CorvanePhysicsObject*>(e);
    MemReadStream stream(data, uint32_t(size));
    ChunkReader_EnterBody(&stream, uint32_t(size));
    if (CorvanePhysicsObject_Load(o, &stream)) o->Update();
    Free(o);
    return 0;
  }
  uint8_t empty[4] = {0, 0, 0, 0};
  NetMessage create = selector == 1 ? Message(153, data, size) : Message(153, empty, sizeof(empty));
  Delivery_SetPendingGuid(601);
  RuntimeObject* r = CorvanePhysicsObjectBody_Create(&create);
  Delivery_SetPendingGuid(kEntityGuidNone);
  if (!r) return 0;
  auto* b = static_cast<CorvanePhysicsObjectBody*>(r);
  if (selector != 1) {
    NetMessage m = Message(152, data, size);
    b->HandleMessage(&m);
  }
  Free(b);
  return 0;
}
