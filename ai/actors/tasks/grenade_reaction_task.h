// The grenade reaction (1031): a monitor that watches the brain's stimulus
// memory for a live grenade closer than 15 m, then has the soldier face it
// when it lies behind, shout, run from it along a path that leads away, or
// else cower in place, and look around once it is gone. It never finishes
// on its own.
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

class WaypointQueryNode;

// The phases; 8 is watching.
enum : uint32_t {
  kGrenadeFace = 0,
  kGrenadePlan = 3,
  kGrenadeCower = 4,
  kGrenadeStartRun = 5,
  kGrenadeRunning = 6,
  kGrenadeLookAround = 7,
  kGrenadeWatching = 8,
};
// The stimulus kind of a perceived grenade.
constexpr uint32_t kGrenadeStimulusKind = 0x10005u;

class BTGrenadeReactionNode final : public BTGameTaskNode {
 public:
  BTGrenadeReactionNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'B') {}
  // Version 2 written: {2, 0, bound state, phase, grenadeId, fleeDirection};
  // versions 1 (without the direction) and 2 read, others skipped.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;
  // The queries go back to the navigation.
  ~BTGrenadeReactionNode() override;
  // Back to watching: no grenade, no move child, no queries.
  void Reset();

  uint32_t phase = kGrenadeWatching;
  uint32_t grenadeId = kEntityGuidNone;
  float facingTimer = 0.0f;
  WaypointQueryNode* fleeQuery = nullptr;
  WaypointQueryNode* avoidQuery = nullptr;
  Vec3 fleeDirection{0, 0, 0};

 private:
  bool Step(float dt);
  void Say();
  void PostReactionMove();
  void PostLookAround();
  void PostReactionStop();
};
