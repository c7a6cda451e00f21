// The sight of an AI vehicle: up to three cones on bones of the vehicle's
// model (body, turret, cupola), set from the vehicle's knowledge blueprint.
// Every running character and vehicle of another team whose body shows is
// tested against the cones and by a ray; a new sighting is confirmed after
// the detection time, a lost one is remembered (state 2) and confirmed
// again after the detection time and a tenth; records age out after the
// lifetime. Vehicles have no hearing.
//
//   AIVehicleSightSensor* sight = new AIVehicleSightSensor(targeting);
//   sight->Configure();                     // the knowledge blueprint
//   sight->Update(0.5f);
#pragma once
#include <cstdint>

#include "ai/actors/perception/sight_sensor.h"

class AIVehicleTargeting;

// The cones: body, turret, cupola.
enum AIVehicleCone : uint32_t { kVehicleConeBody = 0, kVehicleConeTurret = 1, kVehicleConeCupola = 2 };
constexpr uint32_t kVehicleConeCount = 3;
constexpr uint32_t kVehicleSightVersion = 1;
constexpr uint32_t kKnowledgeBlueprintClass = 3112;
// The bone keys of the knowledge blueprint and the truck's eye bone.
constexpr uint32_t kVehicleBodyBoneKey = 0x49877048u;
constexpr uint32_t kVehicleTurretBoneKey = 0xeca47996u;
constexpr uint32_t kVehicleCupolaBoneKey = 0xcbc68dccu;
constexpr uint32_t kTruckEyeBone = 0x4753f8a6u;

class AIVehicleSightSensor : public AISightSensorBase {
 public:
  explicit AIVehicleSightSensor(AIVehicleTargeting* owner);
  // The knowledge blueprint's bones, cones and times (defaults without
  // it), then every angle as its tangent. Each call starts again from the
  // degrees, so that a sensor configured again (once its vehicle is
  // placed) reads the same blueprint the same way.
  void Configure() override;
  // Version 1, then the base's stream; a newer version is refused.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  void Update(float dt) override;  // AIVehicleSightSensor_Update
  // Whether a point (relative to the vehicle's position) lies outside
  // every cone: bones the model lacks and points beyond a cone's range do
  // not count; the cupola looks both ways along its axis.
  virtual bool IsOutsideAllCones(float distance, const Vec3& point);
  // Whether the ray from the eye to the entity's aim point is blocked.
  virtual bool IsOccluded(uint32_t entityId);

  AIVehicleTargeting* targeting;
  uint32_t bones[kVehicleConeCount] = {0, 0, 0};
  float ranges[kVehicleConeCount] = {0, 0, 0};
  // Horizontal, down, up per cone: the degrees (the defaults, or the
  // blueprint's), and their tangents once configured.
  float degrees[kVehicleConeCount][3] = {{45.0f, 22.5f, 22.5f}, {45.0f, 22.5f, 22.5f}, {89.9f, 22.5f, 22.5f}};
  float angles[kVehicleConeCount][3] = {{45.0f, 22.5f, 22.5f}, {45.0f, 22.5f, 22.5f}, {89.9f, 22.5f, 22.5f}};
  float detectionTime = 2.0f;
  float lifetime = 10.0f;
};

void AIVehicleSightSensor_Update(AIVehicleSightSensor* s, float dt);
// A point (world) in the body cone, taken from the vehicle position into
// the body bone's frame; no range test. False without vehicle, model or bone.
bool AIVehicleSightSensor_IsInBodyCone(AIVehicleSightSensor* s, const Vec3& point);
// An occupant's sighting handed to the vehicle: nothing while every range
// is 0; else over the entity's record or as a new remembered one. The
// record is the caller's (copied, never kept). The record that holds it.
AIKnownTarget* AIVehicleSightSensor_Merge(AIVehicleSightSensor* s, const AIKnownTarget* record);
