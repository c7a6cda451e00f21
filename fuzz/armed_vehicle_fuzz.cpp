// Feeds the armoured car and the tank what files and peers hand them: the
// first byte chooses the way in (0 and 1 the car's and the tank's saved
// records, 2 and 3 a class state record 152 of any size to the car's and
// the tank's body, 4 and 5 a state stream 153 to a new car and tank body),
// the rest is the record or payload. Each body then runs a frame.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/vehicles/classes/armed_vehicles.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t way = data[0] % 6;
  const uint8_t* rest = data + 1;
  const uint32_t length = uint32_t(size - 1);
  auto* car = new ArmouredCar(1405);
  auto* tank = new Tank(1406);
  auto* carBody = new ArmouredCarBody(1405);
  auto* tankBody = new TankBody(1406);
  if (way <= 1) {
    MemReadStream stream(rest, length);
    ChunkReader_EnterBody(&stream, length);
    if (way == 0) ArmouredCar_Load(car, &stream);
    else Tank_Load(tank, &stream);
  } else {
    NetMessage m{};
    m.type = way <= 3 ? 152 : 153;
    m.destination = m.target = way % 2 ? 1406 : 1405;
    m.payload = const_cast<uint8_t*>(rest);
    m.payloadLength = uint16_t(length > 0xFFFF ? 0xFFFF : length);
    m.sender = kNetMachineLocal;
    if (way % 2) tankBody->HandleMessage(&m);
    else carBody->HandleMessage(&m);
    carBody->Update();
    tankBody->Update();
  }
  delete tankBody;
  delete carBody;
  delete tank;
  delete car;
  return 0;
}
