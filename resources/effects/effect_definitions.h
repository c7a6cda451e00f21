// What an effect template's entries draw: the emitter definition
// (`EmitterDef`, "FXST": how particles are born and move), the particle
// definition (`ParticleDef`, "FXPT": how each particle looks and lives) and
// the trail definition (`TrailDef`, "FXTT": how a ribbon is built), with the
// texture-frame table that particles and trails share and its lookups.
// A new record holds its defaults; the readers fill it from a chunk payload
// of a given version. The records live in the asset stores of
// fx_templates.h.
//
//   ParticleDef* p = new ParticleDef;
//   if (!ParticleDef_Read(p, reader, version)) ParticleDef_Destroy(p);
//   const TextureFrame* f = FrameTable_Find(&p->frames, age, p->lifetime, 0);
#pragma once
#include <cstdint>

#include "foundation/streams/curve.h"

class Allocator;
class ChunkReader;

// One texture rectangle from (ua, va) to (ub, vb), shown from `startTime`
// (a fraction of the life) on.
struct TextureFrame {
  float ua = 0.0f, va = 0.0f, ub = 0.0f, vb = 0.0f;
  float startTime = 0.0f;
};

// The texture and frame block of particles and trails.
struct FrameTable {
  uint32_t blendMode = 1;
  // The streaming-texture slot of the named texture; -1 for an empty or
  // unknown name, -2 before loading.
  int32_t texture = -2;
  TextureFrame* frames = nullptr;
  uint32_t frameCount = 0;
  uint32_t frameCapacity = 0;
  Allocator* allocator = nullptr;  // null: the aligned heap
  float frameRate = 1.0f;          // frames per second of particle life
  bool loopFrames = false;
  bool framesByRate = false;
  bool crossfadeFrames = false;
  bool randomStartFrame = false;

  FrameTable() = default;
  ~FrameTable();
  FrameTable(const FrameTable&) = delete;
  FrameTable& operator=(const FrameTable&) = delete;
};

struct EmitterDef {
  Curve speed;
  Vec3Curve direction;
  Curve speedVariance;
  Vec3Curve spread;
  Curve rate;
  Curve spawnChance;
  Curve acceleration;
  Curve noise;
  float accelDirection[3] = {0.0f, 0.0f, 0.0f};
  uint32_t particleDefId = 0;
  float duration = 1.0f;
  float drag = 0.0f;
  float bounce = 0.5f;
  float friction = 1.0f;
  float timeScale = 1.0f;
  float inheritVelocity = 1.0f;
  float noiseFrequency = 1.0f;
  float activeNear = 0.0f;
  float activeFar = 100.0f;
  float activeFadeTime = 5.0f;
  float windFactor = 1.0f;
  uint32_t maxParticles = 32;
  int32_t sourceEmitterIndex = -1;
  uint32_t flags = 0;
};

// Particle definition flags read at load or by the instance.
constexpr uint32_t kParticleDefTinted = 0x1;              // the instance makes its ambient tint
constexpr uint32_t kParticleDefConstantRotation = 0x4;    // consumed at load
constexpr uint32_t kParticleDefRandomLifetime = 0x20000;  // lifetimeVariance adds to the longest life

struct ParticleDef {
  Vec4Curve colour;  // RGBA
  Curve size;
  Curve rotation;
  Curve sizeVariance;
  float lifetime = 1.0f;
  float lifetimeVariance = 0.0f;
  float maxStretchTime = 0.1f;
  float fixedAngle = 0.0f;  // degrees
  uint32_t angleSteps = 1;
  float nearFadeEnd = 1.0f;
  float nearFadeStart = 0.5f;
  float farFadeStart = 100.0f;
  float farFadeEnd = 200.0f;
  FrameTable frames;
  uint32_t flags = 0;
  float softDepthScale = 0.0f;
  uint32_t spawnSound = 0;
};

struct TrailDef {
  Curve offsetCurve;
  float offsetDirection[3] = {0.0f, 1.0f, 0.0f};
  Curve noiseCurve;
  float noiseScaleXZ = 1.0f;
  float noiseScaleY = 1.0f;
  float noiseSpeed = 0.0f;
  Vec3Curve waveCurve;
  float waveFrequency = 1.0f;
  FrameTable frames;
  float uScroll = 0.0f;
  Vec4Curve colour;
  Curve alphaCurve;
  Curve widthCurve;
  Curve widthWaveCurve;
  float widthWaveSpeed = 1.0f;
  float widthWaveFrequency = 1.0f;
  float length = 10.0f;
  float segmentLength = 1.0f;
  float duration = 1.0f;
  float trailLifetime = 1.0f;
  float pointRate = 10.0f;
  float nearFadeStart = 0.0f;
  float nearFadeEnd = 1.0f;
  float farFadeStart = 100.0f;
  float farFadeEnd = 200.0f;
  uint32_t flags = 0;
};

// Payload readers into a record holding its defaults. False for a version
// outside the range (nothing read then: "FXST" 8..14, "FXPT" 18..27, "FXTT"
// 8) and for a payload that does not fit its chunk.
bool EmitterDef_Read(EmitterDef* def, ChunkReader* r, uint32_t version);
bool ParticleDef_Read(ParticleDef* def, ChunkReader* r, uint32_t version);
bool TrailDef_Read(TrailDef* def, ChunkReader* r, uint32_t version);
// The texture and frame block. A block version of 0 or above 3 leaves the
// table at its defaults; a frame section not starting with 1 leaves it
// without frames. False only for a frame count past the chunk or a stream
// that ran out.
bool FrameTable_Read(FrameTable* table, ChunkReader* r);
// Room for `capacity` frames (kept frames stay); false when memory runs out.
bool FrameTable_Reserve(FrameTable* table, uint32_t capacity);

// The frame at age a (0..1) of a life of `lifetime` seconds, a particle's
// start frame `startOffset` added to rate-driven looping frames. Null for a
// table without frames.
const TextureFrame* FrameTable_Find(const FrameTable* table, float a, float lifetime, uint32_t startOffset);
// The two frames to crossfade and the weight of the first. False (outputs
// untouched) for a table without frames.
bool FrameTable_FindPair(const FrameTable* table, float a, float lifetime, const TextureFrame** frameA,
                         const TextureFrame** frameB, float* weightA, uint32_t startOffset);

// Free a record with its curves and frames (null does nothing).
void EmitterDef_Destroy(EmitterDef* def);
void ParticleDef_Destroy(ParticleDef* def);
void TrailDef_Destroy(TrailDef* def);
