// What animation needs of the vehicles and turrets. The null default has no
// turret.
// Tests install recording doubles; null restores the default.
#pragma once
#include "foundation/math/matrix3.h"
#include <cstdint>

class ModelInstance;
struct TurretBody;
class TurretAnimCtrl;

struct WeaponHolder;
struct OrientedBox;
struct TurretView;
struct AttribSet;

// ---- AI vehicles: one gun's aim as the gun tasks hand it to the vehicle:
// the aim direction (from the turret or mount), the yaw fraction (0 ahead,
// 1 behind), the side flag and the barrel's forward.
struct VehicleGunRecord {
  Vec3 aimDirection{0.0f, 0.0f, 0.0f};
  float yawFraction = 0.0f;
  uint8_t sideFlag = 0;
  Vec3 barrelForward{0.0f, 0.0f, 0.0f};
};

class VehicleService {
 public:
  virtual ~VehicleService() = default;
  // The X-ray organ a vehicle body shows for a hit on a sub-part (the
  // attachment of that id, its part's key mapped by the body); 0 none.
  virtual uint32_t VehicleBody_OrganOfSubPart(uint32_t /*guid*/, int32_t /*subPartId*/) { return 0; }
  // The turret body of an id (null: no turret), its user (999 none), its
  // orientation, its yaw and pitch arcs (radians), its model through its
  // attachment and its leaving the per-frame update when idle.
  virtual TurretBody* TurretBodyRegistry_Find(uint32_t /*id*/) { return nullptr; }
  // The occupant of a turret (999 none; a set occupant enters the turret
  // into the update set), and the stop of its weapon while that is busy.
  virtual void TurretBody_SetOccupant(TurretBody* /*turret*/, uint32_t /*id*/) {}
  virtual void Turret_StopWeaponIfBusy(TurretBody* /*turret*/) {}
  virtual uint32_t Turret_UserId(TurretBody* /*turret*/) { return 999; }
  virtual Matrix3 Turret_Orientation(TurretBody* /*turret*/) { return Matrix3_Identity(); }
  virtual float Turret_YawArc(TurretBody* /*turret*/) { return 0.0f; }
  virtual float Turret_PitchArc(TurretBody* /*turret*/) { return 0.0f; }
  virtual ModelInstance* Turret_Model(TurretBody* /*turret*/) { return nullptr; }
  virtual uint32_t Turret_Guid(TurretBody* /*turret*/) { return 999; }
  virtual uint32_t Turret_BlueprintKey(TurretBody* /*turret*/) { return 0; }
  virtual uint32_t Turret_NameKey(TurretBody* /*turret*/) { return 0; }
  virtual void Turret_LeaveUpdate(TurretBody* /*turret*/) {}
  // The skeleton hash the turret is rendered with (null: 0, no model is made).
  virtual uint32_t Turret_SkeletonHash(TurretBody* /*turret*/) { return 0; }
  // Hands a model to the turret's render model: true when it took it (it owns
  // and destroys it from then on, replacing any earlier one), false when the
  // caller keeps it.
  virtual bool RenderModel_SetMesh(TurretBody* /*turret*/, ModelInstance* /*model*/) { return false; }
  // ---- what a body's turret and vehicle moves ask: the turret's mount and dismount
  // animation ids (0: none, the body plays its own) and its animation rig
  // (null: none).
  virtual uint32_t Turret_MountAnim(TurretBody* /*turret*/) { return 0; }
  virtual uint32_t Turret_DismountAnim(TurretBody* /*turret*/) { return 0; }
  virtual TurretAnimCtrl* Turret_Rig(TurretBody* /*turret*/) { return nullptr; }
  // The tank of an id learns whether its commander is up in the hatch;
  // false when the id names no tank.
  virtual bool Tank_SetCommanderUp(uint32_t /*tankId*/, bool /*up*/) { return false; }
  // The tank of an id: whether its commander has the hatch open (up in it);
  // false when the id names no tank.
  virtual bool Tank_HatchOpen(uint32_t /*tankId*/, bool* /*open*/) { return false; }
  // A vehicle's speed along its heading (m/s, negative backwards), its model
  // (null: none) and the blueprint key of its entity (0: none).
  virtual float Vehicle_Speed(uint32_t /*vehicleId*/) { return 0.0f; }
  virtual ModelInstance* Vehicle_Model(uint32_t /*vehicleId*/) { return nullptr; }
  virtual uint32_t Vehicle_BlueprintKey(uint32_t /*vehicleId*/) { return 0; }
  virtual bool Vehicle_Exists(uint32_t /*vehicleId*/) { return false; }
  // ---- end of the turret and vehicle moves' questions
  // The vehicle a body sits in ends its scripted placement.
  virtual void Vehicle_EndScriptedPlacement(uint32_t /*vehicleId*/) {}
  // The scripted placement of a seated body: the vehicle is placed (and
  // held) so that the bone of the character's seat lands on the transform;
  // false when the character has no seat with a bone in that vehicle.
  virtual bool Vehicle_PlaceSeatAt(uint32_t /*vehicleId*/, uint32_t /*characterId*/, const Vec3& /*position*/,
                                   const Matrix3& /*orientation*/) {
    return false;
  }
  // The turret body's own weapon: its item id in the turret's holder (0
  // and no holder: none).
  virtual uint32_t Turret_WeaponItem(TurretBody* /*turret*/, WeaponHolder** holder) {
    *holder = nullptr;
    return 0;
  }
  // ---- the camera offset of an object a character is attached to (a seat,
  // a hatch); false (no offset) when the object has none.
  virtual bool AttachedObject_CameraOffset(uint32_t /*objectId*/, Vec3* /*offset*/) { return false; }
  // ---- a turret's firing: whether the turret can aim along a direction
  // (its arcs; the null default refuses none).
  virtual bool TurretBody_CanAimAlong(TurretBody* /*turret*/, const Vec3& /*direction*/) { return true; }
  // ---- the seat-order tables the AI fills at its start (null: none).
  virtual void SeatOrderTables_Fill() {}
  // ---- the actor brain's turret aim and mount points: a turret's position
  // (the null default: the origin).
  virtual Vec3 Turret_Position(TurretBody* /*turret*/) { return Vec3{0.0f, 0.0f, 0.0f}; }
  // ---- Choices and phases: whether a turret can aim at a point for a user
  // (with the turn check, its turning limits too).
  virtual bool Turret_CanAimAt(TurretBody* /*turret*/, const Vec3& /*point*/, bool /*turnCheck*/,
                               uint32_t /*userId*/) {
    return false;
  }
  // ---- the AI obstacle collectors: a vehicle's current oriented box (false:
  // no such vehicle, the box left as it was).
  virtual bool Vehicle_OrientedBox(uint32_t /*vehicleId*/, OrientedBox* /*out*/) { return false; }
  // ---- perception: a vehicle's team name hash (hearing's friendly test);
  // false when the id is no vehicle.
  virtual bool Vehicle_Team(uint32_t /*vehicleId*/, uint32_t* /*team*/) { return false; }
  // ---- the AI route driving: a vehicle's position and orientation basis
  // (false: no such vehicle), its placement, steering angle, drive mode (0
  // idle, 1 turning, 4 driving) and speed field, its driver (999 none), a
  // truck's stop-on-target flag, a float of its blueprint, the ground normal
  // under it (false: no ground hit) and its occupants put on the seats of
  // the mask (false: none placed).
  virtual bool Vehicle_Transform(uint32_t /*vehicleId*/, Vec3* /*position*/, Matrix3* /*basis*/) { return false; }
  virtual void Vehicle_SetTransform(uint32_t /*vehicleId*/, const Vec3& /*position*/, const Matrix3& /*basis*/) {}
  virtual void Vehicle_SetSteering(uint32_t /*vehicleId*/, float /*angle*/) {}
  virtual void Vehicle_SetDriveMode(uint32_t /*vehicleId*/, uint32_t /*mode*/) {}
  virtual void Vehicle_SetSpeedField(uint32_t /*vehicleId*/, float /*speed*/) {}
  virtual uint32_t Vehicle_DriverId(uint32_t /*vehicleId*/) { return 999; }
  virtual bool Vehicle_StopOnTarget(uint32_t /*vehicleId*/) { return false; }
  virtual float Vehicle_BlueprintFloat(uint32_t /*vehicleId*/, uint32_t /*key*/, float fallback) { return fallback; }
  virtual bool Vehicle_GroundNormal(uint32_t /*vehicleId*/, Vec3* /*normal*/) { return false; }
  virtual bool Vehicle_AttachOccupantsToSeats(uint32_t /*vehicleId*/, const uint8_t* /*seatMask8*/) { return false; }
  // A tank's disabled and engage flags.
  virtual bool Vehicle_Disabled(uint32_t /*vehicleId*/) { return false; }
  virtual bool Vehicle_Engages(uint32_t /*vehicleId*/) { return false; }
  // ---- infantry squads: a turret's level entity as the squads see it
  // (false: the id names no turret; turret_view.h), and whether it can aim
  // at a point within its arcs (false: no such turret).
  virtual bool Turret_View(uint32_t /*turretId*/, TurretView* /*out*/) { return false; }
  virtual bool Turret_EntityCanAimAt(uint32_t /*turretId*/, const Vec3& /*point*/) { return false; }
  // The ids of the live turrets, at most capacity of them; the count filled.
  virtual uint32_t Turret_LiveIds(uint32_t* /*out*/, uint32_t /*capacity*/) { return 0; }
  // ---- the player's mount test and turret turns: a turret body's health (0
  // or less: destroyed; 0 without a turret), the point its user is placed at
  // to man it, the seat point where the user's standing room is tested, and
  // its physics body's id (-1: none).
  virtual float Turret_Health(TurretBody* /*turret*/) { return 0.0f; }
  virtual Vec3 Turret_MountPosition(TurretBody* /*turret*/) { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual Vec3 Turret_SeatPoint(TurretBody* /*turret*/) { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual int32_t Turret_PhysicsBodyId(TurretBody* /*turret*/) { return -1; }
  // ---- vehicle bases: any seat of any vehicle occupied; a seat's occupant
  // (999 none); the vehicle's destroyed state and wreck (999 none); the
  // ground ray under it (false: no hit; the point then the origin).
  virtual bool Vehicles_AnySeatOccupied() { return false; }
  virtual uint32_t Vehicle_SeatOccupant(uint32_t /*vehicleId*/, uint32_t /*seat*/) { return 999; }
  virtual bool Vehicle_IsDestroyed(uint32_t /*vehicleId*/) { return false; }
  virtual uint32_t Vehicle_WreckId(uint32_t /*vehicleId*/) { return 999; }
  virtual bool Vehicle_CastGroundRay(uint32_t /*vehicleId*/, Vec3* point) {
    *point = Vec3{0.0f, 0.0f, 0.0f};
    return false;
  }
  // ---- AI vehicles' perception and guns: a vehicle's blueprint entry (null:
  // none) and the id a tank keeps out of its sight rays (999 none).
  virtual const AttribSet* Vehicle_BlueprintSet(uint32_t /*vehicleId*/) { return nullptr; }
  virtual uint32_t Tank_KeptId(uint32_t /*vehicleId*/) { return 999; }
  // ---- the weapons' nearby-target count: the id names a tank's body.
  virtual bool TankBody_Exists(uint32_t /*id*/) { return false; }
  // The gun records the AI's gun tasks write (gun 0 the main gun, 1 the
  // second gun) and the machine gun's aim direction; a tank's aim point
  // (false: no such tank); the vehicle's weapon holder (null: none, nothing
  // fires).
  virtual void Vehicle_SetGunRecord(uint32_t /*vehicleId*/, uint32_t /*gun*/, const VehicleGunRecord& /*record*/) {}
  virtual void Vehicle_SetMachineGunAim(uint32_t /*vehicleId*/, const Vec3& /*direction*/) {}
  virtual bool Tank_GetAimPoint(uint32_t /*tankId*/, Vec3* /*out*/) { return false; }
  virtual WeaponHolder* Vehicle_WeaponHolder(uint32_t /*vehicleId*/) { return nullptr; }
  // The vehicle's drive state (4 while driven; 0 for an unknown id) and its
  // physics body's id (-1: none), for its obstacle collector.
  virtual uint32_t Vehicle_DriveMode(uint32_t /*vehicleId*/) { return 0; }
  virtual int32_t Vehicle_PhysicsBodyId(uint32_t /*vehicleId*/) { return -1; }
  // ---- end of the AI vehicles' calls
  // ---- vehicle bodies asked by the characters and the bullet camera: the
  // animation set of a character seated on the vehicle (0: none), and the
  // bullet-camera key of a weak-spot hit part (0: none, or no such body).
  virtual uint32_t VehicleBody_SeatAnimSet(uint32_t /*vehicleId*/, uint32_t /*characterId*/) { return 0; }
  virtual uint32_t VehicleBody_WeakSpotShotKey(uint32_t /*vehicleId*/, uint32_t /*partHash*/) { return 0; }
};

VehicleService* VehicleService_Get();
void VehicleService_Install(VehicleService* service);
