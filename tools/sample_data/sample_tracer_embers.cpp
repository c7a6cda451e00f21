#include "tools/sample_data/sample_tracer_embers.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"

void SampleTracerEmbers_AddTo(ChunkBuilder& b, EffectTemplateWriter* tracer) {
  ParticleDefWriter ember;
  ember.hash = NameHash_Compute("sample tracer ember particle");
  ember.name = "sample tracer ember particle";
  ember.lifetime = 1.0f;
  ember.colour = CurveWriter_Table(4, {0.3f, 1.0f, 0.3f, 1.0f, 0.3f, 1.0f, 0.3f, 1.0f, 0.2f, 0.8f, 0.2f, 0.0f});
  ember.size = CurveWriter_Table(2, {0.12f, 0.0f});
  ember.sizeVariance = CurveWriter_Table(1, {0.0f});
  ember.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, ember);
  // Born all through the tracer's life at the muzzle, all at one speed:
  // a string of embers a speed x duration long running down the path.
  EmitterDefWriter emitter;
  emitter.hash = NameHash_Compute("sample tracer ember emitter");
  emitter.name = "sample tracer ember emitter";
  emitter.particleDefId = ember.hash;
  emitter.rate = 150.0f;
  emitter.speed = kSampleTracerEmberSpeed;
  emitter.duration = tracer->duration;
  emitter.maxParticles = 48;
  EmitterDefWriter_Write(b, emitter);
  EffectEntryWriter entry;
  entry.definitionId = emitter.hash;
  tracer->entries.push_back(entry);
}
