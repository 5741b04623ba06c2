#pragma once
// Who sent a request: the peer's address, unless the peer is one of the configured reverse
// proxies, whose X-Forwarded-For and X-Forwarded-Proto are then believed. Headers from any
// other peer are never believed.
#include <optional>
#include <string>
#include <vector>

#include "core/ip_address.h"

namespace varnel::http {

class TrustedProxies {
 public:
  TrustedProxies() = default;
  explicit TrustedProxies(std::vector<IpRange> ranges) : ranges_(std::move(ranges)) {}
  // Addresses or CIDR ranges; nothing when one of them is malformed.
  static std::optional<TrustedProxies> parse(const std::vector<std::string>& entries);
  bool trusts(const std::string& address) const;
  bool empty() const { return ranges_.empty(); }

 private:
  std::vector<IpRange> ranges_;
};

struct ClientOrigin {
  std::string address;
  std::optional<std::string> scheme;  // "http" or "https", when a trusted proxy said so
};

// `forwarded_for` holds every X-Forwarded-For header in order; the client is the right-most
// address that is not itself a trusted proxy.
ClientOrigin resolve_client(const TrustedProxies& proxies, const std::string& peer,
                            const std::vector<std::string>& forwarded_for,
                            const std::string& forwarded_proto);

}  // namespace varnel::http
