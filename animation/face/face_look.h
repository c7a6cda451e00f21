// The face look modifier: after the pose is built it turns the eye bones by
// yaw and pitch (with vergence and the rig's side limits) and the lid bones
// with the gaze and by the lid closure, from the face rig's look rows. The
// face set writes its inputs every frame.
//
//   FaceLookModifier* look = FaceLookModifier_Construct(model, rigId);
//   look->yawInput = 0.5f;            // each frame, from the face set
//   ...the model's pose evaluation runs ModifyPose...
//   delete look;                      // leaves the model's lists
#pragma once
#include <cstdint>

#include "animation/model/model_instance.h"
#include "foundation/math/quat.h"

class FaceLookModifier : public ModelController {
 public:
  FaceLookModifier() = default;
  ~FaceLookModifier() override;
  void Update(float) override {}
  void ModifyPose(ModelInstance* instance, int32_t boneLimit) override;
  void OnOwnerDestroyed(ModelInstance*) override { model = nullptr; }

  ModelInstance* model = nullptr;
  uint32_t rigId = 0;
  Quat referenceRotation{0, 0, 0, 1};
  float weight = 1.0f;
  float yawInput = 0.0f;
  float pitchInput = 0.0f;
  float vergence = 0.0f;
  float closure = 0.0f;
  float lidBlend = 0.0f;
  float balance = 0.0f;
};

// Registers the modifier with both of the model's lists (when a model is
// given) and computes the reference rotation: the model-space bind rotation
// of the first look row's parent bone.
FaceLookModifier* FaceLookModifier_Construct(ModelInstance* model, uint32_t rigId);
// Turns the look rows' bones with index in [first, last] in the model's pose.
void FaceLookModifier_ModifyPose(FaceLookModifier* modifier, int32_t first, int32_t last);
// start moved toward target by t: start for t <= 0 or equal values, target
// for t >= 1, else the linear blend.
float FaceLook_Toward(float start, float target, float t);
