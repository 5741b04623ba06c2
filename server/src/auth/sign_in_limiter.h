#pragma once
// Counts failed sign-ins per identity and per client address in a sliding window; once either
// reaches its limit, further attempts are refused until the oldest failure leaves the window.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace varnel::auth {

struct SignInLimits {
  std::size_t failures_per_identity = 5;
  std::size_t failures_per_address = 20;
  std::chrono::seconds window{15 * 60};
};

class SignInLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit SignInLimiter(SignInLimits limits, Clock clock = std::chrono::steady_clock::now);

  // Seconds until an attempt is allowed again; 0 when it is allowed now.
  std::int64_t blocked_for(const std::string& identity, const std::string& address);
  void record_failure(const std::string& identity, const std::string& address);
  void record_success(const std::string& identity);

 private:
  using Failures = std::deque<std::chrono::steady_clock::time_point>;
  std::int64_t wait_for(Failures& failures, std::size_t limit,
                        std::chrono::steady_clock::time_point now);
  void prune(std::chrono::steady_clock::time_point now);

  SignInLimits limits_;
  Clock clock_;
  std::mutex failures_mutex_;  // guards both maps
  std::unordered_map<std::string, Failures> by_identity_;
  std::unordered_map<std::string, Failures> by_address_;
  std::size_t calls_since_prune_ = 0;
};

}  // namespace varnel::auth
