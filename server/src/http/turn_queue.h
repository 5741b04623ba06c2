#pragma once
// Turns at the processor for request handlers: at most `at_once` hold one, the rest wait and are
// served first come, first served. With far more worker threads than cores (one per open
// connection), letting every handler run at once only shares the cores out in slices: each
// answer then takes as long as the slowest, and the clients themselves get less of the machine.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace varnel::http {

class TurnQueue {
 public:
  explicit TurnQueue(std::size_t at_once);
  TurnQueue(const TurnQueue&) = delete;
  TurnQueue& operator=(const TurnQueue&) = delete;

  // A turn; leaving its scope hands it to the longest waiter.
  class Turn {
   public:
    explicit Turn(TurnQueue& queue) : queue_(&queue) {}
    Turn(Turn&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    ~Turn() {
      if (queue_ != nullptr) queue_->give_back();
    }

   private:
    TurnQueue* queue_;
  };

  // Blocks until a turn is free and every earlier caller has had theirs.
  Turn take();

  std::size_t waiting() const;
  std::size_t free_turns() const;

 private:
  struct Waiter {
    std::condition_variable woken;
    bool granted = false;
  };
  void give_back();

  mutable std::mutex mutex_;  // guards free_ and waiters_
  std::size_t free_;
  std::deque<Waiter*> waiters_;  // each lives on its caller's stack until granted
};

}  // namespace varnel::http
