// The engine's two-word pseudo-random generator and random permutations.
//
// One global generator serves the main thread; its sequence is exact and
// repeatable from a seed. Worker code (jobs, loader and streaming threads)
// must not step it: Random_Next called off the main thread draws from a
// generator of that thread instead, so the main-thread sequence is never
// disturbed and nothing races.
//
//   uint32_t r = Random_Next();            // main thread
//   float f = Random_Float01();            // [0, 1)
//   RandomSequence seq; seq.n = 10;
//   RandomSequence_Begin(&seq);
//   for (int32_t i; (i = RandomSequence_Next(&seq)) >= 0;) visit(i);
#pragma once
#include <cstdint>

struct Random {
  uint32_t s0;
  uint32_t s1;
};

// One step: s0 = (s0 << 16) + (int16)(s0 >> 16) + s1; s1 += s0. Returns s0.
inline uint32_t Random_Step(Random* r) {
  uint32_t old = r->s0;
  uint32_t next = (old << 16) + uint32_t(int32_t(int16_t(uint16_t(old >> 16)))) + r->s1;
  r->s0 = next;
  r->s1 += next;
  return next;
}
// (out >> 1) x 2^-31. The top 64 values of out >> 1 round up to 2^31 in a
// float and would give exactly 1; they give the largest float below 1, so
// the result stays in [0, 1) and index = Random_Float01() * n stays below n.
inline float Random_ToFloat01(uint32_t out) {
  float f = float(out >> 1) * (1.0f / 2147483648.0f);
  return f < 1.0f ? f : 0.99999994f;
}
inline float Random_StepFloat01(Random* r) { return Random_ToFloat01(Random_Step(r)); }

// The global generator (main thread).
Random* Random_Global();
// Seeds from the process id and the time: s1 = pid ^ seconds, s0 = ~seconds ^
// pid; under a fixed frame step (a repeatable run) from constants instead.
// Marks the calling thread as the main thread.
void Random_SeedFromProcess();
// Explicit seed (tests, repeatable runs); marks the calling thread as main.
void Random_Seed(uint32_t s0, uint32_t s1);
// The generator of the calling thread: the global one on the main thread
// (the thread that ran static initialisation, or the last to seed),
// otherwise one per thread seeded from the global seed and the thread.
Random* Random_ForThisThread();

inline uint32_t Random_Next() { return Random_Step(Random_ForThisThread()); }
inline float Random_Float01() { return Random_ToFloat01(Random_Next()); }
inline float Random_NextUnit() { return Random_Float01(); }

// Uniform in [-1, 1): 2 Random_ToFloat01(out) - 1.
inline float Random_ToFloatSigned(uint32_t out) { return Random_ToFloat01(out) * 2.0f - 1.0f; }

// A normal deviate (mean 0, deviation 1) by the polar method, which makes two
// per draw: the second is kept and returned by the next call. Draws from the
// calling thread's generator; Random_Seed drops a kept deviate so a seeded
// sequence repeats exactly.
float Random_Gaussian();
// A random unit 2-D vector: (u, v) uniform in [-1, 1) drawn from the given
// generator (the calling thread's when null) until 0.01 <= u^2 + v^2 <= 1,
// then divided by its length.
void Random_UnitCircle(float* outX, float* outY, Random* generator);
// A point uniform over the unit disc: (u, v) uniform in [-1, 1) drawn until
// u^2 + v^2 <= 1 (the pellet pattern of a shot).
void Random_PointInDisc(float* outX, float* outY, Random* generator);
// A uniform random direction: (u, v, w) uniform in [-1, 1) drawn until
// 0.01 <= u^2 + v^2 + w^2 <= 1, then divided by its length.
void Random_UnitVector(float* outXyz, Random* generator);

// Visits 0..n-1 once each in a pseudo-random order.
struct RandomSequence {
  int32_t step = 0;
  int32_t index = 0;
  int32_t n = 0;
  int32_t prime = 2;  // the smallest prime >= n (2 for n <= 2)
  int32_t visited = 0;
};

// Starts a new permutation of 0..n-1 (n set by the caller), drawing from the
// given generator (the calling thread's when null).
void RandomSequence_Begin(RandomSequence* seq, Random* generator = nullptr);
// The next index, or -1 once all n were returned (until begun again).
int32_t RandomSequence_Next(RandomSequence* seq);
