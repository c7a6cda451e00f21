// The task system: worker threads, one per hardware thread minus one, that
// run job chains submitted from any thread.
//
// A job may be taken by several runners at once (its requested parallelism);
// that is how parallel loops are expressed. The last runner of a job submits
// the next job of its chain and then signals the job's completion. Job_Wait
// helps: a waiter on an unchained job runs it too, so every Run must
// tolerate one more concurrent runner than it asked for. With fewer than two
// workers every job runs inline on the submitting thread.
//
//   static void Body(uint32_t start, uint32_t count, uint32_t total, void* user) { ... }
//   ParallelForJob job(100, &Body, &data);
//   TaskSystem_Submit(&job);
//   ... other work ...
//   Job_Wait(&job);
//
// Jobs are owned by their submitter (often members or statics); submission
// allocates nothing.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/tasks/semaphore.h"

class Job {
 public:
  Job();
  virtual ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // The work; once per runner, possibly on several threads at once.
  virtual void Run() = 0;
  // Resets per-submission state; on the submitting thread before any runner.
  virtual void Prepare() = 0;

  Job* next = nullptr;             // the chain
  std::atomic<uint8_t> skip{0};    // runners that take the job do not Run it
  std::atomic<uint8_t> waited{1};  // 1: nobody needs to wait for the job
  std::atomic<uint32_t> outstanding{0};  // ring entries not yet finished
  uint32_t parallelism = 1;        // runners asked for; 0 = every worker
  // Runners the work of this submission warrants (0: no bound beyond the
  // parallelism): a loop of three batches is not posted as seven entries.
  // Set by Prepare, read when the job is posted.
  uint32_t entryLimit = 0;
  // Set by Prepare when the submission is too small to post: it runs at
  // once on the submitting thread, as without workers. A single-run job's
  // submitter sets it before each submission from the work it holds.
  bool runInline = false;
  // Whether the current submission has completed: done, running, or
  // running with its waiter asleep on this word (the last runner wakes it),
  // in the low two bits (kJobStateMask); the submission's generation above
  // them. A submission starts a new generation, and a completion signal
  // lands only on the generation its runners belong to, so a job submitted
  // again before its last runner has signalled never takes that late
  // signal as its own.
  std::atomic<uint32_t> completion{0};
  // The ring entries of the current submission that Job_Wait may take
  // back while no worker has claimed them (the first group published):
  // first index in the low half, count in the high half.
  std::atomic<uint64_t> ringEntries{0};
};

// The completion word's state bits and their values.
constexpr uint32_t kJobStateMask = 3;
constexpr uint32_t kJobStateDone = 0;

// For destructors of derived jobs: sets the skip flag and, when the job was
// submitted and not yet waited for, waits for its completion, so a job is
// never destroyed under its runners.
void Job_WaitBeforeDestroy(Job* job);

// Runs callback(start, count, total, user) over batches of the item range,
// each batch claimed by exactly one runner. A runner claims several batches
// with one step of the counter when the range is long enough to share
// them out, and calls the callback once per batch.
class ParallelForJob : public Job {
 public:
  using Callback = void (*)(uint32_t start, uint32_t count, uint32_t total, void* user);
  ParallelForJob() = default;
  ParallelForJob(uint32_t itemCount, Callback callback, void* user);
  ~ParallelForJob() override;
  void Run() override;
  void Prepare() override;

  Callback callback = nullptr;
  uint32_t itemCount = 0;
  // On a cache line of its own: every runner claims through it, and it must
  // not share a line with what the runners only read.
  alignas(64) std::atomic<uint32_t> claimed{0};
  alignas(64) uint32_t batchSize = 1;
  void* user = nullptr;
};

// (Re)builds the job: parallelism = the worker count now (every worker when
// the system is not started), batch size 1.
void ParallelForJob_Construct(ParallelForJob* job, uint32_t itemCount, ParallelForJob::Callback callback,
                              void* user);

// Calls its callback exactly once per submission, however many runners take
// it (the first one does).
class SingleRunJob : public Job {
 public:
  using Callback = void (*)(SingleRunJob* job, void* user);
  SingleRunJob(Callback callback = nullptr, void* user = nullptr, uint32_t runners = 1);
  ~SingleRunJob() override;
  void Run() override;
  void Prepare() override;

  Callback callback;
  void* user;
  std::atomic<uint32_t> runCount{0};
};

// Starts the workers ("Orvex_Task_System_%d") from the hardware thread
// count. A second call while running does nothing.
void TaskSystem_Init();
// Stops the workers. Entries still queued are completed without running, so
// every waiter is released.
void TaskSystem_Shutdown();
// Starts the chain at `job`. Ignored for null and for a job whose previous
// submission is still running.
void TaskSystem_Submit(Job* job);
// Returns when the job (and so the chain up to it) has completed. The
// submitter calls it; a second call returns at once.
void Job_Wait(Job* job);

uint32_t TaskSystem_WorkerCount();
bool TaskSystem_IsShuttingDown();
// True on a task-system worker thread.
bool TaskSystem_OnWorker();
// What the task system has done since it started (or since the counters
// were reset): submissions posted to the workers, ring entries posted, run
// by workers, taken back by waiters, worker wake-ups the submitters made
// (one system call each) and the times a worker went to sleep.
struct TaskSystemCounters {
  uint64_t jobs = 0;
  uint64_t entriesPosted = 0;
  uint64_t entriesRun = 0;
  uint64_t entriesTakenBack = 0;
  uint64_t wakeups = 0;
  uint64_t sleeps = 0;
  // Times a Job_Wait went to sleep on its job's word after its short spin.
  uint64_t waiterSleeps = 0;
};
TaskSystemCounters TaskSystem_Counters();
void TaskSystem_ResetCounters();

// Ring capacity in runner entries.
constexpr uint32_t kTaskRingCapacity = 4096;
