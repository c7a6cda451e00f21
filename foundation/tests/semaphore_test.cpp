#include "foundation/tasks/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

void WaitForWaiters(const Semaphore& s, int32_t n) {
  while (Semaphore_Waiters(&s) != n) std::this_thread::yield();
}

TEST(Semaphore, TryWaitTakesExactlyTheInitialCount) {
  Semaphore s(2);
  EXPECT_TRUE(Semaphore_TryWait(&s));
  EXPECT_TRUE(Semaphore_TryWait(&s));
  EXPECT_FALSE(Semaphore_TryWait(&s));
  Semaphore_Signal(&s);
  EXPECT_TRUE(Semaphore_TryWait(&s));
  EXPECT_FALSE(Semaphore_TryWait(&s));
}

TEST(Semaphore, ThirdWaitBlocksUntilThirdSignal) {
  Semaphore s(0);
  Semaphore_Signal(&s);
  Semaphore_Signal(&s);
  Semaphore_Wait(&s);
  Semaphore_Wait(&s);
  std::atomic<bool> done{false};
  std::thread t([&] {
    Semaphore_Wait(&s);
    done = true;
  });
  WaitForWaiters(s, 1);
  EXPECT_FALSE(done.load());
  Semaphore_Signal(&s);
  t.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(Semaphore_Count(&s), 0);
}

// With several threads blocked, waking one must leave the others counted,
// and destruction must wait for the last of them to leave.
TEST(Semaphore, CountsEveryWaiter) {
  Semaphore* s = new Semaphore(0);
  constexpr int kWaiters = 3;
  std::atomic<int> woken{0};
  std::thread threads[kWaiters];
  for (auto& t : threads) t = std::thread([&] {
    Semaphore_Wait(s);
    woken++;
  });
  WaitForWaiters(*s, kWaiters);
  Semaphore_Signal(s);
  while (woken.load() != 1) std::this_thread::yield();
  EXPECT_EQ(Semaphore_Waiters(s), kWaiters - 1);

  // The destructor must not free the state while two threads still wait.
  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    delete s;
    destroyed = true;
  });
  for (int i = 0; i < 1000; i++) std::this_thread::yield();
  EXPECT_FALSE(destroyed.load());
  Semaphore_Signal(s);
  Semaphore_Signal(s);
  for (auto& t : threads) t.join();
  destroyer.join();
  EXPECT_TRUE(destroyed.load());
  EXPECT_EQ(woken.load(), kWaiters);
}

TEST(Semaphore, ManyProducersAndConsumersBalance) {
  Semaphore s(0);
  constexpr int kPerThread = 2000;
  std::atomic<int> taken{0};
  std::thread producers[2], consumers[2];
  for (auto& t : consumers) t = std::thread([&] {
    for (int i = 0; i < kPerThread; i++) {
      Semaphore_Wait(&s);
      taken++;
    }
  });
  for (auto& t : producers) t = std::thread([&] {
    for (int i = 0; i < kPerThread; i++) Semaphore_Signal(&s);
  });
  for (auto& t : producers) t.join();
  for (auto& t : consumers) t.join();
  EXPECT_EQ(taken.load(), 2 * kPerThread);
  EXPECT_EQ(Semaphore_Count(&s), 0);
  EXPECT_FALSE(Semaphore_TryWait(&s));
}

// Signals in a burst while threads sleep: a signal that finds a sleeper
// already notified (and not yet back) counts on it, so each signal must
// still end in exactly one waiter leaving, in rounds smaller and larger
// than the sleepers.
TEST(Semaphore, BurstsWakeOneSleeperPerSignal) {
  Semaphore s(0);
  constexpr int kSleepers = 4;
  std::atomic<int> left{0};
  std::thread threads[kSleepers];
  for (auto& t : threads) t = std::thread([&] {
    Semaphore_Wait(&s);
    left++;
  });
  WaitForWaiters(s, kSleepers);
  Semaphore_Signal(&s);
  Semaphore_Signal(&s);
  while (left.load() != 2) std::this_thread::yield();
  WaitForWaiters(s, kSleepers - 2);
  EXPECT_EQ(Semaphore_Count(&s), 0);
  for (int i = 0; i < kSleepers; i++) Semaphore_Signal(&s);
  for (auto& t : threads) t.join();
  EXPECT_EQ(left.load(), kSleepers);
  EXPECT_EQ(Semaphore_Count(&s), 2) << "the signals nobody took stay counted";
}

TEST(Semaphore, ConstructReplacesAndDestroyClears) {
  Semaphore s;
  EXPECT_EQ(s.state, nullptr);
  Semaphore_Construct(&s, 1);
  ASSERT_NE(s.state, nullptr);
  Semaphore_Construct(&s, 3);
  EXPECT_EQ(Semaphore_Count(&s), 3);
  Semaphore_Destroy(&s);
  EXPECT_EQ(s.state, nullptr);
  Semaphore_Destroy(&s);  // a second destroy is harmless
}

}  // namespace
