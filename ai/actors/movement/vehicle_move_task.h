// The wheeled vehicles' route driving (move node type 5 of a truck, car or
// armoured car): from GS2 node to GS2 node along GS2 splines, steering its
// wheels to the spline 5 m ahead, blending onto the next spline while still
// moving, braking to a stop at the last spline end and halting on request
// (or, for a truck with its stop-on-target flag, as soon as it has a
// target).
//
//   States: 0 idle, 1 place on the node, 2 drive, 3 parked at the end,
//   4 blend onto the next spline, 5 parked without a spline, 6 stop at the
//   end, 7 halt.
#pragma once
#include <cstdint>

#include "ai/actors/movement/vehicle_route.h"
#include "ai/behaviour/core/bt_node.h"
#include "foundation/geometry/easing.h"

class AIVehicleBrain;
class Entity;

class VehicleMoveTask final : public BTNode {
 public:
  VehicleMoveTask(BTInstance* instance, uint32_t type, AIVehicleBrain* brain);
  ~VehicleMoveTask() override;
  // Version 3 written; 1 to 3 read. False when the stream ran short.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  // 32791 drive, 32792 halt (pending while halt-immediately is clear), 32803
  // stop node, 32806 {speed, now}, 32815 and 32816 halt-immediately on and
  // off; from other machines and shorter than their fields they are dropped.
  bool HandleMessage(NetMessage* message) override;
  void Update(float dt) override;

  void SetState(int32_t newState);
  void HaltSetUp();
  // The brake rate of a stop from the current speed over `distance`; the
  // time scale counts as 0 while paused and a scale <= 0 brakes at once.
  float BrakeRate(float distance) const;

  AIVehicleBrain* brain;
  uint32_t vehicleId = 999;
  Entity* vehicle = nullptr;
  int32_t state = 0;
  uint32_t node = 999;
  uint32_t spline = 999;
  float maxSpeed = 0.0f;
  float speed = 0.0f;
  float distance = 0.0f;
  float brakeRate = 0.0f;
  uint8_t closeToEnd = 0;
  DirectionBlend heading;
  Vec3 targetPoint{0, 0, 0};
  uint32_t nextSpline = 999;
  uint32_t spareWord = 0;
  uint8_t onNextSpline = 0;
  float nextDistance = 0.0f;
  int32_t previousState = 0;
  uint32_t spareWord2 = 0;
  uint8_t halting = 0;
  Vec3 previousPosition{0, 0, 0};
  uint8_t stopMessageSent = 0;
  uint32_t stopNode = 999;
  float acceleration = 1.5f;
  uint8_t haltImmediately = 1;
  uint8_t haltPending = 0;
  VehicleRouteEvents played;

 private:
  bool FindVehicle();
  bool Frame(Vec3* position, Matrix3* basis);
  void LeaveSpline(int32_t newState);
  void Advance(float dt);
  void RampSpeed(float dt);
  Vec3 Velocity(const Vec3& target);
  bool AtSplineEnd();
  void Steer();
  bool CheckTruckTarget();
  void HeadTowards(const Vec3& point);
  void Look(const Vec3& velocity);
};

constexpr uint32_t kVehicleMoveTaskVersion = 3;
