// The animation controller of a mounted gun: a base pose that differs when
// the turret is manned, yaw and pitch layers that swing the gun toward where
// its user aims, and the two one-shot animations of mounting and leaving.
#pragma once
#include <cstdint>

#include "foundation/geometry/easing.h"

class ModelInstance;
struct TurretBody;

class TurretAnimCtrl {
 public:
  explicit TurretAnimCtrl(TurretBody* owner);
  virtual ~TurretAnimCtrl();
  TurretAnimCtrl(const TurretAnimCtrl&) = delete;
  TurretAnimCtrl& operator=(const TurretAnimCtrl&) = delete;

  TurretBody* owner;
  float pitchFraction = 0.5f, yawFraction = 0.5f;
  uint32_t modelHash = 0;
  uint32_t useAnimA = 0, useAnimB = 0;
  uint32_t mannedPose = 0, idlePose = 0;
  uint32_t pitchAnim = 0, yawAnim = 0;
  uint32_t yawGroupId = 0, pitchGroupId = 0;
  uint32_t pitchAnimId = 0, yawAnimId = 0, poseAnimId = 0;
  ModelInstance* model = nullptr;  // the turret's, not owned
  // Held like the character's facing smoother: pointing forward, no turn
  // under way (identity rotation); reset at construction.
  DirectionBlend aimSmoother;
};

// Makes the model of the turret's rendered skeleton and hands it to the
// turret's render model (which owns it; refused, it is destroyed again), and
// reads the six animation hashes from the turret's blueprint (0 when absent).
void TurretAnimCtrl_Init(TurretAnimCtrl* t);
void TurretAnimCtrl_SetUp(TurretAnimCtrl* t);
uint32_t TurretAnimCtrl_PlayUseA(TurretAnimCtrl* t);
uint32_t TurretAnimCtrl_PlayUseB(TurretAnimCtrl* t);
bool TurretAnimCtrl_IsIdle(TurretAnimCtrl* t);
void TurretAnimCtrl_Update(TurretAnimCtrl* t, float dt);
// The fractions of a direction in the turret's frame, clamped by the arcs.
float TurretAnimCtrl_YawFraction(float x, float z, float yawLimit);
float TurretAnimCtrl_PitchFraction(float y, float pitchLimit);
