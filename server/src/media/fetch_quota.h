#pragma once
// How many upload-by-url fetches each user may start per minute: every fetch reaches out to
// another server on the user's behalf, so one account must not turn ours into a crawler.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace varnel::media {

class FetchQuota {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `per_minute` 0: no limit.
  explicit FetchQuota(std::size_t per_minute, Clock clock = std::chrono::steady_clock::now);

  // Takes one fetch from the user's minute; answers 0 when allowed, else the seconds to wait.
  std::int64_t take(const std::string& user_id);

 private:
  std::size_t per_minute_;
  Clock clock_;
  std::mutex starts_mutex_;  // guards starts_
  std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> starts_;
};

}  // namespace varnel::media
