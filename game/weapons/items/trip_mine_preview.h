// The trip mine's wire preview: the bone controller that stretches the wire
// model from its root to the end point.
//
//   TripMineWireStretch* s = new TripMineWireStretch(wire);   // joins the wire's pose modifiers
//   s->end = Vec3{0, 0, 3};                                   // in the wire model's frame
#pragma once
#include "animation/model/model_instance.h"

// After each pose build the wire model's last bone goes to `end`, a point in
// the wire model's frame; the bones before it keep their pose.
class TripMineWireStretch : public ModelController {
 public:
  explicit TripMineWireStretch(ModelInstance* wire);
  ~TripMineWireStretch() override;  // leaves the wire's pose modifiers
  void ModifyPose(ModelInstance* instance, int32_t boneLimit) override;
  ModelInstance* wire;
  Vec3 end{0, 0, 0};
};
