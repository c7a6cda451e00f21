// The soldier's turn-to (104): the engine's turn-to with the brain in actor
// mode 1 while it runs, and a target within 0.5 m (horizontally) of the
// soldier's eyes, or of his muzzle while his weapon is raised, replaced by
// a point 2 m beyond it, so that a target at his feet still gives a
// steady direction.
//
//   BTNode* turn = AIActorTasks_CreateAt(104, memory, brain);
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_facing_nodes.h"

constexpr uint32_t kGameTurnToVersion = 1000;

class BTGameTurnToNode final : public BTTurnToNode {
 public:
  BTGameTurnToNode(BTInstance* instance, uint32_t type) : BTTurnToNode(instance, type) {}
  // A record whose first word is below 1000 is the engine's (the game's
  // fields keep their values); otherwise {1000, the engine record,
  // adjusted, lastTarget, substitute}, any other game version ending the
  // read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;
  // The eyes, or the muzzle moved back one unit (x and z) while the weapon
  // is raised.
  Vec3 ReferencePoint();
  // Replaces a target too near the reference point by its substitute;
  // false when no direction can be formed.
  bool AdjustTarget(const Vec3& reference, Vec3* target);

  uint8_t adjusted = 0;
  Vec3 lastTarget{0, 0, 0};
  Vec3 substitute{0, 0, 0};

 private:
  bool TurnStep();
};
