#include "auth/sign_in_limiter.h"

namespace varnel::auth {

SignInLimiter::SignInLimiter(SignInLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

std::int64_t SignInLimiter::wait_for(Failures& failures, std::size_t limit,
                                     std::chrono::steady_clock::time_point now) {
  while (!failures.empty() && now - failures.front() >= limits_.window) failures.pop_front();
  if (limit == 0 || failures.size() < limit) return 0;
  const auto until = failures[failures.size() - limit] + limits_.window;
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(until - now).count();
  return seconds > 0 ? seconds : 1;
}

std::int64_t SignInLimiter::blocked_for(const std::string& identity, const std::string& address) {
  const auto now = clock_();
  std::lock_guard lock(failures_mutex_);
  std::int64_t wait = 0;
  if (auto found = by_identity_.find(identity); found != by_identity_.end()) {
    wait = std::max(wait, wait_for(found->second, limits_.failures_per_identity, now));
  }
  if (auto found = by_address_.find(address); found != by_address_.end()) {
    wait = std::max(wait, wait_for(found->second, limits_.failures_per_address, now));
  }
  return wait;
}

void SignInLimiter::record_failure(const std::string& identity, const std::string& address) {
  const auto now = clock_();
  std::lock_guard lock(failures_mutex_);
  by_identity_[identity].push_back(now);
  by_address_[address].push_back(now);
  if (++calls_since_prune_ >= 1000) prune(now);
}

void SignInLimiter::record_success(const std::string& identity) {
  std::lock_guard lock(failures_mutex_);
  by_identity_.erase(identity);
}

void SignInLimiter::prune(std::chrono::steady_clock::time_point now) {
  calls_since_prune_ = 0;
  for (auto* map : {&by_identity_, &by_address_}) {
    for (auto it = map->begin(); it != map->end();) {
      auto& failures = it->second;
      while (!failures.empty() && now - failures.front() >= limits_.window) failures.pop_front();
      it = failures.empty() ? map->erase(it) : std::next(it);
    }
  }
}

}  // namespace varnel::auth
