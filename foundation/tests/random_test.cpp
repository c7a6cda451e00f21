#include "foundation/time/random.h"
#include "foundation/time/clock.h"
#include "foundation/time/fixed_step.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Random, StepMatchesTheTwoWordRecurrence) {
  Random r{1, 0};
  EXPECT_EQ(Random_Step(&r), 65536u);
  EXPECT_EQ(r.s0, 65536u);
  EXPECT_EQ(r.s1, 65536u);
  // The upper half of s0 enters the sum as a signed 16-bit value.
  Random h{0x80000000u, 0};
  EXPECT_EQ(Random_Step(&h), uint32_t(-32768));
  Random z{0xFFFF0000u, 5};
  EXPECT_EQ(Random_Step(&z), 4u);  // 0 + (-1) + 5
  EXPECT_FLOAT_EQ(Random_ToFloat01(0xFFFFFFFFu), 2147483647.0f / 2147483648.0f);
  EXPECT_EQ(Random_ToFloat01(1), 0.0f);
  // The top of the range rounds to 1 in a float; it must stay below 1.
  for (uint32_t out : {0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu, 0xFFFFFE00u}) {
    EXPECT_LT(Random_ToFloat01(out), 1.0f) << std::hex << out;
    EXPECT_LT(uint32_t(Random_ToFloat01(out) * 10.0f), 10u) << std::hex << out;
  }
  EXPECT_FLOAT_EQ(Random_ToFloat01(0x80000000u), 0.5f);
}

// Runs first, before anything seeds: a thread other than the main one must
// not share the global generator even then.
TEST(Random, WorkersHaveTheirOwnGeneratorBeforeAnySeeding) {
  EXPECT_EQ(Random_ForThisThread(), Random_Global());
  Random* other = nullptr;
  std::thread t([&] { other = Random_ForThisThread(); });
  t.join();
  EXPECT_NE(other, Random_Global());
}

TEST(Random, MainThreadSequenceIsUntouchedByWorkers) {
  Random_Seed(0xCAFEBABEu, 0x12345u);
  Random expect{0xCAFEBABEu, 0x12345u};
  std::vector<uint32_t> want;
  for (int i = 0; i < 1000; i++) want.push_back(Random_Step(&expect));

  std::thread workers[3];
  for (auto& t : workers) t = std::thread([] {
    EXPECT_NE(Random_ForThisThread(), Random_Global());
    for (int i = 0; i < 20000; i++) (void)Random_Next();
  });
  std::vector<uint32_t> got;
  for (int i = 0; i < 1000; i++) got.push_back(Random_Next());
  for (auto& t : workers) t.join();
  EXPECT_EQ(got, want);
  EXPECT_EQ(Random_ForThisThread(), Random_Global());
}

TEST(RandomSequence, EveryIndexOnceThenMinusOne) {
  Random gen{0x2468ACEu, 0x13579BDu};
  for (int32_t n : {1, 2, 3, 10, 97, 1000}) {
    for (int round = 0; round < 20; round++) {
      RandomSequence seq;
      seq.n = n;
      RandomSequence_Begin(&seq, &gen);
      std::vector<int> seen(n, 0);
      int32_t first = seq.index;
      bool sawFirst = false;
      for (int32_t i = 0; i < n; i++) {
        int32_t v = RandomSequence_Next(&seq);
        ASSERT_GE(v, 0) << "n=" << n << " after " << i;
        ASSERT_LT(v, n);
        seen[v]++;
        sawFirst |= v == first;
      }
      for (int32_t i = 0; i < n; i++) EXPECT_EQ(seen[i], 1) << "n=" << n << " i=" << i;
      EXPECT_TRUE(sawFirst);  // the start index comes out last
      EXPECT_EQ(RandomSequence_Next(&seq), -1);
      EXPECT_EQ(RandomSequence_Next(&seq), -1);
    }
  }
}

TEST(RandomSequence, UsesTheNextPrimeAndHandlesEmpty) {
  Random gen{7, 11};
  struct {
    int32_t n, prime;
  } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {10, 11}, {97, 97}, {1000, 1009}};
  for (auto c : cases) {
    RandomSequence seq;
    seq.n = c.n;
    RandomSequence_Begin(&seq, &gen);
    EXPECT_EQ(seq.prime, c.prime) << c.n;
    EXPECT_NE(seq.step % seq.prime, 0);
  }
  RandomSequence empty;
  RandomSequence_Begin(&empty, &gen);
  EXPECT_EQ(RandomSequence_Next(&empty), -1);
}

}  // namespace

// A fixed-step run repeats frame for frame, its random draws included.
TEST(Random, AFixedStepRunSeedsTheSameEveryTime) {
  const Random saved = *Random_Global();
  ASSERT_TRUE(Time_SetFixedStep(1.0f / 60.0f));
  Random_SeedFromProcess();
  // Neither the process id nor the time enters the seed.
  EXPECT_EQ(Random_Global()->s1, 1u ^ 0x5EEDu);
  EXPECT_EQ(Random_Global()->s0, ~0x5EEDu ^ 1u);
  Time_SetFixedStep(0.0f);
  *Random_Global() = saved;
}
