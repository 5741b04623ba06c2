/*
 * Keeps the times of recent failures in two maps, one per identity and address pair and one per
 * address, under a single mutex. begin_attempt adds an entry to both maps when neither limit is
 * reached; the caller then reports a match or a cancelled attempt, or leaves the entry standing
 * for a wrong password. Entries expire once they are as old as the window.
 */
#include "auth/sign_in_limiter.h"

#include "core/ip_address.h"

namespace varnel::auth {

namespace {

std::string pair_key(const std::string& identity, const std::string& address_key) {
  return identity + '\n' + address_key;
}

}  // namespace

SignInLimiter::SignInLimiter(SignInLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

// Drops expired entries from the front, where the oldest are, before counting. A limit of 0
// switches that limit off.
std::int64_t SignInLimiter::wait_for(Failures& failures, std::size_t limit,
                                     std::chrono::steady_clock::time_point now) const {
  while (!failures.empty() && now - failures.front() >= limits_.window) failures.pop_front();
  if (limit == 0 || failures.size() < limit) return 0;
  // The entry whose expiry brings the count below the limit. With a limit of 5, five entries, the
  // oldest at 100 s, and a 900 s window, a call at 400 s waits 600 s.
  const auto until = failures[failures.size() - limit] + limits_.window;
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(until - now).count();
  return seconds > 0 ? seconds : 1;
}

std::int64_t SignInLimiter::begin_attempt(const std::string& identity, const std::string& address) {
  const auto now = clock_();
  const std::string address_key = client_limit_key(address);
  std::lock_guard lock(failures_mutex_);
  // Sweeps out keys that nobody asks about again. It must run before the references below are
  // taken, because erasing an entry would invalidate them.
  if (++calls_since_prune_ >= 1000) prune(now);
  auto& pair = by_pair_[pair_key(identity, address_key)];
  auto& from_address = by_address_[address_key];
  const std::int64_t wait = std::max(wait_for(pair, limits_.failures_per_identity, now),
                                     wait_for(from_address, limits_.failures_per_address, now));
  if (wait > 0) return wait;
  pair.push_back(now);
  from_address.push_back(now);
  return 0;
}

void SignInLimiter::forget_latest(std::unordered_map<std::string, Failures>& map,
                                  const std::string& key) {
  auto found = map.find(key);
  if (found == map.end()) return;
  if (!found->second.empty()) found->second.pop_back();
  if (found->second.empty()) map.erase(found);
}

void SignInLimiter::record_success(const std::string& identity, const std::string& address) {
  const std::string address_key = client_limit_key(address);
  std::lock_guard lock(failures_mutex_);
  // The pair's failures are all cleared, but the address loses only this attempt, so one good
  // sign-in does not wipe out its failures on other identities.
  by_pair_.erase(pair_key(identity, address_key));
  forget_latest(by_address_, address_key);
}

void SignInLimiter::cancel_attempt(const std::string& identity, const std::string& address) {
  const std::string address_key = client_limit_key(address);
  std::lock_guard lock(failures_mutex_);
  forget_latest(by_pair_, pair_key(identity, address_key));
  forget_latest(by_address_, address_key);
}

void SignInLimiter::prune(std::chrono::steady_clock::time_point now) {
  calls_since_prune_ = 0;
  for (auto* map : {&by_pair_, &by_address_}) {
    for (auto it = map->begin(); it != map->end();) {
      auto& failures = it->second;
      while (!failures.empty() && now - failures.front() >= limits_.window) failures.pop_front();
      it = failures.empty() ? map->erase(it) : std::next(it);
    }
  }
}

}  // namespace varnel::auth
