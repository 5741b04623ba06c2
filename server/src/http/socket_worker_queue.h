#pragma once
// Accepted connections waiting for, and served by, a fixed set of worker threads. The queue is
// bounded: offer() refuses a connection when it is full, so the caller can answer it "busy"
// instead of letting it wait without end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::http {

class SocketWorkerQueue {
 public:
  using Serve = std::function<void(int fd)>;  // serves the connection, then closes it

  SocketWorkerQueue(std::size_t workers, std::size_t max_waiting, Serve serve);
  ~SocketWorkerQueue();
  SocketWorkerQueue(const SocketWorkerQueue&) = delete;
  SocketWorkerQueue& operator=(const SocketWorkerQueue&) = delete;

  // False when the queue is full (the connection stays the caller's).
  bool offer(int fd);
  // Connections accepted but not yet taken by a worker.
  std::size_t waiting() const;
  // Lets the workers finish the connections they hold, closes the waiting ones, joins.
  void stop();

 private:
  void work();

  Serve serve_;
  std::size_t max_waiting_;
  mutable std::mutex queue_mutex_;  // guards waiting_ and stopping_
  std::condition_variable queue_changed_;
  std::deque<int> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace varnel::http
