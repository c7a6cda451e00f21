#include "tools/effect_chunk_writer.h"

#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"

CurveWriterRecord CurveWriter_Table(uint32_t components, std::vector<float> samples) {
  CurveWriterRecord r;
  r.components = components;
  r.header = 10002;
  r.samples = std::move(samples);
  return r;
}

void FxTextureRefWriter_Write(ChunkBuilder& b, const FxTextureRefWriter& t) {
  b.U32(t.version);
  if (t.version == 0 || t.version > 3) return;
  b.String(t.name.c_str()).U32(t.word).U32(t.listVersion);
  if (t.listVersion == 1) {
    b.U32(uint32_t(t.frames.size()));
    for (const std::vector<uint32_t>& f : t.frames)
      for (uint32_t i = 0; i < 5; ++i) b.U32(i < f.size() ? f[i] : 0);
  }
  if (t.version >= 3) {
    CurveWriter_Write(b, CurveWriter_Table(1, {t.value}));
  } else {
    b.U32(t.valueWord);
  }
  b.U8(t.flags[0]).U8(t.flags[1]).U8(t.flags[2]);
  if (t.version >= 2) b.U8(t.flags[3]);
  if (t.version >= 3) b.U32(0);
}

void FxptWriter_Write(ChunkBuilder& b, const FxptWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXPT", v, 0, {t.id}).String(t.name.c_str());
  CurveWriter_Write(b, t.a);
  if (v >= 24) CurveWriter_Write(b, CurveWriter_Table(2, {9, 9}));
  CurveWriter_Write(b, t.b);
  CurveWriter_Write(b, t.c);
  CurveWriter_Write(b, t.d);
  FxTextureRefWriter_Write(b, t.texture);
  for (uint32_t i = 1; i <= 5; ++i) b.U32(t.words[i]);
  if (v == 18) b.U32(0xDEAD0018u);
  b.U32(t.words[6]).U32(t.words[7]).U32(t.flags);
  for (uint32_t i = 8; i <= 11; ++i) b.U32(t.words[i]);
  if (v >= 21) b.U32(0).U32(0);
  if (v >= 23) b.U32(0);
  if (v == 27) b.U32(0).U32(0);
  if (v >= 25) b.U32(0);
  if (v >= 25) {
    CurveWriter_Write(b, CurveWriter_Table(1, {0}));
    CurveWriter_Write(b, CurveWriter_Table(1, {0}));
    CurveWriter_Write(b, CurveWriter_Table(3, {0, 0, 0}));
    CurveWriter_Write(b, CurveWriter_Table(1, {0}));
    b.U32(0);
  }
  b.End();
}

void FxstWriter_Write(ChunkBuilder& b, const FxstWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXST", v, 0, {t.id}).String(t.name.c_str());
  const uint32_t kinds[7] = {1, 3, 1, 3, 1, 1, 1};
  for (uint32_t k : kinds) CurveWriter_Write(b, CurveWriter_Table(k, std::vector<float>(k, float(k))));
  if (v >= 10) CurveWriter_Write(b, CurveWriter_Table(3, {0, 0, 0}));
  CurveWriter_Write(b, CurveWriter_Table(1, {8}));
  if (v >= 9) CurveWriter_Write(b, CurveWriter_Table(1, {t.temporary}));
  for (uint32_t i = 1; i <= 5; ++i) b.U32(t.words[i]);
  if (v == 8) b.U32(t.words[6]);
  for (uint32_t i = 7; i <= 14; ++i) b.U32(t.words[i]);
  b.U32(t.words[16]).U32(t.words[17]).U32(t.words[15]).U32(t.flags);
  if (v >= 11) b.U32(0);
  if (v >= 12) b.U32(0).U32(0).U32(0);
  if (v >= 13) b.U32(0);
  if (v == 14) b.U32(0);
  b.End();
}

void FxetWriter_Write(ChunkBuilder& b, const FxetWriter& t) {
  const uint32_t v = t.version;
  b.Begin("FXET", v, 0, {t.id}).String(t.name.c_str());
  CurveWriter_Write(b, CurveWriter_Table(4, {1, 0, 0, 1}));
  CurveWriter_Write(b, CurveWriter_Table(1, {1}));
  for (uint32_t i = 1; i <= 5; ++i) b.U32(t.words[i]);
  b.U32(t.storedEmitterCount >= 0 ? uint32_t(t.storedEmitterCount) : uint32_t(t.emitters.size()));
  for (const FxEmitterWriter& e : t.emitters) {
    b.U32(e.particleId);
    for (int i = 0; i < 3 + 9 + 1; ++i) b.U32(uint32_t(i));
    b.U32(e.targetKind).U32(0);
    switch (e.targetKind) {
      case 1:
        b.String(e.targetName.c_str());
        break;
      case 2:
        b.U32(7);
        break;
      case 3:
      case 5:
        b.U32(1).U32(2).U32(3);
        break;
      case 4:
        b.U32(1).U32(2);
        break;
      default:
        break;
    }
    b.U32(0x44).U8(e.byte).U8(e.trail ? 1 : 0);
    if (v >= 21) b.U8(0xEE);
  }
  b.U32(t.words[6]).U32(t.flags).U32(t.skippedBlocks);
  for (uint32_t i = 0; i < t.skippedBlocks; ++i) b.U32(0).U32(0);
  b.U32(t.words[7]);
  if (v >= 20) b.U32(t.words[8]);
  b.End();
}

void FxttWriter_Write(ChunkBuilder& b, const FxttWriter& t) {
  b.Begin("FXTT", t.version, 0, {t.id}).String(t.name.c_str());
  CurveWriter_Write(b, CurveWriter_Table(1, {1}));
  b.U32(1).U32(2).U32(3);
  CurveWriter_Write(b, CurveWriter_Table(1, {2}));
  b.U32(4).U32(5).U32(6);
  CurveWriter_Write(b, CurveWriter_Table(3, {1, 2, 3}));
  b.U32(7);
  FxTextureRefWriter_Write(b, t.texture);
  b.U32(8);
  CurveWriter_Write(b, CurveWriter_Table(4, {1, 2, 3, 4}));
  for (int i = 0; i < 3; ++i) CurveWriter_Write(b, CurveWriter_Table(1, {float(i)}));
  for (uint32_t i = 0; i < 11; ++i) b.U32(100 + i);
  b.U32(t.flags);
  b.End();
}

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
  if (version == 1)
    for (int i = 0; i < 10; ++i) b.F32(values10[i]);
  b.End();
}

void LightSampleWriter_Write(ChunkBuilder& b, uint32_t version, uint32_t flags, uint32_t count, int64_t storedCount) {
  b.Begin("GISN", version, flags, {storedCount >= 0 ? uint32_t(storedCount) : count});
  if (version == 3) b.U32(0);
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t j = 0; j < 15; ++j) b.F32(float(i) + float(j) / 16.0f);
  b.End();
}

void FsfxPresetWriter_Write(ChunkBuilder& b, uint32_t version, const std::vector<uint8_t>& body) {
  b.Begin("FSX2", version);
  if (!body.empty()) b.Bytes(body.data(), uint32_t(body.size()));
  b.End();
}

std::vector<std::vector<uint8_t>> EffectChunkWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t v : {18u, 20u, 24u, 27u}) {
    ChunkBuilder b;
    b.FileHeader();
    FxptWriter p;
    p.version = v;
    p.texture.version = v % 4;
    p.texture.frames = {{1, 2, 3, 4, 5}};
    if (v < 20) p.b = CurveWriter_Table(1, {1});
    FxptWriter_Write(b, p);
    FxstWriter s;
    s.version = 8 + (v - 18) * 6 / 9;
    FxstWriter_Write(b, s);
    FxetWriter e;
    e.version = 19 + (v & 1) * 2;
    e.emitters = {{1, 1, "bone", 0, false}, {2, 3, "", 1, true}};
    FxetWriter_Write(b, e);
    FxttWriter_Write(b, FxttWriter());
    EffectAliasWriter_Write(b, v & 3 ? 2 : 1, {{1, {{5, 7}}}}, {{2, {{1, 2}}}}, {{3, {{4, 5}}}});
    FsfxRemapWriter_Write(b, {{1, {{9, 10}, {0, 1}}}});
    const float fog[10] = {0.1f, 0.2f, 1.5f, 0, 10, 100, 0.5f, 2, 1, 2};
    FogWriter_Write(b, 1, 3, fog);
    LightSampleWriter_Write(b, 3, 2, 2);
    FsfxPresetWriter_Write(b, 1, {1, 0, 0, 0});
    ResourceChunkWriter_Write(b, 1, 0, 2, 1, "Textures\\rock.tga", {1, 2, 3, 4});
    ResourceChunkWriter_Write(b, 4, 0, 0, 15, "Meshes\\m", {1, 2, 3, 4});
    ResourceChunkWriter_Write(b, v & 3, 0, 0, 14, "blobs", BlobCacheWriter_Block(v & 3, {{1, {2}}}, {{3, {4, 5}}}));
    ResourceChunkWriter_Write(b, 1, 0, 0, 17, "shaders", ParticleShaderWriter_Block({{7, {8}}}));
    ResourceFileListWriter_Write(b, {"Levels\\Town.gi", "a.ovx"});
    b.EndMarker();
    seeds.push_back(b.Take());
  }
  return seeds;
}
