// The tank's route driving (move node type 5 of a tank): from GS2 node to
// GS2 node along GS2 splines with a speed ramp, rolling straight through a
// node whose next spline carries on within 18 degrees, else stopping at the
// end and turning on the spot in three phases; stopping to face a target,
// rejoining the spline, and braking to a halt on request or when disabled.
//
//   States: 0 idle, 1 place on the node, 2 drive, 3 drive to the end and
//   stop, 4 turn to the next spline, 5 wait, 6 roll through the end, 7 stop
//   for a target, 8 face the target, 9 rejoin the spline, 10 halt, 11 at a
//   node.
#pragma once
#include <cstdint>

#include "ai/actors/movement/vehicle_route.h"
#include "ai/behaviour/core/bt_node.h"
#include "foundation/geometry/easing.h"

class AIVehicleBrain;
class Entity;

class TankMoveTask final : public BTNode {
 public:
  TankMoveTask(BTInstance* instance, uint32_t type, AIVehicleBrain* brain);
  ~TankMoveTask() override;
  // Version 5 written; 1 to 5 read. False when the stream ran short.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  // 32791 drive, 32792 halt (pending while halt-immediately is clear), 32803
  // stop node, 32806 {speed, now}, 32814 preferred spline; from other
  // machines and shorter than their fields they are dropped.
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;
  void SetState(int32_t newState);

  AIVehicleBrain* brain;
  uint32_t vehicleId = 999;
  Entity* vehicle = nullptr;
  uint32_t node = 999;
  int32_t state = 0;
  uint32_t spline = 999;
  uint32_t spareWord = 0;
  float distance = 0.0f;
  Vec3 targetPoint{0, 0, 0};
  float speed = 0.0f;
  float brakeRate = 0.0f;
  DirectionBlend heading;
  uint32_t nextSpline = 999;
  float turnRate = 0.8f;
  Vec3 turnDirection1{0, 0, 0};
  Vec3 turnDirection2{0, 0, 0};
  int32_t turnPhase = 0;
  Vec3 turnGoal{0, 0, 1};
  uint8_t targetIsTank = 0;
  Vec3 sparePoint{0, 0, 0};
  uint8_t spareByte = 0;
  float maxSpeed = 0.8f;
  uint8_t engagingMainTarget = 0;
  Vec3 previousDirection{0, 0, 0};
  Vec3 previousPosition{0, 0, 0};
  VehicleRouteEvents played;
  uint32_t stopNode = 999;
  uint8_t defaultTargetIsTank = 1;
  float acceleration = 1.5f;
  uint32_t preferredSpline = 999;
  uint8_t haltImmediately = 1;
  uint8_t haltPending = 0;
  // Given by the drive task (1018) that made the move: its definition's flag.
  uint8_t driveFlag = 1;

 private:
  bool FindVehicle();
  bool Frame(Vec3* position, Matrix3* basis);
  uint32_t Choose(uint32_t nodeId);
  void Advance(float dt);
  void RampSpeed(float dt);
  Vec3 Velocity();
  bool AtSplineEnd();
  bool MustStopAtEnd();
  void TurnSetUp(const Vec3& goal);
  void UpdateTurnRate(float dt);
  Vec3 FlatHeading(const Vec3& goal);
  bool CheckTargets();
  uint32_t CurrentTarget();
  void HeadAlong(const Vec3& direction);
  void Look(const Vec3& velocity);
  void DriveOn();
  void AfterEnd();
};

constexpr uint32_t kTankMoveTaskVersion = 5;
