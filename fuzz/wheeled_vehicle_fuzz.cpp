// Feeds the passenger car and the truck what files and peers hand them:
// the first byte chooses the way in (0 and 1 the car's and the truck's
// saved records, 2 and 3 a class state record 152 of any size to the car's
// and the truck's body, 4 a door request 32883 of any size to an activated
// car body), the rest is the record or payload.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint8_t way = data[0] % 5;
  const uint8_t* rest = data + 1;
  const uint32_t length = uint32_t(size - 1);
  auto* car = new PassengerCar(1403);
  auto* truck = new Truck(1404);
  auto* carBody = new PassengerCarBody(1403);
  auto* truckBody = new TruckBody(1404);
  if (way <= 1) {
    MemReadStream stream(rest, length);
    ChunkReader_EnterBody(&stream, length);
    if (way == 0) PassengerCar_Load(car, &stream);
    else Truck_Load(truck, &stream);
  } else {
    NetMessage m{};
    m.type = way == 4 ? kVehicleDoorMessage : 152;
    m.destination = m.target = way == 3 ? 1404 : 1403;
    m.payload = const_cast<uint8_t*>(rest);
    m.payloadLength = uint16_t(length > 0xFFFF ? 0xFFFF : length);
    m.sender = kNetMachineLocal;
    if (way == 4) carBody->OnActivated();
    if (way == 3) truckBody->HandleMessage(&m);
    else carBody->HandleMessage(&m);
    carBody->Update();
    truckBody->Update();
  }
  delete truckBody;
  delete carBody;
  delete truck;
  delete car;
  return 0;
}
