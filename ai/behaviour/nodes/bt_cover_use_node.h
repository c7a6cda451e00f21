// The cover-use leaf (118): keeps an actor busy at a cover point. It waits a
// randomised time, then steps out to one of the cover point's standing
// points (or, when the cover point allows it, holds at the cover point
// itself), holds, steps back and waits again. Stepping is a direct velocity
// command of 5 m/s that ends within 0.1 m of the goal or after 2 s. The node
// finishes (with success) only when the cover point goes away or offers
// neither a standing point nor the hold.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

enum BTCoverUseState : uint32_t {
  kCoverWaiting = 0,
  kCoverChoosing = 1,
  kCoverSteppingOut = 2,
  kCoverHolding = 3,
  kCoverHoldingAtCover = 4,
  kCoverSteppingBack = 5,
};

class BTCoverUseNode final : public BTLeafNode {
 public:
  BTCoverUseNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 0) {}
  bool Start() override;
  void Update(float dt) override;
  void Stop() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void SetState(uint32_t s);
  // Sends the velocity towards the goal; false once the step is over.
  bool Steer(const Vec3& goal);

  uint32_t coverGuid = kEntityGuidNone;
  float waitTime = 0.0f;
  float holdTime = 0.0f;
  uint32_t state = kCoverWaiting;
  float timer = 0.0f;
  uint32_t pointIndex = 0;
};

void BTCoverUseNode_Register();
