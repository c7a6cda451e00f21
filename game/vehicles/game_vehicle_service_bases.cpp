// The vehicle bases' answers of the game's vehicle service.
#include "animation/model/model_instance.h"
#include "entity/core/entity_set.h"
#include "foundation/streams/attrib_set.h"
#include "game/entities/base/entity_registries.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/game_vehicle_service.h"

namespace {
// The seat a character takes in the vehicle (kVehicleSeatCount: none).
uint32_t SeatOf(const Vehicle* v, uint32_t characterId) {
  uint32_t seat = 0;
  while (seat < kVehicleSeatCount && v->occupants[seat] != characterId) ++seat;
  return seat;
}
}  // namespace

float GameVehicleService::Vehicle_Speed(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  return v ? v->speed : 0.0f;
}

uint32_t GameVehicleService::Vehicle_BlueprintKey(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  return v ? v->blueprintKey : 0;
}

bool GameVehicleService::Vehicle_Exists(uint32_t id) { return Vehicle_Find(id) != nullptr; }

bool GameVehicleService::Vehicle_Transform(uint32_t id, Vec3* position, Matrix3* basis) {
  Vehicle* v = Vehicle_Find(id);
  if (!v) return false;
  *position = v->position;
  *basis = v->orientation;
  return true;
}

void GameVehicleService::Vehicle_SetTransform(uint32_t id, const Vec3& position, const Matrix3& basis) {
  if (Vehicle* v = Vehicle_Find(id)) v->SetTransform(position, basis, false);
}

void GameVehicleService::Vehicle_SetSteering(uint32_t id, float angle) {
  if (Vehicle* v = Vehicle_Find(id)) v->SetSteerAngle(angle);
}

void GameVehicleService::Vehicle_SetDriveMode(uint32_t id, uint32_t mode) {
  if (Vehicle* v = Vehicle_Find(id)) v->driveState = mode;
}

void GameVehicleService::Vehicle_SetSpeedField(uint32_t id, float speed) {
  if (Vehicle* v = Vehicle_Find(id)) v->speed = speed;
}

uint32_t GameVehicleService::Vehicle_DriverId(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  return v ? v->occupants[0] : 999;
}

float GameVehicleService::Vehicle_BlueprintFloat(uint32_t id, uint32_t key, float fallback) {
  Vehicle* v = Vehicle_Find(id);
  return v ? AttribSet_GetFloat(Vehicle_Blueprint(v), key, fallback) : fallback;
}

bool GameVehicleService::Vehicle_GroundNormal(uint32_t id, Vec3* normal) {
  Vehicle* v = Vehicle_Find(id);
  if (!v) return false;
  Vec3 point, n;
  ::Vehicle_CastGroundRay(v, &point, &n);
  // Either hit gives the normal (the ray's own answer is the scenery's).
  if (Vec3_LengthSq(n) == 0.0f) return false;
  *normal = n;
  return true;
}

bool GameVehicleService::Vehicle_AttachOccupantsToSeats(uint32_t id, const uint8_t* seatMask8) {
  Vehicle* v = Vehicle_Find(id);
  return v && seatMask8 && Vehicle_ReleaseSeats(v, seatMask8);
}

bool GameVehicleService::Vehicle_Team(uint32_t id, uint32_t* team) {
  Vehicle* v = Vehicle_Find(id);
  if (!v) return false;
  *team = v->GetFaction();
  return true;
}

bool GameVehicleService::Vehicles_AnySeatOccupied() {
  // The seats themselves: the armed classes answer CountOccupants with
  // their crew (always 2 for the armoured car), which is no seat. A seat is
  // taken from its seating until its occupant is released to get out: the
  // id stays on the seat after the dismount, and a crew that has left (or
  // been let out by the level) must not hold a checkpoint back for good.
  EntitySetBucketWalk walk(VehicleRegistry(), true);
  while (void* member = walk.Next()) {
    const Vehicle* v = static_cast<Vehicle*>(static_cast<Entity*>(member));
    for (uint32_t i = 0; i < kVehicleSeatCount; ++i)
      if (v->occupants[i] != kEntityGuidNone && !v->seatReleased[i]) return true;
  }
  return false;
}

uint32_t GameVehicleService::Vehicle_SeatOccupant(uint32_t id, uint32_t seat) {
  Vehicle* v = Vehicle_Find(id);
  return v && seat < kVehicleSeatCount ? v->occupants[seat] : 999;
}

bool GameVehicleService::Vehicle_IsDestroyed(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  return v && v->destroyed;
}

uint32_t GameVehicleService::Vehicle_WreckId(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  return v ? v->wreckId : 999;
}

bool GameVehicleService::Vehicle_CastGroundRay(uint32_t id, Vec3* point) {
  Vehicle* v = Vehicle_Find(id);
  *point = Vec3{0, 0, 0};
  return v && ::Vehicle_CastGroundRay(v, point, nullptr);
}

void GameVehicleService::Vehicle_EndScriptedPlacement(uint32_t id) {
  if (VehicleBody* body = VehicleBody_Find(id)) body->ReleaseHold();
}

bool GameVehicleService::Vehicle_PlaceSeatAt(uint32_t id, uint32_t characterId, const Vec3& position,
                                             const Matrix3& orientation) {
  Vehicle* v = Vehicle_Find(id);
  VehicleBody* body = VehicleBody_Find(id);
  if (!v || !body || characterId == kEntityGuidNone) return false;
  const uint32_t seat = SeatOf(v, characterId);
  if (seat >= kVehicleSeatCount) return false;
  const uint32_t bone = AttribSet_GetHash(Vehicle_GetSeatDefinition(v, seat), kSeatAttrBone, 0);
  ModelInstance* model = Vehicle_Model(id);
  Vec3 seatPosition{0, 0, 0};
  Matrix3 seatRotation = Matrix3_Identity();
  if (!bone || !model || !ModelInstance_GetBoneTransformCached(model, bone, &seatPosition, &seatRotation, false, -1))
    return false;
  Vec3 placed{0, 0, 0};
  Matrix3 rotation = Matrix3_Identity();
  Vehicle_TransformForSeat(seatPosition, seatRotation, position, orientation, &placed, &rotation);
  body->AcquireHold(placed, rotation, false);
  return true;
}

void GameVehicleService::SeatOrderTables_Fill() { VehicleUnloadOrders_Fill(); }
