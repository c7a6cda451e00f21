// What animation needs of the cameras and of the scene renderer. The
// subsystems install their implementation at start-up; the defaults answer
// "absent": no active camera (full detail, distance weight 1), no per-frame
// model list, no ambient sampling. Tests install recording doubles.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ModelInstance;

class CameraService {
 public:
  virtual ~CameraService() = default;
  // The active camera's position, half field-of-view angle (radians) and
  // distance scale; false without one.
  virtual bool ActiveCamera(Vec3* /*position*/, float* /*halfFovAngle*/, float* /*distanceScale*/) { return false; }
  // The active camera's vertical field of view (radians); false without one.
  virtual bool VerticalFieldOfView(float* /*radians*/) { return false; }
};

class SceneService {
 public:
  virtual ~SceneService() = default;
  virtual void RemoveModel(ModelInstance* /*instance*/) {}
  // Clears the ambient-light coefficients and sets the constant terms.
  virtual void SetAmbientConstant(float /*r*/, float /*g*/, float /*b*/) {}
  // Runs the spatial point query that fills the ambient coefficients.
  virtual void PointQuery(ModelInstance* /*instance*/, const Vec3& /*point*/, bool /*refresh*/) {}
};

CameraService* CameraService_Get();
// Null restores the default.
void CameraService_Install(CameraService* service);
SceneService* SceneService_Get();
void SceneService_Install(SceneService* service);
