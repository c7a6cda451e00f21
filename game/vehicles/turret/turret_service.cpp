// The vehicle service's turret answers, over the turret bodies.
#include "game/vehicles/game_vehicle_service.h"
#include "game/entities/base/entity_registries.h"
#include "animation/services/turret_view.h"
#include "game/vehicles/turret/turret.h"
#include "game/vehicles/turret/turret_aim.h"
#include "game/weapons/items/weapon_holder.h"
#include "animation/model/attach_node.h"
#include "animation/model/model_instance.h"
#include "entity/objects/services/render_model.h"
#include "foundation/streams/attrib_set.h"
#include "resources/blueprint.h"

TurretBody* GameVehicleService::TurretBodyRegistry_Find(uint32_t id) { return TurretBody_Find(id); }

void GameVehicleService::TurretBody_SetOccupant(TurretBody* turret, uint32_t id) { TurretBody_SetUser(turret, id); }

uint32_t GameVehicleService::Turret_UserId(TurretBody* turret) { return turret ? turret->user : kEntityGuidNone; }

Matrix3 GameVehicleService::Turret_Orientation(TurretBody* turret) {
  return turret ? turret->GetOrientation() : Matrix3_Identity();
}

float GameVehicleService::Turret_YawArc(TurretBody* turret) { return turret ? turret->yawArc : 0.0f; }
float GameVehicleService::Turret_PitchArc(TurretBody* turret) { return turret ? turret->pitchArc : 0.0f; }
uint32_t GameVehicleService::Turret_Guid(TurretBody* turret) { return turret ? turret->guid : kEntityGuidNone; }
// The turret's blueprint: class 0xcc9870f0, the body's entry.
uint32_t GameVehicleService::Turret_BlueprintKey(TurretBody* turret) { return turret ? kTurretBlueprintClass : 0; }
uint32_t GameVehicleService::Turret_NameKey(TurretBody* turret) { return turret ? turret->blueprintKey : 0; }

// The gun model: the body's render model, made by its aim controller.
ModelInstance* GameVehicleService::Turret_Model(TurretBody* turret) {
  return turret && turret->renderModel.modelInstance ? AttachNode_AsModelInstance(turret->renderModel.modelInstance)
                                                     : nullptr;
}

// The skeleton the gun is shown with: the blueprint's "Skin" (the hash the
// entity takes as its physical object's skin), 0 when no such skeleton is
// loaded.
uint32_t GameVehicleService::Turret_SkeletonHash(TurretBody* turret) {
  if (!turret) return 0;
  const uint32_t skin = AttribSet_GetHash(Blueprint_FindProperty(kTurretBlueprintClass, turret->blueprintKey),
                                          Turret_SkinAttribute(), 0);
  return skin && Skeleton_FindByHash(skin) ? skin : 0;
}

// The body's render model takes the mesh and owns it from then on; the one
// it replaces is destroyed.
bool GameVehicleService::RenderModel_SetMesh(TurretBody* turret, ModelInstance* model) {
  if (!turret) return false;
  RenderModel& r = turret->renderModel;
  if (r.modelInstance != model) {
    RenderModel_Destruct(&r);
    r.modelInstance = model;
  }
  return true;
}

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

bool GameVehicleService::Turret_View(uint32_t turretId, TurretView* out) {
  Turret* t = Turret_Find(turretId);
  if (!t || !out) return false;
  out->id = t->guid;
  out->user = t->user;
  out->position = t->GetWorldPosition();
  out->running = EntityCore_IsRunning(t);
  out->health = t->GetHealth();
  out->reuseTime = t->reuseTime;
  return true;
}

bool GameVehicleService::Turret_EntityCanAimAt(uint32_t turretId, const Vec3& point) {
  Turret* t = Turret_Find(turretId);
  return t && ::Turret_CanAimAt(t, point, false, kEntityGuidNone);
}

uint32_t GameVehicleService::Turret_LiveIds(uint32_t* out, uint32_t capacity) {
  uint32_t n = 0;
  EntitySetBucketWalk walk(TurretRegistry(), true);
  while (void* item = walk.Next())
    if (n < capacity) out[n++] = static_cast<Entity*>(item)->guid;
  return n;
}

float GameVehicleService::Turret_Health(TurretBody* turret) { return turret ? turret->GetHealth() : 0.0f; }

Vec3 GameVehicleService::Turret_MountPosition(TurretBody* turret) {
  return turret ? turret->mountPosition : Vec3{0.0f, 0.0f, 0.0f};
}

// The turret carries no separate seat: its user stands at the mount
// position, so the room for the standing user is tested there, raised by
// 0.1 m so that the ground the user stands on does not count.
Vec3 GameVehicleService::Turret_SeatPoint(TurretBody* turret) {
  const Vec3 p = Turret_MountPosition(turret);
  return Vec3{p.x, p.y - 0.1f, p.z};
}

int32_t GameVehicleService::Turret_PhysicsBodyId(TurretBody* turret) { return turret ? turret->GetPhysicsBodyId() : -1; }

TurretAnimCtrl* GameVehicleService::Turret_Rig(TurretBody* turret) { return turret ? turret->aimController : nullptr; }
