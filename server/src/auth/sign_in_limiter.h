#pragma once
// Counts failed sign-ins in a sliding window per (identity, client address) pair and per client
// address, where an IPv6 client counts by its /64 network. An attempt is counted as a failure
// before its password is checked (a success takes it back), so a burst of concurrent attempts
// cannot slip past the limit while the hashes run; and one client's failures lock an identity
// only for that client, never for everyone.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace varnel::auth {

struct SignInLimits {
  std::size_t failures_per_identity = 5;  // per identity from one client address
  std::size_t failures_per_address = 20;
  std::chrono::seconds window{15 * 60};
};

class SignInLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit SignInLimiter(SignInLimits limits, Clock clock = std::chrono::steady_clock::now);

  // Seconds until an attempt is allowed again; 0 when allowed, and then counted as a failure.
  std::int64_t begin_attempt(const std::string& identity, const std::string& address);
  // The attempt's password matched: forgets the pair's failures and this attempt.
  void record_success(const std::string& identity, const std::string& address);
  // The attempt was turned away before its password was checked: it does not count.
  void cancel_attempt(const std::string& identity, const std::string& address);

 private:
  using Failures = std::deque<std::chrono::steady_clock::time_point>;
  std::int64_t wait_for(Failures& failures, std::size_t limit,
                        std::chrono::steady_clock::time_point now) const;
  void prune(std::chrono::steady_clock::time_point now);
  void forget_latest(std::unordered_map<std::string, Failures>& map, const std::string& key);

  SignInLimits limits_;
  Clock clock_;
  std::mutex failures_mutex_;  // guards both maps and calls_since_prune_
  std::unordered_map<std::string, Failures> by_pair_;
  std::unordered_map<std::string, Failures> by_address_;
  std::size_t calls_since_prune_ = 0;
};

}  // namespace varnel::auth
