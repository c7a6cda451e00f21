// What the game asks of the dissolve and X-ray plane probes of models a
// cutscene and the effects drive; the game entities library answers it. The
// null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesPlaneProbes {
 public:
  virtual ~GameEntitiesPlaneProbes() = default;
  // The plane test of a model's plane-effect record, and stopping the record.
  virtual bool PlaneProbe_Check(PlaneProbe* /*record*/) { return false; }
  virtual void PlaneEffect_Stop(PlaneProbe* /*record*/) {}
  // ---- the X-ray render state a cutscene character holds and drives
  // between two bones: a plane probe made for a model (the null default
  // makes none, so nothing is driven; freed by PlaneEffect_Stop and
  // PlaneProbe_Destroy), and the fields the cutscene sets on it.
  virtual PlaneProbe* PlaneProbe_CreateForModel(ModelInstance* /*model*/) { return nullptr; }
  virtual void PlaneProbe_SetFirstPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetSecondPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetSecondValue(PlaneProbe* /*probe*/, float /*value*/) {}
  virtual void PlaneProbe_SetActive(PlaneProbe* /*probe*/, bool /*active*/) {}
  virtual void PlaneProbe_SetOrigin(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetDirectionPoint(PlaneProbe* /*probe*/, const Vec3& /*point*/) {}
  virtual void PlaneProbe_SetRotation(PlaneProbe* /*probe*/, const Matrix3& /*rotation*/) {}
  virtual void PlaneProbe_SetFirstValue(PlaneProbe* /*probe*/, float /*value*/) {}
  virtual void PlaneProbe_SetModel(PlaneProbe* /*probe*/, ModelInstance* /*model*/) {}
  // ---- Effects: a model's dissolve controller drawn (queued for the
  // renderer's second pass; the null default draws nothing) and freed
  // after PlaneEffect_Stop.
  virtual void PlaneProbe_QueueDraw(PlaneProbe* /*probe*/, ModelInstance* /*model*/) {}
  virtual void PlaneProbe_Destroy(PlaneProbe* /*probe*/) {}
};

GameEntitiesPlaneProbes* GameEntitiesPlaneProbes_Get();
void GameEntitiesPlaneProbes_Install(GameEntitiesPlaneProbes* service);
