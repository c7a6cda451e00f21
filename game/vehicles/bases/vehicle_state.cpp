// The vehicle's replicated state record (message 152): the body's fields,
// then the drive speed, drive state, steering, destroyed flag, preset mask
// and occupant count; its descriptor fields and the co-op knowledge
// fields of the armoured classes.
#include <cmath>
#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/math/quat.h"
#include "game/vehicles/bases/vehicle.h"
#include "network/base/net_message.h"

namespace {

// Builds the 152 record in a zeroed stack buffer, puts it in a NetMessage aimed at the vehicle's
// own guid and routes it. NetUpdate starts this through Vehicle_SendFullState, and
// VehicleState_Write fills bytes 0 to 75. The knowledge writer takes its offsets from the caller,
// because those fields lie in the class part of a longer record. The descriptor repeats the
// writer's byte offsets, so a moved field has to be changed in both.
void PutU32(uint8_t* r, uint32_t at, uint32_t v) { std::memcpy(r + at, &v, 4); }
void PutF32(uint8_t* r, uint32_t at, float v) { std::memcpy(r + at, &v, 4); }

// The body's part of the record: state flags, rotation, position, health
// and the blueprint entry, faction, script value and carried id.
void FillBodyFields(uint8_t* r, Vehicle* v) {
  PutU32(r, 0, v->netFlags);
  Quat q;
  Matrix3_ToQuat(&q, v->orientation);
  PutF32(r, 4, q.x);
  PutF32(r, 8, q.y);
  PutF32(r, 12, q.z);
  PutF32(r, 16, q.w);
  PutF32(r, 20, v->position.x);
  PutF32(r, 24, v->position.y);
  PutF32(r, 28, v->position.z);
  PutF32(r, 32, v->health);
  PutU32(r, 36, v->blueprintEntry);
  PutU32(r, 40, v->faction);
  PutU32(r, 44, v->scriptValue);
  PutU32(r, 48, v->carriedId);
}

}  // namespace

void VehicleState_Write(uint8_t* r, Vehicle* v) {
  FillBodyFields(r, v);
  // Without a brain there is no velocity or steering to read, so bytes 52 to 75 keep what the
  // caller put there; Vehicle_SendFullState passes zeros.
  if (!v->vehicleBrain) return;
  Vec3 move = v->vehicleBrain->GetActorVelocity();
  // The vertical part is dropped before the length is taken: a velocity of 3, 10, 4 is sent as 5,
  // not about 11.2.
  move.y = 0.0f;
  PutF32(r, 52, Vec3_Length(move));
  PutU32(r, 56, v->driveState);
  PutF32(r, 60, v->vehicleBrain->steering);
  PutU32(r, 64, v->destroyed ? 1 : 0);
  PutU32(r, 68, v->partPresetMask);
  PutU32(r, 72, v->CountOccupants());
}

bool Vehicle_SendFullState(Vehicle* v) {
  uint8_t record[kVehicleStateRecordBytes] = {};
  VehicleState_Write(record, v);
  NetMessage* m = NetMessage_Alloc(152, sizeof(record), v->classId, record);
  if (!m) return false;
  m->destination = kNetDestLocalObject;
  m->target = v->guid;
  return NetMessage_Route(m, true, true);
}

void Vehicle::NetUpdate() { Vehicle_SendFullState(this); }

void VehicleState_WritePlayerKnowledge(uint8_t* r, const VehicleKnowledgeEntry* players, uint32_t count,
                                       uint32_t offset1000, uint32_t offset1001, uint32_t offsetState) {
  for (uint32_t i = 0; i < count; ++i) {
    const VehicleKnowledgeEntry& p = players[i];
    float value = 100.0f;
    uint32_t state = 0;
    if (p.hasEntry) {
      state = p.state;
      // State 1 forces 0, states 0 and 2 take the level unless it is negative or 1e30, and other
      // states keep 100. State 2 with level 25 gives a share of 0.25; a player with no entry gets
      // 1.0.
      if (state == 1) value = 0.0f;
      else if ((state == 0 || state == 2) && p.level >= 0.0f && p.level != 1e30f) value = p.level;
    }
    PutU32(r, offsetState, state);
    const float share = p.hasEntry ? value * 0.01f : 1.0f;
    // Id 999 sets both fields to 1.0 whatever its own share is; a later entry for 1000 or 1001
    // overwrites its one field.
    if (p.playerId == 999) {
      PutF32(r, offset1000, 1.0f);
      PutF32(r, offset1001, 1.0f);
    } else if (p.playerId == 1000) {
      PutF32(r, offset1000, share);
    } else if (p.playerId == 1001) {
      PutF32(r, offset1001, share);
    }
  }
}

void VehicleStateDesc_AddBaseFields(NetMsgDesc* d) {
  NetMsgDescService* s = NetMsgDescService_Get();
  s->AddField(d, 13, 52, 26, 1, 1, 0.0f, 65535.0f);
  s->AddField(d, 14, 56, 3, 1, 1, 0.0f, 0.0f);
  s->AddField(d, 13, 60, 8, 1, 1, -1.0f, 1.0f);
  for (uint32_t at : {64u, 68u, 72u}) s->AddField(d, 5, at, 32, 1, 1, 0.0f, 0.0f);
}
