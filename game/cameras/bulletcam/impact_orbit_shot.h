// The hit-phase shot that circles the hit point around the vertical axis
// through the widest arc clear of the world, with an optional close-up
// window in the middle of the shot with its own time scale, bullet spin,
// field of view, camera distance and orbit speed.
//
//   ImpactOrbitShot shot;
//   shot.Load(hit);          // a window not spanning the pass through the body is dropped
//   if (shot.Prepare(path, 0, last, false)) shot.Start();
#pragma once
#include <cstdint>

#include "game/cameras/bulletcam/impact_shot.h"

class ImpactOrbitShot : public ImpactShot {
 public:
  ImpactOrbitShot();
  uint32_t TypeHash() const override { return kShotImpactOrbit; }
  void Start() override;
  bool Update(float* step) override;
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void GetXRayView(Vec3* reference, Vec3* focus, Matrix3* frame, float* strength) override;
  void GetXRayPiece(Vec3* point, Matrix3* frame, float* weight) override;
  float TimeScale() override;
  float SpinRate() override;
  float FieldOfView() override;
  void Load(const AttribSet* blueprint) override;

  float orbitSpeed = 0.0f;  // radians per second
  float orbitSweep;
  float minimumArc = 0.0f;
  float closeUpStart = 0.0f, closeUpEnd = 0.0f;
  float closeUpTimeScale = 0.0f;
  float closeUpPathStart = 0.0f, closeUpPathEnd = 0.0f;
  float closeUpSpinRate = 0.0f;
  float closeUpFovStart, closeUpFovEnd;
  float closeUpOffsetStart = 0.0f, closeUpOffsetEnd = 0.0f;
  float closeUpOrbitSpeed = 0.0f;
  float fovAtCloseUpStart = 0.0f, offsetAtCloseUpStart = 0.0f;
  float orbitAngle = 0.0f;
  Vec3 orbitDirection{0, 0, 1};
  Vec3 orbitCentre{0, 0, 0};
  uint8_t turnPositive = 1;
};

void ImpactOrbitShot_Load(ImpactOrbitShot* shot, const AttribSet* blueprint);
// The window holds time (its end beyond its start by more than 0.00001).
bool ImpactOrbitShot_HasWindow(const ImpactOrbitShot* shot);
