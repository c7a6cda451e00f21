// BTNodeRoamNode (category-100 type 101): visits, one after another, random
// free nodes linked from an engine Node entity, walking to each through a
// move node child (runtime type 5). The node it walks to stays reserved
// while it goes there and the 5 s it stays; then it looks every second for
// the next free one. It never finishes by itself. Start only records the
// Node (the binding `node`): the walk begins when SetState (1) is called or
// a saved walk is restored.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "foundation/ids/entity_ids.h"

enum BTRoamState : uint32_t {
  kRoamIdle = 0,
  kRoamLooking = 1,
  kRoamStaying = 2,
  kRoamWalking = 3,
};

class BTNodeRoamNode final : public BTLeafNode {
 public:
  BTNodeRoamNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 2) {}
  bool Start() override;
  void Tick(float dt) override;
  void Stop() override;
  void PostLoad() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  // Leaves the current state (releasing the reserved node and the move
  // child as the states need) and enters s; entering kRoamWalking walks to
  // the linked node (999 none).
  virtual void SetState(uint32_t s, uint32_t linkedNode);

  uint32_t nodeGuid = kEntityGuidNone;
  uint32_t usedNodeGuid = kEntityGuidNone;
  uint32_t state = kRoamIdle;
  float timer = 0.0f;
};

void BTRoamNode_Register();
