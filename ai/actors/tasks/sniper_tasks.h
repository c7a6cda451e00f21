// The sniper-point tasks: watching from the brain's sniper point, looking
// round its sectors (1027), and sniping from it (1028): tracking the
// brain's target, choosing the posture by the target's elevation, shooting
// through a child shooting task (1002) and moving to a linked point once
// the shots run out or only a linked point sees the target. Both find the
// point by its id at every use: a point destroyed between ticks ends them.
//
//   BTNode* snipe = BTNode_AddChild(parent, 1028);   // at brain->sniperPointId
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

struct SniperPointView;

// Posture index of a Character posture (0 -> 1, 1 -> 2, other -> 0) and
// the posture of an index (0 -> 2, 1 -> 0, 2 -> 1).
uint32_t SniperTasks_IndexOfPosture(uint32_t posture);
uint32_t SniperTasks_PostureOfIndex(uint32_t index);

// What both tasks share: the point in use, the look slot and the posture.
class BTSniperPointTask : public BTGameTaskNode {
 public:
  BTSniperPointTask(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // The point in use (false: gone or not usable).
  bool UsablePoint(SniperPointView* out);
  // The slot along the Character's facing at its index, else along the
  // point's own facing at indices 2, 1, 0; false while no slot is chosen.
  bool FindAnySlot();
  // Faces lookDirection, takes the chosen slot and the desired index.
  void TakeSlot();
  void ApplyPosture();
  // A new look slot and direction; false when there is none.
  bool LookAround();
  Vec3 Eyes();

  uint32_t slot = 8;
  uint32_t candidateSlot = 8;
  uint32_t postureIndex = 3;
  uint32_t desiredPostureIndex = 3;
  uint32_t sniperPointId = kEntityGuidNone;
  float lookTimer = 0.0f;
  Vec3 lookDirection{0, 0, 0};
};

class BTWatchFromSniperPointNode final : public BTSniperPointTask {
 public:
  using BTSniperPointTask::BTSniperPointTask;
  bool Start() override;
  void Update(float dt) override;
};

class BTSnipeFromSniperPointNode final : public BTSniperPointTask {
 public:
  using BTSniperPointTask::BTSniperPointTask;
  // {1, mode, 0, bound state}; versions 0 and 1 read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  bool Start() override;
  void Stop() override;
  void Tick(float dt) override;
  bool ChoosePosition();
  // May change desiredPostureIndex by the target's elevation seen from the
  // muzzle (not within 5 s of the last change).
  void ChoosePosture(uint32_t target, uint32_t index);
  void TargetStep();
  void LookStep(float dt);
  void ShootStep();
  void RelocationCheck();
  void RelocationStep();
  // False when entering mode 1 failed (the node then has failed).
  bool SwitchMode(uint32_t next);

  uint32_t mode = 0;  // 0 at the point, 1 moving to another
  uint32_t relocateTargetId = kEntityGuidNone;
  uint32_t targetId = kEntityGuidNone;
  float targetMemory = 0.0f;
  float postureCooldown = 0.0f;
  float relocateTimer = 0.0f;

 private:
  bool TargetPosition(uint32_t target, Vec3* out);
  void NewShots();
};
