/*
 * Hands each thread a generator and builds deviates, directions and permutations on it. The main
 * thread steps g_random; another thread gets a thread-local generator, seeded from g_seedMix at
 * its first request. Both seeding functions go through MarkMain, which makes their caller the main
 * thread and changes the mix for threads not yet seeded. RandomSequence_Begin must run before
 * RandomSequence_Next, which reads the fields it sets.
 */
#include "foundation/time/random.h"
#include "foundation/time/fixed_step.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/sys.h"
#include "platform/thread.h"

namespace {

Random g_random = {0x12345678u, 0x9ABCDEF0u};
// Static initialisation runs on the main thread, so the main thread owns
// the global generator even before the first seeding: threads started
// earlier than that (task-system workers) still draw from their own.
std::atomic<uint64_t> g_mainThread{PlatThread_CurrentId()};
std::atomic<uint32_t> g_seedMix{0x9E3779B9u};

struct ThreadGenerator {
  bool seeded = false;
  Random r = {0, 0};
};
thread_local ThreadGenerator t_generator;

// The second deviate of the last polar-method draw of this thread.
struct RandomGaussianCache {
  bool waiting = false;
  float value = 0.0f;
};
thread_local RandomGaussianCache t_gaussian;

void MarkMain(uint32_t s0, uint32_t s1) {
  g_mainThread.store(PlatThread_CurrentId());
  g_seedMix.store(s0 ^ (s1 * 0x85EBCA6Bu));
}

bool IsPrime(int64_t v) {
  if (v < 2) return false;
  if (v % 2 == 0) return v == 2;
  for (int64_t d = 3; d * d <= v; d += 2)
    if (v % d == 0) return false;
  return true;
}

// The search stays in range: 2^31 - 1 is itself prime, so the result fits int32_t.
int32_t PrimeAtLeast(int32_t n) {
  if (n <= 2) return 2;
  int64_t p = n;
  while (!IsPrime(p)) p++;
  return int32_t(p);
}

}  // namespace

Random* Random_Global() { return &g_random; }

void Random_SeedFromProcess() {
  uint32_t pid = PlatSys_ProcessId();
  uint32_t seconds = uint32_t(std::time(nullptr));
  // A fixed-step run is repeatable frame for frame: its draws too.
  if (Time_GetFixedStep() > 0.0f) pid = 1, seconds = 0x5EED;
  // s0 is the bitwise complement of s1, so the two words are never both 0.
  g_random.s1 = pid ^ seconds;
  g_random.s0 = ~seconds ^ pid;
  MarkMain(g_random.s0, g_random.s1);
}

void Random_Seed(uint32_t s0, uint32_t s1) {
  g_random.s0 = s0;
  g_random.s1 = s1;
  t_gaussian.waiting = false;
  MarkMain(s0, s1);
}

Random* Random_ForThisThread() {
  uint64_t main = g_mainThread.load(std::memory_order_relaxed);
  uint64_t self = PlatThread_CurrentId();
  if (main == self) return &g_random;
  ThreadGenerator& g = t_generator;
  if (!g.seeded) {
    uint32_t mix = g_seedMix.load(std::memory_order_relaxed);
    g.r.s0 = mix ^ uint32_t(self * 0x9E3779B97F4A7C15ull);
    g.r.s1 = ~mix + uint32_t(self >> 7) * 0x27D4EB2Du;
    // From a state of two zeros each step yields 0 again, for ever.
    if (g.r.s0 == 0 && g.r.s1 == 0) g.r.s1 = 1;
    g.seeded = true;
  }
  return &g.r;
}

float Random_Gaussian() {
  RandomGaussianCache& cache = t_gaussian;
  if (cache.waiting) {
    cache.waiting = false;
    return cache.value;
  }
  Random* r = Random_ForThisThread();
  float u, v, s;
  do {
    u = Random_ToFloatSigned(Random_Step(r));
    v = Random_ToFloatSigned(Random_Step(r));
    s = u * u + v * v;
  } while (s == 0.0f || s >= 1.0f);
  // s lies strictly between 0 and 1 here, so the logarithm is negative and the root real. With u =
  // 0.6 and v = 0.3, s is 0.45 and f about 1.884: 1.130 is returned and 0.565 kept.
  float f = std::sqrt(-2.0f * std::log(s) / s);
  cache.value = v * f;
  cache.waiting = true;
  return u * f;
}

void Random_UnitCircle(float* outX, float* outY, Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  float u, v, s;
  do {
    u = Random_ToFloatSigned(Random_Step(r));
    v = Random_ToFloatSigned(Random_Step(r));
    s = u * u + v * v;
  } while (s < 0.01f || s > 1.0f);
  // The lower bound on s keeps this factor at about 10 or below and rules out a division by 0.
  float inv = 1.0f / std::sqrt(s);
  *outX = u * inv;
  *outY = v * inv;
}

void Random_PointInDisc(float* outX, float* outY, Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  float u, v;
  do {
    u = Random_ToFloatSigned(Random_Step(r));
    v = Random_ToFloatSigned(Random_Step(r));
  } while (u * u + v * v > 1.0f);
  *outX = u;
  *outY = v;
}

void Random_UnitVector(float* out, Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  float u, v, w, s;
  do {
    u = Random_ToFloatSigned(Random_Step(r));
    v = Random_ToFloatSigned(Random_Step(r));
    w = Random_ToFloatSigned(Random_Step(r));
    s = u * u + v * v + w * w;
  } while (s < 0.01f || s > 1.0f);
  const float inv = 1.0f / std::sqrt(s);
  out[0] = u * inv;
  out[1] = v * inv;
  out[2] = w * inv;
}

// Prepares a walk around the residues of a prime: with a step that is no multiple of the prime,
// each residue is met once in `prime` moves. For n = 10, prime 11, start 3 and step 4 the walk
// gives 7, 0, 4, 8, 1, 5, 9, 2, 6, skips 10, and ends on 3.
void RandomSequence_Begin(RandomSequence* seq, Random* generator) {
  Random* r = generator ? generator : Random_ForThisThread();
  int32_t n = seq->n;
  uint32_t un = uint32_t(n);
  uint32_t d = Random_Step(r), e = Random_Step(r), f = Random_Step(r);
  // Wrapping 32-bit arithmetic; only the low 30 bits are kept.
  uint32_t step = (un * ((e >> 1) % 7 + un * ((d >> 1) % 13 + 1) + 1) + (f >> 1) % 5 + 1) & 0x3FFFFFFFu;
  uint32_t g = Random_Step(r);
  seq->index = int32_t((g >> 1) % uint32_t(n < 1 ? 1 : n));
  seq->visited = 0;
  seq->prime = PrimeAtLeast(seq->n);
  // A multiple of the prime would never leave the start index; one more cannot be a multiple too.
  if (step % uint32_t(seq->prime) == 0) step += 1;
  seq->step = int32_t(step);
}

int32_t RandomSequence_Next(RandomSequence* seq) {
  if (seq->visited >= seq->prime) return -1;
  int64_t index = seq->index;
  for (;;) {
    seq->visited++;
    // Added in 64 bits, because index plus step can exceed int32_t for a large n.
    index = (index + seq->step) % seq->prime;
    seq->index = int32_t(index);
    // Tested before the end: the last residue visited is the start index,
    // which is itself one of the n values.
    if (index < seq->n) return int32_t(index);
    if (seq->visited >= seq->prime) return -1;
  }
}
