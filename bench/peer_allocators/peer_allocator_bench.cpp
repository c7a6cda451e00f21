// malloc/free pairs in a process whose malloc is replaced by a peer
// allocator (linked into this program only), with the same shapes as the
// block pool rows: a few blocks held, other threads alive.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kHeld = 16;

// Two threads parked for the row's duration: the process has other
// threads, as the program always has.
class PeerThreadsAlive {
 public:
  PeerThreadsAlive() {
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return stop_; });
      });
  }
  ~PeerThreadsAlive() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

void PeerPair(benchmark::State& state) {
  PeerThreadsAlive alive;
  const size_t size = size_t(state.range(0));
  void* held[kHeld];
  for (void*& h : held) h = std::malloc(size);
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
  for (void* h : held) std::free(h);
}

void PeerBurst(benchmark::State& state) {
  PeerThreadsAlive alive;
  const size_t size = size_t(state.range(0));
  const int burst = int(state.range(1));
  std::vector<void*> blocks(static_cast<size_t>(burst));
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) blocks[size_t(i)] = std::malloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (int i = burst - 1; i >= 0; --i) std::free(blocks[size_t(i)]);
  }
  state.SetItemsProcessed(state.iterations() * burst);
}

}  // namespace

BENCHMARK(PeerPair)->Name("BM_" ORVEX_BENCH_PEER_NAME "Pair_ThreadsAlive")->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(PeerBurst)->Name("BM_" ORVEX_BENCH_PEER_NAME "Burst_ThreadsAlive")->Args({32, 128})->Args({16, 1024});
