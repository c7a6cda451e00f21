// What the car and the truck share: seating the level's occupants, waking
// them, their release onto the wreck, the door message and the steering
// part of the class record.
#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/streams/attrib_set.h"
#include "game/characters/character/character.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/classes/wheeled_vehicles.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"

namespace {
bool g_wheeledTrace = false;
// Copies bytes, so the offset needs no alignment; the body reads the floats back the same way.
void SeatsPutF32(uint8_t* r, uint32_t at, float v) { std::memcpy(r + at, &v, 4); }
}  // namespace

bool WheeledVehicles_Trace() { return g_wheeledTrace; }
bool* WheeledVehicles_TraceSwitch() { return &g_wheeledTrace; }

// The vehicle blueprint holds only the key of its seat set, so this takes two lookups. Null means
// no key or no such property, and seating and ejecting then do nothing.
const AttribSet* WheeledVehicle_SeatSet(Vehicle* v) {
  const uint32_t key = AttribSet_GetHash(Vehicle_Blueprint(v), kVehicleAttrDefinition, 0);
  return key ? Blueprint_FindProperty(kVehicleBlueprintClass, key) : nullptr;
}

// Empty slots count as present, so a list of nothing but empty slots gives true.
bool WheeledVehicle_OccupantsExist(const EntityGuid* ids, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (ids[i] != kEntityGuidNone && !EntitySet_FindRuntimeByGuid(EntitySets_Runtime(), ids[i])) return false;
  return true;
}

// True says only that a seat set was found: empty slots and seats without a definition key are
// passed over.
bool WheeledVehicle_SeatOccupants(Vehicle* v, const EntityGuid* ids, uint32_t count, uint32_t firstBit) {
  const AttribSet* seats = WheeledVehicle_SeatSet(v);
  if (!seats) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] == kEntityGuidNone) continue;
    // Seat keys are consecutive numbers, so seat i is found at the first key plus i.
    const uint32_t d = AttribSet_GetHash(seats, kVehicleDefSeatKey + i, 0);
    if (!d) continue;
    v->SeatOccupant(ids[i], d, i);
    if (Character* c = CharacterRegistry_Find(ids[i])) {
      // With firstBit 4, seat 2 sets bit 6 (0x40). The OR keeps the character's other flags, and
      // firstBit + i must stay below 32.
      c->seatFlags |= 1u << (firstBit + i);
      if (g_wheeledTrace)
        Console_PrintfNarrow("Vehicle %u: occupant %u on seat %u, seat flags 0x%x%s", v->guid, ids[i], i, c->seatFlags,
                             v->occupants[i] == ids[i] ? ", seated at its bone" : "");
    }
  }
  return true;
}

void WheeledVehicle_ActivateOccupants(Vehicle* v, const EntityGuid* ids, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    Character* c = ids[i] != kEntityGuidNone ? CharacterRegistry_Find(ids[i]) : nullptr;
    // Running characters are skipped, so a repeated call does not wake them twice.
    if (!c || EntityCore_IsRunning(c)) continue;
    if (NetMessage* m = NetMessage_Alloc(3, 0, 0, nullptr)) {
      m->destination = c->guid;
      m->target = v->guid;
      NetMessage_Route(m, true, true);
    }
    const uint8_t payload[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    // Unlike message 3, which is handed to the router, this one goes straight to the character
    // within the call and is therefore freed here.
    if (NetMessage* m = NetMessage_Alloc(42, sizeof(payload), 0, payload)) {
      m->destination = c->guid;
      m->target = v->guid;
      c->HandleMessage(m);
      NetMessage_Free(m);
    }
  }
}

void WheeledVehicle_SyncOccupants(Vehicle* v, const EntityGuid* ids, uint32_t count) {
  (void)v;
  for (uint32_t i = 0; i < count; ++i) {
    Character* c = ids[i] != kEntityGuidNone ? CharacterRegistry_Find(ids[i]) : nullptr;
    // An occupant without a parent is not attached to anything, so no transform is sent for it.
    if (c && c->parentGuid != kEntityGuidNone) Vehicle_SendOccupantTransform(c);
  }
}

void WheeledVehicle_EjectOccupants(Vehicle* v, const EntityGuid* ids, uint32_t count) {
  const AttribSet* seats = WheeledVehicle_SeatSet(v);
  if (!seats) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (ids[i] == kEntityGuidNone) continue;
    const uint32_t d = AttribSet_GetHash(seats, kVehicleDefSeatKey + i, 0);
    if (!d) continue;
    const AttribSet* def = Blueprint_FindProperty(kVehicleBlueprintClass, d);
    // The exit key only decides whether the seat is released; the occupant is placed at the
    // vehicle's own position and orientation, not at a bone.
    const uint32_t exitKey = AttribSet_GetHash(def, kSeatAttrBone, 0);
    Character* c = CharacterRegistry_Find(ids[i]);
    // The walk ends at the first seat without an exit key or character.
    if (!exitKey || !c) return;
    PhysicalObject_Detach(c);
    c->SetTransform(v->position, v->orientation, true);
  }
}

bool WheeledVehicle_SendDoorMessage(Vehicle* v, uint32_t key, uint8_t side, uint8_t rear) {
  // The key fills bytes 0 to 3, side is byte 4 and rear byte 5; the last two stay zero.
  uint8_t payload[8] = {};
  std::memcpy(payload, &key, 4);
  payload[4] = side;
  payload[5] = rear;
  NetMessage* m = NetMessage_Alloc(kVehicleDoorMessage, sizeof(payload), 0, payload);
  if (!m) return false;
  // A message can come back without its payload; it is never routed, so it has to be freed here.
  if (!m->payload) {
    NetMessage_Free(m);
    return false;
  }
  m->destination = kNetDestLocalObject;
  m->target = v->guid;
  m->flags |= kNetMessageReliable;
  NetMessage_Route(m, true, true);
  return true;
}

// The buffer must hold at least 104 bytes, since the last float starts at 100. That is the car's
// whole record; the truck's has four more bytes, which the steering part leaves alone.
void WheeledVehicle_WriteSteering(Vehicle* v, uint8_t* r, float steerAngle, const Vec3& d) {
  VehicleState_Write(r, v);
  SeatsPutF32(r, 76, steerAngle);
  SeatsPutF32(r, 80, d.x);
  SeatsPutF32(r, 84, d.y);
  SeatsPutF32(r, 88, d.z);
  // Without a brain the move is written as zero, so the body never reads stale bytes there.
  const Vec3 move = v->vehicleBrain ? v->vehicleBrain->GetActorVelocity() : Vec3{0, 0, 0};
  SeatsPutF32(r, 92, move.x);
  SeatsPutF32(r, 96, move.y);
  SeatsPutF32(r, 100, move.z);
}

bool WheeledVehicle_SendRecord(Vehicle* v, const uint8_t* record, uint32_t length) {
  // The class id goes along with type 152, the same pair the record descriptors are created under.
  NetMessage* m = NetMessage_Alloc(152, length, v->classId, record);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = v->guid;
  NetMessage_Route(m, true, true);
  return true;
}
