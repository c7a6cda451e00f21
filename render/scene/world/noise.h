// Procedural noise: smooth pseudo-random functions of position and time for
// particle turbulence, swaying scenery and camera jitter. Gradient noise on a
// lattice of period 16 (one-dimensional, and a vector of three values from
// the three-dimensional noise of two coordinates plus time) and
// three-dimensional simplex noise.
//
//   Noise_InitPerlin();          // the render world's start-up, once
//   Noise_InitSimplex();
//   float shake = Noise_Perlin1(t * 3.0f);
//   Vec3 swirl;
//   Noise_PerlinVector(position, windTime, &swirl);
//   float n = Noise_Simplex3(Vec3{x, y, z});
//
// The tables are filled once from the engine's shared generator on the main
// thread (later calls of the Inits leave them), so the noise differs between
// runs but not within one; afterwards they are read-only and the functions
// may run on worker threads.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

constexpr uint32_t kNoisePeriod = 16;
constexpr uint32_t kNoisePerlinEntries = 34;   // 16 shuffled, then 18 repeated
constexpr uint32_t kNoiseSimplexEntries = 32;  // 16 shuffled, then a copy

struct NoiseTables {
  int32_t perlin[kNoisePerlinEntries];
  Vec3 gradients[kNoisePerlinEntries];
  int32_t simplex[kNoiseSimplexEntries];
  bool perlinFilled;
  bool simplexFilled;
};
// Read access for the start-up checks and tests.
const NoiseTables* Noise_Tables();

void Noise_InitPerlin();
void Noise_InitSimplex();

// One-dimensional gradient noise; 0 at whole x. Valid for x > -4096.
float Noise_Perlin1(float x);
// The three-dimensional gradient noise of a point given as its lattice
// cells (any integers; only the low four bits are used) and its fractions
// within them (0..1).
float Noise_Perlin3(const int32_t cells[3], const float fractions[3]);
// Three values of the three-dimensional noise of two coordinates and time w:
// out.x = N(p.y, p.z, w), out.y = N(p.z, p.x, w), out.z = N(p.x, p.y, w).
void Noise_PerlinVector(const Vec3& position, float w, Vec3* out);
// Three-dimensional simplex noise, within about -0.5..0.5.
float Noise_Simplex3(const Vec3& point);
