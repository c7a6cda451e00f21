/*
 * Serialises placed effect entities, effect sets and cutscene controllers into byte vectors, and
 * builds seed payloads from them. The body writers append little-endian words through the small
 * Fxe helpers, while effect sets and fog settings go through a ChunkBuilder whose bytes are then
 * copied. Each writer puts the version out early and lets it decide which later fields exist, so
 * the order of the append calls is the stored layout. No state is shared between calls.
 */
#include "tools/effect_entity_writer.h"

#include <cstring>

#include "resources/effects/fx_target.h"
#include "tools/chunk_builder.h"

namespace {
// Shifting puts the low byte first whatever the host's byte order: 0x1234 is stored as 34 12 00
// 00.
void FxeU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void FxeF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  FxeU32(out, v);
}
void FxeVec(std::vector<uint8_t>& out, const float* v, int n) {
  for (int i = 0; i < n; ++i) FxeF32(out, v[i]);
}
void FxeEmptyString(std::vector<uint8_t>& out) { FxeU32(out, 0); }
void FxeBase(std::vector<uint8_t>& out, const EntityBaseWriterBlock& base) {
  const std::vector<uint8_t> b = EntityBaseWriter_Block(base);
  out.insert(out.end(), b.begin(), b.end());
}
// The number of zero words follows the kind, as FxTarget_ValueCount reports it. A zero word has
// the same bits as 0.0f, so the values read as floats too.
void FxeTarget(std::vector<uint8_t>& out, uint32_t kind) {
  FxeU32(out, kind);
  FxeU32(out, 0);
  for (uint32_t i = 0; i < FxTarget_ValueCount(kind); ++i) FxeU32(out, 0);
}
}  // namespace

// The result is 0x7FDFF7FC: three ten-bit fields of 511 above a two-bit selector of 0.
uint32_t PfxEffectWriter_IdentityRotation() {
  // w is the largest component: s = (3 + 1) & 3 = 0, and x, y, z (all 0)
  // each stored as round(0 x 722.66315 + 511) = 511.
  return (511u << 22) | (511u << 12) | (511u << 2) | 0u;
}

std::vector<uint8_t> PfxEffectWriter_Body(const PfxEffectWriterBody& b) {
  std::vector<uint8_t> out;
  FxeU32(out, b.version);
  if (b.version >= 9) FxeBase(out, b.base);
  // A packed rotation of 0 selects the identity, so a literal zero word cannot be written through
  // this field.
  const uint32_t rotation = b.packedRotation ? b.packedRotation : PfxEffectWriter_IdentityRotation();
  if (b.version >= 10) {
    FxeU32(out, b.placementVersion);
    FxeU32(out, b.templateHash);
    FxeVec(out, b.position, 3);
    FxeU32(out, rotation);
    FxeVec(out, b.planePoint, 3);
    FxeVec(out, b.planeNormal, 3);
    FxeTarget(out, b.targetKind);
    FxeF32(out, b.minRestartDelay);
    FxeF32(out, b.maxRestartDelay);
    // Bit 4 is dropped in this layout, so flags 0x11 are stored as 0x01. Versions 8 and 9 below
    // store the flags unchanged.
    FxeU32(out, b.flags & ~0x10u);
    FxeF32(out, b.phase);
  } else if (b.version >= 8) {
    // The older order: the template hash follows the rotation, the target block comes last, and
    // there is no placement version or phase. A version below 8 gets neither layout and ends after
    // its version word.
    FxeVec(out, b.position, 3);
    FxeU32(out, rotation);
    FxeU32(out, b.templateHash);
    FxeVec(out, b.planePoint, 3);
    FxeVec(out, b.planeNormal, 3);
    FxeU32(out, 0);  // reserved
    FxeF32(out, b.minRestartDelay);
    FxeF32(out, b.maxRestartDelay);
    FxeU32(out, b.flags);
    FxeTarget(out, b.targetKind);
  }
  return out;
}

std::vector<uint8_t> LightShaftWriter_Body(const LightShaftWriterBody& b) {
  std::vector<uint8_t> out;
  const uint32_t v = b.version;
  FxeU32(out, v);
  if (v >= 3) FxeBase(out, b.base);
  FxeVec(out, b.position, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) FxeF32(out, i == j ? 1.0f : 0.0f);
  FxeU32(out, 0);  // reserved
  const float nearColour[4] = {1, 1, 1, 1}, farColour[4] = {0, 0, 0, 1};
  FxeF32(out, b.nearRadius);
  FxeF32(out, b.nearDistance);
  FxeVec(out, nearColour, 4);
  FxeF32(out, b.farRadius);
  FxeF32(out, b.farDistance);
  FxeVec(out, farColour, 4);
  // Each of the two texture slots takes five items even when its hash is 0, so the fields after
  // them do not move.
  for (int i = 0; i < 2; ++i) {
    FxeU32(out, b.textureHash[i]);
    FxeEmptyString(out);
    FxeF32(out, 1.0f);
    FxeF32(out, 0.0f);
  }
  if (v >= 1) {
    FxeF32(out, b.fadeOutStart);
    FxeF32(out, b.fadeOutRange);
  }
  // The blocks follow stream order, not the order of the versions that added them: the version 4
  // fade-in pair sits in front of the version 2 glow block.
  if (v >= 4) {
    FxeF32(out, b.fadeInDistance);
    FxeF32(out, b.fadeInRange);
  }
  if (v >= 2) {
    const float glow[4] = {1, 1, 1, 1};
    FxeU32(out, b.glowTextureHash);
    FxeEmptyString(out);
    FxeF32(out, b.glowWidth);
    FxeF32(out, 0.6f);
    FxeF32(out, 2.0f);
    FxeVec(out, glow, 4);
  }
  if (v >= 5) {
    const float six[6] = {100, 10, 1500, 500, 0.75f, 1.0f}, colour[4] = {1, 1, 1, 1};
    FxeU32(out, b.flareEnabled);
    FxeU32(out, b.flareTextureHash);
    FxeEmptyString(out);
    FxeVec(out, six, 6);
    FxeVec(out, colour, 4);
    FxeU32(out, 1);
    FxeF32(out, 3.0f);
    FxeF32(out, b.flareMaxDistance);
    FxeVec(out, b.flareOffset, 3);
    if (v >= 6) FxeF32(out, b.flareLast);
  }
  return out;
}


std::vector<uint8_t> EffectSetWriter_FogBytes(const float colour[3], float start, float end, float density) {
  ChunkBuilder b;
  // The reciprocal of the fog depth: start 10 and end 60 give 0.02. Equal distances use 1 to avoid
  // dividing by zero.
  const float range = end != start ? 1.0f / (end - start) : 1.0f;
  // Clamps to 0..1 and truncates, so 0.5 becomes 127. Colour {1, 0.5, 0} packs to 0xFF7F00 below.
  auto pack = [](float v) { return uint32_t((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f); };
  b.U32(1).F32(colour[0]).F32(colour[1]).F32(colour[2]).F32(0.0f);
  b.F32(start).F32(end).F32(density).F32(1.0f).F32(range);
  b.U32(pack(colour[0]) << 16 | pack(colour[1]) << 8 | pack(colour[2]));
  b.U8(0).F32(0.5f).F32(0.5f).U8(0);
  return b.Bytes();
}

std::vector<uint8_t> EffectSetWriter_Set(const EffectSetWriterSet& s) {
  ChunkBuilder b;
  b.U32(s.version).F32(s.fadeIn).F32(s.fadeOut).U32(s.priority).U32(uint32_t(s.effects.size()));
  for (const EffectSetWriterEffect& e : s.effects) {
    b.U32(e.typeHash);
    if (e.typeHash != 0xE4FC33CEu) b.U32(e.kindVersion);
    b.U32(e.blockVersion).U32(e.typeHash).U32(0);
    // This kind mixes its 12 words with two flag bytes as 3 words, byte, 4 words, byte, 5 words.
    // Missing words are written as 0 and those past the twelfth are ignored. For other kinds the
    // caller must supply exactly the words and bytes the kind needs.
    if (e.typeHash == 0x85E30304u) {
      size_t w = 0;
      auto word = [&] { b.U32(w < e.words.size() ? e.words[w] : 0); ++w; };
      for (int i = 0; i < 3; ++i) word();
      b.U8(e.flags[0]);
      for (int i = 0; i < 4; ++i) word();
      b.U8(e.flags[1]);
      for (int i = 0; i < 5; ++i) word();
    } else {
      for (uint32_t v : e.words) b.U32(v);
      for (uint8_t v : e.bytes) b.U8(v);
    }
  }
  // Version 1 holds a zero word at the place where version 2 has the falloff volume. The core
  // volume ends the set in each version.
  if (s.version == 1) b.U32(0);
  if (s.version == 2) VolumeWriter_Write(b, s.falloff);
  VolumeWriter_Write(b, s.core);
  return b.Bytes();
}

std::vector<uint8_t> EffectVolumeWriter_Body(const EffectSetWriterSet& set, const EntityBaseWriterBlock& base) {
  std::vector<uint8_t> out;
  FxeU32(out, 1);
  FxeBase(out, base);
  const std::vector<uint8_t> s = EffectSetWriter_Set(set);
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

std::vector<uint8_t> CutsceneControllerWriter_Body(const CutsceneControllerWriterBody& b) {
  std::vector<uint8_t> out;
  FxeU32(out, b.version);
  if (b.version >= 7) FxeBase(out, b.base);
  // A chunk string: the characters and the terminator, padded to whole words.
  const size_t n = std::strlen(b.name);
  out.insert(out.end(), b.name, b.name + n);
  // Adds one to four zeros, so a terminator is present even when the length is a multiple of four:
  // "intro" gets three, a four-letter name gets four.
  out.insert(out.end(), 4 - n % 4, 0);
  if (b.version >= 1) FxeU32(out, b.flags);
  if (b.version >= 4) FxeF32(out, b.playTime);
  if (b.version >= 5) FxeU32(out, b.eventMask);
  return out;
}

std::vector<std::vector<uint8_t>> EffectEntityWriter_StateSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  EffectSetWriterSet set;
  EffectSetWriterEffect preset;
  preset.typeHash = 0xC9BB4ED6u;
  preset.words = {1, 7, 2};
  EffectSetWriterEffect particles;
  particles.typeHash = 0xA27104ABu;
  particles.words = {33};
  set.effects = {preset, particles};
  VolumeShapeRecord sphere;
  sphere.type = 2;
  sphere.fields = {0, 0, 0, 4};
  set.falloff.shapes = {sphere};
  // Each seed opens with its class id as two bytes, low byte first, here 87. The payload follows
  // without padding.
  std::vector<uint8_t> volume = {87, 0};
  const std::vector<uint8_t> bytes = EffectSetWriter_Set(set);
  volume.insert(volume.end(), bytes.begin(), bytes.end());
  seeds.push_back(volume);
  std::vector<uint8_t> start = {3, 0};
  FxeU32(start, 0x1234u);
  FxeF32(start, 2.0f);
  FxeU32(start, 0xFFFFFFFFu);
  FxeU32(start, 2);
  seeds.push_back(start);
  // A particle effect state: both state bytes, template, an empty target
  // block, flags, and a bit block count past the end.
  std::vector<uint8_t> pfx = {33, 0, 1, 1};
  FxeU32(pfx, 0x55u);
  FxeU32(pfx, 0);
  FxeU32(pfx, 0);
  FxeU32(pfx, 0);
  FxeU32(pfx, 200);
  seeds.push_back(pfx);
  std::vector<uint8_t> shaft = {75, 0};
  FxeU32(shaft, 0);
  FxeU32(shaft, 1);
  seeds.push_back(shaft);
  return seeds;
}
