// The passenger car: four occupants seated once they all exist, door
// requests when they get out, and its body's record and parts.
#include <cstring>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "network/base/net_message.h"

namespace {
// Runs the passenger car, whose entity keeps a fixed array of occupant guids and hands it to the
// shared wheeled-vehicle helpers for seating, activation, syncing and ejection. Update seats the
// occupants once, after both the car's body and the occupants exist. The network record holds
// steering data alone, written by the entity and read by the body under the same fixed size. The
// saved record adds the occupant guids after the vehicle's own data.
constexpr VehiclePartKey kCarParts[9] = {{0xE9D961A8u, 0}, {0x51A9349Bu, 0}, {0x8EEE4832u, 0},
                                         {0x4F311F51u, 0}, {0x6E5E9143u, 0}, {0x5DC9F860u, 0},
                                         {0xDD873937u, 0}, {0xD3B64EECu, 0}, {0xA5A54DBDu, 0}};
// Door keys by rear, side and flag.
constexpr uint32_t kDoorKeys[2][2][2] = {{{0xF0606F3Fu, 0x23C651ABu}, {0x3E15B30Eu, 0xD51E173Cu}},
                                         {{0x9D25747Fu, 0x9F92946Bu}, {0x4E7D3A10u, 0x4EBCA17Au}}};
// The one property behind every passenger-car wreck.
constexpr uint32_t kWreckVariant = 0x8B12535Eu;
}  // namespace

PassengerCar::PassengerCar(EntityGuid guid)
    : EntityCore(kVehicleClassPassengerCar, guid), Vehicle(kVehicleClassPassengerCar, guid) {
  inClassRegistry = inVehicleRegistry;
}
PassengerCar::~PassengerCar() = default;

// A guid that belongs to another vehicle class gives null, which keeps the cast valid.
PassengerCar* PassengerCarRegistry_Find(EntityGuid id) {
  Vehicle* v = Vehicle_Find(id);
  return v && v->classId == kVehicleClassPassengerCar ? static_cast<PassengerCar*>(v) : nullptr;
}

PassengerCarBody* PassengerCarBodyRegistry_Find(EntityGuid id) {
  VehicleBody* b = VehicleBody_Find(id);
  return b && b->classId == kVehicleClassPassengerCar ? static_cast<PassengerCarBody*>(b) : nullptr;
}

void PassengerCar::OnOccupantLeaves(EntityGuid id) {
  // Every matching slot is emptied in place, and the others are not moved up, so each remaining
  // occupant keeps his index.
  for (EntityGuid& o : occupantIds)
    if (o == id) o = kEntityGuidNone;
}

// Any nonzero side or rear counts as 1, so the table cannot be indexed out of range. With flag
// true, side 0 and rear 1 the property is kDoorKeys[1][0][1], 0x9F92946B, and the blueprint's hash
// under that property is the result.
uint32_t PassengerCar_DoorKey(PassengerCar* car, bool flag, uint32_t side, uint32_t rear) {
  return AttribSet_GetHash(Vehicle_Blueprint(car), kDoorKeys[rear ? 1 : 0][side ? 1 : 0][flag ? 1 : 0], 0);
}

// Side and rear are reduced to 0 or 1 for the message too, which keeps them in step with the key
// chosen.
void PassengerCar::DismountDoor(bool flag, uint32_t side, uint32_t rear) {
  WheeledVehicle_SendDoorMessage(this, PassengerCar_DoorKey(this, flag, side, rear), side ? 1 : 0, rear ? 1 : 0);
}

void PassengerCar::AfterDestroyed() { WheeledVehicle_SyncOccupants(this, occupantIds, kPassengerCarSeats); }
void PassengerCar::AfterWreckCreated() { WheeledVehicle_EjectOccupants(this, occupantIds, kPassengerCarSeats); }

// Both arguments are ignored: the wreck does not depend on a weak point.
uint32_t PassengerCar::GetWreckVariant(bool, uint32_t) {
  return AttribSet_GetHash(Vehicle_Blueprint(this), kWreckVariant, 0);
}

void PassengerCar_SeatOccupants(PassengerCar* car) {
  WheeledVehicle_SeatOccupants(car, car->occupantIds, kPassengerCarSeats, 9);
}

void PassengerCar::EnableUpdates() {
  Vehicle::EnableUpdates();
  // The base is enabled first, so the occupants are activated on a vehicle that is already
  // running.
  WheeledVehicle_ActivateOccupants(this, occupantIds, kPassengerCarSeats);
}

void PassengerCar::Update() {
  Vehicle::Update();
  // Seating waits until the body exists and the occupants do as well, which may take several
  // frames after creation or loading. The seated flag then stops it from being repeated on each
  // update.
  if (!seated && PassengerCarBodyRegistry_Find(guid) && WheeledVehicle_OccupantsExist(occupantIds, kPassengerCarSeats)) {
    PassengerCar_SeatOccupants(this);
    seated = 1;
  }
}

void PassengerCar_WriteRecord(PassengerCar* car, uint8_t r[kPassengerCarRecordBytes]) {
  // Cleared first because the buffer comes uninitialised from the stack and the whole of it is
  // sent.
  std::memset(r, 0, kPassengerCarRecordBytes);
  WheeledVehicle_WriteSteering(car, r, car->GetSteerAngle(), car->GetSteerDirection());
}

bool PassengerCar_SendFullState(PassengerCar* car) {
  uint8_t record[kPassengerCarRecordBytes];
  PassengerCar_WriteRecord(car, record);
  return WheeledVehicle_SendRecord(car, record, sizeof(record));
}
void PassengerCar::NetUpdate() { PassengerCar_SendFullState(this); }

bool PassengerCar_Load(PassengerCar* car, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  // A failed read or a version newer than this code knows ends the load before any vehicle data is
  // touched.
  if (!in.ok || version > kPassengerCarSaveVersion) {
    Console_PrintfNarrow("Passenger car %u: record version %u not known (up to %u)", car->guid, version,
                         kPassengerCarSaveVersion);
    return false;
  }
  if (!Vehicle_Load(car, r)) return false;
  // Versions 0 and 1 end after the vehicle's data. Reading guids from them would run into whatever
  // follows in the stream, so the present occupants stay.
  if (version < 2) return true;
  // The guids are collected in a local array and copied only when all were read. A record that
  // ends after two of them therefore leaves the whole old set in place, not a mixture; the vehicle
  // part has been loaded by then.
  EntityGuid ids[kPassengerCarSeats];
  for (EntityGuid& id : ids) id = in.U32();
  if (!in.ok) {
    Console_PrintfNarrow("Passenger car %u: record cut short; its occupants are kept", car->guid);
    return false;
  }
  std::memcpy(car->occupantIds, ids, sizeof(ids));
  return true;
}

void PassengerCar_Save(PassengerCar* car, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kPassengerCarSaveVersion);
  Vehicle_Save(car, w);
  // The guids follow the vehicle's data in seat order, empty seats included, because the loader
  // expects a fixed number of them.
  for (EntityGuid id : car->occupantIds) ChunkWriter_WriteU32(w, id);
}

void PassengerCar::Load(ChunkReader* r) { PassengerCar_Load(this, r); }
void PassengerCar::Save(ChunkWriter* w) { PassengerCar_Save(this, w); }

// ---- the body ---------------------------------------------------------------------

PassengerCarBody::PassengerCarBody(EntityGuid guid)
    : EntityCore(kVehicleClassPassengerCar, guid), WheeledVehicleBody(kVehicleClassPassengerCar, guid) {
  inClassRegistry = inVehicleRegistry;
}

PassengerCarBody::~PassengerCarBody() { VehicleSoundSet_Release(&sounds); }

WheeledRig* PassengerCarBody::CreateRig() {
  auto* rig = new PassengerCarRig(this);
  // The rig gets a pointer into this body, not a copy, so it sees changes to engineOff at once and
  // must not use the pointer after the body is gone.
  rig->doorFlag = &engineOff;
  return rig;
}

void PassengerCarBody::RegisterParts(const AttribSet* bp) {
  // No switches are passed, which fits a table whose second numbers are all 0. The literal 9 is
  // the table's length.
  const uint32_t n = VehiclePartKeys_Register(this, bp, kCarParts, 9, nullptr, partValues);
  if (WheeledVehicles_Trace()) Console_PrintfNarrow("Passenger car body %u: %u parts registered", guid, n);
}

bool PassengerCarBody::ApplyRecord(const uint8_t* r, uint32_t length, float) {
  // The record's length is checked against the full size in this call; the time is not used.
  return WheeledVehicleBody_ReadSteering(this, r, length, kPassengerCarRecordBytes);
}

// ---- class table callbacks -------------------------------------------------------------

Entity* PassengerCar_Create(EntityGuid guid) {
  Vehicle* v = Vehicle_KeepRegistered(new PassengerCar(guid));
  // Registration can fail, so the pointer is tested before behaviour starts.
  if (!v) return nullptr;
  v->StartBehaviour();
  return v;
}

RuntimeObject* PassengerCarBody_Create(NetMessage* m) {
  if (!m) return nullptr;
  VehicleBody* b = VehicleBody_KeepRegistered(new PassengerCarBody(m->target));
  // The message that caused the creation is handled by the new body as well, so the state it
  // carries is not lost.
  if (b) b->HandleMessage(m);
  return b;
}
