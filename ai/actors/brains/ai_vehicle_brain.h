// The AI vehicle brain: the behaviour-tree instance that drives and fires
// an AI vehicle or turret. Much smaller than a soldier's brain: no values
// or facing of its own, a targeting object made for vehicles, an obstacle
// collector, a path filter and a small factory of driving and gunnery
// tasks. Its gun tasks read the forced shoot-at markers, the fire pauses
// and the targeting memories held here; its drive task hands the driving
// to a movement child with the drive flag.
//
//   AIVehicleBrain brain(agent);          // agent: the vehicle's engine agent
//   brain.Init();                         // the targeting object
//   brain.StartUpdates();                 // sense 0.5 s, avoid 1.0 s
#pragma once
#include <cstdint>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_waypoint_filter.h"
#include "ai/actors/movement/ai_obstacle_collector.h"
#include "ai/behaviour/core/bt_instance.h"
#include "game/flow/game_message_kinds.h"

class AIVehicleTargeting;
class Entity;

class AIVehicleBrain : public BTInstance {
 public:
  explicit AIVehicleBrain(BTOwner* owner) : BTInstance(owner) {}
  // Deletes the targeting object; the collector's lists go with it.
  ~AIVehicleBrain() override;

  // The gun tasks' forced shoot-at points are the markers below (A for the
  // main and second guns, B for the machine gun); their target memories
  // the targeting's marker-A (else passenger) and marker-B records, and the
  // targeting's markerATargetChanged the changed-target byte they clear
  // once they announced the target.
  // The current target as the vehicle reads it (source 999: none), taken
  // from the targeting's marker-A (else passenger) record at each sense tick.
  AIPerceptionMemory target;
  // The pause before each main-gun shot lies in [min, max) seconds.
  float minFirePause = 0.0f;
  float maxFirePause = 0.0f;
  // The drive flag the movement child (kind 5) of a tank's drive task gets.
  uint8_t driveFlag = 1;

  // ---- the brain's life and tasks (ai_vehicle_brain.cpp). In the
  // instance's terms Init is the brain's Start, Shutdown its Stop,
  // ApplySettings its ApplyTuning, StartUpdates and StopUpdates its timers.
  // Makes and initialises the targeting object.
  void Init() override;
  // The base stop (disable, timers, every tree popped), then the targeting
  // object stops.
  void Shutdown(NetMessage* message) override;
  // The targeting object's tuning, then the two distance scores.
  void ApplySettings(const AttribSet* settings) override;
  // Version 3: the instance's record, the saved target, marker A. Version 2
  // has no marker; other versions read nothing after the record. False when
  // the stream ran short (the brain's fields are then as they were).
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The base think timer, then AITimersSense (0.5 s: UpdateTargeting) and
  // AITimersAvoid (1.0 s: the obstacle collection), each registered once.
  void StartUpdates() override;
  void StopUpdates() override;
  // 32779 to the targeting object; 32799 {GUID, flag} sets marker A (flag
  // set) or B; the rest to the base. The AI runs on the machine that owns
  // the game state: the brain's own messages from elsewhere are refused,
  // shorter than their fields dropped.
  bool HandleMessage(NetMessage* message) override;
  // The path filter as it stands (never refreshed: without a character the
  // anchor rule never applies).
  const WaypointFilter* GetNavFilter() override { return &pathFilter; }
  // The vehicle tasks: 5 drives (by the vehicle's class), 6 to 9 none, 1018
  // the gun task header, 1022, 1024 and 1033 the gunnery tasks; others from
  // the engine's factory. No buffer, no task.
  uint32_t GetNodeSize(uint32_t runtimeType) override;
  BTNode* CreateNodeAt(uint32_t runtimeType, void* memory) override;
  // The targeting object (made once, initialised at every start) and its
  // update, the sense timer's work.
  virtual void CreateTargeting();
  virtual void UpdateTargeting();
  // The avoid timer's work.
  virtual void CollectObstacles() { obstacles.Collect(); }
  // The brain's vehicle (VehicleRegistry_Find of the owner's id; null: gone).
  Entity* Vehicle();

  AIVehicleTargeting* targeting = nullptr;
  AIVehicleObstacleCollector obstacles{this};
  int32_t avoidTimerId = -1;
  AIWaypointFilter pathFilter;
  int32_t targetingTimerId = -1;
  uint32_t savedTargetId = 999;
  // The SHOOTAT points the gunners aim at; B is not saved.
  uint32_t markerIdA = 999;
  uint32_t markerIdB = 999;
  float scoreNear = 1.0f;
  float scoreFar = 2.0f;
  // The GS2 node the vehicle stands at or last left (999: none); the drive
  // tasks start there and write it when they leave a spline.
  uint32_t currentNodeId = 999;
  // The targeting is initialised again (its vehicle found, its sight
  // configured from the vehicle's blueprint). A vehicle has no walker: the
  // GS2 node the instance's record hands the walker is the node its drive
  // starts at (the current node, unless the brain already stands at one);
  // then the trees as for any instance.
  void Begin() override;
  // The heading the drive tasks ask of the vehicle (its facing goal), which
  // the vehicle's agent reads; the velocity goes to the owner as for any
  // instance.
  void SetActorFacing(const Vec3& direction, const BTCommandPriority& /*request*/) override { headingGoal = direction; }
  void GetFacingTarget(Vec3* out) override { *out = headingGoal; }
  Vec3 headingGoal{0, 0, 1};
  // The tank's signed turn rate while it turns on the spot (the tank drive
  // task writes it, the vehicle reads it).
  float steering = 0.0f;
};

constexpr uint32_t kAIVehicleBrainVersion = 3;
constexpr uint16_t kAIMessageShootAtMarker = kGameMsgAIShootAtMarker;
constexpr uint32_t kAIVehicleScoreNearKey = 0x34fdaa02u;
constexpr uint32_t kAIVehicleScoreFarKey = 0x9edc4630u;
// The vehicle classes.
constexpr uint16_t kVehicleClassTruck = 32790;
constexpr uint16_t kVehicleClassTank = 32791;
constexpr uint16_t kVehicleClassPassengerCar = 32797;
constexpr uint16_t kVehicleClassArmouredCar = 32798;
