// The category-100 leaves that move the actor through a move node child
// (runtime type 5): 117 walks away from a point, which may itself move,
// until the actor is farther than a radius; 107 walks to a point displaced
// by a random horizontal offset and ends with the walk's result; 105
// wanders inside a circle around a centre, waiting a drawn time between
// walks, and never ends by itself.
//
//   117 move away: position, radius.   107 move near: position, minOffset,
//   maxOffset, arrivalRadius.          105 wander: centre; radius, waitMin,
//   waitMax (the bindings and fields of BTActionDef).
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "foundation/math/vec.h"

class BTMoveNode;

enum BTMoveLeafState : uint32_t {
  kMoveLeafIdle = 0,
  kMoveLeafRequested = 1,
  kMoveLeafMoving = 2,
};

class BTMoveAwayNode final : public BTLeafNode {
 public:
  BTMoveAwayNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 1) { flags |= kBTNodeTickOnDone; }
  bool Start() override;
  void Update(float dt) override;
  void Tick(float dt) override;
  void Stop() override;
  void PostLoad() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  // False (and the node failed) when the path cannot be asked for.
  bool Replan(const Vec3& point);
  bool IsAway();
  bool CheckPosition(bool force);
  void Fail();

  float radiusSq = 100.0f;
  BTMoveNode* moveChild = nullptr;
  Vec3 avoidPoint{0.0f, 0.0f, 0.0f};
  uint32_t moveState = kMoveLeafIdle;
};

class BTMoveNearNode final : public BTLeafNode {
 public:
  BTMoveNearNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 6) { flags |= kBTNodeTickOnDone; }
  bool Start() override;
  void Update(float dt) override;
  void Stop() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  void ApplyOffset();
  void RequestPath();
  void Fail();

  uint32_t moveState = kMoveLeafIdle;
  Vec3 destination{0.0f, 0.0f, 0.0f};
  float minOffset = 0.0f;
  float maxOffset = 0.0f;
};

enum BTWanderMode : uint32_t {
  kWanderWaiting = 0,
  kWanderWandering = 1,
  kWanderReturning = 2,
};

class BTWanderNode final : public BTLeafNode {
 public:
  BTWanderNode(BTInstance* instance, uint32_t type) : BTLeafNode(instance, type, 2) {}
  bool Start() override;
  void Update(float dt) override;
  void Stop() override;
  void PostLoad() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;

  void SetMode(uint32_t m);
  void DrawWait();
  // A walk out of a drawn radius around the actor, tethered to the circle.
  bool Wander();
  // A walk back to the centre.
  bool Return();
  bool IsInside();

  Vec3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float waitMin = 0.0f;
  float waitMax = 0.0f;
  uint32_t mode = kWanderWaiting;
  float elapsed = 0.0f;
  float waitTime = 0.0f;
  uint32_t inside = 0;
};

// The first child of type 5 (the first child, then its siblings).
BTMoveNode* BTMovement_FindMoveChild(BTNode* node);
void BTMovementNodes_Register();
