// The vehicle service's turret answers, over the turret bodies.
#include "game/vehicles/game_vehicle_service.h"
#include "game/vehicles/turret/turret.h"
#include "game/vehicles/turret/turret_aim.h"
#include "game/weapons/items/weapon_holder.h"

TurretBody* GameVehicleService::TurretBodyRegistry_Find(uint32_t id) { return TurretBody_Find(id); }

void GameVehicleService::TurretBody_SetOccupant(TurretBody* turret, uint32_t id) { TurretBody_SetUser(turret, id); }

uint32_t GameVehicleService::Turret_UserId(TurretBody* turret) { return turret ? turret->user : kEntityGuidNone; }

Matrix3 GameVehicleService::Turret_Orientation(TurretBody* turret) {
  return turret ? turret->GetOrientation() : Matrix3_Identity();
}

float GameVehicleService::Turret_YawArc(TurretBody* turret) { return turret ? turret->yawArc : 0.0f; }
float GameVehicleService::Turret_PitchArc(TurretBody* turret) { return turret ? turret->pitchArc : 0.0f; }
uint32_t GameVehicleService::Turret_Guid(TurretBody* turret) { return turret ? turret->guid : kEntityGuidNone; }
uint32_t GameVehicleService::Turret_BlueprintKey(TurretBody* turret) { return turret ? turret->blueprintKey : 0; }

void GameVehicleService::Turret_LeaveUpdate(TurretBody* turret) {
  if (turret) turret->DisableUpdates();
}

uint32_t GameVehicleService::Turret_WeaponItem(TurretBody* turret, WeaponHolder** holder) {
  *holder = turret ? turret->weaponHolder : nullptr;
  WeaponSlot* slot = *holder ? WeaponHolder_FindSlot(*holder, kTurretWeaponSlotId) : nullptr;
  return slot ? slot->currentItem : 0;
}

bool GameVehicleService::TurretBody_CanAimAlong(TurretBody* turret, const Vec3& direction) {
  return !turret || TurretBody_IsInArc(turret, direction);
}

Vec3 GameVehicleService::Turret_Position(TurretBody* turret) {
  return turret ? turret->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
}

bool GameVehicleService::Turret_CanAimAt(TurretBody* turret, const Vec3& point, bool turnCheck, uint32_t userId) {
  return turret && TurretAimPose_CanAimAt(TurretAimPose_OfBody(turret), point, turnCheck, userId);
}
