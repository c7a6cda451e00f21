// Conditions on geometry: two points inside, between or outside sphere or
// vertical cylinder bounds (904), the actor facing a point or a rotation's
// direction within an angle (913), a point within an angle of the view from
// the actor's eyes (918), and two points seeing each other by the
// visibility ranges stored with the level's waypoints (921). y is up for
// every height test; angles are degrees, clamped to 0..180.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_world_condition.h"

// shape 0 a sphere, any other a cylinder (1 with its half heights, others
// with heights 0); band 0 inside, 1 between the bounds, 2 outside.
class BTDistanceDef final : public BTWorldConditionDef {
 public:
  BTDistanceDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTDistanceDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam pointA;
  int32_t shape = 0;
  int32_t band = 0;
  BTParam radius;
  BTParam halfHeight;
  BTParam outerRadius;
  BTParam outerHalfHeight;
  BTParam pointB;
};

class BTFacingDef final : public BTWorldConditionDef {
 public:
  BTFacingDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTFacingDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t targetIsRotation = 0;
  BTParam target;
  BTParam angle;
  uint8_t horizontal = 1;
};

class BTInViewDef final : public BTWorldConditionDef {
 public:
  BTInViewDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTInViewDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam position;
  BTParam angle;
};

class BTNavVisibleDef final : public BTWorldConditionDef {
 public:
  BTNavVisibleDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTNavVisibleDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam positionA;
  BTParam positionB;
  BTParam useDirection;
};

class BTDistanceNode final : public BTWorldConditionNode {
 public:
  BTDistanceNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 3) {}
  bool Test(uint32_t reason) override;
  // Older states held copies of the fields: read and dropped.
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTFacingConditionNode final : public BTWorldConditionNode {
 public:
  BTFacingConditionNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
};

class BTInViewNode final : public BTWorldConditionNode {
 public:
  BTInViewNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
};

class BTNavVisibleNode final : public BTWorldConditionNode {
 public:
  BTNavVisibleNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
};

// The name hash of the eyes bone, whose position the view starts from.
constexpr uint32_t kBTEyesBoneHash = 0x002FBC62u;
// The owner's position property, which old distance conditions measured to.
constexpr uint32_t kBTPositionPropertyKey = 0x02A6AF24u;

void BTSpatialConditions_Register();
