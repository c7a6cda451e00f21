/*
 * Writes effect, fog, light sample and related chunks into a ChunkBuilder. Most writers open a
 * chunk, append its fields in stored order and close it, with version tests deciding which fields
 * are present; curves, frame tables and id maps are nested records written by shared helpers. The
 * two AddToStore functions put live objects into the asset stores instead, and
 * FxGroupsWriter_Blueprint returns a description for another writer. EffectChunkWriter_FuzzSeeds
 * chains the chunk writers into whole files of mixed versions.
 */
#include "tools/effect_chunk_writer.h"

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "resources/effects/fx_templates.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"

// The number of samples is not compared with the component count, so the caller keeps the two in
// step.
CurveWriterRecord CurveWriter_Table(uint32_t components, std::vector<float> samples) {
  CurveWriterRecord r;
  r.components = components;
  r.header = 10002;
  r.samples = std::move(samples);
  return r;
}

namespace {
CurveWriterRecord Constant(float value) { return CurveWriter_Table(1, {value}); }
}  // namespace

void FrameTableWriter_Write(ChunkBuilder& b, const FrameTableWriter& t) {
  b.U32(t.version);
  // An unknown version, like version 0, leaves a table of just its version word.
  if (t.version == 0 || t.version > 3) return;
  b.String(t.texture.c_str()).U32(t.blendMode).U32(t.frameSection);
  // Any other section value writes neither a count nor frames.
  if (t.frameSection == 1) {
    // A stored count of 0 or more replaces the real one, but all the frames are still written,
    // which lets a test make them disagree.
    b.U32(t.storedFrameCount >= 0 ? uint32_t(t.storedFrameCount) : uint32_t(t.frames.size()));
    // A frame always takes five floats: a shorter one is filled up with zeros and further values
    // are dropped.
    for (const std::vector<float>& f : t.frames)
      for (uint32_t i = 0; i < 5; ++i) b.F32(i < f.size() ? f[i] : 0.0f);
  }
  // The rate changed its form, not its place: a one-component curve from version 3, a bare float
  // before.
  if (t.version >= 3) {
    CurveWriter_Write(b, Constant(t.frameRate));
  } else {
    b.F32(t.frameRate);
  }
  b.U8(t.loopFrames).U8(t.framesByRate).U8(t.crossfadeFrames);
  if (t.version >= 2) b.U8(t.randomStartFrame);
  if (t.version >= 3) b.U32(0);
}

void ParticleDefWriter_Write(ChunkBuilder& b, const ParticleDefWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXPT", v, 0, {t.hash}).String(t.name.c_str());
  CurveWriter_Write(b, t.colour);
  // The extra curve sits between colour and size, so it must be written here and not with the
  // later additions at the end.
  if (v >= 24) CurveWriter_Write(b, CurveWriter_Table(2, {9, 9}));
  CurveWriter_Write(b, t.size);
  CurveWriter_Write(b, t.rotation);
  CurveWriter_Write(b, t.sizeVariance);
  FrameTableWriter_Write(b, t.frames);
  b.F32(t.lifetime).F32(t.lifetimeVariance).F32(t.maxStretchTime).F32(t.fixedAngle).U32(t.angleSteps);
  // Version 18 alone has a word here; without it each later field would lie four bytes too early.
  if (v == 18) b.U32(0xDEAD0018u);
  b.F32(t.nearFadeEnd).F32(t.nearFadeStart).U32(t.flags);
  b.F32(t.farFadeStart).F32(t.farFadeEnd).F32(t.softDepthScale).U32(t.spawnSound);
  if (v >= 21) b.U32(0).U32(0);
  if (v >= 23) b.U32(0);
  // The version 27 words come before the version 25 block, so these tests must not be sorted by
  // version.
  if (v >= 27) b.U32(0).U32(0);
  if (v >= 25) {
    b.U32(0);
    CurveWriter_Write(b, Constant(0));
    CurveWriter_Write(b, Constant(0));
    CurveWriter_Write(b, CurveWriter_Table(3, {0, 0, 0}));
    CurveWriter_Write(b, Constant(0));
    b.U32(0);
  }
  b.End();
}

void EmitterDefWriter_Write(ChunkBuilder& b, const EmitterDefWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXST", v, 0, {t.hash}).String(t.name.c_str());
  CurveWriter_Write(b, Constant(t.speed));
  CurveWriter_Write(b, CurveWriter_Table(3, t.direction));
  CurveWriter_Write(b, Constant(t.speedVariance));
  CurveWriter_Write(b, CurveWriter_Table(3, t.spread));
  CurveWriter_Write(b, Constant(t.rate));
  CurveWriter_Write(b, Constant(1));  // spawn chance
  CurveWriter_Write(b, Constant(t.acceleration));
  if (v >= 10) CurveWriter_Write(b, CurveWriter_Table(3, {0, 0, 0}));
  CurveWriter_Write(b, Constant(t.noise));
  // Drag has two forms: a curve here from version 9, and a bare float after the duration in
  // version 8. Earlier versions do not store it.
  if (v >= 9) CurveWriter_Write(b, Constant(t.drag));
  b.F32(t.accelDirection[0]).F32(t.accelDirection[1]).F32(t.accelDirection[2]);
  b.U32(t.particleDefId).F32(t.duration);
  if (v == 8) b.F32(t.drag);
  b.F32(t.bounce).F32(t.friction).F32(t.timeScale).F32(t.inheritVelocity).F32(t.noiseFrequency);
  b.F32(t.activeNear).F32(t.activeFar).F32(t.activeFadeTime).U32(t.maxParticles);
  // The cast keeps the bit pattern of a negative index, so -1 is stored as 0xFFFFFFFF.
  b.U32(uint32_t(t.sourceEmitterIndex)).F32(t.windFactor).U32(t.flags);
  // The added words build up with the version: none before 11, one in 11, four in 12, five in 13
  // and six from 14.
  if (v >= 11) b.U32(0);
  if (v >= 12) b.U32(0).U32(0).U32(0);
  if (v >= 13) b.U32(0);
  if (v >= 14) b.U32(0);
  b.End();
}

void EffectTemplateWriter_Write(ChunkBuilder& b, const EffectTemplateWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXET", v, 0, {t.hash}).String(t.name.c_str());
  CurveWriter_Write(b, t.lightColour);
  CurveWriter_Write(b, t.lightRadius);
  b.U32(uint32_t(t.lightEntryIndex)).F32(t.lightParameter1).F32(t.lightFalloff);
  b.F32(t.lightParameter2).F32(t.lightParameter3);
  // As with frames, the override changes only the stored count; the loop below writes the real
  // entries.
  b.U32(t.storedEntryCount >= 0 ? uint32_t(t.storedEntryCount) : uint32_t(t.entries.size()));
  for (const EffectEntryWriter& e : t.entries) {
    b.U32(e.definitionId);
    for (float f : e.offset) b.F32(f);
    for (float f : e.rotation) b.F32(f);
    b.F32(e.startDelay);
    b.U32(e.spawnVolume.kind).U32(e.spawnVolume.flags);
    // The number of floats depends on the volume's kind, so entries differ in size and a reader
    // must use the same count to find the next one.
    for (uint32_t i = 0; i < FxTarget_ValueCount(e.spawnVolume.kind); ++i) b.F32(e.spawnVolume.values[i]);
    // The parent index is cut to one byte, so -1 becomes 0xFF.
    b.U32(e.word).U8(uint8_t(e.parentIndex)).U8(e.trail ? 1 : 0);
    if (v >= 21) b.U8(0xEE);
  }
  b.F32(t.duration).U32(t.flags).U32(t.legacyBlocks);
  // Each block is eight zero bytes after the count: 3 blocks take 4 + 24 = 28 bytes in all.
  for (uint32_t i = 0; i < t.legacyBlocks; ++i) b.U32(0).U32(0);
  b.U32(t.soundId);
  if (v >= 20) b.F32(t.desaturation);
  b.End();
}

// Makes a linked pair: the emitter is stored under hash and names a particle definition stored
// under hash + 1.
void EmitterDefWriter_AddToStore(uint32_t hash, float lifetime, uint32_t particleFlags, uint32_t maxParticles) {
  auto* p = new ParticleDef;
  p->lifetime = lifetime;
  p->flags = particleFlags;
  // A refused object is deleted here, while an accepted one is left to the store. A refusal does
  // not stop the emitter from being made.
  if (!FxAssetStore_Insert(FxAssetStore_Get(kFxStoreParticle), hash + 1, p)) delete p;
  auto* e = new EmitterDef;
  e->particleDefId = hash + 1;
  e->maxParticles = maxParticles;
  if (!FxAssetStore_Insert(FxAssetStore_Get(kFxStoreEmitter), hash, e)) delete e;
}

EffectTemplate* EffectTemplateWriter_AddToStore(uint32_t hash, float duration,
                                                const std::vector<uint32_t>& definitionIds, uint32_t flags,
                                                bool withDefinitions) {
  if (withDefinitions)
    for (uint32_t id : definitionIds)
      if (!EmitterDef_Find(id)) EmitterDefWriter_AddToStore(id, 1.0f);
  auto* t = new EffectTemplate;
  t->duration = duration;
  t->flags = flags;
  // The entry count is set before the loop, which takes its bound from entryCount and writes into
  // the entries.
  EffectTemplate_SetEntryCount(t, uint32_t(definitionIds.size()));
  for (uint32_t i = 0; i < t->entryCount; ++i) t->entries[i].definitionId = definitionIds[i];
  // On a refusal the template is destroyed and null returned, but emitters added above stay in
  // their store.
  if (!FxAssetStore_Insert(FxAssetStore_Get(kFxStoreTemplate), hash, t)) {
    EffectTemplate_Destroy(t);
    return nullptr;
  }
  return EffectTemplate_FindMutable(hash, false);
}

BlueprintWriterBlueprint FxGroupsWriter_Blueprint(const std::vector<FxGroupWriter>& groups) {
  BlueprintWriterBlueprint bp;
  bp.key = 0xC3D21196u;
  bp.name = "EffectGroups";
  const uint32_t rootKey = NameHash_Compute("EffectGroups");
  BlueprintWriterProperty& root = bp.properties.emplace_back();
  // The property and its set share this key, and each group below names it as its parent, so all
  // of them must use the same value.
  root.key = root.set.key = rootKey;
  root.set.name = "EffectGroups";
  for (size_t i = 0; i < groups.size(); ++i) {
    const FxGroupWriter& g = groups[i];
    BlueprintWriterProperty& p = bp.properties.emplace_back();
    // Groups are numbered from 1, so groups[0] becomes "Group1".
    p.set.name = "Group" + std::to_string(i + 1);
    p.key = p.set.key = NameHash_Compute(p.set.name.c_str());
    p.set.parentKey = rootKey;
    p.set.entries.push_back(AttribWriterEntry::Make(0xC1B443D0u, AttribWriterValue::Int(g.capacity)));
    p.set.entries.push_back(AttribWriterEntry::Make(0x0020BF97u, AttribWriterValue::Int(g.lowThreshold)));
    const NameHash base = NameHash_Compute("EffectTemplate");
    // Template keys are also numbered from 1: templates[0] gets the key made from the base and 1.
    for (uint32_t j = 0; j < g.templates.size(); ++j)
      p.set.entries.push_back(
          AttribWriterEntry::Make(Attrib_NumberedKey(base, j + 1), AttribWriterValue::Int(int32_t(g.templates[j]))));
  }
  return bp;
}

// The chunk's version changes nothing in this layout; only the nested frame table varies, by its
// own version. The fixed curves hold different values, so reading one in place of another gives a
// different result.
void TrailDefWriter_Write(ChunkBuilder& b, const TrailDefWriter& t) {
  b.Begin("FXTT", t.version, 0, {t.hash}).String(t.name.c_str());
  CurveWriter_Write(b, Constant(1));  // offset curve
  for (float f : t.offsetDirection) b.F32(f);
  CurveWriter_Write(b, Constant(2));  // noise curve
  b.F32(t.noiseScaleXZ).F32(t.noiseScaleY).F32(t.noiseSpeed);
  CurveWriter_Write(b, CurveWriter_Table(3, {1, 2, 3}));  // wave curve
  b.F32(t.waveFrequency);
  FrameTableWriter_Write(b, t.frames);
  b.F32(t.uScroll);
  CurveWriter_Write(b, t.colour);
  CurveWriter_Write(b, Constant(t.alpha));
  CurveWriter_Write(b, Constant(t.width));
  CurveWriter_Write(b, Constant(t.widthWave));
  for (float f : t.tail) b.F32(f);
  b.U32(t.flags);
  b.End();
}

// Writes a bare block with no chunk around it, so several can follow one another in one chunk. Two
// groups of one pair each take 4 + 2 * (8 + 8) = 36 bytes.
void IdMapWriter_WriteBlock(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups) {
  b.U32(uint32_t(groups.size()));
  for (const IdMapWriterGroup& g : groups) {
    b.U32(g.key).U32(g.storedPairCount >= 0 ? uint32_t(g.storedPairCount) : uint32_t(g.pairs.size()));
    for (const auto& p : g.pairs) b.U32(p.first).U32(p.second);
  }
}

void EffectAliasWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<IdMapWriterGroup>& spawn,
                             const std::vector<IdMapWriterGroup>& particle,
                             const std::vector<IdMapWriterGroup>& trail) {
  b.Begin("APFO", version);
  IdMapWriter_WriteBlock(b, spawn);
  IdMapWriter_WriteBlock(b, particle);
  // The trail groups are dropped for any version other than 2.
  if (version == 2) IdMapWriter_WriteBlock(b, trail);
  b.End();
}

void FsfxRemapWriter_Write(ChunkBuilder& b, const std::vector<IdMapWriterGroup>& groups) {
  b.Begin("AFSO", 0);
  IdMapWriter_WriteBlock(b, groups);
  b.End();
}

void FogWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, const float* values10) {
  b.Begin("FOG ", version, flags);
  // Only version 1 has a body. values10 must then hold ten floats; for other versions it is not
  // read.
  if (version == 1)
    for (int i = 0; i < 10; ++i) b.F32(values10[i]);
  b.End();
}

void LightSampleWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t count, int64_t storedCount) {
  // The chunk's own word takes the override, while the body keeps count samples.
  b.Begin("GISN", version, flags, {storedCount >= 0 ? uint32_t(storedCount) : count});
  if (version == 3) b.U32(0);
  // Float j of sample i is i + j / 16, so sample 1 has 1.25 at index 4. As j stays below 16, the
  // value tells both the sample and the place it came from.
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t j = 0; j < 15; ++j) b.F32(float(i) + float(j) / 16.0f);
  b.End();
}

void LightSampleWriter_WriteNodes(ChunkBuilder& b, const std::vector<LightSampleWriterNode>& nodes) {
  b.Begin("GISN", 2, 2, {uint32_t(nodes.size())});
  for (const LightSampleWriterNode& n : nodes)
    for (float f : n.values) b.F32(f);
  b.End();
}

void FsfxPresetWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<uint8_t>& body) {
  b.Begin("FSX2", version);
  // An empty body gives a chunk with no payload, and the data pointer of an empty vector is never
  // passed on.
  if (!body.empty()) b.Bytes(body.data(), uint32_t(body.size()));
  b.End();
}

std::vector<std::vector<uint8_t>> EffectChunkWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {18u, 20u, 24u, 27u}) {
    ChunkBuilder b;
    b.FileHeader();
    ParticleDefWriter p;
    p.version = v;
    // Gives table versions 2, 0, 0 and 3 for the four files; in the two with version 0 the frames
    // set below are not written.
    p.frames.version = v % 4;
    p.frames.frames = {{0, 0, 0.5f, 0.5f, 0}};
    if (v < 20) p.size = CurveWriter_Table(1, {1});
    ParticleDefWriter_Write(b, p);
    EmitterDefWriter s;
    // Integer division maps 18, 20, 24 and 27 to emitter versions 8, 9, 12 and 14, which covers
    // both forms of drag.
    s.version = 8 + (v - 18) * 6 / 9;
    EmitterDefWriter_Write(b, s);
    EffectTemplateWriter e;
    // Only the odd version, 27, gives template version 21 with its extra entry byte; the others
    // give 19.
    e.version = 19 + (v & 1) * 2;
    e.entries.resize(2);
    e.entries[0].definitionId = 1;
    e.entries[0].spawnVolume = FxTarget{kFxTargetBox, {-1, 1, -1, 1, 0, 2}, 0};
    e.entries[1].definitionId = 2;
    e.entries[1].spawnVolume = FxTarget{kFxTargetEllipticalTorus, {2, 1, 0.5f}, kFxTargetSurface};
    e.entries[1].trail = true;
    EffectTemplateWriter_Write(b, e);
    TrailDefWriter_Write(b, TrailDefWriter());
    // Versions 18 and 27 give alias version 2 with trail groups; 20 and 24 are multiples of 4 and
    // give version 1.
    EffectAliasWriter_Write(b, v & 3 ? 2 : 1, {{1, {{5, 7}}}}, {{2, {{1, 2}}}}, {{3, {{4, 5}}}});
    FsfxRemapWriter_Write(b, {{1, {{9, 10}, {0, 1}}}});
    const float fog[10] = {0.1f, 0.2f, 1.5f, 0, 10, 100, 0.5f, 2, 1, 2};
    FogWriter_Write(b, 1, 3, fog);
    LightSampleWriter_Write(b, 3, 2, 2);
    FsfxPresetWriter_Write(b, 1, {1, 0, 0, 0});
    ResourceChunkWriter_Write(b, 1, 0, 2, 1, "Textures\\rock.tga", {1, 2, 3, 4});
    ResourceChunkWriter_Write(b, 4, 0, 0, 15, "Meshes\\m", {1, 2, 3, 4});
    // The chunk and the block inside it get the same version from one expression: 2, 0, 0 and 3.
    ResourceChunkWriter_Write(b, v & 3, 0, 0, 14, "blobs", BlobCacheWriter_Block(v & 3, {{1, {2}}}, {{3, {4, 5}}}));
    ResourceChunkWriter_Write(b, 1, 0, 0, 17, "shaders", ParticleShaderWriter_Block({{7, {8}}}));
    ResourceFileListWriter_Write(b, {"Levels\\Town.gi", "a.ovx"});
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
