// Splines with a timing curve that turns elapsed time into travel along
// them: the GS2 spline (class 81), a route AI characters follow under their
// behaviour trees (it holds attached characters, may own a tree and passes
// selected messages on to them, like a GS2 node), and the lift spline (class
// 64), the track a lift runs along between two lift nodes.
//
//   float u = GS2Spline_FractionAt(s, t);   // x length: the distance reached
#pragma once
#include <cstdint>

#include "entity/engine_classes/nodes/spline_entity.h"
#include "entity/objects/lifts/lift_path.h"
#include "foundation/containers/list.h"

struct Curve;

constexpr uint16_t kGS2SplineClassId = 81;
constexpr uint16_t kLiftSplineClassId = 64;
constexpr uint32_t kGS2SplineVersion = 5;
constexpr uint32_t kLiftSplineVersion = 2;

constexpr uint32_t kGS2SplineFlagDefault = 0x20u;
constexpr uint32_t kGS2SplineFlagTree = 0x200u;
// The constant value of a new timing curve.
constexpr float kSplineTimingDefault = 1.75f;

class TimedSplineEntity : public SplineEntity {
 public:
  TimedSplineEntity(EntityGuid guid, uint16_t classId, uint32_t samples);
  ~TimedSplineEntity() override;
  // Replaces the curve by one read from the stream (range 0..1).
  void LoadTiming(ChunkReader* reader);
  // timingFlags, the curve, scale and duration.
  void SaveTiming(ChunkWriter* writer);

  uint32_t timingFlags = 0;
  Curve* timing = nullptr;  // owned
  float scale = 0.0f;
  float duration = 0.0f;
};

class GS2Spline : public TimedSplineEntity {
 public:
  GS2Spline(EntityGuid guid, uint16_t classId = kGS2SplineClassId);
  ~GS2Spline() override;
  bool HandleMessage(NetMessage* message) override;
  bool IsA(uint32_t cls) override { return cls == kGS2SplineClassId || SplineEntity::IsA(cls); }
  bool GetProperty(uint32_t nameHash, VariantPtr* out, const VariantPtr* argument) override;
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  uint32_t treeId = 0;
  List attached;  // GUIDs, newest first
};

class LiftSplineEntity;
// What the lifts see of a lift spline.
class LiftSplineView : public LiftSpline {
 public:
  bool IsRunning() override;
  float TravelTime() override;
  float Length() override;
  float TimeToPosition(float time) override;
  void Evaluate(float position, Vec3* outPosition, Quat* inOutRotation) override;
  LiftSplineEntity* owner = nullptr;
};

class LiftSplineEntity : public TimedSplineEntity {
 public:
  LiftSplineEntity(EntityGuid guid, uint16_t classId = kLiftSplineClassId);
  ~LiftSplineEntity() override;
  bool IsA(uint32_t cls) override { return cls == kLiftSplineClassId || SplineEntity::IsA(cls); }
  void Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;

  LiftSplineView view;
};

Entity* GS2Spline_Create(EntityGuid guid);
Entity* LiftSplineEntity_Create(EntityGuid guid);
GS2Spline* GS2Spline_FindById(EntityGuid guid);
LiftSplineEntity* LiftSpline_FindById(EntityGuid guid);
void GS2Spline_Attach(GS2Spline* spline, EntityGuid guid);
// The total length (0 without a segment).
float TimedSpline_Length(const TimedSplineEntity* spline);
// The fraction of the length reached after `time` seconds.
float GS2Spline_FractionAt(const GS2Spline* spline, float time);
float LiftSpline_FractionAt(const LiftSplineEntity* spline, float time);
// The lifts' path service over the lift nodes and lift splines.
void LiftSplines_InstallPathService();
LiftPathService* LiftSplines_PathService();
