// The facing leaves: turn to (104) steers the body's facing towards a point,
// look at (112) sets the actor's orientation to face it, optionally keeping
// its up axis. Both repeat their command every update and, when the
// definition asks to finish when facing, are Done while the facing lies
// within the tolerance. A target and tolerance restored from saved state
// replace the definition's bindings (x or tolerance 1e30: none).
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_leaf_nodes.h"
#include "foundation/math/vec.h"

constexpr float kBTNotCached = 1e30f;
// NameHash("eyes"): the bone turn to measures from.
constexpr uint32_t kBTEyesBone = 0x002FBC62u;

class BTFacingNode : public BTLeafNode {
 public:
  BTFacingNode(BTInstance* instance, uint32_t type, uint32_t newest) : BTLeafNode(instance, type, newest) {}
  bool GetTarget(Vec3* out);
  // Degrees; look at clamps to [0, 180].
  bool GetTolerance(float* out);
  bool GetFinish(bool* out);

  Vec3 cachedTarget{kBTNotCached, 0.0f, 0.0f};
  float cachedTolerance = kBTNotCached;
  int32_t finishWhenFacing = -1;
};

class BTTurnToNode : public BTFacingNode {
 public:
  BTTurnToNode(BTInstance* instance, uint32_t type) : BTFacingNode(instance, type, 3) {}
  bool Start() override;
  void Update(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void Turn(const Vec3& point, float tolerance, bool finish);
};

class BTLookAtNode final : public BTFacingNode {
 public:
  BTLookAtNode(BTInstance* instance, uint32_t type) : BTFacingNode(instance, type, 5) {}
  bool Start() override;
  void Update(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // Sets the orientation; answers the dot of the old and new third columns.
  float Orient(const Vec3& point);

  int32_t keepUpright = -1;
};

void BTFacingNodes_Register();
