#pragma once
// Password hashing on a small bounded pool: each Argon2id check takes 64 MiB and most of a core,
// so at most `concurrent` run at once and at most `max_waiting` callers wait for a turn (each at
// most `max_wait`); anyone past that is turned away at once rather than queued without end.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace varnel::auth {

class HashingGate {
 public:
  HashingGate(std::size_t concurrent, std::size_t max_waiting,
              std::chrono::milliseconds max_wait = std::chrono::seconds(10));

  // A turn to hash; leaving its scope frees it.
  class Turn {
   public:
    explicit Turn(HashingGate& gate) : gate_(&gate) {}
    Turn(Turn&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
    Turn& operator=(Turn&&) = delete;
    Turn(const Turn&) = delete;
    ~Turn() {
      if (gate_ != nullptr) gate_->leave();
    }

   private:
    HashingGate* gate_;
  };

  // Nothing when the pool and its queue are full or no turn came within the wait.
  std::optional<Turn> enter();

 private:
  void leave();

  std::size_t concurrent_;
  std::size_t max_waiting_;
  std::chrono::milliseconds max_wait_;
  std::mutex turns_mutex_;  // guards running_ and waiting_
  std::condition_variable turn_freed_;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace varnel::auth
