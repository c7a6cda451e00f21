/*
 * Fills shuffled lattice tables once from the shared random generator, then evaluates gradient and
 * simplex noise from them. The two Init functions must run before the evaluators, which only read
 * g_noise. Noise_PerlinVector splits its coordinates into cells and fractions and hands them to
 * Noise_Perlin3, while Noise_Perlin1 makes its own split and shares the same gradients. Cells are
 * masked to four bits, and the repeated tails of the tables let sums of indices run past 15
 * without a second mask.
 */
#include "render/scene/world/noise.h"

#include "foundation/time/random.h"

namespace {

NoiseTables g_noise{};

// The offset that keeps the lattice arguments positive, so truncation is the
// floor.
constexpr float kNoiseOffset = 4096.0f;

const float kSimplexGradients[12][3] = {
    {0, 1, 1}, {0, 1, -1}, {0, -1, 1}, {0, -1, -1}, {1, 0, 1}, {1, 0, -1},
    {-1, 0, 1}, {-1, 0, -1}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0},
};

float NoiseFade(float f) { return (3.0f - 2.0f * f) * f * f; }
float NoiseLerp(float a, float b, float t) { return a + t * (b - a); }

// The identity, then for j from 15 down to 1 entry j swapped with any of
// the 16 entries, chosen by the next value of the shared generator.
void NoiseShuffle(int32_t* table) {
  for (uint32_t i = 0; i < kNoisePeriod; ++i) table[i] = int32_t(i);
  Random* generator = Random_Global();
  for (int32_t j = kNoisePeriod - 1; j >= 1; --j) {
    const uint32_t r = Random_Step(generator);
    // Drops the lowest bit and takes the next four, so k is 0..15 and may lie above j. Swaps alone
    // keep the table a permutation of 0..15, and the evaluators' index bounds rest on that.
    const uint32_t k = (r >> 1) & (kNoisePeriod - 1);
    const int32_t t = table[j];
    table[j] = table[k];
    table[k] = t;
  }
}

void NoiseSplit(float v, int32_t* cell, float* fraction) {
  // 4096 is a multiple of 16, so the offset leaves the masked cell unchanged: v = -0.25 gives u =
  // 4095.75, cell 4095 and fraction 0.75, and 4095 & 15 is 15, as for cell -1.
  const float u = v + kNoiseOffset;
  *cell = int32_t(u);
  *fraction = u - float(*cell);
}

float Perlin3At(float a, float b, float c) {
  int32_t cells[3];
  float fractions[3];
  NoiseSplit(a, &cells[0], &fractions[0]);
  NoiseSplit(b, &cells[1], &fractions[1]);
  NoiseSplit(c, &cells[2], &fractions[2]);
  return Noise_Perlin3(cells, fractions);
}

}  // namespace

const NoiseTables* Noise_Tables() { return &g_noise; }

void Noise_InitPerlin() {
  if (g_noise.perlinFilled) return;
  Random* generator = Random_Global();
  for (uint32_t i = 0; i < kNoisePeriod; ++i) Random_UnitVector(&g_noise.gradients[i].x, generator);
  NoiseShuffle(g_noise.perlin);
  // Must follow the shuffle and the gradients, since it copies finished entries. The upward order
  // matters for the last two: entry 33 reads entry 17, itself a copy of entry 1.
  for (uint32_t i = kNoisePeriod; i < kNoisePerlinEntries; ++i) {
    g_noise.perlin[i] = g_noise.perlin[i - kNoisePeriod];
    g_noise.gradients[i] = g_noise.gradients[i - kNoisePeriod];
  }
  g_noise.perlinFilled = true;
}

void Noise_InitSimplex() {
  if (g_noise.simplexFilled) return;
  NoiseShuffle(g_noise.simplex);
  for (uint32_t i = kNoisePeriod; i < kNoiseSimplexEntries; ++i) g_noise.simplex[i] = g_noise.simplex[i - kNoisePeriod];
  g_noise.simplexFilled = true;
}

float Noise_Perlin1(float x) {
  const float u = x + kNoiseOffset;
  const int32_t i = int32_t(u);
  const float f = u - float(i);
  const int32_t c = i & int32_t(kNoisePeriod - 1);
  const float g0 = g_noise.gradients[g_noise.perlin[c]].x;
  // c + 1 can be 16, the first repeated entry, equal to entry 0, so the curve joins up across the
  // period.
  const float g1 = g_noise.gradients[g_noise.perlin[c + 1]].x;
  return f * g0 + NoiseFade(f) * ((f - 1.0f) * g1 - f * g0);
}

float Noise_Perlin3(const int32_t cells[3], const float fractions[3]) {
  const int32_t* p = g_noise.perlin;
  const Vec3* g = g_noise.gradients;
  const int32_t mask = int32_t(kNoisePeriod - 1);
  const int32_t a0 = cells[0] & mask, b0 = cells[1] & mask, c0 = cells[2] & mask;
  const float fa = fractions[0], fb = fractions[1], fc = fractions[2];
  // The eight corners' contributions, indexed by (da, db, dc) as bits 0..2.
  float corner[8];
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t da = k & 1, db = (k >> 1) & 1, dc = (k >> 2) & 1;
    // Each table value is at most 15 and each masked cell plus its step at most 16, so both sums
    // stay within 31, inside the 34 entries.
    const Vec3& grad = g[p[b0 + db + p[a0 + da]] + c0 + dc];
    corner[k] = grad.x * (fa - float(da)) + grad.y * (fb - float(db)) + grad.z * (fc - float(dc));
  }
  const float sa = NoiseFade(fa), sb = NoiseFade(fb), sc = NoiseFade(fc);
  const float b00 = NoiseLerp(corner[0], corner[1], sa), b10 = NoiseLerp(corner[2], corner[3], sa);
  const float b01 = NoiseLerp(corner[4], corner[5], sa), b11 = NoiseLerp(corner[6], corner[7], sa);
  return NoiseLerp(NoiseLerp(b00, b10, sb), NoiseLerp(b01, b11, sb), sc);
}

void Noise_PerlinVector(const Vec3& p, float w, Vec3* out) {
  // The components are written while p is still being read, so out must not point at p.
  out->x = Perlin3At(p.y, p.z, w);
  out->y = Perlin3At(p.z, p.x, w);
  out->z = Perlin3At(p.x, p.y, w);
}

float Noise_Simplex3(const Vec3& point) {
  const float x = point.x, y = point.y, z = point.z;
  const float s = (x + y + z) * 0.33333334f;
  const int32_t cell[3] = {int32_t(x + s), int32_t(y + s), int32_t(z + s)};
  // Undoes the skew for the cell's corner: a third of the coordinate sum goes in, a sixth of the
  // cell sum comes back out.
  const float t = float(cell[0] + cell[1] + cell[2]) * 0.16666667f;
  const float d0[3] = {x - float(cell[0]) + t, y - float(cell[1]) + t, z - float(cell[2]) + t};
  const float x0 = d0[0], y0 = d0[1], z0 = d0[2];
  // Axes by offset, largest first (ties as the lattice walk takes them).
  int32_t first, last;
  // Offsets (0.5, 0.25, 0.125) give first = 0, last = 2 and middle = 1, so the walk steps through
  // (1,0,0) and (1,1,0) to (1,1,1).
  if (x0 >= z0) {
    first = x0 >= y0 ? 0 : 1;
    last = y0 < z0 ? 1 : 2;
  } else {
    first = y0 >= z0 ? 1 : 2;
    last = x0 < y0 ? 0 : 1;
  }
  const int32_t middle = 3 - first - last;
  // Corner steps from the cell and the offsets' common shift.
  int32_t steps[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  steps[1][first] = 1;
  steps[2][first] = 1;
  steps[2][middle] = 1;
  const float shift[4] = {0.0f, 0.16666667f, 0.33333334f, 0.5f};
  const int32_t* perm = g_noise.simplex;
  const int32_t mask = int32_t(kNoisePeriod - 1);
  float sum = 0.0f;
  for (int32_t c = 0; c < 4; ++c) {
    float d[3];
    for (int32_t a = 0; a < 3; ++a) d[a] = d0[a] - float(steps[c][a]) + shift[c];
    const float q = 0.6f - (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The falloff is raised to the fourth power below, which would turn a negative q into a
    // positive contribution.
    if (q <= 0.0f) continue;
    const int32_t ci = (cell[0] + steps[c][0]) & mask;
    const int32_t cj = (cell[1] + steps[c][1]) & mask;
    const int32_t ck = (cell[2] + steps[c][2]) & mask;
    // The cells were masked after stepping, so each index is at most 15 + 15 = 30, within the 32
    // entries.
    const float* g = kSimplexGradients[perm[ci + perm[cj + perm[ck]]] % 12];
    const float q2 = q * q;
    sum += 8.0f * q2 * q2 * (g[0] * d[0] + g[1] * d[1] + g[2] * d[2]);
  }
  return 2.0f * sum;
}
