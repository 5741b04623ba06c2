#pragma once
// A one-shot channel that carries one response object from the output reader to the waiting
// request. Dropping the sender without sending ends the wait at once.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace varnel::sidecar {

namespace detail {
struct ReplySlot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<nlohmann::json> value;
  bool closed = false;
};
}  // namespace detail

class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      close();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  // Delivers the response; a receiver that has gone simply never reads it.
  void send(nlohmann::json response) {
    if (!slot_) {
      return;
    }
    std::lock_guard lock(slot_->mutex);
    if (!slot_->closed) {
      slot_->value = std::move(response);
      slot_->closed = true;
    }
    slot_->ready.notify_all();
  }

 private:
  void close() {
    if (!slot_) {
      return;
    }
    std::lock_guard lock(slot_->mutex);
    slot_->closed = true;
    slot_->ready.notify_all();
  }
  std::shared_ptr<detail::ReplySlot> slot_;
};

class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
  // The response, or nothing when the limit passed or the sender was dropped.
  std::optional<nlohmann::json> wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(slot_->mutex);
    slot_->ready.wait_for(lock, limit, [&] { return slot_->closed; });
    return std::move(slot_->value);
  }

 private:
  std::shared_ptr<detail::ReplySlot> slot_;
};

inline std::pair<ReplySender, ReplyReceiver> make_reply_channel() {
  auto slot = std::make_shared<detail::ReplySlot>();
  return {ReplySender(slot), ReplyReceiver(slot)};
}

}  // namespace varnel::sidecar
