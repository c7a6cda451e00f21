// The particle renderer's compiled programs: the vertex program carried by
// the program and the sixteen pixel programs of the permutation file, one
// per key (crossfade 1, soft 2, fog 4, heat haze 8). Each blob opens with
// "OVSH" and its program number, which the software rasteriser runs:
// 0xEF the vertex program, 0x50 + key the pixel program of that key (0xFF
// stays free: it marks the full-screen effects' programs the rasteriser does
// not run).
#pragma once
#include <cstdint>
#include <vector>

constexpr uint8_t kPfxVertexProgram = 0xEF;
constexpr uint8_t kPfxPixelProgramBase = 0x50;
constexpr uint32_t kPfxPermutationCount = 16;
// The pixel stage's sampler slot of the particle texture.
constexpr uint32_t kPfxSamplerSlot = 8;
constexpr uint32_t kPfxVertexBlobBytes = 1868;
constexpr uint32_t kPfxPixelBlobBytes = 96;

// The bytes of the pixel program of `key` as the permutation file holds
// them (the sample data writes them; a key past 15 gives an empty blob).
inline std::vector<uint8_t> PfxPixelBlob(uint64_t key) {
  if (key >= kPfxPermutationCount) return {};
  std::vector<uint8_t> b(kPfxPixelBlobBytes, 0);
  const char tag[4] = {'O', 'V', 'S', 'H'};
  for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(tag[i]);
  b[4] = uint8_t(kPfxPixelProgramBase + key);
  const char* name = (key & 8) ? "pfx heat haze ps" : "pfx particle ps";
  for (size_t i = 0; name[i] && 8 + i < b.size(); ++i) b[8 + i] = uint8_t(name[i]);
  return b;
}

// Registers the programs with the software rasteriser.
void PfxPrograms_Register();

// How the vertex program hands the per-quad constants to the pixel
// programs (the varyings are eight: colour, both coordinate pairs): the
// crossfade weight and the soft-depth scale ride in the whole-number parts
// of the second pair, steps of 8 apart.
// The weight in 1/127 steps; the soft scale (0, or 2^-12 to 2^10) by its
// logarithm in sixteenths of an octave (within 2.2 %).
constexpr float kPfxPackStep = 8.0f;
constexpr float kPfxWeightSteps = 127.0f;
float PfxPack(float coordinate, float value, float steps);
// The coordinate back, and the value in *value.
float PfxUnpack(float packed, float steps, float* value);
float PfxPackSoft(float coordinate, float scale);
float PfxUnpackSoft(float packed, float* scale);
