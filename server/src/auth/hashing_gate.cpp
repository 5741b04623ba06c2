/*
 * Counts running and waiting hashes under one mutex: enter() takes a slot or waits for one, and
 * the Turn it returns gives the slot back through leave().
 */
#include "auth/hashing_gate.h"

#include <algorithm>

namespace varnel::auth {

// A `concurrent` of 0 is raised to 1, since otherwise no caller could ever get a turn.
HashingGate::HashingGate(std::size_t concurrent, std::size_t max_waiting,
                         std::chrono::milliseconds max_wait)
    : concurrent_(std::max<std::size_t>(concurrent, 1)),
      max_waiting_(max_waiting),
      max_wait_(max_wait) {}

std::optional<HashingGate::Turn> HashingGate::enter() {
  std::unique_lock lock(turns_mutex_);
  if (running_ >= concurrent_) {
    if (waiting_ >= max_waiting_) return std::nullopt;
    ++waiting_;
    // The predicate is tested under the lock, so a waiter whose freed slot was taken by a newcomer
    // goes on waiting.
    const bool got_turn =
        turn_freed_.wait_for(lock, max_wait_, [this] { return running_ < concurrent_; });
    --waiting_;
    if (!got_turn) return std::nullopt;
  }
  ++running_;
  return std::optional<Turn>(std::in_place, *this);
}

void HashingGate::leave() {
  {
    std::lock_guard lock(turns_mutex_);
    --running_;
  }
  turn_freed_.notify_one();
}

}  // namespace varnel::auth
