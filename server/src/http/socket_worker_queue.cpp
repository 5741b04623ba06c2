/*
 * Passes accepted connections to a fixed pool of threads through a bounded queue. offer() appends
 * a descriptor or refuses it, and work() takes the oldest and runs serve_ on it outside the lock.
 * stop(), which the destructor also calls, empties the queue first, so each worker returns once
 * its current connection is served.
 */
#include "http/socket_worker_queue.h"

#include <unistd.h>

namespace varnel::http {

SocketWorkerQueue::SocketWorkerQueue(std::size_t workers, std::size_t max_waiting, Serve serve)
    : serve_(std::move(serve)), max_waiting_(max_waiting) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

SocketWorkerQueue::~SocketWorkerQueue() { stop(); }

bool SocketWorkerQueue::offer(int fd) {
  {
    std::lock_guard lock(queue_mutex_);
    // The limit leaves out connections being served: 4 workers and a limit of 10 hold up to 14.
    if (stopping_ || waiting_.size() >= max_waiting_) return false;
    waiting_.push_back(fd);
  }
  queue_changed_.notify_one();
  return true;
}

std::size_t SocketWorkerQueue::waiting() const {
  std::lock_guard lock(queue_mutex_);
  return waiting_.size();
}

void SocketWorkerQueue::stop() {
  std::deque<int> abandoned;
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    stopping_ = true;
    abandoned.swap(waiting_);
  }
  queue_changed_.notify_all();
  for (const int fd : abandoned) ::close(fd);
  for (auto& worker : workers_) worker.join();
  workers_.clear();
}

void SocketWorkerQueue::work() {
  for (;;) {
    int fd = -1;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping
      fd = waiting_.front();
      waiting_.pop_front();
    }
    serve_(fd);
  }
}

}  // namespace varnel::http
