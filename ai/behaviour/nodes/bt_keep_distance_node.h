// The keep-distance leaf (102): keeps the actor within a loose band around a
// target entity through a move node child. Too close it backs off, too far
// it walks up; inside the band it waits 5 to 15 s looking at the target,
// then takes up a new place in a random direction around it. The preferred
// distance is drawn anew in [min + 0.3 (max - min), min + 0.7 (max - min)).
// It never finishes by itself; it fails when the target cannot be located
// or a path cannot be had.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/vec.h"

enum BTKeepDistanceState : uint32_t {
  kKeepWait = 0,
  kKeepApproach = 1,
  kKeepWalk = 2,
  kKeepBackOff = 3,
  kKeepReposition = 4,
};

class BTKeepDistanceNode final : public BTLeafNode {
 public:
  BTKeepDistanceNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 2) {}
  bool Start() override;
  void Update(float dt) override;
  void Stop() override;
  void PostLoad() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  void SetBand(float min, float max);
  // The definition's band; false when a bound limit is not a float (the
  // defaults 5 and 10 stand then, and for a definition of another class).
  bool ReadBand(float* min, float* max);
  bool GetTargetPoint(Vec3* out);
  uint32_t ComputeZone(const Vec3& target);
  void SetState(uint32_t s);
  void Reposition();
  void SetSpeedScale();
  void Fail();

  uint32_t targetGuid = kEntityGuidNone;
  float minDistanceSq = 0.0f;
  float maxDistanceSq = 0.0f;
  float preferredDistance = 0.0f;
  float tolerance = 0.0f;
  uint32_t state = kKeepWait;
  float timer = 0.0f;
  BTNode* moveChild = nullptr;
  uint32_t zone = 2;
  Vec3 lastTarget{0.0f, 0.0f, 0.0f};
};

void BTKeepDistanceNode_Register();
