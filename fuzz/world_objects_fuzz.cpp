// Feeds the world objects of the game entities: a selector byte, then the
// bytes. 0 and 1: the wind field's update 152 and state 153 (a field made
// from the state, then the update); 2: the ghost image body's state 152
// (twice, so that a second state meets the first's body); 3 and 4: the
// ammunition marker's record and its body's state 153; 5 and 6: the game's
// objective marker's record and its body's state 153 with its volume.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/world/ammo_marker.h"
#include "game/entities/world/ghost_image.h"
#include "game/entities/world/objective_marker.h"
#include "game/entities/world/wind_affector.h"
#include "network/base/net_message.h"

namespace {
void FuzzWorldLoad(Entity* e, const uint8_t* data, uint32_t size) {
  MemReadStream stream(data, size);
  ChunkReader_EnterBody(&stream, size);
  e->Load(&stream);
  if (MemReadStream* out = MemReadStream_Create(256, true)) {
    e->Save(out);
    delete out;
  }
  delete e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  NetMessage m{};
  m.target = 1500;
  m.payload = const_cast<uint8_t*>(data + 1);
  m.payloadLength = uint16_t(size - 1);
  m.sender = kNetMachineLocal;
  m.time = 1.0f;
  RuntimeObject* o = nullptr;
  switch (data[0] % 7) {
    case 0:
    case 1:
      m.type = 153;
      m.subtype = kWindAffectorClassId;
      o = WindField_CreateOnState(&m);
      if (o) {
        m.type = 152;
        o->HandleMessage(&m);
      }
      break;
    case 2:
      m.type = 152;
      m.subtype = kGhostImageClassId;
      o = GhostImageBody_CreateOnState(&m);
      if (o) o->HandleMessage(&m);
      break;
    case 3: FuzzWorldLoad(new AmmoMarker(1501), data + 1, uint32_t(size - 1)); break;
    case 4:
      m.type = 153;
      o = AmmoMarkerBody_CreateOnState(&m);
      break;
    case 5: FuzzWorldLoad(new CorvaneObjectiveMarker(1502), data + 1, uint32_t(size - 1)); break;
    default:
      m.type = 153;
      o = CorvaneObjectiveMarkerBody_CreateOnState(&m);
      if (o) o->HandleMessage(&m);
      break;
  }
  delete o;
  return 0;
}
