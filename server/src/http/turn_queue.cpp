#include "http/turn_queue.h"

#include <algorithm>

namespace varnel::http {

TurnQueue::TurnQueue(std::size_t at_once) : free_(std::max<std::size_t>(at_once, 1)) {}

TurnQueue::Turn TurnQueue::take() {
  std::unique_lock lock(mutex_);
  if (free_ > 0 && waiters_.empty()) {
    --free_;
    return Turn(*this);
  }
  Waiter self;
  waiters_.push_back(&self);
  self.woken.wait(lock, [&self] { return self.granted; });
  return Turn(*this);
}

std::size_t TurnQueue::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::size_t TurnQueue::free_turns() const {
  std::lock_guard lock(mutex_);
  return free_;
}

void TurnQueue::give_back() {
  std::lock_guard lock(mutex_);
  if (waiters_.empty()) {
    ++free_;
    return;
  }
  // The turn passes straight to the oldest waiter. Notified under the lock: once it sees
  // `granted` it may return and its condition variable is gone.
  Waiter* next = waiters_.front();
  waiters_.pop_front();
  next->granted = true;
  next->woken.notify_one();
}

}  // namespace varnel::http
