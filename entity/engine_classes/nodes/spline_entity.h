// SplineEntity (class 59): a node carrying an oriented curve between two end
// nodes, with events along its length whose message scripts run when a
// follower passes them. Distances along the curve are the foundation's
// Spline_PointAtDistance / Spline_TangentAtDistance on `curve`.
#pragma once
#include "entity/engine_classes/nodes/node.h"
#include "foundation/spatial/oriented_spline.h"

constexpr uint16_t kSplineClassId = 59;
constexpr uint32_t kSplineVersion = 7;
constexpr uint32_t kSplineEventBackward = 0x1u;

struct SplineEvent {
  float distance = 0.0f;
  uint16_t script = 0xFFFF;  // index into the level's message scripts
  uint32_t eventFlags = 0;   // bit 0: fired when travelling towards the start
};

class SplineEntity : public Node {
 public:
  SplineEntity(EntityGuid guid, uint16_t classId = kSplineClassId);
  ~SplineEntity() override;
  bool IsA(uint32_t cls) override { return cls == kSplineClassId || Node::IsA(cls); }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // Point, and the orientation when asked for, at a fraction of the length.
  virtual void SampleAtFraction(float fraction, Vec3* point, Quat* orientation);

  OrientedSpline curve;
  EntityGuid startNode = kEntityGuidNone;
  EntityGuid endNode = kEntityGuidNone;
  SplineEvent* events = nullptr;  // owned
  uint32_t eventCount = 0;
};

Entity* SplineEntity_Create(EntityGuid guid);
// Runs the message script of an event (nothing for none, an index past the
// events or a script past the level's table), the spline as subject.
void Spline_RunEventScript(SplineEntity* spline, uint32_t eventIndex);
