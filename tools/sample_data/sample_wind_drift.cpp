#include "tools/sample_data/sample_wind_drift.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr const char* kDrift = "sample wind drift";
constexpr uint32_t kEmitterWindFlag = 0x1;
constexpr uint32_t kPlacedEffectClass = 33;
}  // namespace

void SampleWindDrift_Write(ChunkBuilder& b) {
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
