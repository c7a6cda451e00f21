// What animation needs of the cameras and of the scene renderer. The
// subsystems install their implementation at start-up; the defaults answer
// "absent": no active camera (full detail, distance weight 1), no per-frame
// model list, no ambient sampling. Tests install recording doubles.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ModelInstance;
struct Matrix3;

class CameraService {
 public:
  virtual ~CameraService() = default;
  // The active camera's position, half field-of-view angle (radians) and
  // distance scale; false without one.
  virtual bool ActiveCamera(Vec3* /*position*/, float* /*halfFovAngle*/, float* /*distanceScale*/) { return false; }
  // The fly camera, the fixed camera or photo mode is on.
  virtual bool FreeCameraActive() { return false; }
  // Camera shakes: pause or resume all, and one step of the shakes.
  virtual void CameraShake_PauseAll(bool /*paused*/) {}
  virtual void CameraShake_Step() {}
  // The current camera's transform (false without one), and moving it (its
  // frustum follows the position).
  virtual bool CurrentCameraTransform(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  virtual void SetCameraPosition(const Vec3& /*position*/) {}
  virtual void SetCameraOrientation(const Matrix3& /*orientation*/) {}
};

class SceneService {
 public:
  virtual ~SceneService() = default;
  virtual void RemoveModel(ModelInstance* /*instance*/) {}
  // Clears the ambient-light coefficients and sets the constant terms.
  virtual void SetAmbientConstant(float /*r*/, float /*g*/, float /*b*/) {}
  // Runs the spatial point query that fills the ambient coefficients.
  virtual void PointQuery(ModelInstance* /*instance*/, const Vec3& /*point*/, bool /*refresh*/) {}
  // The screen fade: states 0 none, 1 fade-out that holds, 2 fade-in, 3
  // faster fade-in. Null: no fade ever runs and a fade counts as done.
  virtual void ScreenFade_Start(int32_t /*state*/, float /*seconds*/, uint32_t /*colour*/, uint8_t /*alpha*/,
                                bool /*unscaledTime*/) {}
  virtual void ScreenFade_Step() {}
  virtual bool ScreenFade_IsDone() { return true; }
  virtual bool ScreenFade_Running() { return false; }
  virtual int32_t ScreenFade_State() { return 0; }
  // Per-frame counters and the 3-D scene's draw mark.
  virtual void BeginSceneFrame() {}
};

CameraService* CameraService_Get();
// Null restores the default.
void CameraService_Install(CameraService* service);
SceneService* SceneService_Get();
void SceneService_Install(SceneService* service);
