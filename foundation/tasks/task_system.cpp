#include "foundation/tasks/task_system.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <new>

#include "foundation/memory/heap.h"
#include "foundation/text/text_format.h"
#include "foundation/tasks/thread.h"
#include "platform/thread.h"

namespace {

// A ring slot: the job of an entry and the slot's turn. For running index
// i (slot i & mask) the turn reads i while the slot is free for that entry
// (claimed or not), i + 2 while the submitter that claimed the index fills
// it, i + 1 once the entry is published, i + 3 when a reader gave up a
// claimed index nobody filled (an empty entry, passed like a taken one), and
// i + capacity when its reader has taken it (free for the entry one lap
// later). Neither side takes a lock: a submitter claims write indices only
// over slots whose turn says they are free (so the ring is full exactly when
// the slot at the write index still holds last lap's entry, and a reader
// that freed a later slot first cannot let an unread one be overwritten),
// and a reader claims the read index only over a published or given-up
// slot, with one atomic step (so a reader never waits for an entry: what it
// claims is there).
//
// A submitter claims a few indices at a time and keeps those it has not
// used yet for its next submissions (RingReservation): from several threads
// the write index, which every submitter changes, is then changed once in
// several submissions, and each submitter's entries lie side by side. An
// index is its submitter's to fill once it moves the turn from i to i + 2;
// a worker that finds the read index at a claimed, unfilled index moves the
// turn from i to i + 3 instead and passes it, so a submitter that keeps
// indices it does not use never holds the workers up. Exactly one of the
// two steps succeeds.
struct alignas(64) JobRingSlot {
  // Holds the job of an entry until its reader takes it (exchanging in the
  // taken marker) or the job's waiter takes it back elsewhere than at the
  // read index (the same exchange by compare): exactly one of them gets the
  // entry. The reader of a taken-back slot passes over it.
  std::atomic<Job*> job{nullptr};
  std::atomic<uint32_t> turn{0};
};

struct JobRing {
  JobRingSlot* slots = nullptr;
  uint32_t mask = 0;
  // Submitters and readers each on a line of their own.
  alignas(64) std::atomic<uint32_t> write{0};
  alignas(64) std::atomic<uint32_t> read{0};
};

// Every worker sleeps on a word of its own: awake or asleep. A waker moves
// it from asleep to awake (exactly one waker wins) and wakes that thread
// alone; no lock is shared between sleepers.
constexpr uint32_t kWorkerAwake = 0;
constexpr uint32_t kWorkerAsleep = 1;
struct WorkerWait {
  alignas(64) std::atomic<uint32_t> state{kWorkerAwake};
};

// Rounds a worker out of work watches the ring before it sleeps:
// a few microseconds, enough to catch the next job of a frame's burst.
constexpr int kWorkerSpinRounds = 256;
// The first worker to run out of work watches longer (tens of
// microseconds): it covers the gaps between the jobs of a frame, so that
// their publications find a spinner and wake nobody, while the other
// workers go to sleep soon.
constexpr int kWatcherSpinRounds = 2048;
// A spinning worker looks at the read index and its slot once in this many
// rounds (a few microseconds). Each look pulls their lines over to the
// worker, and the submitter's next change of them (its publication, or the
// take-back of an entry its waiter ran itself) then waits for the lines to
// come back: looked at every round, a spinner made every submit-and-wait
// pay for such trips, several times the job's own cost, and came often
// enough to take the entry from under its waiter, whose job's lines then
// went over too. An entry a spinner takes waits a few microseconds longer,
// against tens of microseconds for a worker woken from sleep; the waiter
// runs its job meanwhile.
constexpr int kSpinPollRounds = 128;
// Rounds a worker that has just run an entry, or a spinner that has just
// seen one published, lets the entry at the read index lie before it claims
// it (about two microseconds): an entry just published is usually its
// waiter's a moment later, and a worker that took it would make the waiter
// wait for the job's lines to come back from the worker. Several submitters
// keep the read index's slot nearly always published, so a worker that
// claimed at once went from one such entry to the next. A worker woken for
// an entry claims at once: it was woken because no worker was about.
constexpr int kTakeGraceRounds = 64;

// A job's completion word: its state in the low bits, the submission's
// generation above. A never-submitted job counts as done.
constexpr uint32_t kJobDone = kJobStateDone;
constexpr uint32_t kJobRunning = 1;
constexpr uint32_t kJobWaiterAsleep = 2;
constexpr uint32_t kJobGenerationStep = kJobStateMask + 1;

inline uint32_t Completion_State(uint32_t word) { return word & kJobStateMask; }
inline uint32_t Completion_Generation(uint32_t word) { return word & ~kJobStateMask; }
// Rounds a waiter watches its job's word before it sleeps on it (some
// 60 us): the waiter has helped with the job already, so what is left is
// usually the last shares of workers that are running, a batch of a loop
// of tens of microseconds. A waiter that sleeps gives its processor away,
// and on a loaded machine its own wake-up, when the last runner signals,
// then waits for a turn: a frame's main thread waiting on short parallel
// passes slept in two passes of three with a shorter watch.
constexpr int kWaitSpinRounds = 2048;

// The counters of one thread, on a line of their own: a submission counts
// without a locked step on a line the other submitters and workers write.
// The system's counters are the sums of its cells.
struct alignas(64) TaskCounterCells {
  std::atomic<uint64_t> jobs{0};
  std::atomic<uint64_t> entriesPosted{0};
  std::atomic<uint64_t> wakeups{0};
  std::atomic<uint64_t> entriesRun{0};
  std::atomic<uint64_t> entriesTakenBack{0};
  std::atomic<uint64_t> sleeps{0};
  std::atomic<uint64_t> waiterSleeps{0};
};
// Threads past this many share the last cell.
constexpr uint32_t kCounterCells = 64;

struct TaskSystem {
  uint32_t workers = 0;
  bool running = false;
  // Counts the starts: a submitter's kept indices belong to the ring of one
  // start (0 is none).
  uint32_t ringEpoch = 0;
  std::atomic<uint8_t> shutdown{0};
  JobRing ring;
  WorkerWait* waits = nullptr;  // one per worker
  // Workers watching the ring before they sleep.
  alignas(64) std::atomic<uint32_t> spinning{0};
  // Where the next wake-up starts looking, so that wakes spread over the
  // workers instead of always waking the first.
  alignas(64) std::atomic<uint32_t> wakeCursor{0};
  Semaphore exit;
  TaskCounterCells cells[kCounterCells + 1];
  std::atomic<uint32_t> cellsTaken{0};
};

// Never destroyed: at process exit without TaskSystem_Shutdown the workers
// are still asleep on their wait words.
TaskSystem& Sys() {
  static TaskSystem* sys = new TaskSystem;
  return *sys;
}

thread_local bool t_onWorker = false;
thread_local TaskCounterCells* t_cells = nullptr;

// Indices a submitter claims with one step of the write index; the ones a
// submission does not use are kept for the thread's next submissions.
constexpr uint32_t kRingReserveEntries = 16;
// The write indices [next, end) this thread has claimed and not used, in
// the ring of start `epoch`.
struct RingReservation {
  uint32_t epoch = 0;
  uint32_t next = 0;
  uint32_t end = 0;
};
thread_local RingReservation t_reservation;

// The calling thread's counter cell.
TaskCounterCells& Counters(TaskSystem& s) {
  if (!t_cells) {
    const uint32_t at = s.cellsTaken.fetch_add(1, std::memory_order_relaxed);
    t_cells = &s.cells[at < kCounterCells ? at : kCounterCells];
  }
  return *t_cells;
}

// What a slot holds once its entry has been claimed or taken back.
Job* RingTakenMarker() {
  static char marker;
  return reinterpret_cast<Job*>(&marker);
}

// Batches a runner claims with one step of the counter: enough that the
// counter is not touched per item, few enough that every runner gets a
// share of the range.
uint32_t ParallelFor_ClaimStride(uint32_t batches, uint32_t runners) {
  uint32_t stride = batches / ((runners ? runners : 1) * 16);
  if (stride < 1) stride = 1;
  if (stride > 64) stride = 64;
  return stride;
}

// Slots are addressed by masking the running indices.
static_assert((kTaskRingCapacity & (kTaskRingCapacity - 1)) == 0, "the ring capacity must be a power of two");

inline void Ring_CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Sleeps while the word still holds `expected` (or returns at once when it
// does not); may return early.
inline void Word_Sleep(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

inline void Word_Wake(std::atomic<uint32_t>* word, int threads) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, threads, nullptr, nullptr, 0);
}

// What the slot of running index `at` holds for that index, from its turn.
enum class SlotState {
  kFree,       // free for the entry: claimed and not yet filled, or not claimed
  kPublished,  // a job's entry, or one its waiter took back (the marker)
  kFilling,    // its submitter is filling it
  kGivenUp,    // claimed, given up by a reader before its submitter filled it
  kBehind,     // last lap's entry, its reader not done freeing it
  kPassed,     // taken: the read index has moved on
};

inline SlotState Slot_State(uint32_t turn, uint32_t at) {
  const uint32_t d = turn - at;
  if (d == 0) return SlotState::kFree;
  if (d == 1) return SlotState::kPublished;
  if (d == 2) return SlotState::kFilling;
  if (d == 3) return SlotState::kGivenUp;
  return int32_t(d) < 0 ? SlotState::kBehind : SlotState::kPassed;
}

// Gives up the index `at` at the read index when a submitter has claimed it
// and not started filling it (a kept index): true when the slot now holds
// an empty entry for the reader to pass.
inline bool Ring_GiveUpClaimed(TaskSystem& s, uint32_t at) {
  if (s.ring.write.load(std::memory_order_seq_cst) == at) return false;  // not claimed
  uint32_t expected = at;
  return s.ring.slots[at & s.ring.mask].turn.compare_exchange_strong(expected, at + 3, std::memory_order_seq_cst,
                                                                     std::memory_order_relaxed);
}

// Whether the slot at the read index holds an entry a reader can claim
// now (a job's, one taken back or one given up). With `giveUp`, a claimed
// index its submitter keeps unfilled is given up first, so that the
// entries published behind it are reached. Entries published behind an
// index whose submitter is filling it wait for that publication, which
// wakes a worker as every publication does.
inline bool Ring_HeadPublished(TaskSystem& s, bool giveUp) {
  const uint32_t at = s.ring.read.load(std::memory_order_seq_cst);
  SlotState st = Slot_State(s.ring.slots[at & s.ring.mask].turn.load(std::memory_order_seq_cst), at);
  if (st == SlotState::kFree && giveUp && Ring_GiveUpClaimed(s, at)) st = SlotState::kGivenUp;
  return st == SlotState::kPublished || st == SlotState::kGivenUp;
}

// Claims the read index `at` over its published or given-up slot and frees
// the slot: *job gets the slot's job (the taken marker for an entry taken
// back or given up).
inline bool Ring_ClaimRead(TaskSystem& s, uint32_t* at, SlotState st, Job** job) {
  JobRingSlot& slot = s.ring.slots[*at & s.ring.mask];
  if (!s.ring.read.compare_exchange_weak(*at, *at + 1, std::memory_order_seq_cst, std::memory_order_seq_cst))
    return false;
  *job = st == SlotState::kPublished ? slot.job.exchange(RingTakenMarker(), std::memory_order_acq_rel)
                                     : RingTakenMarker();
  slot.turn.store(*at + s.ring.mask + 1, std::memory_order_release);
  return true;
}

// Claims the entry at the read index when it is published (giving up a
// claimed index nobody fills) and frees its slot: true with its job (or the
// taken marker) in *job, false when nothing is published there.
bool Ring_TryTake(TaskSystem& s, Job** job) {
  uint32_t at = s.ring.read.load(std::memory_order_seq_cst);
  for (;;) {
    const uint32_t turn = s.ring.slots[at & s.ring.mask].turn.load(std::memory_order_seq_cst);
    SlotState st = Slot_State(turn, at);
    if (st == SlotState::kFree) {
      if (!Ring_GiveUpClaimed(s, at)) {
        // Not claimed (nothing there), or its submitter started filling
        // it, or another reader gave it up: look again.
        if (s.ring.write.load(std::memory_order_seq_cst) == at) return false;
        at = s.ring.read.load(std::memory_order_seq_cst);
        continue;
      }
      st = SlotState::kGivenUp;
    }
    // Being filled, or last lap's entry not yet freed: nothing to take yet.
    if (st == SlotState::kFilling || st == SlotState::kBehind) return false;
    if (st == SlotState::kPassed) {
      at = s.ring.read.load(std::memory_order_seq_cst);
      continue;
    }
    if (Ring_ClaimRead(s, &at, st, job)) return true;
  }
}

// Wakes one sleeping worker for `unclaimed` entries just published (or
// left), unless the spinning workers cover them: a spinner takes the entry
// at the read index without a wake-up, and each worker that takes an entry
// wakes the next while entries are left (Worker_PassOn). A worker only
// sleeps after it has announced it and then seen nothing published at the
// read index, and this runs after the publication, so an entry never waits
// while every worker sleeps.
void Workers_Wake(TaskSystem& s, uint32_t unclaimed) {
  if (unclaimed <= s.spinning.load(std::memory_order_seq_cst)) return;
  const uint32_t n = s.workers;
  const uint32_t from = s.wakeCursor.fetch_add(1, std::memory_order_relaxed);
  for (uint32_t k = 0; k < n; ++k) {
    WorkerWait& w = s.waits[(from + k) % n];
    uint32_t expected = kWorkerAsleep;
    if (w.state.load(std::memory_order_seq_cst) != kWorkerAsleep ||
        !w.state.compare_exchange_strong(expected, kWorkerAwake, std::memory_order_seq_cst))
      continue;
    Word_Wake(&w.state, 1);
    Counters(s).wakeups.fetch_add(1, std::memory_order_relaxed);
    return;
  }
}

// Wakes every sleeping worker (the stop).
void Workers_WakeAll(TaskSystem& s) {
  for (uint32_t i = 0; i < s.workers; ++i) {
    uint32_t expected = kWorkerAsleep;
    if (s.waits[i].state.compare_exchange_strong(expected, kWorkerAwake, std::memory_order_seq_cst))
      Word_Wake(&s.waits[i].state, 1);
  }
}

// Claims the entry at running index `at` if it is still at the read index
// and published (or given up): true with its job (or the taken marker) in
// *job.
bool Ring_TakeAt(TaskSystem& s, uint32_t at, Job** job) {
  const SlotState st = Slot_State(s.ring.slots[at & s.ring.mask].turn.load(std::memory_order_seq_cst), at);
  if (st != SlotState::kPublished && st != SlotState::kGivenUp) return false;
  return Ring_ClaimRead(s, &at, st, job);
}

// The read index when its slot holds a published entry, after letting a
// job's entry there lie for the grace rounds (one taken back by the marker
// or given up is passed over at once: it only holds its slot; a claimed
// index its submitter keeps unfilled is given up). False when nothing is
// published there.
bool Ring_HeadAfterGrace(TaskSystem& s, uint32_t* at) {
  *at = s.ring.read.load(std::memory_order_seq_cst);
  const JobRingSlot& slot = s.ring.slots[*at & s.ring.mask];
  const SlotState st = Slot_State(slot.turn.load(std::memory_order_seq_cst), *at);
  if (st == SlotState::kGivenUp) return true;
  if (st == SlotState::kFree) return Ring_GiveUpClaimed(s, *at);
  if (st != SlotState::kPublished) return false;
  if (slot.job.load(std::memory_order_acquire) != RingTakenMarker())
    for (int i = 0; i < kTakeGraceRounds; ++i) Ring_CpuRelax();
  return true;
}

// Claims the entry published at the read index after its grace: only that
// entry (one its waiter took back meanwhile is not replaced by the next
// fresh one, which is likely its own waiter's too).
bool Ring_TakeAfterGrace(TaskSystem& s, Job** job) {
  uint32_t at = 0;
  return Ring_HeadAfterGrace(s, &at) && Ring_TakeAt(s, at, job);
}

// A worker's wait for an entry: true with one entry taken (its job, or the
// marker of one taken back), false when the system stops. A short spin
// first, then sleep on its own word. `graced`: the worker has just run or
// passed an entry, and lets the next one lie for the grace rounds.
bool Worker_Acquire(TaskSystem& s, WorkerWait& self, Job** job, bool graced) {
  for (;;) {
    if (graced ? Ring_TakeAfterGrace(s, job) : Ring_TryTake(s, job)) return true;
    graced = true;
    if (s.shutdown.load(std::memory_order_acquire)) return false;
    const int rounds = s.spinning.fetch_add(1, std::memory_order_seq_cst) == 0 ? kWatcherSpinRounds : kWorkerSpinRounds;
    for (int i = 1; i <= rounds; ++i) {
      Ring_CpuRelax();
      if (i % kSpinPollRounds != 0) continue;
      uint32_t at = 0;
      if (Ring_HeadAfterGrace(s, &at)) {
        // A spinner stops counting as one before it takes an entry: a
        // publisher that still counted it once its entry was taken would
        // leave its own entry to a worker that is busy.
        s.spinning.fetch_sub(1, std::memory_order_seq_cst);
        if (Ring_TakeAt(s, at, job)) return true;
        s.spinning.fetch_add(1, std::memory_order_seq_cst);
      }
    }
    s.spinning.fetch_sub(1, std::memory_order_seq_cst);
    self.state.store(kWorkerAsleep, std::memory_order_seq_cst);
    if (Ring_HeadPublished(s, true) || s.shutdown.load(std::memory_order_seq_cst)) {
      // Something came meanwhile: stay awake. When a waker already moved
      // the word, its wake-up finds this thread awake and costs nothing.
      uint32_t expected = kWorkerAsleep;
      self.state.compare_exchange_strong(expected, kWorkerAwake, std::memory_order_seq_cst);
      continue;
    }
    Counters(s).sleeps.fetch_add(1, std::memory_order_relaxed);
    while (self.state.load(std::memory_order_seq_cst) == kWorkerAsleep) Word_Sleep(&self.state, kWorkerAsleep);
    graced = false;
  }
}

// Starts filling up to `want` of the indices this thread keeps, from the
// first: how many (the first in *first). A kept index a reader has given
// up ends the reservation: the read index has reached it, and the thread
// gives up the others itself, so that the waiters passing markers pass
// them too instead of leaving them to a worker.
uint32_t Ring_FillKept(TaskSystem& s, uint32_t want, uint32_t* first) {
  RingReservation& r = t_reservation;
  if (r.epoch != s.ringEpoch) return 0;
  uint32_t got = 0;
  *first = r.next;
  while (got < want && r.next != r.end) {
    uint32_t expected = r.next;
    if (!s.ring.slots[r.next & s.ring.mask].turn.compare_exchange_strong(expected, r.next + 2,
                                                                         std::memory_order_acquire,
                                                                         std::memory_order_relaxed)) {
      for (uint32_t i = r.next + 1; i != r.end; i++) {
        uint32_t mine = i;
        s.ring.slots[i & s.ring.mask].turn.compare_exchange_strong(mine, i + 3, std::memory_order_seq_cst,
                                                                   std::memory_order_relaxed);
      }
      r.next = r.end;
      break;
    }
    r.next++;
    got++;
  }
  return got;
}

// Claims up to `want` consecutive write indices and starts filling them:
// how many (with the first index in *first), or 0 when the ring is full.
// Indices kept from an earlier claim come first. A claim of new ones for
// one entry takes kRingReserveEntries where they are free and keeps the
// rest; one for several entries (a loop over the workers, one step for
// all its entries already) takes what it needs, so that the workers who
// run the loop do not find the indices kept behind it and give them up.
uint32_t Ring_Claim(TaskSystem& s, uint32_t want, uint32_t* first) {
  for (;;) {
    const uint32_t kept = Ring_FillKept(s, want, first);
    if (kept) return kept;
    const uint32_t ask = want > 1 ? want : kRingReserveEntries;
    uint32_t pos = s.ring.write.load(std::memory_order_relaxed);
    for (;;) {
      uint32_t free = 0;
      while (free < ask &&
             s.ring.slots[(pos + free) & s.ring.mask].turn.load(std::memory_order_acquire) == pos + free)
        free++;
      if (free == 0) {
        // Last lap's entry still there: full. Otherwise another submitter
        // has claimed this index meanwhile.
        const uint32_t turn = s.ring.slots[pos & s.ring.mask].turn.load(std::memory_order_acquire);
        if (int32_t(turn - pos) < 0) return 0;
        pos = s.ring.write.load(std::memory_order_relaxed);
        continue;
      }
      // The slots checked stay free for the claim: only the submitter that
      // owns an index fills it, and a reader gives up only an index claimed.
      if (s.ring.write.compare_exchange_weak(pos, pos + free, std::memory_order_seq_cst, std::memory_order_relaxed)) {
        t_reservation = RingReservation{s.ringEpoch, pos, pos + free};
        break;
      }
    }
  }
}

// Publishes `count` entries of the job in the slots claimed from `first`:
// the slots' turns, then one wake-up round for the workers they need.
void Ring_Publish(TaskSystem& s, Job* job, uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t index = first + i;
    JobRingSlot& slot = s.ring.slots[index & s.ring.mask];
    slot.job.store(job, std::memory_order_relaxed);
    slot.turn.store(index + 1, std::memory_order_release);
  }
  // The publication before the look at the spinners and sleepers (which
  // announce themselves before they look at the ring).
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (job) Counters(s).entriesPosted.fetch_add(count, std::memory_order_relaxed);
  // One worker at most: each worker that takes an entry of a job wakes the
  // next while entries are left (Worker_PassOn), so the submitter pays for
  // one wake-up and a job its waiter finishes first wakes no more.
  Workers_Wake(s, count);
}

// A worker that has taken an entry to run passes the wake-up on when
// entries are left that the spinning workers do not cover (counted from the
// indices: entries taken back but not yet passed over, and claims not yet
// published, count too, which at worst wakes a worker for nothing).
void Worker_PassOn(TaskSystem& s) {
  if (!Ring_HeadPublished(s, false)) return;
  const uint32_t left = s.ring.write.load(std::memory_order_seq_cst) - s.ring.read.load(std::memory_order_seq_cst);
  Workers_Wake(s, left > kTaskRingCapacity ? 1 : left);
}

// Passes the read index over the entries at it that their waiters took
// back by the marker (or readers gave up), as their reader would: they hold
// only their slots.
// The run of markers there is passed with one step of the index (a waiter
// that finds its entry at the read index usually finds the markers of the
// other submitters' entries behind it), then their slots are freed. The
// loads and the step are sequentially consistent, against the waiter that
// leaves its marker and then looks at the read index (Ring_TakeBack):
// either this pass sees the marker or that waiter sees the index at its
// entry and passes it itself, so no marker waits at the read index for a
// worker.
constexpr uint32_t kPassMarkersMax = 64;
void Ring_PassMarkers(TaskSystem& s) {
  for (;;) {
    uint32_t at = s.ring.read.load(std::memory_order_seq_cst);
    uint32_t run = 0;
    while (run < kPassMarkersMax) {
      const JobRingSlot& slot = s.ring.slots[(at + run) & s.ring.mask];
      const SlotState st = Slot_State(slot.turn.load(std::memory_order_seq_cst), at + run);
      if (st != SlotState::kGivenUp &&
          (st != SlotState::kPublished || slot.job.load(std::memory_order_seq_cst) != RingTakenMarker()))
        break;
      run++;
    }
    if (run == 0) return;
    // A marker stays until the index's reader frees the slot, so the slots
    // claimed are the ones seen.
    if (!s.ring.read.compare_exchange_strong(at, at + run, std::memory_order_seq_cst, std::memory_order_relaxed))
      continue;
    for (uint32_t i = 0; i < run; i++)
      s.ring.slots[(at + i) & s.ring.mask].turn.store(at + i + s.ring.mask + 1, std::memory_order_release);
    // The new read index is looked at again after the step: a marker left
    // there after the scan was left by a waiter that saw the old index.
  }
}

// Takes back the entry of `job` at running index `index` as its reader
// would, when it sits at the read index: the index and the slot, so that
// no worker comes for it (a worker that came would pull the read index and
// the slot away from the submitter, whose next submission then waits on
// them). False, with nothing changed, when the entry is not at the read
// index or a reader has claimed it.
bool Ring_TakeBackAtRead(TaskSystem& s, Job* job, uint32_t index) {
  JobRingSlot& slot = s.ring.slots[index & s.ring.mask];
  if (s.ring.read.load(std::memory_order_relaxed) != index ||
      slot.turn.load(std::memory_order_acquire) != index + 1 || slot.job.load(std::memory_order_relaxed) != job)
    return false;
  uint32_t at = index;
  if (!s.ring.read.compare_exchange_strong(at, index + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
    return false;
  // The slot still holds the entry seen: only the index's reader (this
  // thread now) and the job's waiter (this thread) change a published slot,
  // and the stop's sweep, which may take it at the same time (exactly one
  // of the two exchanges gets the job).
  Job* got = slot.job.exchange(RingTakenMarker(), std::memory_order_acq_rel);
  slot.turn.store(index + s.ring.mask + 1, std::memory_order_release);
  return got == job;
}

// Takes back the job's entry at running index `index` while no worker has
// claimed it: at the read index as its reader (then the markers behind
// it); elsewhere by the taken marker, which the index's reader passes over.
// A waiter whose entry is not at the read index touches only its own slot
// and reads the index once: the markers are passed by whoever reaches them
// (the waiter at the read index, a worker), or by this waiter when the
// index has come to its entry meanwhile. True when taken.
bool Ring_TakeBack(TaskSystem& s, Job* job, uint32_t index) {
  if (Ring_TakeBackAtRead(s, job, index)) {
    Ring_PassMarkers(s);
    return true;
  }
  Job* expected = job;
  if (!s.ring.slots[index & s.ring.mask].job.compare_exchange_strong(expected, RingTakenMarker(),
                                                                      std::memory_order_seq_cst,
                                                                      std::memory_order_relaxed))
    return false;
  if (s.ring.read.load(std::memory_order_seq_cst) == index) Ring_PassMarkers(s);
  return true;
}

// Marks the submission of generation `generation` complete; wakes its
// waiter only when it sleeps. A word that a later submission has stamped
// meanwhile is left alone: that submission's runners signal it. The waiter
// may destroy the job as soon as it sees the word done, so the word is
// touched once more at most, by the wake-up (which, on a word reused
// meanwhile, is at worst an early return that every sleeper here checks).
void Completion_Signal(Job* job, uint32_t generation) {
  uint32_t word = job->completion.load(std::memory_order_acquire);
  for (;;) {
    if (Completion_Generation(word) != generation) return;
    if (job->completion.compare_exchange_weak(word, generation | kJobDone, std::memory_order_acq_rel,
                                              std::memory_order_acquire))
      break;
  }
  if (Completion_State(word) == kJobWaiterAsleep) Word_Wake(&job->completion, INT32_MAX);
}

// Starts a new generation of the job's word, running. A waiter asleep on
// the old one (whose runners have all finished, or the job could not be
// submitted) is woken: it sees the generation move on and returns.
void Completion_Stamp(Job* job) {
  uint32_t word = job->completion.load(std::memory_order_relaxed);
  while (!job->completion.compare_exchange_weak(word, (Completion_Generation(word) + kJobGenerationStep) | kJobRunning,
                                                std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  if (Completion_State(word) == kJobWaiterAsleep) Word_Wake(&job->completion, INT32_MAX);
}

// Returns once the submission the word holds now is complete: a short
// spin, then sleep on the job's own word, announced so that the last runner
// wakes it. The announce and the signal are single atomic steps on the one
// word, so a signal either comes before the announce (which then fails and
// sees done) or finds it. A later generation means this one is over.
void Completion_Wait(Job* job) {
  std::atomic<uint32_t>& word = job->completion;
  uint32_t seen = word.load(std::memory_order_acquire);
  const uint32_t generation = Completion_Generation(seen);
  auto over = [generation](uint32_t w) { return Completion_State(w) == kJobDone || Completion_Generation(w) != generation; };
  for (int i = 0; i < kWaitSpinRounds; ++i) {
    if (over(seen)) return;
    Ring_CpuRelax();
    seen = word.load(std::memory_order_acquire);
  }
  for (;;) {
    if (over(seen)) return;
    if (Completion_State(seen) == kJobRunning) {
      if (!word.compare_exchange_strong(seen, generation | kJobWaiterAsleep, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
        continue;
      seen = generation | kJobWaiterAsleep;
      Counters(Sys()).waiterSleeps.fetch_add(1, std::memory_order_relaxed);
    }
    Word_Sleep(&word, seen);
    seen = word.load(std::memory_order_acquire);
  }
}

void Submit_Links(Job* job);

// One or more runner shares of the job have finished. The last one submits
// the next link, then signals completion; after that the job is not touched.
// The generation is read while these shares are outstanding, so no new
// submission can have stamped the word yet.
void Runner_Finish(Job* job, uint32_t shares) {
  Job* next = job->next;
  const uint32_t generation = Completion_Generation(job->completion.load(std::memory_order_acquire));
  uint32_t old = job->outstanding.fetch_sub(shares, std::memory_order_acq_rel);
  if (old != shares) return;
  if (next) Submit_Links(next);
  Completion_Signal(job, generation);
}

bool ShouldRun(const Job* job) {
  return !job->skip.load(std::memory_order_relaxed) && !Sys().shutdown.load(std::memory_order_acquire);
}

void Enqueue(TaskSystem& s, Job* job) {
  uint32_t n = job->parallelism;
  if (n == 0 || n > s.workers) n = s.workers;
  if (job->entryLimit != 0 && n > job->entryLimit) n = job->entryLimit;
  Counters(s).jobs.fetch_add(1, std::memory_order_relaxed);
  job->ringEntries.store(0, std::memory_order_relaxed);
  job->outstanding.store(n, std::memory_order_release);
  uint32_t queued = 0;
  bool passed = false;
  while (queued < n) {
    uint32_t at = 0;
    const uint32_t group = Ring_Claim(s, n - queued, &at);
    // A ring full of markers behind an index another submitter keeps
    // unfilled (one taken off its processor) is emptied here, once, as a
    // worker would: the index given up and the markers passed.
    if (group == 0 && !passed) {
      passed = true;
      if (Ring_GiveUpClaimed(s, s.ring.read.load(std::memory_order_seq_cst))) {
        Ring_PassMarkers(s);
        continue;
      }
    }
    // Nobody waits for room in a full ring (on a worker, the other
    // workers might all be doing the same): the submitter takes the
    // missing shares itself, and wakes a worker to empty it whatever the
    // spinners (a spinner the system has taken off its processor counts as
    // one, and the ring filled behind it).
    if (group == 0) {
      Workers_Wake(s, kTaskRingCapacity);
      break;
    }
    // The entries' slots are known before any runner can finish the job.
    const bool first = queued == 0;
    queued += group;
    Ring_Publish(s, job, at, group);
    if (first) job->ringEntries.store(uint64_t(at) | uint64_t(group) << 32, std::memory_order_release);
  }
  if (queued < n) {
    if (ShouldRun(job)) job->Run();
    Runner_Finish(job, n - queued);
  }
}

void WorkerLoop(void* arg) {
  TaskSystem& s = Sys();
  WorkerWait& self = *static_cast<WorkerWait*>(arg);
  t_onWorker = true;
  // A worker woken for an entry must not take the processor from its
  // waker: a frame's main thread that posts a pass and runs its own share
  // of it was put off its processor by the worker it had just woken (on a
  // loaded machine the woken thread lands where it was woken), and the
  // pass then waited for the main thread's next turn. Marked so, the worker
  // runs at its next turn there or at once on an idle processor.
  PlatThread_SetCurrentHelper();
  bool graced = false;
  for (;;) {
    Job* job = nullptr;
    if (!Worker_Acquire(s, self, &job, graced)) break;
    graced = true;
    if (job == RingTakenMarker()) {
      // Its waiter took it back (or it was given up): the markers behind
      // it go with one step.
      Ring_PassMarkers(s);
      continue;
    }
    if (!job) break;
    Worker_PassOn(s);
    if (ShouldRun(job)) job->Run();
    Counters(s).entriesRun.fetch_add(1, std::memory_order_relaxed);
    Runner_Finish(job, 1);
    if (s.shutdown.load(std::memory_order_acquire)) break;
  }
  t_onWorker = false;
  Semaphore_Signal(&s.exit);
}

}  // namespace

Job::Job() = default;

Job::~Job() = default;

void Job_WaitBeforeDestroy(Job* job) {
  job->skip.store(1, std::memory_order_relaxed);
  if (!job->waited.load(std::memory_order_acquire)) {
    Completion_Wait(job);
    job->waited.store(1, std::memory_order_release);
  }
}

ParallelForJob::ParallelForJob(uint32_t count, Callback cb, void* userData) {
  ParallelForJob_Construct(this, count, cb, userData);
}

ParallelForJob::~ParallelForJob() { Job_WaitBeforeDestroy(this); }

void ParallelForJob::Run() {
  TaskSystem& s = Sys();
  const uint32_t batch = batchSize ? batchSize : 1;
  const uint64_t batches = (uint64_t(itemCount) + batch - 1) / batch;
  const uint32_t stride = ParallelFor_ClaimStride(uint32_t(batches > UINT32_MAX ? UINT32_MAX : batches),
                                                  parallelism ? parallelism : s.workers);
  while (!skip.load(std::memory_order_relaxed) && !s.shutdown.load(std::memory_order_acquire)) {
    const uint64_t b = claimed.fetch_add(stride, std::memory_order_relaxed);
    if (b >= batches) {
      skip.store(1, std::memory_order_relaxed);
      break;
    }
    const uint64_t end = b + stride < batches ? b + stride : batches;
    for (uint64_t k = b; k < end; k++) {
      const uint64_t start = k * batch;
      const uint32_t count = uint32_t(itemCount - start < batch ? itemCount - start : batch);
      callback(uint32_t(start), count, itemCount, user);
    }
  }
}

// A runner per batch at most: entries beyond that would find nothing left.
// A loop of one batch (or none) has nothing to share: it runs where it is
// submitted, as a worker woken for it would only run it in its place (and
// in a played frame, where its batch is a chunk of a few microseconds,
// costs the submitter more than the work).
void ParallelForJob::Prepare() {
  claimed.exchange(0);
  const uint32_t batch = batchSize ? batchSize : 1;
  const uint32_t batches = uint32_t((uint64_t(itemCount) + batch - 1) / batch);
  entryLimit = batches ? batches : 1;
  runInline = batches <= 1;
}

void ParallelForJob_Construct(ParallelForJob* job, uint32_t itemCount, ParallelForJob::Callback callback,
                              void* user) {
  job->callback = callback;
  job->itemCount = callback ? itemCount : 0;
  job->claimed.store(0);
  job->batchSize = 1;
  job->user = user;
  TaskSystem& s = Sys();
  job->parallelism = s.running ? s.workers : 0;
}

SingleRunJob::SingleRunJob(Callback cb, void* userData, uint32_t runners) : callback(cb), user(userData) {
  parallelism = runners ? runners : 1;
}

SingleRunJob::~SingleRunJob() { Job_WaitBeforeDestroy(this); }

void SingleRunJob::Run() {
  if (skip.load(std::memory_order_relaxed) || Sys().shutdown.load(std::memory_order_acquire)) return;
  if (runCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
    if (callback) callback(this, user);
  } else {
    skip.store(1, std::memory_order_relaxed);
  }
}

void SingleRunJob::Prepare() { runCount.store(0); }

void TaskSystem_Init() {
  TaskSystem& s = Sys();
  if (s.running) return;
  s.shutdown.store(0);
  uint32_t hw = PlatThread_HardwareThreads();
  s.workers = hw > 1 ? hw - 1 : 0;
  s.running = true;
  if (s.workers == 0) return;

  const uint32_t cap = kTaskRingCapacity;
  // A slot a line: the submitters and readers of neighbouring entries do
  // not share lines.
  void* slots = AlignedAlloc(uint64_t(sizeof(JobRingSlot)) * cap, alignof(JobRingSlot));
  if (!slots) {
    // Without a ring every job runs inline.
    s.workers = 0;
    return;
  }
  s.ring.slots = static_cast<JobRingSlot*>(slots);
  for (uint32_t i = 0; i < cap; i++) {
    new (&s.ring.slots[i]) JobRingSlot();
    s.ring.slots[i].turn.store(i, std::memory_order_relaxed);
  }
  s.waits = new (std::nothrow) WorkerWait[s.workers];
  if (!s.waits) {
    AlignedFree(slots);
    s.workers = 0;
    return;
  }
  s.ring.mask = cap - 1;
  s.ringEpoch++;
  if (s.ringEpoch == 0) s.ringEpoch = 1;
  s.ring.write.store(0);
  s.ring.read.store(0);
  s.spinning.store(0);
  Semaphore_Construct(&s.exit, 0);
  for (uint32_t i = 0; i < s.workers; i++) {
    char name[32];
    String_Format(name, "Orvex_Task_System_%d", sizeof(name), 1, i);
    Thread_StartNamed(name, &WorkerLoop, &s.waits[i]);
  }
}

void TaskSystem_Shutdown() {
  TaskSystem& s = Sys();
  if (!s.running) return;
  s.shutdown.store(1, std::memory_order_release);
  if (s.workers > 0) {
    // Every worker leaves on the flag once it has finished the entry it
    // is running: the sleeping ones are woken for it, the spinning ones see
    // it. Nothing is posted, so a full ring cannot hold the stop up.
    Workers_WakeAll(s);
    for (uint32_t exited = 0; exited < s.workers; ++exited) Semaphore_Wait(&s.exit);
    // Entries nobody took (left when the workers saw the flag) are
    // completed here, not run, so that their waiters are released.
    // Continuations complete the same way. Every worker has left; a
    // waiter taking its entry back meanwhile claims it as a reader would.
    for (;;) {
      Job* job = nullptr;
      if (Ring_TryTake(s, &job)) {
        if (job && job != RingTakenMarker()) Runner_Finish(job, 1);
        continue;
      }
      if (s.ring.read.load(std::memory_order_acquire) == s.ring.write.load(std::memory_order_acquire)) break;
      Ring_CpuRelax();  // a submitter between its claim and its publication
    }
    Semaphore_Destroy(&s.exit);
    AlignedFree(s.ring.slots);
    s.ring.slots = nullptr;
    delete[] s.waits;
    s.waits = nullptr;
  }
  s.workers = 0;
  s.running = false;
  // Stopped as if never started: later submissions run inline, loops
  // included, instead of a loop returning with its work undone.
  s.shutdown.store(0, std::memory_order_release);
}

namespace {

// Posts the chain from `job` on, its words already stamped by the
// submission of its head: a continuation keeps the generation (and so a
// waiter's mark) its link got then.
void Submit_Links(Job* job) {
  TaskSystem& s = Sys();
  while (job) {
    if (job->outstanding.load(std::memory_order_acquire) != 0) return;
    job->Prepare();
    job->skip.store(0, std::memory_order_relaxed);
    bool inline_ = s.workers < 2 || job->runInline;
    bool stopped = !inline_ && s.shutdown.load(std::memory_order_acquire);
    if (!inline_ && !stopped) {
      Enqueue(s, job);
      return;
    }
    // Inline (fewer than two workers), or completed unrun after shutdown.
    // Outstanding while it runs, so a resubmission from inside is ignored.
    Job* next = job->next;
    const uint32_t generation = Completion_Generation(job->completion.load(std::memory_order_acquire));
    if (inline_) {
      job->outstanding.store(1, std::memory_order_release);
      job->Run();
      job->outstanding.store(0, std::memory_order_release);
    }
    Completion_Signal(job, generation);
    job = next;
  }
}

}  // namespace

void TaskSystem_Submit(Job* job) {
  if (!job || job->outstanding.load(std::memory_order_acquire) != 0) return;
  // Every link starts a new generation, so a signal still owed by the
  // runners of an earlier submission lands on nothing.
  // A later link still running an earlier submission keeps its word: the
  // chain will not post it again until it is done.
  for (Job* j = job; j; j = j->next) {
    if (j != job && j->outstanding.load(std::memory_order_acquire) != 0) continue;
    Completion_Stamp(j);
    j->waited.store(0, std::memory_order_release);
  }
  Submit_Links(job);
}

void Job_Wait(Job* job) {
  if (!job || job->waited.load(std::memory_order_acquire)) return;
  if (job->outstanding.load(std::memory_order_acquire) != 0 && !job->next && ShouldRun(job)) {
    // The waiter runs the job too, and takes back the entries no worker
    // has claimed yet, finishing their shares itself instead of waiting for
    // workers to come only to find nothing left to do. A job of one entry
    // is taken back first (its one runner's work is the waiter's either
    // way, and a worker that came now would only race it); a job of
    // several is run first (for a loop: until no batch is left), so that
    // workers that came in time share the work.
    TaskSystem& s = Sys();
    // Any slot that still holds the job holds an unclaimed entry of this
    // submission (a job has entries of one submission at a time), so even
    // a stale range takes back only what is really there.
    const uint64_t entries = job->ringEntries.load(std::memory_order_acquire);
    const uint32_t first = uint32_t(entries), shares = uint32_t(entries >> 32);
    uint32_t takenBack = 0;
    if (shares == 1 && s.ring.slots && Ring_TakeBack(s, job, first)) {
      takenBack = 1;
      job->Run();
    } else {
      job->Run();
      for (uint32_t i = 0; i < shares && s.ring.slots; i++)
        if (Ring_TakeBack(s, job, first + i)) takenBack++;
    }
    if (takenBack) {
      Counters(s).entriesTakenBack.fetch_add(takenBack, std::memory_order_relaxed);
      Runner_Finish(job, takenBack);
    }
  }
  Completion_Wait(job);
  job->waited.store(1, std::memory_order_release);
}

uint32_t TaskSystem_WorkerCount() { return Sys().workers; }

bool TaskSystem_IsShuttingDown() { return Sys().shutdown.load(std::memory_order_acquire) != 0; }

bool TaskSystem_OnWorker() { return t_onWorker; }

TaskSystemCounters TaskSystem_Counters() {
  TaskSystem& s = Sys();
  TaskSystemCounters out;
  for (const TaskCounterCells& c : s.cells) {
    out.jobs += c.jobs.load(std::memory_order_relaxed);
    out.entriesPosted += c.entriesPosted.load(std::memory_order_relaxed);
    out.entriesRun += c.entriesRun.load(std::memory_order_relaxed);
    out.entriesTakenBack += c.entriesTakenBack.load(std::memory_order_relaxed);
    out.wakeups += c.wakeups.load(std::memory_order_relaxed);
    out.sleeps += c.sleeps.load(std::memory_order_relaxed);
    out.waiterSleeps += c.waiterSleeps.load(std::memory_order_relaxed);
  }
  return out;
}

void TaskSystem_ResetCounters() {
  for (TaskCounterCells& c : Sys().cells) {
    c.jobs.store(0, std::memory_order_relaxed);
    c.entriesPosted.store(0, std::memory_order_relaxed);
    c.entriesRun.store(0, std::memory_order_relaxed);
    c.entriesTakenBack.store(0, std::memory_order_relaxed);
    c.wakeups.store(0, std::memory_order_relaxed);
    c.sleeps.store(0, std::memory_order_relaxed);
    c.waiterSleeps.store(0, std::memory_order_relaxed);
  }
}
