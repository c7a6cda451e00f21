#include "foundation/tasks/task_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/tasks/thread.h"
#include "platform/thread.h"

namespace {

// A job that records whether a worker ran it.
struct WhereJob : public Job {
  ~WhereJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override {
    onWorker.store(TaskSystem_OnWorker());
    runs++;
  }
  void Prepare() override {}
  std::atomic<bool> onWorker{false};
  std::atomic<int> runs{0};
};

// A job whose Run records itself and may block on a gate.
class RecordingJob : public Job {
 public:
  explicit RecordingJob(uint32_t runners = 1, Semaphore* gate = nullptr) : gate_(gate) { parallelism = runners; }
  ~RecordingJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override {
    runs++;
    if (gate_) {
      started++;
      Semaphore_Wait(gate_);
    }
    if (order) {
      std::lock_guard<std::mutex> g(*orderLock);
      order->push_back(tag);
    }
  }
  void Prepare() override { prepares++; }

  std::atomic<int> runs{0};
  std::atomic<int> started{0};
  std::atomic<int> prepares{0};
  int tag = 0;
  std::vector<int>* order = nullptr;
  std::mutex* orderLock = nullptr;

 private:
  Semaphore* gate_;
};

void WaitFor(const std::atomic<int>& v, int n) {
  while (v.load() < n) std::this_thread::yield();
}

class TaskSystemTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    PlatThread_OverrideHardwareThreads(GetParam());
    TaskSystem_Init();
  }
  void TearDown() override {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(0);
  }
  bool Inline() const { return TaskSystem_WorkerCount() < 2; }
};

struct Coverage {
  std::atomic<int> hits[100];
  std::atomic<int> calls{0};
  std::atomic<int> wrongCount{0};
};

void Cover(uint32_t start, uint32_t count, uint32_t total, void* user) {
  Coverage* c = static_cast<Coverage*>(user);
  c->calls++;
  if (count != 1 || total != 100) c->wrongCount++;
  for (uint32_t i = start; i < start + count && i < 100; i++) c->hits[i]++;
}

TEST_P(TaskSystemTest, WorkersAreOnePerHardwareThreadMinusOne) {
  uint32_t hw = GetParam();
  EXPECT_EQ(TaskSystem_WorkerCount(), hw - 1);
  if (hw == 8) {
    for (int i = 0; i < 7; i++) EXPECT_TRUE(Thread_IsRunning(("Orvex_Task_System_" + std::to_string(i)).c_str()));
    EXPECT_FALSE(Thread_IsRunning("Orvex_Task_System_7"));
  }
}

TEST_P(TaskSystemTest, ParallelForCoversEveryIndexOnce) {
  for (int round = 0; round < 20; round++) {
    Coverage c;
    for (auto& h : c.hits) h = 0;
    ParallelForJob job(100, &Cover, &c);
    EXPECT_EQ(job.parallelism, TaskSystem_WorkerCount());
    TaskSystem_Submit(&job);
    Job_Wait(&job);
    for (int i = 0; i < 100; i++) ASSERT_EQ(c.hits[i].load(), 1) << "index " << i;
    EXPECT_EQ(c.calls.load(), 100);
    EXPECT_EQ(c.wrongCount.load(), 0);
  }
  Coverage none;
  ParallelForJob empty(0, &Cover, &none);
  TaskSystem_Submit(&empty);
  Job_Wait(&empty);
  EXPECT_EQ(none.calls.load(), 0);
  EXPECT_EQ(empty.outstanding.load(), 0u);
}

void CountOnce(SingleRunJob*, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

TEST_P(TaskSystemTest, SingleRunJobRunsOncePerSubmission) {
  std::atomic<int> calls{0};
  SingleRunJob job(&CountOnce, &calls, 4);
  for (int i = 1; i <= 50; i++) {
    TaskSystem_Submit(&job);
    Job_Wait(&job);
    ASSERT_EQ(calls.load(), i);
  }
}

TEST_P(TaskSystemTest, ChainRunsInOrderAndWaitsFollowIt) {
  std::vector<int> order;
  std::mutex lock;
  RecordingJob a(3), b(2);
  a.tag = 1;
  b.tag = 2;
  a.order = b.order = &order;
  a.orderLock = b.orderLock = &lock;
  a.next = &b;
  TaskSystem_Submit(&a);
  Job_Wait(&a);
  // B was handed over before A's waiter was released.
  EXPECT_EQ(b.prepares.load(), 1);
  Job_Wait(&b);
  ASSERT_FALSE(order.empty());
  size_t firstB = 0;
  while (firstB < order.size() && order[firstB] == 1) firstB++;
  EXPECT_GE(firstB, 1u);
  for (size_t i = firstB; i < order.size(); i++) EXPECT_EQ(order[i], 2);
  EXPECT_GE(a.runs.load(), 1);
  EXPECT_GE(b.runs.load(), 1);
}

TEST_P(TaskSystemTest, WaitReturnsAtOnceWhenNothingIsOutstanding) {
  RecordingJob never;
  Job_Wait(&never);  // never submitted
  Job_Wait(nullptr);
  RecordingJob job;
  TaskSystem_Submit(&job);
  Job_Wait(&job);
  Job_Wait(&job);  // the second wait must not block
  EXPECT_EQ(job.waited.load(), 1);
  // A completion nobody waited for is dropped by the next submission.
  TaskSystem_Submit(&job);
  while (job.outstanding.load() != 0) std::this_thread::yield();
  TaskSystem_Submit(&job);
  Job_Wait(&job);
  EXPECT_EQ(job.prepares.load(), 3);
}

class Resubmitter : public Job {
 public:
  ~Resubmitter() override { Job_WaitBeforeDestroy(this); }
  void Run() override {
    runs++;
    TaskSystem_Submit(this);  // still running: must be ignored
  }
  void Prepare() override { prepares++; }
  std::atomic<int> runs{0}, prepares{0};
};

TEST_P(TaskSystemTest, ResubmissionWhileRunningIsIgnored) {
  if (Inline()) {
    // Inline, a job resubmitting itself from Run must not recurse.
    Resubmitter self;
    TaskSystem_Submit(&self);
    Job_Wait(&self);
    EXPECT_EQ(self.prepares.load(), 1);
    EXPECT_EQ(self.runs.load(), 1);
    return;
  }
  Semaphore gate(0);
  RecordingJob blocked(1, &gate);
  TaskSystem_Submit(&blocked);
  WaitFor(blocked.started, 1);
  TaskSystem_Submit(&blocked);
  EXPECT_EQ(blocked.prepares.load(), 1);
  Semaphore_Signal(&gate);
  // Not Job_Wait at once: a helping waiter would block on the gate too.
  while (blocked.outstanding.load() != 0) std::this_thread::yield();
  Job_Wait(&blocked);
  EXPECT_EQ(blocked.runs.load(), 1);
  EXPECT_EQ(blocked.prepares.load(), 1);
}

TEST_P(TaskSystemTest, InlineJobsRunOnTheSubmitter) {
  if (!Inline()) return;
  struct Where : Job {
    void Run() override { thread = std::this_thread::get_id(); }
    void Prepare() override {}
    ~Where() override { Job_WaitBeforeDestroy(this); }
    std::thread::id thread;
  } job;
  job.parallelism = 1;
  TaskSystem_Submit(&job);
  Job_Wait(&job);
  EXPECT_EQ(job.thread, std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(HardwareThreads, TaskSystemTest, ::testing::Values(1u, 2u, 8u));

// A link whose Prepare holds its first submission until the gate opens:
// the runner that posts it is then between the previous link's last count
// and that link's completion signal.
class HeldPrepareJob : public Job {
 public:
  explicit HeldPrepareJob(Semaphore* gate) : gate_(gate) { parallelism = 1; }
  ~HeldPrepareJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override { runs++; }
  void Prepare() override {
    if (entered++ == 0) Semaphore_Wait(gate_);
  }
  std::atomic<int> runs{0};
  std::atomic<int> entered{0};

 private:
  Semaphore* gate_;
};

// A job runs once at once, its second run held on a gate.
class SecondRunHeldJob : public Job {
 public:
  explicit SecondRunHeldJob(Semaphore* gate) : gate_(gate) { parallelism = 1; }
  ~SecondRunHeldJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override {
    if (++runs == 2) Semaphore_Wait(gate_);
    finished++;
  }
  void Prepare() override {}
  std::atomic<int> runs{0};
  std::atomic<int> finished{0};

 private:
  Semaphore* gate_;
};

// A job submitted again (without a wait) after its last runner has counted
// itself out but before that runner has signalled: the late signal belongs
// to the first submission and must not mark the second one done.
TEST(TaskSystemRing, ALateSignalDoesNotCompleteTheNextSubmission) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  ASSERT_EQ(TaskSystem_WorkerCount(), 2u);
  Semaphore prepareGate(0), runGate(0);
  SecondRunHeldJob job(&runGate);
  HeldPrepareJob link(&prepareGate);
  job.next = &link;
  TaskSystem_Submit(&job);
  // One worker ran the job and now posts the link: the job's count is
  // zero, its signal not sent yet.
  WaitFor(link.entered, 1);
  ASSERT_EQ(job.outstanding.load(), 0u);
  job.next = nullptr;  // the runner read it before counting itself out
  TaskSystem_Submit(&job);
  WaitFor(job.runs, 2);  // the other worker holds the second run
  Semaphore_Signal(&prepareGate);
  // The held worker's signal comes before it can take the link's entry.
  WaitFor(link.runs, 1);
  EXPECT_NE(job.completion.load() & kJobStateMask, kJobStateDone);
  EXPECT_EQ(job.finished.load(), 1);
  Semaphore_Signal(&runGate);
  Job_Wait(&job);  // may run the job once more itself
  EXPECT_GE(job.finished.load(), 2);
  Job_Wait(&link);
  EXPECT_EQ(link.runs.load(), 1);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Every worker finishes a chain link while the ring is full and another
// thread is blocked submitting: the links must still be handed on.
TEST(TaskSystemRing, FullRingDoesNotDeadlockChainContinuations) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  ASSERT_EQ(TaskSystem_WorkerCount(), 2u);
  Semaphore gate(0);
  RecordingJob x1(1, &gate), x2(1, &gate), c1, c2;
  x1.next = &c1;
  x2.next = &c2;
  TaskSystem_Submit(&x1);
  TaskSystem_Submit(&x2);
  WaitFor(x1.started, 1);
  WaitFor(x2.started, 1);

  std::vector<std::unique_ptr<RecordingJob>> fillers;
  for (uint32_t i = 0; i < kTaskRingCapacity; i++) {
    fillers.push_back(std::make_unique<RecordingJob>());
    TaskSystem_Submit(fillers.back().get());
  }
  RecordingJob late;
  std::thread submitter([&] { TaskSystem_Submit(&late); });  // blocks: ring full
  Thread_SleepSeconds(0.05f);
  Semaphore_Signal(&gate);
  Semaphore_Signal(&gate);
  submitter.join();
  Job_Wait(&c1);
  Job_Wait(&c2);
  Job_Wait(&late);
  for (auto& f : fillers) Job_Wait(f.get());
  EXPECT_GE(c1.runs.load(), 1);  // the waiter may have helped
  EXPECT_GE(c2.runs.load(), 1);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Entries nobody takes before the workers stop must still complete.
// The waiter of a job whose entries no worker has claimed takes them back
// and runs the job itself: it does not wait for a worker to come free. An
// entry behind the read index is taken back by its marker, one at the read
// index as its reader would (a job of one entry before it runs); each job
// runs once, and once the workers are free they pass over the markers and
// the counts add up.
TEST(TaskSystemRing, WaiterTakesBackEntriesNoWorkerClaimed) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  TaskSystem_ResetCounters();
  Semaphore gate(0);
  RecordingJob x1(1, &gate), x2(1, &gate), ahead(1), middle(1), later(2);
  TaskSystem_Submit(&x1);
  TaskSystem_Submit(&x2);
  WaitFor(x1.started, 1);
  WaitFor(x2.started, 1);  // both workers are held
  TaskSystem_Submit(&ahead);
  TaskSystem_Submit(&middle);
  TaskSystem_Submit(&later);
  Job_Wait(&later);   // behind the read index: by the marker
  Job_Wait(&ahead);   // at the read index
  Job_Wait(&middle);  // at the read index once ahead's entry is taken
  for (RecordingJob* j : {&ahead, &middle, &later}) {
    EXPECT_EQ(j->runs.load(), 1);
    EXPECT_EQ(j->outstanding.load(), 0u);
  }
  EXPECT_EQ(TaskSystem_Counters().entriesTakenBack, 4u);
  // Two more for the waits below, which join x1 and x2 as runners.
  for (int i = 0; i < 4; i++) Semaphore_Signal(&gate);
  Job_Wait(&x1);
  Job_Wait(&x2);
  // The workers then pass over the entries that were taken back.
  RecordingJob after(2);
  TaskSystem_Submit(&after);
  Job_Wait(&after);
  EXPECT_EQ(later.runs.load(), 1);
  EXPECT_GE(after.runs.load(), 1);
  const TaskSystemCounters c = TaskSystem_Counters();
  EXPECT_EQ(c.entriesRun + c.entriesTakenBack, c.entriesPosted);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Entries taken back behind one still waiting at the read index hold their
// slots only until that one is taken: its waiter passes over them, so with
// every worker busy the ring is not left full of them (which would leave
// every later job to its submitter).
TEST(TaskSystemRing, EntriesTakenBackBehindAWaitingOneArePassedByItsWaiter) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  Semaphore gate(0);
  RecordingJob x1(1, &gate), x2(1, &gate), head(1);
  TaskSystem_Submit(&x1);
  TaskSystem_Submit(&x2);
  WaitFor(x1.started, 1);
  WaitFor(x2.started, 1);  // both workers are held
  TaskSystem_Submit(&head);  // waits at the read index
  for (uint32_t i = 0; i < kTaskRingCapacity; i++) {
    RecordingJob behind;
    TaskSystem_Submit(&behind);
    Job_Wait(&behind);  // taken back behind head (the last ones run inline: full)
    ASSERT_EQ(behind.runs.load(), 1);
  }
  Job_Wait(&head);
  EXPECT_EQ(head.runs.load(), 1);
  TaskSystem_ResetCounters();
  RecordingJob probe(2);
  TaskSystem_Submit(&probe);
  EXPECT_EQ(TaskSystem_Counters().entriesPosted, 2u);  // posted: the ring has room again
  Job_Wait(&probe);
  EXPECT_EQ(probe.runs.load(), 1);
  for (int i = 0; i < 4; i++) Semaphore_Signal(&gate);  // the waits below may join as runners
  Job_Wait(&x1);
  Job_Wait(&x2);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Entries their waiters take back away from the read index are passed over
// by the workers: after several laps of the ring from four
// submitters (one worker held all along), the counts add up and no slot is
// held for good: once the workers have caught up, a job posted is started
// by a worker, not left to its submitter by a full ring (the wait is
// bounded: fails, not hangs).
TEST(TaskSystemRing, TakenBackEntriesHoldNoSlotAndTheCountsAddUp) {
  PlatThread_OverrideHardwareThreads(4);
  TaskSystem_Init();
  TaskSystem_ResetCounters();
  Semaphore gate(0);
  RecordingJob held(1, &gate);
  TaskSystem_Submit(&held);
  WaitFor(held.started, 1);
  std::atomic<int> wrong{0};
  // Several laps: on a loaded machine the workers may be off their cores
  // for a whole run of 8000 rounds, the ring full and the entries run
  // inline, so the rounds go on (bounded) until two laps were posted.
  const auto lapsBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto submitter = [&wrong, lapsBy] {
    for (int round = 0; round < 8000 || (TaskSystem_Counters().entriesPosted <= uint64_t(2 * kTaskRingCapacity) &&
                                         std::chrono::steady_clock::now() < lapsBy);
         round++) {
      RecordingJob job(1 + round % 3);
      TaskSystem_Submit(&job);
      Job_Wait(&job);
      if (job.runs.load() < 1 || job.outstanding.load() != 0) wrong++;
    }
  };
  std::thread others[3];
  for (auto& t : others) t = std::thread(submitter);
  submitter();
  for (auto& t : others) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(TaskSystem_Counters().entriesPosted, uint64_t(2 * kTaskRingCapacity));
  // The submitters may leave the workers a lap of taken-back entries to
  // pass over; until they have, a full ring runs a probe inline.
  bool onWorker = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!onWorker && std::chrono::steady_clock::now() < deadline) {
    WhereJob probe;
    TaskSystem_Submit(&probe);
    while (probe.runs.load() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    onWorker = probe.runs.load() == 1 && probe.onWorker.load();
    if (probe.runs.load() < 1) Job_Wait(&probe);
  }
  EXPECT_TRUE(onWorker);
  for (int i = 0; i < 2; i++) Semaphore_Signal(&gate);  // the wait below may join as a runner
  Job_Wait(&held);
  const TaskSystemCounters c = TaskSystem_Counters();
  EXPECT_EQ(c.entriesRun + c.entriesTakenBack, c.entriesPosted);
  EXPECT_GT(c.entriesTakenBack, 0u);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// A submitter keeps the write indices its submission did not use for its
// next ones, so after a submit and wait the read index sits at an index it
// keeps unfilled. A job another thread posts behind it is still started by
// a worker (the kept index is given up, not waited for), and the keeping
// thread's next submissions claim anew. The job is left to the workers (no
// wait before it ran; bounded, so a fault fails, not hangs).
TEST(TaskSystemRing, IndicesASubmitterKeepsDoNotHoldUpTheWorkers) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  for (int round = 0; round < 20; round++) {
    RecordingJob mine;
    TaskSystem_Submit(&mine);
    Job_Wait(&mine);
    ASSERT_GE(mine.runs.load(), 1);  // its waiter runs it too when a worker took it
    bool ran = false, onWorker = false;
    std::thread other([&ran, &onWorker] {
      WhereJob far;
      TaskSystem_Submit(&far);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (far.runs.load() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      ran = far.runs.load() == 1;
      onWorker = far.onWorker.load();
      Job_Wait(&far);
    });
    other.join();
    ASSERT_TRUE(ran) << "round " << round;
    EXPECT_TRUE(onWorker);
  }
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Two entries posted back to back while a worker spins must each find a
// worker: the spinner takes one, the other is woken for the second. Each
// job holds its worker until both have started, so a missed wake-up shows
// as a job that never starts (the wait is bounded, so it fails, not hangs).
TEST(TaskSystemRing, EntriesPostedBackToBackWhileAWorkerSpinsEachWakeAWorker) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  ASSERT_EQ(TaskSystem_WorkerCount(), 2u);
  bool allStarted = true;
  for (int round = 0; round < 400 && allStarted; ++round) {
    Semaphore gate(0);
    RecordingJob a(1, &gate), b(1, &gate);
    TaskSystem_Submit(&a);
    TaskSystem_Submit(&b);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((a.started.load() < 1 || b.started.load() < 1) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    allStarted = a.started.load() == 1 && b.started.load() == 1;
    for (int i = 0; i < 4; i++) Semaphore_Signal(&gate);  // the waits below may join as runners
    Job_Wait(&a);
    Job_Wait(&b);
  }
  EXPECT_TRUE(allStarted);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Workers run as helpers, which a wake-up does not let take their waker's
// processor; the thread that starts the system and submits stays as it was.
// The job is left to the workers (the test thread waits only once it ran).
TEST(TaskSystemWorkers, WorkersAreHelpersAndTheSubmitterIsNot) {
  PlatThread_OverrideHardwareThreads(3);
  const bool submitterBefore = PlatThread_CurrentIsHelper();
  TaskSystem_Init();
  ASSERT_EQ(TaskSystem_WorkerCount(), 2u);
  struct Seen {
    std::atomic<int> ran{0};
    std::atomic<bool> onWorker{false};
    std::atomic<bool> helper{false};
  } seen;
  SingleRunJob job(
      [](SingleRunJob*, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->onWorker = TaskSystem_OnWorker();
        s->helper = PlatThread_CurrentIsHelper();
        s->ran++;
      },
      &seen);
  TaskSystem_Submit(&job);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen.ran.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  Job_Wait(&job);
  EXPECT_EQ(seen.ran.load(), 1);
  EXPECT_TRUE(seen.onWorker.load());
  EXPECT_TRUE(seen.helper.load());
  EXPECT_FALSE(PlatThread_CurrentIsHelper());
  EXPECT_EQ(PlatThread_CurrentIsHelper(), submitterBefore);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

TEST(TaskSystemShutdown, PendingEntriesAndContinuationsAreCompleted) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  Semaphore gate(0);
  RecordingJob x1(1, &gate), x2(1, &gate), cont, pending(2);
  x1.next = &cont;
  TaskSystem_Submit(&x1);
  TaskSystem_Submit(&x2);
  WaitFor(x1.started, 1);
  WaitFor(x2.started, 1);
  TaskSystem_Submit(&pending);  // queued behind the busy workers
  std::thread stopper([] { TaskSystem_Shutdown(); });
  while (!TaskSystem_IsShuttingDown()) std::this_thread::yield();
  Semaphore_Signal(&gate);
  Semaphore_Signal(&gate);
  stopper.join();
  Job_Wait(&pending);
  Job_Wait(&cont);
  EXPECT_EQ(pending.runs.load(), 0);
  EXPECT_EQ(cont.runs.load(), 0);
  EXPECT_EQ(pending.outstanding.load(), 0u);
  // After shutdown the system is as if never started: submissions run
  // inline, a loop over all of its items.
  RecordingJob after;
  TaskSystem_Submit(&after);
  Job_Wait(&after);
  EXPECT_EQ(after.runs.load(), 1);
  std::atomic<uint32_t> items{0};
  ParallelForJob loop(
      40, [](uint32_t, uint32_t count, uint32_t, void* user) { *static_cast<std::atomic<uint32_t>*>(user) += count; },
      &items);
  TaskSystem_Submit(&loop);
  Job_Wait(&loop);
  EXPECT_EQ(items.load(), 40u);
  EXPECT_FALSE(TaskSystem_IsShuttingDown());
  PlatThread_OverrideHardwareThreads(0);
}

// Shutdown while the ring is full and every worker is busy: the workers
// leave on the flag without freeing a slot, and the stop must not wait for
// room that never comes.
TEST(TaskSystemShutdown, FullRingDoesNotBlockTheStop) {
  PlatThread_OverrideHardwareThreads(3);
  TaskSystem_Init();
  ASSERT_EQ(TaskSystem_WorkerCount(), 2u);
  Semaphore gate(0);
  RecordingJob busy(2, &gate);
  TaskSystem_Submit(&busy);
  WaitFor(busy.started, 2);
  std::vector<std::unique_ptr<RecordingJob>> fillers;
  for (uint32_t i = 0; i < kTaskRingCapacity; i++) {
    fillers.push_back(std::make_unique<RecordingJob>());
    TaskSystem_Submit(fillers.back().get());
  }
  std::thread stopper([] { TaskSystem_Shutdown(); });
  while (!TaskSystem_IsShuttingDown()) std::this_thread::yield();
  Semaphore_Signal(&gate);
  Semaphore_Signal(&gate);
  stopper.join();
  Job_Wait(&busy);
  int ran = 0;
  for (auto& f : fillers) {
    Job_Wait(f.get());
    ran += f->runs.load();
    EXPECT_EQ(f->outstanding.load(), 0u);
  }
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(TaskSystem_WorkerCount(), 0u);
  PlatThread_OverrideHardwareThreads(0);
}

// Many threads submitting chains and loops at once (run it under the thread
// sanitizer too).
TEST(TaskSystemStress, ConcurrentSubmittersAndChains) {
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  std::atomic<int> total{0};
  auto body = [](uint32_t, uint32_t count, uint32_t, void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(int(count));
  };
  std::thread submitters[3];
  for (auto& t : submitters) t = std::thread([&] {
    for (int round = 0; round < 30; round++) {
      ParallelForJob a(64, body, &total), b(32, body, &total), c(16, body, &total);
      a.next = &b;
      b.next = &c;
      TaskSystem_Submit(&a);
      Job_Wait(&c);
      Job_Wait(&b);
      Job_Wait(&a);
    }
  });
  for (auto& t : submitters) t.join();
  EXPECT_EQ(total.load(), 3 * 30 * (64 + 32 + 16));
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}


// The frame's job shapes: loops of one batch, of a few and of thousands,
// a chain whose links read what the link before wrote, and a single-run
// job. Every worker count must leave the same numbers.
struct ShapeData {
  std::vector<uint32_t> a, b, c;
  std::atomic<uint32_t> single{0};
};

std::vector<uint32_t> RunFrameShapes(uint32_t hardwareThreads) {
  PlatThread_OverrideHardwareThreads(hardwareThreads);
  TaskSystem_Init();
  std::vector<uint32_t> out;
  for (uint32_t items : {1u, 3u, 7u, 10u, 100u, 4096u}) {
    ShapeData d;
    d.a.assign(items, 0);
    d.b.assign(items, 0);
    d.c.assign(items, 0);
    ParallelForJob first(
        items,
        [](uint32_t start, uint32_t count, uint32_t, void* user) {
          auto* x = static_cast<ShapeData*>(user);
          for (uint32_t i = start; i < start + count; i++) x->a[i] = i * 2654435761u + 7;
        },
        &d);
    // Reads its neighbour in the first link's output: only right once the
    // whole first link has finished.
    ParallelForJob second(
        items,
        [](uint32_t start, uint32_t count, uint32_t total, void* user) {
          auto* x = static_cast<ShapeData*>(user);
          for (uint32_t i = start; i < start + count; i++) x->b[i] = x->a[i] ^ x->a[(i + 1) % total];
        },
        &d);
    SingleRunJob once(
        [](SingleRunJob*, void* user) {
          auto* x = static_cast<ShapeData*>(user);
          x->single.fetch_add(x->b[x->b.size() - 1] | 1, std::memory_order_relaxed);
        },
        &d, 3);
    first.next = &second;
    second.next = &once;
    TaskSystem_Submit(&first);
    Job_Wait(&once);
    Job_Wait(&second);
    Job_Wait(&first);
    ParallelForJob alone(
        items,
        [](uint32_t start, uint32_t count, uint32_t, void* user) {
          auto* x = static_cast<ShapeData*>(user);
          for (uint32_t i = start; i < start + count; i++) x->c[i] = x->b[i] + 1;
        },
        &d);
    alone.batchSize = 5;
    TaskSystem_Submit(&alone);
    Job_Wait(&alone);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < items; i++) sum = sum * 31 + d.c[i];
    out.push_back(sum);
    out.push_back(d.single.load());
  }
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
  return out;
}

TEST(TaskSystemShapes, SameResultsForZeroOneThreeAndSevenWorkers) {
  const std::vector<uint32_t> inline_ = RunFrameShapes(1);
  for (uint32_t hw : {2u, 4u, 8u}) {
    for (int round = 0; round < 5; round++) EXPECT_EQ(RunFrameShapes(hw), inline_) << hw - 1 << " workers";
  }
}

// Bursts of jobs with pauses of every length between them, so that workers
// are caught spinning, falling asleep and asleep. The jobs are chain links
// (their waiter does not help), so a lost wake-up hangs the test.
TEST(TaskSystemWakeUps, NoWakeUpIsLostUnderBursts) {
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  std::atomic<int> ran{0};
  auto burst = [&ran](int seed) {
    uint32_t r = uint32_t(seed) * 747796405u + 1;
    for (int round = 0; round < 400; round++) {
      RecordingJob link(1 + round % 3), tail;
      link.next = &tail;
      TaskSystem_Submit(&link);
      Job_Wait(&link);
      Job_Wait(&tail);
      ran += tail.runs.load() > 0 ? 1 : 0;
      r = r * 1664525u + 1013904223u;
      const uint32_t pause = (r >> 16) % 4;
      if (pause == 1) Thread_SleepSeconds(0.00002f);
      if (pause == 2) Thread_SleepSeconds(0.0002f);
    }
  };
  std::thread others[2];
  for (int t = 0; t < 2; t++) others[t] = std::thread(burst, t + 1);
  burst(0);
  for (auto& t : others) t.join();
  EXPECT_EQ(ran.load(), 3 * 400);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// A job that busies its runner for a given number of rounds, so that its
// completion lands before, during or after its waiter's spin.
class BusyJob : public Job {
 public:
  BusyJob() { parallelism = 1; }
  ~BusyJob() override { Job_WaitBeforeDestroy(this); }
  void Run() override {
    uint32_t x = rounds;
    for (uint32_t i = 0; i < rounds; i++) x = x * 1664525u + 1013904223u;
    sink.store(x, std::memory_order_relaxed);
    runs.fetch_add(1, std::memory_order_release);
  }
  void Prepare() override {}
  uint32_t rounds = 0;
  std::atomic<uint32_t> sink{0};
  std::atomic<int> runs{0};
};

// A waiter whose job is held up goes to sleep on the job's word, and the
// last runner wakes it: the wait returns with the job's work done.
TEST(TaskSystemWakeUps, AWaiterAsleepOnItsJobWakesWhenItCompletes) {
  PlatThread_OverrideHardwareThreads(4);
  TaskSystem_Init();
  TaskSystem_ResetCounters();
  Semaphore gate(0);
  RecordingJob head(1, &gate), tail;
  head.next = &tail;
  TaskSystem_Submit(&head);
  std::atomic<int> tailRunsSeen{-1};
  std::thread waiter([&] {
    Job_Wait(&tail);
    tailRunsSeen = tail.runs.load();
  });
  while (TaskSystem_Counters().waiterSleeps == 0) std::this_thread::yield();
  EXPECT_EQ(tailRunsSeen.load(), -1);
  Semaphore_Signal(&gate);
  waiter.join();
  EXPECT_GE(tailRunsSeen.load(), 1);
  Job_Wait(&head);
  EXPECT_EQ(head.runs.load(), 1);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// Waits on chain tails whose work takes from nothing to longer than the
// waiter's spin, from three submitters at once: every wait returns after
// its job ran (a lost wake-up hangs the test), and some of them slept.
TEST(TaskSystemWakeUps, WaitersWakeForEveryCompletionUnderBursts) {
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  TaskSystem_ResetCounters();
  std::atomic<int> early{0};
  auto burst = [&early](uint32_t seed) {
    uint32_t r = seed * 747796405u + 1;
    for (int round = 0; round < 500; round++) {
      BusyJob head, tail;
      r = r * 1664525u + 1013904223u;
      head.rounds = (r >> 8) % 4 == 0 ? 0 : (r >> 12) % 60000;
      tail.rounds = (r >> 20) % 2000;
      head.next = &tail;
      TaskSystem_Submit(&head);
      Job_Wait(&tail);
      // The waiter may have run the tail too, once it was posted.
      if (tail.runs.load(std::memory_order_acquire) < 1 || head.runs.load(std::memory_order_acquire) != 1) early++;
      Job_Wait(&head);
    }
  };
  std::thread others[2];
  for (uint32_t t = 0; t < 2; t++) others[t] = std::thread(burst, t + 1);
  burst(0);
  for (auto& t : others) t.join();
  EXPECT_EQ(early.load(), 0);
  EXPECT_GT(TaskSystem_Counters().waiterSleeps, 0u);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

// A frame's worth of jobs, back to back with short work between them: the
// workers are woken once per batch at most (never once per entry), a small
// loop posts as many entries as it has batches, and the counters add up.
TEST(TaskSystemCounters, AFrameWakesAHandfulOfWorkersPerBatch) {
  PlatThread_OverrideHardwareThreads(8);
  TaskSystem_Init();
  TaskSystem_ResetCounters();
  std::atomic<uint32_t> items{0};
  auto body = [](uint32_t, uint32_t count, uint32_t, void* user) {
    static_cast<std::atomic<uint32_t>*>(user)->fetch_add(count, std::memory_order_relaxed);
  };
  const uint32_t shapes[] = {2, 10, 10, 64, 300, 3, 1, 10, 40, 4096, 10, 2, 1};
  const int frames = 50;
  for (int f = 0; f < frames; f++) {
    for (uint32_t n : shapes) {
      ParallelForJob job(n, body, &items);
      TaskSystem_Submit(&job);
      Job_Wait(&job);
    }
    Thread_SleepSeconds(0.001f);  // the rest of the frame
  }
  const TaskSystemCounters c = TaskSystem_Counters();
  // A loop of one item has nothing to share: it runs where it is
  // submitted and is not posted.
  uint64_t posted = 0, warranted = 0;
  for (uint32_t n : shapes)
    if (n > 1) posted++, warranted += n < 7 ? n : 7;
  EXPECT_EQ(c.jobs, posted * frames);
  EXPECT_EQ(c.entriesPosted, warranted * frames);
  EXPECT_EQ(c.entriesRun + c.entriesTakenBack, c.entriesPosted);
  // At most one wake-up per entry, and a sleep only after a wake-up (or
  // the frame's pause): a handful of system calls per batch at worst, where
  // a signal per entry and a shared lock made one or two per entry.
  const uint64_t workers = TaskSystem_WorkerCount();
  EXPECT_LE(c.wakeups, c.entriesPosted);
  EXPECT_LE(c.sleeps, c.wakeups + workers * (frames + 1));
  EXPECT_LE(c.wakeups + c.sleeps, posted * frames * 2 * workers);
  uint32_t expected = 0;
  for (uint32_t n : shapes) expected += n;
  EXPECT_EQ(items.load(), expected * frames);
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
}

}  // namespace
