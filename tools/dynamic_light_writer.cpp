/*
 * Writes a dynamic light body as one run of untagged fields, least significant byte first, with
 * the stored version deciding which fields exist. DynamicLightWriter_Body emits the version, the
 * entity base, the light's own fields and the switch state in that order. The small helpers above
 * it append words, floats, zero runs and empty records, and the seed function runs the body writer
 * over a choice of versions.
 */
#include "tools/dynamic_light_writer.h"

#include <cstring>

namespace {
void LightU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void LightF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  LightU32(out, v);
}
void LightZeros(std::vector<uint8_t>& out, uint32_t n) { out.insert(out.end(), n, 0); }
void LightNullString(std::vector<uint8_t>& out) { LightU32(out, 0x00FFFF00u); }
// An empty sampled curve record.
void LightEmptyCurve(std::vector<uint8_t>& out) {
  // A curve opens with three words, the last being its sample count; a filled curve below writes
  // the same three and then its floats.
  LightU32(out, 10003);
  LightU32(out, 1);
  LightU32(out, 0);
}
}  // namespace

// Values are written as given with no unit conversion, so the caller supplies angles in the unit
// of the chosen version.
std::vector<uint8_t> DynamicLightWriter_Body(const DynamicLightWriterBody& b) {
  std::vector<uint8_t> out;
  const uint32_t v = b.version;
  LightU32(out, v);
  if (v >= 11) {
    const std::vector<uint8_t> base = EntityBaseWriter_Block(b.base);
    out.insert(out.end(), base.begin(), base.end());
  }
  // Version 0 and versions above 18 skip this whole block; version 19 still writes the base and
  // the state.
  if (v != 0 && v <= 18) {
    // Version 1 has none of the fields under this flag. With no colour samples its body is the
    // version, two empty curves and the interaction record: 4 + 12 + 12 + 20 = 48 bytes.
    const bool full = v >= 2;
    if (full) {
      LightU32(out, b.kind);
      LightU32(out, b.flags);
      for (float p : b.position) LightF32(out, p);
      for (float r : b.rotation) LightF32(out, r);
      LightF32(out, 100.0f);
      LightF32(out, 10.0f);
    }
    // From version 11 the three rates lie together, 28 bytes with their surroundings; versions 2
    // to 10 store a triple for each axis, 36 bytes. Version 1 stores neither.
    if (v >= 11) {
      LightU32(out, 0);
      for (float r : b.spinRates) LightF32(out, r);
      LightZeros(out, 12);
    } else if (full) {
      for (float r : b.spinRates) {
        LightU32(out, 0);
        LightF32(out, r);
        LightF32(out, 0.0f);
      }
    }
    if (full) {
      LightF32(out, 0.0f);
      LightF32(out, b.radius);
    }
    if (v >= 8)
      for (float a : b.spotAngles) LightF32(out, a);
    if (v >= 9) {
      LightNullString(out);
      LightU32(out, b.cubeHashes[0]);
    }
    if (v >= 10) {
      LightNullString(out);
      LightU32(out, b.cubeHashes[1]);
      LightF32(out, b.cubeBlendDistance);
    }
    if (v >= 3) LightZeros(out, 24);
    if (full) {
      LightZeros(out, 12);
      LightF32(out, 1.0f);  // clip rotation w
      LightU32(out, b.projectorTextureHash);
      LightU32(out, 0);
      LightF32(out, b.projectorTiling[0]);
    }
    if (v >= 13) LightF32(out, b.projectorTiling[1]);
    if (full) {
      LightF32(out, b.projectorNear);
      LightF32(out, b.projectorFar);
      if (v <= 16) LightZeros(out, 4);
      LightF32(out, b.projectorFov);
      LightF32(out, 0.0f);
      LightF32(out, 1.0f);
      LightF32(out, 1.0f);
      LightU32(out, 999);
      LightZeros(out, 16);
    }
    if (v >= 7) LightU32(out, b.lightShaftGuid);
    if (full && v <= 13) LightZeros(out, 4);
    if (full) {
      LightF32(out, 1.0f);
      LightU32(out, 0);
    }
    if (v >= 6) LightF32(out, 0.0f);
    if (full) {
      LightF32(out, 0.0f);
      LightF32(out, 1.0f);
      LightF32(out, b.intensity);
      for (float c : b.colour) LightF32(out, c);
      LightF32(out, b.cyclePeriod);
      LightF32(out, 0.0f);
      for (int i = 0; i < 4; ++i) LightF32(out, 1.0f);
    }
    if (v >= 4) LightZeros(out, 16);
    // This run exists only in versions 5 to 16, so both bounds matter to the position of what
    // follows.
    if (v >= 5 && v <= 16) LightZeros(out, 24);
    if (full)
      for (int i = 0; i < 3; ++i) LightNullString(out);
    if (b.colourSamples.empty()) {
      LightEmptyCurve(out);
    } else {
      LightU32(out, 10003);
      LightU32(out, 1);
      // Both the count and the loop drop an incomplete last sample: 10 floats give a count of 2
      // and 8 floats written.
      LightU32(out, uint32_t(b.colourSamples.size() / 4));
      for (size_t i = 0; i < b.colourSamples.size() / 4 * 4; ++i) LightF32(out, b.colourSamples[i]);
    }
    LightEmptyCurve(out);
    LightU32(out, 1);  // the interaction record's version
    LightU32(out, b.interactionFlags);
    LightF32(out, 1.0f);
    LightF32(out, 0.0f);
    LightF32(out, 1.0f);
    if (v >= 18) {
      out.push_back(b.causticsOn ? 1 : 0);
      LightU32(out, b.causticsTextureHash);
      for (float f : b.causticsValues) LightF32(out, f);
    }
  }
  // The byte is stored as given, and any value but 0 brings the state block with it.
  if (v >= 12) out.push_back(b.hasState);
  if (v >= 12 && b.hasState) {
    LightU32(out, b.stateFlags);
    if (v < 16) LightZeros(out, 64);
    LightF32(out, 1.0f);
    LightF32(out, b.playProgress);
    LightZeros(out, 12);  // elapsed, duration, mask
    // The same colour, intensity and radius are written three times, 20 bytes each. Intensity
    // comes before radius here, while DynamicLightWriter_Transition puts radius first.
    for (int k = 0; k < 3; ++k) {
      for (float c : b.currentColour) LightF32(out, c);
      LightF32(out, b.intensity);
      LightF32(out, b.radius);
    }
  }
  return out;
}

std::vector<uint8_t> DynamicLightWriter_Transition(const float colour[3], float radius, float intensity,
                                                   float duration, uint32_t mask) {
  std::vector<uint8_t> out;
  for (int i = 0; i < 3; ++i) LightF32(out, colour[i]);
  LightF32(out, radius);
  LightF32(out, intensity);
  LightF32(out, duration);
  LightU32(out, mask);
  return out;
}

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> DynamicLightWriter_FuzzSeeds() {
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> seeds;
  // The choice covers layout changes: 11 brings the base, 12 the state block and 18 the caustics,
  // while 19 leaves out the middle block.
  for (uint32_t v : {1u, 2u, 10u, 11u, 12u, 15u, 18u, 19u}) {
    DynamicLightWriterBody b;
    b.version = v;
    b.flags = 0x1118;
    seeds.push_back({71, DynamicLightWriter_Body(b)});
  }
  return seeds;
}
