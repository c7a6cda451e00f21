#include "tools/sample_data/sample_fx_level.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr const char* kDrift = "sample wind drift";
constexpr const char* kGlow = "sample far glow";
constexpr uint32_t kEmitterWindFlag = 0x1;
constexpr uint32_t kEmitterBurstFlag = 0x20;
constexpr uint32_t kParticleStaticFlag = 0x4000000;
constexpr uint32_t kPlacedEffectClass = 33;
// The placed effect's flag that puts its instance into the camera-relative
// layer.
constexpr uint32_t kPlacedEffectCameraRelative = 0x4;

void WindDrift(ChunkBuilder& b) {
  // Pale cyan motes 0.5 m across, alive for three seconds.
  ParticleDefWriter mote;
  mote.hash = NameHash_Compute("sample wind drift particle");
  mote.name = "sample wind drift particle";
  mote.lifetime = 3.0f;
  mote.colour = CurveWriter_Table(4, {0.2f, 1.0f, 1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 1.0f});
  mote.size = CurveWriter_Table(2, {0.5f, 0.0f});
  mote.sizeVariance = CurveWriter_Table(1, {0.0f});
  mote.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, mote);
  // Born slowly, carried by the wind alone.
  EmitterDefWriter drift;
  drift.hash = NameHash_Compute("sample wind drift emitter");
  drift.name = "sample wind drift emitter";
  drift.particleDefId = mote.hash;
  drift.rate = 12.0f;
  drift.speed = 0.2f;
  drift.duration = 3.0f;
  drift.maxParticles = 48;
  drift.windFactor = 1.0f;
  drift.flags = kEmitterWindFlag;
  EmitterDefWriter_Write(b, drift);
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(kDrift);
  t.name = kDrift;
  t.duration = 3.0f;
  // Not looping: the placed effect starts it again, its bounds taken anew
  // with the wind then blowing (the level's first start sees none yet).
  t.entries.resize(1);
  t.entries[0].definitionId = drift.hash;
  EffectTemplateWriter_Write(b, t);
  PfxEffectWriterBody fx;
  fx.templateHash = t.hash;
  fx.position[0] = kSampleWindDriftX;
  fx.position[1] = -kSampleWindDriftHeight;  // up is -y
  fx.position[2] = kSampleWindDriftZ;
  fx.planeNormal[1] = -1.0f;
  fx.minRestartDelay = 0.2f;
  fx.maxRestartDelay = 0.4f;
  TableChunkWriter_Entity(b, 0, kSampleWindDriftEntity, kPlacedEffectClass, PfxEffectWriter_Body(fx));
}

void FarGlow(ChunkBuilder& b) {
  // One still magenta disc that lives on (a static particle restarts its
  // age), soft against the scene depth.
  ParticleDefWriter glow;
  glow.hash = NameHash_Compute("sample far glow particle");
  glow.name = "sample far glow particle";
  glow.lifetime = 2.0f;
  glow.colour = CurveWriter_Table(4, {1.0f, 0.1f, 1.0f, 1.0f});
  glow.size = CurveWriter_Table(2, {kSampleFarGlowSize, 0.0f});
  glow.sizeVariance = CurveWriter_Table(1, {0.0f});
  glow.rotation = CurveWriter_Table(1, {0.0f});
  glow.flags = kParticleStaticFlag;
  glow.softDepthScale = 0.5f;
  glow.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, glow);
  EmitterDefWriter one;
  one.hash = NameHash_Compute("sample far glow emitter");
  one.name = "sample far glow emitter";
  one.particleDefId = glow.hash;
  one.speed = 0.0f;
  one.duration = 1000.0f;
  one.maxParticles = 1;
  one.flags = kEmitterBurstFlag;
  EmitterDefWriter_Write(b, one);
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(kGlow);
  t.name = kGlow;
  t.duration = 1000.0f;
  t.entries.resize(1);
  t.entries[0].definitionId = one.hash;
  EffectTemplateWriter_Write(b, t);
  PfxEffectWriterBody fx;
  fx.templateHash = t.hash;
  fx.position[0] = kSampleFarGlowX;
  fx.position[1] = -kSampleFarGlowHeight;  // up is -y
  fx.position[2] = kSampleFarGlowZ;
  fx.flags = kPlacedEffectCameraRelative;
  TableChunkWriter_Entity(b, 0, kSampleFarGlowEntity, kPlacedEffectClass, PfxEffectWriter_Body(fx));
}
}  // namespace

void SampleFxLevel_Write(ChunkBuilder& b) {
  WindDrift(b);
  FarGlow(b);
}
