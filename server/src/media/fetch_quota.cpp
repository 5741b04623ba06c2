/*
 * Admits up to per_minute_ fetches per user in a sliding 60 seconds by keeping the admitted start
 * times; a limit of zero turns this off.
 */
#include "media/fetch_quota.h"

namespace varnel::media {

FetchQuota::FetchQuota(std::size_t per_minute, Clock clock)
    : per_minute_(per_minute), clock_(std::move(clock)) {}

std::int64_t FetchQuota::take(const std::string& user_id) {
  constexpr auto kMinute = std::chrono::seconds(60);
  if (per_minute_ == 0) return 0;
  const auto now = clock_();
  std::lock_guard lock(starts_mutex_);
  if (starts_.size() > 10000) {
    std::erase_if(starts_, [&](const auto& entry) {
      return entry.second.empty() || now - entry.second.back() >= kMinute;
    });
  }
  auto& starts = starts_[user_id];
  while (!starts.empty() && now - starts.front() >= kMinute) starts.pop_front();
  if (starts.size() >= per_minute_) {
    // Rounded up: with a limit of 2 and starts at 0 s and 50 s, a call at 55.5 s gets 5.
    const auto wait = std::chrono::ceil<std::chrono::seconds>(starts.front() + kMinute - now);
    return std::max<std::int64_t>(wait.count(), 1);
  }
  starts.push_back(now);
  return 0;
}

}  // namespace varnel::media
