// The targeting object of an AI vehicle's brain. Its sight sensor looks
// through the cones of the vehicle's model, its touch table is the plain
// one and it has no hearing. Each sense tick it turns what it sees and the
// brain's two shoot-at markers into fixed target records: tanks and
// armoured cars keep a marker-A target (the main gun's) and a marker-B
// target (characters, for the machine gun), trucks and passenger cars one
// passenger target, whose first sighting fires the vehicle's event 10005.
//
//   AIVehicleTargeting* t = new AIVehicleTargeting(brain);
//   t->Init();                // the vehicle, its sensors and records
//   t->Update(0.5f);          // every sense tick
//   AIKnownTarget* main = t->GetMarkerATarget();
#pragma once
#include <cstdint>

#include "ai/actors/perception/ai_targeting.h"

class AIVehicleBrain;
class AIVehicleSightSensor;
class Entity;
struct AttribSet;
struct NetMessage;

constexpr uint32_t kAIVehicleTargetingVersion = 2;
constexpr uint16_t kVehicleSpottedEvent = 10005;

class AIVehicleTargeting : public AITargeting {
 public:
  explicit AIVehicleTargeting(AIVehicleBrain* brain) : AITargeting(nullptr), ownerBrain(brain) {}
  ~AIVehicleTargeting() override;
  AIVehicleTargeting(const AIVehicleTargeting&) = delete;
  AIVehicleTargeting& operator=(const AIVehicleTargeting&) = delete;
  // Version 2: the base stream, then the changed flag, the previous
  // marker-A target and whether event 10005 has fired (version 1 has
  // only the base stream). False when the stream ran short or is newer.
  bool Load(ChunkReader* r) override;
  void Save(ChunkWriter* w) override;
  // Looks the brain's vehicle up, makes the sensors (and the sight's
  // configuration) and the target records of the vehicle's class.
  virtual void Init();
  // The sensors, then the targets of the vehicle's class.
  void Update(float dt) override;
  virtual void ApplySettings(const AttribSet* /*settings*/) {}
  // The records back to the pool, the sensors destroyed, the vehicle
  // forgotten (the brain stops).
  virtual void Stop();
  AIKnownTargetTable* CreateSight() override;
  AIKnownTargetList* CreateHearing() override { return nullptr; }
  // The cupola bone of a tank or armoured car (the truck's eye bone) once
  // the body has its model, else 2 m above the vehicle; the vehicle's
  // forward.
  void GetEye(Vec3* outPos, Vec3* outDir) override;
  AIKnownTarget* GetMarkerBTarget() { return markerBTarget; }
  AIKnownTarget* GetMarkerATarget() { return markerATarget; }
  AIKnownTarget* GetPassengerTarget() { return passengerTarget; }

  // ---- what the drive tasks ask: the passenger target's entity (999:
  // none); a tank's two target queries (the marker-B and the marker-A
  // target); where a target record of the entity lies and whether it is
  // seen there now.
  virtual uint32_t CurrentTargetId();
  virtual uint32_t FirstTargetId();
  virtual uint32_t SecondTargetId();
  virtual bool TargetPosition(uint32_t id, Vec3* out);
  virtual bool TargetVisible(uint32_t id);

  // The vehicle's id and class (999 and 0 without a vehicle).
  uint32_t VehicleId() const;
  uint16_t VehicleClass() const;
  AIVehicleSightSensor* Sight();

  AIVehicleBrain* ownerBrain;
  Entity* vehicle = nullptr;
  AIKnownTarget* markerBTarget = nullptr;
  AIKnownTarget* markerATarget = nullptr;
  AIKnownTarget* passengerTarget = nullptr;
  uint8_t markerATargetChanged = 0;
  uint32_t previousMarkerATargetId = 999;
  uint8_t spottedEventFired = 0;
  // The cupola (or eye) bone was found once: the eye stays on it.
  uint8_t eyeOnBone = 0;
};

// The marker targets of a tank or armoured car: each marker's shoot-at
// point (its named entity, the player nearest the vehicle, or the point
// itself), the missing ones from sight.
void AIVehicleTargeting_ChooseMarkerTargets(AIVehicleTargeting* t);
void AIVehicleTargeting_ChooseBothFromSight(AIVehicleTargeting* t);
void AIVehicleTargeting_ChoosePassengerTarget(AIVehicleTargeting* t);
