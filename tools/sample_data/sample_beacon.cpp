/*
 * Builds a looping flame effect in two parts: SampleBeacon_Records writes the definitions of its
 * particle, emitter and template, and SampleBeacon_Level places an entity that plays it. The
 * records are joined by name hash, the template to the emitter and the emitter to the particle.
 * The placed entity finds the template the same way, so both functions must hash the same kBeacon.
 */
#include "tools/sample_data/sample_beacon.h"

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/effect_entity_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr const char* kBeacon = "sample beacon";
constexpr uint32_t kTemplateLooping = 0x2;
constexpr uint32_t kTemplateDirect = 0x800;
constexpr uint32_t kPlacedEffectClass = 33;
}  // namespace

void SampleBeacon_Records(ChunkBuilder& b) {
  // Bright orange tongues, 0.4 m across at the base and thinning as they
  // climb, turning red and fading out 3.5 m up.
  ParticleDefWriter flame;
  flame.hash = NameHash_Compute("sample beacon flame particle");
  flame.name = "sample beacon flame particle";
  flame.lifetime = 1.4f;
  // Four channels a key, so the twelve values make three keys; the last channel falls to 0 only in
  // the third, which fades the tongue out.
  flame.colour = CurveWriter_Table(4, {1.0f, 0.6f, 0.1f, 1.0f, 1.0f, 0.45f, 0.05f, 1.0f, 0.9f, 0.2f, 0.02f, 0.0f});
  flame.size = CurveWriter_Table(2, {0.4f, 0.0f, 0.15f, 0.0f});
  flame.sizeVariance = CurveWriter_Table(1, {0.0f});
  flame.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, flame);
  EmitterDefWriter rise;
  rise.hash = NameHash_Compute("sample beacon emitter");
  rise.name = "sample beacon emitter";
  rise.particleDefId = flame.hash;
  rise.rate = 16.0f;
  // Over the 1.4 s lifetime this speed gives the climb: 2.5 * 1.4 = 3.5 m.
  rise.speed = 2.5f;
  rise.spread = {0.03f, 0.03f, 0.0f};
  rise.duration = 2.0f;
  // At 16 a second living 1.4 s each, about 22 particles are alive at once, which fits under this
  // limit.
  rise.maxParticles = 32;
  EmitterDefWriter_Write(b, rise);
  EffectTemplateWriter beacon;
  beacon.hash = NameHash_Compute(kBeacon);
  beacon.name = kBeacon;
  beacon.duration = 2.0f;
  beacon.flags = kTemplateLooping | kTemplateDirect;
  beacon.entries.resize(1);
  beacon.entries[0].definitionId = rise.hash;
  // The emitter's z axis turned to point down (world +y): the default
  // direction sends the flame up.
  const float upward[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) beacon.entries[0].rotation[i] = upward[i];
  EffectTemplateWriter_Write(b, beacon);
}

void SampleBeacon_Level(ChunkBuilder& b) {
  PfxEffectWriterBody fx;
  fx.templateHash = NameHash_Compute(kBeacon);
  fx.position[0] = kSampleBeaconX;
  fx.position[2] = kSampleBeaconZ;
  // Points up, as y grows downwards.
  fx.planeNormal[1] = -1.0f;
  TableChunkWriter_Entity(b, 0, kSampleBeaconEntity, kPlacedEffectClass, PfxEffectWriter_Body(fx));
}
