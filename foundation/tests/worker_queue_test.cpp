/*
 * Checks that entries posted to a worker queue run on its named thread, in order and without loss,
 * and that bad calls are refused. The tests post Append with a Log as its data; the worker fills
 * the Log while the test spins in WaitCount until enough entries have run. The Log must therefore
 * outlive every entry posted with it.
 */
#include "foundation/tasks/worker_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tasks/thread.h"

namespace {

struct Log {
  std::mutex lock;
  std::vector<uint32_t> values;
  std::vector<std::string> threads;
  std::atomic<int> count{0};
};

void Append(void* data, uint32_t value) {
  Log* log = static_cast<Log*>(data);
  {
    std::lock_guard<std::mutex> g(log->lock);
    log->values.push_back(value);
    log->threads.push_back(Thread_CurrentName());
  }
  // Raised only after the vectors are written, so a test that has seen n in WaitCount can read the
  // first n values.
  log->count++;
}

void WaitCount(const Log& log, int n) {
  while (log.count.load() < n) std::this_thread::yield();
}

TEST(WorkerQueue, RunsPostedEntriesInOrderOnItsThread) {
  WorkerQueue q;
  ASSERT_TRUE(WorkerQueue_Construct(&q, 4, "test queue"));
  Log log;
  // A hundred entries pass through four slots, so posting has to wait for the worker to free some.
  for (uint32_t i = 0; i < 100; i++) ASSERT_TRUE(WorkerQueue_PostWait(&q, &Append, &log, i));
  WaitCount(log, 100);
  for (uint32_t i = 0; i < 100; i++) EXPECT_EQ(log.values[i], i);
  EXPECT_EQ(log.threads.front(), "test queue");
  WorkerQueue_Destroy(&q);
  EXPECT_FALSE(WorkerQueue_PostWait(&q, &Append, &log, 0));
}

// Several posters at once: every entry runs exactly once.
TEST(WorkerQueue, ConcurrentPostersLoseNothing) {
  WorkerQueue q;
  ASSERT_TRUE(WorkerQueue_Construct(&q, 3, "posters"));
  Log log;
  constexpr uint32_t kPer = 500;
  std::thread posters[4];
  for (uint32_t t = 0; t < 4; t++) posters[t] = std::thread([&, t] {
    // The value carries its poster: 1203 is entry 203 of poster 2, and dividing by kPer gets the
    // poster back.
    for (uint32_t i = 0; i < kPer; i++) WorkerQueue_PostWait(&q, &Append, &log, t * kPer + i);
  });
  for (auto& t : posters) t.join();
  WaitCount(log, 4 * kPer);
  std::vector<int> seen(4 * kPer, 0);
  for (uint32_t v : log.values) seen[v]++;
  for (int s : seen) ASSERT_EQ(s, 1);
  // Each poster's own entries keep their order.
  uint32_t last[4] = {0, 0, 0, 0};
  // Needed because 0 is a real value, the first of poster 0, and would fail a comparison with the
  // initial last of 0.
  bool firstSeen[4] = {};
  for (uint32_t v : log.values) {
    uint32_t t = v / kPer;
    if (firstSeen[t]) {
      EXPECT_GT(v, last[t]);
    }
    firstSeen[t] = true;
    last[t] = v;
  }
  WorkerQueue_Destroy(&q);
}

TEST(WorkerQueue, RefusesBadInput) {
  WorkerQueue q;
  EXPECT_FALSE(WorkerQueue_Construct(&q, 0, "none"));
  Log log;
  EXPECT_FALSE(WorkerQueue_Post(&q, &Append, &log, 1));  // not started
  ASSERT_TRUE(WorkerQueue_Construct(&q, 1, "one"));
  EXPECT_FALSE(WorkerQueue_Construct(&q, 1, "twice"));
  // Takes the only slot by hand. If the refused post kept it, the PostWait below would never get
  // one.
  Semaphore_Wait(&q.freeSlots);
  EXPECT_FALSE(WorkerQueue_Post(&q, nullptr, nullptr, 0));  // slot given back
  EXPECT_TRUE(WorkerQueue_PostWait(&q, &Append, &log, 7));
  WaitCount(log, 1);
  WorkerQueue_Destroy(&q);
}

TEST(WorkerQueue, NamedQueuesHaveTheirNamesAndCapacities) {
  struct {
    WorkerQueueId id;
    const char* name;
    uint32_t capacity;
  } cases[] = {{kWorkerQueueFmv, "FMV", 1},
               {kWorkerQueueDynamicAudio, "Dynamic audio buffers", 8},
               {kWorkerQueueAudioVoicePrep, "XAudio VoicePrep", 16},
               {kWorkerQueueAudioStream, "XAudio Stream", 12}};
  Log log;
  int posted = 0;
  for (auto& c : cases) {
    WorkerQueue* q = WorkerQueue_Named(c.id);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q, WorkerQueue_Named(c.id));
    EXPECT_EQ(q->capacity, c.capacity);
    EXPECT_STREQ(WorkerQueue_NamedName(c.id), c.name);
    EXPECT_TRUE(Thread_IsRunning(c.name));
    WorkerQueue_PostWait(q, &Append, &log, uint32_t(c.id));
    // The queues share one log, so waiting after each post makes the last thread name this
    // queue's.
    WaitCount(log, ++posted);
    std::lock_guard<std::mutex> g(log.lock);
    EXPECT_EQ(log.threads.back(), c.name);
  }
  EXPECT_EQ(WorkerQueue_Named(kWorkerQueueNamedCount), nullptr);
  WorkerQueue_DestroyNamed();
}

}  // namespace
