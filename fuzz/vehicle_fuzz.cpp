// Feeds the vehicle bases what files and peers hand them: the first byte
// chooses the way in (0 the saved vehicle record, 1 a state record 152 of
// any size to the body, 2 the release message 32793, 3 and 4 the
// destruction messages 32889 and 32890 to the body), the rest is the
// record or payload.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/bases/vehicle.h"
#include "network/base/net_message.h"

namespace {

class FuzzVehicle : public Vehicle {
 public:
  explicit FuzzVehicle(EntityGuid id) : Vehicle(32797, id) {}
};
class FuzzVehicleBody : public VehicleBody {
 public:
  explicit FuzzVehicleBody(EntityGuid id) : EntityCore(32797, id), VehicleBody(32797, id) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t way = data[0] % 5;
  const uint8_t* rest = data + 1;
  const uint32_t length = uint32_t(size - 1);
  auto* vehicle = new FuzzVehicle(1402);
  auto* body = new FuzzVehicleBody(1402);
  if (way == 0) {
    MemReadStream stream(rest, length);
    ChunkReader_EnterBody(&stream, length);
    Vehicle_Load(vehicle, &stream);
  } else {
    static const uint16_t kTypes[5] = {0, 152, kGameMsgVehicleReleaseOccupants, kGameMsgWeakPointDestroyed,
        kGameMsgDestroyed};
    NetMessage m{};
    m.type = kTypes[way];
    m.destination = m.target = 1402;
    m.payload = const_cast<uint8_t*>(rest);
    m.payloadLength = uint16_t(length > 0xFFFF ? 0xFFFF : length);
    m.sender = kNetMachineLocal;
    if (way == 2) vehicle->HandleMessage(&m);
    else body->HandleMessage(&m);
  }
  delete body;
  delete vehicle;
  return 0;
}
