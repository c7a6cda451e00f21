// The phase cycle (2000): up to six registry trees run as numbered phases,
// an opening phase (1), a loop of four (2 -> 3 -> 4 -> 5 -> 2) and a closing
// phase (6) that every failure inside the loop and every interrupt leads
// to. The node makes its phase trees itself when it is bound.
//
//   phase: 1    2    3    4    5    6
//   tree:  w1   w3   w4   w6   w5   w2
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_composite_nodes.h"
#include "foundation/ids/entity_ids.h"

constexpr uint32_t kBTPhaseNone = 7;  // no pending phase

class BTPhaseCycleNode final : public BTCompositeNode {
 public:
  BTPhaseCycleNode(BTInstance* instance, uint32_t type) : BTCompositeNode(instance, type, 0) {}
  // Instantiates the six trees as children, in the order w1 to w6; a tree
  // that already runs above this node (or is being made for it) is refused.
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override;
  bool Start() override;
  // A loaded node without children makes its phase trees again.
  void PostLoad() override;
  void Tick(float dt) override;
  bool CanInterrupt() override { return currentPhase == 0; }
  // To the closing phase, or out at once while reacting to a grenade.
  void RequestInterrupt() override;
  void SuspendTree() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  // The child that runs a phase (null: the phase is empty).
  BTNode* PhaseChild(uint32_t phase);
  void Enter(uint32_t phase);
  void Advance(bool failed);
  // Starts phases until one runs or the node is through. One call stops on
  // reaching phase 2 a second time (a loop whose phases all finish at once
  // goes on at the next tick instead of without end).
  void RunPhases();

  uint32_t currentPhase = 0;
  uint32_t pendingPhase = kBTPhaseNone;
  uint32_t subjectId = kEntityGuidNone;
  uint32_t subjectClass = 56;
};
