// Ribbon trails: a list of points drawn as a triangle strip behind a moving
// emitter, along the instance's path or a straight line, or behind every
// particle of a particle emitter (a per-particle set: one trail per particle
// slot, fed by that emitter). The vertices go into the frame's particle
// vertex buffer and draw with the particle material binding.
#pragma once
#include <cstdint>

#include "render/effects/base/effect_instance.h"

struct TrailDef;
class Spline;

// Trail definition flags.
enum : uint32_t {
  kTrailDistanceSpaced = 0x1,
  kTrailOffset = 0x2,
  kTrailNoise = 0x4,
  kTrailFaceCamera = 0x10,
  kTrailNearFade = 0x20,
  kTrailFarFade = 0x40,
  kTrailAgeParameter = 0x80,
  kTrailWave = 0x100,
  kTrailLine = 0x200,
  kTrailWidthWave = 0x400,
  kTrailPointParameter = 0x800,
  kTrailSmooth = 0x1000,
  kTrailAgeWhenStopped = 0x2000,
  kTrailEdgeFade = 0x4000,
  kTrailTinted = 0x8000,
  kTrailClearOnStop = 0x10000,
};

struct TrailPoint {
  float position[4];
  float side[4];  // zero: none given
};
static_assert(sizeof(TrailPoint) == 32, "a trail point is 32 bytes");

struct Trail {
  float age = 0.0f;       // in lifetimes
  float fraction = 0.0f;  // progress to the next point, in spacings
  float opacity = 1.0f;
  TrailPoint* ring = nullptr;  // owned
  uint32_t capacity = 0;
  uint32_t start = 0;
  uint32_t count = 0;
  uint32_t vertexStart = 0;
  uint32_t vertexCount = 0;  // written this frame
};

// Ring capacity: ceil(x) + 1, x = length / segmentLength (distance-spaced)
// or pointRate x duration, between 2 and 16384; a distance-spaced trail
// without a positive segment length holds 2.
uint32_t Trail_Capacity(const TrailDef* def);
void Trail_Reset(Trail* trail, const TrailDef* def);
void Trail_Free(Trail* trail);
// Point i, 0 the oldest.
TrailPoint* Trail_Point(Trail* trail, uint32_t i);
const TrailPoint* Trail_Point(const Trail* trail, uint32_t i);
// Appends a point, dropping the oldest when the ring is full.
void Trail_Push(Trail* trail, const Vec3& position, const Vec3& side);
// The live head moves to `position`; points are fixed behind it at the
// trail's spacing (dt: the step for time-spaced trails).
void Trail_AddHeadPoint(Trail* trail, const TrailDef* def, const Vec3& position, const Matrix3* rotation, float dt);
void Trail_SetPoints(Trail* trail, const TrailDef* def, const Vec3* points, uint32_t n);
void Trail_BuildAlongLine(Trail* trail, const TrailDef* def, const Vec3& start, const Vec3& direction, float length);
void Trail_BuildAlongSpline(Trail* trail, const TrailDef* def, const Spline* path);

class TrailEmitter : public EffectEmitter {
 public:
  TrailEmitter(EffectInstance* owner, uint32_t definitionId);
  ~TrailEmitter() override;
  void Place(const Vec3& at, const Matrix3& rotation, bool jump) override;
  bool IsLive() const override { return liveCount != 0; }
  void Start() override;
  void Update(float dt, float duration, bool visible) override;
  void Stop(bool immediate) override;
  uint32_t GetSortKey(uint32_t entryIndex) override;
  void Render() override;
  void AccumulateBounds(Aabb* box, float duration) override;
  bool GetRandomParticlePosition(Vec3* out, float secondsBack) override;
  TrailEmitter* AsTrailEmitter() override { return this; }
  void SetTrailPoints(const Vec3* points, uint32_t count) override;
  void SetElementsAlpha(float alpha) override;

  EffectInstance* owner;
  Trail* trails = nullptr;  // owned
  uint32_t trailCount = 0;
  uint32_t liveCount = 0;
  bool perParticle = false;
  bool built = false;
  float lastStep = 0.0f;
};

EffectEmitter* TrailEmitter_Create(EffectInstance* owner, uint32_t definitionId);
// The trail emitter behind a base pointer (null for any other kind).
TrailEmitter* TrailEmitter_From(EffectEmitter* emitter);
// Replaces the trails by n fresh ones, none live.
void TrailEmitter_AllocTrails(TrailEmitter* set, uint32_t n);
// Makes the set one trail per particle slot of a particle emitter.
void TrailEmitter_BindToParticles(TrailEmitter* set, uint32_t maxParticles);
void TrailEmitter_SetLiveCount(TrailEmitter* set, uint32_t n);
// A particle died: its trail goes last, the later ones move down.
void TrailEmitter_MoveTrailToEnd(TrailEmitter* set, uint32_t index);
// A particle was born in slot `index`: its trail restarts at `position`.
void TrailEmitter_ResetParticleTrail(TrailEmitter* set, uint32_t index, const Vec3& position);
void TrailEmitter_AddParticlePoint(TrailEmitter* set, uint32_t index, const Vec3& position);
// Claims and writes the vertices of trail `index` (2 per point).
void TrailEmitter_RenderTrail(TrailEmitter* set, uint32_t index);
// How long a particle's trail outlives it: the definition's lifetime capped
// at the particle's (`particleLife`), or that life with flag 1.
float TrailEmitter_ParticleTrailLife(const TrailEmitter* set, float particleLife);
