// The AI vehicles' answers of the game's vehicle service: what the vehicle
// sight and the gun tasks ask of a vehicle.
#include "entity/objects/game_object.h"
#include "foundation/math/aabb.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/game_vehicle_service.h"

namespace {
constexpr uint32_t kTankTurretBone = 0x11147152u;
// The raise is measured along the tank's own up axis, so it tilts with the tank on a slope.
constexpr float kTankAimRaise = 1.5f;
}  // namespace

const AttribSet* GameVehicleService::Vehicle_BlueprintSet(uint32_t id) { return Vehicle_Blueprint(Vehicle_Find(id)); }

void GameVehicleService::Vehicle_SetGunRecord(uint32_t id, uint32_t gun, const VehicleGunRecord& record) {
  Vehicle* v = Vehicle_Find(id);
  // There are two gun records, so an index of 2 or more is dropped without a call to OnGunRecord.
  if (!v || gun >= 2) return;
  v->gunRecords[gun] = record;
  // OnGunRecord runs after the copy, so it finds the new record already in gunRecords.
  v->OnGunRecord(gun);
}

void GameVehicleService::Vehicle_SetMachineGunAim(uint32_t id, const Vec3& direction) {
  if (Vehicle* v = Vehicle_Find(id)) v->machineGunAim = direction;
}

// Answers true for every vehicle of class 32791, the tank, since a failed bone lookup falls back
// to a point above the vehicle's position. An upright tank at (10, 2, 5) then gives (10, 3.5, 5).
// The out pointer must not be null.
bool GameVehicleService::Tank_GetAimPoint(uint32_t id, Vec3* out) {
  Vehicle* v = Vehicle_Find(id);
  if (!v || v->classId != 32791) return false;
  Matrix3 rotation;
  if (GameObject_GetBoneTransform(VehicleBody_Find(id), kTankTurretBone, out, &rotation, true)) return true;
  *out = Vec3_Add(v->position, Vec3_Scale(Matrix3_Column(v->orientation, 1), kTankAimRaise));
  return true;
}

WeaponHolder* GameVehicleService::Vehicle_WeaponHolder(uint32_t id) {
  VehicleBody* body = VehicleBody_Find(id);
  return body ? body->GetWeaponHolder() : nullptr;
}

uint32_t GameVehicleService::Vehicle_DriveMode(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  // An unknown id reads the same as a vehicle whose drive state is 0.
  return v ? v->driveState : 0;
}

int32_t GameVehicleService::Vehicle_PhysicsBodyId(uint32_t id) {
  Vehicle* v = Vehicle_Find(id);
  // A vehicle that has no physics handle answers -1, just as an unknown id does.
  return v && v->handle ? v->handle->bodyId : -1;
}

bool GameVehicleService::Vehicle_OrientedBox(uint32_t id, OrientedBox* out) {
  Vehicle* v = Vehicle_Find(id);
  const PhysicsBody* b = v && v->handle ? v->handle->body : nullptr;
  // All checks come before the first write, so a refused call leaves the box untouched.
  if (!b || !b->shape || !out) return false;
  out->halfExtents = Vec4_FromVec3(b->shape->halfExtents);
  out->centre = b->centre;
  for (int k = 0; k < 3; ++k) out->axes[k] = b->rows[k];
  return true;
}
