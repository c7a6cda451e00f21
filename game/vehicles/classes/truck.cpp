// The troop truck: eight soldiers seated once they all exist, unloaded
// when the truck stands with a target, the cab doors, the engine switched
// off for good by the driver's dismount, and its body's record and parts.
#include <cstring>

#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
constexpr uint32_t kSwitchB = 0x54C07E4Bu, kSwitchC = 0x1F93A184u;
constexpr VehiclePartKey kTruckParts[14] = {
    {kTruckPartCabDoorSide1, 0}, {kTruckPartCabDoorSide0, 0}, {0xEE18C1DEu, 0}, {0xD555DB25u, 0}, {0x3FC6B147u, 0},
    {0x8EEE4832u, 0}, {0x4F311F51u, 0}, {0xE9D961A8u, 0}, {0x51A9349Bu, 0}, {0xA5A54DBDu, 0},
    {0x2289E7A4u, 1}, {0x15183612u, 1}, {0x2F096E1Fu, 2}, {0x8E44ED71u, 2}};
// Both are also part keys, the first in group 1 and the second in group 2, so each is registered
// as a part only while its switch is on.
constexpr uint32_t kWeakPoint0 = 0x15183612u, kWeakPoint1 = 0x8E44ED71u;
constexpr uint32_t kWreckIntact = 0x8B12535Eu, kWreckPoint0 = 0x15FB245Au, kWreckPointOther = 0xA9BFC829u;
constexpr uint32_t kWeakSpotSwitch = 0x267EBFD6u, kWeakSpotHash = 0xB9FB1D3Fu, kWeakSpotShot = 0xE7F12CEBu;
void TruckPutU32(uint8_t* r, uint32_t at, uint32_t v) { std::memcpy(r + at, &v, 4); }
}  // namespace

Truck::Truck(EntityGuid guid) : EntityCore(kVehicleClassTruck, guid), Vehicle(kVehicleClassTruck, guid) {
  // The class flag just follows the vehicle one: TruckRegistry_Find searches the vehicles and
  // checks the class, with no truck list of its own.
  inClassRegistry = inVehicleRegistry;
}
Truck::~Truck() = default;

Truck* TruckRegistry_Find(EntityGuid id) {
  Vehicle* v = Vehicle_Find(id);
  return v && v->classId == kVehicleClassTruck ? static_cast<Truck*>(v) : nullptr;
}

TruckBody* TruckBodyRegistry_Find(EntityGuid id) {
  VehicleBody* b = VehicleBody_Find(id);
  return b && b->classId == kVehicleClassTruck ? static_cast<TruckBody*>(b) : nullptr;
}

void Truck::OnOccupantLeaves(EntityGuid id) {
  // The seat is emptied in place and the list is not closed up, so the others keep their seat
  // numbers.
  for (EntityGuid& o : occupantIds)
    if (o == id) o = kEntityGuidNone;
}

void Truck::DismountSeat0(bool flag) {
  const uint32_t key = AttribSet_GetHash(Vehicle_Blueprint(this), flag ? 0xD51E173Cu : 0x3E15B30Eu, 0);
  // The engine goes off only if the door message was sent. The flag then travels in the record at
  // offset 104 and is saved with the truck.
  if (WheeledVehicle_SendDoorMessage(this, key, 1, 0)) engineOff = 1;
}

void Truck::DismountSeat1(bool flag) {
  const uint32_t key = AttribSet_GetHash(Vehicle_Blueprint(this), flag ? 0x23C651ABu : 0xF0606F3Fu, 0);
  WheeledVehicle_SendDoorMessage(this, key, 0, 0);
}

void Truck::AfterDestroyed() { WheeledVehicle_SyncOccupants(this, occupantIds, kTruckSeats); }
void Truck::AfterWreckCreated() { WheeledVehicle_EjectOccupants(this, occupantIds, kTruckSeats); }

uint32_t Truck::GetWeakPointKey(uint32_t index) {
  // Without a registered body the answer is 0. Any index other than 0 means the second weak point.
  if (!TruckBodyRegistry_Find(guid)) return 0;
  return index == 0 ? kWeakPoint0 : kWeakPoint1;
}

uint32_t Truck::GetWreckVariant(bool hit, uint32_t index) {
  const uint32_t property = !hit ? kWreckIntact : (index == 0 ? kWreckPoint0 : kWreckPointOther);
  return AttribSet_GetHash(Vehicle_Blueprint(this), property, 0);
}

void Truck_SeatOccupants(Truck* t) { WheeledVehicle_SeatOccupants(t, t->occupantIds, kTruckSeats, 1); }

void Truck::EnableUpdates() {
  Vehicle::EnableUpdates();
  WheeledVehicle_ActivateOccupants(this, occupantIds, kTruckSeats);
}

void Truck::Update() {
  Vehicle::Update();
  // This is tried again at each update until the body is registered and the occupants exist;
  // seated then keeps it from running twice.
  if (!seated && TruckBodyRegistry_Find(guid) && WheeledVehicle_OccupantsExist(occupantIds, kTruckSeats)) {
    Truck_SeatOccupants(this);
    seated = 1;
  }
  // Standing still means a speed below 0.001, as the squared length is compared. The brain is
  // tested before its target is asked for, and unloadStarted keeps the unloading from repeating.
  if (unloadWhenStopped && !unloadStarted && Vec3_LengthSq(GetVelocity()) < 1e-6f && vehicleBrain &&
      Vehicle_BrainTarget(this) != kEntityGuidNone) {
    unloadStarted = 1;
    uint8_t mask[kVehicleSeatCount];
    for (uint32_t i = 0; i < kVehicleSeatCount; ++i) mask[i] = occupantIds[i] != kEntityGuidNone ? 1 : 0;
    releaseDone = 1;
    Vehicle_ReleaseSeats(this, mask);
  }
}

void Truck_WriteRecord(Truck* t, uint8_t r[kTruckRecordBytes]) {
  // Zeroed first, so that bytes no field covers go out as 0 and not as stack contents.
  std::memset(r, 0, kTruckRecordBytes);
  WheeledVehicle_WriteSteering(t, r, t->GetSteerAngle(), t->GetSteerDirection());
  TruckPutU32(r, 104, t->engineOff ? 1 : 0);
}

bool Truck_SendFullState(Truck* t) {
  uint8_t record[kTruckRecordBytes];
  Truck_WriteRecord(t, record);
  return WheeledVehicle_SendRecord(t, record, sizeof(record));
}
void Truck::NetUpdate() { Truck_SendFullState(this); }

bool Truck_Load(Truck* t, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version > kTruckSaveVersion) {
    Console_PrintfNarrow("Truck %u: record version %u not known (up to %u)", t->guid, version, kTruckSaveVersion);
    return false;
  }
  // The base part comes from the same stream, so its place between the version and the truck's own
  // fields must match Truck_Save.
  if (!Vehicle_Load(t, r)) return false;
  // The fields are read into copies and stored only once the reads have succeeded, so a record cut
  // short leaves these three as they were. The base part has been applied by then.
  EntityGuid ids[kTruckSeats];
  std::memcpy(ids, t->occupantIds, sizeof(ids));
  uint8_t unload = t->unloadWhenStopped, off = t->engineOff;
  // Each version adds to the end: 1 the occupants, 2 the unload flag, 3 the engine flag. A version
  // 1 record thus sets the occupants and leaves both flags as they are.
  if (version >= 1)
    for (EntityGuid& id : ids) id = in.U32();
  if (version >= 2) unload = in.U8() != 0;
  if (version >= 3) off = in.U8() != 0;
  if (!in.ok) {
    Console_PrintfNarrow("Truck %u: record cut short; its occupants are kept", t->guid);
    return false;
  }
  std::memcpy(t->occupantIds, ids, sizeof(ids));
  t->unloadWhenStopped = unload;
  t->engineOff = off;
  return true;
}

// Field order and widths must match Truck_Load. A new field goes last, with a raised version and
// its own version test there.
void Truck_Save(Truck* t, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kTruckSaveVersion);
  Vehicle_Save(t, w);
  for (EntityGuid id : t->occupantIds) ChunkWriter_WriteU32(w, id);
  ChunkWriter_WriteU8(w, t->unloadWhenStopped);
  ChunkWriter_WriteU8(w, t->engineOff);
}

void Truck::Load(ChunkReader* r) { Truck_Load(this, r); }
void Truck::Save(ChunkWriter* w) { Truck_Save(this, w); }

// ---- the body ---------------------------------------------------------------------

TruckBody::TruckBody(EntityGuid guid) : EntityCore(kVehicleClassTruck, guid), WheeledVehicleBody(kVehicleClassTruck, guid) {
  inClassRegistry = inVehicleRegistry;
}

TruckBody::~TruckBody() { VehicleSoundSet_Release(&sounds); }

// The rig gets the address of engineOff and not a copy, so it can see the switch-off once Update
// sets it. The door keys are crossed: index 0 holds Side1 and index 1 holds Side0.
WheeledRig* TruckBody::CreateRig() {
  auto* rig = new TruckRig(this);
  rig->doorFlag = &engineOff;
  rig->cabDoorKeys[0] = kTruckPartCabDoorSide1;
  rig->cabDoorKeys[1] = kTruckPartCabDoorSide0;
  return rig;
}

void TruckBody::RegisterParts(const AttribSet* bp) {
  switchB = AttribSet_GetBool(bp, kSwitchB, false) ? 1 : 0;
  switchC = AttribSet_GetBool(bp, kSwitchC, false) ? 1 : 0;
  // Indexed by group minus 1: key 0x2F096E1F, in group 2, is taken only if switches[1], which is
  // switchC, is set.
  const uint8_t switches[2] = {switchB, switchC};
  const uint32_t n = VehiclePartKeys_Register(this, bp, kTruckParts, 14, switches, partValues);
  if (WheeledVehicles_Trace()) Console_PrintfNarrow("Truck body %u: %u parts registered", guid, n);
}

bool TruckBody::ApplyRecord(const uint8_t* r, uint32_t length, float) {
  if (!WheeledVehicleBody_ReadSteering(this, r, length, kTruckRecordBytes)) return false;
  uint32_t off = 0;
  // This read relies on ReadSteering refusing records shorter than the size passed to it. The
  // offset is the one Truck_WriteRecord fills.
  std::memcpy(&off, r + 104, 4);
  engineOffReplicated = off != 0;
  return true;
}

// The switch-off is sticky: a later record with the engine on changes nothing.
void TruckBody::Update() {
  // Done before the base update, so that the base already runs with the engine flag set.
  if (engineOffReplicated) engineOff = 1;
  WheeledVehicleBody::Update();
}

uint32_t TruckBody_GetSeatAction(TruckBody* b, uint32_t seatFlags) {
  // Bits 1 to 8 stand for seats 0 to 7, and the lowest set bit wins. With seatFlags 0x09 the mask
  // leaves 0x08, which 2u << 2 matches, so the seat is 2.
  const uint32_t bits = seatFlags & 0x1FEu;
  // Without a set bit the search below would find no end.
  if (!bits) return 0;
  uint32_t seat = 0;
  while (!(bits & (2u << seat))) ++seat;
  // A chain of lookups starts here: the vehicle's definition, the seat's entry in it, then the
  // action in that entry. Seat keys are consecutive, so seat 2 is read under kVehicleDefSeatKey +
  // 2.
  const uint32_t setKey = AttribSet_GetHash(VehicleBody_Blueprint(b), kVehicleAttrDefinition, 0);
  const AttribSet* set = setKey ? Blueprint_FindProperty(kVehicleBlueprintClass, setKey) : nullptr;
  const uint32_t d = AttribSet_GetHash(set, kVehicleDefSeatKey + seat, 0);
  const AttribSet* def = d ? Blueprint_FindProperty(kVehicleBlueprintClass, d) : nullptr;
  return AttribSet_GetHash(def, kSeatAttrAction, 0);
}

uint32_t TruckBody::GetSeatAnimSet(EntityGuid character) {
  const Character* c = CharacterRegistry_Find(character);
  return c ? TruckBody_GetSeatAction(this, c->seatFlags) : 0;
}

bool TruckBody_IsWeakSpot(TruckBody* b, uint32_t hash) {
  const AttribSet* bp = VehicleBody_Blueprint(b);
  return bp && AttribSet_GetBool(bp, kWeakSpotSwitch, false) && hash == AttribSet_GetHash(bp, kWeakSpotHash, 0);
}

uint32_t TruckBody_GetWeakSpotShotKey(TruckBody* b, uint32_t hash) {
  return TruckBody_IsWeakSpot(b, hash) ? AttribSet_GetHash(VehicleBody_Blueprint(b), kWeakSpotShot, 0) : 0;
}

bool TruckBody::IsWeakSpot(uint32_t hash) { return TruckBody_IsWeakSpot(this, hash); }
uint32_t TruckBody::GetWeakSpotShotKey(uint32_t hash) { return TruckBody_GetWeakSpotShotKey(this, hash); }

// ---- class table callbacks -------------------------------------------------------------

Entity* Truck_Create(EntityGuid guid) {
  Vehicle* v = Vehicle_KeepRegistered(new Truck(guid));
  if (!v) return nullptr;
  v->StartBehaviour();
  return v;
}

RuntimeObject* TruckBody_Create(NetMessage* m) {
  if (!m) return nullptr;
  VehicleBody* b = VehicleBody_KeepRegistered(new TruckBody(m->target));
  if (b) b->HandleMessage(m);
  return b;
}
