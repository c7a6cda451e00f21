#include "tools/sample_data/sample_shots.h"

#include <cmath>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"
#include "tools/effect_chunk_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/sample_data/sample_footsteps.h"
#include "tools/sample_data/sample_tracer_embers.h"
#include "tools/sample_data/sample_tracer_streak.h"
#include "tools/wav_writer.h"

namespace {
// The rounds' impact keys (a hit, a ricochet, the way out of a surface
// passed through) and their first tracer (the ammunition's definition
// words).
constexpr uint32_t kRoundsHitEffect = 0x627EED6Cu;
constexpr uint32_t kRoundsRicochetEffect = 0x65254B95u;
constexpr uint32_t kRoundsExitEffect = 0x2561750Eu;
constexpr uint32_t kRoundsTrail = 0x4C0F397Cu;
// The body's animation-event key of event bit 4 and the event table's
// fields: the bone, and the effect ("pfx" continued with ".01").
constexpr uint32_t kBodyEventBit4 = 0x7FEFF434u;
constexpr uint32_t kAnimEventTable = 0xAA13E996u;
constexpr uint32_t kAnimEventBone = 0xBF8C943Au;
// The rifle's shot animation key of its character animations (event 9).
constexpr uint32_t kRifleShootAnim = 0xA0ACD2C5u;
// Contact-effect definition fields: the decal set.
constexpr uint32_t kContactDecalSet = 0x21446995u;
// The default material (its table is the world's default table).
constexpr uint32_t kDefaultMaterialId = 0x5C13D641u;

constexpr const char* kFlash = "sample muzzle flash";
constexpr const char* kFlashEvent = "sample muzzle flash event";
constexpr const char* kImpact = "sample bullet impact";
constexpr const char* kTracer = "sample tracer";
constexpr const char* kBullet = "sample bullet";
constexpr const char* kBulletOnStone = "sample bullet on stone";
constexpr const char* kHoles = "sample bullet holes";
constexpr const char* kRifleAnims = "sample rifle anims";

AttribWriterEntry Hash(uint32_t key, const char* name) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(NameHash_Compute(name)));
}

BlueprintWriterProperty Named(const char* name, std::vector<AttribWriterEntry> entries) {
  BlueprintWriterProperty p;
  p.key = p.set.key = NameHash_Compute(name);
  p.set.name = name;
  p.set.entries = std::move(entries);
  return p;
}

// A spark: 16 x 16, white, opaque at the centre and fading to nothing at the
// rim (its particles' colours tint it).
std::vector<uint8_t> SparkTextureImage() {
  constexpr uint32_t kSide = 16;
  DdsDesc d;
  d.width = d.height = kSide;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  uint8_t* texels = image.data() + 128;  // past the header
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const float dx = (float(x) + 0.5f) / kSide * 2.0f - 1.0f, dy = (float(y) + 0.5f) / kSide * 2.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = r >= 1.0f ? 0.0f : r < 0.4f ? 1.0f : (1.0f - r) / 0.6f;
      uint8_t* t = texels + (size_t(y) * kSide + x) * 4;
      t[0] = t[1] = t[2] = 0xFF;
      t[3] = uint8_t(a * 255.0f + 0.5f);
    }
  return image;
}

// One burst: `count` particles of `particle` thrown at once.
EmitterDefWriter Burst(const char* name, uint32_t particle, uint32_t count, float speed, float spread,
                       float duration) {
  EmitterDefWriter e;
  e.hash = NameHash_Compute(name);
  e.name = name;
  e.particleDefId = particle;
  e.speed = speed;
  e.speedVariance = speed * 0.5f;
  e.spread = {spread, spread, 1.0f};
  e.duration = duration;
  e.maxParticles = count;
  e.flags = 0x20;  // a burst
  return e;
}

EffectTemplateWriter OneEntry(const char* name, uint32_t definition, float duration, bool trail) {
  EffectTemplateWriter t;
  t.hash = NameHash_Compute(name);
  t.name = name;
  t.duration = duration;
  t.entries.resize(1);
  t.entries[0].definitionId = definition;
  t.entries[0].trail = trail;
  return t;
}
}  // namespace

void SampleShots_SparkTexture(ChunkBuilder& b) {
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, "Textures\\Textures\\spark.tga", SparkTextureImage());
}

void SampleShots_Effects(ChunkBuilder& b) {
  // The flash: a few big white-yellow sparks gone in a tenth of a second,
  // thrown a little way out of the muzzle; each 40 cm across at first, so
  // that from behind the body it blooms past the head.
  ParticleDefWriter flash;
  flash.hash = NameHash_Compute("sample muzzle flash particle");
  flash.name = "sample muzzle flash particle";
  flash.lifetime = 0.1f;
  flash.colour = CurveWriter_Table(4, {1.0f, 0.95f, 0.7f, 1.0f, 1.0f, 0.6f, 0.15f, 0.0f});
  flash.size = CurveWriter_Table(2, {0.2f, 0.0f, 0.08f, 0.0f});
  flash.sizeVariance = CurveWriter_Table(1, {0.0f});  // always this size
  flash.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, flash);
  EmitterDefWriter flashBurst = Burst("sample muzzle flash emitter", flash.hash, 4, 0.4f, 0.05f, 0.1f);
  EmitterDefWriter_Write(b, flashBurst);
  EffectTemplateWriter_Write(b, OneEntry(kFlash, flashBurst.hash, 0.15f, false));
  // The impact: hot sparks thrown off the struck face and a small puff of
  // grey dust gone in under half a second.
  ParticleDefWriter chip;
  chip.hash = NameHash_Compute("sample impact spark particle");
  chip.name = "sample impact spark particle";
  chip.lifetime = 0.4f;
  chip.colour = CurveWriter_Table(4, {1.0f, 0.85f, 0.4f, 1.0f, 1.0f, 0.4f, 0.1f, 0.0f});
  chip.size = CurveWriter_Table(2, {0.08f, 0.0f, 0.04f, 0.0f});
  chip.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, chip);
  ParticleDefWriter dust;
  dust.hash = NameHash_Compute("sample impact dust particle");
  dust.name = "sample impact dust particle";
  dust.lifetime = 0.45f;
  dust.colour = CurveWriter_Table(4, {0.8f, 0.75f, 0.65f, 0.8f, 0.6f, 0.58f, 0.55f, 0.0f});
  dust.size = CurveWriter_Table(2, {0.06f, 0.0f, 0.18f, 0.0f});
  dust.frames.texture = "Textures\\smoke.tga";
  ParticleDefWriter_Write(b, dust);
  EmitterDefWriter sparks = Burst("sample impact spark emitter", chip.hash, 8, 3.0f, 0.35f, 0.4f);
  sparks.acceleration = 6.0f;
  sparks.accelDirection[1] = 1.0f;  // down
  sparks.flags |= 0x400;            // pulled down
  EmitterDefWriter_Write(b, sparks);
  EmitterDefWriter puff = Burst("sample impact dust emitter", dust.hash, 6, 0.6f, 0.3f, 0.45f);
  EmitterDefWriter_Write(b, puff);
  // The struck point glows white-hot for a third of a second, where the
  // sparks and dust fly off: its one particle does not move, and stands
  // off the face by half its size, so that a wall seen edge-on does not
  // hide most of it.
  ParticleDefWriter glow;
  glow.hash = NameHash_Compute("sample impact glow particle");
  glow.name = "sample impact glow particle";
  glow.lifetime = 0.3f;
  glow.colour = CurveWriter_Table(4, {1.0f, 0.95f, 0.75f, 1.0f, 1.0f, 0.8f, 0.45f, 0.8f, 1.0f, 0.5f, 0.15f, 0.0f});
  glow.size = CurveWriter_Table(2, {0.1f, 0.0f, 0.06f, 0.0f});
  glow.sizeVariance = CurveWriter_Table(1, {0.0f});  // always this size
  glow.frames.texture = "Textures\\spark.tga";
  ParticleDefWriter_Write(b, glow);
  EmitterDefWriter point = Burst("sample impact glow emitter", glow.hash, 1, 0.0f, 0.0f, 0.3f);
  EmitterDefWriter_Write(b, point);
  EffectTemplateWriter impact = OneEntry(kImpact, sparks.hash, 0.8f, false);
  impact.entries.resize(3);
  impact.entries[1].definitionId = puff.hash;
  impact.entries[2].definitionId = point.hash;
  impact.entries[2].offset[2] = 0.05f;  // along the struck face's normal
  EffectTemplateWriter_Write(b, impact);
  // The tracer: a thin bright streak laid along the bullet's path, gone in
  // a fifth of a second.
  const uint32_t streak = SampleTracerStreak_Write(b);
  EffectTemplateWriter tracer = OneEntry(kTracer, streak, 0.2f, true);
  SampleTracerEmbers_AddTo(b, &tracer);
  EffectTemplateWriter_Write(b, tracer);
  // The grenade's throw arc while it is cooked: the line the hand's throw
  // would fly, kept for as long as the throw is aimed.
  EffectTemplateWriter arc = OneEntry(kSampleThrowArc, SampleTracerStreak_WriteThrowArc(b), 30.0f, true);
  EffectTemplateWriter_Write(b, arc);
  // The flash as an animation event: at the body's "muzzle" point.
  BlueprintWriterBlueprint events;
  events.key = kAnimEventTable;
  events.name = "AnimationEvent";
  events.properties.push_back(Named(kFlashEvent, {Hash(kAnimEventBone, "muzzle"),
                                                  Hash(NameHash_Continue(NameHash_Compute("pfx"), ".01"), kFlash)}));
  SampleFootsteps_AddEvents(&events);
  SampleFootsteps_Effects(b);
  BlueprintWriter_WriteChunk(b, 3, true, {events});
}

EmitterDefWriter SampleShots_Burst(const char* name, uint32_t particle, uint32_t count, float speed, float spread,
                                   float duration) {
  return Burst(name, particle, count, speed, spread, duration);
}

void SampleShots_AddToRounds(AttribWriterSet* rounds) {
  for (uint32_t key : {kRoundsHitEffect, kRoundsRicochetEffect, kRoundsExitEffect}) rounds->entries.push_back(Hash(key, kBullet));
  rounds->entries.push_back(Hash(kRoundsTrail, kTracer));
}

void SampleShots_AddToRifle(AttribWriterSet* rifle) {
  rifle->entries.push_back(Hash(NameHash_Compute("ActorAnims"), kRifleAnims));
}

void SampleShots_AddToBody(AttribWriterSet* body) { body->entries.push_back(Hash(kBodyEventBit4, kFlashEvent)); }

void SampleShots_AddAnimTable(BlueprintWriterBlueprint* tables) {
  tables->properties.push_back(Named(kRifleAnims, {Hash(kRifleShootAnim, kSampleRifleFireClip)}));
}

void SampleShots_AddContactEffects(BlueprintWriterBlueprint* definitions, BlueprintWriterBlueprint* tables) {
  // On the level's stone (the default surface): the impact and a hole.
  definitions->properties.push_back(
      Named(kBulletOnStone, {AttribWriterEntry::Make(Attrib_NumberedKey(NameHash_Compute("PFX."), 1),
                                                     AttribWriterValue::Hash(NameHash_Compute(kImpact))),
                             Hash(kContactDecalSet, kHoles)}));
  // Every surface with a table of its own (the yard's floor) and the
  // default surface name it for the bullet.
  const AttribWriterEntry bullet = Hash(NameHash_Compute(kBullet), kBulletOnStone);
  for (BlueprintWriterProperty& surface : tables->properties) surface.set.entries.push_back(bullet);
  tables->properties.push_back(
      BlueprintWriterProperty{kDefaultMaterialId, AttribWriterSet{10, kDefaultMaterialId, 0, "default surface", {bullet}}});
}

DecalWriterSet SampleShots_HoleSet(uint32_t decalMaterial) {
  // The scorch's burnt heart, 12 cm across.
  DecalWriterSet holes;
  holes.name = kHoles;
  holes.materialId = decalMaterial;
  holes.setId = NameHash_Compute(kHoles);
  holes.randomRoll = 0;
  holes.rects = {{0.125f, 0.125f, 0.25f, 0.25f, 0, 0.06f, 0.06f}};
  return holes;
}

std::vector<AnimMarkerDesc> SampleShots_WalkMarkers() { return {{0x1u, 0.0f, 0.0f, 6}, {0x2u, 0.5f, 0.5f, 6}}; }

std::vector<AnimTimedEventDesc> SampleShots_WalkEvents() {
  const uint32_t step = NameHash_Compute(kSampleFootstepEvent);
  return {{0.0f, 0.0f, step, 6}, {0.5f, 0.5f, step, 6}};
}

void SampleShots_FootstepEvents(ChunkBuilder& b, const char* skeleton) {
  SoundEventDesc step;
  step.id = NameHash_Compute(kSampleFootstepEvent);
  step.sound = NameHash_Compute(kSampleFootstepSound);
  ModelWriter_HsndEvents(b, false, skeleton, {step});
}

std::vector<uint8_t> SampleShots_FootstepWave() {
  const uint32_t frames = 4800;
  std::vector<uint8_t> pcm;
  pcm.reserve(frames * 2);
  uint32_t seed = 0x1B873593u;
  for (uint32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = float(int32_t(seed >> 16) - 32768) / 32768.0f;
    const float t = float(i) / 48000.0f;
    // A boot on packed earth: a dull knock under a scuff, gone in a tenth.
    const float body = std::sin(6.2831853f * 140.0f * t) * 0.2f + noise * 0.15f;
    const float level = std::exp(-t * 40.0f);
    const int16_t s = int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, body * level)) * 32767.0f));
    pcm.push_back(uint8_t(uint16_t(s)));
    pcm.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return WavWriter_Riff("WAVE", {WavWriter_Chunk("fmt ", WavWriter_PcmFormat(1, 48000, 16)),
                                 WavWriter_Chunk("data", pcm)});
}
