// Writers of the effect chunks ("FXPT", "FXST", "FXET", "FXTT")
// and of the fog, light-sample, screen-effect and alias chunks ("FOG ",
// "GISN", "FSX2", "AFSO", "APFO"), field for field in the layout of each
// version, for tests, fuzz seeds and sample data.
//
//   ChunkBuilder b;
//   b.FileHeader();
//   ParticleDefWriter p;  p.version = 27;  p.hash = 5;  p.flags = 4;
//   ParticleDefWriter_Write(b, p);
//   b.EndMarker();
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "resources/effects/fx_target.h"
#include "tools/blueprint_writer.h"

class ChunkBuilder;
struct EffectTemplate;

// A curve record of N components holding `samples` (table-only record).
CurveWriterRecord CurveWriter_Table(uint32_t components, std::vector<float> samples);

// The texture and frame block of particle and trail definitions.
struct FrameTableWriter {
  uint32_t version = 3;  // 0 or above 3: the block is the version word only
  std::string texture = "tex";
  uint32_t blendMode = 1;
  uint32_t frameSection = 1;  // other values: the section ends after this word
  std::vector<std::vector<float>> frames;  // ua, va, ub, vb, start time
  int64_t storedFrameCount = -1;  // hostile data
  float frameRate = 1.0f;  // version 3: a constant curve of this value
  bool loopFrames = false, framesByRate = false, crossfadeFrames = false, randomStartFrame = false;
};
void FrameTableWriter_Write(ChunkBuilder& b, const FrameTableWriter& t);

// "FXPT" (versions 18..27).
struct ParticleDefWriter {
  uint32_t version = 27;
  uint32_t hash = 1;
  std::string name = "particle";
  CurveWriterRecord colour = CurveWriter_Table(4, {1, 1, 1, 1});
  CurveWriterRecord size = CurveWriter_Table(2, {0.5f, 0.0f});  // below 20: one component
  CurveWriterRecord rotation = CurveWriter_Table(1, {2});
  CurveWriterRecord sizeVariance = CurveWriter_Table(1, {3});
  FrameTableWriter frames;
  float lifetime = 1.0f, lifetimeVariance = 0.0f, maxStretchTime = 0.1f, fixedAngle = 0.0f;
  uint32_t angleSteps = 1;
  float nearFadeEnd = 1.0f, nearFadeStart = 0.5f;
  uint32_t flags = 0;
  float farFadeStart = 100.0f, farFadeEnd = 200.0f, softDepthScale = 0.0f;
  uint32_t spawnSound = 0;
};
void ParticleDefWriter_Write(ChunkBuilder& b, const ParticleDefWriter& t);

// "FXST" (versions 8..14). Curves are constant tables.
struct EmitterDefWriter {
  uint32_t version = 14;
  uint32_t hash = 1;
  std::string name = "emitter";
  float speed = 1.0f, rate = 10.0f, noise = 0.0f;
  std::vector<float> direction = {0, 1, 0}, spread = {0, 0, 0};  // half-turns
  float speedVariance = 0.0f, acceleration = 0.0f;
  float drag = 0.0f;  // version 8: a float, later the value of a curve at 0
  float accelDirection[3] = {0, -1, 0};
  uint32_t particleDefId = 0;
  float duration = 1.0f, bounce = 0.5f, friction = 1.0f, timeScale = 1.0f, inheritVelocity = 1.0f;
  float noiseFrequency = 1.0f, activeNear = 0.0f, activeFar = 100.0f, activeFadeTime = 5.0f;
  uint32_t maxParticles = 32;
  int32_t sourceEmitterIndex = -1;
  float windFactor = 1.0f;
  uint32_t flags = 0;
};
void EmitterDefWriter_Write(ChunkBuilder& b, const EmitterDefWriter& t);

// One entry of an effect template; the spawn volume in its chunk form.
struct EffectEntryWriter {
  uint32_t definitionId = 0;
  float offset[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float startDelay = 0.0f;
  FxTarget spawnVolume;
  uint32_t word = 0;
  int8_t parentIndex = -1;
  bool trail = false;
};

// "FXET" (versions 19..21).
struct EffectTemplateWriter {
  uint32_t version = 21;
  uint32_t hash = 1;
  std::string name = "effect";
  CurveWriterRecord lightColour = CurveWriter_Table(4, {1, 0, 0, 1});
  CurveWriterRecord lightRadius = CurveWriter_Table(1, {1});
  int32_t lightEntryIndex = -1;
  float lightParameter1 = 1.0f, lightFalloff = 0.0f, lightParameter2 = 100.0f, lightParameter3 = 10.0f;
  std::vector<EffectEntryWriter> entries;
  int64_t storedEntryCount = -1;  // hostile data
  float duration = 10.0f;
  uint32_t flags = 0;
  uint32_t legacyBlocks = 0;
  uint32_t soundId = 0;
  float desaturation = 0.5f;  // versions 20 and 21
};
void EffectTemplateWriter_Write(ChunkBuilder& b, const EffectTemplateWriter& t);

// A template made in memory and put into the template store under `hash`
// (for tests of what uses templates): the duration and one entry per
// definition id. With `withDefinitions` every id the emitter store lacks
// gets an emitter definition with a particle definition of a 1 s life (so
// that instances of the template start). Null when the store refused it.
EffectTemplate* EffectTemplateWriter_AddToStore(uint32_t hash, float duration,
                                                const std::vector<uint32_t>& definitionIds, uint32_t flags = 0,
                                                bool withDefinitions = true);
// An emitter definition under `hash` whose particle definition (under
// hash + 1) lives `lifetime` seconds; `particleFlags` are its flags.
void EmitterDefWriter_AddToStore(uint32_t hash, float lifetime, uint32_t particleFlags = 0,
                                 uint32_t maxParticles = 32);

// The effect-groups blueprint: a root set and one child set per group with
// its capacity, low threshold and numbered template hashes
// ("EffectTemplate01", ...).
struct FxGroupWriter {
  int32_t capacity = 0;
  int32_t lowThreshold = 0;
  std::vector<uint32_t> templates;
};
BlueprintWriterBlueprint FxGroupsWriter_Blueprint(const std::vector<FxGroupWriter>& groups);

// "FXTT" (version 8).
struct TrailDefWriter {
  uint32_t version = 8;
  uint32_t hash = 1;
  std::string name = "trail";
  float offsetDirection[3] = {0, 1, 0};
  float noiseScaleXZ = 1.0f, noiseScaleY = 1.0f, noiseSpeed = 0.0f, waveFrequency = 1.0f;
  FrameTableWriter frames;
  float uScroll = 0.0f;
  CurveWriterRecord colour = CurveWriter_Table(4, {1, 2, 3, 4});
  float alpha = 0.0f, width = 1.0f, widthWave = 2.0f;
  // widthWaveSpeed, widthWaveFrequency, length, segmentLength, duration,
  // trailLifetime, pointRate, nearFadeStart, nearFadeEnd, farFadeStart,
  // farFadeEnd.
  float tail[11] = {1, 1, 10, 1, 1, 1, 10, 0, 1, 100, 200};
  uint32_t flags = 0;
};
void TrailDefWriter_Write(ChunkBuilder& b, const TrailDefWriter& t);

// An id map block: groups of {key, pairs (from, to)}.
struct IdMapWriterGroup {
  uint32_t key = 0;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  int64_t storedPairCount = -1;  // hostile data
};
void IdMapWriter_WriteBlock(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups);
// "APFO": the spawn block, the particle block and (version 2) the trail block.
void EffectAliasWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<IdMapWriterGroup>& spawn,
                             const std::vector<IdMapWriterGroup>& particle,
                             const std::vector<IdMapWriterGroup>& trail);
// "AFSO" (version 0).
void FsfxRemapWriter_Write(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups);

// "FOG " with flags (bit 0 fog, bit 1 second feature); version 1 carries the
// ten values (the fourth word unused).
void FogWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, const float* values10);
// "GISN": count nodes of 15 floats (node i holds i + j / 16), count stored
// in the header (storedCount replaces it when not negative).
void LightSampleWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t count,
                             int64_t storedCount = -1);
// "GISN" (version 2, flags bit 1) with the given nodes: node 0 unused, a
// position and 12 sample values each.
struct LightSampleWriterNode {
  float values[15] = {};
};
void LightSampleWriter_WriteNodes(ChunkBuilder& b, const std::vector<LightSampleWriterNode>& nodes);
// "FSX2" with an opaque preset body.
void FsfxPresetWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<uint8_t>& body);

// Seeds of fuzz_effect_chunks_fuzz: chunk files with every effect chunk.
std::vector<std::vector<uint8_t>> EffectChunkWriter_FuzzSeeds();
