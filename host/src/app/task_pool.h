#pragma once
// The host's pool for blocking work: each ai_request waits here for its response, so the
// command-dispatch thread is never held. It grows a thread whenever every thread is busy, up to
// a cap, and joins them all when destroyed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::app {

class TaskPool {
 public:
  explicit TaskPool(std::size_t max_threads = 128) : max_threads_(max_threads) {}
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  ~TaskPool();

  // Runs the task on a pool thread; tasks must not throw.
  void submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  bool stopping_ = false;
};

}  // namespace varnel::app
