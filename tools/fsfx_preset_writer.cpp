#include "tools/fsfx_preset_writer.h"

#include <cmath>

#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"

FsfxEffectRecord FsfxEffectRecord_Floats(uint32_t type, uint32_t version, std::initializer_list<float> values) {
  ChunkBuilder payload;
  for (float v : values) payload.F32(v);
  return FsfxEffectRecord_Payload(type, version, payload);
}

FsfxEffectRecord FsfxEffectRecord_GameTexture(uint32_t hash, uint32_t extra, const char* name) {
  ChunkBuilder payload;
  payload.U32(hash).U32(extra).String(name);
  return FsfxEffectRecord_Payload(1000, 1, payload);
}

FsfxEffectRecord FsfxEffectRecord_GameSwitch(uint32_t a, uint32_t b) {
  ChunkBuilder payload;
  payload.U32(a).U32(b);
  return FsfxEffectRecord_Payload(1001, 1, payload);
}

FsfxEffectRecord FsfxEffectRecord_Payload(uint32_t type, uint32_t version, ChunkBuilder& payload) {
  FsfxEffectRecord r;
  r.type = type;
  r.version = version;
  r.payload = payload.Take();
  return r;
}

void FsfxPresetWriter_Body(ChunkBuilder& b, const FsfxPresetDesc& p) {
  b.U32(p.id).String(p.name);
  if (p.version >= 2) b.I32(p.priority);
  if (p.version >= 3) b.Bool(p.exclusive);
  if (p.version >= 4) b.F32(p.region[0]).F32(p.region[1]).F32(p.region[2]).F32(p.region[3]);
  b.I32(p.countOverride ? p.storedCount : int32_t(p.effects.size()));
  for (const FsfxEffectRecord& e : p.effects) {
    b.U32(e.type).U32(e.version);
    b.U32(e.storedSize >= 0 ? uint32_t(e.storedSize) : uint32_t(e.payload.size()));
    b.U32(e.flags);
    if (!e.payload.empty()) b.Bytes(e.payload.data(), uint32_t(e.payload.size()));
  }
}

void FsfxPresetWriter_Chunk(ChunkBuilder& b, const FsfxPresetDesc& p) {
  b.Begin("FSX2", p.version);
  FsfxPresetWriter_Body(b, p);
  b.PadTo4();
  b.End();
}

void FsfxPresetWriter_SampleChunk(ChunkBuilder& b) {
  FsfxPresetDesc p;
  p.id = NameHash_Compute(kFsfxSamplePresetName);
  p.name = kFsfxSamplePresetName;
  p.effects.push_back(FsfxEffectRecord_Floats(1, 1, {10.0f, 20.0f}));
  p.effects.push_back(FsfxEffectRecord_Floats(7, 1, {1.2f}));
  // A warm bloom that accumulates: threshold, colour, spread, saturation,
  // accumulate, decay, iterations, second switch, input scale.
  ChunkBuilder bloom;
  bloom.F32(0.25f).F32(0.25f).F32(0.25f).F32(1.0f).F32(0.8f).F32(0.5f).F32(2.0f).F32(0.7f);
  bloom.U8(1).F32(0.3f).I32(2).U8(0).F32(0.8f);
  p.effects.push_back(FsfxEffectRecord_Payload(10, 1, bloom));
  // Camera motion blur: amount, spare, depth cutoff from and to.
  p.effects.push_back(FsfxEffectRecord_Floats(15, 1, {0.5f, 0.0f, 1.2f, 0.8f}));
  // The game's two kinds: the leaves' streamed mask texture (registered by
  // the level's materials before this chunk) by its hash with extra word 1,
  // and the switch pair on, off.
  p.effects.push_back(FsfxEffectRecord_GameTexture(NameHash_ComputeNoExtension(kFsfxSampleTextureName), 1,
                                                   kFsfxSampleTextureName));
  p.effects.push_back(FsfxEffectRecord_GameSwitch(1, 0));
  FsfxPresetWriter_Chunk(b, p);
}

void FsfxPresetWriter_SampleLookChunk(ChunkBuilder& b, const char* tableName) {
  FsfxPresetDesc p;
  p.id = NameHash_Compute(kFsfxSampleLookName);
  p.name = kFsfxSampleLookName;
  // Not exclusive: it stays beside whatever else is switched on.
  p.exclusive = false;
  ChunkBuilder table;
  table.String(tableName);
  p.effects.push_back(FsfxEffectRecord_Payload(17, 1, table));
  FsfxPresetWriter_Chunk(b, p);
}

std::vector<uint8_t> FsfxPresetWriter_RampImage() {
  constexpr uint32_t kWidth = 32, kHeight = 4;
  DdsDesc d;
  d.width = kWidth;
  d.height = kHeight;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Deep blue through violet and orange to pale yellow.
      const float t = (float(x) + 0.5f) / kWidth;
      const float rgb[3] = {std::fmin(1.6f * t, 1.0f), t * t, 0.45f * (1.0f - t) + 0.5f * t * t * t};
      uint8_t* texel = image.data() + 128 + (size_t(y) * kWidth + x) * 4;
      for (int k = 0; k < 3; ++k) texel[k] = uint8_t(rgb[k] * 255.0f + 0.5f);
      texel[3] = 0xFF;
    }
  return image;
}

void FsfxPresetWriter_SampleLensChunks(ChunkBuilder& b) {
  FsfxPresetDesc lens;
  lens.id = NameHash_Compute(kFsfxSampleLensName);
  lens.name = kFsfxSampleLensName;
  // Fish-eye version 6: scale, angle, strength, projection, the pulse (off),
  // then an empty mask (the blank texture: displaced everywhere).
  ChunkBuilder fish;
  fish.F32(1.0f).F32(0.5625f).F32(1.5707964f).F32(0.8f).I32(2);
  fish.I32(0).F32(1.0f).F32(1.0f).F32(1.0f).F32(0.0f);
  fish.String("").F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).U8(0);
  lens.effects.push_back(FsfxEffectRecord_Payload(13, 6, fish));
  // Radial blur: zoom, strength, spare, centre offset.
  lens.effects.push_back(FsfxEffectRecord_Floats(4, 1, {24.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
  // Double vision: the copies 1.5% apart across and 1% down, still.
  lens.effects.push_back(
      FsfxEffectRecord_Floats(14, 1, {1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  FsfxPresetWriter_Chunk(b, lens);

  FsfxPresetDesc bokeh;
  bokeh.id = NameHash_Compute(kFsfxSampleBokehName);
  bokeh.name = kFsfxSampleBokehName;
  // The colour map first, then the blur of the mapped image: spare, blur
  // size, rotation, the sharp band's depths (near ramp, far ramp).
  ChunkBuilder map;
  map.String(kFsfxSampleRampName);
  bokeh.effects.push_back(FsfxEffectRecord_Payload(11, 0, map));
  bokeh.effects.push_back(FsfxEffectRecord_Floats(18, 1, {0.4f, 6.0f, 15.0f, 0.0f, 0.0f, 8.0f, 20.0f}));
  FsfxPresetWriter_Chunk(b, bokeh);

  FsfxPresetDesc filters;
  filters.id = NameHash_Compute(kFsfxSampleFiltersName);
  filters.name = kFsfxSampleFiltersName;
  ChunkBuilder noise;
  noise.F32(0.6f).U32(8).U32(8).String("Textures\\ghost_noise.dds");
  filters.effects.push_back(FsfxEffectRecord_Payload(2, 2, noise));
  ChunkBuilder filter;
  filter.I32(2);
  filters.effects.push_back(FsfxEffectRecord_Payload(19, 2, filter));
  ChunkBuilder blend;
  blend.String("Textures\\caustics.dds").F32(0.5f).F32(0).F32(0).F32(2.0f).F32(2.0f).F32(30.0f).I32(2).U8(0).U8(0);
  filters.effects.push_back(FsfxEffectRecord_Payload(16, 2, blend));
  FsfxPresetWriter_Chunk(b, filters);
}

std::vector<std::vector<uint8_t>> FsfxPresetWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t version : {1u, 4u}) {
    FsfxPresetDesc p;
    p.version = version;
    p.id = 77;
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 9u, 10u, 14u, 15u, 18u, 19u, 1001u})
      p.effects.push_back(FsfxEffectRecord_Floats(type, type == 19 ? 2 : 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    ChunkBuilder strings;
    strings.String("textures\\grain").F32(0.5f).F32(0).F32(0).F32(1).F32(1).F32(0).I32(1).U8(1).U8(0);
    p.effects.push_back(FsfxEffectRecord_Payload(16, 2, strings));
    p.effects.push_back(FsfxEffectRecord_GameTexture(NameHash_ComputeNoExtension("textures\\grain"), 3, "textures\\grain"));
    p.effects.push_back(FsfxEffectRecord_GameTexture(0, 0, ""));
    FsfxEffectRecord later = FsfxEffectRecord_GameTexture(5, 5, "later");
    later.version = 2;
    p.effects.push_back(later);
    p.effects.push_back(FsfxEffectRecord_GameSwitch(3, 2));
    ChunkBuilder b;
    b.U8(uint8_t(version));
    FsfxPresetWriter_Body(b, p);
    seeds.push_back(b.Take());
  }
  return seeds;
}
