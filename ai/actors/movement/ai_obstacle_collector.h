// The obstacle collector each AI brain embeds: on its avoid timer it turns
// the physics bodies around its actor into avoidance records (`found`) for
// the path-following tasks. Vehicles push their own oriented boxes into the
// `shared` list of the characters in their way, so a character avoids a
// vehicle as the box it really is.
//
//   AIActorObstacleCollector collector(brain);
//   collector.Collect();                           // every 0.1 s
//   for (AvoidanceNode* n = collector.found.head; n; n = n->next) ...
#pragma once
#include <cstdint>

#include "ai/actors/movement/avoidance_list.h"
#include "physics/world/broadphase.h"

class AIActorBrain;
class AIVehicleBrain;
class BTInstance;
struct PhysicsBody;

class AIObstacleCollector {
 public:
  explicit AIObstacleCollector(BTInstance* brain) : owner(brain) {}
  AIObstacleCollector(const AIObstacleCollector&) = delete;
  AIObstacleCollector& operator=(const AIObstacleCollector&) = delete;
  // Clears both lists.
  virtual ~AIObstacleCollector();
  // The base collection: `found` made afresh from the bodies meeting the
  // search box, then the shared records of vehicles still there refreshed.
  virtual void Collect();
  virtual void ComputeSearchBox() {}
  virtual uint32_t CollisionMask() { return 0xFFFFFFFFu; }
  virtual bool IsOwnBody(int32_t /*bodyId*/) { return false; }

  Aabb searchBox{0, 0, 0, 0, 0, 0};
  AvoidanceList found;
  AvoidanceList shared;
  BTInstance* owner;

 protected:
  // The bodies of the last collection's query; kept (emptied) between
  // collections, so the next one reuses its nodes.
  BodyList bodies_;
};

// The collector of a soldier's brain: the box +-8 m around the agent, the
// character body's collision group with bit 0x20 (all bits without a body),
// its own body never listed.
class AIActorObstacleCollector : public AIObstacleCollector {
 public:
  explicit AIActorObstacleCollector(AIActorBrain* brain);
  void ComputeSearchBox() override;
  uint32_t CollisionMask() override;
  bool IsOwnBody(int32_t bodyId) override;

 private:
  // The character's physics body id the agent reports; -1 without one.
  int32_t BodyId();
};

// A vehicle's record for a character's collector: the entry of the same
// GUID takes its velocity, box and bounds; otherwise a copy is appended.
void AIObstacleCollector_ShareRecord(AIObstacleCollector* collector, const AvoidanceObstacle& record);

constexpr float kAIActorSearchHalfSize = 8.0f;
constexpr uint32_t kAIActorMaskExtra = 0x20u;

// ---- the collector of a vehicle's brain: only while the vehicle is driven
// (drive state 4) and has a physics body; the box 20 m beyond the body's
// extents about the vehicle, the body's collision group (all bits without
// one), the vehicle's own body never listed. After the collection the
// vehicle's box goes into the shared list of every AI character it
// overlaps.
class AIVehicleObstacleCollector : public AIObstacleCollector {
 public:
  explicit AIVehicleObstacleCollector(AIVehicleBrain* brain);
  void Collect() override;
  void ComputeSearchBox() override;
  uint32_t CollisionMask() override;
  bool IsOwnBody(int32_t bodyId) override;

 private:
  uint32_t VehicleId();
};

// The avoidance record of a physics body as the collection makes it.
AvoidanceObstacle AIObstacleCollector_RecordOfBody(const PhysicsBody* body);

constexpr float kAIVehicleSearchMargin = 20.0f;
constexpr uint32_t kAIVehicleDrivenState = 4;
