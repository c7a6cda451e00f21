// Shared by the benchmark programs: other threads alive for the duration
// of a row, parked so they take no processor time. The program always has
// such threads (loader, workers), so the rows that matter run with them.
#pragma once
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class BenchThreadsAlive {
 public:
  explicit BenchThreadsAlive(int count = 2) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return stop_; });
      });
  }
  ~BenchThreadsAlive() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  BenchThreadsAlive(const BenchThreadsAlive&) = delete;
  BenchThreadsAlive& operator=(const BenchThreadsAlive&) = delete;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};
